// The GL view base. Main thread only.
#include "platform/GLView.h"

#include "core/Mat4.h"
#include "nodes/Camera.h"
#include "nodes/Scene.h"

namespace mosaic {

Size GLView::getVisibleSize() const {
    if (_resolutionPolicy == ResolutionPolicy::COVER) {
        return Size(_frameSize.width / _scaleX, _frameSize.height / _scaleY);
    }
    return _designResolutionSize;
}

Vec2 GLView::getVisibleOrigin() const {
    if (_resolutionPolicy == ResolutionPolicy::COVER) {
        return Vec2((_designResolutionSize.width - _frameSize.width / _scaleX) / 2.0f,
                    (_designResolutionSize.height - _frameSize.height / _scaleY) / 2.0f);
    }
    return Vec2::ZERO;
}

Rect GLView::getVisibleRect() const {
    Vec2 origin = getVisibleOrigin();
    Size size = getVisibleSize();
    return Rect(origin.x, origin.y, size.width, size.height);
}

void GLView::setViewPortInPoints(float x, float y, float w, float h) {
    Camera::setDefaultViewportRect(Rect(x * _scaleX + _viewPortRect.origin.x, y * _scaleY + _viewPortRect.origin.y,
                                        w * _scaleX, h * _scaleY));
}

void GLView::drawScene(Scene* scene, Renderer* renderer) { scene->render(renderer, Mat4::IDENTITY, nullptr); }

}  // namespace mosaic
