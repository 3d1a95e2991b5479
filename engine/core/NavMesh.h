// A scene's navigation mesh. This first form holds only the calls a scene
// makes once a mesh is attached (the per-frame update and the debug drawing);
// nothing attaches one yet, and the Recast/Detour glue is still to be
// written. Engine thread only.
#pragma once

#include "core/Ref.h"

namespace mosaic {

class Renderer;

class NavMesh : public Ref {
public:
    virtual void update(float dt) { (void)dt; }
    virtual void debugDraw(Renderer* renderer) { (void)renderer; }
};

}  // namespace mosaic
