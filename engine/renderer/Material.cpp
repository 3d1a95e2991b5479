// Materials, techniques and passes.
#include "renderer/Material.h"

#include "core/Node.h"
#include "renderer/GLProgramState.h"
#include "renderer/VertexAttribBinding.h"

namespace mosaic {

namespace {

// Swaps the counted reference held in a field. The new object is retained before the old one is
// released, so storing the object the field already holds cannot drop its count to zero in
// between. Either side may be null.
template <class T>
void replaceRetained(T*& field, T* value) {
    if (value) {
        value->retain();
    }
    if (field) {
        field->release();
    }
    field = value;
}

}  // namespace

// --- Pass ---

Pass* Pass::createWithGLProgramState(Technique* technique, GLProgramState* programState) {
    auto* pass = new Pass();
    pass->setParent(technique);
    pass->setGLProgramState(programState);
    // Gives up the reference from new, so a caller that keeps the pass must retain it, as addPass
    // does. Setting the parent above does not put the pass in the technique's list.
    pass->autorelease();
    return pass;
}

Pass::~Pass() {
    // The cast lets the template deduce its type, which a bare nullptr would not allow.
    replaceRetained(_glProgramState, static_cast<GLProgramState*>(nullptr));
    replaceRetained(_vertexAttribBinding, static_cast<VertexAttribBinding*>(nullptr));
}

void Pass::setGLProgramState(GLProgramState* programState) { replaceRetained(_glProgramState, programState); }

void Pass::setVertexAttribBinding(VertexAttribBinding* binding) { replaceRetained(_vertexAttribBinding, binding); }

// Climbs two levels, pass to technique to material. A missing parent at either level gives null,
// and so does a material without a target.
Node* Pass::targetNode() const {
    RenderState* technique = getParent();
    auto* material = technique ? dynamic_cast<Material*>(technique->getParent()) : nullptr;
    return material ? material->getTarget() : nullptr;
}

void Pass::bind(const Mat4& modelView, bool bindAttributes) {
    if (bindAttributes && _vertexAttribBinding) {
        _vertexAttribBinding->bind();
    }
    // The pass's own program state wins over the target node's. With neither, no program is
    // applied, but the render states below are still bound.
    GLProgramState* state = _glProgramState;
    if (!state) {
        Node* target = targetNode();
        state = target ? target->getGLProgramState() : nullptr;
    }
    if (state) {
        state->applyGLProgram(modelView);
        state->applyUniforms();
    }
    RenderState::bind(this);
}

void Pass::unbind() {
    StateBlock::restore(0);
    if (_vertexAttribBinding) {
        _vertexAttribBinding->unbind();
    }
}

// --- Technique ---

Technique* Technique::create(Material* material, const std::string& name) {
    auto* technique = new Technique();
    technique->_name = name;
    technique->setParent(material);
    technique->autorelease();
    return technique;
}

void Technique::addPass(Pass* pass) {
    pass->setParent(this);
    _passes.pushBack(pass);
}

// --- Material ---

Material* Material::create() {
    auto* material = new Material();
    material->autorelease();
    return material;
}

void Material::addTechnique(Technique* technique) {
    technique->setParent(this);
    _techniques.pushBack(technique);
    if (!_currentTechnique) {
        _currentTechnique = technique;
    }
}

void Material::setTechnique(const std::string& name) {
    for (Technique* technique : _techniques) {
        if (technique->getName() == name) {
            // The first technique with a matching name wins. The pointer is not retained here; the
            // list keeps the technique alive.
            _currentTechnique = technique;
            return;
        }
    }
}

}  // namespace mosaic
