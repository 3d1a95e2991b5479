// Sprites: construction, texture rectangles and coordinates, flips, nine
// slices, batch-node bookkeeping and drawing.
#include "renderer/Sprite.h"

#include <algorithm>
#include <cmath>
#include <typeinfo>

#include "core/Animation.h"
#include "core/AnimationCache.h"
#include "core/Director.h"
#include "core/Log.h"
#include "core/StringUtils.h"
#include "nodes/Camera.h"
#include "nodes/Scene.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramState.h"
#include "renderer/Image.h"
#include "renderer/Renderer.h"
#include "renderer/SpriteBatchNode.h"
#include "renderer/SpriteFrame.h"
#include "renderer/SpriteFrameCache.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureAtlas.h"
#include "renderer/TextureCache.h"

namespace mosaic {

// whiteTexture both stores and looks up the shared texture under this key, so sprites without a
// texture of their own share one for as long as the cache holds it.
const char* const Sprite::WHITE_TEXTURE_KEY = "/mo_2x2_white_image";

namespace {

float contentScaleFactor() { return Director::getInstance()->getContentScaleFactor(); }

// Multiplies origin and size alike, which turns a rectangle in points into pixels: with a factor
// of 2, (10, 20, 30, 40) becomes (20, 40, 60, 80).
Rect scaled(const Rect& rect, float factor) {
    return Rect(rect.origin.x * factor, rect.origin.y * factor, rect.size.width * factor,
                rect.size.height * factor);
}

// A factor that would put infinities or NaNs into the vertices draws nothing
// instead.
float usableFactor(float factor) { return std::isfinite(factor) && factor > 0.0f ? factor : 0.0f; }

// The shared texture of sprites made without one: 2 x 2 opaque white pixels.
Texture2D* whiteTexture() {
    TextureCache* cache = Director::getInstance()->getTextureCache();
    if (!cache) return nullptr;
    // Looked up on each call instead of being kept in a static pointer, so the texture is simply
    // made again if the cache has let it go. The caller gets no reference of its own; setTexture
    // retains what it stores.
    if (Texture2D* texture = cache->getTextureForKey(Sprite::WHITE_TEXTURE_KEY)) return texture;
    static const unsigned char pixels[16] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                             0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    auto* image = new Image();
    Texture2D* texture = nullptr;
    // The 16 bytes are 2 x 2 pixels of four 8-bit channels. If loading fails the result is null,
    // setTexture then stores no texture, and draw returns at once.
    if (image->loadFromRawRgba(pixels, sizeof(pixels), 2, 2, 8, false)) {
        texture = cache->addImageWithKey(image, Sprite::WHITE_TEXTURE_KEY);
    }
    image->release();
    return texture;
}

}  // namespace

// Shared tail of the factories: runs the given init on a fresh sprite and hands it to the
// autorelease pool. A sprite whose init fails has not reached the pool yet, so it is deleted
// directly and the caller gets null. A caller that wants to keep the result must retain it or give
// it to an owner that does.
template <class Init>
Sprite* Sprite::finishCreate(Sprite* sprite, Init init) {
    if (!init(sprite)) {
        delete sprite;
        return nullptr;
    }
    sprite->autorelease();
    return sprite;
}

// --- Factories ---

Sprite* Sprite::createEmpty() {
    return finishCreate(new Sprite(), [](Sprite* s) { return s->init(); });
}

Sprite* Sprite::create(const std::string& filename) {
    return finishCreate(new Sprite(), [&](Sprite* s) { return s->initWithFile(filename); });
}

Sprite* Sprite::createWithTexture(Texture2D* texture) {
    return finishCreate(new Sprite(), [&](Sprite* s) { return s->initWithTexture(texture); });
}

Sprite* Sprite::createWithTexture(Texture2D* texture, const Rect& rect, bool rotated) {
    return finishCreate(new Sprite(), [&](Sprite* s) { return s->initWithTexture(texture, rect, rotated); });
}

Sprite* Sprite::createWithSpriteFrame(SpriteFrame* spriteFrame) {
    if (!spriteFrame) return nullptr;
    return finishCreate(new Sprite(), [&](Sprite* s) { return s->initWithSpriteFrame(spriteFrame); });
}

Sprite* Sprite::createWithSpriteFrameName(const std::string& spriteFrameName) {
    // The lookup comes before the allocation, so an unknown name costs no sprite.
    // initWithSpriteFrameName looks the frame up again and also records the name.
    SpriteFrame* frame = SpriteFrameCache::getInstance()->getSpriteFrameByName(spriteFrameName);
    if (!frame) return nullptr;
    return finishCreate(new Sprite(), [&](Sprite* s) { return s->initWithSpriteFrameName(spriteFrameName); });
}

Sprite* Sprite::createWithPolygon(const PolygonInfo& info) {
    return finishCreate(new Sprite(), [&](Sprite* s) { return s->initWithPolygon(info); });
}

Sprite::Sprite() {}

// The sprite owns one reference each to its frame and its texture. The batch node and its atlas
// are plain pointers that setBatchNode stores without retaining, so they are not released here.
Sprite::~Sprite() {
    if (_spriteFrame) _spriteFrame->release();
    if (_texture) _texture->release();
}

// --- Initialisation ---

bool Sprite::init() { return initWithTexture(nullptr, Rect::ZERO, false); }

// Without a texture the rectangle stays empty: setTexture puts in the white texture, but the
// sprite has no area until setTextureRect gives it one.
bool Sprite::initWithTexture(Texture2D* texture) {
    Rect rect;
    if (texture) rect.size = texture->getContentSize();
    return initWithTexture(texture, rect, false);
}

bool Sprite::initWithTexture(Texture2D* texture, const Rect& rect) { return initWithTexture(texture, rect, false); }

// The init that the others end in. The fields are reset first because setTexture, setTextureRect
// and the geometry code they call read the flips, the offset and the quad. When Node::init fails,
// the sprite is left marked dirty and nothing else is set up.
bool Sprite::initWithTexture(Texture2D* texture, const Rect& rect, bool rotated) {
    if (!Node::init()) {
        _recursiveDirty = true;
        setDirty(true);
        return false;
    }
    _batchNode = nullptr;
    _recursiveDirty = false;
    setDirty(false);
    _flippedX = _flippedY = false;
    setAnchorPoint(Vec2(0.5f, 0.5f));
    _offsetPosition = Vec2::ZERO;
    _quad = QuadPosColorTex();
    _quad.tl.colors = _quad.bl.colors = _quad.tr.colors = _quad.br.colors = Color4B::WHITE;

    // The texture must be in place before the rectangle: setTextureCoords divides by the texture's
    // pixel size and leaves the coordinates alone when there is no texture.
    setTexture(texture);
    setTextureRect(rect, rotated, rect.size);
    // Puts the render mode back to QUAD unless the sprite is sliced, and clears the atlas index.
    // It also clears both dirty flags, so they are raised after this call and not before.
    setBatchNode(nullptr);

    _recursiveDirty = true;
    setDirty(true);
    // True for the exact class alone, since visit's short path calls Sprite::draw directly and
    // would pass over a subclass's override. The test belongs in init: during the Sprite
    // constructor typeid would report Sprite for a subclass too.
    _visitsWithoutMatrixStack = typeid(*this) == typeid(Sprite);
    return true;
}

bool Sprite::initWithFile(const std::string& filename) {
    if (filename.empty()) return false;
    // The name is recorded before the load, so it stays set when the load fails. A _fileType of 0
    // goes with a file name, 1 with a sprite frame name.
    _fileName = filename;
    _fileType = 0;
    TextureCache* cache = Director::getInstance()->getTextureCache();
    Texture2D* texture = cache ? cache->addImage(filename) : nullptr;
    if (!texture) return false;
    return initWithTexture(texture);
}

bool Sprite::initWithFileAndRect(const std::string& filename, const Rect& rect) {
    if (filename.empty()) return false;
    _fileName = filename;
    _fileType = 0;
    TextureCache* cache = Director::getInstance()->getTextureCache();
    Texture2D* texture = cache ? cache->addImage(filename) : nullptr;
    if (!texture) return false;
    return initWithTexture(texture, rect, false);
}

bool Sprite::initWithSpriteFrameName(const std::string& spriteFrameName) {
    if (spriteFrameName.empty()) return false;
    _fileName = spriteFrameName;
    _fileType = 1;
    // An unknown name gives a null frame here, which initWithSpriteFrame turns into false.
    return initWithSpriteFrame(SpriteFrameCache::getInstance()->getSpriteFrameByName(spriteFrameName));
}

bool Sprite::initWithSpriteFrame(SpriteFrame* spriteFrame) {
    if (!spriteFrame) return false;
    const bool result = initWithTexture(spriteFrame->getTexture(), spriteFrame->getRect(), spriteFrame->isRotated());
    // Comes after initWithTexture, which lays the sprite out as if untrimmed and centres the
    // anchor. setSpriteFrame then puts in the trim offset, the untrimmed size and, if the frame
    // has them, its polygon, anchor and centre rectangle.
    setSpriteFrame(spriteFrame);
    return result;
}

bool Sprite::initWithPolygon(const PolygonInfo& info) {
    TextureCache* cache = Director::getInstance()->getTextureCache();
    Texture2D* texture = cache ? cache->addImage(info.filename) : nullptr;
    if (!texture || !initWithTexture(texture)) return false;
    // Must follow initWithTexture, whose setBatchNode(nullptr) would set the render mode back to
    // QUAD.
    setPolygonInfo(info);
    // The polygon's rectangle is in pixels: 200 pixels at a content scale of 2 make a size of 100
    // points. Flipping a polygon mirrors its vertices within this size.
    Node::setContentSize(info.rect.size / contentScaleFactor());
    return true;
}

// Switches to polygon drawing. From here on updatePoly leaves the triangles as they are, so flips
// and colours have to be written into the vertices themselves. The nine-slice arrays are freed
// after _polyInfo has stopped using them.
void Sprite::setPolygonInfo(const PolygonInfo& info) {
    _polyInfo = info;
    _renderMode = RenderMode::POLYGON;
    _trianglesVertex.reset();
    _trianglesIndex.reset();
}

// --- Texture ---

void Sprite::setTexture(const std::string& filename) {
    TextureCache* cache = Director::getInstance()->getTextureCache();
    Texture2D* texture = cache ? cache->addImage(filename) : nullptr;
    setTexture(texture);
    // The trim offset belonged to the previous frame, while a whole texture has none. It is
    // cleared before setTextureRect, which works it into the vertices.
    _unflippedOffsetPositionFromCenter = Vec2::ZERO;
    Rect rect;
    if (texture) rect.size = texture->getContentSize();
    setTextureRect(rect);
}

// Takes a reference to the texture, or to the white one for null, and derives the blend function
// from it. A program state is chosen only if the sprite has none, so one set earlier survives a
// change of texture.
void Sprite::setTexture(Texture2D* texture) {
    if (!_glProgramState) {
        setGLProgramState(GLProgramState::forProgramNameAndTexture(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP,
                                                                   texture));
    }
    if (!texture) texture = whiteTexture();
    // A batched sprite draws from the batch node's texture.
    if (_renderMode == RenderMode::QUAD_BATCHNODE) return;
    if (_texture != texture) {
        // The new texture is retained before the old one is released, so that nothing freed by the
        // release can take the new one with it.
        if (texture) texture->retain();
        if (_texture) _texture->release();
        _texture = texture;
    }
    // Runs even when the texture is the same, and replaces the blend function. A custom one has to
    // be set again after setTexture.
    updateBlendFunc();
}

Texture2D* Sprite::getTexture() const { return _texture; }

// Blending and colour must agree on premultiplied alpha, so both are set from the texture. Without
// a texture the alpha counts as not premultiplied.
void Sprite::updateBlendFunc() {
    const bool premultiplied = _texture && _texture->hasPremultipliedAlpha();
    _blendFunc = BlendFunc::forAlpha(premultiplied);
    setOpacityModifyRGB(premultiplied);
}

void Sprite::setBlendFunc(const BlendFunc& blendFunc) { _blendFunc = blendFunc; }

const BlendFunc& Sprite::getBlendFunc() const { return _blendFunc; }

// --- Colour ---

void Sprite::setPremultipliedColorEnabled(bool enabled) {
    if (_opacityModifyRGB == enabled) return;
    _opacityModifyRGB = enabled;
    updateColor();
}

bool Sprite::isPremultipliedColorEnabled() const { return _opacityModifyRGB; }

// Writes the displayed colour and opacity into the vertices of the current triangles and into
// _quad. The quad is coloured in the other modes too, because updateSlices starts each corner
// slice from a copy of it.
void Sprite::updateColor() {
    Color4B color(_displayedColor, _displayedOpacity);
    if (_opacityModifyRGB) {
        // Premultiplies and drops the fraction: red 200 at opacity 128 gives 200 * 128 / 255 =
        // 100.39, stored as 100. The alpha itself stays 128.
        const float alpha = _displayedOpacity / 255.0f;
        color.r = static_cast<std::uint8_t>(color.r * alpha);
        color.g = static_cast<std::uint8_t>(color.g * alpha);
        color.b = static_cast<std::uint8_t>(color.b * alpha);
    }
    VertexPosColorTex* verts = _polyInfo.triangles.verts;
    for (int i = 0; i < _polyInfo.triangles.vertCount; ++i) verts[i].colors = color;
    _quad.tl.colors = _quad.bl.colors = _quad.tr.colors = _quad.br.colors = color;
    // _worldQuad has its own copy of the colours, which updateWorldQuad refreshes only when this
    // flag is set.
    _worldQuadDirty = true;

    if (_batchNode) {
        // With a slot in the atlas the quad can be written there at once. Without one, the dirty
        // flag leaves the write to a later updateTransform.
        if (_atlasIndex != INDEX_NOT_INITIALIZED) {
            _textureAtlas->updateQuad(_quad, _atlasIndex);
        } else {
            setDirty(true);
        }
    }
}

// --- Texture rectangle and geometry ---

void Sprite::setTextureRect(const Rect& rect) { setTextureRect(rect, false, rect.size); }

// Sets the part of the texture to show and the size it had before trimming. The order matters: the
// stretch factor is the ratio of the content size to _originalContentSize, and updatePoly uses
// that factor along with _rect. Node::setContentSize is called directly, as the Sprite version
// would rebuild the geometry from the old rectangle.
void Sprite::setTextureRect(const Rect& rect, bool rotated, const Size& untrimmedSize) {
    _rectRotated = rotated;
    Node::setContentSize(untrimmedSize);
    _originalContentSize = untrimmedSize;
    setVertexRect(rect);
    updateStretchFactor();
    updatePoly();
}

// Stores the rectangle and nothing more; the geometry follows once updatePoly runs.
void Sprite::setVertexRect(const Rect& rect) { _rect = rect; }

// Leaves _originalContentSize alone, and that is what makes the image stretch: an image 100 wide
// given a width of 150 gets a factor of 1.5.
void Sprite::setContentSize(const Size& size) {
    Node::setContentSize(size);
    updateStretchFactor();
    updatePoly();
}

// Works out how far the image is stretched for the content size: the whole of it as a quad, the
// middle slices alone when sliced. In the polygon and batch node modes the factor keeps its last
// value.
void Sprite::updateStretchFactor() {
    const Size& size = getContentSize();
    if (_renderMode == RenderMode::QUAD) {
        // An original size of zero makes the division give infinity or NaN, which usableFactor
        // turns into 0, so the quad has no area.
        _stretchFactor = Vec2(usableFactor(size.width / _originalContentSize.width),
                              usableFactor(size.height / _originalContentSize.height));
    } else if (_renderMode == RenderMode::SLICE9) {
        const Size& s = _rect.size;
        const Rect& c = _centerRectNormalized;
        // What is left of the content width after the trimmed border and both caps, over the
        // middle's own width. With an original width of 100, a rectangle of 80, a centre starting
        // at 0.25 and 0.5 wide, and a content width of 180: (180 - 20 - 20 - 20) / 40 = 3. Below a
        // width of 60 the result is negative and becomes 0, so the middle disappears.
        const float x = (size.width - (_originalContentSize.width - s.width) - s.width * c.origin.x -
                         s.width * (1.0f - c.origin.x - c.size.width)) /
                        (s.width * c.size.width);
        const float y = (size.height - (_originalContentSize.height - s.height) - s.height * c.origin.y -
                         s.height * (1.0f - c.origin.y - c.size.height)) /
                        (s.height * c.size.height);
        _stretchFactor = Vec2(usableFactor(x), usableFactor(y));
    }
}

// Rebuilds the triangles after a change of rectangle, size, flip or centre. It reads
// _stretchFactor, so updateStretchFactor has to run first when the size or the centre changed.
void Sprite::updatePoly() {
    switch (_renderMode) {
    case RenderMode::QUAD:
    case RenderMode::QUAD_BATCHNODE: {
        Rect vertexRect;
        if (_stretchEnabled) {
            // The origin stays at zero because setVertexCoords adds the trim offset, itself
            // stretched by the same factor.
            vertexRect = Rect(0.0f, 0.0f, _rect.size.width * _stretchFactor.x, _rect.size.height * _stretchFactor.y);
        } else {
            const Size& size = getContentSize();
            // Without stretching the image keeps its size and sits in the middle of the content:
            // with an original width of 100 and a content width of 150 it starts 25 points further
            // right.
            vertexRect = Rect((size.width - _originalContentSize.width) / 2.0f,
                              (size.height - _originalContentSize.height) / 2.0f, _rect.size.width,
                              _rect.size.height);
        }
        setTextureCoords(_rect, &_quad);
        setVertexCoords(vertexRect, &_quad);
        // Points the triangles at the quad again. After a return from nine slices this also
        // replaces the pointers to the freed arrays.
        _polyInfo.setQuad(&_quad);
        break;
    }
    case RenderMode::SLICE9:
        updateSlices();
        // The 4 x 4 grid has 16 vertices, and nine slices of two triangles each take 54 indices.
        // The arrays stay owned by the sprite.
        _polyInfo.setTriangles(TrianglesCommand::Triangles{_trianglesVertex.get(), _trianglesIndex.get(), 16, 54});
        break;
    case RenderMode::POLYGON:
        break;
    }
}

void Sprite::setTextureCoords(const Rect& rect) { setTextureCoords(rect, &_quad); }

// Turns a rectangle in points into texture coordinates from 0 to 1 over the texture. A batched
// sprite is measured against the atlas's texture, since setTexture leaves _texture alone in that
// mode. Without a texture the old coordinates stay.
void Sprite::setTextureCoords(const Rect& rectInPoints, QuadPosColorTex* outQuad) {
    Texture2D* texture = _renderMode == RenderMode::QUAD_BATCHNODE
                             ? (_textureAtlas ? _textureAtlas->getTexture() : nullptr)
                             : _texture;
    if (!texture) return;
    // updateSlices passes a temporary quad, which does not concern the cached world quad.
    if (outQuad == &_quad) _worldQuadDirty = true;
    // The rectangle is in points and the texture size in pixels. At a content scale of 2, x = 10
    // and width 30 become 20 and 60, so in a texture 256 wide the coordinates run from 20/256 to
    // 80/256.
    const Rect rect = scaled(rectInPoints, contentScaleFactor());
    const float atlasWidth = static_cast<float>(texture->getPixelsWide());
    const float atlasHeight = static_cast<float>(texture->getPixelsHigh());

    float left = rect.origin.x / atlasWidth;
    float top = rect.origin.y / atlasHeight;
    if (_rectRotated) {
        // A rotated frame lies on its side in the texture while its rectangle keeps the sprite's
        // own width and height. A 30 x 40 frame therefore covers 40 across and 30 down.
        float right = (rect.origin.x + rect.size.height) / atlasWidth;
        float bottom = (rect.origin.y + rect.size.width) / atlasHeight;
        // The sprite's x runs down the texture and its y runs across it, so a horizontal flip
        // swaps top and bottom here, and a vertical one left and right.
        if (_flippedX) std::swap(top, bottom);
        if (_flippedY) std::swap(left, right);
        outQuad->bl.texCoords = TexCoord(left, top);
        outQuad->br.texCoords = TexCoord(left, bottom);
        outQuad->tl.texCoords = TexCoord(right, top);
        outQuad->tr.texCoords = TexCoord(right, bottom);
    } else {
        float right = (rect.origin.x + rect.size.width) / atlasWidth;
        float bottom = (rect.origin.y + rect.size.height) / atlasHeight;
        if (_flippedX) std::swap(left, right);
        if (_flippedY) std::swap(top, bottom);
        // Texture coordinates grow downwards and vertices upwards, so the bottom corners take the
        // larger value.
        outQuad->bl.texCoords = TexCoord(left, bottom);
        outQuad->br.texCoords = TexCoord(right, bottom);
        outQuad->tl.texCoords = TexCoord(left, top);
        outQuad->tr.texCoords = TexCoord(right, top);
    }
}

void Sprite::setVertexCoords(const Rect& rect, QuadPosColorTex* outQuad) {
    // The frame's offset is measured from the centre of the untrimmed image, so mirroring the
    // image just changes its sign.
    const float offsetX = _flippedX ? -_unflippedOffsetPositionFromCenter.x : _unflippedOffsetPositionFromCenter.x;
    const float offsetY = _flippedY ? -_unflippedOffsetPositionFromCenter.y : _unflippedOffsetPositionFromCenter.y;
    // Turns the offset from the centre into the place of the trimmed image's lower left corner.
    // With an original width of 100, a rectangle of 60 and an offset of 5 it is 5 + 20 = 25;
    // flipped it is -5 + 20 = 15, the same margin seen from the other side.
    _offsetPosition.x = offsetX + (_originalContentSize.width - _rect.size.width) / 2.0f;
    _offsetPosition.y = offsetY + (_originalContentSize.height - _rect.size.height) / 2.0f;

    // A batched sprite's vertices are computed by the batch, in its space.
    if (_renderMode == RenderMode::QUAD_BATCHNODE) {
        // _offsetPosition has to be set before this return, because updateTransform builds the
        // batched quad from it.
        setDirty(true);
        return;
    }
    // The trim offset stretches with the image; a sprite that does not
    // stretch keeps it as it is.
    if (_renderMode == RenderMode::QUAD && _stretchEnabled) {
        _offsetPosition.x *= _stretchFactor.x;
        _offsetPosition.y *= _stretchFactor.y;
    }
    if (outQuad == &_quad) _worldQuadDirty = true;
    const float x1 = _offsetPosition.x + rect.origin.x;
    const float y1 = _offsetPosition.y + rect.origin.y;
    const float x2 = x1 + rect.size.width;
    const float y2 = y1 + rect.size.height;
    outQuad->bl.vertices = Vec3(x1, y1, 0.0f);
    outQuad->br.vertices = Vec3(x2, y1, 0.0f);
    outQuad->tl.vertices = Vec3(x1, y2, 0.0f);
    outQuad->tr.vertices = Vec3(x2, y2, 0.0f);
}

// --- Flipping ---

void Sprite::setFlippedX(bool flippedX) {
    if (_flippedX == flippedX) return;
    _flippedX = flippedX;
    applyHorizontalFlip();
}

void Sprite::setFlippedY(bool flippedY) {
    if (_flippedY == flippedY) return;
    _flippedY = flippedY;
    applyVerticalFlip();
}

// A polygon's vertices are mirrored in place: in a content width of 100, x = 30 becomes 70, and a
// second call brings it back to 30. It must therefore run once per change, which the early return
// in setFlippedX sees to. In the other modes the geometry is rebuilt from _flippedX.
void Sprite::applyHorizontalFlip() {
    if (_renderMode == RenderMode::POLYGON) {
        VertexPosColorTex* verts = _polyInfo.triangles.verts;
        for (int i = 0; i < _polyInfo.triangles.vertCount; ++i) verts[i].vertices.x = _contentSize.width - verts[i].vertices.x;
        return;
    }
    // In a batch this also marks the quad dirty; the trim offset flips too.
    updatePoly();
}

void Sprite::applyVerticalFlip() {
    if (_renderMode == RenderMode::POLYGON) {
        VertexPosColorTex* verts = _polyInfo.triangles.verts;
        for (int i = 0; i < _polyInfo.triangles.vertCount; ++i) verts[i].vertices.y = _contentSize.height - verts[i].vertices.y;
        return;
    }
    updatePoly();
}

// --- Nine slices ---

void Sprite::setCenterRectNormalized(const Rect& rectTopLeft) {
    // A polygon or a batched sprite cannot be sliced, so the call changes nothing for them.
    if (_renderMode != RenderMode::QUAD && _renderMode != RenderMode::SLICE9) return;
    // Callers measure y from the top, the stored rectangle from the bottom: y = 0.2 with a height
    // of 0.5 is stored as 1 - 0.2 - 0.5 = 0.3. getCenterRectNormalized turns it back the same way.
    const Rect rect(rectTopLeft.origin.x, 1.0f - rectTopLeft.origin.y - rectTopLeft.size.height,
                    rectTopLeft.size.width, rectTopLeft.size.height);
    if (_centerRectNormalized.equals(rect)) return;
    _centerRectNormalized = rect;

    // A centre that covers the whole image leaves no caps, so a plain quad does. _polyInfo still
    // points at the freed arrays until updatePoly below sets it to the quad.
    if (rect.equals(Rect(0.0f, 0.0f, 1.0f, 1.0f))) {
        _renderMode = RenderMode::QUAD;
        _trianglesVertex.reset();
        _trianglesIndex.reset();
    } else if (_renderMode != RenderMode::SLICE9) {
        _renderMode = RenderMode::SLICE9;
        // The arrays are made on entering this mode and kept while the centre changes, as the
        // indices do not depend on it.
        _trianglesVertex.reset(new VertexPosColorTex[16]());
        _trianglesIndex.reset(new unsigned short[54]);
        // Slice i's quad starts at grid vertex a; the row above is 4 further on.
        for (int i = 0; i < 9; ++i) {
            // A row has three slices but four vertices, so one more is skipped for each full row:
            // slice 4 starts at vertex 5, and slice 8 at 10, with corners 10, 11, 14 and 15.
            const auto a = static_cast<unsigned short>(i + i / 3);
            const unsigned short triangles[6] = {static_cast<unsigned short>(a + 4), a,
                                                 static_cast<unsigned short>(a + 5),
                                                 static_cast<unsigned short>(a + 1),
                                                 static_cast<unsigned short>(a + 5), a};
            std::copy(triangles, triangles + 6, _trianglesIndex.get() + i * 6);
        }
    }
    // Each step uses the one before: updatePoly needs the new factor, and updateColor goes over
    // the vertices that updatePoly has just put in place.
    updateStretchFactor();
    updatePoly();
    updateColor();
}

Rect Sprite::getCenterRectNormalized() const {
    const Rect& c = _centerRectNormalized;
    return Rect(c.origin.x, 1.0f - c.origin.y - c.size.height, c.size.width, c.size.height);
}

void Sprite::setCenterRect(const Rect& rectInPoints) {
    if (_renderMode != RenderMode::QUAD && _renderMode != RenderMode::SLICE9) return;
    // Without a size there is nothing to normalise by.
    if (_originalContentSize.equals(Size::ZERO) || _rect.size.width == 0.0f || _rect.size.height == 0.0f) return;
    // The centre is normalised by the trimmed rectangle, not by the content size: in a rectangle
    // 80 wide, x = 20 and a width of 40 give 0.25 and 0.5.
    const Size& s = _rect.size;
    setCenterRectNormalized(Rect(rectInPoints.origin.x / s.width, rectInPoints.origin.y / s.height,
                                 rectInPoints.size.width / s.width, rectInPoints.size.height / s.height));
}

Rect Sprite::getCenterRect() const {
    const Rect c = getCenterRectNormalized();
    const Size& s = _rect.size;
    return Rect(c.origin.x * s.width, c.origin.y * s.height, c.size.width * s.width, c.size.height * s.height);
}

void Sprite::setStretchEnabled(bool enabled) {
    if (_stretchEnabled == enabled) return;
    _stretchEnabled = enabled;
    // Slices exist only to stretch, so the centre goes back to the whole image; enabling
    // stretching again does not bring it back. The updates below are still needed, as
    // setCenterRectNormalized returns early when the centre is already whole.
    if (!enabled) setCenterRectNormalized(Rect(0.0f, 0.0f, 1.0f, 1.0f));
    updateStretchFactor();
    updatePoly();
}

// Fills the 4 x 4 vertex grid from _rect, the centre rectangle, the flips and _stretchFactor.
// Slices are numbered row by row from the bottom left, and the texture rectangles and the
// positions both follow that numbering.
void Sprite::updateSlices() {
    const Rect& r = _rect;
    const float cx1 = _centerRectNormalized.origin.x;
    const float cx2 = cx1 + _centerRectNormalized.size.width;
    const float cy1 = _centerRectNormalized.origin.y;
    const float cy2 = cy1 + _centerRectNormalized.size.height;

    // Texture rectangles, in texture space (y down), in the sprite's own
    // orientation when the frame is stored rotated.
    float a1 = cx1, a2 = cx2, b1 = cy1, b2 = cy2, w = r.size.width, h = r.size.height;
    // In a rotated frame the texture's horizontal runs along the sprite's y, and its vertical,
    // counted from the bottom, against the sprite's x. A centre from 0.2 to 0.7 in x therefore
    // becomes 0.3 to 0.8 in b, and width and height change places.
    if (_rectRotated) {
        a1 = cy1;
        a2 = cy2;
        b1 = 1.0f - cx2;
        b2 = 1.0f - cx1;
        w = r.size.height;
        h = r.size.width;
    }
    const float w0 = a1 * w, w1 = (a2 - a1) * w, w2 = (1.0f - a2) * w;
    const float h0 = b1 * h, h1 = (b2 - b1) * h, h2 = (1.0f - b2) * h;
    const float u0 = r.origin.x, u1 = u0 + w0, u2 = u1 + w1;
    // Row 2 is the top one and starts at the rectangle's origin, because texture y grows
    // downwards; rows 1 and 0 lie below it.
    const float v2 = r.origin.y, v1 = v2 + h2, v0 = v1 + h1;
    Rect textureRects[9];
    if (_rectRotated) {
        // Listed in the order of the sprite's slices: going right along a row steps down the
        // texture from v2 to v0. The sizes are given as the sprite sees them, width first, because
        // setTextureCoords swaps them again for a rotated frame.
        const Rect rotated[9] = {{u0, v2, h2, w0}, {u0, v1, h1, w0}, {u0, v0, h0, w0},
                                 {u1, v2, h2, w1}, {u1, v1, h1, w1}, {u1, v0, h0, w1},
                                 {u2, v2, h2, w2}, {u2, v1, h1, w2}, {u2, v0, h0, w2}};
        std::copy(rotated, rotated + 9, textureRects);
    } else {
        const Rect upright[9] = {{u0, v0, w0, h0}, {u1, v0, w1, h0}, {u2, v0, w2, h0},
                                 {u0, v1, w0, h1}, {u1, v1, w1, h1}, {u2, v1, w2, h1},
                                 {u0, v2, w0, h2}, {u1, v2, w1, h2}, {u2, v2, w2, h2}};
        std::copy(upright, upright + 9, textureRects);
    }

    // Vertex rectangles, in points: caps that do not fit share the content.
    const Size& size = getContentSize();
    float left = cx1 * r.size.width, right = (1.0f - cx2) * r.size.width;
    // With caps of 20 each and a content width of 30, both become 15 wide. Their texture
    // rectangles stay whole, so the caps are squeezed and not cut.
    if (left + right > size.width) left = right = size.width / 2.0f;
    float bottom = cy1 * r.size.height, top = (1.0f - cy2) * r.size.height;
    if (bottom + top > size.height) bottom = top = size.height / 2.0f;
    const float middleWidth = _stretchFactor.x * (cx2 - cx1) * r.size.width;
    const float middleHeight = _stretchFactor.y * (cy2 - cy1) * r.size.height;
    const float widths[3] = {left, middleWidth, right};
    const float heights[3] = {bottom, middleHeight, top};
    float xs[3] = {0.0f, left, left + middleWidth};
    // The columns are laid out from the other side: with a left cap of 20, a middle of 120 and a
    // right cap of 10, the right cap starts at 0, the middle at 10 and the left cap at 130. The
    // picture inside a slice is mirrored by setTextureCoords.
    if (_flippedX) {
        xs[2] = 0.0f;
        xs[1] = right;
        xs[0] = right + middleWidth;
    }
    float ys[3] = {0.0f, bottom, bottom + middleHeight};
    if (_flippedY) {
        ys[2] = 0.0f;
        ys[1] = top;
        ys[0] = top + middleHeight;
    }

    // The four corner slices give all 16 grid vertices.
    VertexPosColorTex* grid = _trianglesVertex.get();
    for (int k : {0, 2, 6, 8}) {
        // Starting from _quad brings its colours along; positions and texture coordinates are then
        // replaced.
        QuadPosColorTex quad = _quad;
        setTextureCoords(textureRects[k], &quad);
        setVertexCoords(Rect(xs[k % 3], ys[k / 3], widths[k % 3], heights[k / 3]), &quad);
        int corner = k;
        // A flipped slice lands on the opposite side, so it is written to the grid corner where it
        // now lies: slice 0 goes to corner 2, or with a vertical flip to corner 6. The grid then
        // still runs left to right and bottom to top, as the indices expect.
        if (_flippedX) corner = corner % 3 == 0 ? corner + 2 : corner - 2;
        if (_flippedY) corner = corner < 3 ? corner + 6 : corner - 6;
        // The first vertex of the corner slice in the grid: corners 0, 2, 6 and 8 give 0, 2, 8 and
        // 10, the same as i + i / 3 in setCenterRectNormalized.
        const int base = corner * 4 / 3;
        grid[base] = quad.bl;
        grid[base + 1] = quad.br;
        grid[base + 4] = quad.tl;
        grid[base + 5] = quad.tr;
    }
}

// --- Sprite frames ---

void Sprite::setSpriteFrame(const std::string& spriteFrameName) {
    if (spriteFrameName.empty()) return;
    setSpriteFrame(SpriteFrameCache::getInstance()->getSpriteFrameByName(spriteFrameName));
}

// Shows a frame: keeps a reference to it and takes over its texture, rectangle, rotation, trim
// offset and untrimmed size. A null frame changes nothing.
void Sprite::setSpriteFrame(SpriteFrame* spriteFrame) {
    if (!spriteFrame) return;
    if (_spriteFrame != spriteFrame) {
        spriteFrame->retain();
        if (_spriteFrame) _spriteFrame->release();
        _spriteFrame = spriteFrame;
    }
    // Set before setTextureRect, which works the offset into the vertices.
    _unflippedOffsetPositionFromCenter = spriteFrame->getOffset();

    Texture2D* texture = spriteFrame->getTexture();
    // Skipped for a frame of the same texture, so a blend function set by hand survives an
    // animation whose frames share one texture.
    if (texture != _texture) setTexture(texture);

    _rectRotated = spriteFrame->isRotated();
    setTextureRect(spriteFrame->getRect(), _rectRotated, spriteFrame->getUntrimmedSize());

    if (spriteFrame->hasPolygonInfo()) {
        // The frame's polygon knows nothing of this sprite's flips and colour, so they are applied
        // again to the new vertices. In the other modes the flips are already in the geometry that
        // setTextureRect has built.
        setPolygonInfo(spriteFrame->getPolygonInfo());
        if (_flippedX) applyHorizontalFlip();
        if (_flippedY) applyVerticalFlip();
        updateColor();
    }
    // A frame without an anchor or centre rectangle leaves the sprite's present ones. The centre
    // comes after setTextureRect because setCenterRect divides by the size of the new rectangle.
    if (spriteFrame->hasAnchorPoint()) setAnchorPoint(spriteFrame->getAnchorPoint());
    if (spriteFrame->hasCenterRect()) setCenterRect(spriteFrame->getCenterRect());
}

void Sprite::setSpriteFrameAlias(SpriteFrame* spriteFrame) { setSpriteFrame(spriteFrame); }

SpriteFrame* Sprite::getSpriteFrame() const {
    if (_spriteFrame) return _spriteFrame;
    const float scale = contentScaleFactor();
    // A sprite with no frame of its own describes its present state in a new one. The values are
    // turned from points back into pixels here. The frame is not stored, so another call makes
    // another one.
    return SpriteFrame::createWithTexture(_texture, scaled(_rect, scale), _rectRotated,
                                          _unflippedOffsetPositionFromCenter * scale, _originalContentSize * scale);
}

SpriteFrame* Sprite::getSpriteFrameAlias() const { return getSpriteFrame(); }

SpriteFrame* Sprite::getSpriteFrameSecondAlias() const { return getSpriteFrame(); }

bool Sprite::isFrameDisplayed(SpriteFrame* frame) const {
    if (!frame) return false;
    Texture2D* texture = frame->getTexture();
    // Compares the textures by GL name and not by pointer, and allows the offset a small rounding
    // difference.
    return frame->getRect().equals(_rect) && texture && _texture && texture->getName() == _texture->getName() &&
           frame->getOffset().fuzzyEquals(_unflippedOffsetPositionFromCenter);
}

void Sprite::setSpriteFrameFromAnimation(const std::string& animationName, std::size_t frameIndex) {
    if (animationName.empty()) return;
    AnimationCache* cache = AnimationCache::getInstance();
    Animation* animation = cache ? cache->getAnimation(animationName) : nullptr;
    if (!animation) {
        log("Sprite::setSpriteFrameFromAnimation error: no animation \"%s\"", animationName.c_str());
        return;
    }
    // A missing animation or frame is logged and the sprite goes on showing what it did.
    SpriteFrame* frame = animation->getSpriteFrame(frameIndex);
    if (!frame) {
        log("Sprite::setSpriteFrameFromAnimation error: animation \"%s\" has no frame %zu", animationName.c_str(),
            frameIndex);
        return;
    }
    setSpriteFrame(frame);
}

// --- Batch node ---

SpriteBatchNode* Sprite::getBatchNode() const { return _batchNode; }

// Moves the sprite into or out of a batch. The pointer is not retained, so the batch node must
// outlive its use here or be cleared with null. Entering takes the node's atlas and makes
// updateTransform responsible for the vertices.
void Sprite::setBatchNode(SpriteBatchNode* batchNode) {
    _batchNode = batchNode;
    if (!_batchNode) {
        if (_renderMode != RenderMode::SLICE9) _renderMode = RenderMode::QUAD;
        _atlasIndex = INDEX_NOT_INITIALIZED;
        _textureAtlas = nullptr;
        _recursiveDirty = false;
        setDirty(false);
        // updateTransform left the vertices in the batch's space. A sprite drawing itself needs
        // them in its own, starting at the trim offset.
        const float x1 = _offsetPosition.x, y1 = _offsetPosition.y;
        const float x2 = x1 + _rect.size.width, y2 = y1 + _rect.size.height;
        _quad.bl.vertices = Vec3(x1, y1, 0.0f);
        _quad.br.vertices = Vec3(x2, y1, 0.0f);
        _quad.tl.vertices = Vec3(x1, y2, 0.0f);
        _quad.tr.vertices = Vec3(x2, y2, 0.0f);
        _worldQuadDirty = true;
    } else {
        _transformToBatch = Mat4::IDENTITY;
        _textureAtlas = _batchNode->getTextureAtlas();
        _renderMode = RenderMode::QUAD_BATCHNODE;
    }
}

bool Sprite::isDirty() const { return _dirty; }

void Sprite::setDirty(bool dirty) { _dirty = dirty; }

void Sprite::setDirtyRecursively(bool value) {
    _recursiveDirty = value;
    setDirty(value);
    // A child's quad is placed through this sprite's _transformToBatch, so when that changes the
    // descendants have to be written again as well.
    for (Node* child : _children) {
        if (auto* sprite = dynamic_cast<Sprite*>(child)) sprite->setDirtyRecursively(true);
    }
}

void Sprite::markBatchDirtyNow() {
    _recursiveDirty = true;
    setDirty(true);
    if (!_children.empty()) setDirtyRecursively(true);
}

void Sprite::setReorderChildDirtyRecursively() {
    // A sprite already marked stops the walk. The call on the parent marks all the sprites above
    // it, so the later calls from the loop below return here at once.
    if (_reorderChildDirty) return;
    _reorderChildDirty = true;
    for (Node* node = _parent; node && node != _batchNode; node = node->getParent()) {
        auto* sprite = dynamic_cast<Sprite*>(node);
        if (!sprite) break;
        sprite->setReorderChildDirtyRecursively();
    }
}

// Writes a batched sprite's quad, in the batch's space, to its atlas slot if it is dirty. A child
// reads _transformToBatch and _shouldBeHidden of its parent, so a parent must be updated before
// its children.
void Sprite::updateTransform() {
    if (isDirty()) {
        // The cast relies on addChildWithTag and addChildWithName, which let a child into a
        // batched sprite only if the batch node accepts it.
        const bool parentHidden =
            _parent && _parent != _batchNode && static_cast<Sprite*>(_parent)->_shouldBeHidden;
        if (!_visible || parentHidden) {
            // A hidden sprite keeps its place in the atlas; with all four corners in one point its
            // quad covers no pixels.
            _quad.br.vertices = _quad.tl.vertices = _quad.tr.vertices = _quad.bl.vertices = Vec3::ZERO;
            _shouldBeHidden = true;
        } else {
            _shouldBeHidden = false;
            if (!_parent || _parent == _batchNode) {
                _transformToBatch = getNodeToParentTransform();
            } else {
                _transformToBatch = static_cast<Sprite*>(_parent)->_transformToBatch * getNodeToParentTransform();
            }
            const Mat4& m = _transformToBatch;
            const float x1 = _offsetPosition.x, y1 = _offsetPosition.y;
            const float x2 = x1 + _rect.size.width, y2 = y1 + _rect.size.height;
            const float tx = m.m[12], ty = m.m[13];
            // The 2D part of a column-major matrix. sr2 is the negated m[4], so subtracting y *
            // sr2 adds m[4] * y. For a quarter turn (m[0] = 0, m[1] = 1, m[4] = -1, m[5] = 0) the
            // point (10, 0) goes to (tx, 10 + ty).
            const float cr = m.m[0], sr = m.m[1], cr2 = m.m[5], sr2 = -m.m[4];
            // Depth comes from the sprite's own z position; the matrix's z does not enter.
            const float z = _positionZ;
            _quad.bl.vertices = Vec3(x1 * cr - y1 * sr2 + tx, x1 * sr + y1 * cr2 + ty, z);
            _quad.br.vertices = Vec3(x2 * cr - y1 * sr2 + tx, x2 * sr + y1 * cr2 + ty, z);
            _quad.tr.vertices = Vec3(x2 * cr - y2 * sr2 + tx, x2 * sr + y2 * cr2 + ty, z);
            _quad.tl.vertices = Vec3(x1 * cr - y2 * sr2 + tx, x1 * sr + y2 * cr2 + ty, z);
            setTextureCoords(_rect);
        }
        if (_textureAtlas) _textureAtlas->updateQuad(_quad, _atlasIndex);
        _recursiveDirty = false;
        setDirty(false);
    }
    Node::updateTransform();
}

// --- Children ---

void Sprite::addChildWithTag(Node* child, int localZOrder, int tag) {
    if (!child) return;
    // In a batch the node's atlas draws the children too, so a new child must go into it. The
    // batch node is asked first: a child it refuses goes neither into the atlas nor under this
    // sprite.
    if (_renderMode == RenderMode::QUAD_BATCHNODE && !child->getParent()) {
        auto* sprite = dynamic_cast<Sprite*>(child);
        if (!_batchNode->acceptsChild(sprite, "Sprite::addChild")) return;
        _batchNode->appendChild(sprite);
        if (!_reorderChildDirty) setReorderChildDirtyRecursively();
    }
    Node::addChildWithTag(child, localZOrder, tag);
}

void Sprite::addChildWithName(Node* child, int localZOrder, const std::string& name) {
    if (!child) return;
    if (_renderMode == RenderMode::QUAD_BATCHNODE && !child->getParent()) {
        auto* sprite = dynamic_cast<Sprite*>(child);
        if (!_batchNode->acceptsChild(sprite, "Sprite::addChild")) return;
        _batchNode->appendChild(sprite);
        if (!_reorderChildDirty) setReorderChildDirtyRecursively();
    }
    Node::addChildWithName(child, localZOrder, name);
}

void Sprite::removeChild(Node* child, bool cleanup) {
    // The parent check keeps a node that is not a child of this sprite from being taken out of the
    // atlas.
    if (_renderMode == RenderMode::QUAD_BATCHNODE && child && child->getParent() == this) {
        _batchNode->removeSpriteFromAtlas(static_cast<Sprite*>(child));
    }
    Node::removeChild(child, cleanup);
}

void Sprite::removeAllChildrenWithCleanup(bool cleanup) {
    if (_renderMode == RenderMode::QUAD_BATCHNODE) {
        // Has to run before the Node call below, while _children still lists the sprites whose
        // quads must leave the atlas.
        for (Node* child : _children) {
            if (auto* sprite = dynamic_cast<Sprite*>(child)) _batchNode->removeSpriteFromAtlas(sprite);
        }
    }
    Node::removeAllChildrenWithCleanup(cleanup);
}

void Sprite::reorderChild(Node* child, int localZOrder) {
    // If the flag is already up, an earlier change has started the reordering, and the marking
    // need not be repeated.
    if (child && _renderMode == RenderMode::QUAD_BATCHNODE && !_reorderChildDirty) {
        setReorderChildDirtyRecursively();
        _batchNode->reorderBatch(true);
    }
    Node::reorderChild(child, localZOrder);
}

void Sprite::sortAllChildren() {
    if (!_reorderChildDirty) return;
    Node::sortAllChildren();
    if (_renderMode == RenderMode::QUAD_BATCHNODE) {
        // The atlas holds the quads of all levels in one drawing order, so a batched sprite has
        // its children sort theirs as well.
        for (Node* child : _children) child->sortAllChildren();
    }
}

// --- Transform setters: a batched sprite must rewrite its quads ---
// (setPosition reaches setPositionXY.)

void Sprite::setScaleX(float scaleX) {
    Node::setScaleX(scaleX);
    markBatchDirty();
}

void Sprite::setScaleY(float scaleY) {
    Node::setScaleY(scaleY);
    markBatchDirty();
}

void Sprite::setScale(float scale) {
    Node::setScale(scale);
    markBatchDirty();
}

void Sprite::setScaleXY(float scaleX, float scaleY) {
    Node::setScaleXY(scaleX, scaleY);
    markBatchDirty();
}

void Sprite::setPositionXY(float x, float y) {
    Node::setPositionXY(x, y);
    markBatchDirty();
}

void Sprite::setPositionZ(float z) {
    Node::setPositionZ(z);
    markBatchDirty();
}

void Sprite::setSkewX(float skewX) {
    Node::setSkewX(skewX);
    markBatchDirty();
}

void Sprite::setSkewY(float skewY) {
    Node::setSkewY(skewY);
    markBatchDirty();
}

void Sprite::setAnchorPoint(const Vec2& anchorPoint) {
    Node::setAnchorPoint(anchorPoint);
    markBatchDirty();
}

void Sprite::setVisible(bool visible) {
    Node::setVisible(visible);
    markBatchDirty();
}

void Sprite::setRotation(float rotation) {
    Node::setRotation(rotation);
    markBatchDirty();
}

void Sprite::setZRotationX(float rotationX) {
    Node::setZRotationX(rotationX);
    markBatchDirty();
}

void Sprite::setZRotationY(float rotationY) {
    Node::setZRotationY(rotationY);
    markBatchDirty();
}

void Sprite::setOriginPositioning(bool originPositioning) { Node::setOriginPositioning(originPositioning); }

// --- Drawing ---

// The quad mode is a cache over the plain algorithm: every frame, make a
// fresh TrianglesCommand with the local quad and the model-view matrix and
// let the renderer transform the four corners. Here the transformed quad
// (_worldQuad) and the command made with it are kept between frames. For
// that to stay right, code that changes _quad must set _worldQuadDirty, a
// move must reach the node's dirty flags, and whatever else a command is
// made with (texture, program state, blend function, global z order) is
// compared in isCommandCurrent and isMaterialCurrent.
void Sprite::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    if (!_texture) return;
    // The running scene's default camera's culling answer stays right while
    // neither the sprite nor the camera moved.
    Camera* camera = Camera::currentVisitingCamera();
    // Culling is asked again when the sprite or the camera moved, or when the renderer has not yet
    // taken this camera's view in the pass. The last also holds for any camera other than the
    // scene's default one, so under those it is asked at each draw.
    const bool recheck = camera && ((flags & FLAGS_TRANSFORM_DIRTY) || camera->isViewProjectionUpdated() ||
                                    !renderer->isCullingCamera(camera));
    if (_renderMode != RenderMode::QUAD) {
        if (!camera) {
            // With no camera visiting there is nothing to cull against, so the sprite counts as
            // visible.
            _insideBounds = true;
        } else if (recheck) {
            _insideBounds = renderer->checkVisibility(transform, _contentSize);
        }
        if (!_insideBounds) return;
        // The polygon and slice vertices are handed over in the sprite's own space, so the
        // renderer still has to put them through the matrix.
        _trianglesCommand.setVerticesTransformed(false);
        _trianglesCommand.init(_globalZOrder, _texture, _glProgramState, _blendFunc, _polyInfo.triangles, transform,
                               flags);
        // The command now holds other triangles than the world quad. Clearing the texture it was
        // recorded with keeps the quad path from taking it for its own.
        _commandTexture = nullptr;
        renderer->addCommand(&_trianglesCommand);
        return;
    }
    // The matrix a visit hands over changes only with the dirty flags.
    const bool quadChanged = _worldQuadDirty || (flags & FLAGS_DIRTY_MASK) || &transform != &_modelViewTransform;
    // The world quad first: culling looks at where its corners went.
    if (quadChanged) updateWorldQuad(transform);
    if (!camera) {
        _insideBounds = true;
    } else if (recheck || quadChanged) {
        _insideBounds = renderer->checkQuadVisibility(_worldQuad, transform, _contentSize);
    }
    if (!_insideBounds) return;
    // The command points at _worldQuad, so while quad, matrix and material stand, it can be queued
    // again as it is.
    if (!quadChanged && isCommandCurrent(flags)) {
        renderer->addCommand(&_trianglesCommand);
        return;
    }
    // Hands over four vertices starting at tl, so the corners must lie one after another in
    // QuadPosColorTex with tl first, in the order the indices count them.
    const TrianglesCommand::Triangles quad{&_worldQuad.tl, _polyInfo.triangles.indices, 4, 6};
    if (isMaterialCurrent()) {
        // With the material unchanged, the order, quad and matrix are enough. Otherwise the
        // command is made anew and its texture noted for later comparisons.
        _trianglesCommand.initQuad(_globalZOrder, quad, transform, flags);
    } else {
        _trianglesCommand.setVerticesTransformed(true);
        _trianglesCommand.init(_globalZOrder, _texture, _glProgramState, _blendFunc, quad, transform, flags);
        _commandTexture = _texture;
    }
    // The queue gets a pointer to the sprite's member and not a copy, so the sprite must live
    // until the renderer has drawn it.
    renderer->addCommand(&_trianglesCommand);
}

