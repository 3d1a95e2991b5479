// The engine's window onto the screen: the drawable's size in pixels, the
// design resolution the game lays out in, and the viewport between them. The
// director owns one and asks it every frame to poll events, render the
// running scene and swap buffers. This first form is the abstract base with
// what the director, scenes and cameras use; the resolution policies and
// touch handling are still to be written. Main thread only.
#pragma once

#include <string>

#include "core/Geometry.h"
#include "core/Ref.h"
#include "core/Vec2.h"

namespace mosaic {

class Renderer;
class Scene;

enum class ResolutionPolicy : int { STRETCH = 0, COVER = 1, CONTAIN = 2, FIXED_HEIGHT = 3, FIXED_WIDTH = 4, UNSET = 5 };

class GLView : public Ref {
public:
    ~GLView() override = default;

    // Stops the frame driver and releases the view; the director forgets its
    // pointer afterwards without releasing it again.
    virtual void end() = 0;
    virtual bool isOpenGLReady() = 0;
    virtual void swapBuffers() = 0;
    virtual void setIMEKeyboardState(bool open) = 0;
    virtual bool windowShouldClose() { return false; }
    virtual void pollEvents() {}

    virtual const Size& getFrameSize() const { return _frameSize; }
    // The design size, except under COVER, where part of it is cut off.
    virtual Size getVisibleSize() const;
    virtual Vec2 getVisibleOrigin() const;
    virtual Rect getVisibleRect() const;
    virtual const Size& getDesignResolutionSize() const { return _designResolutionSize; }
    // Makes the rectangle, converted to frame pixels, the cameras' default
    // viewport; it does not call glViewport itself.
    virtual void setViewPortInPoints(float x, float y, float w, float h);

    float getScaleX() const { return _scaleX; }
    float getScaleY() const { return _scaleY; }
    const Rect& getViewPortRect() const { return _viewPortRect; }

    // Renders the scene once with the identity eye transform.
    void drawScene(Scene* scene, Renderer* renderer);

protected:
    GLView() = default;

    Size _frameSize;
    Size _designResolutionSize;
    Rect _viewPortRect;
    std::string _viewName;
    float _scaleX = 1.0f;
    float _scaleY = 1.0f;
    ResolutionPolicy _resolutionPolicy = ResolutionPolicy::UNSET;
};

}  // namespace mosaic
