// A scene's 3D physics world. This first form holds only the calls a scene
// makes once a world is attached (the per-frame step and the debug drawing);
// nothing attaches one yet, and the physics glue is still to be written.
// Engine thread only.
#pragma once

#include "core/Ref.h"

namespace mosaic {

class Renderer;

class Physics3DWorld : public Ref {
public:
    virtual void stepWorld(float dt) { (void)dt; }
    virtual bool isDebugDrawEnabled() const { return false; }
    virtual void debugDraw(Renderer* renderer) { (void)renderer; }
};

}  // namespace mosaic
