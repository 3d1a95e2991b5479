// The platform view fixture shared by the GL view and edit box tests: the
// director drawing through a real platform view on the offscreen driver, with
// the text input, the screen (the application's window on a desktop) and the
// clock replaced by recording and hand-set ones. Header only: it needs the
// platform library. Main thread only.
#pragma once

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "kit/ApplicationState.h"
#include "kit/Clock.h"
#include "kit/GLSurface.h"
#include "kit/SDLEventSource.h"
#include "kit/Screen.h"
#include "kit/TextInput.h"
#include "platform/ios/GLViewImpl.h"
#include "platform/ios/MoDirectorCaller.h"
#include "platform/ios/MoEAGLView.h"
#include "support/DirectorTestSupport.h"

namespace testsupport {

class PlatformViewTest : public DirectorTest {
protected:
    // One platform view for the whole program, made at the first call's size,
    // as the shared headless surface is: Mesa's software driver leaves a
    // little behind when a context that has drawn is deleted.
    static mosaic::MoEAGLView* sharedView(int width, int height) {
        static mosaic::MoEAGLView* view = [width, height] {
            mosaic::MoEAGLView* made = mosaic::MoEAGLView::viewWithFrame(
                mosaic::Rect(0, 0, float(width), float(height)), mosaic::GLViewImpl::getPixelFormat(),
                mosaic::GLViewImpl::getDepthFormat(), false, nullptr, false, 0);
            if (made) made->retain();
            return made;
        }();
        return view;
    }

    // Installs the stand-ins, makes the view (width x height pixels) current
    // and starts the director on it at the design's 800 x 1280, fixed width.
    // colourFormatFromAttrs picks the view's pixel and depth formats from the
    // context attributes first. Skips the test when there is no GL ES 2.
    void setUpPlatformView(int width, int height, bool colourFormatFromAttrs) {
        kit::installTextInput(textInput);
        screen->width = width;
        screen->height = height;
        kit::installScreen(screen);
        kit::installClock(clock);
        kit::ApplicationState::shared().reset(kit::AppState::Active);
        mosaic::GLView::setGLContextAttrs(mosaic::GLContextAttrs{});
        if (colourFormatFromAttrs) mosaic::GLViewImpl::eaglColorFormat();
        eaglView = sharedView(width, height);
        if (!eaglView) GTEST_SKIP() << "no GL ES 2 context on this machine";
        eaglView->context()->makeCurrent();
        DirectorTest::SetUp();
        glView = mosaic::GLViewImpl::newForExistingView(eaglView);
        director->setGLView(glView);
        glView->setDesignResolutionSize(800, 1280, mosaic::ResolutionPolicy::FIXED_WIDTH);
    }

    // Stops the director and takes the stand-ins out again.
    void tearDownPlatformView() {
        mosaic::MoDirectorCaller::destroy();
        DirectorTest::TearDown();
        kit::ApplicationState::shared().reset(kit::AppState::Inactive);
        kit::installClock(nullptr);
        kit::installScreen(nullptr);
        kit::installTextInput(nullptr);
    }

    // Keyboard input as the window's event source receives it: committed
    // text, the input method's composition, and keys.
    std::uint32_t windowId() const { return SDL_GetWindowID(eaglView->context()->window()); }
    void type(const std::string& text) {
        SDL_Event event{};
        event.type = SDL_TEXTINPUT;
        event.text.windowID = windowId();
        std::strncpy(event.text.text, text.c_str(), sizeof(event.text.text) - 1);
        kit::SDLEventSource::shared().handle(event);
    }
    void compose(const std::string& text) {
        SDL_Event event{};
        event.type = SDL_TEXTEDITING;
        event.edit.windowID = windowId();
        std::strncpy(event.edit.text, text.c_str(), sizeof(event.edit.text) - 1);
        kit::SDLEventSource::shared().handle(event);
    }
    void key(SDL_Keycode code) {
        SDL_Event event{};
        event.type = SDL_KEYDOWN;
        event.key.windowID = windowId();
        event.key.keysym.sym = code;
        kit::SDLEventSource::shared().handle(event);
    }

    std::shared_ptr<kit::RecordingTextInput> textInput = std::make_shared<kit::RecordingTextInput>();
    std::shared_ptr<kit::FixedScreen> screen = std::make_shared<kit::FixedScreen>();
    std::shared_ptr<kit::ManualClock> clock = std::make_shared<kit::ManualClock>(10.0);
    mosaic::MoEAGLView* eaglView = nullptr;
    mosaic::GLViewImpl* glView = nullptr;
};

}  // namespace testsupport
