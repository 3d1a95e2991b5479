// Sprite batch nodes: the atlas of descendant quads, its order, and drawing.
#include "renderer/SpriteBatchNode.h"

#include <algorithm>

#include "core/Director.h"
#include "core/Log.h"
#include "core/StringUtils.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramState.h"
#include "renderer/Renderer.h"
#include "renderer/Sprite.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureAtlas.h"

namespace mosaic {

namespace {

// Quads a sprite needs with all its descendants; -1 when one of them is not
// a Sprite of the texture.
std::int64_t quadsNeeded(const Node* node, const Texture2D* texture) {
    const auto* sprite = dynamic_cast<const Sprite*>(node);
    // A null node fails the cast too, so a child that is no Sprite, which the add methods pass on
    // as null, is refused through this same -1.
    if (!sprite || sprite->getTexture() != texture) return -1;
    // Counts the sprite itself, then its subtree: a sprite with two children, one of which has a
    // child of its own, needs 1 + 1 + 2 = 4 quads.
    std::int64_t count = 1;
    for (const Node* child : sprite->getChildrenConst()) {
        const std::int64_t more = quadsNeeded(child, texture);
        if (more < 0) return -1;
        count += more;
    }
    return count;
}

}  // namespace

SpriteBatchNode* SpriteBatchNode::createWithTexture(Texture2D* texture, std::int64_t capacity) {
    auto* batchNode = new SpriteBatchNode();
    // Until autorelease the only reference is the one from new, so a failed node can be deleted
    // directly. initWithTexture leaves no atlas behind on failure, so the destructor has none to
    // release.
    if (!batchNode->initWithTexture(texture, capacity)) {
        delete batchNode;
        return nullptr;
    }
    batchNode->autorelease();
    return batchNode;
}

SpriteBatchNode::~SpriteBatchNode() {
    // Sprites someone else still holds must not point at this node's atlas.
    for (Sprite* sprite : _descendants) sprite->setBatchNode(nullptr);
    if (_textureAtlas) _textureAtlas->release();
}

bool SpriteBatchNode::init() {
    auto* texture = new Texture2D();
    // The pool takes over the creation reference, so nothing has to be released here when
    // initWithTexture fails.
    texture->autorelease();
    return initWithTexture(texture, 0);
}

bool SpriteBatchNode::initWithTexture(Texture2D* texture, std::int64_t capacity) {
    if (!texture) return false;
    if (_textureAtlas) {
        log("SpriteBatchNode::initWithTexture error: the batch node is initialised already");
        return false;
    }
    _blendFunc = BlendFunc::forAlpha(texture->hasPremultipliedAlpha());
    if (capacity <= 0) capacity = DEFAULT_CAPACITY;
    _textureAtlas = new TextureAtlas();
    if (!_textureAtlas->initWithTexture(texture, static_cast<long>(capacity))) {
        // Clearing the pointer keeps the destructor from releasing the atlas a second time, and
        // lets a later call get past the "initialised already" test.
        _textureAtlas->release();
        _textureAtlas = nullptr;
        return false;
    }
    // Has to follow the atlas's creation, because updateBlendFunc reads the texture through it.
    // This call also sets the premultiplied colour flag.
    updateBlendFunc();
    _children.reserve(static_cast<std::size_t>(capacity));
    _descendants.reserve(static_cast<std::size_t>(capacity));
    setGLProgramState(GLProgramState::forProgramNameAndTexture(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR, texture));
    return true;
}

// --- Texture and blending ---

Texture2D* SpriteBatchNode::getTexture() const { return _textureAtlas ? _textureAtlas->getTexture() : nullptr; }

// Does nothing before initialisation. The blend function is derived again from the new texture, so
// a custom one must be set after this call, not before it.
void SpriteBatchNode::setTexture(Texture2D* texture) {
    if (!_textureAtlas) return;
    _textureAtlas->setTexture(texture);
    updateBlendFunc();
}

void SpriteBatchNode::setBlendFunc(const BlendFunc& blendFunc) { _blendFunc = blendFunc; }

const BlendFunc& SpriteBatchNode::getBlendFunc() const { return _blendFunc; }

void SpriteBatchNode::updateBlendFunc() {
    Texture2D* texture = getTexture();
    // No texture counts as not premultiplied.
    const bool premultiplied = texture && texture->hasPremultipliedAlpha();
    _blendFunc = BlendFunc::forAlpha(premultiplied);
    setPremultipliedColorEnabled(premultiplied);
}

// --- Children ---

bool SpriteBatchNode::acceptsChild(const Sprite* sprite, const char* operation) const {
    // Checked first because appendChild uses the atlas without testing it.
    if (!_textureAtlas) {
        log("%s error: the batch node is not initialised", operation);
        return false;
    }
    // The whole subtree is counted, since appendChild later adds every descendant. Callers ask
    // before touching the node tree, so a refusal leaves both tree and atlas as they were.
    const std::int64_t needed = quadsNeeded(sprite, getTexture());
    if (needed < 0) {
        log("%s error: a batch node draws only Sprites of its own texture", operation);
        return false;
    }
    if (_textureAtlas->getTotalQuads() + needed > TextureAtlas::MAX_CAPACITY) {
        log("%s error: %lld more quads do not fit the batch node's %ld", operation, static_cast<long long>(needed),
            TextureAtlas::MAX_CAPACITY);
        return false;
    }
    return true;
}

void SpriteBatchNode::addChildWithTag(Node* child, int localZOrder, int tag) {
    if (!child) return;
    // Must return here: going on to appendChild would give a sprite that already has a parent a
    // quad in this atlas although the node did not take it.
    if (child->getParent()) {
        Node::addChildWithTag(child, localZOrder, tag);  // refused there, with its reason
        return;
    }
    auto* sprite = dynamic_cast<Sprite*>(child);
    // The sprite may be null after the cast; acceptsChild then refuses it, so appendChild never
    // receives null from here.
    if (!acceptsChild(sprite, "SpriteBatchNode::addChild")) return;
    Node::addChildWithTag(child, localZOrder, tag);
    appendChild(sprite);
}

void SpriteBatchNode::addChildWithName(Node* child, int localZOrder, const std::string& name) {
    if (!child) return;
    if (child->getParent()) {
        Node::addChildWithName(child, localZOrder, name);  // refused there, with its reason
        return;
    }
    auto* sprite = dynamic_cast<Sprite*>(child);
    if (!acceptsChild(sprite, "SpriteBatchNode::addChild")) return;
    Node::addChildWithName(child, localZOrder, name);
    appendChild(sprite);
}

bool SpriteBatchNode::increaseAtlasCapacity() {
    const long capacity = _textureAtlas->capacity();
    // The default 29 grows to 30 * 4 / 3 = 40. Adding one first keeps tiny atlases growing: 1
    // becomes 2, where 1 * 4 / 3 would stay 1. At MAX_CAPACITY the result equals the old capacity
    // and the test below fails.
    const long grown = std::min((capacity + 1) * 4 / 3, TextureAtlas::MAX_CAPACITY);
    if (grown <= capacity || !_textureAtlas->resizeCapacity(grown)) {
        log("SpriteBatchNode::increaseAtlasCapacity error: the atlas cannot grow beyond %ld quads", capacity);
        return false;
    }
    return true;
}

// Only ever grows the atlas; a request at or below the present capacity changes nothing.
void SpriteBatchNode::reserveCapacity(std::int64_t capacity) {
    if (_textureAtlas && _textureAtlas->capacity() < capacity) {
        _textureAtlas->resizeCapacity(static_cast<long>(capacity));
    }
}

// Appends parents before their children, whatever their z-orders. That order is provisional: the
// dirty flag makes the next sortAllChildren move the quads into drawing order.
void SpriteBatchNode::appendChild(Sprite* sprite) {
    _reorderChildDirty = true;
    sprite->setBatchNode(this);
    sprite->setDirty(true);
    if (_textureAtlas->getTotalQuads() == _textureAtlas->capacity() && !increaseAtlasCapacity()) return;

    _descendants.push_back(sprite);
    // A sprite's position in _descendants is also its quad's index in the atlas; sorting and
    // removal rely on the two staying equal. With three sprites present, the new one gets index 3.
    const auto index = static_cast<std::int64_t>(_descendants.size()) - 1;
    sprite->setAtlasIndex(index);
    _textureAtlas->insertQuad(sprite->getQuad(), static_cast<long>(index));

    for (Node* child : sprite->getChildren()) appendChild(static_cast<Sprite*>(child));
}

void SpriteBatchNode::insertQuadFromSprite(Sprite* sprite, std::int64_t index) {
    if (!sprite || !_textureAtlas) return;
    // An index equal to the number of quads in use is allowed and appends.
    if (index < 0 || index > _textureAtlas->getTotalQuads()) {
        log("SpriteBatchNode::insertQuadFromSprite error: index %lld with %ld quads in use",
            static_cast<long long>(index), _textureAtlas->getTotalQuads());
        return;
    }
    // Room is needed both for the index itself and for one more quad, as insertion adds to those
    // in use.
    while (index >= _textureAtlas->capacity() || _textureAtlas->capacity() == _textureAtlas->getTotalQuads()) {
        if (!increaseAtlasCapacity()) return;
    }
    sprite->setBatchNode(this);
    sprite->setAtlasIndex(index);
    _textureAtlas->insertQuad(sprite->getQuad(), static_cast<long>(index));
    sprite->setDirty(true);
    sprite->updateTransform();
}

void SpriteBatchNode::removeChild(Node* child, bool cleanup) {
    if (!child) return;
    // The atlas comes first, while the sprite is still certain to be alive: Node::removeChild may
    // drop the last reference to it. A child of another parent leaves the atlas alone.
    if (child->getParent() == this) removeSpriteFromAtlas(static_cast<Sprite*>(child));
    Node::removeChild(child, cleanup);
}

// Takes out the sprite's quad and list entry, then does the same for its descendants. Removing
// index 2 of five moves the sprites at 3 and 4 down to 2 and 3.
void SpriteBatchNode::removeSpriteFromAtlas(Sprite* sprite) {
    _textureAtlas->removeQuadAtIndex(static_cast<long>(sprite->getAtlasIndex()));
    sprite->setBatchNode(nullptr);

    auto it = std::find(_descendants.begin(), _descendants.end(), sprite);
    if (it != _descendants.end()) {
        for (auto later = it + 1; later != _descendants.end(); ++later) {
            (*later)->setAtlasIndex((*later)->getAtlasIndex() - 1);
        }
        _descendants.erase(it);
    }
    // Runs after the indices have moved down, so each child's getAtlasIndex already allows for its
    // parent's removal.
    for (Node* child : sprite->getChildren()) removeSpriteFromAtlas(static_cast<Sprite*>(child));
}

void SpriteBatchNode::removeAllChildrenWithCleanup(bool cleanup) {
    // Goes through _descendants rather than _children to reach deeper sprites as well, and runs
    // before the removal because the list does not keep its sprites alive.
    for (Sprite* sprite : _descendants) sprite->setBatchNode(nullptr);
    Node::removeAllChildrenWithCleanup(cleanup);
    _descendants.clear();
    if (_textureAtlas) _textureAtlas->removeAllQuads();
}

void SpriteBatchNode::reorderChild(Node* child, int localZOrder) {
    if (!child || child->getLocalZOrder() == localZOrder) return;
    Node::reorderChild(child, localZOrder);
}

// --- Order ---

void SpriteBatchNode::sortAllChildren() {
    if (!_reorderChildDirty) return;
    Node::sortAllChildren();
    if (_children.empty()) return;
    // The walk below reads each child's own children in list order, so they must be sorted before
    // it starts.
    for (Node* child : _children) child->sortAllChildren();
    std::int64_t index = 0;
    for (Node* child : _children) updateAtlasIndex(static_cast<Sprite*>(child), &index);
}

// A sprite's quad goes after those of its children with negative z-order
// and before the others.
void SpriteBatchNode::updateAtlasIndex(Sprite* sprite, std::int64_t* curIndex) {
    const Vector<Node*>& children = sprite->getChildrenConst();
    if (children.empty()) {
        placeInAtlas(sprite, curIndex);
        return;
    }
    // Relies on children sorted by ascending z-order. Starting at index 4 with childless children
    // at -1, 0 and 2, the child at -1 gets 4, the sprite 5, and the other two 6 and 7.
    bool placed = false;
    for (Node* child : children) {
        if (!placed && child->getLocalZOrder() >= 0) {
            placeInAtlas(sprite, curIndex);
            placed = true;
        }
        updateAtlasIndex(static_cast<Sprite*>(child), curIndex);
    }
    // Reached without a place only when every child has a negative z-order; the sprite then comes
    // last, on top of them all.
    if (!placed) placeInAtlas(sprite, curIndex);
}

// Sorts in place by swapping. If A, B, C must become C, B, A, placing C at 0 swaps it with A,
// which takes index 2; B and A then already sit where they belong. Slots below curIndex are final.
void SpriteBatchNode::placeInAtlas(Sprite* sprite, std::int64_t* curIndex) {
    const std::int64_t oldIndex = sprite->getAtlasIndex();
    sprite->setAtlasIndex(*curIndex);
    if (oldIndex != *curIndex) swapQuads(oldIndex, *curIndex);
    ++*curIndex;
}

void SpriteBatchNode::swapQuads(std::int64_t oldIndex, std::int64_t newIndex) {
    const auto total = static_cast<std::int64_t>(_descendants.size());
    if (oldIndex < 0 || newIndex < 0 || oldIndex >= total || newIndex >= total) return;
    QuadPosColorTex* quads = _textureAtlas->getQuads();
    std::swap(quads[oldIndex], quads[newIndex]);
    // Must precede the list swap: until then newIndex still holds the displaced sprite, which is
    // the one that needs the old index. placeInAtlas has already set the other sprite's index.
    _descendants[static_cast<std::size_t>(newIndex)]->setAtlasIndex(oldIndex);
    std::swap(_descendants[static_cast<std::size_t>(oldIndex)], _descendants[static_cast<std::size_t>(newIndex)]);
}

// --- Drawing ---

void SpriteBatchNode::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    // A hidden node skips sorting as well; the dirty flag stays set until a visit finds it
    // visible.
    if (!_visible) return;
    sortAllChildren();
    const uint32_t flags = prepareVisitTransform(parentTransform, parentFlags);
    // Leaves before the matrix push, so push and pop stay paired.
    if (!matchesVisitingCamera()) return;
    _director->pushMatrix(Director::MatrixStackType::MODELVIEW);
    _director->loadMatrix(Director::MatrixStackType::MODELVIEW, _modelViewTransform);
    draw(renderer, _modelViewTransform, flags);
    _director->popMatrix(Director::MatrixStackType::MODELVIEW);
}

void SpriteBatchNode::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    if (!_textureAtlas || _textureAtlas->getTotalQuads() == 0) return;
    // Brings the sprites' quads up to date before the atlas is handed to the command.
    for (Node* child : _children) child->updateTransform();
    _batchCommand.init(_globalZOrder, getGLProgram(), _blendFunc, _textureAtlas, transform, flags);
    // The renderer is given the address of a member, not of a local, so the command outlives this
    // call.
    renderer->addCommand(&_batchCommand);
}

std::string SpriteBatchNode::describe() const { return StringUtils::format("<SpriteBatchNode | tag = %d>", _tag); }

}  // namespace mosaic