// Stands for transforming each of the four corners by the matrix (as
// Renderer::transformVertices does). It holds only while _quad is an upright
// rectangle at z = 0 with bl/br sharing y, bl/tl sharing x: true of every
// quad setVertexCoords makes outside a batch, which is the only case drawn
// here (a batched sprite is drawn by its batch node's atlas).
void Sprite::updateWorldQuad(const Mat4& transform) {
    // The quad is an upright rectangle at z = 0: each corner is a left or
    // right edge point plus a bottom or top one, one product per edge.
    const float* m = transform.m;
    const float x1 = _quad.bl.vertices.x, x2 = _quad.br.vertices.x;
    const float y1 = _quad.bl.vertices.y, y2 = _quad.tl.vertices.y;
    // The translation is in left and right but not in bottom and top, so each corner gets it once.
    // For a quad 20 x 10 at the origin moved by (100, 50): right is (120, 50), top is (0, 10), and
    // the top right corner is (120, 60).
    const Vec3 left(m[0] * x1 + m[12], m[1] * x1 + m[13], m[2] * x1 + m[14]);
    const Vec3 right(m[0] * x2 + m[12], m[1] * x2 + m[13], m[2] * x2 + m[14]);
    const Vec3 bottom(m[4] * y1, m[5] * y1, m[6] * y1);
    const Vec3 top(m[4] * y2, m[5] * y2, m[6] * y2);
    // Colours and texture coordinates come along only when they changed.
    if (_worldQuadDirty) _worldQuad = _quad;
    _worldQuad.bl.vertices = left + bottom;
    _worldQuad.br.vertices = right + bottom;
    _worldQuad.tl.vertices = left + top;
    _worldQuad.tr.vertices = right + top;
    // Another matrix than the visit's own is not kept track of.
    _worldQuadDirty = &transform != &_modelViewTransform;
}

