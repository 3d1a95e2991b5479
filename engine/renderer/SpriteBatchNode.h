// Draws all its descendant sprites, which share its texture, with one batch
// command: every descendant's quad lives in one texture atlas, in drawing
// order, and the sprites keep their quads up to date from their transforms
// relative to this node instead of drawing themselves. Its children are
// never visited. Engine thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/Node.h"
#include "renderer/BatchCommand.h"
#include "renderer/Types.h"

namespace mosaic {

class Sprite;
class Texture2D;
class TextureAtlas;

class SpriteBatchNode : public Node, public TextureProtocol {
public:
    static constexpr int DEFAULT_CAPACITY = 29;

    // Autoreleased; null without a texture or when the atlas cannot be made.
    static SpriteBatchNode* createWithTexture(Texture2D* texture, std::int64_t capacity = DEFAULT_CAPACITY);

    ~SpriteBatchNode() override;

    // --- Virtual operations, in slot order after the node's ---
    Texture2D* getTexture() const override;
    void setTexture(Texture2D* texture) override;
    void setBlendFunc(const BlendFunc& blendFunc) override;
    const BlendFunc& getBlendFunc() const override;

    // A capacity of 0 or less means DEFAULT_CAPACITY.
    bool initWithTexture(Texture2D* texture, std::int64_t capacity);
    // An empty texture and the default capacity.
    bool init() override;

    // --- Node operations ---
    // "<SpriteBatchNode | tag = %d>"
    std::string describe() const override;
    // Children must be Sprites of this node's texture; others are refused
    // (logged), as is anything beyond the atlas's largest capacity.
    void addChildWithTag(Node* child, int localZOrder, int tag) override;
    void addChildWithName(Node* child, int localZOrder, const std::string& name) override;
    void removeChild(Node* child, bool cleanup = true) override;
    void removeAllChildrenWithCleanup(bool cleanup) override;
    void reorderChild(Node* child, int localZOrder) override;
    void sortAllChildren() override;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    // Sorts and draws the atlas; the children are not visited.
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;

    // --- What sprites use ---
    TextureAtlas* getTextureAtlas() const { return _textureAtlas; }
    const std::vector<Sprite*>& getDescendants() const { return _descendants; }
    void reserveCapacity(std::int64_t capacity);
    // The sprite's quad at the index without adding the sprite to the tree.
    void insertQuadFromSprite(Sprite* sprite, std::int64_t index);
    // The sprite and its descendants, after those already in the atlas.
    void appendChild(Sprite* sprite);
    void removeSpriteFromAtlas(Sprite* sprite);
    void reorderBatch(bool reorder) { _reorderChildDirty = reorder; }
    // Whether the node (a Sprite of this texture) can join the batch with
    // its descendants; logs why not under the operation's name.
    bool acceptsChild(const Sprite* sprite, const char* operation) const;

protected:
    SpriteBatchNode() = default;

    void updateBlendFunc();
    // Grows the atlas by a third (plus one); false (logged) when it cannot.
    bool increaseAtlasCapacity();
    void updateAtlasIndex(Sprite* sprite, std::int64_t* curIndex);
    void placeInAtlas(Sprite* sprite, std::int64_t* curIndex);
    void swapQuads(std::int64_t oldIndex, std::int64_t newIndex);

    TextureAtlas* _textureAtlas = nullptr;  // retained
    BlendFunc _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    BatchCommand _batchCommand;
    // Every sprite this node draws, in atlas order (not retained).
    std::vector<Sprite*> _descendants;
};

}  // namespace mosaic
