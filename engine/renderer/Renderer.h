// The renderer: turns the render commands that nodes queue while they are
// visited into GL ES 2 draw calls. Each render sorts the queues by global
// order, walks five sub-queues with their own depth, blend and cull state,
// and merges consecutive triangle commands of one material into one
// glDrawElements over a shared vertex and index buffer; nested queues
// (clipping groups) are drawn where their group command sits. The GL states
// it changes are put back when a render ends. One per director.
// Engine thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/Geometry.h"
#include "core/Mat4.h"
#include "renderer/GL.h"
#include "renderer/RenderQueue.h"
#include "renderer/TrianglesCommand.h"
#include "renderer/Types.h"

namespace mosaic {

class Camera;
class GroupCommandManager;
class MeshCommand;
class RenderCommand;

class Renderer {
public:
    // Sizes of the shared batch buffers: 65,536 vertices and 98,304 16-bit
    // indices. A triangles command must fit in them on its own.
    static constexpr int VBO_SIZE = 65536;
    static constexpr int INDEX_VBO_SIZE = VBO_SIZE * 6 / 4;
    static constexpr int BATCH_TABLE_INITIAL_CAPACITY = 500;

    Renderer();
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Called once, when the director receives its GL view: creates the GL
    // buffers. render draws nothing before it.
    void initBatchBuffers();

    // Into the queue on top of the group stack. Not while render runs.
    void addCommand(RenderCommand* command) { _renderGroups[_groupStack.back()].add(command); }
    void pushGroup(int renderQueueID);
    void popGroup();
    // A new empty queue; its id. Only the group command manager asks.
    int createRenderQueue();

    // Draws and empties everything queued; the queues themselves stay.
    void render();
    // Clears the colour and depth buffers with the clear colour.
    void clear();
    void setClearColor(const Color4F& color) { _clearColor = color; }
    const Color4F& getClearColor() const { return _clearColor; }
    // Depth testing of the 2D sub-queues (off by default).
    void setDepthTest(bool enable);
    bool isDepthTest2D() const { return _isDepthTestFor2D; }

    // Whether a node of the given content size under the model-view matrix
    // can be seen through the running scene's default camera; always true
    // while another camera (or none) is visiting. The camera's view and the
    // visible rectangle are taken once per camera pass (the pass draws with
    // the view-projection loaded at its start) and dropped by render.
    bool checkVisibility(const Mat4& transform, const Size& size);
    // The same for a quad already in world space (a sprite's), from the
    // bounding box of its corners, which is what can be seen of it; through
    // checkVisibility when the quad does not lie at one depth or the camera
    // is turned other than about its own axis.
    bool checkQuadVisibility(const QuadPosColorTex& quad, const Mat4& transform, const Size& size);
    // Whether the camera is the one this pass culls for (the running
    // scene's default camera), as far as checkVisibility has seen it in the
    // pass: false until it has been asked.
    bool isCullingCamera(const Camera* camera) const { return _cullingView.culls && camera == _cullingView.camera; }

    // Statistics: every draw path adds what it drew; the director resets
    // them before visiting the scene.
    std::size_t getDrawnBatches() const { return _drawnBatches; }
    void setDrawnBatches(std::size_t count) { _drawnBatches = count; }
    void addDrawnBatches(std::size_t count) { _drawnBatches += count; }
    std::size_t getDrawnVertices() const { return _drawnVertices; }
    void setDrawnVertices(std::size_t count) { _drawnVertices = count; }
    void addDrawnVertices(std::size_t count) { _drawnVertices += count; }

    GroupCommandManager* getGroupCommandManager() const { return _groupCommandManager; }

    // Points attributes 0 (position), 1 (colour) and 2 (texture coordinate)
    // at VertexPosColorTex records in the bound GL_ARRAY_BUFFER (stride 24);
    // the batch buffers and texture atlases are drawn with this binding.
    static void setVertexPosColorTexPointers();

