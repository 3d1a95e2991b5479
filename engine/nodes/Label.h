// The node that shows text: UTF-8 in, UTF-32 inside, laid out into lines and
// drawn as one quad per letter from the glyph pages of a font atlas
// (TrueType, bitmap or character-map fonts), or, for the platform's system
// font, as one texture made by the device text renderer. Colour, outline,
// shadow, glow, bold, italics, underline and strikethrough on top. The layout
// lives in LabelTextFormatter.cpp, the rest in Label.cpp. Engine thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/Mat4.h"
#include "core/Node.h"
#include "nodes/FontAtlas.h"
#include "nodes/FontAtlasCache.h"
#include "nodes/LabelProtocol.h"
#include "renderer/CustomCommand.h"
#include "renderer/FontDefinition.h"
#include "renderer/QuadCommand.h"
#include "renderer/Sprite.h"
#include "renderer/Types.h"

namespace mosaic {

class DrawNode;
class EventCustom;
class EventListenerCustom;
class GLProgram;
class SpriteBatchNode;
class Texture2D;

enum class LabelEffectKind : std::int32_t {
    NORMAL = 0,
    OUTLINE = 1,
    SHADOW = 2,
    GLOW = 3,
    // Only as effects to disable:
    ITALICS = 4,
    BOLD = 5,
    UNDERLINE = 6,
    STRIKETHROUGH = 7,
    ALL = 8,
};

// Where one code point of the text was placed by the last layout.
struct LetterPlacement {
    char32_t utf32Char = 0;
    bool valid = false;  // it has a glyph to draw
    Vec2 position;       // left edge and top of the glyph box, points, from the first line's top
    int atlasIndex = -1; // quad index in its batch node; -1 until placed
    int lineIndex = 0;
};

// A letter sprite handed out by Label::getLetter. It never draws itself: it
// edits its letter's quad inside the label's batch node.
class LabelLetter : public Sprite {
public:
    // Autoreleased; null when initialisation fails.
    static LabelLetter* createWithTexture(Texture2D* texture, const Rect& rect, bool rotated = false);
    static LabelLetter* create();

    void setVisible(bool visible) override;
    bool isVisible() const override { return _letterVisible; }
    void draw(Renderer*, const Mat4&, uint32_t) override {}
    void updateTransform() override;
    void updateColor() override;

protected:
    LabelLetter() = default;

    bool _letterVisible = true;
};

class Label : public Node, public LabelProtocol, public BlendProtocol {
public:
    enum class FontKind : std::int32_t { TRUETYPE = 0, BITMAP_FONT = 1, CHAR_MAP = 2, SYSTEM_FONT = 3 };
    enum class OverflowMode : std::int32_t { NONE = 0, CLAMP = 1, SHRINK = 2, RESIZE_HEIGHT = 3 };

    // Letters past this many code points are not shown.
    static constexpr int MAX_TEXT_LENGTH = 16384;

    explicit Label(TextHAlignment hAlignment = TextHAlignment::LEFT, TextVAlignment vAlignment = TextVAlignment::TOP);
    ~Label() override;

    // --- Creation: autoreleased; null when init fails ---
    static Label* create();
    static Label* createWithTrueTypeFont(const std::string& text, const std::string& fontFile, float fontSize,
                                         const Size& dimensions = Size::ZERO,
                                         TextHAlignment hAlignment = TextHAlignment::LEFT,
                                         TextVAlignment vAlignment = TextVAlignment::TOP);
    // The platform's system font, rendered as one texture.
    static Label* createWithSystemFont(const std::string& text, const std::string& fontName, float fontSize,
                                       const Size& dimensions = Size::ZERO,
                                       TextHAlignment hAlignment = TextHAlignment::LEFT,
                                       TextVAlignment vAlignment = TextVAlignment::TOP);
    static Label* createWithBMFont(const std::string& fntFile, const std::string& text,
                                   TextHAlignment hAlignment = TextHAlignment::LEFT, int maxLineWidth = 0);
    static Label* createWithCharMap(const std::string& plistFile);

