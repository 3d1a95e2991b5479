// Collects the lines the outside physics engine draws for debugging (two
// position-colour vertices per line) and draws them as one custom render
// command with the depth test on. Engine thread only.
#pragma once

#include <GLES2/gl2.h>

#include <vector>

#include "core/Vec3.h"
#include "renderer/CustomCommand.h"
#include "renderer/Types.h"

namespace mosaic {

class Renderer;

class Physics3DDebugDrawer {
public:
    struct V3F_V4F {
        float position[3];
        float color[4];
    };

    Physics3DDebugDrawer();
    ~Physics3DDebugDrawer();
    Physics3DDebugDrawer(const Physics3DDebugDrawer&) = delete;
    Physics3DDebugDrawer& operator=(const Physics3DDebugDrawer&) = delete;

    // What the outside engine calls.
    void drawLine(const Vec3& from, const Vec3& to, const Color4F& color);

    void clear();
    void draw(Renderer* renderer);

    const std::vector<V3F_V4F>& getVertices() const { return _buffer; }

private:
    void drawImplementation();

    std::vector<V3F_V4F> _buffer;
    bool _dirty = true;
    BlendFunc _blendFunc = BlendFunc::ALPHA_NON_PREMULTIPLIED;
    GLuint _vbo = 0;
    GLuint _vao = 0;
    CustomCommand _customCommand;
    Renderer* _renderer = nullptr;
};

}  // namespace mosaic
