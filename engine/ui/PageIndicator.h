// A row or column of dots, one per page, centred on the indicator's origin;
// a marker sprite covers the dot of the current page (which is hidden).
// Driven by the page view. Engine thread only.
#pragma once

#include <cstdint>
#include <string>

#include "renderer/Types.h"
#include "core/Vector.h"
#include "ui/ProtectedNode.h"
#include "ui/ScrollView.h"

namespace mosaic {

class Sprite;

namespace ui {

class PageIndicator : public ProtectedNode {
public:
    // Autoreleased; null when allocation or init fails.
    static PageIndicator* create();

    // --- Node operations ---
    ~PageIndicator() override;
    bool init() override;

    void setDirection(ScrollView::Direction direction);
    ScrollView::Direction getDirection() const { return _direction; }
    // As many dots as pages; the marker shows when there is at least one.
    void reset(std::int64_t numberOfTotalPages);
    // Marks the dot of the page; an index out of range is ignored.
    void indicate(std::int64_t index);

    void setSpaceBetweenIndexNodes(float spacing);
    float getSpaceBetweenIndexNodes() const { return _spaceBetweenIndexNodes; }
    void setIndexNodesScale(float scale);
    float getIndexNodesScale() const { return _indexNodesScale; }
    void setIndexNodesColor(const Color3B& color);
    const Color3B& getIndexNodesColor() const { return _indexNodesColor; }
    void setIndexNodesOpacity(uint8_t opacity);
    uint8_t getIndexNodesOpacity() const { return _indexNodesOpacity; }
    // The dots' image: a file (source 0) or a sprite-frame name (source 1);
    // the dots are made again with it.
    void setIndexNodesTexture(const std::string& name, int source = 0);
    const Vector<Sprite*>& getIndexNodes() const { return _indexNodes; }
    Sprite* getCurrentIndexNode() const { return _currentIndexNode; }

protected:
    PageIndicator() = default;

    void rearrange();
    void increaseNumberOfPages();
    void decreaseNumberOfPages();
    void showOverlappedNode();

    ScrollView::Direction _direction = ScrollView::Direction::HORIZONTAL;
    Vector<Sprite*> _indexNodes;
    Sprite* _currentIndexNode = nullptr;
    Sprite* _currentOverlappingIndexNode = nullptr;
    float _spaceBetweenIndexNodes = 10.0f;
    float _indexNodesScale = 0.5f;
    Color3B _indexNodesColor = Color3B(128, 128, 128);
    uint8_t _indexNodesOpacity = 255;
    bool _useDefaultTexture = true;
    std::string _indexNodesTextureFile;
    int _indexNodesTexType = 0;
};

}  // namespace ui
}  // namespace mosaic
