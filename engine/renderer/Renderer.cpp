// The renderer: queues, the per-sub-queue GL state, triangle batching over
// the shared buffers, and the visibility test.
#include "renderer/Renderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/Configuration.h"
#include "core/Director.h"
#include "core/Log.h"
#include "core/MatrixKernels.h"
#include "nodes/Camera.h"
#include "nodes/Scene.h"
#include "renderer/BatchCommand.h"
#include "renderer/CustomCommand.h"
#include "renderer/GLStateCache.h"
#include "renderer/GroupCommand.h"
#include "renderer/MeshCommand.h"
#include "renderer/PrimitiveCommand.h"
#include "renderer/RenderState.h"
#include "renderer/TrianglesCommand.h"

namespace mosaic {

namespace {


// The renderer changes depth and cull state directly; the default state
// block must keep describing GL (the state cache records blending).
void recordDepthAndCull(bool depthTest, bool depthWrite, bool cullFace) {
    if (RenderState::StateBlock* mirror = RenderState::StateBlock::getDefault()) {
        mirror->setDepthTest(depthTest);
        mirror->setDepthWrite(depthWrite);
        mirror->setCullFace(cullFace);
    }
}

// Blending goes through the state cache so that it keeps telling the truth;
// when it is on already, whatever factors are set stay.
void setBlendEnabled(bool enabled) {
    if (!enabled) {
        GLStateCache::setBlendFactors(GL_ONE, GL_ZERO);
    } else if (!gl::IsEnabled(GL_BLEND)) {
        GLStateCache::setBlendFactors(BlendFunc::ALPHA_PREMULTIPLIED.src, BlendFunc::ALPHA_PREMULTIPLIED.dst);
    }
}

const RenderQueue::QueueGroup DRAW_ORDER[] = {RenderQueue::NEGATIVE_Z, RenderQueue::OPAQUE_3D,
                                              RenderQueue::TRANSPARENT_3D, RenderQueue::ZERO_Z,
                                              RenderQueue::POSITIVE_Z};

}  // namespace

Renderer::Renderer()
    : _groupStack{0},
      _renderGroups(1),
      _verts(new VertexPosColorTex[VBO_SIZE]()),
      _indices(new GLushort[INDEX_VBO_SIZE]()),
      _uploadedIndices(new GLushort[INDEX_VBO_SIZE]()),
      _groupCommandManager(new GroupCommandManager(this)) {
    _triBatchesToDraw.reserve(BATCH_TABLE_INITIAL_CAPACITY);
}

Renderer::~Renderer() {
    _renderGroups.clear();
    _groupCommandManager->forgetRenderer();
    _groupCommandManager->release();
    if (!_glViewAssigned) {
        return;
    }
    gl::DeleteBuffers(2, _buffersVBO);
    if (usesVertexArrayObjects()) {
        gl::DeleteVertexArraysOES(1, &_vao);
        GLStateCache::bindVertexArray(0);
    }
}

void Renderer::countDrawCall(std::size_t vertices) {
    if (Renderer* renderer = Director::getInstance()->getRenderer()) {
        renderer->addDrawnBatches(1);
        renderer->addDrawnVertices(vertices);
    }
}

// --- Set-up ---

void Renderer::initBatchBuffers() {
    if (_glViewAssigned) {
        return;
    }
    setupBatchBuffers();
    GLint stencilBits = 0;
    gl::GetIntegerv(GL_STENCIL_BITS, &stencilBits);
    _clearsStencil = stencilBits > 0;
    _glViewAssigned = true;
}

void Renderer::setVertexPosColorTexPointers() {
    const auto stride = static_cast<GLsizei>(sizeof(VertexPosColorTex));
    gl::VertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride,
                            reinterpret_cast<const void*>(offsetof(VertexPosColorTex, vertices)));
    gl::VertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                            reinterpret_cast<const void*>(offsetof(VertexPosColorTex, colors)));
    gl::VertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride,
                            reinterpret_cast<const void*>(offsetof(VertexPosColorTex, texCoords)));
}

bool Renderer::usesVertexArrayObjects() {
    Configuration* configuration = Configuration::getInstance();
    return configuration && configuration->supportsVertexArrayObject();
}

bool Renderer::usesMappedBuffers() {
    Configuration* configuration = Configuration::getInstance();
    return configuration && configuration->supportsVertexArrayObject() && configuration->supportsMapBuffer();
}

