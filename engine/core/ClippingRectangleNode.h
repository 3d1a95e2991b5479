// A node that clips what its children draw to a rectangle (in its own
// coordinates) with the GL scissor test, switched on before the children are
// drawn and off after them. Only the scales of the node and its ancestors are
// taken into account: the scissor box is axis-aligned on the screen.
// Engine thread only.
#pragma once

#include "core/Node.h"
#include "renderer/CustomCommand.h"

namespace mosaic {

class ClippingRectangleNode : public Node {
public:
    // Autoreleased; null when the node cannot be initialised.
    static ClippingRectangleNode* create(const Rect& clippingRegion);

    const Rect& getClippingRegion() const { return _clippingRegion; }
    void setClippingRegion(const Rect& clippingRegion) { _clippingRegion = clippingRegion; }

    // Queues the scissor switch around the node's own visit, even when the
    // node is invisible.
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;

protected:
    ClippingRectangleNode();

    void onBeforeVisitScissor();
    void onAfterVisitScissor();

    Rect _clippingRegion;
    CustomCommand _beforeVisitCmdScissor;
    CustomCommand _afterVisitCmdScissor;
};

}  // namespace mosaic