    // False only when the font file does not exist.
    bool initWithTrueTypeFont(const std::string& text, const std::string& fontFile, float fontSize,
                              const Size& dimensions);

    // --- Virtual operations, in slot order after the node's ---
    virtual bool setTrueTypeConfig(const TrueTypeConfig& config);
    virtual const TrueTypeConfig& getTrueTypeConfig() const { return _trueTypeConfig; }
    // Each font setter returns false (logged) when the font or its atlas
    // cannot be made, and the label is then reset to an empty system-font
    // label (a TrueType one keeps the size asked for). A TrueType size past
    // what a page holds, or an outline thicker than the size, is brought
    // within bounds (logged). A bitmap font's size 0 means the size it was
    // drawn at.
    virtual bool setBitmapFontFile(const std::string& file, float fontSize = 0.0f);
    virtual bool setBitmapFontFile(const std::string& file, const Rect& imageRect, bool imageRotated,
                                   float fontSize = 0.0f);
    virtual bool setBitmapFontFile(const std::string& file, const std::string& frameName, float fontSize = 0.0f);
    virtual bool setBitmapFontFile(const std::string& file, const Vec2& imageOffset);
    virtual bool setCharMap(const std::string& imageFile, int itemWidth, int itemHeight, int startChar);
    virtual bool setCharMap(Texture2D* texture, int itemWidth, int itemHeight, int startChar);
    virtual bool setCharMap(const std::string& plistFile);
    virtual void setSystemFontName(const std::string& name);
    virtual const std::string& getSystemFontName() const { return _systemFontName; }
    virtual void setSystemFontSize(float size);
    virtual float getSystemFontSize() const { return _systemFontSize; }
    virtual void requestSystemFontRefresh() { _systemFontDirty = true; }
    // Invalid UTF-8 is refused (logged) and the label keeps its text. A text
    // over MAX_TEXT_LENGTH code points shows its first MAX_TEXT_LENGTH
    // (logged); getString gives it back whole.
    void setString(const std::string& text) override;
    const std::string& getString() const override { return _utf8Text; }
    // Tints TrueType letters (through the shader's text colour) and the
    // system-font text (rendered in it). Bitmap-font and character-map
    // letters keep the colours of their page image: tint those with the
    // node colour (setColor), which their vertices carry.
    virtual void setTextColor(const Color4B& color);
    virtual void enableShadow(const Color4B& color = Color4B::BLACK, const Size& offset = Size(2.0f, -2.0f),
                              int blurRadius = 0);
    virtual void enableOutline(const Color4B& color, int outlineSize = -1);
    virtual void enableGlow(const Color4B& color);
    virtual void disableAllEffects() { disableEffect(LabelEffectKind::ALL); }
    virtual void disableEffect(LabelEffectKind kind);
    virtual void updateContent();
    // The sprite of one letter, made on first request; null for the system
    // font and for letters without a quad (spaces, missing glyphs).
    virtual Sprite* getLetter(int letterIndex);
    const BlendFunc& getBlendFunc() const override { return _blendFunc; }
    void setBlendFunc(const BlendFunc& blendFunc) override;
    virtual void setTextDefinition(const TextDefinition& definition);
    virtual void setFontAtlas(FontAtlas* atlas, bool distanceFieldEnabled = false, bool useA8Shader = false);
    virtual bool alignText();
    virtual void updateShaderProgram();

    // --- Node operations ---
    std::string describe() const override;
    void setGlobalZOrder(float globalZOrder) override;
    const Size& getContentSize() const override;
    void removeChild(Node* child, bool cleanup = true) override;
    void removeAllChildrenWithCleanup(bool cleanup) override;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    Rect getBoundingBox() const override;
    void updateDisplayedOpacity(uint8_t parentOpacity) override;
    void updateDisplayedColor(const Color3B& parentColor) override;
    void setPremultipliedColorEnabled(bool enabled) override;
    bool isPremultipliedColorEnabled() const override { return _opacityModifyRGB; }
    void setCameraMask(unsigned short mask, bool applyToChildren = true) override;
    void updateColor() override;