GLuint Renderer::makeVertexPosColorTexArray(GLuint vertexBuffer, GLuint indexBuffer, const GLushort* indices,
                                            GLsizeiptr indexBytes) {
    GLuint vao = 0;
    gl::GenVertexArraysOES(1, &vao);
    GLStateCache::bindVertexArray(vao);
    gl::BindBuffer(GL_ARRAY_BUFFER, vertexBuffer);
    // These enables belong to the vertex array object, not to the state
    // cache's mask (which describes vertex array 0).
    for (GLuint attribute = 0; attribute < 3; ++attribute) {
        gl::EnableVertexAttribArray(attribute);
    }
    setVertexPosColorTexPointers();
    gl::BindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer);
    gl::BufferData(GL_ELEMENT_ARRAY_BUFFER, indexBytes, indices, GL_STATIC_DRAW);
    GLStateCache::bindVertexArray(0);
    gl::BindBuffer(GL_ARRAY_BUFFER, 0);
    gl::BindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    return vao;
}

void Renderer::refillVertexBuffer(GLsizeiptr storageBytes, const void* data, GLsizeiptr usedBytes, GLenum usage) {
    gl::BufferData(GL_ARRAY_BUFFER, storageBytes, nullptr, usage);
    if (void* mapped = gl::MapBufferOES(GL_ARRAY_BUFFER, GL_WRITE_ONLY_OES)) {
        std::memcpy(mapped, data, static_cast<std::size_t>(usedBytes));
        gl::UnmapBufferOES(GL_ARRAY_BUFFER);
    } else {
        gl::BufferSubData(GL_ARRAY_BUFFER, 0, usedBytes, data);
    }
}

void Renderer::setupBatchBuffers() {
    _uploadedIndexCount = 0;
    gl::GenBuffers(2, _buffersVBO);
    if (usesVertexArrayObjects()) {
        // The vertex buffer gets its storage at each upload.
        _vao = makeVertexPosColorTexArray(_buffersVBO[0], _buffersVBO[1], _indices.get(),
                                          sizeof(GLushort) * INDEX_VBO_SIZE);
    }
}

// --- Queuing ---

void Renderer::pushGroup(int renderQueueID) {
    if (renderQueueID < 0 || renderQueueID >= static_cast<int>(_renderGroups.size())) {
        log("Renderer::pushGroup error: there is no render queue %d", renderQueueID);
        return;
    }
    _groupStack.push_back(renderQueueID);
}

void Renderer::popGroup() {
    // The main queue stays at the bottom whatever the callers do.
    if (_groupStack.size() > 1) {
        _groupStack.pop_back();
    }
}

int Renderer::createRenderQueue() {
    _renderGroups.emplace_back();
    return static_cast<int>(_renderGroups.size()) - 1;
}

// --- Frame ---

