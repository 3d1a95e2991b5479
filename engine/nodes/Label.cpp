// Label: creation, font set-up, text and settings, effects, content rebuild,
// letter sprites, colours and drawing (the layout is LabelTextFormatter.cpp).
#include "nodes/Label.h"

#include <cmath>
#include <cstdio>
#include <limits>

#include "core/Director.h"
#include "core/EventCustom.h"
#include "core/EventDispatcher.h"
#include "core/EventListenerCustom.h"
#include "core/Log.h"
#include "core/StringUtils.h"
#include "nodes/Camera.h"
#include "nodes/DrawNode.h"
#include "nodes/Font.h"
#include "nodes/FontAtlas.h"
#include "nodes/FontFNT.h"
#include "nodes/FontFreeType.h"
#include "platform/FileUtils.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramState.h"
#include "renderer/GLStateCache.h"
#include "renderer/Renderer.h"
#include "renderer/SpriteBatchNode.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureAtlas.h"

namespace mosaic {

namespace {

// applyBitmapFont takes a font size closer to zero than this as zero, which asks for the font's
// own size.
constexpr float FLOAT_EPSILON = std::numeric_limits<float>::epsilon();
// visit draws children with an order of 0 or more after the label's own letters, and a value this
// high also puts the underline behind no child of a lower order.
constexpr int UNDERLINE_Z_ORDER = 100000;

Color4F toColor4F(const Color4B& c) { return Color4F(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f); }

// The underline is drawn fully opaque in a node's colour.
Color4F opaqueColor(const Color3B& c) { return Color4F(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, 1.0f); }

void setColorUniform(GLProgram* program, int location, const Color4F& color) {
    program->setUniformFloat4(location, color.r, color.g, color.b, color.a);
}

// The file name after the last "/", or after the last "\" when there is no "/".
std::string baseName(const std::string& path) {
    // For "fonts/Arial.ttf" the slash is at 5, so the text from 6 on, "Arial.ttf", is returned. A
    // path that ends in the separator gives an empty name.
    std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) slash = path.find_last_of('\\');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Takes the pointer by reference so that the owner's field itself becomes null. A second call on
// the same field then does nothing, which lets reset and the destructor run over fields that may
// already be empty.
template <class T>
void releaseAndClear(T*& pointer) {
    if (pointer) {
        pointer->release();
        pointer = nullptr;
    }
}

// Gives the label's reference back: through the cache for a cached atlas,
// directly for one the cache never saw.
void releaseFontAtlas(FontAtlas* atlas) {
    if (atlas && !FontAtlasCache::releaseAtlas(atlas)) atlas->release();
}

}  // namespace

// ---------------------------------------------------------------------------
// --- Letter sprites ---
// ---------------------------------------------------------------------------

LabelLetter* LabelLetter::createWithTexture(Texture2D* texture, const Rect& rect, bool rotated) {
    // Makes the sprite that stands for one letter which has a glyph. Null means the sprite could
    // not be set up, and getLetter passes that null on to its caller.
    auto* letter = new LabelLetter();
    if (!letter->initWithTexture(texture, rect, rotated)) {
        delete letter;
        return nullptr;
    }
    // The node itself stays hidden: the label's batch node draws the quad.
    letter->Sprite::setVisible(false);
    // Gives up the reference that new created, so the caller has to take one of its own if it
    // wants to keep the letter. getLetter does this by adding it as a child.
    letter->autorelease();
    return letter;
}

LabelLetter* LabelLetter::create() {
    auto* letter = new LabelLetter();
    return autoreleaseIfInitialized(letter, letter->init());
}

// Hides a letter through its colour instead of the node's visible flag, which createWithTexture
// has switched off for good. updateColor then writes alpha 0 into the quad, and the quad keeps its
// place in the atlas, so the indices of the other letters stay right.
void LabelLetter::setVisible(bool visible) {
    _letterVisible = visible;
    updateColor();
}

// Turns the letter's rectangle into label space and writes it over the letter's quad in the batch
// atlas. The label calls this on its letter sprites just before it draws, so a letter that was
// moved or turned is up to date in the same frame.
void LabelLetter::updateTransform() {
    if (isDirty()) {
        const Mat4& m = getNodeToParentTransform();
        const float x1 = _offsetPosition.x, y1 = _offsetPosition.y;
        const float x2 = x1 + _rect.size.width, y2 = y1 + _rect.size.height;
        const float tx = m.m[12], ty = m.m[13];
        // The matrix is stored by columns: m[0] and m[1] are the image of the x axis, m[4] and
        // m[5] that of the y axis. sr2 is negated, so the minus signs below add m[4] * y. For a
        // quarter turn (0, 1, -1, 0) the corner (10, 0) lands at (tx, ty + 10).
        const float cr = m.m[0], sr = m.m[1], cr2 = m.m[5], sr2 = -m.m[4];
        const float z = _positionZ;
        _quad.bl.vertices = Vec3(x1 * cr - y1 * sr2 + tx, x1 * sr + y1 * cr2 + ty, z);
        _quad.br.vertices = Vec3(x2 * cr - y1 * sr2 + tx, x2 * sr + y1 * cr2 + ty, z);
        _quad.tr.vertices = Vec3(x2 * cr - y2 * sr2 + tx, x2 * sr + y2 * cr2 + ty, z);
        _quad.tl.vertices = Vec3(x1 * cr - y2 * sr2 + tx, x1 * sr + y2 * cr2 + ty, z);
        // A letter without an atlas or index has just its own quad changed. This check, with the
        // one in updateColor, is what makes unbindLetter work.
        if (_textureAtlas && _atlasIndex >= 0) _textureAtlas->updateQuad(_quad, static_cast<long>(_atlasIndex));
        _recursiveDirty = false;
        setDirty(false);
    }
    Node::updateTransform();
}

void LabelLetter::updateColor() {
    // The hidden state enters as alpha 0 and leaves the node's opacity alone, so showing the
    // letter again brings back the opacity it had.
    Color4B color(_displayedColor, _letterVisible ? _displayedOpacity : 0);
    if (_opacityModifyRGB) color = premultiplied(color);
    // Kept in the sprite's own quad even while it is bound to no page (a
    // font change unbinds it until the next layout), which then carries it
    // into the new page.
    _quad.bl.colors = _quad.br.colors = _quad.tl.colors = _quad.tr.colors = color;
    if (_textureAtlas && _atlasIndex >= 0) _textureAtlas->updateQuad(_quad, static_cast<long>(_atlasIndex));
}

// ---------------------------------------------------------------------------
// --- Construction and reset ---
// ---------------------------------------------------------------------------

Label::Label(TextHAlignment hAlignment, TextVAlignment vAlignment) {
    setAnchorPoint(Vec2(0.5f, 0.5f));
    // Has to come before the alignments are stored, because reset puts them back to left and top.
    reset();
    _hAlignment = hAlignment;
    _vAlignment = vAlignment;
    // The callback runs when the renderer reaches the command, after draw has returned. It
    // therefore reads the transform from the fields that draw filled in.
    _customCommand.setCallback([this] { renderLetters(_drawTransform, _drawTransformUpdated); });

    EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher();
    // Purge and reset come as a pair: onPurgeAtlas gives up the old pages and onResetAtlas fetches
    // a font again. Both compare the event's user data with _fontAtlas, so a label ignores events
    // about other atlases.
    _purgeTextureListener =
        EventListenerCustom::create(FontAtlas::CMD_PURGE_FONTATLAS, [this](EventCustom* e) { onPurgeAtlas(e); });
    dispatcher->addEventListenerWithFixedPriority(_purgeTextureListener, 1);
    _resetTextureListener =
        EventListenerCustom::create(FontAtlas::CMD_RESET_FONTATLAS, [this](EventCustom* e) { onResetAtlas(e); });
    dispatcher->addEventListenerWithFixedPriority(_resetTextureListener, 2);
}

Label::~Label() {
    _horizontalKernings.reset();
    // Things are given back from the user to the used: letters first, then the batch nodes they
    // write into, and last the atlas whose page textures the batch nodes draw.
    if (_fontAtlas) {
        // Letters held elsewhere outlive the pages they wrote into.
        Label::removeAllChildrenWithCleanup(true);
        releaseAndClear(_reusedLetter);
        releaseBatchNodes();
        releaseFontAtlas(_fontAtlas);
        _fontAtlas = nullptr;
    }
    // Both callbacks hold a plain pointer to this label, so the dispatcher must drop them before
    // the label is gone.
    EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher();
    dispatcher->removeEventListener(_purgeTextureListener);
    dispatcher->removeEventListener(_resetTextureListener);
    releaseTextSprites();
}

void Label::releaseBatchNodes() {
    // The letter sprites and the scratch letter write into the batch nodes'
    // texture atlases, which go with them: until the next layout binds them
    // to the new pages they write nowhere.
    for (auto& entry : _letterSprites) unbindLetter(entry.second);
    if (_reusedLetter) _reusedLetter->setBatchNode(nullptr);
    // Balances the retain that alignText does for each batch node it creates.
    for (SpriteBatchNode* batch : _batchNodes) batch->release();
    _batchNodes.clear();
}

// Without an atlas the letter fails the test in updateTransform and updateColor, so later moves
// and colour changes stay in its own quad. The sprite itself remains usable by whoever holds it.
void Label::unbindLetter(Sprite* letter) { letter->setTextureAtlas(nullptr); }

// Drops the rendered system-font text and its shadow, giving back the references taken in
// adoptTextSprite. updateContent calls this before each rebuild, so a pointer kept to either
// sprite does not outlast a change of text.
void Label::releaseTextSprites() {
    releaseAndClear(_textSprite);
    releaseAndClear(_shadowNode);
}

// Puts the label back to an empty system-font label. The constructor uses it, and so does each
// font setter whose font cannot be had. After such a failure the text, alignment, dimensions,
// colours and effects are gone as well, so callers set the font first and the rest afterwards.
void Label::reset() {
    releaseTextSprites();
    // Also forgets the letter sprites and the underline node.
    Label::removeAllChildrenWithCleanup(true);
    releaseAndClear(_reusedLetter);
    releaseBatchNodes();
    _letters.clear();
    // Released after the batch nodes, which draw from this atlas's page textures.
    if (_fontAtlas) {
        releaseFontAtlas(_fontAtlas);
        _fontAtlas = nullptr;
    }

    _fontKind = FontKind::SYSTEM_FONT;
    _currentEffect = LabelEffectKind::NORMAL;
    _contentDirty = false;
    _numberOfLines = 0;
    _lengthOfString = 0;
    _utf32Text.clear();
    _utf8Text.clear();
    _trueTypeConfig = TrueTypeConfig();
    _outlineSize = 0.0f;
    _bitmapFontFile.clear();
    _bitmapFontFrameName.clear();
    _bitmapFontImageRect = Rect::ZERO;
    _bitmapFontImageRotated = false;
    _systemFontDirty = false;
    _systemFontName = "Helvetica";
    _systemFontSize = 12.0f;
    _horizontalKernings.reset();
    _additionalKerning = 0.0f;
    _lineHeight = 0.0f;
    _lineSpacing = 0.0f;
    _breakWithoutSpaces = false;
    _maxLineWidth = 0.0f;
    _labelWidth = 0.0f;
    _labelHeight = 0.0f;
    _hAlignment = TextHAlignment::LEFT;
    _vAlignment = TextVAlignment::TOP;
    _effectColorF = Color4F(0.0f, 0.0f, 0.0f, 1.0f);
    _textColor = Color4B::WHITE;
    _textColorF = Color4F(1.0f, 1.0f, 1.0f, 1.0f);
    setColor(Color3B::WHITE);
    _shadowBlurRadius = 0.0f;
    // In OpenGL a location of -1 names no uniform. The real values are looked up in
    // updateShaderProgram once a program is chosen.
    _uniformEffectColor = -1;
    _uniformEffectType = -1;
    _uniformTextColor = -1;
    _useDistanceField = false;
    _useA8Shader = false;
    _shadowDirty = false;
    _shadowEnabled = false;
    _blendFuncDirty = false;
    _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    _insideBounds = true;
    _opacityModifyRGB = false;
    _enableWrap = true;
    _bitmapFontSize = -1.0f;
    _bitmapFontScale = 1.0f;
    _overflow = OverflowMode::NONE;
    // Zero means that no size has been asked for. setDimensions and setOverflow test for this
    // before they restore a size.
    _requestedFontSize = 0.0f;
    _boldEnabled = false;
    _strikethroughEnabled = false;
    setZRotationX(0.0f);
}

// ---------------------------------------------------------------------------
// --- Creation ---
// ---------------------------------------------------------------------------

Label* Label::create() {
    auto* label = new Label();
    label->autorelease();
    return label;
}

// Gives back null when initWithTrueTypeFont finds no such font file.
Label* Label::createWithTrueTypeFont(const std::string& text, const std::string& fontFile, float fontSize,
                                     const Size& dimensions, TextHAlignment hAlignment,
                                     TextVAlignment vAlignment) {
    auto* label = new Label(hAlignment, vAlignment);
    return autoreleaseIfInitialized(label, label->initWithTrueTypeFont(text, fontFile, fontSize, dimensions));
}

// Nothing is rendered here: the setters store values and mark the label, and the text becomes a
// texture at the first visit or size query. A font that cannot be rendered therefore shows up in
// the log later and not as a null result.
Label* Label::createWithSystemFont(const std::string& text, const std::string& fontName, float fontSize,
                                   const Size& dimensions, TextHAlignment hAlignment, TextVAlignment vAlignment) {
    auto* label = new Label(hAlignment, vAlignment);
    label->setSystemFontName(fontName);
    label->setSystemFontSize(fontSize);
    label->setDimensions(dimensions.width, dimensions.height);
    label->setString(text);
    label->autorelease();
    return label;
}

Label* Label::createWithBMFont(const std::string& fntFile, const std::string& text, TextHAlignment hAlignment,
                               int maxLineWidth) {
    auto* label = new Label(hAlignment, TextVAlignment::TOP);
    // The font goes first, because a failure resets the label and would wipe a text or width set
    // earlier.
    if (!label->setBitmapFontFile(fntFile)) {
        delete label;
        return nullptr;
    }
    // Takes effect because the new label has no width of its own yet; setMaxLineWidth does nothing
    // once setDimensions has given one.
    label->setMaxLineWidth(static_cast<float>(maxLineWidth));
    label->setString(text);
    label->autorelease();
    return label;
}

Label* Label::createWithCharMap(const std::string& plistFile) {
    auto* label = new Label();
    return autoreleaseIfInitialized(label, label->setCharMap(plistFile));
}

bool Label::initWithTrueTypeFont(const std::string& text, const std::string& fontFile, float fontSize,
                                 const Size& dimensions) {
    if (!FileUtils::getInstance()->isFileExist(fontFile)) {
        log("Label::initWithTrueTypeFont error: no font file %s", fontFile.c_str());
        return false;
    }
    TrueTypeConfig config;
    config.fontFilePath = fontFile;
    config.fontSize = fontSize;
    // Dimensions and text follow the font, since a failed font resets the label and would throw
    // them away.
    if (setTrueTypeConfig(config)) {
        setDimensions(dimensions.width, dimensions.height);
        setString(text);
    }
    return true;
}

// ---------------------------------------------------------------------------
// --- Fonts ---
// ---------------------------------------------------------------------------

bool Label::setTrueTypeConfig(const TrueTypeConfig& config) {
    // Keeps the size as the caller gave it, before any limit is applied. applyTrueTypeConfig
    // leaves it alone when it succeeds and reads it to size the system font when it fails.
    _requestedFontSize = config.fontSize;
    return applyTrueTypeConfig(config);
}

// Returns a copy of the configuration with the font size and outline cut to what can be made. Each
// cut is logged, and values within the limits come back unchanged.
TrueTypeConfig Label::withinFontLimits(const TrueTypeConfig& config) {
    TrueTypeConfig usable = config;
    // Fonts are made up to this size (a glyph larger than an atlas page has
    // a page of its own, but such pages must stay textures a GPU takes); the
    // label shows its text at the largest size rather than losing it.
    const float csf = Director::getInstance()->getContentScaleFactor();
    // Font sizes are in points and the limit is in pixels, so at a content scale of 2 the largest
    // size is half of MAX_PIXEL_SIZE.
    float largest = FontFreeType::MAX_PIXEL_SIZE / csf;
    // Rounding must not take it back over the limit.
    while (largest * csf > FontFreeType::MAX_PIXEL_SIZE) largest = std::nextafter(largest, 0.0f);
    if (usable.fontSize > largest) {
        log("Label::setTrueTypeConfig: font size %.2f of %s is more than %.2f, the largest font size at this "
            "content scale; %.2f is used",
            usable.fontSize, usable.fontFilePath.c_str(), largest, largest);
        usable.fontSize = largest;
    }
    // An outline is no thicker than the letters it surrounds.
    if (usable.fontSize > 0.0f && usable.outlineSize > usable.fontSize) {
        // The cast drops the fraction, so a size of 10.5 allows an outline of 10 and the result
        // stays within the font size.
        const int thickest = static_cast<int>(usable.fontSize);
        log("Label::setTrueTypeConfig: outline %d of %s is thicker than the font size %.2f; %d is used",
            usable.outlineSize, usable.fontFilePath.c_str(), usable.fontSize, thickest);
        usable.outlineSize = thickest;
    }
    return usable;
}

// Fetches the atlas for the configuration and switches the label to it: the kind and atlas first,
// then the effect, the shader that depends on the effect, and last the styles. False means that
// the label has been reset and shows the system font.
bool Label::applyTrueTypeConfig(const TrueTypeConfig& asked) {
    const TrueTypeConfig config = withinFontLimits(asked);
    FontAtlas* atlas = FontAtlasCache::atlasForTTF(config);
    if (!atlas) {
        log("Label::setTrueTypeConfig error: no font %s at size %.2f", config.fontFilePath.c_str(),
            config.fontSize);
        // The system font stands in at the size asked for: at the default
        // size a text meant to be read at a glance is not.
        const float requested = _requestedFontSize;
        // The requested size was saved above because reset sets it to zero.
        reset();
        if (requested > 0.0f) {
            // The field is written directly: reset has emptied the text, so there is nothing to
            // render again, and the next setString marks the content.
            _systemFontSize = requested;
            _requestedFontSize = requested;
        }
        return false;
    }
    // Set before setFontAtlas, which looks at the kind and leaves the effect and shader of a
    // TrueType font to this function.
    _fontKind = FontKind::TRUETYPE;
    setFontAtlas(atlas, config.distanceFieldEnabled, true);
    // A copy first: config may be the label's own.
    const TrueTypeConfig stored = config;
    _trueTypeConfig = stored;
    // An outlined font is drawn with the outline shader, which takes the place of the
    // distance-field and A8 ones. The stored configuration is changed too, so applying it again
    // asks for the same thing.
    if (_trueTypeConfig.outlineSize >= 1) {
        _trueTypeConfig.distanceFieldEnabled = false;
        _useDistanceField = false;
        _useA8Shader = false;
        _currentEffect = LabelEffectKind::OUTLINE;
    } else {
        _currentEffect = LabelEffectKind::NORMAL;
    }
    // Comes after the effect and the two shader flags are settled, as the choice of program rests
    // on all three.
    updateShaderProgram();
    // The style flags in a configuration switch styles on and do not switch them off: a
    // configuration without them keeps what was enabled before. Italics is a rotation of the node,
    // which disableEffect sets back to 0.
    if (stored.italics) setZRotationX(12.0f);
    if (stored.bold) enableBold();
    if (stored.underline) enableUnderline();
    // The line through the text uses the same node as the underline, and the flag makes
    // updateContent draw it half a line higher.
    if (stored.strikethrough && !_strikethroughEnabled) {
        enableUnderline();
        _strikethroughEnabled = true;
    }
    return true;
}

bool Label::setBitmapFontFile(const std::string& file, float fontSize) {
    // The file alone; the image rectangle and rotation stored before stay.
    return applyBitmapFont(FontAtlasCache::atlasForBMFont(file), file, fontSize);
}

bool Label::setBitmapFontFile(const std::string& file, const Rect& imageRect, bool imageRotated, float fontSize) {
    if (!applyBitmapFont(FontAtlasCache::atlasForBMFont(file, imageRect, imageRotated), file, fontSize)) {
        return false;
    }
    // Stored after success, because a failed font has just reset these fields.
    _bitmapFontImageRect = imageRect;
    _bitmapFontImageRotated = imageRotated;
    return true;
}

bool Label::setBitmapFontFile(const std::string& file, const std::string& frameName, float fontSize) {
    if (!applyBitmapFont(FontAtlasCache::atlasForBMFontFrame(file, frameName), file, fontSize)) return false;
    _bitmapFontFrameName = frameName;
    return true;
}

bool Label::setBitmapFontFile(const std::string& file, const Vec2& imageOffset) {
    // Just the origin of the rectangle carries meaning here. The size of 0 selects the font's own
    // size.
    return setBitmapFontFile(file, Rect(imageOffset.x, imageOffset.y, 0.0f, 0.0f), false, 0.0f);
}

// Common end of the bitmap font setters. It settles the size the font is drawn at, records the
// file and kind, and hands the atlas to setFontAtlas. A null atlas resets the whole label.
bool Label::applyBitmapFont(FontAtlas* atlas, const std::string& file, float fontSize) {
    if (!atlas) {
        log("Label::setBitmapFontFile error: no bitmap font %s", file.c_str());
        reset();
        return false;
    }
    // There are three cases: about zero takes the font's own size, a positive value is used as
    // given, and a negative value leaves the size from before. With an original size of 32 and a
    // content scale of 2 the own size is 16 points, which updateFontScale turns into a scale of 16
    // * 2 / 32 = 1.
    if (std::fabs(fontSize) < FLOAT_EPSILON) {
        auto* font = dynamic_cast<FontFNT*>(atlas->getFont());
        const float ownSize = font ? static_cast<float>(font->getOriginalFontSize()) : 0.0f;
        _bitmapFontSize = ownSize / Director::getInstance()->getContentScaleFactor();
    } else if (fontSize > 0.0f) {
        _bitmapFontSize = fontSize;
    }
    _bitmapFontFile = file;
    _fontKind = FontKind::BITMAP_FONT;
    setFontAtlas(atlas, false, false);
    return true;
}

bool Label::setCharMap(const std::string& imageFile, int itemWidth, int itemHeight, int startChar) {
    return applyCharMap(FontAtlasCache::atlasForCharMapFile(imageFile, itemWidth, itemHeight, startChar),
                        imageFile);
}

bool Label::setCharMap(Texture2D* texture, int itemWidth, int itemHeight, int startChar) {
    return applyCharMap(FontAtlasCache::atlasForCharMapTexture(texture, itemWidth, itemHeight, startChar),
                        "texture");
}

bool Label::setCharMap(const std::string& plistFile) {
    return applyCharMap(FontAtlasCache::atlasForCharMapPlist(plistFile), plistFile);
}

// Common end of the character-map setters. The name serves the log message, and a null atlas
// resets the label before false is returned.
bool Label::applyCharMap(FontAtlas* atlas, const std::string& name) {
    if (!atlas) {
        log("Label::setCharMap error: no character map %s", name.c_str());
        reset();
        return false;
    }
    // Set before setFontAtlas, which uses the kind to decide that it must choose the shader
    // itself.
    _fontKind = FontKind::CHAR_MAP;
    setFontAtlas(atlas, false, false);
    return true;
}

void Label::setSystemFontName(const std::string& name) {
    if (name == _systemFontName) return;
    _systemFontName = name;
    _fontKind = FontKind::SYSTEM_FONT;
    // The switch waits for updateContent, which drops the atlas and renders the text anew. Until
    // then getLetter returns null, as its letters belong to the font being left.
    _systemFontDirty = true;
}

void Label::setSystemFontSize(float size) {
    if (size == _systemFontSize) return;
    _systemFontSize = size;
    // Also counts as the requested size, which setDimensions and setOverflow use when they restore
    // a shrunken font.
    _requestedFontSize = size;
    _fontKind = FontKind::SYSTEM_FONT;
    _systemFontDirty = true;
}

// Swaps the atlas the label draws from. It takes its own reference to the new atlas, gives up the
// old one together with the batch nodes built on its pages, and marks the content for a new
// layout.
void Label::setFontAtlas(FontAtlas* atlas, bool distanceFieldEnabled, bool useA8Shader) {
    // A new font atlas overrides a system font that was asked for but not yet applied. This must
    // happen before the early return, since the atlas may be the one the label already has.
    if (atlas) _systemFontDirty = false;
    if (atlas == _fontAtlas) return;
    // The new atlas is held before the old one is let go.
    if (atlas) atlas->retain();
    if (_fontAtlas) {
        releaseBatchNodes();
        releaseFontAtlas(_fontAtlas);
    }
    _fontAtlas = atlas;
    // One scratch sprite serves the label across font changes and is made when the first atlas
    // arrives. Its anchor is the top left corner.
    if (!_reusedLetter) {
        _reusedLetter = Sprite::createEmpty();
        _reusedLetter->setOpacityModifyRGB(_opacityModifyRGB);
        _reusedLetter->retain();
        _reusedLetter->setAnchorPoint(Vec2(0.0f, 1.0f));
    }
    if (_fontAtlas) {
        // Replaces a height given through setLineHeight, so a caller's own line height has to be
        // set after the font. onResetAtlas puts the kept value back for this reason.
        _lineHeight = _fontAtlas->getLineHeight();
        _contentDirty = true;
        _systemFontDirty = false;
    }
    _useDistanceField = distanceFieldEnabled;
    _useA8Shader = useA8Shader;
    // Bitmap and character-map fonts start without an effect. For TrueType the caller,
    // applyTrueTypeConfig, picks the effect from the outline size and then the shader.
    if (_fontKind != FontKind::TRUETYPE) {
        _currentEffect = LabelEffectKind::NORMAL;
        updateShaderProgram();
    }
}

// Works out how much a bitmap font's glyphs are enlarged or reduced to reach the wanted size.
// Other font kinds, and labels without an atlas, keep a scale of 1.
void Label::updateFontScale() {
    _bitmapFontScale = 1.0f;
    if (_fontKind != FontKind::BITMAP_FONT || !_fontAtlas) return;
    auto* font = dynamic_cast<FontFNT*>(_fontAtlas->getFont());
    // A font that gives no size of its own is drawn as it is.
    if (!font || font->getOriginalFontSize() <= 0) return;
    // For example, a size of 24 points at a content scale of 2 with a font made at 32 pixels gives
    // 24 * 2 / 32 = 1.5.
    _bitmapFontScale = _bitmapFontSize * Director::getInstance()->getContentScaleFactor() /
                       static_cast<float>(font->getOriginalFontSize());
}

// Null when there is no atlas or the atlas has no page. The texture helps to pick a program state
// for the plain textured shaders.
Texture2D* Label::firstPageTexture() const {
    if (!_fontAtlas || _fontAtlas->getTextures().empty()) return nullptr;
    return _fontAtlas->getTextures().begin()->second;
}

// Picks the program for the current effect and looks up the uniforms that renderLetters and
// drawShadow fill. It must run after each change to the effect, the distance-field or A8 flags, or
// the shadow flag. Locations belong to one program, so they are read again after a switch.
void Label::updateShaderProgram() {
    switch (_currentEffect) {
        case LabelEffectKind::NORMAL:
            if (_useDistanceField) {
                setGLProgramState(GLProgramState::forProgramName(GLProgram::SHADER_NAME_LABEL_DISTANCEFIELD_NORMAL));
            } else if (_useA8Shader) {
                // The distance field is tested before this flag, because a TrueType label with a
                // distance field has both set.
                setGLProgramState(GLProgramState::forProgramName(GLProgram::SHADER_NAME_LABEL_NORMAL));
            } else if (_shadowEnabled) {
                // With a shadow, the letters are drawn by renderLetters, which passes the
                // transform as a uniform, so this program applies the matrix. Without one, draw
                // hands the quads and the transform to a quad command and uses the program without
                // a matrix. This choice and the test in draw must agree.
                setGLProgramState(GLProgramState::forProgramNameAndTexture(
                    GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR, firstPageTexture()));
            } else {
                setGLProgramState(GLProgramState::forProgramNameAndTexture(
                    GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP, firstPageTexture()));
            }
            if (GLProgram* program = getGLProgram()) _uniformTextColor = program->getUniformLocation("u_textColor");
            break;
        case LabelEffectKind::OUTLINE:
            setGLProgramState(GLProgramState::forProgramName(GLProgram::SHADER_NAME_LABEL_OUTLINE));
            if (GLProgram* program = getGLProgram()) {
                _uniformEffectColor = program->getUniformLocation("u_effectColor");
                // The effect type tells the outline shader which pass it is in: renderLetters sets
                // 1 for the outline and 0 for the letters, and drawShadow sets 2.
                _uniformEffectType = program->getUniformLocation("u_effectType");
                _uniformTextColor = program->getUniformLocation("u_textColor");
            }
            break;
        case LabelEffectKind::GLOW:
            // Glow has a program for distance-field fonts alone. For others the current program
            // stays and just the text colour location is read.
            if (_useDistanceField) {
                setGLProgramState(GLProgramState::forProgramName(GLProgram::SHADER_NAME_LABEL_DISTANCEFIELD_GLOW));
                if (GLProgram* program = getGLProgram()) {
                    _uniformEffectColor = program->getUniformLocation("u_effectColor");
                }
            }
            if (GLProgram* program = getGLProgram()) _uniformTextColor = program->getUniformLocation("u_textColor");
            break;
        default: break;
    }
}

// ---------------------------------------------------------------------------
// --- Text and settings ---
// ---------------------------------------------------------------------------

void Label::setString(const std::string& text) {
    if (text == _utf8Text) return;
    // Converted into a local first, so invalid text leaves both stored forms as they were.
    std::u32string utf32;
    if (!StringUtils::UTF8ToUTF32(text, utf32)) {
        log("Label::setString error: the text is not valid UTF-8; the label keeps its text");
        return;
    }
    if (utf32.size() > static_cast<std::size_t>(MAX_TEXT_LENGTH)) {
        // The letters shown stop at the limit; getString keeps the whole text.
        log("Error: Label text is too long %d > %d and it will be truncated!", static_cast<int>(utf32.size()),
            MAX_TEXT_LENGTH);
        utf32.resize(MAX_TEXT_LENGTH);
    }
    _utf8Text = text;
    _utf32Text = std::move(utf32);
    _contentDirty = true;
}

void Label::setDimensions(float width, float height) {
    // In this mode the height follows from the text, so the caller's value is dropped before the
    // comparison. A call that differs in height alone then changes nothing.
    if (_overflow == OverflowMode::RESIZE_HEIGHT) height = 0.0f;
    if (width == _labelWidth && height == _labelHeight) return;
    _labelWidth = width;
    _labelHeight = height;
    // The width of the label also becomes the width at which lines break, replacing one set by
    // setMaxLineWidth.
    _maxLineWidth = width;
    _contentDirty = true;
    // The font may have been shrunk for the old box. Starting again from the requested size lets
    // the text grow when the new box is larger.
    if (_overflow == OverflowMode::SHRINK && _requestedFontSize > 0.0f) restoreFontSize();
}

void Label::setMaxLineWidth(float maxLineWidth) {
    // A width from setDimensions has priority, so the line width can be set here while the label's
    // width is 0.
    if (_labelWidth == 0.0f && _maxLineWidth != maxLineWidth) {
        _maxLineWidth = maxLineWidth;
        _contentDirty = true;
    }
}

void Label::setAlignment(TextHAlignment hAlignment, TextVAlignment vAlignment) {
    if (hAlignment == _hAlignment && vAlignment == _vAlignment) return;
    _hAlignment = hAlignment;
    _vAlignment = vAlignment;
    _contentDirty = true;
}

void Label::setLineHeight(float lineHeight) { changeLayoutSetting(_lineHeight, lineHeight); }

void Label::setLineSpacing(float lineSpacing) { changeLayoutSetting(_lineSpacing, lineSpacing); }

void Label::setAdditionalKerning(float kerning) { changeLayoutSetting(_additionalKerning, kerning); }

void Label::setOverflow(OverflowMode overflow) {
    if (overflow == _overflow) return;
    // Leaving SHRINK gives the label back the size it was asked for.
    if (_overflow == OverflowMode::SHRINK && _requestedFontSize > 0.0f) {
        // The mode changes before the size is restored, so restoreFontSize already works under the
        // new one.
        _overflow = overflow;
        restoreFontSize();
    }
    _overflow = overflow;
    if (overflow == OverflowMode::RESIZE_HEIGHT) _labelHeight = 0.0f;
    _contentDirty = true;
}

void Label::enableWrap(bool enable) { changeLayoutSetting(_enableWrap, enable); }

void Label::setLineBreakWithoutSpace(bool breakWithoutSpace) {
    changeLayoutSetting(_breakWithoutSpaces, breakWithoutSpace);
}

int Label::getStringNumLines() {
    // Lines are counted during layout, so pending changes are laid out before the number is
    // returned.
    if (_contentDirty) updateContent();
    return _numberOfLines;
}

void Label::setTextColor(const Color4B& color) {
    // A system font has the colour painted into its texture and must be rendered again. For
    // TrueType fonts renderLetters passes the colour as a uniform at each draw, so no layout is
    // needed.
    if (_fontKind == FontKind::SYSTEM_FONT && color != _textColor) _contentDirty = true;
    _textColor = color;
    _textColorF = toColor4F(color);
}

void Label::setBlendFunc(const BlendFunc& blendFunc) {
    _blendFunc = blendFunc;
    // Tells adoptTextSprite to apply the blend function to text and shadow sprites made later. The
    // flag stays set until reset, because each rebuild creates new sprites.
    _blendFuncDirty = true;
    if (_textSprite) {
        _textSprite->setBlendFunc(blendFunc);
        if (_shadowNode) _shadowNode->setBlendFunc(blendFunc);
    }
}

void Label::setTextDefinition(const TextDefinition& definition) {
    _systemFontName = definition._fontName;
    _systemFontSize = static_cast<float>(definition._fontSize);
    // The lines move with the alignment: a new one needs a new layout.
    setAlignment(definition._alignment, definition._vertAlignment);
    setDimensions(definition._dimensions.width, definition._dimensions.height);
    setTextColor(Color4B(definition._fontFillColor, definition._fontAlpha));
    if (definition._stroke._strokeEnabled && definition._stroke._strokeSize > 0.0f) {
        enableOutline(Color4B(definition._stroke._strokeColor, definition._stroke._strokeAlpha),
                      static_cast<int>(definition._stroke._strokeSize));
    }
    if (definition._shadow._shadowEnabled) {
        // The opacity here is a fraction: 0.5 * 255 = 127.5 is cut to 127.
        enableShadow(Color4B(0, 0, 0, static_cast<uint8_t>(definition._shadow._shadowOpacity * 255)),
                     definition._shadow._shadowOffset, static_cast<int>(definition._shadow._shadowBlur));
    }
}

// ---------------------------------------------------------------------------
// --- Effects ---
// ---------------------------------------------------------------------------

void Label::enableShadow(const Color4B& color, const Size& offset, int blurRadius) {
    (void)blurRadius;
    // Makes visit work out the shadow transform again even when the label itself has not moved.
    _shadowDirty = true;
    _shadowEnabled = true;
    _shadowOffset = offset;
    const Color3B color3(color.r, color.g, color.b);
    // Compared before the fields are overwritten, or a change would go unnoticed.
    const bool colourChanged = color3 != _shadowColor3B || color.a != _shadowOpacity;
    _shadowColor3B = color3;
    _shadowOpacity = color.a;

    // The shadow sprite is touched when the text sprite is up to date. If a rebuild is pending,
    // updateContent creates the shadow from the values stored above.
    if (_fontKind == FontKind::SYSTEM_FONT && _textSprite && !_systemFontDirty && !_contentDirty) {
        // The colour is part of the shadow's texture, so a new colour needs a new sprite, while a
        // new offset just moves the old one.
        if (_shadowNode && colourChanged) {
            releaseAndClear(_shadowNode);
            createSystemFontShadow(makeTextDefinition());
        } else if (_shadowNode) {
            _shadowNode->setPosition(Vec2(offset.width, offset.height));
        } else {
            createSystemFontShadow(makeTextDefinition());
        }
    }
    _shadowColor4F = toColor4F(color);
    // These fonts now go through renderLetters, which needs the program that applies the matrix.
    // updateShaderProgram makes the same choice for a label with a shadow.
    if (_fontKind == FontKind::BITMAP_FONT || _fontKind == FontKind::CHAR_MAP) {
        setGLProgramState(GLProgramState::forProgramNameAndTexture(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR,
                                                                   firstPageTexture()));
    }
}

// For TrueType fonts the outline belongs to the atlas, so a new thickness loads a new
// configuration while a new colour is just stored for the next draw. Other fonts get a content
// rebuild, where makeTextDefinition turns the outline into a stroke.
void Label::enableOutline(const Color4B& color, int outlineSize) {
    // Without an outline, a thickness of 0 or less has nothing to change.
    if (outlineSize <= 0 && _currentEffect != LabelEffectKind::OUTLINE) return;
    if (_fontKind != FontKind::TRUETYPE) {
        const Color4F colorF = toColor4F(color);
        if (colorF != _effectColorF || _outlineSize != static_cast<float>(outlineSize)) {
            _effectColorF = colorF;
            _currentEffect = LabelEffectKind::OUTLINE;
            _contentDirty = true;
        }
    } else {
        _effectColorF = toColor4F(color);
        if (outlineSize >= 1 && outlineSize != _trueTypeConfig.outlineSize) {
            TrueTypeConfig config = _trueTypeConfig;
            config.outlineSize = outlineSize;
            setTrueTypeConfig(config);
        }
    }
    _outlineSize = static_cast<float>(outlineSize);
}

// Glow applies to TrueType fonts and is drawn from a distance field, so a label without one is
// first moved to an atlas that has it.
void Label::enableGlow(const Color4B& color) {
    if (_fontKind != FontKind::TRUETYPE) return;
    if (!_trueTypeConfig.distanceFieldEnabled) {
        TrueTypeConfig config = _trueTypeConfig;
        config.distanceFieldEnabled = true;
        // Must be 0, since applyTrueTypeConfig switches the distance field off for an outline of 1
        // or more.
        config.outlineSize = 0;
        setTrueTypeConfig(config);
        _contentDirty = true;
    }
    // Set after the configuration, which puts the effect back to normal or outline.
    // updateShaderProgram then sees the glow.
    _currentEffect = LabelEffectKind::GLOW;
    _effectColorF = toColor4F(color);
    updateShaderProgram();
}

// The flag keeps repeated calls from widening the kerning by 1 each time, as applyTrueTypeConfig
// comes here for each configuration marked bold.
void Label::enableBold() {
    if (_boldEnabled) return;
    // Bold is a white shadow 0.9 points to the right drawn in the text colour.
    enableShadow(Color4B::WHITE, Size(0.9f, 0.0f), 0);
    if (_fontKind != FontKind::SYSTEM_FONT) {
        // The shifted copy makes each letter wider, so the letters are set further apart. A system
        // font is rendered as one texture and has no kerning to adjust here.
        _additionalKerning += 1.0f;
        _contentDirty = true;
    }
    _boldEnabled = true;
}

void Label::enableUnderline() {
    if (_underlineNode) return;
    // The node starts empty. updateContent draws the lines, since their positions and widths are
    // known after the layout, so the content is marked below.
    _underlineNode = DrawNode::create();
    addChildWithZOrder(_underlineNode, UNDERLINE_Z_ORDER);
    _contentDirty = true;
}

void Label::enableStrikethrough() {
    if (_strikethroughEnabled) return;
    enableUnderline();
    _strikethroughEnabled = true;
}

// Takes one effect away and undoes what its enable function changed. Bold and strikethrough call
// this again for the shadow and the underline node they are built from, so a shadow or underline
// that was enabled separately goes with them.
void Label::disableEffect(LabelEffectKind kind) {
    switch (kind) {
        case LabelEffectKind::NORMAL: break;
        case LabelEffectKind::OUTLINE:
            if (_currentEffect == LabelEffectKind::OUTLINE) {
                if (_fontKind == FontKind::TRUETYPE) {
                    // The outline is part of the glyphs, so the label has to move to an atlas made
                    // without it.
                    TrueTypeConfig config = _trueTypeConfig;
                    config.outlineSize = 0;
                    setTrueTypeConfig(config);
                }
                // For fonts other than TrueType no configuration was applied above, so the effect
                // is cleared here.
                _currentEffect = LabelEffectKind::NORMAL;
                _contentDirty = true;
            }
            break;
        case LabelEffectKind::SHADOW:
            if (_shadowEnabled) {
                _shadowEnabled = false;
                releaseAndClear(_shadowNode);
                // Runs after the flag is cleared, so a bitmap font gets back the program that draw
                // uses for its quad command.
                updateShaderProgram();
            }
            break;
        case LabelEffectKind::GLOW:
            if (_currentEffect == LabelEffectKind::GLOW) {
                // The distance-field atlas stays in use; just the program and the effect change.
                _currentEffect = LabelEffectKind::NORMAL;
                updateShaderProgram();
            }
            break;
        case LabelEffectKind::ITALICS: setZRotationX(0.0f); break;
        case LabelEffectKind::BOLD:
            if (_boldEnabled) {
                _boldEnabled = false;
                _additionalKerning -= 1.0f;
                // The letters must move back together: without a new layout
                // they would keep bold's extra spacing.
                _contentDirty = true;
                disableEffect(LabelEffectKind::SHADOW);
            }
            break;
        case LabelEffectKind::UNDERLINE:
            if (_underlineNode) {
                // The field is cleared before the node is removed, and the base class is called
                // directly because there is no letter entry to look for.
                DrawNode* node = _underlineNode;
                _underlineNode = nullptr;
                Node::removeChild(node, true);
            }
            break;
        case LabelEffectKind::STRIKETHROUGH:
            _strikethroughEnabled = false;
            disableEffect(LabelEffectKind::UNDERLINE);
            break;
        case LabelEffectKind::ALL:
            disableEffect(LabelEffectKind::SHADOW);
            disableEffect(LabelEffectKind::GLOW);
            disableEffect(LabelEffectKind::OUTLINE);
            disableEffect(LabelEffectKind::ITALICS);
            disableEffect(LabelEffectKind::BOLD);
            disableEffect(LabelEffectKind::UNDERLINE);
            disableEffect(LabelEffectKind::STRIKETHROUGH);
            break;
    }
}

// ---------------------------------------------------------------------------
// --- Atlas purge and reset ---
// ---------------------------------------------------------------------------

void Label::onPurgeAtlas(EventCustom* event) {
    if (!_fontAtlas || _fontKind != FontKind::TRUETYPE || event->getUserData() != _fontAtlas) return;
    for (auto& entry : _letterSprites) entry.second->setTexture(nullptr);
    releaseBatchNodes();
    releaseFontAtlas(_fontAtlas);
    // Kept (not dereferenced) so the reset event can still recognise it.
}

void Label::onResetAtlas(EventCustom* event) {
    if (!_fontAtlas || _fontKind != FontKind::TRUETYPE || event->getUserData() != _fontAtlas) return;
    // The reference was already given back in onPurgeAtlas. Clearing the pointer keeps
    // setFontAtlas from releasing it a second time, and from taking a new atlas at the same
    // address for the old one.
    _fontAtlas = nullptr;
    // Loading the font overwrites the line height, so one set by the caller is saved here and put
    // back below.
    const float keptLineHeight = _lineHeight;
    // A copy, because a failed load resets the label's own configuration.
    const TrueTypeConfig config = _trueTypeConfig;
    setTrueTypeConfig(config);
    if (_fontKind != FontKind::SYSTEM_FONT && keptLineHeight != _lineHeight) {
        _lineHeight = keptLineHeight;
        _contentDirty = true;
    }
    // The first call rebuilds the content, which binds every kept sprite to
    // the new pages.
    std::vector<int> indices;
    for (const auto& entry : _letterSprites) indices.push_back(entry.first);
    for (int index : indices) getLetter(index);
}

// ---------------------------------------------------------------------------
// --- Node operations ---
// ---------------------------------------------------------------------------

std::string Label::describe() const {
    char head[64];
    std::snprintf(head, sizeof(head), "<Label | Tag = %d, Label = >", _tag);
    return std::string(head) + _utf8Text;
}

void Label::setGlobalZOrder(float globalZOrder) {
    Node::setGlobalZOrder(globalZOrder);
    // The text and shadow sprites are not children of the label: drawContent visits them directly.
    // Settings that a child would get through the node tree have to be passed on by hand, here and
    // in the functions below.
    if (_textSprite) {
        _textSprite->setGlobalZOrder(globalZOrder);
        if (_shadowNode) _shadowNode->setGlobalZOrder(globalZOrder);
    }
}

void Label::setCameraMask(unsigned short mask, bool applyToChildren) {
    Node::setCameraMask(mask, applyToChildren);
    if (_textSprite) _textSprite->setCameraMask(mask, applyToChildren);
    if (_shadowNode) _shadowNode->setCameraMask(mask, applyToChildren);
}

const Size& Label::getContentSize() const {
    // The size comes from the layout, which is put off until someone needs it. Asking for the size
    // may therefore rebuild the whole content, even though the function is const.
    if (_systemFontDirty || _contentDirty) const_cast<Label*>(this)->updateContent();
    return _contentSize;
}

Rect Label::getBoundingBox() const {
    // Called for its effect: it brings the size up to date before the base class reads it.
    getContentSize();
    return Node::getBoundingBox();
}

void Label::removeChild(Node* child, bool cleanup) {
    for (auto it = _letterSprites.begin(); it != _letterSprites.end(); ++it) {
        if (it->second == child) {
            // Whoever still holds it must not write into pages the label
            // may drop at its next font change.
            unbindLetter(it->second);
            _letterSprites.erase(it);
            break;
        }
    }
    // Without this, enableUnderline would believe the node still exists and updateContent would
    // draw into a removed one.
    if (child == _underlineNode) _underlineNode = nullptr;
    // Last, because the child may be destroyed by it and the steps above still use the pointer.
    Node::removeChild(child, cleanup);
}

void Label::removeAllChildrenWithCleanup(bool cleanup) {
    // Done while the children still exist; after the next call a letter in the map may already be
    // gone.
    for (auto& entry : _letterSprites) unbindLetter(entry.second);
    Node::removeAllChildrenWithCleanup(cleanup);
    _letterSprites.clear();
    _underlineNode = nullptr;
}

void Label::updateDisplayedOpacity(uint8_t parentOpacity) {
    Node::updateDisplayedOpacity(parentOpacity);
    if (_textSprite) _textSprite->updateDisplayedOpacity(_displayedOpacity);
    if (_shadowNode) _shadowNode->updateDisplayedOpacity(_displayedOpacity);
    for (auto& entry : _letterSprites) entry.second->updateDisplayedOpacity(_displayedOpacity);
}

void Label::updateDisplayedColor(const Color3B& parentColor) {
    Node::updateDisplayedColor(parentColor);
    if (_textSprite) _textSprite->updateDisplayedColor(_displayedColor);
    if (_shadowNode) _shadowNode->updateDisplayedColor(_displayedColor);
    // The underline is drawn in the node's colour.
    if (_underlineNode) _contentDirty = true;
    for (auto& entry : _letterSprites) entry.second->updateDisplayedColor(_displayedColor);
}

void Label::setPremultipliedColorEnabled(bool enabled) {
    if (enabled == _opacityModifyRGB) return;
    _opacityModifyRGB = enabled;
    // The quads hold colours made under the old setting, so they are painted again.
    updateColor();
}

// ---------------------------------------------------------------------------
// --- Content ---
// ---------------------------------------------------------------------------

void Label::updateContent() {
    if (_systemFontDirty) {
        if (_fontAtlas) {
            // A system font was chosen while an atlas was in use. Removing the atlas here sends
            // the code below down the system-font path, and the batch nodes go first because they
            // draw its pages.
            releaseBatchNodes();
            releaseAndClear(_reusedLetter);
            releaseFontAtlas(_fontAtlas);
            _fontAtlas = nullptr;
        }
        _systemFontDirty = false;
    }
    releaseTextSprites();

    bool clean = true;
    if (_fontAtlas) {
        // setString keeps the two texts in step; this only guards the limit.
        if (_utf32Text.size() > static_cast<std::size_t>(MAX_TEXT_LENGTH)) _utf32Text.resize(MAX_TEXT_LENGTH);
        computeKernings(_utf32Text);
        clean = alignText();
    } else {
        const TextDefinition definition = makeTextDefinition();
        createSystemFontSprite(definition);
        if (_shadowEnabled) createSystemFontShadow(definition);
    }

    if (_underlineNode) {
        _underlineNode->clear();
        if (_numberOfLines > 0 && _fontAtlas) {
            // The height is shared equally among the lines. With 3 lines and a height of 60 each
            // has 20, the pen is 20 / 6, about 3.3, wide, and the lines lie at y = 40, 20 and 0,
            // counted from the bottom. As a strikethrough they lie at 50, 30 and 10.
            const float charHeight = _textDesiredHeight / _numberOfLines;
            _underlineNode->setLineWidth(charHeight / 6.0f);
            const Color4F color = opaqueColor(_displayedColor);
            for (int i = 0; i < _numberOfLines && i < static_cast<int>(_linesWidth.size()); ++i) {
                float y = charHeight * (_numberOfLines - 1 - i);
                if (_strikethroughEnabled) y += charHeight * 0.5f;
                const float x = i < static_cast<int>(_linesOffsetX.size()) ? _linesOffsetX[i] : 0.0f;
                _underlineNode->drawLine(Vec2(x, y), Vec2(x + _linesWidth[i], y), color);
            }
        } else if (_textSprite) {
            // A system font gives one sprite for the whole text, so a single line is drawn across
            // it, at the bottom or at half its height.
            const Size size = _textSprite->getContentSize();
            _underlineNode->setLineWidth(size.height / 6.0f);
            const float y = _strikethroughEnabled ? size.height * 0.5f : 0.0f;
            _underlineNode->drawLine(Vec2(0.0f, y), Vec2(size.width, y), opaqueColor(_textSprite->getDisplayedColor()));
        }
    }
    // When alignText reports a stale layout the mark stays, and the next call lays the text out
    // again with the smaller font.
    if (clean) _contentDirty = false;
}

// Lays the text out with the font atlas: prepares glyphs, gives each page a batch node, breaks
// lines, shrinks if asked to, and builds the quads. False means the font changed on the way and
// the result must not be taken as final.
bool Label::alignText() {
    if (!_fontAtlas || _utf32Text.empty()) {
        setContentSize(Size::ZERO);
        return true;
    }
    // May add pages to the atlas, so it has to come before the pages are counted.
    _fontAtlas->prepareLetterDefinitions(_utf32Text);

    const FontAtlas::TextureMap& pages = _fontAtlas->getTextures();
    // Pages are matched to batch nodes by position, and getLetter uses a glyph's texture number as
    // the batch index. Batch nodes made earlier stay, and just the pages beyond them get new ones.
    if (pages.size() > _batchNodes.size()) {
        auto page = pages.begin();
        std::advance(page, static_cast<long>(_batchNodes.size()));
        for (; page != pages.end(); ++page) {
            SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(page->second, 29);
            // Stops instead of skipping the page, because a gap would shift the later batch nodes
            // away from their page numbers.
            if (!batch) break;
            _opacityModifyRGB = page->second->hasPremultipliedAlpha();
            _blendFunc = batch->getBlendFunc();
            batch->setAnchorPoint(Vec2(0.0f, 1.0f));
            batch->setPosition(Vec2::ZERO);
            batch->retain();
            _batchNodes.push_back(batch);
        }
    }
    if (_batchNodes.empty()) return true;
    // With one page all the letters end up in the same batch, so the length of the text is enough
    // room.
    if (_batchNodes.size() == 1) _batchNodes[0]->reserveCapacity(static_cast<std::int64_t>(_utf32Text.size()));

    _reusedLetter->setBatchNode(_batchNodes[0]);
    _lengthOfString = 0;
    _textDesiredHeight = 0.0f;
    breakIntoLines();

    const bool shrinking = _overflow == OverflowMode::SHRINK && canShrink();
    // Height is settled before any quad is built, since it is known once the lines are broken.
    // Width is judged while the quads are built.
    if (shrinking && currentFontSize() > 0.0f && exceedsHeight()) {
        shrinkToFit([this] { return exceedsHeight(); });
    }
    if (!buildLetterQuads(shrinking)) {
        // A smaller font was laid out meanwhile; this layout is stale.
        if (shrinkToFit([this] { return exceedsWidth(); })) return false;
        // Nothing smaller to try: the text is laid out once, clamped.
        buildLetterQuads(false);
    }
    // The label's colour first: the letter sprites then put their own.
    updateColor();
    refreshLetterSprites();
    return true;
}

// Gives the sprite that controls one letter, creating it at the first request. Null is returned
// for system fonts, for an index outside the text, and for letters that have no quad. The sprite
// takes over the quad the layout already made and does not draw a second copy.
Sprite* Label::getLetter(int letterIndex) {
    if (_fontKind == FontKind::SYSTEM_FONT || _systemFontDirty) return nullptr;
    // The layout decides the letter's place and atlas index, so it must be current before either
    // is read.
    if (_contentDirty) updateContent();
    if (!_fontAtlas || letterIndex < 0 || letterIndex >= _lengthOfString ||
        letterIndex >= static_cast<int>(_letters.size())) {
        return nullptr;
    }
    const LetterPlacement& letter = _letters[letterIndex];
    if (!letter.valid || letter.atlasIndex < 0) return nullptr;
    auto found = _letterSprites.find(letterIndex);
    if (found != _letterSprites.end()) return found->second;

    GlyphDefinition definition;
    _fontAtlas->getLetterDefinitionForChar(letter.utf32Char, definition);
    // The glyph's page must have a batch node, as its number is used as an index into them below.
    if (definition.textureID < 0 || definition.textureID >= static_cast<int>(_batchNodes.size())) return nullptr;
    updateFontScale();
    LabelLetter* sprite = nullptr;
    // A glyph with no area, such as a space, gets a sprite without texture or atlas, so it can be
    // handled like the others but writes no quad.
    if (definition.width <= 0.0f || definition.height <= 0.0f) {
        sprite = LabelLetter::create();
    } else {
        sprite = LabelLetter::createWithTexture(
            _fontAtlas->getTexture(definition.textureID),
            Rect(definition.U, definition.V, definition.width, definition.height), definition.rotated);
        if (!sprite) return nullptr;
        sprite->setTextureAtlas(_batchNodes[definition.textureID]->getTextureAtlas());
        // Points the sprite at the letter's existing quad, which updateTransform and updateColor
        // then overwrite.
        sprite->setAtlasIndex(letter.atlasIndex);
        const float scale = _bitmapFontScale;
        const float lineOffset =
            letter.lineIndex < static_cast<int>(_linesOffsetX.size()) ? _linesOffsetX[letter.lineIndex] : 0.0f;
        // The layout stores the left and top edge of the glyph, and half the scaled size leads to
        // its centre. A letter at x = 10, 8 wide, at scale 1 in a line moved by 20, is centred at
        // 10 + 4 + 20 = 34.
        sprite->setPosition(Vec2(letter.position.x + definition.width * scale * 0.5f + lineOffset,
                                 _letterOffsetY + letter.position.y - definition.height * scale * 0.5f));
        sprite->setOpacity(_realOpacity);
        // The label's colour so far, or the sprite's first quad update would
        // paint its letter white.
        sprite->updateDisplayedColor(_displayedColor);
    }
    if (!sprite) return nullptr;
    applyLetterScale(sprite);
    addChild(sprite);
    // Later calls return this same sprite. The map does not own it, so removeChild and
    // removeAllChildrenWithCleanup take the entry out.
    _letterSprites[letterIndex] = sprite;
    return sprite;
}

// --- System font ---

TextDefinition Label::makeTextDefinition() const {
    TextDefinition definition;
    definition._fontName = _systemFontName;
    if (_fontAtlas) {
        const std::string fileName = _fontAtlas->getFontName();
        if (!fileName.empty()) definition._fontName = baseName(fileName);
    }
    // The size is a whole number here: 12.9 becomes 12.
    definition._fontSize = static_cast<int>(_systemFontSize);
    definition._alignment = _hAlignment;
    definition._vertAlignment = _vAlignment;
    definition._lineSpacing = _lineSpacing;
    definition._dimensions = Size(_labelWidth, _labelHeight);
    definition._fontFillColor = Color3B(_textColor.r, _textColor.g, _textColor.b);
    definition._fontAlpha = _textColor.a;
    // The shadow is a sprite of its own, made in createSystemFontShadow, so it is not rendered
    // into the text.
    definition._shadow._shadowEnabled = false;
    definition._enableWrap = _enableWrap;
    definition._overflow = static_cast<int>(_overflow);
    // The effect alone is not enough: disabling or never sizing an outline leaves no stroke to
    // draw. The colour goes from the range 0 to 1 back to 0 to 255.
    if (_currentEffect == LabelEffectKind::OUTLINE && _outlineSize > 0.0f) {
        definition._stroke._strokeEnabled = true;
        definition._stroke._strokeSize = _outlineSize;
        definition._stroke._strokeColor = Color3B(static_cast<uint8_t>(_effectColorF.r * 255),
                                                  static_cast<uint8_t>(_effectColorF.g * 255),
                                                  static_cast<uint8_t>(_effectColorF.b * 255));
        definition._stroke._strokeAlpha = static_cast<uint8_t>(_effectColorF.a * 255);
    }
    return definition;
}

// Tells where the last line ends: x from the label's left edge, bottom from its lower edge. It
// works for system fonts alone. x must point somewhere, while bottom may be null when the caller
// has no use for it.
bool Label::getLastLineEnd(float* x, float* bottom) const {
    if (_fontKind != FontKind::SYSTEM_FONT) return false;
    float right = 0.0f;
    float fromTop = 0.0f;
    if (_utf8Text.empty()) {
        // The line's height is that of a line holding a space, laid out from
        // the top.
        if (bottom) {
            TextDefinition definition = makeTextDefinition();
            // With no fixed height the space is laid out from the top, whatever the vertical
            // alignment. An empty label is 0 high, so the line's end lies below it and the result
            // is negative.
            definition._dimensions.height = 0.0f;
            if (!Texture2D::lastLineEndOfString(" ", definition, &right, &fromTop)) return false;
            *bottom = -fromTop;
        }
        // With no text the end is where the first letter would go: in a centred label 200 wide, x
        // is 100.
        const float share = _hAlignment == TextHAlignment::LEFT     ? 0.0f
                            : _hAlignment == TextHAlignment::CENTER ? 0.5f
                                                                    : 1.0f;
        *x = _labelWidth * share;
        return true;
    }
    // The text sprite fills the label from its left edge and its top.
    if (!Texture2D::lastLineEndOfString(_utf8Text.c_str(), makeTextDefinition(), &right, &fromTop)) return false;
    *x = right;
    // Turns the distance from the top into one from the bottom: in a label 100 high, 30 from the
    // top is 70.
    if (bottom) *bottom = getContentSize().height - fromTop;
    return true;
}

// Renders the whole text into one texture and shows it as a sprite. Empty text, or text that
// cannot be rendered, leaves no sprite and a size of zero.
void Label::createSystemFontSprite(const TextDefinition& definition) {
    _fontKind = FontKind::SYSTEM_FONT;
    if (_utf8Text.empty()) {
        setContentSize(Size::ZERO);
        return;
    }
    auto* texture = new Texture2D();
    if (!texture->initWithString(_utf8Text.c_str(), definition)) {
        log("Label::createSystemFontSprite error: the text cannot be rendered with %s", definition._fontName.c_str());
        texture->release();
        setContentSize(Size::ZERO);
        return;
    }
    _textSprite = Sprite::createWithTexture(texture);
    // Gives back the reference from new; from here on the texture belongs to the sprite.
    texture->release();
    if (!_textSprite) return;
    adoptTextSprite(_textSprite);
    setContentSize(_textSprite->getContentSize());
}

// Prepares a text or shadow sprite, which has no parent to inherit from: it gets the label's blend
// function, camera mask, draw order, colour and opacity. The reference taken here is given back in
// releaseTextSprites.
void Label::adoptTextSprite(Sprite* sprite) {
    if (_blendFuncDirty) sprite->setBlendFunc(_blendFunc);
    sprite->setCameraMask(getCameraMask());
    sprite->setGlobalZOrder(getGlobalZOrder());
    sprite->setAnchorPoint(Vec2::ZERO);
    sprite->retain();
    sprite->updateDisplayedColor(_displayedColor);
    sprite->updateDisplayedOpacity(_displayedOpacity);
}

void Label::createSystemFontShadow(const TextDefinition& definition) {
    if (!_textSprite) return;
    // If the shadow would look just like the text, both sprites can share one texture and a second
    // rendering is saved. A stroke rules this out, since its colour would have to change.
    const bool sameLook = !definition._stroke._strokeEnabled && definition._fontFillColor == _shadowColor3B &&
                          definition._fontAlpha == _shadowOpacity;
    if (sameLook) {
        _shadowNode = Sprite::createWithTexture(_textSprite->getTexture());
    } else {
        // The same text and stroke width in the shadow's colour, so the shadow has the same
        // outline as the text it lies behind.
        TextDefinition shadowDefinition = definition;
        shadowDefinition._fontFillColor = _shadowColor3B;
        shadowDefinition._fontAlpha = _shadowOpacity;
        shadowDefinition._stroke._strokeColor = _shadowColor3B;
        shadowDefinition._stroke._strokeAlpha = _shadowOpacity;
        auto* texture = new Texture2D();
        if (texture->initWithString(_utf8Text.c_str(), shadowDefinition)) {
            _shadowNode = Sprite::createWithTexture(texture);
        }
        texture->release();
    }
    if (!_shadowNode) return;
    adoptTextSprite(_shadowNode);
    // The offset is relative to the label, because drawContent visits both sprites with the
    // label's transform.
    _shadowNode->setPosition(Vec2(_shadowOffset.width, _shadowOffset.height));
}

// ---------------------------------------------------------------------------
// --- Colour ---
// ---------------------------------------------------------------------------

void Label::updateColor() {
    if (_batchNodes.empty()) return;
    Color4B color(_displayedColor, _displayedOpacity);
    if (_opacityModifyRGB) color = premultiplied(color);
    for (SpriteBatchNode* batch : _batchNodes) {
        TextureAtlas* atlas = batch->getTextureAtlas();
        const long count = atlas->getTotalQuads();
        if (count == 0) continue;
        QuadPosColorTex* quads = atlas->getQuads();
        for (long i = 0; i < count; ++i) {
            quads[i].bl.colors = quads[i].br.colors = quads[i].tl.colors = quads[i].tr.colors = color;
        }
    }
}

// ---------------------------------------------------------------------------
// --- Drawing ---
// ---------------------------------------------------------------------------

void Label::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    if (!_visible || (_utf8Text.empty() && _children.empty())) return;
    if (_systemFontDirty || _contentDirty) updateContent();

