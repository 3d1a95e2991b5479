// Render command sort keys.
#include "renderer/RenderCommand.h"

#include "core/Node.h"
#include "nodes/Camera.h"

namespace mosaic {

// The header spells the bit as a literal 8 without including core/Node.h; if the two ever differ,
// the build stops here.
static_assert(RenderCommand::RENDER_AS_3D == Node::FLAGS_RENDER_AS_3D, "commands read the visit flags' 3D bit");

void RenderCommand::init3D(const Mat4& modelView) {
    if (Camera* camera = Camera::currentVisitingCamera()) {
        _depth = camera->viewDepthOf(modelView);
    }
    _is3D = true;
}

}  // namespace mosaic
