// A scene that moves from one scene to another. This first form holds only
// what the director relies on: the type it tests the running and the next
// scene for (a transition sends the enter and exit calls of the scenes it
// joins itself). The transition's own run is still to be written.
// Engine thread only.
#pragma once

#include "nodes/Scene.h"

namespace mosaic {

class TransitionScene : public Scene {
protected:
    TransitionScene() = default;
};

}  // namespace mosaic
