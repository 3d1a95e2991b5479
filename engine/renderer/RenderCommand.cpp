// Render command sort keys.
#include "renderer/RenderCommand.h"

#include "core/Node.h"
#include "nodes/Camera.h"

namespace mosaic {

void RenderCommand::init(float globalOrder, const Mat4& modelView, std::uint32_t flags) {
    _globalOrder = globalOrder;
    if (flags & Node::FLAGS_RENDER_AS_3D) {
        if (Camera* camera = Camera::currentVisitingCamera()) {
            _depth = camera->viewDepthOf(modelView);
        }
        _is3D = true;
    } else {
        _is3D = false;
        _depth = 0.0f;
    }
}

}  // namespace mosaic
