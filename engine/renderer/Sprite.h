// The scene-graph node that shows a rectangle of a texture: a whole image, a
// sub-rectangle or a sprite frame of a sprite sheet (possibly stored rotated
// and trimmed). It draws one triangles command per frame as a plain quad, as
// a nine-slice grid whose centre stretches with the content size, or as a
// triangle mesh; the renderer merges consecutive sprites of one texture into
// one draw call. Under a SpriteBatchNode it only keeps its quad in the batch
// node's atlas up to date. Engine thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/Node.h"
#include "renderer/PolygonInfo.h"
#include "renderer/TrianglesCommand.h"
#include "renderer/Texture2D.h"
#include "renderer/Types.h"

namespace mosaic {

class SpriteBatchNode;
class SpriteFrame;
class Texture2D;
class TextureAtlas;

class Sprite : public Node, public TextureProtocol {
public:
    enum class RenderMode : int { QUAD = 0, POLYGON = 1, SLICE9 = 2, QUAD_BATCHNODE = 3 };

    // The atlas index of a sprite outside any batch node.
    static constexpr int INDEX_NOT_INITIALIZED = -1;
    // The texture cache key of the shared white texture of sprites made
    // without one.
    static const char* const WHITE_TEXTURE_KEY;  // "/mo_2x2_white_image"

    // --- Factories: autoreleased; null when init fails ---
    static Sprite* createEmpty();
    static Sprite* create(const std::string& filename);
    static Sprite* createWithTexture(Texture2D* texture);
    static Sprite* createWithTexture(Texture2D* texture, const Rect& rect, bool rotated = false);
    static Sprite* createWithSpriteFrame(SpriteFrame* spriteFrame);
    // The frame comes from the sprite-frame cache.
    static Sprite* createWithSpriteFrameName(const std::string& spriteFrameName);
    static Sprite* createWithPolygon(const PolygonInfo& info);

    // --- Virtual operations, in slot order after the node's ---
    virtual SpriteBatchNode* getBatchNode() const;
    virtual void setBatchNode(SpriteBatchNode* batchNode);
    // The texture cache's texture of the file; the whole texture is shown.
    virtual void setTexture(const std::string& filename);
    // Null: the shared 2 x 2 white texture. Ignored in a batch node.
    void setTexture(Texture2D* texture) override;
    Texture2D* getTexture() const override;
    // In points, not rotated, untrimmed size = rect size.
    virtual void setTextureRect(const Rect& rect);
    virtual void setTextureRect(const Rect& rect, bool rotated, const Size& untrimmedSize);
    virtual void setVertexRect(const Rect& rect);
    // Nine slices: the stretchable centre of the texture rectangle, normalised
    // with its origin at the top left; (0, 0, 1, 1) turns slicing off. Only
    // in QUAD and SLICE9 modes.
    virtual void setCenterRectNormalized(const Rect& rectTopLeft);
    virtual Rect getCenterRectNormalized() const;
    // The same in points of the texture rectangle.
    virtual void setCenterRect(const Rect& rectInPoints);
    virtual Rect getCenterRect() const;
    // Empty: nothing; otherwise the sprite-frame cache's frame.
    virtual void setSpriteFrame(const std::string& spriteFrameName);
    // Null is ignored.
    virtual void setSpriteFrame(SpriteFrame* spriteFrame);
    virtual void setSpriteFrameAlias(SpriteFrame* spriteFrame);
    virtual bool isFrameDisplayed(SpriteFrame* frame) const;
    // The frame last set; otherwise a new autoreleased frame of what is shown.
    virtual SpriteFrame* getSpriteFrame() const;
    virtual SpriteFrame* getSpriteFrameAlias() const;
    virtual SpriteFrame* getSpriteFrameSecondAlias() const;
    // The frame at the index of the animation cache's named animation.
    virtual void setSpriteFrameFromAnimation(const std::string& animationName, std::size_t frameIndex);
    virtual bool isDirty() const;
    virtual void setDirty(bool dirty);
    void setBlendFunc(const BlendFunc& blendFunc) override;
    const BlendFunc& getBlendFunc() const override;
    virtual bool initWithTexture(Texture2D* texture);
    virtual bool initWithPolygon(const PolygonInfo& info);
    virtual bool initWithTexture(Texture2D* texture, const Rect& rect);
    virtual bool initWithTexture(Texture2D* texture, const Rect& rect, bool rotated);
    virtual bool initWithSpriteFrame(SpriteFrame* spriteFrame);
    virtual bool initWithSpriteFrameName(const std::string& spriteFrameName);
    virtual bool initWithFile(const std::string& filename);
    virtual bool initWithFileAndRect(const std::string& filename, const Rect& rect);
    virtual void setTextureCoords(const Rect& rect);
    virtual void setTextureCoords(const Rect& rect, QuadPosColorTex* outQuad);
    virtual void setVertexCoords(const Rect& rect, QuadPosColorTex* outQuad);
    virtual void updateBlendFunc();
    virtual void setReorderChildDirtyRecursively();
    virtual void setDirtyRecursively(bool value);
    virtual void applyHorizontalFlip();
    virtual void applyVerticalFlip();