void Renderer::clear() {
    if (!_glViewAssigned) {
        return;
    }
    gl::DepthMask(GL_TRUE);
    gl::ClearColor(_clearColor.r, _clearColor.g, _clearColor.b, _clearColor.a);
    // Stencil clipping clears its own bits before use, so whatever the
    // stencil holds at the start of a frame is of no concern to it.
    gl::Clear(_clearsStencil ? GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT
                             : GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    gl::DepthMask(GL_FALSE);
    if (RenderState::StateBlock* mirror = RenderState::StateBlock::getDefault()) {
        mirror->setDepthWrite(false);
    }
}

void Renderer::setDepthTest(bool enable) {
    RenderState::StateBlock* mirror = RenderState::StateBlock::getDefault();
    if (enable) {
        gl::ClearDepthf(1.0f);
        gl::Enable(GL_DEPTH_TEST);
        gl::DepthFunc(GL_LEQUAL);
        if (mirror) {
            mirror->setDepthTest(true);
            mirror->setDepthFunction(GL_LEQUAL);
        }
    } else {
        gl::Disable(GL_DEPTH_TEST);
        if (mirror) {
            mirror->setDepthTest(false);
        }
    }
    _isDepthTestFor2D = enable;
}

void Renderer::render() {
    if (_glViewAssigned) {
        for (RenderQueue& queue : _renderGroups) {
            queue.sortCommands();
        }
        drawQueue(0);
    }
    clearQueues();
}

void Renderer::clearQueues() {
    for (RenderQueue& queue : _renderGroups) {
        queue.clear();
    }
    _cullingView.camera = nullptr;
    _triBatchesToDraw.clear();
    _batchJoinable = false;
    _filledVertex = 0;
    _filledIndex = 0;
    _lastBatchedMeshCommand = nullptr;
}

void Renderer::apply2DState() {
    if (_isDepthTestFor2D) {
        gl::Enable(GL_DEPTH_TEST);
        gl::DepthMask(GL_TRUE);
    } else {
        gl::Disable(GL_DEPTH_TEST);
        gl::DepthMask(GL_FALSE);
    }
    gl::Disable(GL_CULL_FACE);
    setBlendEnabled(true);
    recordDepthAndCull(_isDepthTestFor2D, _isDepthTestFor2D, false);
}

void Renderer::applyOpaque3DState() {
    gl::Enable(GL_DEPTH_TEST);
    gl::DepthMask(GL_TRUE);
    gl::Enable(GL_CULL_FACE);
    setBlendEnabled(false);
    recordDepthAndCull(true, true, true);
}

void Renderer::applyTransparent3DState() {
    gl::Enable(GL_DEPTH_TEST);
    gl::DepthMask(GL_FALSE);
    gl::Enable(GL_CULL_FACE);
    setBlendEnabled(true);
    recordDepthAndCull(true, false, true);
}

void Renderer::drawQueue(int renderQueueID) {
    _renderGroups[renderQueueID].saveGLState();
    for (RenderQueue::QueueGroup group : DRAW_ORDER) {
        if (_renderGroups[renderQueueID].getSubQueue(group).empty()) {
            continue;
        }
        switch (group) {
        case RenderQueue::OPAQUE_3D:
            applyOpaque3DState();
            break;
        case RenderQueue::TRANSPARENT_3D:
            applyTransparent3DState();
            break;
        default:
            apply2DState();
            break;
        }
        // Indexed, not iterated: a callback that makes a group command adds
        // a queue and may move the queue array.
        for (std::size_t i = 0; i < _renderGroups[renderQueueID].getSubQueue(group).size(); ++i) {
            executeCommand(_renderGroups[renderQueueID].getSubQueue(group)[i]);
            // Quads that join the batch just opened need no callbacks, so
            // the queue cannot change under them.
            if (_batchJoinable) i = appendQuadRun(_renderGroups[renderQueueID].getSubQueue(group), i + 1) - 1;
        }
        flushBatches();
    }
    _renderGroups[renderQueueID].restoreGLState();
}

void Renderer::executeCommand(RenderCommand* command) {
    switch (command->getType()) {
    case RenderCommand::Type::TRIANGLES:
        processTrianglesCommand(static_cast<TrianglesCommand*>(command));
        break;
    case RenderCommand::Type::MESH:
        processMeshCommand(static_cast<MeshCommand*>(command));
        break;
    case RenderCommand::Type::GROUP: {
        flushBatches();
        const int id = static_cast<GroupCommand*>(command)->getRenderQueueID();
        // Queue 0 is never a group's: a group that got no queue draws nothing.
        if (id > 0 && id < static_cast<int>(_renderGroups.size())) {
            drawQueue(id);
        }
        break;
    }
    case RenderCommand::Type::CUSTOM:
        flushBatches();
        static_cast<CustomCommand*>(command)->execute();
        break;
    case RenderCommand::Type::BATCH:
        flushBatches();
        static_cast<BatchCommand*>(command)->execute();
        break;
    case RenderCommand::Type::PRIMITIVE:
        flushBatches();
        static_cast<PrimitiveCommand*>(command)->execute();
        break;
    default:
        break;
    }
}

// --- Batching ---

std::size_t Renderer::appendQuadRun(const std::vector<RenderCommand*>& commands, std::size_t first) {
    // A sprite's quad in world space that joins the open batch is what
    // nearly every command of a 2D scene is: the run of them is copied with
    // the batch's state held in locals.
    const std::size_t end = commands.size();
    std::size_t i = first;
    if (i == end || _lastBatchedMeshCommand) {
        return i;
    }
    const std::uint32_t material = _batchMaterial;
    // Quads that still fit in both buffers.
    const std::size_t room = std::min(static_cast<std::size_t>((VBO_SIZE - _filledVertex) / 4),
                                      static_cast<std::size_t>((INDEX_VBO_SIZE - _filledIndex) / 6));
    const std::size_t last = std::min(end, first + room);
    VertexPosColorTex* verts = _verts.get() + _filledVertex;
    GLushort* indices = _indices.get() + _filledIndex;
    // The offsets of the indices in four and two lanes (see appendQuad).
    std::uint64_t headOffset = static_cast<std::uint64_t>(_filledVertex) * 0x0001000100010001ULL;
    std::uint32_t tailOffset = static_cast<std::uint32_t>(_filledVertex) * 0x00010001U;
    RenderCommand* const* queued = commands.data();
    TrianglesCommand* lastCommand = nullptr;
    for (; i < last; ++i) {
        RenderCommand* command = queued[i];
        if (command->getType() != RenderCommand::Type::TRIANGLES) {
            break;
        }
        auto* triangles = static_cast<TrianglesCommand*>(command);
        if (!triangles->isStandaloneQuadOf(material)) {
            break;
        }
        appendQuad(triangles->getTriangles(), verts, indices, headOffset, tailOffset);
        headOffset += 4 * 0x0001000100010001ULL;
        tailOffset += 4 * 0x00010001U;
        verts += 4;
        indices += 6;
        lastCommand = triangles;
    }
    if (lastCommand) {
        const auto count = static_cast<int>(i - first);
        TriangleBatch& batch = _triBatchesToDraw.back();
        batch.indicesToDraw += count * 6;
        // The batch's matrix upload uses its last command.
        batch.cmd = lastCommand;
        _filledVertex += count * 4;
        _filledIndex += count * 6;
    }
    return i;
}

void Renderer::processTrianglesCommand(TrianglesCommand* command) {
    if (_lastBatchedMeshCommand) {
        endMeshBatch();
    }
    const TrianglesCommand::Triangles& triangles = command->getTriangles();
    const int indexCount = triangles.indexCount;
    const bool batchable = !command->isSkipBatching();
    // Empty geometry (including geometry its init refused) draws nothing and
    // must not split a batch.
    if (indexCount == 0) {
        return;
    }
    if (_filledVertex + triangles.vertCount > VBO_SIZE || _filledIndex + indexCount > INDEX_VBO_SIZE) {
        drawBatches();
    }
    // Copied into the batch buffers at once: one pass over the commands
    // instead of a list of them walked again at the flush.
    const int offset = _filledIndex;
    appendTriangles(command);
    if (batchable && _batchJoinable && command->getMaterialID() == _batchMaterial) {
        TriangleBatch& batch = _triBatchesToDraw.back();
        batch.indicesToDraw += indexCount;
        batch.cmd = command;
    } else {
        _triBatchesToDraw.push_back(TriangleBatch{command, indexCount, offset});
    }
    // A command that skips batching lets no later command join it.
    _batchJoinable = batchable;
    _batchMaterial = command->getMaterialID();
}

void Renderer::processMeshCommand(MeshCommand* command) {
    drawBatches();
    if (!command->isSkipBatching() && _lastBatchedMeshCommand &&
        _lastBatchedMeshCommand->getMaterialID() == command->getMaterialID()) {
        command->batchDraw();
        return;
    }
    endMeshBatch();
    if (command->isSkipBatching()) {
        command->execute();
    } else {
        command->preBatchDraw();
        command->batchDraw();
        _lastBatchedMeshCommand = command;
    }
}

void Renderer::endMeshBatch() {
    if (_lastBatchedMeshCommand) {
        _lastBatchedMeshCommand->postBatchDraw();
        _lastBatchedMeshCommand = nullptr;
    }
}

void Renderer::flushBatches() {
    drawBatches();
    endMeshBatch();
}

// World positions in the buffer let commands with different matrices share
// one draw call.
void Renderer::transformVertices(const VertexPosColorTex* in, int count, const Mat4& modelView,
                                 VertexPosColorTex* out) {
    // A local matrix: the compiler may then keep it in registers, as no
    // store into the buffer can change it.
    const Mat4 m = modelView;
    for (int i = 0; i < count; ++i) {
        const Vec3& p = in[i].vertices;
        MatrixKernels::transformComponents(m.m, p.x, p.y, p.z, 1.0f, &out[i].vertices.x);
        out[i].colors = in[i].colors;
        out[i].texCoords = in[i].texCoords;
    }
}

namespace {

// A memcpy of four vertices (the #else branch), 96 bytes: in six 16-byte
// moves where the compiler would otherwise pick a string instruction that
// repeats per word. Types.h asserts the 96 bytes; a vertex layout that
// changes size must change this copy with it.
inline void copyQuadVertices(const VertexPosColorTex* in, VertexPosColorTex* out) {
#if defined(__SSE2__)
    const auto* from = reinterpret_cast<const __m128i*>(in);
    auto* to = reinterpret_cast<__m128i*>(out);
    const __m128i a = _mm_loadu_si128(from), b = _mm_loadu_si128(from + 1), c = _mm_loadu_si128(from + 2);
    const __m128i d = _mm_loadu_si128(from + 3), e = _mm_loadu_si128(from + 4), f = _mm_loadu_si128(from + 5);
    _mm_storeu_si128(to, a);
    _mm_storeu_si128(to + 1, b);
    _mm_storeu_si128(to + 2, c);
    _mm_storeu_si128(to + 3, d);
    _mm_storeu_si128(to + 4, e);
    _mm_storeu_si128(to + 5, f);
#else
    std::memcpy(out, in, sizeof(VertexPosColorTex) * 4);
#endif
}

}  // namespace

inline void Renderer::appendQuad(const TrianglesCommand::Triangles& triangles, VertexPosColorTex* verts,
                                 GLushort* indices, std::uint64_t headOffset, std::uint32_t tailOffset) {
    copyQuadVertices(triangles.verts, verts);
    // The six indices are offset by the quad's first vertex four lanes and
    // two lanes at a time: the offsets hold it in every 16-bit lane. (No
    // lane can carry into the next: the buffer holds at most 65,536
    // vertices and a quad's indices are below 4.)
    std::uint64_t head;
    std::uint32_t tail;
    std::memcpy(&head, triangles.indices, sizeof(head));
    std::memcpy(&tail, triangles.indices + 4, sizeof(tail));
    head += headOffset;
    tail += tailOffset;
    std::memcpy(indices, &head, sizeof(head));
    std::memcpy(indices + 4, &tail, sizeof(tail));
}

// The general path (the loop below) copies or transforms the vertices and
// adds the batch's first vertex to each index. A quad whose vertices are
// already transformed (what Sprite hands over) takes appendQuad, which does
// the same with one copy and two packed additions; it relies on the vertex
// buffer never holding more than 65,536 vertices (flush before that).
inline void Renderer::appendTriangles(const TrianglesCommand* command) {
    const TrianglesCommand::Triangles& triangles = command->getTriangles();
    if (triangles.vertCount == 4 && triangles.indexCount == 6 && command->areVerticesTransformed()) {
        const auto base = static_cast<std::uint32_t>(_filledVertex);
        appendQuad(triangles, _verts.get() + _filledVertex, _indices.get() + _filledIndex,
                   base * 0x0001000100010001ULL, base * 0x00010001U);
        _filledVertex += 4;
        _filledIndex += 6;
        return;
    }
    VertexPosColorTex* out = _verts.get() + _filledVertex;
    const int vertCount = triangles.vertCount;
    const int indexCount = triangles.indexCount;
    GLushort* indices = _indices.get() + _filledIndex;
    const unsigned short* source = triangles.indices;
    const auto base = static_cast<GLushort>(_filledVertex);
    if (command->areVerticesTransformed()) {
        std::memcpy(out, triangles.verts, sizeof(VertexPosColorTex) * vertCount);
    } else {
        transformVertices(triangles.verts, vertCount, command->getModelView(), out);
    }
    for (int i = 0; i < indexCount; ++i) {
        indices[i] = static_cast<GLushort>(source[i] + base);
    }
    _filledVertex += vertCount;
    _filledIndex += indexCount;
}

void Renderer::drawBatches() {
    if (_triBatchesToDraw.empty()) {
        return;
    }
    uploadBatches();
    const bool vertexArray = usesMappedBuffers();
    for (const TriangleBatch& batch : _triBatchesToDraw) {
        batch.cmd->useMaterial();
        if (vertexArray) {
            // A program state with attributes of its own unbinds any vertex
            // array object while applying them.
            GLStateCache::bindVertexArray(_vao);
        }
        gl::DrawElements(GL_TRIANGLES, batch.indicesToDraw, GL_UNSIGNED_SHORT,
                         reinterpret_cast<const void*>(sizeof(GLushort) * batch.offset));
        _drawnBatches += 1;
        _drawnVertices += static_cast<std::size_t>(batch.indicesToDraw);
    }
    if (vertexArray) {
        GLStateCache::bindVertexArray(0);
    } else {
        gl::BindBuffer(GL_ARRAY_BUFFER, 0);
        gl::BindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    }
    _triBatchesToDraw.clear();
    _batchJoinable = false;
    _filledVertex = 0;
    _filledIndex = 0;
}

void Renderer::uploadBatches() {
    const auto vertexBytes = static_cast<GLsizeiptr>(sizeof(VertexPosColorTex) * _filledVertex);
    if (usesMappedBuffers()) {
        GLStateCache::bindVertexArray(_vao);
        gl::BindBuffer(GL_ARRAY_BUFFER, _buffersVBO[0]);
        refillVertexBuffer(vertexBytes, _verts.get(), vertexBytes, GL_STATIC_DRAW);
        gl::BindBuffer(GL_ARRAY_BUFFER, 0);
    } else {
        gl::BindBuffer(GL_ARRAY_BUFFER, _buffersVBO[0]);
        gl::BufferData(GL_ARRAY_BUFFER, vertexBytes, _verts.get(), GL_DYNAMIC_DRAW);
        GLStateCache::setVertexAttribMask(GLStateCache::VERTEX_ATTRIB_FLAG_POS_COLOR_TEX);
        setVertexPosColorTexPointers();
    }
    gl::BindBuffer(GL_ELEMENT_ARRAY_BUFFER, _buffersVBO[1]);
    // Comparing costs far less than the driver's copy of the same bytes.
    const std::size_t indexBytes = sizeof(GLushort) * static_cast<std::size_t>(_filledIndex);
    if (_filledIndex > _uploadedIndexCount || std::memcmp(_indices.get(), _uploadedIndices.get(), indexBytes) != 0) {
        gl::BufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indexBytes), _indices.get(), GL_STATIC_DRAW);
        std::memcpy(_uploadedIndices.get(), _indices.get(), indexBytes);
        _uploadedIndexCount = _filledIndex;
    }
}

