// Mesh commands.
#include "renderer/MeshCommand.h"

#include <xxhash.h>

#include <cstring>

#include "core/Configuration.h"
#include "core/RetainedSlot.h"
#include "renderer/GLProgramState.h"
#include "renderer/GLStateCache.h"
#include "renderer/Material.h"
#include "renderer/Renderer.h"

namespace mosaic {

// Deletes the vertex array object and drops the two retained references. The program state is left
// alone because the command holds no reference to it.
MeshCommand::~MeshCommand() {
    releaseVAO();
    setMaterial(nullptr);
    setStateBlock(nullptr);
}

void MeshCommand::setMaterial(Material* material) {
    setRetained(_material, material);
}

void MeshCommand::setStateBlock(RenderState::StateBlock* block) {
    setRetained(_stateBlock, block);
}

// Dropping any material from an earlier init matters, because the draw methods test the material
// first and would ignore the program state. initGeometry must come last: it hashes the fields set
// before it into the material id.
void MeshCommand::init(float globalOrder, GLuint textureID, GLProgramState* programState,
                       RenderState::StateBlock* stateBlock, GLuint vertexBuffer, GLuint indexBuffer,
                       GLenum primitive, GLenum indexFormat, int indexCount, const Mat4& modelView,
                       std::uint32_t flags) {
    RenderCommand::init(globalOrder, modelView, flags);
    setMaterial(nullptr);
    setStateBlock(stateBlock);
    _textureID = textureID;
    _glProgramState = programState;
    initGeometry(vertexBuffer, indexBuffer, primitive, indexFormat, indexCount, modelView);
}

// The mirror of the other form: state block, texture and program state are cleared, so leftovers
// from an earlier init cannot enter the material id.
void MeshCommand::init(float globalOrder, Material* material, GLuint vertexBuffer, GLuint indexBuffer,
                       GLenum primitive, GLenum indexFormat, int indexCount, const Mat4& modelView,
                       std::uint32_t flags) {
    RenderCommand::init(globalOrder, modelView, flags);
    setMaterial(material);
    setStateBlock(nullptr);
    _textureID = 0;
    _glProgramState = nullptr;
    initGeometry(vertexBuffer, indexBuffer, primitive, indexFormat, indexCount, modelView);
}

void MeshCommand::initGeometry(GLuint vertexBuffer, GLuint indexBuffer, GLenum primitive, GLenum indexFormat,
                               int indexCount, const Mat4& modelView) {
    _vertexBuffer = vertexBuffer;
    _indexBuffer = indexBuffer;
    _primitive = primitive;
    _indexFormat = indexFormat;
    _indexCount = indexCount;
    _mv = modelView;
    genMaterialID();
}

void MeshCommand::genMaterialID() {
    // Everything the shared set-up of a mesh batch binds takes part, the
    // buffers included: a batch binds them once for all its commands.
    struct {
        void* material;
        void* programState;
        void* stateBlock;
        GLuint textureID;
        GLuint vertexBuffer;
        GLuint indexBuffer;
        // Fills the struct to a multiple of eight bytes: with 8-byte pointers, 24 bytes of
        // pointers and four 4-byte fields make 40, with no padding at the end.
        std::uint32_t zero;
    } hashMe;
    // The hash reads raw bytes, so each one needs a known value, including this filler and any
    // padding; otherwise equal commands could get different ids.
    std::memset(&hashMe, 0, sizeof(hashMe));
    hashMe.material = _material;
    hashMe.programState = _glProgramState;
    hashMe.stateBlock = _stateBlock;
    hashMe.textureID = _textureID;
    hashMe.vertexBuffer = _vertexBuffer;
    hashMe.indexBuffer = _indexBuffer;
    // Pointers are hashed by address, not by content: two materials with equal settings still give
    // different input, and an id means nothing outside the current run.
    _materialID = XXH32(&hashMe, sizeof(hashMe), 0);
}

void MeshCommand::draw() {
    // With an element buffer bound, the last argument is a byte offset, so null means drawing from
    // the start of the index buffer.
    gl::DrawElements(_primitive, _indexCount, _indexFormat, nullptr);
    Renderer::countDrawCall(static_cast<std::size_t>(_indexCount));
}

void MeshCommand::drawPasses(bool bindAttributes) {
    Technique* technique = _material->getTechnique();
    if (!technique) {
        return;
    }
    // The geometry is drawn once per pass, in list order. Unbinding after each draw keeps one
    // pass's states from leaking into the next.
    for (Pass* pass : technique->getPasses()) {
        pass->bind(_mv, bindAttributes);
        draw();
        pass->unbind();
    }
}

void MeshCommand::preBatchDraw() {
    // With a material, the passes bind their own attributes in batchDraw, so there is nothing to
    // share here.
    if (_material || !_glProgramState) {
        return;
    }
    Configuration* configuration = Configuration::getInstance();
    // The vertex array object is built on the first batch that needs it and then kept. Without
    // support for it, the buffers and attributes are bound by hand for each batch.
    if (configuration && configuration->supportsVertexArrayObject() && !_vao) {
        buildVAO();
    }
    if (_vao) {
        GLStateCache::bindVertexArray(_vao);
    } else {
        // The vertex buffer has to be bound before the attributes are applied, since GL ties an
        // attribute pointer to the buffer bound at that moment.
        gl::BindBuffer(GL_ARRAY_BUFFER, _vertexBuffer);
        _glProgramState->applyAttributes(true);
        gl::BindBuffer(GL_ELEMENT_ARRAY_BUFFER, _indexBuffer);
    }
}

void MeshCommand::batchDraw() {
    if (_material) {
        drawPasses(true);
        return;
    }
    if (!_glProgramState) {
        return;
    }
    // Only what differs per command is set here, above all the model-view matrix; buffers and
    // attributes are still bound from preBatchDraw.
    _glProgramState->applyGLProgram(_mv);
    GLStateCache::bindTextureUnit0(_textureID);
    if (_stateBlock) {
        _stateBlock->bind();
    }
    draw();
}

void MeshCommand::postBatchDraw() {
    if (_material) {
        return;
    }
    // Makes the same choice as preBatchDraw, so that what was bound there is what gets unbound.
    if (_vao) {
        GLStateCache::bindVertexArray(0);
    } else {
        gl::BindBuffer(GL_ARRAY_BUFFER, 0);
        gl::BindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    }
    RenderState::StateBlock::restore(0);
}

void MeshCommand::execute() {
    gl::BindBuffer(GL_ARRAY_BUFFER, _vertexBuffer);
    gl::BindBuffer(GL_ELEMENT_ARRAY_BUFFER, _indexBuffer);
    if (_material) {
        drawPasses(true);
    } else if (_glProgramState) {
        // No preBatchDraw has run on this path, so the full apply is used instead of
        // applyGLProgram alone.
        _glProgramState->apply(_mv);
        GLStateCache::bindTextureUnit0(_textureID);
        if (_stateBlock) {
            _stateBlock->bind();
        }
        draw();
    }
    gl::BindBuffer(GL_ARRAY_BUFFER, 0);
    gl::BindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

void MeshCommand::buildVAO() {
    GLProgramState* state = _glProgramState;
    if (_material && _material->getTechnique() && !_material->getTechnique()->getPasses().empty()) {
        state = _material->getTechnique()->getPasses().at(0)->getGLProgramState();
    }
    if (!state) {
        return;
    }
    // Frees an earlier object first; generating into the field would otherwise overwrite its name
    // and leak it.
    releaseVAO();
    gl::GenVertexArraysOES(1, &_vao);
    GLStateCache::bindVertexArray(_vao);
    gl::BindBuffer(GL_ARRAY_BUFFER, _vertexBuffer);
    // Inside the vertex array object: not the state cache's mask.
    const std::uint32_t mask = state->getVertexAttribMask();
    // One bit per attribute index: a mask of 5 (binary 101) enables attributes 0 and 2.
    for (GLuint attribute = 0; attribute < 32; ++attribute) {
        if (mask & (1u << attribute)) {
            gl::EnableVertexAttribArray(attribute);
        }
    }
    state->applyAttributes(false);
    // The element buffer binding is stored in the vertex array object, so it is made while the
    // object is bound. The object must be unbound before the buffer is set to 0 below, or it would
    // record 0 and lose its indices.
    gl::BindBuffer(GL_ELEMENT_ARRAY_BUFFER, _indexBuffer);
    GLStateCache::bindVertexArray(0);
    gl::BindBuffer(GL_ARRAY_BUFFER, 0);
    gl::BindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

void MeshCommand::releaseVAO() {
    if (_vao) {
        gl::DeleteVertexArraysOES(1, &_vao);
        _vao = 0;
        // Going through the cache keeps it from treating the deleted name as still bound, which
        // matters because GL may hand the same name out again.
        GLStateCache::bindVertexArray(0);
    }
}

}  // namespace mosaic
