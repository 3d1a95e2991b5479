// A sprite whose image is cut by four cap insets into nine slices, so that it
// stretches to any size while its corners keep theirs: dialog panels, and the
// renderer of image views and loading bars. Insets are given in points of the
// untrimmed image and turned into the sprite's centre rectangle; nine-patch
// textures supply their own. Engine thread only.
#pragma once

#include <string>

#include "renderer/Sprite.h"

namespace mosaic {

class SpriteBatchNode;
class SpriteFrame;

namespace ui {

class Scale9Sprite : public Sprite {
public:
    // SIMPLE draws the whole image as one stretched quad.
    enum class SliceMode : int { SIMPLE = 0, SLICED = 1 };

    // --- Factories: autoreleased; null (and the object deleted) on failure ---
    static Scale9Sprite* create();
    static Scale9Sprite* createWithFileAndCapInsets(const Rect& capInsets, const std::string& file);
    // Insets of the middle third.
    static Scale9Sprite* createWithFile(const std::string& file);
    // Logs "Could not allocate Scale9Sprite()" on failure.
    static Scale9Sprite* createWithFrameName(const std::string& spriteFrameName);

    // --- Virtual operations, in slot order after the sprite's ---
    // A zero rect takes the whole file.
    virtual bool initWithFileRectAndInsets(const std::string& file, const Rect& rect, const Rect& capInsets);
    virtual bool initWithFileAndInsets(const Rect& capInsets, const std::string& file);
    virtual bool initWithFrameAndInsets(SpriteFrame* spriteFrame, const Rect& capInsets);
    virtual bool initWithFrameNameAndInsets(const std::string& spriteFrameName, const Rect& capInsets);
    virtual bool initWithSpriteRotated(Sprite* sprite, const Rect& rect, bool rotated, const Rect& capInsets);
    virtual bool initWithSprite(Sprite* sprite, const Rect& rect, const Rect& capInsets);
    // Rect, offset and untrimmed size in points of the other sprite's texture.
    virtual bool initWithSpriteFull(Sprite* sprite, const Rect& rect, bool rotated, const Vec2& offset,
                                    const Size& untrimmedSize, const Rect& capInsets);
    virtual bool initWithBatchNodeRotated(SpriteBatchNode* batchNode, const Rect& rect, bool rotated,
                                          const Rect& capInsets);
    virtual bool initWithBatchNode(SpriteBatchNode* batchNode, const Rect& rect, const Rect& capInsets);
    virtual bool updateWithSprite(Sprite* sprite, const Rect& rect, bool rotated, const Rect& capInsets);
    virtual bool updateWithSpriteFull(Sprite* sprite, const Rect& rect, bool rotated, const Vec2& offset,
                                      const Size& untrimmedSize, const Rect& capInsets);
    virtual void setSpriteFrameAndInsets(SpriteFrame* spriteFrame, const Rect& capInsets);

    // --- Sprite operations: re-initialising keeps the present insets ---
    ~Scale9Sprite() override = default;
    bool init() override;
    bool initWithFile(const std::string& file) override;
    bool initWithSpriteFrameName(const std::string& spriteFrameName) override;
    bool initWithFileAndRect(const std::string& file, const Rect& rect) override;
    // A negative extent is taken as 0: the slices of a box with no area
    // would otherwise be laid out backwards, outside it.
    void setContentSize(const Size& size) override;

    // --- Non-virtual operations ---
    // Stretches (simple) or slices (sliced) to the new size.
    void resizeTo(const Size& size) { setContentSize(size); }
    // (left, top from the top edge, centre width, centre height) in points of
    // the untrimmed image; the zero rectangle means the middle third.
    void setCapInsets(const Rect& capInsets);
    Rect getCapInsets() const;
    void setSliceMode(SliceMode mode);
    SliceMode getSliceMode() const { return _sliceMode; }
    // Sliced and stretching, or simple and not stretching.
    void setSlicingEnabled(bool enabled);
    void refreshCapInsets();
    // Makes target show the same frame, insets, mode, geometry and colour.
    void copyInto(Scale9Sprite* target) const;

    float getInsetLeft() const { return _insetLeft; }
    float getInsetRight() const { return _insetRight; }
    float getInsetTop() const { return _insetTop; }
    float getInsetBottom() const { return _insetBottom; }
    bool areInsetsFromNinePatch() const { return _insetsFromNinePatch; }

protected:
    Scale9Sprite() = default;

    // Takes the texture's nine-patch insets when it has some for this frame,
    // else the given ones.
    void setupSlices(Texture2D* texture, const Rect& capInsets);

    bool _insetsFromNinePatch = false;
    float _insetLeft = 0.0f;
    float _insetRight = 0.0f;
    float _insetTop = 0.0f;
    float _insetBottom = 0.0f;
    SliceMode _sliceMode = SliceMode::SLICED;
};

}  // namespace ui
}  // namespace mosaic