    bool visibleByCamera = false;
    const uint32_t flags = prepareVisitTransform(parentTransform, parentFlags, &visibleByCamera);
    // The shadow transform is kept between frames and worked out again when the label has moved or
    // enableShadow has been called.
    if (!_utf8Text.empty() && _shadowEnabled && ((flags & FLAGS_DIRTY_MASK) || _shadowDirty)) {
        // The shadow is the label moved by the offset in its parent's space.
        Mat4 offset;
        Mat4::createTranslation(_shadowOffset.width, _shadowOffset.height, 0.0f, &offset);
        _shadowTransform = parentTransform * offset * getNodeToParentTransform();
        _shadowDirty = false;
    }

    // Returns before the matrix is pushed, so push and pop stay paired.
    if (_children.empty() && !_textSprite && !visibleByCamera) return;
    Director* director = Director::getInstance();
    director->pushMatrix(Director::MatrixStackType::MODELVIEW);
    director->loadMatrix(Director::MatrixStackType::MODELVIEW, _modelViewTransform);
    if (_children.empty()) {
        drawContent(visibleByCamera, renderer, flags);
    } else {
        sortAllChildren();
        std::size_t i = 0;
        for (; i < _children.size(); ++i) {
            Node* child = _children.at(i);
            // The children are sorted, so those with a negative order are drawn before the text
            // and the loop below continues with the rest, the underline among them.
            if (child->getLocalZOrder() >= 0) break;
            child->visit(renderer, _modelViewTransform, flags);
        }
        drawContent(visibleByCamera, renderer, flags);
        for (; i < _children.size(); ++i) _children.at(i)->visit(renderer, _modelViewTransform, flags);
    }
    director->popMatrix(Director::MatrixStackType::MODELVIEW);
}