    // --- Settings ---
    void setDimensions(float width, float height);
    Size getDimensions() const { return Size(_labelWidth, _labelHeight); }
    void setWidth(float width) { setDimensions(width, _labelHeight); }
    void setHeight(float height) { setDimensions(_labelWidth, height); }
    // Ignored while a fixed width is set.
    void setMaxLineWidth(float maxLineWidth);
    float getMaxLineWidth() const { return _maxLineWidth; }
    void setAlignment(TextHAlignment hAlignment, TextVAlignment vAlignment);
    void setHorizontalAlignment(TextHAlignment hAlignment) { setAlignment(hAlignment, _vAlignment); }
    void setVerticalAlignment(TextVAlignment vAlignment) { setAlignment(_hAlignment, vAlignment); }
    TextHAlignment getHorizontalAlignment() const { return _hAlignment; }
    TextVAlignment getVerticalAlignment() const { return _vAlignment; }
    void setLineHeight(float lineHeight);
    float getLineHeight() const { return _lineHeight; }
    // Extra space between lines in points; negative draws them closer.
    void setLineSpacing(float lineSpacing);
    float getLineSpacing() const { return _lineSpacing; }
    // Extra advance per letter, pixels.
    void setAdditionalKerning(float kerning);
    float getAdditionalKerning() const { return _additionalKerning; }
    void setOverflow(OverflowMode overflow);
    OverflowMode getOverflow() const { return _overflow; }
    void enableWrap(bool enable);
    bool isWrapEnabled() const { return _enableWrap; }
    void setLineBreakWithoutSpace(bool breakWithoutSpace);
    void enableBold();
    void enableUnderline();
    void enableItalics() { setZRotationX(12.0f); }
    void enableStrikethrough();
    void reset();

    // --- Reading the state ---
    FontKind getFontKind() const { return _fontKind; }
    FontAtlas* getFontAtlas() const { return _fontAtlas; }
    LabelEffectKind getLabelEffectType() const { return _currentEffect; }
    const Color4B& getTextColor() const { return _textColor; }
    Color4F getEffectColor() const { return _effectColorF; }
    float getOutlineSize() const { return _outlineSize; }
    bool isShadowEnabled() const { return _shadowEnabled; }
    Size getShadowOffset() const { return _shadowOffset; }
    bool isBoldEnabled() const { return _boldEnabled; }
    bool isUnderlineEnabled() const { return _underlineNode != nullptr; }
    bool isStrikethroughEnabled() const { return _strikethroughEnabled; }
    bool isContentDirty() const { return _contentDirty; }
    const std::u32string& getUtf32Text() const { return _utf32Text; }
    int getStringLength() const { return static_cast<int>(_utf32Text.size()); }
    int getStringNumLines();
    // Where a caret after the text stands, in the label's own coordinates:
    // x, the right edge of the last line's last glyph, or that line's start
    // when it has none (the text ends in a line break, holds nothing else,
    // or is empty); bottom, when asked, that line's bottom. An empty text is
    // one empty line under the label's position, for it has no size. System
    // font only: false for the other kinds, and when the text cannot be laid
    // out.
    bool getLastLineEnd(float* x, float* bottom = nullptr) const;
    const std::vector<LetterPlacement>& getLetterPlacements() const { return _letters; }
    const std::vector<float>& getLinesWidth() const { return _linesWidth; }
    const std::vector<float>& getLinesOffsetX() const { return _linesOffsetX; }
    float getLetterOffsetY() const { return _letterOffsetY; }
    float getTextDesiredHeight() const { return _textDesiredHeight; }
    float getRenderingFontSize() const { return currentFontSize(); }
    const std::vector<SpriteBatchNode*>& getBatchNodes() const { return _batchNodes; }
    Sprite* getTextSprite() const { return _textSprite; }
    Sprite* getShadowNode() const { return _shadowNode; }
    DrawNode* getUnderlineNode() const { return _underlineNode; }
    // How many passes over the letters the last draw made (outline, shadow
    // and text each count one).
    int getLastDrawPasses() const { return _lastDrawPasses; }