    // --- Node operations ---
    // "<Sprite | Tag = %d, TextureID = %d>"
    std::string describe() const override;
    void setScaleX(float scaleX) override;
    void setScaleY(float scaleY) override;
    void setScale(float scale) override;
    void setScaleXY(float scaleX, float scaleY) override;
    void setPositionXY(float x, float y) override;
    void setPositionZ(float z) override;
    void setSkewX(float skewX) override;
    void setSkewY(float skewY) override;
    void setAnchorPoint(const Vec2& anchorPoint) override;
    void setContentSize(const Size& size) override;
    void setVisible(bool visible) override;
    void setRotation(float rotation) override;
    void setZRotationX(float rotationX) override;
    void setZRotationY(float rotationY) override;
    void setOriginPositioning(bool originPositioning) override;
    void addChildWithTag(Node* child, int localZOrder, int tag) override;
    void addChildWithName(Node* child, int localZOrder, const std::string& name) override;
    void removeChild(Node* child, bool cleanup = true) override;
    void removeAllChildrenWithCleanup(bool cleanup) override;
    void reorderChild(Node* child, int localZOrder) override;
    void sortAllChildren() override;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    // A plain sprite without children is drawn without loading the
    // director's matrix stack, which its draw does not read.
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    // Batch mode: a dirty sprite rewrites its quad in the atlas.
    void updateTransform() override;
    // Colours are multiplied by the opacity (premultiplied textures).
    void setPremultipliedColorEnabled(bool enabled) override;
    bool isPremultipliedColorEnabled() const override;
    bool init() override;
    void updateColor() override;

    // --- Non-virtual operations ---
    void setOpacityModifyRGB(bool modify) { setPremultipliedColorEnabled(modify); }
    bool isOpacityModifyRGB() const { return _opacityModifyRGB; }
    void setFlippedX(bool flippedX);
    void setFlippedY(bool flippedY);
    bool isFlippedX() const { return _flippedX; }
    bool isFlippedY() const { return _flippedY; }
    // Off: the texture rectangle keeps its size, centred in the content size.
    void setStretchEnabled(bool enabled);
    bool isStretchEnabled() const { return _stretchEnabled; }

    const Rect& getTextureRect() const { return _rect; }
    bool isTextureRectRotated() const { return _rectRotated; }
    const Vec2& getOffsetPosition() const { return _offsetPosition; }
    const Vec2& getStretchFactor() const { return _stretchFactor; }
    const QuadPosColorTex& getQuad() const { return _quad; }
    const PolygonInfo& getPolygonInfo() const { return _polyInfo; }
    void setPolygonInfo(const PolygonInfo& info);
    RenderMode getRenderMode() const { return _renderMode; }
    // Whether the last visibility test passed.
    bool isInsideBounds() const { return _insideBounds; }
    const TrianglesCommand& getTrianglesCommand() const { return _trianglesCommand; }

    // The batch node's bookkeeping.
    std::int64_t getAtlasIndex() const { return _atlasIndex; }
    void setAtlasIndex(std::int64_t index) { _atlasIndex = index; }
    TextureAtlas* getTextureAtlas() const { return _textureAtlas; }
    void setTextureAtlas(TextureAtlas* atlas) { _textureAtlas = atlas; }
    const Mat4& getTransformToBatch() const { return _transformToBatch; }