void Label::drawContent(bool visibleByCamera, Renderer* renderer, uint32_t flags) {
    if (_textSprite) {
        // The shadow goes first so that the text covers it.
        if (_shadowNode) _shadowNode->visit(renderer, _modelViewTransform, flags);
        _textSprite->visit(renderer, _modelViewTransform, flags);
    } else if (visibleByCamera && !_utf8Text.empty()) {
        draw(renderer, _modelViewTransform, flags);
    }
}

void Label::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    if (_batchNodes.empty() || _lengthOfString <= 0) return;
    Camera* camera = Camera::currentVisitingCamera();
    // The visibility test is repeated when its outcome may have changed: for another camera than
    // the scene's default one, after a move of the label, or after a camera change. Otherwise the
    // result of an earlier frame is used.
    if (camera != Camera::defaultCameraOfRunningScene() || (flags & FLAGS_TRANSFORM_DIRTY) ||
        (camera && camera->isViewProjectionUpdated())) {
        _insideBounds = renderer->checkVisibility(transform, _contentSize);
    }
    if (!_insideBounds) return;

    // Plain bitmap and character-map text needs one pass and no colour uniforms, so a quad command
    // will do. Shadows need a second pass and TrueType fonts need uniforms, so those are drawn by
    // renderLetters.
    if (!_shadowEnabled && (_fontKind == FontKind::BITMAP_FONT || _fontKind == FontKind::CHAR_MAP)) {
        // The letters must write their quads before the command is given the atlas's quads.
        for (auto& entry : _letterSprites) entry.second->updateTransform();
        TextureAtlas* atlas = _batchNodes[0]->getTextureAtlas();
        _quadCommand.init(_globalZOrder, atlas->getTexture(), getGLProgramState(), _blendFunc, atlas->getQuads(),
                          static_cast<int>(atlas->getTotalQuads()), transform, flags);
        renderer->addCommand(&_quadCommand);
    } else {
        _customCommand.init(_globalZOrder, transform, flags);
        // Saved for the callback, which runs after this function has returned.
        _drawTransform = transform;
        _drawTransformUpdated = (flags & FLAGS_TRANSFORM_DIRTY) != 0;
        renderer->addCommand(&_customCommand);
    }
}

