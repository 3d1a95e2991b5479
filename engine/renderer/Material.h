// Materials for mesh commands: a material holds techniques, a technique
// holds passes, and each pass is a render state with its own program state
// and vertex attribute binding; each level is the render-state parent of the
// level below. Nothing in the games builds materials; mesh commands bind
// and unbind passes when one is given. Engine thread only.
#pragma once

#include <string>

#include "core/Mat4.h"
#include "core/Vector.h"
#include "renderer/RenderState.h"

namespace mosaic {

class GLProgramState;
class Material;
class Node;
class Technique;
class VertexAttribBinding;

class Pass : public RenderState {
public:
    // Autoreleased; the technique becomes the parent.
    static Pass* createWithGLProgramState(Technique* technique, GLProgramState* programState);

    ~Pass() override;

    // Binds the attribute binding (when asked and present), applies the
    // program state (the pass's, else the material target node's) with the
    // model-view matrix, then the render states of the chain.
    void bind(const Mat4& modelView, bool bindAttributes = true);
    // Puts back every overridden state and unbinds the attribute binding.
    void unbind();

    GLProgramState* getGLProgramState() const { return _glProgramState; }
    // Both retained.
    void setGLProgramState(GLProgramState* programState);
    VertexAttribBinding* getVertexAttributeBinding() const { return _vertexAttribBinding; }
    void setVertexAttribBinding(VertexAttribBinding* binding);

private:
    Pass() = default;
    // The node of the material this pass belongs to, or null.
    Node* targetNode() const;

    GLProgramState* _glProgramState = nullptr;
    VertexAttribBinding* _vertexAttribBinding = nullptr;
};

class Technique : public RenderState {
public:
    // Autoreleased; the material becomes the parent.
    static Technique* create(Material* material, const std::string& name = "");

    // Retains the pass and becomes its parent.
    void addPass(Pass* pass);
    const Vector<Pass*>& getPasses() const { return _passes; }
    const std::string& getName() const { return _name; }

private:
    Technique() = default;

    std::string _name;
    Vector<Pass*> _passes;
};

class Material : public RenderState {
public:
    // Autoreleased.
    static Material* create();

    // Retains the technique and becomes its parent; the first one added is
    // the current one.
    void addTechnique(Technique* technique);
    Technique* getTechnique() const { return _currentTechnique; }
    // Nothing when no technique has that name.
    void setTechnique(const std::string& name);

    // The node that supplies a program state to passes without one (not
    // retained).
    Node* getTarget() const { return _target; }
    void setTarget(Node* target) { _target = target; }

private:
    Material() = default;

    Vector<Technique*> _techniques;
    Technique* _currentTechnique = nullptr;
    Node* _target = nullptr;
};

}  // namespace mosaic