    // --- Layout (LabelTextFormatter.cpp) ---
    bool layoutLines(const std::function<int(const std::u32string&, int, int)>& nextTokenLength);
    bool layoutLinesByWord();
    bool layoutLinesByLetter();
    // Lays the text out into lines (by word or by letter) and aligns them.
    void breakIntoLines();
    int nextWordLength(const std::u32string& text, int startIndex, int textLength);
    int nextLetterLength(const std::u32string&, int, int) { return 1; }
    void markLetterUndrawn(int letterIndex, char32_t code);
    void placeLetter(const Vec2& position, char32_t code, int letterIndex, int lineIndex);
    void computeLineOffsets();
    // The letters' quads in the batch nodes. With mayShrink, stops (false)
    // at the first letter past the width, for a smaller font to be tried;
    // otherwise such letters are clamped away.
    bool buildLetterQuads(bool mayShrink);
    void refreshLetterSprites();
    void applyLetterScale(Sprite* sprite);
    bool exceedsHeight() const;
    bool exceedsWidth() const;
    // Whether the font comes in other sizes (a character map does not).
    bool canShrink() const;
    // For a font that canShrink() only (the caller has checked). Tries
    // smaller sizes while the text exceeds; true when a smaller font was set
    // (and laid out), false when none was (no atlas, or nothing smaller is
    // left).
    bool shrinkToFit(const std::function<bool()>& exceeds);
    void setFontSizeForShrink(float fontSize);
    void restoreFontSize();
    void reapplyBitmapFont(float fontSize);
    // The shared tails of the font setters: false (logged, label reset)
    // without an atlas.
    bool applyBitmapFont(FontAtlas* atlas, const std::string& file, float fontSize);
    bool applyCharMap(FontAtlas* atlas, const std::string& name);
    float currentFontSize() const;
    bool computeKernings(const std::u32string& text);
    int updateLetterCount();

protected:
    // --- Content and drawing (Label.cpp) ---
    TextDefinition makeTextDefinition() const;
    void createSystemFontSprite(const TextDefinition& definition);
    void createSystemFontShadow(const TextDefinition& definition);
    void drawContent(bool visibleByCamera, Renderer* renderer, uint32_t flags);
    void renderLetters(const Mat4& transform, bool transformUpdated);
    void drawShadow(GLProgram* program, const Color4F& color);
    // One pass over the letters with the program's transform set to transform.
    void drawLettersAt(GLProgram* program, const Mat4& transform);
    void drawAllLetters();
    // The settings a new system-font text or shadow sprite takes from the
    // label; the label keeps a reference.
    void adoptTextSprite(Sprite* sprite);
    // The page the non-letter programs sample: the first of the atlas.
    Texture2D* firstPageTexture() const;
    // Stores a layout setting; only a change marks the content for rebuilding.
    template <class T>
    void changeLayoutSetting(T& setting, const T& value) {
        if (value == setting) return;
        setting = value;
        _contentDirty = true;
    }
    void updateFontScale();
    void releaseBatchNodes();
    // A letter sprite writes its quad straight into a batch node's texture
    // atlas; one that leaves the label, or whose page goes, writes nowhere.
    static void unbindLetter(Sprite* letter);
    void releaseTextSprites();
    void onPurgeAtlas(EventCustom* event);
    void onResetAtlas(EventCustom* event);
    // The TrueType set-up without touching the requested size (the shrink
    // loop changes the size it renders at, not the one asked for).
    bool applyTrueTypeConfig(const TrueTypeConfig& config);
    // The config with its size and outline brought within what the font
    // atlas can render (each change logged).
    static TrueTypeConfig withinFontLimits(const TrueTypeConfig& config);

