// The page indicator's dots and marker. Engine thread only.
#include "ui/PageIndicator.h"

#include <new>

#include "core/Base64Sprite.h"
#include "renderer/Sprite.h"

namespace mosaic {
namespace ui {

namespace {

// A 32 x 32 grey-and-alpha PNG: a white disc.
const char* const dotImage = "iVBORw0KGgoAAAANSUhEUgAAACAAAAAgCAQAAADZc7J/AAAAqUlEQVR42r3V4RGDIAwFYDZiBEZgBEZiJEZgBEbICK/pXe9iq1JI0j7/eMp9okISEGxH+BWQUNFAeIb4rPKVZaBg4CqD73wFIjpm6TxiAuTXpGchHnUDZKwmXwFx4ekyi3gGOnbSP4GC3ZR3YGwD4wgkaJIEqCqgCtBUQBOAVAAJoI0fYH4F80c0/0bzQjIvZYfNZN7ODgXFXNIciqpDWXdoLC6t7b/d+QFP1mHTXisFtgAAAABJRU5ErkJggg==";

}  // namespace

PageIndicator* PageIndicator::create() {
    auto* indicator = new (std::nothrow) PageIndicator();
    if (!indicator) return nullptr;
    return autoreleaseIfInitialized(indicator, indicator->init());
}

PageIndicator::~PageIndicator() { _indexNodes.clear(); }

// Fails without the marker sprite, which is why the other methods use _currentIndexNode without a
// null check.
bool PageIndicator::init() {
    if (!ProtectedNode::init()) return false;
    _currentIndexNode = utils::createSpriteFromBase64(dotImage);
    if (!_currentIndexNode) return false;
    _currentIndexNode->setVisible(false);
    _currentIndexNode->setScale(_indexNodesScale);
    // Above the dots.
    addProtectedChildWithZOrder(_currentIndexNode, 1);
    return true;
}

void PageIndicator::setDirection(ScrollView::Direction direction) {
    _direction = direction;
    rearrange();
}

// A negative count is taken as 0. Each dot added or removed uncovers the marked one, so after a
// change of count no page is marked until indicate is called; with an unchanged count the mark
// stays.
void PageIndicator::reset(std::int64_t numberOfTotalPages) {
    if (numberOfTotalPages < 0) numberOfTotalPages = 0;
    while (static_cast<std::int64_t>(_indexNodes.size()) < numberOfTotalPages) {
        const size_t before = _indexNodes.size();
        increaseNumberOfPages();
        // increaseNumberOfPages reports no failure, so an unchanged size is the sign of one;
        // without the break the loop would never end.
        if (_indexNodes.size() == before) break;  // the image could not be made
    }
    while (static_cast<std::int64_t>(_indexNodes.size()) > numberOfTotalPages) decreaseNumberOfPages();
    rearrange();
    _currentIndexNode->setVisible(!_indexNodes.empty());
}

// The previously marked dot is shown again before the new one is hidden, so at most one dot is
// hidden at a time. Marking the dot that is already marked changes nothing.
void PageIndicator::indicate(std::int64_t index) {
    if (index < 0 || index >= static_cast<std::int64_t>(_indexNodes.size())) return;
    Sprite* node = _indexNodes.at(static_cast<size_t>(index));
    if (node == _currentOverlappingIndexNode) return;
    showOverlappedNode();
    _currentOverlappingIndexNode = node;
    node->setVisible(false);
    _currentIndexNode->setPosition(node->getPosition());
}

// Must run before a dot is removed: _currentOverlappingIndexNode is a plain pointer and would
// otherwise outlive its dot.
void PageIndicator::showOverlappedNode() {
    if (!_currentOverlappingIndexNode) return;
    _currentOverlappingIndexNode->setVisible(true);
    _currentOverlappingIndexNode = nullptr;
}

// Spreads the dots evenly around 0 along the direction. Three dots of 32 with a gap of 10 take 96
// + 20 = 116, so the first centre is at 16 - 58 = -42 and the next ones at 0 and 42.
// _indexNodesScale does not enter the sum.
void PageIndicator::rearrange() {
    if (_indexNodes.empty()) return;
    const Size size = _indexNodes.front()->getContentSize();
    const bool horizontal = _direction == ScrollView::Direction::HORIZONTAL;
    const float unit = horizontal ? size.width : size.height;
    const float count = static_cast<float>(_indexNodes.size());
    const float total = unit * count + _spaceBetweenIndexNodes * (count - 1.0f);
    float offset = unit / 2.0f - total / 2.0f;
    for (Sprite* node : _indexNodes) {
        // In a column the offset is negated, so the first dot is at the top: -42 becomes y 42.
        node->setPosition(horizontal ? Vec2(offset, size.height / 2.0f) : Vec2(size.width / 2.0f, -offset));
        offset += unit + _spaceBetweenIndexNodes;
    }
    // The dots may have moved, and the marker has to stay on the one it stands for.
    if (_currentOverlappingIndexNode) _currentIndexNode->setPosition(_currentOverlappingIndexNode->getPosition());
}

// Makes one dot from the built-in image, a sprite frame or a file, with the current colour, scale
// and opacity. When the sprite cannot be made the list stays as it was. Positions are left to the
// caller's rearrange.
void PageIndicator::increaseNumberOfPages() {
    showOverlappedNode();
    Sprite* node = nullptr;
    if (_useDefaultTexture) {
        node = utils::createSpriteFromBase64(dotImage);
    } else if (_indexNodesTexType == 1) {
        node = Sprite::createWithSpriteFrameName(_indexNodesTextureFile);
    } else {
        node = Sprite::create(_indexNodesTextureFile);
    }
    if (!node) return;
    node->setColor(_indexNodesColor);
    node->setScale(_indexNodesScale);
    node->setOpacity(_indexNodesOpacity);
    addProtectedChild(node);
    _indexNodes.pushBack(node);
}

// Takes the first dot, so the others each move down one index and need a rearrange afterwards.
void PageIndicator::decreaseNumberOfPages() {
    showOverlappedNode();
    if (_indexNodes.empty()) return;
    Sprite* node = _indexNodes.front();
    removeProtectedChild(node, true);
    _indexNodes.erase(0);
}

void PageIndicator::setSpaceBetweenIndexNodes(float spacing) {
    if (spacing == _spaceBetweenIndexNodes) return;
    _spaceBetweenIndexNodes = spacing;
    rearrange();
}

// The scale applies to the marker as well, whereas colour and opacity go to the dots alone.
void PageIndicator::setIndexNodesScale(float scale) {
    _indexNodesScale = scale;
    _currentIndexNode->setScale(scale);
    for (Sprite* node : _indexNodes) node->setScale(scale);
    rearrange();
}

void PageIndicator::setIndexNodesColor(const Color3B& color) {
    _indexNodesColor = color;
    for (Sprite* node : _indexNodes) node->setColor(color);
}

void PageIndicator::setIndexNodesOpacity(uint8_t opacity) {
    _indexNodesOpacity = opacity;
    for (Sprite* node : _indexNodes) node->setOpacity(opacity);
}

void PageIndicator::setIndexNodesTexture(const std::string& name, int source) {
    _useDefaultTexture = false;
    _indexNodesTextureFile = name;
    _indexNodesTexType = source;
    // Dots of the new image, as many as before, on the same page.
    const std::int64_t count = static_cast<std::int64_t>(_indexNodes.size());
    // Read before the resets, which clear the mark. With no marked dot it is -1, which indicate
    // ignores.
    const std::int64_t marked = _currentOverlappingIndexNode ? _indexNodes.getIndex(_currentOverlappingIndexNode) : -1;
    // Going through 0 is what replaces the dots: reset(count) by itself would find the count right
    // and keep the old images. The marker keeps its own image.
    reset(0);
    reset(count);
    indicate(marked);
}

}  // namespace ui
}  // namespace mosaic