// --- Culling ---

void Renderer::takeCullingView(Camera* camera) {
    // Every sprite of a pass asks; the camera's view (which walks up its
    // ancestors) and the visible rectangle are worked out once for them all.
    Director* director = Director::getInstance();
    Scene* scene = director->getRunningScene();
    _cullingView.camera = camera;
    // Render textures and additional cameras are never culled.
    _cullingView.culls = scene && camera == scene->getDefaultCamera();
    if (_cullingView.culls) {
        _cullingView.viewProjection = camera->getViewProjectionMatrix();
        _cullingView.windowSize = director->getWindowSize();
        _cullingView.visibleRect = Rect(director->getVisibleOrigin(), director->getVisibleSize());
        // A camera looking straight down its z axis, not rolled: the screen
        // x then follows the world x alone (and y the y) at any one depth.
        const float* vp = _cullingView.viewProjection.m;
        _cullingView.upright = vp[1] == 0.0f && vp[3] == 0.0f && vp[4] == 0.0f && vp[7] == 0.0f && vp[0] != 0.0f &&
                               vp[5] != 0.0f;
        _cullingView.worldRectValid = false;
    }
}

bool Renderer::cullsForVisitingCamera() {
    Camera* camera = Camera::currentVisitingCamera();
    if (!camera) {
        return false;
    }
    if (_cullingView.camera != camera) {
        takeCullingView(camera);
    }
    return _cullingView.culls;
}