    FontKind _fontKind = FontKind::SYSTEM_FONT;
    bool _contentDirty = false;
    std::u32string _utf32Text;
    std::string _utf8Text;
    int _numberOfLines = 0;
    std::string _bitmapFontFile;
    std::string _bitmapFontFrameName;
    Rect _bitmapFontImageRect;
    bool _bitmapFontImageRotated = false;
    TrueTypeConfig _trueTypeConfig;
    float _outlineSize = 0.0f;
    bool _systemFontDirty = false;
    std::string _systemFontName = "Helvetica";
    float _systemFontSize = 12.0f;
    Sprite* _textSprite = nullptr;  // retained
    Sprite* _shadowNode = nullptr;  // retained
    FontAtlas* _fontAtlas = nullptr;  // retained; given back through the cache
    std::vector<SpriteBatchNode*> _batchNodes;  // retained, one per page
    std::vector<LetterPlacement> _letters;
    Sprite* _reusedLetter = nullptr;  // retained
    Rect _reusedRect;
    int _lengthOfString = 0;
    float _lineHeight = 0.0f;  // pixels
    float _lineSpacing = 0.0f;
    float _additionalKerning = 0.0f;
    std::unique_ptr<int[]> _horizontalKernings;
    bool _breakWithoutSpaces = false;
    float _maxLineWidth = 0.0f;
    float _labelWidth = 0.0f;
    float _labelHeight = 0.0f;
    TextHAlignment _hAlignment = TextHAlignment::LEFT;
    TextVAlignment _vAlignment = TextVAlignment::TOP;
    float _textDesiredHeight = 0.0f;
    std::vector<float> _linesWidth;
    std::vector<float> _linesOffsetX;
    float _letterOffsetY = 0.0f;
    float _tailoredTopY = 0.0f;
    float _tailoredBottomY = 0.0f;
    LabelEffectKind _currentEffect = LabelEffectKind::NORMAL;
    Color4F _effectColorF{0.0f, 0.0f, 0.0f, 1.0f};
    Color4B _textColor{255, 255, 255, 255};
    Color4F _textColorF{1.0f, 1.0f, 1.0f, 1.0f};
    QuadCommand _quadCommand;
    CustomCommand _customCommand;
    Mat4 _shadowTransform;
    int _uniformEffectColor = -1;
    int _uniformEffectType = -1;
    int _uniformTextColor = -1;
    bool _useDistanceField = false;
    bool _useA8Shader = false;
    bool _shadowDirty = false;
    bool _shadowEnabled = false;
    Size _shadowOffset;
    Color4F _shadowColor4F;
    Color3B _shadowColor3B;
    uint8_t _shadowOpacity = 0;
    float _shadowBlurRadius = 0.0f;
    bool _blendFuncDirty = false;
    BlendFunc _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    bool _insideBounds = true;
    bool _opacityModifyRGB = false;
    std::unordered_map<int, Sprite*> _letterSprites;  // children of the label
    EventListenerCustom* _purgeTextureListener = nullptr;
    EventListenerCustom* _resetTextureListener = nullptr;
    bool _enableWrap = true;
    float _bitmapFontSize = -1.0f;
    float _bitmapFontScale = 1.0f;
    OverflowMode _overflow = OverflowMode::NONE;
    float _requestedFontSize = 0.0f;
    bool _boldEnabled = false;
    DrawNode* _underlineNode = nullptr;  // a child
    bool _strikethroughEnabled = false;
    int _lastDrawPasses = 0;
    // What the custom command's draw function draws with (one visit per
    // camera, each drawn before the next camera visits).
    Mat4 _drawTransform;
    bool _drawTransformUpdated = false;
};

}  // namespace mosaic
