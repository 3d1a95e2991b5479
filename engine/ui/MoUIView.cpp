/*
 * Converts rectangles and lengths between view coordinates (points, y down) and design coordinates
 * (y up), and draws a node tree on top of the running scene. setFrame keeps the view rectangle and
 * places the node by its design counterpart. addToGLView listens for the director's after-visit
 * event, and each such event draws the view in a visit and render of its own unless it is hidden.
 * The listener pointer doubles as the "is added" state, so adding twice or removing twice does
 * nothing.
 */
#include "ui/MoUIView.h"

#include <algorithm>
#include <cmath>

#include "core/Director.h"
#include "core/EventDispatcher.h"
#include "core/EventListenerCustom.h"
#include "nodes/Camera.h"
#include "nodes/Scene.h"
#include "platform/GLView.h"
#include "renderer/Renderer.h"

namespace mosaic {
namespace ui {

bool MoUIView::init() {
    if (!Node::init()) return false;
    setAnchorPoint(Vec2::ZERO);
    return true;
}

// The listener's lambda holds a plain this, so it has to go before the object does.
// willLeaveGLView is not called on this path: from a base destructor a virtual call would no
// longer reach the subclass.
MoUIView::~MoUIView() {
    if (_afterVisit) {
        if (EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher()) {
            dispatcher->removeEventListener(_afterVisit);
        }
        _afterVisit->release();
        _afterVisit = nullptr;
    }
}

// Points times the content scale factor give pixels; less the viewport's origin and divided by the
// scale they are design units. With factor 2, scale 2, a 1000 pixel high frame and no viewport
// offset, y 100 and height 50 give a bottom of (1000 - 300) / 2 = 350.
Rect MoUIView::viewToDesign(const Rect& f) {
    GLView* view = Director::getInstance()->getGLView();
    // With no GL view only the y axis is flipped, which designToView undoes: y 10 and height 5
    // become -15, then 10 again.
    if (!view || view->getScaleX() == 0.0f || view->getScaleY() == 0.0f) {
        return Rect(f.origin.x, -f.origin.y - f.size.height, f.size.width, f.size.height);
    }
    const float csf = view->getContentScaleFactor();
    const Rect& port = view->getViewPortRect();
    const float frameHeight = view->getFrameSize().height;
    const float left = (f.origin.x * csf - port.origin.x) / view->getScaleX();
    const float bottom = (frameHeight - (f.origin.y + f.size.height) * csf - port.origin.y) / view->getScaleY();
    return Rect(left, bottom, f.size.width * csf / view->getScaleX(), f.size.height * csf / view->getScaleY());
}

Rect MoUIView::designToView(const Rect& r) {
    GLView* view = Director::getInstance()->getGLView();
    if (!view || view->getContentScaleFactor() == 0.0f) {
        return Rect(r.origin.x, -r.origin.y - r.size.height, r.size.width, r.size.height);
    }
    const float csf = view->getContentScaleFactor();
    const Rect& port = view->getViewPortRect();
    const float frameHeight = view->getFrameSize().height;
    const float left = (port.origin.x + r.origin.x * view->getScaleX()) / csf;
    const float top = (frameHeight - port.origin.y - (r.origin.y + r.size.height) * view->getScaleY()) / csf;
    return Rect(left, top, r.size.width * view->getScaleX() / csf, r.size.height * view->getScaleY() / csf);
}

Rect MoUIView::nodeToView(const Size& size, const Mat4& transform) {
    Vec3 corners[2] = {Vec3(0.0f, 0.0f, 0.0f), Vec3(size.width, size.height, 0.0f)};
    for (Vec3& corner : corners) transform.transformPoint(&corner);
    // Minimum and absolute value keep the size positive when the transform mirrors the node: x
    // from 0 to -100 gives origin -100 and width 100.
    const Rect world(std::min(corners[0].x, corners[1].x), std::min(corners[0].y, corners[1].y),
                     std::fabs(corners[1].x - corners[0].x), std::fabs(corners[1].y - corners[0].y));
    return designToView(world);
}

// A length has no position, so the viewport's origin plays no part; the horizontal scale serves
// for both axes.
float MoUIView::pointsToDesign(float points) {
    GLView* view = Director::getInstance()->getGLView();
    if (!view || view->getScaleX() == 0.0f) return points;
    return points * view->getContentScaleFactor() / view->getScaleX();
}

float MoUIView::designToPoints(float design) {
    GLView* view = Director::getInstance()->getGLView();
    if (!view || view->getContentScaleFactor() == 0.0f) return design;
    return design * view->getScaleX() / view->getContentScaleFactor();
}

MoEAGLView* MoUIView::engineView() {
    GLView* view = Director::getInstance()->getGLView();
    return view ? view->getEAGLView() : nullptr;
}

void MoUIView::setFrame(const Rect& viewFrame) {
    _viewFrame = viewFrame;
    _designRect = viewToDesign(viewFrame);
    setPosition(_designRect.origin);
    setContentSize(_designRect.size);
    // Comes last, so that an override lays out against the new position and size.
    frameChanged();
}

void MoUIView::addToGLView() {
    if (isInGLView()) return;
    EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher();
    if (!dispatcher) return;
    _afterVisit = dispatcher->addCustomEventListener(Director::EVENT_AFTER_VISIT, [this](EventCustom*) {
        if (!_hidden) drawOverGame();
    });
    // Our own reference keeps the pointer valid whatever the dispatcher does with the listener;
    // removal and the destructor release it.
    _afterVisit->retain();
    didMoveToGLView();
}

void MoUIView::removeFromSuperview() {
    if (!_afterVisit) return;
    // Called while _afterVisit is still set, so isInGLView() is still true inside the hook, as it
    // is in didMoveToGLView.
    willLeaveGLView();
    if (EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher()) {
        dispatcher->removeEventListener(_afterVisit);
    }
    _afterVisit->release();
    _afterVisit = nullptr;
}

// After the running scene, as a native view sits above the GL layer: drawn
// through the scene's default camera (the director's own projection is not
// loaded outside a camera's pass) and executed at once, before the camera's
// projection is taken back.
void MoUIView::drawOverGame() {
    Director* director = Director::getInstance();
    Scene* scene = director->getRunningScene();
    Camera* camera = scene ? scene->getDefaultCamera() : nullptr;
    Renderer* renderer = director->getRenderer();
    if (!camera || !renderer) return;
    director->pushProjectionMatrix(0);
    director->loadProjectionMatrix(camera->getViewProjectionMatrix(), 0);
    visit(renderer, Mat4::IDENTITY, FLAGS_TRANSFORM_DIRTY);
    renderer->render();
    director->popProjectionMatrix(0);
}

}  // namespace ui
}  // namespace mosaic
