// The engine's window onto the screen: the drawable's size in pixels (the
// frame size), the design resolution the game lays out in, the resolution
// policy that maps one onto the other and the viewport that results. It
// converts between design points and pixels for the viewport and the scissor
// box, reports the visible and safe areas, keeps the design above an inset
// along the frame's bottom, and turns the platform's touches into touch
// events. The director owns one and asks it every frame to poll
// events, render the running scene and swap buffers. Main thread only.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "core/Geometry.h"
#include "core/Ref.h"
#include "core/Vec2.h"
#include "core/EventTouch.h"

namespace mosaic {

class MoEAGLView;
class Renderer;
class Scene;
class Touch;

enum class ResolutionPolicy : int { STRETCH = 0, COVER = 1, CONTAIN = 2, FIXED_HEIGHT = 3, FIXED_WIDTH = 4, UNSET = 5 };

// The context the GL surface is asked for: bits per channel, depth and
// stencil bits, and the multisampling count.
struct GLContextAttrs {
    int redBits = 8;
    int greenBits = 8;
    int blueBits = 8;
    int alphaBits = 8;
    int depthBits = 24;
    int stencilBits = 8;
    int multisamplingCount = 0;
};

class GLView : public Ref {
public:
    // The process-wide context attributes: the game fills them (from its
    // initGLContextAttrs hook) before any view exists.
    static void setGLContextAttrs(const GLContextAttrs& attrs);
    static GLContextAttrs getGLContextAttrs();

    ~GLView() override = default;

    // Stops the frame driver and releases the view; the director forgets its
    // pointer afterwards without releasing it again.
    virtual void end() = 0;
    virtual bool isOpenGLReady() = 0;
    virtual void swapBuffers() = 0;
    virtual void setIMEKeyboardState(bool open) = 0;
    virtual bool windowShouldClose() { return false; }
    virtual void pollEventsAlias() { pollEvents(); }
    virtual void pollEvents() {}

    virtual const Size& getFrameSize() const { return _frameSize; }
    // Only the frame size; the design size follows it while it is still
    // zero. The viewport is not worked out again.
    virtual void setFrameSize(float width, float height);
    virtual float getFrameZoomFactor() const { return 1.0f; }

    // The base keeps the scales; a platform view sets both to the factor.
    virtual bool setContentScaleFactor(float factor);
    virtual float getContentScaleFactor() const { return 1.0f; }
    virtual bool isRetinaDisplay() const { return false; }
    // The platform view drawn into; null for views without one.
    virtual MoEAGLView* getEAGLView() const { return nullptr; }

    // The design size, except under COVER, where part of it is cut off.
    virtual Size getVisibleSize() const;
    virtual Vec2 getVisibleOrigin() const;
    virtual Rect getVisibleRect() const;
    // The part of the visible rectangle that no system decoration covers.
    virtual Rect getSafeAreaRect() const;

    // Nothing when the width or height is 0 (the policy is not stored
    // either). Works out the scales and the viewport, sets the director's
    // window size and projection again and the GL viewport to the frame.
    virtual void setDesignResolutionSize(float width, float height, ResolutionPolicy policy);
    // Frame pixels along the bottom edge that something laid over the
    // window takes (an ad banner): the design keeps its size and is fitted
    // whole above them, narrower or lower as need be, at one scale unless
    // the policy stretches. An inset as high as the frame is kept but not
    // applied; a negative one is refused (logged) and taken as 0.
    void setFrameBottomInset(float pixels);
    float getFrameBottomInset() const { return _frameBottomInset; }
    // The inset the viewport keeps out: the one set, or 0 where it is not
    // applied.
    float getAppliedFrameBottomInset() const {
        return _frameBottomInset < _frameSize.height ? _frameBottomInset : 0.0f;
    }
    virtual const Size& getDesignResolutionSize() const { return _designResolutionSize; }
    ResolutionPolicy getResolutionPolicy() const { return _resolutionPolicy; }
    // Makes the rectangle, converted to frame pixels, the cameras' default
    // viewport; it does not call glViewport itself.
    virtual void setViewPortInPoints(float x, float y, float w, float h);
    virtual void setScissorInPoints(float x, float y, float w, float h);
    virtual bool isScissorEnabled();
    // The GL scissor box in design points.
    virtual Rect getScissorRect() const;
    virtual void setViewName(const std::string& viewname) { _viewName = viewname; }
    const std::string& getViewName() const { return _viewName; }

    // --- Touches ---
    // Points in frame pixels, origin top left. A platform id stays mapped to
    // its slot (0..14, the touch's id) from began to ended or cancelled.
    virtual void handleTouchesBegin(int num, intptr_t ids[], float xs[], float ys[]);
    virtual void handleTouchesMove(int num, intptr_t ids[], float xs[], float ys[]);
    // forces and maxForces may be null (no force reported).
    virtual void handleTouchesMoveWithForce(int num, intptr_t ids[], float xs[], float ys[], float forces[],
                                            float maxForces[]);
    virtual void handleTouchesEnd(int num, intptr_t ids[], float xs[], float ys[]);
    virtual void handleTouchesCancel(int num, intptr_t ids[], float xs[], float ys[]);

    float getScaleX() const { return _scaleX; }
    float getScaleY() const { return _scaleY; }
    // In frame pixels, origin at the bottom left as GL counts.
    const Rect& getViewPortRect() const { return _viewPortRect; }
    // Between a point in view coordinates (design points, origin at the top
    // left, y down, as Director::convertToUI gives) and the frame's pixels
    // counted from its top left, as the platform reports touches.
    Vec2 convertUIToFrame(const Vec2& ui) const;
    Vec2 convertFrameToUI(float x, float y) const;

    // Renders the scene once with the identity eye transform.
    void drawScene(Scene* scene, Renderer* renderer);

    // Drops every touch still held in a slot, without an event (tests).
    static void resetTouches();
    static int touchesInUse();

protected:
    GLView() = default;

    void updateDesignResolutionSize();
    void handleTouchesOfEndOrCancel(EventTouch::EventCode eventCode, int num, intptr_t ids[], float xs[],
                                    float ys[]);

    Size _frameSize;
    Size _designResolutionSize;
    Rect _viewPortRect;
    std::string _viewName;
    float _scaleX = 1.0f;
    float _scaleY = 1.0f;
    ResolutionPolicy _resolutionPolicy = ResolutionPolicy::UNSET;
    float _frameBottomInset = 0.0f;
};

}  // namespace mosaic