bool Renderer::checkQuadVisibility(const QuadPosColorTex& quad, const Mat4& transform, const Size& size) {
    if (!cullsForVisitingCamera()) {
        return true;
    }
    const float z = quad.bl.vertices.z;
    if (!_cullingView.upright || quad.br.vertices.z != z || quad.tl.vertices.z != z || quad.tr.vertices.z != z) {
        return checkVisibility(transform, size);
    }
    if (!_cullingView.worldRectValid || z != _cullingView.worldRectZ) {
        takeWorldRect(z);
    }
    // The quad's bounding box against the visible rectangle taken back to
    // the world at the quad's depth.
    const Vec3& a = quad.bl.vertices;
    const Vec3& b = quad.br.vertices;
    const Vec3& c = quad.tl.vertices;
    const Vec3& d = quad.tr.vertices;
    // Each side asks whether some corner is on the inner side of the edge,
    // which is the box's extreme there; a sprite in view is mostly decided
    // by its first corner.
    const Rect& world = _cullingView.worldRect;
    const float left = world.origin.x, right = left + world.size.width;
    const float bottom = world.origin.y, top = bottom + world.size.height;
    return (a.x >= left || b.x >= left || c.x >= left || d.x >= left) &&
           (a.x <= right || b.x <= right || c.x <= right || d.x <= right) &&
           (a.y >= bottom || b.y >= bottom || c.y >= bottom || d.y >= bottom) &&
           (a.y <= top || b.y <= top || c.y <= top || d.y <= top);
}