    // The file or frame name the sprite was made from, and which of the two
    // it is (0 image file, 1 sprite-frame name).
    const std::string& getResourceName() const { return _fileName; }
    int getResourceType() const { return _fileType; }

    ~Sprite() override;

protected:
    Sprite();

    // Autoreleases the new sprite when init succeeds, else deletes it.
    template <class Init>
    static Sprite* finishCreate(Sprite* sprite, Init init);

    // After a change of the transform: the batch must rewrite the quads of
    // this sprite and its children. (Inline: every move of every sprite
    // asks, and nearly always it is marked already.)
    void markBatchDirty() {
        if (!_recursiveDirty) markBatchDirtyNow();
    }
    void markBatchDirtyNow();
    void updateStretchFactor();
    void updatePoly();
    void updateSlices();
    // The quad through the model-view matrix, handed to the renderer as it
    // is; redone only when the quad or the matrix changed, so a sprite that
    // stands still costs the renderer a copy.
    void updateWorldQuad(const Mat4& transform);
    // Whether the quad command made for the world quad still holds all it
    // would be made with now (a 3D command's depth follows the camera, so
    // it is always made again).
    bool isCommandCurrent(uint32_t flags) const {
        return !(flags & FLAGS_RENDER_AS_3D) && _renderMode == RenderMode::QUAD && !_worldQuadDirty && _texture &&
               isMaterialCurrent() && _trianglesCommand.getGlobalOrder() == _globalZOrder;
    }
    // Whether the quad command was last made with the texture, program
    // state and blend function the sprite has now (and a texture without
    // an alpha companion, which init would ask for again).
    bool isMaterialCurrent() const {
        return _commandTexture == _texture && _trianglesCommand.getTextureID() == _texture->getName() &&
               !_texture->getAlphaTexture() && _trianglesCommand.getGLProgramState() == _glProgramState &&
               _trianglesCommand.getBlendType() == _blendFunc;
    }

    TextureAtlas* _textureAtlas = nullptr;  // the batch node's; not retained
    std::int64_t _atlasIndex = INDEX_NOT_INITIALIZED;
    SpriteBatchNode* _batchNode = nullptr;  // not retained
    bool _dirty = false;
    bool _recursiveDirty = false;
    bool _shouldBeHidden = false;
    Mat4 _transformToBatch;
    BlendFunc _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    Texture2D* _texture = nullptr;          // retained
    SpriteFrame* _spriteFrame = nullptr;    // retained
    TrianglesCommand _trianglesCommand;
    // In points, in the sprite's own (unrotated) orientation.
    Rect _rect;
    bool _rectRotated = false;
    // Origin bottom left; (0, 0, 1, 1) means no slicing.
    Rect _centerRectNormalized{0.0f, 0.0f, 1.0f, 1.0f};
    RenderMode _renderMode = RenderMode::QUAD;
    Vec2 _stretchFactor{1.0f, 1.0f};
    Size _originalContentSize;  // the untrimmed size
    Vec2 _offsetPosition;
    Vec2 _unflippedOffsetPositionFromCenter;
    QuadPosColorTex _quad{};
    QuadPosColorTex _worldQuad{};
    bool _worldQuadDirty = true;
    // The texture the command was last made for with the world quad; null
    // when it must be made again.
    Texture2D* _commandTexture = nullptr;
    // Set at init for the Sprite class itself, whose draw needs nothing of
    // the director's matrix stack (subclasses may draw otherwise).
    bool _visitsWithoutMatrixStack = false;
    // The 4 x 4 grid (row-major from the bottom) and 18 triangles of the
    // nine slices; present exactly in SLICE9 mode.
    std::unique_ptr<VertexPosColorTex[]> _trianglesVertex;
    std::unique_ptr<unsigned short[]> _trianglesIndex;
    PolygonInfo _polyInfo;
    bool _opacityModifyRGB = false;
    bool _flippedX = false;
    bool _flippedY = false;
    bool _insideBounds = true;
    std::string _fileName;
    int _fileType = 0;
    bool _stretchEnabled = true;
};

}  // namespace mosaic
