// Label text layout: breaking the UTF-32 text into lines (by word or by
// letter), placing each letter, aligning the lines, building the letter
// quads in the per-page batch nodes, keeping getLetter's sprites in step and
// shrinking the font until the text fits. Engine thread only.
#include <algorithm>
#include <cmath>
#include <limits>

#include "core/Director.h"
#include "core/StringUtils.h"
#include "nodes/Font.h"
#include "nodes/Label.h"
#include "renderer/SpriteBatchNode.h"
#include "renderer/TextureAtlas.h"

namespace mosaic {

namespace {

// Sizes nearer to zero than this count as zero in applyLetterScale and setFontSizeForShrink.
constexpr float FLOAT_EPSILON = std::numeric_limits<float>::epsilon();
constexpr char32_t NEWLINE = 10;
constexpr char32_t BACKSPACE = 8;
constexpr char32_t CARRIAGE_RETURN = 13;
constexpr char32_t NO_BREAK_SPACE = 0xA0;

// Pixels per point. Pen positions are kept in pixels and divided by this to give the points that
// letter positions, line widths and the content size use.
float contentScaleFactor() { return Director::getInstance()->getContentScaleFactor(); }

// A no-break space is measured and advanced as a space.
char32_t lookupCode(char32_t code) { return code == NO_BREAK_SPACE ? U' ' : code; }

}  // namespace

// The count is kept apart from _letters because that vector grows but is not cut when the text
// gets shorter. Loops over the letters therefore stop at both limits.
int Label::updateLetterCount() {
    _lengthOfString = static_cast<int>(_utf32Text.size());
    return _lengthOfString;
}

// Drops the old array first, so a false return leaves no kerning and layoutLines counts it as 0.
// The array returned by the font is owned by _horizontalKernings from here on. It is read there at
// index j + 1, so the text given here must be the one that is laid out.
bool Label::computeKernings(const std::u32string& text) {
    _horizontalKernings.reset();
    if (!_fontAtlas || !_fontAtlas->getFont()) return false;
    int count = 0;
    int* kernings = _fontAtlas->getFont()->getHorizontalKerningForText(text, count);
    if (!kernings) return false;
    _horizontalKernings.reset(kernings);
    return true;
}

// --- Recording letters ---

void Label::markLetterUndrawn(int letterIndex, char32_t code) {
    if (letterIndex >= static_cast<int>(_letters.size())) _letters.resize(letterIndex + 1);
    LetterPlacement& letter = _letters[letterIndex];
    // Position, line and atlas index keep whatever an earlier layout left in them, so readers must
    // test valid before using them.
    letter.utf32Char = code;
    letter.valid = false;
}

void Label::placeLetter(const Vec2& position, char32_t code, int letterIndex, int lineIndex) {
    if (letterIndex >= static_cast<int>(_letters.size())) _letters.resize(letterIndex + 1);
    GlyphDefinition definition;
    LetterPlacement& letter = _letters[letterIndex];
    letter.lineIndex = lineIndex;
    letter.utf32Char = code;
    // A code whose definition is marked invalid still gets its position, and the pen still moves
    // past it in layoutLines, but no quad is built for it.
    letter.valid = _fontAtlas->getLetterDefinitionForChar(code, definition) && definition.validDefinition;
    letter.position = position;
    // No quad yet: buildLetterQuads fills this in when it appends the letter to a page.
    letter.atlasIndex = -1;
}

// --- Line breaking ---

int Label::nextWordLength(const std::u32string& text, int startIndex, int textLength) {
    const float scale = _bitmapFontScale;
    const float csf = contentScaleFactor();
    int length = 0;
    int wordWidth = 0;  // pixels, whole: each step truncates as the pen does
    for (int index = startIndex; index < textLength; ++index) {
        const char32_t code = text[index];
        if (code == NEWLINE) break;
        // The non-breaking test comes first, so a character that counts as non-breaking stays
        // inside the word even if it is also white space or CJK.
        if (!StringUtils::isUnicodeNonBreaking(code) &&
            (StringUtils::isUnicodeSpace(code) || StringUtils::isCJKUnicode(code))) {
            break;
        }
        GlyphDefinition definition;
        if (!_fontAtlas->getLetterDefinitionForChar(lookupCode(code), definition)) break;
        // Cuts a word that is wider than a whole line. With a line width of 100, scales of 1, no
        // offset or extra kerning, and letters 10 wide that advance 12, the ninth letter would end
        // at 96 + 10 = 106, so the token is the first 8 letters. Without a line width the word is
        // not measured.
        if (_maxLineWidth > 0.0f) {
            if ((definition.offsetX * scale + wordWidth) / csf + definition.width * scale > _maxLineWidth) break;
            wordWidth = static_cast<int>(definition.xAdvance * scale + _additionalKerning + wordWidth);
        }
        ++length;
    }
    // A space, a CJK character, a glyph-less code and the first letter of a
    // word wider than the line are tokens of their own.
    if (length == 0 && textLength != 0) length = 1;
    // layoutLines moves its index by this value, so it must be at least 1: a 0 would keep it at
    // the same letter without end.
    return length;
}

// The lambda's length is that of the whole text, not of what remains after start; nextWordLength
// uses it as its end index.
bool Label::layoutLinesByWord() {
    return layoutLines([this](const std::u32string& text, int start, int length) {
        return nextWordLength(text, start, length);
    });
}

bool Label::layoutLinesByLetter() {
    return layoutLines([this](const std::u32string& text, int start, int length) {
        return nextLetterLength(text, start, length);
    });
}

// Lays the text out token by token. The pen, width and extents of the current token are worked out
// in token* copies and taken over once all its letters are placed, so a token that does not fit
// can be restarted on the next line. Line widths are appended to _linesWidth, which the caller
// must have emptied.
bool Label::layoutLines(const std::function<int(const std::u32string&, int, int)>& nextTokenLength) {
    const std::u32string& text = _utf32Text;
    const int textLength = updateLetterCount();
    // Comes before the scale is copied into a local, which would not follow a later change.
    updateFontScale();
    const float scale = _bitmapFontScale;
    const float csf = contentScaleFactor();
    const float lineSpacingPixels = csf * _lineSpacing;
    // In pixels. A line height of 20 at scale 1, with a content scale factor of 2 and a line
    // spacing of 3 points, gives 20 + 6 = 26 pixels, or 13 points.
    const float lineAdvance = _lineHeight * scale + lineSpacingPixels;

    float penX = 0.0f;  // pixels
    float penY = 0.0f;  // pixels
    float lineWidth = 0.0f;  // points
    int lineIndex = 0;
    // Highest and lowest letter edges, measured from the top of the first line at 0 with y falling
    // downwards. They stay 0 unless a letter reaches above that top or below it.
    float highestY = 0.0f;
    float lowestY = 0.0f;
    float trailingSpace = 0.0f;  // points of white space ending the line
    bool advances = true;  // false for the letter after a backspace
    GlyphDefinition definition;

    for (int index = 0; index < textLength;) {
        const char32_t first = text[index];
        if (first == NEWLINE) {
            _linesWidth.push_back(lineWidth);
            lineWidth = 0.0f;
            trailingSpace = 0.0f;
            ++lineIndex;
            penY -= lineAdvance;
            // The newline keeps an entry of its own, so that an index into _letters is always the
            // same index into the text.
            markLetterUndrawn(index, first);
            ++index;
            penX = 0.0f;
            continue;
        }

        const int tokenLength = nextTokenLength(text, index, textLength);
        // Working copies for this token. penX itself stays at the token's start while the letters
        // are placed, and the wrap test below relies on that.
        float tokenPenX = penX;
        float tokenLineWidth = lineWidth;
        float tokenTrailing = trailingSpace;
        float tokenHighest = highestY;
        float tokenLowest = lowestY;
        for (int k = 0; k < tokenLength; ++k) {
            const int j = index + k;
            const char32_t code = text[j];
            if (code == BACKSPACE) {
                markLetterUndrawn(j, code);
                // The flag is declared outside the token loop, so a backspace that ends one token
                // still acts on the first letter of the next.
                advances = false;
                continue;
            }
            if (code == CARRIAGE_RETURN ||
                !_fontAtlas->getLetterDefinitionForChar(lookupCode(code), definition)) {
                // Takes no width and starts no line, so a carriage return followed by a newline
                // breaks the line once.
                markLetterUndrawn(j, code);
                continue;
            }

            const float x = (tokenPenX + definition.offsetX * scale) / csf;
            // penX is where the token began: one that starts a line is never moved, which also
            // ends the retry after a wrap. White space may run past the edge. With a width of 100,
            // unit scales and no offsets or kerning, a three-letter word starting at 70 whose
            // letters advance 12 and are 10 wide has its third letter end at 104. The word then
            // starts again at 0 on the next line.
            if (_enableWrap && penX > 0.0f && _maxLineWidth > 0.0f &&
                x + definition.width * scale > _maxLineWidth && !StringUtils::isUnicodeSpace(code) && advances) {
                // The token moves whole to a new line: its letters placed so
                // far are placed again there.
                _linesWidth.push_back(lineWidth - trailingSpace);
                ++lineIndex;
                penY -= lineAdvance;
                penX = 0.0f;
                lineWidth = 0.0f;
                trailingSpace = 0.0f;
                tokenPenX = 0.0f;
                tokenLineWidth = 0.0f;
                tokenTrailing = 0.0f;
                // Forgets the extents of the letters placed on the old line, since they are about
                // to move.
                tokenHighest = highestY;
                tokenLowest = lowestY;
                // The loop's increment turns this into 0, so the token restarts at its first
                // letter and placeLetter overwrites the same entries.
                k = -1;
                continue;
            }

            // The letter's top edge in points; a larger offsetY puts it lower. With the pen at
            // -26, an offset of 4 and factors of 1 and 2 for scale and content, y is -15.
            const float y = (penY - definition.offsetY * scale) / csf;
            placeLetter(Vec2(x, y), code, j, lineIndex);

            // The letter after a backspace is placed without moving the pen, so the letter
            // following it starts at the same pen position and the two overlap.
            if (advances) {
                const float kerning =
                    (j < textLength - 1 && _horizontalKernings) ? static_cast<float>(_horizontalKernings[j + 1]) : 0.0f;
                const float advance = kerning + definition.xAdvance * scale + _additionalKerning;
                tokenPenX += advance;
                tokenLineWidth = tokenPenX / csf;
                // Consecutive spaces add up and a visible letter resets the sum, so at a wrap it
                // holds just the space at the end of the line.
                tokenTrailing = StringUtils::isUnicodeSpace(code) ? tokenTrailing + advance / csf : 0.0f;
            }
            tokenHighest = std::max(tokenHighest, y);
            tokenLowest = std::min(tokenLowest, y - definition.height * scale);
            advances = true;
        }
        // The whole token is placed: its results become the state of the line, and penX becomes
        // the start of the next token.
        lineWidth = tokenLineWidth;
        trailingSpace = tokenTrailing;
        highestY = std::max(highestY, tokenHighest);
        lowestY = std::min(lowestY, tokenLowest);
        index += tokenLength;
        penX = tokenPenX;
    }

    // A single line keeps its trailing spaces; among several, none does.
    float longest;
    if (_linesWidth.empty()) {
        _linesWidth.push_back(lineWidth);
        longest = lineWidth;
    } else {
        _linesWidth.push_back(lineWidth - trailingSpace);
        longest = *std::max_element(_linesWidth.begin(), _linesWidth.end());
    }

    _numberOfLines = lineIndex + 1;
    // Spacing lies between lines, not after the last. Two lines of height 20 at scale 1 and
    // content scale factor 2, with 3 points of spacing, need 20 + 3 = 23 points.
    _textDesiredHeight = _numberOfLines * _lineHeight * scale / csf;
    if (lineIndex >= 1) _textDesiredHeight += _lineSpacing * lineIndex;

    // A label dimension of 0 or less means that side follows the text: the longest line or the
    // height just computed.
    Size size(_labelWidth, _labelHeight);
    if (size.width <= 0.0f) size.width = longest;
    if (size.height <= 0.0f) size.height = _textDesiredHeight;
    // A strongly negative line spacing must not give the node a negative size.
    size.width = std::max(0.0f, size.width);
    size.height = std::max(0.0f, size.height);
    setContentSize(size);

    // The limits buildLetterQuads clips to in a label of fixed height. They widen when letters
    // reach beyond their lines, so that such parts are not cut off: a text 40 high whose lowest
    // edge is at -43 gets a bottom limit of -3.
    _tailoredTopY = size.height;
    if (highestY > 0.0f) _tailoredTopY = highestY + size.height;
    _tailoredBottomY = 0.0f;
    if (lowestY < -_textDesiredHeight) _tailoredBottomY = lowestY + _textDesiredHeight;
    return true;
}

// Word wrapping needs a width to wrap at and spaces to break on; otherwise
// any letter may end a line.
void Label::breakIntoLines() {
    // layoutLines only appends, and takes an empty list at its end to mean a single line, so
    // widths of an earlier layout must go first.
    _linesWidth.clear();
    if (_maxLineWidth > 0.0f && !_breakWithoutSpaces) {
        layoutLinesByWord();
    } else {
        layoutLinesByLetter();
    }
    // Must follow the layout, whose line widths, content size and text height it reads.
    computeLineOffsets();
}

// --- Alignment ---

void Label::computeLineOffsets() {
    const float width = _contentSize.width;
    _linesOffsetX.clear();
    _linesOffsetX.reserve(_linesWidth.size());
    // In a width of 200, a line of 140 is shifted by 30 when centred and by 60 when right-aligned.
    // A line wider than the content gets a negative shift, so a centred one sticks out equally on
    // both sides.
    for (float lineWidth : _linesWidth) {
        switch (_hAlignment) {
            case TextHAlignment::LEFT: _linesOffsetX.push_back(0.0f); break;
            case TextHAlignment::CENTER: _linesOffsetX.push_back((width - lineWidth) * 0.5f); break;
            case TextHAlignment::RIGHT: _linesOffsetX.push_back(width - lineWidth); break;
        }
    }
    // Turns letter positions, which count down from the top of the text, into node positions,
    // which count up from the bottom. For a text 40 high in a label 100 high the offset is 100 at
    // the top, 70 in the centre and 40 at the bottom.
    switch (_vAlignment) {
        case TextVAlignment::TOP: _letterOffsetY = _contentSize.height; break;
        case TextVAlignment::CENTER: _letterOffsetY = (_contentSize.height + _textDesiredHeight) * 0.5f; break;
        case TextVAlignment::BOTTOM: _letterOffsetY = _textDesiredHeight; break;
    }
}

// --- Letter quads and letter sprites ---

bool Label::buildLetterQuads(bool mayShrink) {
    // The pages are emptied and refilled in text order. When this method returns false, they hold
    // just the letters before the one that did not fit, so the quads must be built again.
    for (SpriteBatchNode* batch : _batchNodes) batch->getTextureAtlas()->removeAllQuads();
    const float scale = _bitmapFontScale;
    const int lines = static_cast<int>(_linesOffsetX.size());
    GlyphDefinition definition;
    for (int i = 0; i < _lengthOfString && i < static_cast<int>(_letters.size()); ++i) {
        LetterPlacement& letter = _letters[i];
        if (!letter.valid || !_fontAtlas->getLetterDefinitionForChar(letter.utf32Char, definition)) continue;
        _reusedRect = Rect(definition.U, definition.V, definition.width, definition.height);
        float py = letter.position.y + _letterOffsetY;
        const float lineOffset = letter.lineIndex < lines ? _linesOffsetX[letter.lineIndex] : 0.0f;

        if (_labelHeight > 0.0f) {
            // Letters above the top lose their upper part; letters below the
            // bottom their lower part or all of it.
            if (py > _tailoredTopY) {
                // At scale 1, a letter 20 high with its top at 104 and the limit at 100 loses 4:
                // its texture rectangle starts 4 lower, is 16 high, and is drawn from 100.
                const float cut = py - _tailoredTopY;
                _reusedRect.origin.y += cut;
                _reusedRect.size.height -= cut;
                py -= cut;
            }
            if (py - definition.height * scale < _tailoredBottomY) {
                // What remains is the part from the letter's top down to the limit. With the limit
                // at 0, a letter 20 high whose top is at 12 keeps 12; one whose top is at -3 gets
                // height 0 and no quad.
                _reusedRect.size.height = py < _tailoredBottomY ? 0.0f : py - _tailoredBottomY;
            }
        }
        if (_labelWidth > 0.0f) {
            // The middle of the letter decides, so one that crosses the edge by less than half its
            // width still counts as inside.
            const float px = letter.position.x + definition.width * 0.5f * scale + lineOffset;
            bool clipped = px > _contentSize.width || px < 0.0f;
            if (clipped && _enableWrap && letter.lineIndex < static_cast<int>(_linesWidth.size())) {
                // With wrapping on, a letter outside the edge counts as clipped only if its line
                // is wider than the content.
                clipped = _linesWidth[letter.lineIndex] > _contentSize.width;
            }
            if (clipped) {
                // Tells the caller to shrink instead of clipping. A label no wider than the letter
                // itself is not reported, and the letter is handled by the overflow mode below.
                if (mayShrink && _contentSize.width > definition.width) return false;
                if (_overflow == OverflowMode::SHRINK || _overflow == OverflowMode::CLAMP) {
                    // A width of 0 makes the test below skip the quad. In the other modes the
                    // letter is drawn beyond the edge.
                    _reusedRect.size.width = 0.0f;
                }
            }
        }

        if (_reusedRect.size.width > 0.0f && _reusedRect.size.height > 0.0f && definition.textureID >= 0 &&
            definition.textureID < static_cast<int>(_batchNodes.size())) {
            SpriteBatchNode* batch = _batchNodes[definition.textureID];
            // One sprite serves for all letters: its rectangle, position and scale are set anew
            // before each quad is inserted, so nothing of the previous letter carries over.
            _reusedLetter->setTextureRect(_reusedRect, definition.rotated, _reusedRect.size);
            _reusedLetter->setPosition(Vec2(letter.position.x + lineOffset, py));
            // The quad goes to the end of its page. Its index is stored so that
            // refreshLetterSprites can bind a letter's sprite to this same quad.
            const long index = batch->getTextureAtlas()->getTotalQuads();
            letter.atlasIndex = static_cast<int>(index);
            applyLetterScale(_reusedLetter);
            batch->insertQuadFromSprite(_reusedLetter, index);
        }
    }
    return true;
}

// Must run after buildLetterQuads, whose atlas indices it hands to the sprites.
void Label::refreshLetterSprites() {
    const int lines = static_cast<int>(_linesOffsetX.size());
    GlyphDefinition definition;
    for (auto it = _letterSprites.begin(); it != _letterSprites.end();) {
        const int index = it->first;
        Sprite* sprite = it->second;
        if (index >= _lengthOfString) {
            // The text no longer reaches this letter. The sprite is unbound and taken out of the
            // map before it is removed as a child; the qualified call goes straight to Node's
            // version, past any override.
            unbindLetter(sprite);
            it = _letterSprites.erase(it);
            Node::removeChild(sprite, true);
            continue;
        }
        const LetterPlacement& letter = _letters[index];
        if (!letter.valid || !_fontAtlas->getLetterDefinitionForChar(letter.utf32Char, definition) ||
            definition.textureID < 0 || definition.textureID >= static_cast<int>(_batchNodes.size())) {
            // Drawn nowhere until its letter has a glyph again.
            sprite->setTextureAtlas(nullptr);
        } else {
            SpriteBatchNode* batch = _batchNodes[definition.textureID];
            // Page and rectangle are set again each time, because the text at this index may now
            // hold another character with its glyph on another page.
            sprite->setTexture(_fontAtlas->getTexture(definition.textureID));
            if (definition.width > 0.0f && definition.height > 0.0f) {
                sprite->setTextureRect(Rect(definition.U, definition.V, definition.width, definition.height),
                                       definition.rotated,
                                       Size(definition.width, definition.height));
                sprite->setTextureAtlas(batch->getTextureAtlas());
                sprite->setAtlasIndex(letter.atlasIndex);
            } else {
                // A glyph without area has no quad to bind to, but the sprite still gets its
                // position below.
                sprite->setTextureAtlas(nullptr);
            }
            const float lineOffset = letter.lineIndex < lines ? _linesOffsetX[letter.lineIndex] : 0.0f;
            // The stored position is the letter's left and top edge; half the glyph's size leads
            // from there to its middle.
            sprite->setPosition(Vec2(letter.position.x + definition.width * 0.5f + lineOffset,
                                     _letterOffsetY + letter.position.y - definition.height * 0.5f));
        }
        applyLetterScale(sprite);
        // Its colour and opacity, set while it was bound to no page or over
        // the label's own, into its quad in the page.
        sprite->updateColor();
        ++it;
    }
}

void Label::applyLetterScale(Sprite* sprite) {
    // Bitmap font glyphs are scaled to the wanted size. The second test does not look at the font
    // kind: with _bitmapFontSize at 0 the letters of any other kind get scale 0 too.
    if (_fontKind == FontKind::BITMAP_FONT && _bitmapFontSize > 0.0f) {
        sprite->setScale(_bitmapFontScale);
    } else if (std::fabs(_bitmapFontSize) < FLOAT_EPSILON) {
        sprite->setScale(0.0f);
    } else {
        sprite->setScale(1.0f);
    }
}

// --- Overflow ---

bool Label::exceedsHeight() const { return _textDesiredHeight > _contentSize.height; }

// Asks before quads are built what buildLetterQuads asks while building them, by the middle of
// each letter but without the alignment offset. In a width of 100, a letter at 94 that is 10 wide
// has its middle at 99 and does not count as exceeding.
bool Label::exceedsWidth() const {
    // Without a set width the content takes the width of its longest line, so there is nothing to
    // exceed.
    if (_labelWidth <= 0.0f) return false;
    const float scale = _bitmapFontScale;
    GlyphDefinition definition;
    for (int i = 0; i < _lengthOfString && i < static_cast<int>(_letters.size()); ++i) {
        const LetterPlacement& letter = _letters[i];
        if (!letter.valid || !_fontAtlas->getLetterDefinitionForChar(letter.utf32Char, definition)) continue;
        const float px = letter.position.x + definition.width * 0.5f * scale;
        const bool lineTooWide = !_enableWrap || (letter.lineIndex < static_cast<int>(_linesWidth.size()) &&
                                                  _linesWidth[letter.lineIndex] > _contentSize.width);
        if (px > _contentSize.width && lineTooWide) return true;
    }
    return false;
}

float Label::currentFontSize() const {
    switch (_fontKind) {
        case FontKind::TRUETYPE: return _trueTypeConfig.fontSize;
        case FontKind::SYSTEM_FONT: return _systemFontSize;
        case FontKind::BITMAP_FONT: return _bitmapFontSize;
        case FontKind::CHAR_MAP: return _textSprite ? 0.0f : _lineHeight * _bitmapFontScale;
    }
    return 0.0f;
}

bool Label::canShrink() const {
    // A character map has one size: a smaller one would only be the same
    // text too big again, without end.
    return _fontKind != FontKind::CHAR_MAP;
}

bool Label::shrinkToFit(const std::function<bool()>& exceeds) {
    if (!_fontAtlas) return false;
    const float fontSize = currentFontSize();
    // A copy, not a reference: each trial starts from these values, so rounding does not build up
    // from step to step.
    const auto unscaled = _fontAtlas->getLetterDefinitions();
    const float keptLineHeight = _lineHeight;
    int step = 0;
    // Never below size 1: a label shrunk to nothing would show no text and
    // ask for a font of size 0.
    while (exceeds()) {
        // Starting from 3.5, the sizes 2.5 and 1.5 are tried and 0.5 is refused. A size below 2 is
        // therefore not shrunk at all.
        if (fontSize - (step + 1) < 1.0f) break;
        ++step;
        // Trials scale the glyph metrics instead of loading a font: from size 24, step 3 gives 21
        // / 24 = 0.875, and a line height of 32 becomes 28.
        const float ratio = (fontSize - step) / fontSize;
        _fontAtlas->setLetterDefinitions(unscaled);
        _fontAtlas->scaleFontLetterDefinition(ratio);
        _lineHeight = keptLineHeight * ratio;
        // exceeds judges the current layout, so the lines must be broken anew before it is asked
        // again.
        breakIntoLines();
    }
    // The trial metrics are undone before the real font size is set, so that the scaling is not
    // applied on top of the new font.
    _lineHeight = keptLineHeight;
    _fontAtlas->setLetterDefinitions(unscaled);
    if (step == 0) return false;
    setFontSizeForShrink(fontSize - step);
    return true;
}

void Label::setFontSizeForShrink(float fontSize) {
    switch (_fontKind) {
        case FontKind::SYSTEM_FONT: setSystemFontSize(fontSize); break;
        case FontKind::BITMAP_FONT:
            if (std::fabs(fontSize) < FLOAT_EPSILON) {
                // Keeps the stored size off zero, for which applyLetterScale would give scale 0.
                // This path returns without rebuilding the content.
                _bitmapFontSize = 0.1f;
                return;
            }
            reapplyBitmapFont(fontSize);
            break;
        case FontKind::TRUETYPE: {
            // Changes the size in a copy, so the other settings of the font are passed on as they
            // are.
            TrueTypeConfig config = _trueTypeConfig;
            config.fontSize = fontSize;
            applyTrueTypeConfig(config);
            break;
        }
        case FontKind::CHAR_MAP: return;  // one size only (canShrink)
    }
    // Lays the text out with the new font; the cases that return above skip it.
    updateContent();
}

// Undoes earlier shrinking by going back to the requested size. For a character map it does
// nothing.
void Label::restoreFontSize() { setFontSizeForShrink(_requestedFontSize); }

void Label::reapplyBitmapFont(float fontSize) {
    // The frame name tells which way the font's image was given: by frame, or by rectangle and
    // rotation. The same way is used again with the new size.
    if (!_bitmapFontFrameName.empty()) {
        setBitmapFontFile(_bitmapFontFile, _bitmapFontFrameName, fontSize);
    } else {
        setBitmapFontFile(_bitmapFontFile, _bitmapFontImageRect, _bitmapFontImageRotated, fontSize);
    }
    // Set after the font call, so the flag holds whatever that call did to it.
    _contentDirty = true;
}

}  // namespace mosaic