void Label::drawLettersAt(GLProgram* program, const Mat4& transform) {
    program->setBuiltinUniforms(transform);
    for (auto& entry : _letterSprites) entry.second->updateTransform();
    drawAllLetters();
}

void Label::drawAllLetters() {
    for (SpriteBatchNode* batch : _batchNodes) batch->getTextureAtlas()->drawQuads();
    // Counts the passes of one renderLetters call. An outlined TrueType label with a shadow makes
    // 3: shadow, outline and letters.
    ++_lastDrawPasses;
}

// Runs when the renderer reaches the custom command. It draws the shadow first, then the letters
// over it, with the passes and uniforms the current effect needs.
void Label::renderLetters(const Mat4& transform, bool transformUpdated) {
    (void)transformUpdated;
    _lastDrawPasses = 0;
    GLProgram* program = getGLProgram();
    if (!program) return;
    program->bind();
    GLStateCache::setBlendFactors(_blendFunc.src, _blendFunc.dst);
    if (_shadowEnabled) drawShadow(program, _boldEnabled ? _textColorF : _shadowColor4F);

    // Set after the shadow, which leaves its own transform in the program.
    program->setBuiltinUniforms(transform);
    for (auto& entry : _letterSprites) entry.second->updateTransform();
    // These letters carry their colour in the vertices, so there are no colour uniforms to fill.
    if (_fontKind != FontKind::TRUETYPE) {
        drawAllLetters();
        return;
    }
    const Color4F& text = _textColorF;
    const Color4F& effect = _effectColorF;
    switch (_currentEffect) {
        // Two passes over the same quads, the outline below and the letters on top. In the other
        // order the outline would cover the letters.
        case LabelEffectKind::OUTLINE:
            program->setUniformInt(_uniformEffectType, 1);
            setColorUniform(program, _uniformEffectColor, effect);
            drawAllLetters();
            program->setUniformInt(_uniformEffectType, 0);
            setColorUniform(program, _uniformTextColor, text);
            drawAllLetters();
            break;
        case LabelEffectKind::GLOW:
            setColorUniform(program, _uniformEffectColor, effect);
            setColorUniform(program, _uniformTextColor, text);
            drawAllLetters();
            break;
        case LabelEffectKind::NORMAL:
            setColorUniform(program, _uniformTextColor, text);
            drawAllLetters();
            break;
        default: drawAllLetters(); break;
    }
}

