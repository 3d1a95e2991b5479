// A node with a second, protected child list: the nodes a widget draws with
// (its sprites, its nine-slice renderer, a background) live there, out of
// reach of the ordinary child operations, yet are visited, entered, exited,
// cleaned up, coloured and faded with their parent. Engine thread only.
#pragma once

#include <cstdint>

#include "core/Node.h"
#include "core/Vector.h"

namespace mosaic {

class ProtectedNode : public Node {
public:
    // --- Virtual operations, in slot order after the node's ---
    // With the child's current local z-order and tag.
    virtual void addProtectedChild(Node* child);
    // With the child's current tag.
    virtual void addProtectedChildWithZOrder(Node* child, int localZOrder);
    virtual void addProtectedChildWithTag(Node* child, int localZOrder, int tag);
    virtual Node* getProtectedChildByTag(int tag);
    // A child not in the protected list is ignored.
    virtual void removeProtectedChild(Node* child, bool cleanup);
    virtual void removeProtectedChildByTag(int tag, bool cleanup);
    virtual void removeAllProtectedChildren();
    virtual void removeAllProtectedChildrenWithCleanup(bool cleanup);
    // The child goes behind the others of its z-order (it arrives last).
    virtual void reorderProtectedChild(Node* child, int localZOrder);
    virtual void sortAllProtectedChildren();

    // --- Node operations ---
    ~ProtectedNode() override;
    void setGlobalZOrder(float globalZOrder) override;
    void onEnter() override;
    void onEnterTransitionDidFinish() override;
    void onExit() override;
    void onExitTransitionDidStart() override;
    void cleanup() override;
    // Order: ordinary children below zero, protected children below zero,
    // the node itself, protected children from zero, ordinary ones from zero.
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    // Protected children always follow the node's colour and opacity, as
    // they are part of its picture; ordinary ones only when it cascades.
    void updateDisplayedOpacity(uint8_t parentOpacity) override;
    void updateDisplayedColor(const Color3B& parentColor) override;
    void setCameraMask(unsigned short mask, bool applyToChildren = true) override;
    void disableCascadeOpacity() override;
    void disableCascadeColor() override;

    const Vector<Node*>& getProtectedChildren() const { return _protectedChildren; }

protected:
    ProtectedNode() = default;

    // The middle of visit, in the order above, with the transform already
    // prepared and pushed: sorts both lists, then visits them around draw
    // (drawn only when drawable).
    void visitInZOrder(Renderer* renderer, uint32_t flags, bool drawable);

    Vector<Node*> _protectedChildren;
    bool _reorderProtectedChildDirty = false;
};

}  // namespace mosaic