// Stands for Node::visit (prepare the transform on the director's matrix
// stack, draw, visit the children) for a childless sprite of the Sprite
// class itself, whose draw needs nothing of the matrix stack. It keeps to
// the same rules as Node::visit: visibility, the camera mask, and a
// transform redone only when the node's or its parent's dirty flags say so;
// a subclass, or a sprite with children, takes Node::visit.
void Sprite::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    if (!_visitsWithoutMatrixStack || !_children.empty()) {
        Node::visit(renderer, parentTransform, parentFlags);
        return;
    }
    if (!_visible) return;
    // The short way needs a sprite with no pending change of its own and a parent that passed down
    // no dirty flag; otherwise the transform is prepared below.
    if (!_usingFractionalPosition && !_transformUpdated && !_contentSizeDirty && !(parentFlags & FLAGS_DIRTY_MASK)) {
        // Nothing moved: preparing the transform would only ask the camera,
        // and when the camera did not move either, the last frame's
        // culling answer and command stand.
        const Camera* camera = Camera::currentVisitingCamera();
        if (camera) {
            // The sprite is left out for a camera whose flag is not in its mask. The preparation
            // that is skipped here would have made this test.
            if (!(_cameraMask & static_cast<unsigned short>(camera->getCameraFlag()))) return;
            // isCullingCamera is false until the renderer has been asked about visibility in this
            // pass, so the first sprite goes on to draw, which asks; those after it can stop here.
            if (!camera->isViewProjectionUpdated() && renderer->isCullingCamera(camera) &&
                isCommandCurrent(parentFlags)) {
                if (_insideBounds) renderer->addCommand(&_trianglesCommand);
                return;
            }
        }
        // _modelViewTransform still holds the last visit's matrix. Passing that very object
        // matters, because draw and updateWorldQuad compare its address to tell whether the cached
        // quad applies.
        Sprite::draw(renderer, _modelViewTransform, parentFlags);
        return;
    }
    // Starts as false, so the sprite is drawn only if the preparation says so.
    bool drawable = false;
    const uint32_t flags = prepareVisitTransform(parentTransform, parentFlags, &drawable);
    // The class itself (see _visitsWithoutMatrixStack): no virtual call.
    if (drawable) Sprite::draw(renderer, _modelViewTransform, flags);
}

std::string Sprite::describe() const {
    // A batched sprite reports the atlas's texture, which is the one it is drawn with. The number
    // is the GL texture name, or 0 without a texture.
    Texture2D* texture = _batchNode && _textureAtlas ? _textureAtlas->getTexture() : _texture;
    return StringUtils::format("<Sprite | Tag = %d, TextureID = %d>", _tag,
                               texture ? static_cast<int>(texture->getName()) : 0);
}

}  // namespace mosaic
