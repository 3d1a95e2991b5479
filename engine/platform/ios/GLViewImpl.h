// The GL view over the platform view MoEAGLView: buffer swaps and keyboard
// requests go to the platform view, the content scale is its, and the safe
// area comes from the screen's insets. Main thread only.
#pragma once

#include <string>

#include "platform/GLView.h"
#include "renderer/GL.h"

namespace mosaic {

class GLViewImpl : public GLView {
public:
    // Turns the process-wide context attributes into the platform view's
    // colour format (8/8/8/8 gives RGBA8, 5/6/5/0 RGB565, anything else keeps
    // the format) and depth format (24 + 8 gives depth 24 with stencil 8,
    // 0 + 0 none, anything else keeps it). The multisampling count is not
    // used: views are made without multisampling.
    static void eaglColorFormat();
    static const std::string& getPixelFormat();
    static GLuint getDepthFormat();

    // Wraps a view someone else keeps alive; frame and design size are the
    // view's size in pixels. Autoreleased; null when it cannot be made.
    static GLViewImpl* newForExistingView(MoEAGLView* view);
    // Makes a platform view over the whole screen and holds it. Autoreleased;
    // null when no platform view can be made.
    static GLViewImpl* newFullScreen();

    bool initWithEAGLView(MoEAGLView* view);
    bool initWithRect(const Rect& rect);
    bool initWithFullScreen();

    ~GLViewImpl() override;

    void end() override;
    bool isOpenGLReady() override { return _eaglView != nullptr; }
    void swapBuffers() override;
    void setIMEKeyboardState(bool open) override;
    bool setContentScaleFactor(float factor) override;
    float getContentScaleFactor() const override;
    bool isRetinaDisplay() const override { return getContentScaleFactor() == 2.0f; }
    MoEAGLView* getEAGLView() const override { return _eaglView; }
    Rect getSafeAreaRect() const override;

protected:
    GLViewImpl() = default;

    MoEAGLView* _eaglView = nullptr;
    // Only a view this GL view made itself.
    bool _ownsView = false;
};

}  // namespace mosaic