    // Whether the batch buffers and texture atlases draw through a vertex
    // array object, and whether they also fill their vertex buffer by
    // mapping it (which is done only together with a vertex array object).
    static bool usesVertexArrayObjects();
    static bool usesMappedBuffers();
    // A new vertex array object over the two buffers: attributes 0-2 enabled
    // and pointed at vertexBuffer as setVertexPosColorTexPointers does, and
    // indexBuffer filled with indexBytes of indices. Leaves nothing bound.
    static GLuint makeVertexPosColorTexArray(GLuint vertexBuffer, GLuint indexBuffer, const GLushort* indices,
                                             GLsizeiptr indexBytes);
    // Gives the bound GL_ARRAY_BUFFER fresh storage of storageBytes (so the
    // driver need not wait for draws that still read the old one) and fills
    // its first usedBytes from data: through a mapping, or when the driver
    // gives none, through BufferSubData.
    static void refillVertexBuffer(GLsizeiptr storageBytes, const void* data, GLsizeiptr usedBytes, GLenum usage);

    // out[i] = in[i] with its position through the model-view matrix: how
    // batched vertices reach world space. out must not overlap in.
    static void transformVertices(const VertexPosColorTex* in, int count, const Mat4& modelView,
                                  VertexPosColorTex* out);

    // One more draw call of that many vertices in the statistics of the
    // director's renderer: how draw paths outside the renderer (atlases,
    // primitives, meshes, stencil clears, custom drawing) count themselves.
    static void countDrawCall(std::size_t vertices);

private:
    struct TriangleBatch {
        TrianglesCommand* cmd;
        int indicesToDraw;
        int offset;  // in indices
    };

    void setupBatchBuffers();
    void takeCullingView(Camera* camera);
    // Whether the camera being visited culls at all; takes its view for the
    // pass when it is new.
    bool cullsForVisitingCamera();
    void takeWorldRect(float z);
    void drawQueue(int renderQueueID);
    void executeCommand(RenderCommand* command);
    void processTrianglesCommand(TrianglesCommand* command);
    // Appends the quads from commands[first] on that join the open batch;
    // the index of the first command it left.
    std::size_t appendQuadRun(const std::vector<RenderCommand*>& commands, std::size_t first);
    void processMeshCommand(MeshCommand* command);
    void flushBatches();
    void drawBatches();
    void appendTriangles(const TrianglesCommand* command);
    static void appendQuad(const TrianglesCommand::Triangles& triangles, VertexPosColorTex* verts, GLushort* indices,
                           std::uint64_t headOffset, std::uint32_t tailOffset);
    void uploadBatches();
    void endMeshBatch();
    void clearQueues();
    void apply2DState();
    void applyOpaque3DState();
    void applyTransparent3DState();

    Color4F _clearColor = Color4F::BLACK;
    std::vector<int> _groupStack;
    std::vector<RenderQueue> _renderGroups;
    MeshCommand* _lastBatchedMeshCommand = nullptr;
    std::unique_ptr<VertexPosColorTex[]> _verts;
    std::unique_ptr<GLushort[]> _indices;
    // What the index buffer holds in GL: the indices of a 2D scene are the
    // same each frame, so they are uploaded only when more are needed or
    // they differ.
    std::unique_ptr<GLushort[]> _uploadedIndices;
    int _uploadedIndexCount = 0;
    GLuint _vao = 0;
    GLuint _buffersVBO[2] = {0, 0};  // 0: vertices, 1: indices
    // Batches of the commands copied into the buffers since the last flush.
    std::vector<TriangleBatch> _triBatchesToDraw;
    // Whether the next command may join the last batch, and its material.
    bool _batchJoinable = false;
    std::uint32_t _batchMaterial = 0;
    int _filledVertex = 0;
    int _filledIndex = 0;
    bool _glViewAssigned = false;
    // The surface has a stencil buffer: the frame clear takes it along, as
    // clearing depth alone out of a packed depth-stencil buffer is a slow
    // masked path in the driver.
    bool _clearsStencil = false;
    std::size_t _drawnBatches = 0;
    std::size_t _drawnVertices = 0;
    bool _isDepthTestFor2D = false;
    GroupCommandManager* _groupCommandManager = nullptr;

    // What checkVisibility needs of the visiting camera, kept for the pass.
    struct CullingView {
        Camera* camera = nullptr;  // the camera it was taken from; null: none yet
        bool culls = false;            // the running scene's default camera
        Mat4 viewProjection;
        Size windowSize;
        Rect visibleRect;
        // The view keeps screen x to world x and y to y at each depth.
        bool upright = false;
        // The visible rectangle in the world at one depth, for an upright
        // view: taken when a quad at another depth asks.
        Rect worldRect;
        float worldRectZ = 0.0f;
        bool worldRectValid = false;
    };
    CullingView _cullingView;
};

}  // namespace mosaic