void Renderer::takeWorldRect(float z) {
    // Screen x = ((vp0 x + vp8 z + vp12) / w + 1) width / 2 with w = vp11 z
    // + vp15 for an upright view, solved for x at both edges (and y alike).
    const float* vp = _cullingView.viewProjection.m;
    const float w = vp[11] * z + vp[15];
    const Size& window = _cullingView.windowSize;
    const Rect& visible = _cullingView.visibleRect;
    auto toWorldX = [&](float screenX) {
        return ((screenX * 2.0f / window.width - 1.0f) * w - (vp[8] * z + vp[12])) / vp[0];
    };
    auto toWorldY = [&](float screenY) {
        return ((screenY * 2.0f / window.height - 1.0f) * w - (vp[9] * z + vp[13])) / vp[5];
    };
    const float x1 = toWorldX(visible.origin.x), x2 = toWorldX(visible.origin.x + visible.size.width);
    const float y1 = toWorldY(visible.origin.y), y2 = toWorldY(visible.origin.y + visible.size.height);
    // A mirroring view swaps the edges.
    _cullingView.worldRect = Rect(std::min(x1, x2), std::min(y1, y2), std::fabs(x2 - x1), std::fabs(y2 - y1));
    _cullingView.worldRectZ = z;
    _cullingView.worldRectValid = true;
}

