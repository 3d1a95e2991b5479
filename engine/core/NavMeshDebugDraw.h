// The navigation mesh's debug drawer: receives the Recast debug utilities'
// primitives (points, lines, triangles with packed colours) and draws them
// as one custom render command with the position-colour program. Points are
// kept but not drawn. Engine thread only.
#pragma once

#include <GLES2/gl2.h>

#include <DebugDraw.h>

#include <vector>

#include "renderer/CustomCommand.h"
#include "renderer/RenderState.h"

namespace mosaic {

class Renderer;

class NavMeshDebugDraw : public duDebugDraw {
public:
    struct V3F_C4F {
        float position[3];
        float color[4];
    };
    struct Primitive {
        GLenum type = GL_POINTS;
        bool depthMask = true;
        unsigned short start = 0;
        unsigned short end = 0;
        float size = 1.0f;
    };

    NavMeshDebugDraw();
    ~NavMeshDebugDraw() override;

    void depthMask(bool state) override { _currentDepthMask = state; }
    void texture(bool) override {}
    // Opens a primitive when none is open.
    void begin(duDebugDrawPrimitives prim, float size = 1.0f) override;
    // Appended only while a primitive is open; 0xAABBGGRR becomes (RR, GG, BB, AA) / 255.
    void vertex(const float* pos, unsigned int color) override;
    void vertex(const float x, const float y, const float z, unsigned int color) override;
    void vertex(const float* pos, unsigned int color, const float* uv) override;
    void vertex(const float x, const float y, const float z, unsigned int color, const float u,
                const float v) override;
    void end() override;

    void clear();
    void draw(Renderer* renderer);

    const std::vector<V3F_C4F>& getVertices() const { return _vertices; }
    const std::vector<Primitive>& getPrimitives() const { return _primitives; }

private:
    void drawImplementation();

    std::vector<V3F_C4F> _vertices;
    std::vector<Primitive> _primitives;
    bool _primitiveOpen = false;
    Primitive _currentPrimitive;
    bool _currentDepthMask = true;
    bool _dirtyBuffer = true;
    GLuint _vbo = 0;
    CustomCommand _customCommand;
    // The renderer of the last draw, for its statistics.
    Renderer* _renderer = nullptr;
    RenderState::StateBlock* _stateBlock = nullptr;
};

}  // namespace mosaic