// Draws the letters once at the shadow's transform. TrueType fonts get the shadow colour through
// uniforms, which renderLetters sets again for the passes that follow.
void Label::drawShadow(GLProgram* program, const Color4F& color) {
    if (_fontKind == FontKind::TRUETYPE) {
        if (_currentEffect == LabelEffectKind::OUTLINE) {
            program->setUniformInt(_uniformEffectType, 2);
            setColorUniform(program, _uniformEffectColor, color);
        } else {
            setColorUniform(program, _uniformTextColor, color);
            // The glow program has a second colour, which must be the shadow's as well, or the
            // shadow would glow in the label's effect colour.
            if (_currentEffect == LabelEffectKind::GLOW) {
                setColorUniform(program, _uniformEffectColor, color);
            }
        }
        drawLettersAt(program, _shadowTransform);
        return;
    }
    // Bitmap and character-map letters carry their colour in the vertices:
    // paint them in the shadow colour for this pass, then put them back.
    const Color3B realColor = _displayedColor;
    const uint8_t realOpacity = _displayedOpacity;
    // The shadow fades with the label: a shadow alpha of 0.5 and an opacity of 51 give 0.5 * 0.2 *
    // 255 = 25.5, cut to 25.
    _displayedOpacity = static_cast<uint8_t>(color.a * (realOpacity / 255.0f) * 255);
    _displayedColor = Color3B(static_cast<uint8_t>(color.r * 255), static_cast<uint8_t>(color.g * 255),
                              static_cast<uint8_t>(color.b * 255));
    updateColor();
    drawLettersAt(program, _shadowTransform);
    // The displayed colour and opacity were borrowed because updateColor reads them. They go back
    // before the second call, which repaints the quads for the letters themselves.
    _displayedOpacity = realOpacity;
    _displayedColor = realColor;
    updateColor();
}

}  // namespace mosaic