bool Renderer::checkVisibility(const Mat4& transform, const Size& size) {
    if (!cullsForVisitingCamera()) {
        return true;
    }
    const float hSizeX = size.width / 2;
    const float hSizeY = size.height / 2;
    // The centre through the node's matrix and the camera's projection to
    // the screen (as Camera::projectToScreen does, with the view kept for
    // the pass), written out: the centre has no z and a w of 1, and the
    // clip z is not needed. The sums run in the order of the matrix
    // kernels, so the numbers are theirs.
    const float* m = transform.m;
    const float cx = (m[0] * hSizeX + m[4] * hSizeY) + m[12];
    const float cy = (m[1] * hSizeX + m[5] * hSizeY) + m[13];
    const float cz = (m[2] * hSizeX + m[6] * hSizeY) + m[14];
    const float* vp = _cullingView.viewProjection.m;
    const float clipX = ((vp[0] * cx + vp[4] * cy) + vp[8] * cz) + vp[12];
    const float clipY = ((vp[1] * cx + vp[5] * cy) + vp[9] * cz) + vp[13];
    const float clipW = ((vp[3] * cx + vp[7] * cy) + vp[11] * cz) + vp[15];
    const Size& window = _cullingView.windowSize;
    const float screenX = window.width * (clipX / clipW + 1.0f) * 0.5f;
    const float screenY = window.height * (clipY / clipW + 1.0f) * 0.5f;

    // Half extents of the transformed box, so a node is culled only when
    // none of it can reach the visible rectangle.
    // (max(|a + b|, |a - b|) is |a| + |b|, and rounds the same.)
    const float extentX = std::fabs(hSizeX * m[0]) + std::fabs(hSizeY * m[4]);
    const float extentY = std::fabs(hSizeX * m[1]) + std::fabs(hSizeY * m[5]);
    const Rect& visible = _cullingView.visibleRect;
    const float minX = visible.origin.x - extentX;
    const float minY = visible.origin.y - extentY;
    const float maxX = minX + (visible.size.width + extentX * 2);
    const float maxY = minY + (visible.size.height + extentY * 2);
    return screenX >= minX && screenX <= maxX && screenY >= minY && screenY <= maxY;
}

}  // namespace mosaic
