// A node that draws its children only where its stencil node drew (inverted:
// only where it did not), through one bit of the GL stencil buffer per
// nesting level. The stencil is owned, not a child: it follows the node's
// life cycle and is visited first inside the node's render group. The
// tutorial's spotlight is one. Engine thread only.
#pragma once

#include "core/Node.h"
#include "renderer/CustomCommand.h"
#include "renderer/GroupCommand.h"

namespace mosaic {

class GLProgram;
class StencilStateManager;

class ClippingNode : public Node {
public:
    // Autoreleased, without a stencil; null when init fails.
    static ClippingNode* create();
    static ClippingNode* create(Node* stencil);

    // --- Virtual operations, in slot order ---
    ~ClippingNode() override;
    void onEnter() override;
    void onEnterTransitionDidFinish() override;
    void onExit() override;
    void onExitTransitionDidStart() override;
    // Nothing while invisible or childless. A node with children but no
    // stencil clips as if its stencil were empty: the children are hidden,
    // or shown everywhere when inverted.
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    void setCameraMask(unsigned short mask, bool applyToChildren = true) override;
    bool init() override;
    // True with at least one child.
    virtual bool hasContent() const;
    virtual bool initWithStencil(Node* stencil);

    Node* getStencil() const { return _stencil; }
    // Exits (when running) and releases the old stencil, retains and enters
    // the new one and remembers its program; the same node again does nothing.
    void replaceStencilNode(Node* stencil);
    void setStencil(Node* stencil) { replaceStencilNode(stencil); }

    // Stencil pixels with alpha at most the threshold do not count as drawn;
    // 1 (the default) counts every pixel the stencil covers. Going back to 1
    // puts back the stencil's own program.
    void setStencilAlphaCutoff(float threshold);
    void setAlphaThreshold(float threshold) { setStencilAlphaCutoff(threshold); }
    float getAlphaThreshold() const;
    void setInvertedFlag(bool inverted);
    void setInverted(bool inverted) { setInvertedFlag(inverted); }
    bool isInverted() const;

protected:
    ClippingNode();

    Node* _stencil = nullptr;                 // retained
    GLProgram* _originalStencilProgram = nullptr;  // not retained
    StencilStateManager* _stencilStateManager = nullptr;  // owned
    GroupCommand _groupCommand;
    CustomCommand _beforeVisitCmd;
    CustomCommand _afterDrawStencilCmd;
    CustomCommand _afterVisitCmd;
    bool _loggedMissingStencil = false;

private:
    ClippingNode(const ClippingNode&) = delete;
    ClippingNode& operator=(const ClippingNode&) = delete;
};

}  // namespace mosaic
