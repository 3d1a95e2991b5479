// The GL view over a real platform view on the offscreen driver: a frame
// run by the display-link driver, drawn through the renderer, presented and
// read back; the formats a view is made with; touches, the back key, text
// and keyboard notifications arriving through the view; the safe area.
#include "platform/ios/GLViewImpl.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/EventKeyboard.h"
#include "core/EventListenerKeyboard.h"
#include "core/EventListenerTouchAllAtOnce.h"
#include "core/TextInputDelegate.h"
#include "core/TextInputDispatcher.h"
#include "core/Touch.h"
#include "kit/ApplicationState.h"
#include "kit/Clock.h"
#include "kit/GLSurface.h"
#include "kit/PngWriter.h"
#include "kit/RunLoop.h"
#include "kit/Screen.h"
#include "kit/TextInput.h"
#include "platform/ios/MoDirectorCaller.h"
#include "platform/ios/MoEAGLView.h"
#include "platform/ios/MoInputView.h"
#include "renderer/CustomCommand.h"
#include "renderer/GL.h"
#include "renderer/Renderer.h"
#include "support/DirectorTestSupport.h"
#include "support/PlatformViewSupport.h"
#include "support/HeadlessGL.h"

using mosaic::GLContextAttrs;
using mosaic::GLView;
using mosaic::GLViewImpl;
using mosaic::MoEAGLView;
using mosaic::Rect;
using mosaic::ResolutionPolicy;

namespace {

// Clears the lower-left quarter of the design area in red through the GL
// view's scissor in points, and records the scissor rectangle it read back.
class ScissorFill : public mosaic::Node {
public:
    // The renderer is handed a pointer to the command and runs its callback after this method has
    // returned, so the command has to be a member; a local one would be gone by then.
    void draw(mosaic::Renderer* renderer, const mosaic::Mat4& transform, uint32_t flags) override {
        _command.init(_globalZOrder, transform, flags);
        _command.setCallback([this] {
            GLView* view = mosaic::Director::getInstance()->getGLView();
            mosaic::gl::Enable(GL_SCISSOR_TEST);
            // In design points: at the view's scale of an eighth, 400 x 640 becomes 50 x 80
            // pixels, a quarter of the 100 x 160 frame.
            view->setScissorInPoints(0, 0, 400, 640);
            // Both values are read back before the scissor test is turned off again below, while
            // the state just set is still in force.
            scissorInPoints = view->getScissorRect();
            scissorEnabled = view->isScissorEnabled();
            mosaic::gl::ClearColor(1, 0, 0, 1);
            mosaic::gl::Clear(GL_COLOR_BUFFER_BIT);
            // The scissor test is state of the GL context and clips clears as well as drawing.
            // Left on, it would confine the clear of a later frame to this corner.
            mosaic::gl::Disable(GL_SCISSOR_TEST);
        });
        renderer->addCommand(&_command);
    }

    Rect scissorInPoints;
    // Starts false, so the test's check also fails when the command was queued but its callback
    // did not run.
    bool scissorEnabled = false;

private:
    mosaic::CustomCommand _command;
};

class PlatformView : public testsupport::PlatformViewTest {
protected:
    // 100 x 160 pixels: the design's 800 x 1280 at an eighth.
    void SetUp() override {
        setUpPlatformView(100, 160, true);
        // Without a platform view the set-up stops here. TearDown makes the same check, so it does
        // not take down what was not built.
        if (!eaglView) return;
        GLView::resetTouches();
    }

    void TearDown() override {
        if (!eaglView) return;
        // The touch slots are static and outlive the view. A test may end with fingers still down,
        // as the one with twelve touches does, and they would fill slots in the next test.
        GLView::resetTouches();
        tearDownPlatformView();
    }
};

// Pixels are sampled from an after-draw listener, inside the frame, and compared once the refresh
// has returned. The listener and the scene must therefore be in place before the main loop starts.
TEST_F(PlatformView, DisplayLinkFrameIsDrawnPresentedAndReadBack) {
    EXPECT_TRUE(glView->isOpenGLReady());
    EXPECT_EQ(eaglView->getWidth(), 100);
    EXPECT_EQ(eaglView->getHeight(), 160);
    EXPECT_FLOAT_EQ(glView->getScaleX(), 0.125f);

    auto* scene = testsupport::RecordingScene::create("scene", &log);
    auto* fill = new ScissorFill();
    scene->addChild(fill);
    // Gives back the reference that came with new; the scene's own keeps the node alive. The
    // checks at the end still read through this pointer, so the scene must hold the node until
    // then.
    fill->release();
    director->getRenderer()->setClearColor(mosaic::Color4F(0, 0, 1, 1));
    director->startWithScene(scene);

    // What the frame looked like before it was presented.
    std::vector<testsupport::Rgba> drawn;
    // Serves only the picture written when the first pixel is wrong.
    std::vector<std::uint8_t> frame;
    director->getEventDispatcher()->addCustomEventListener(mosaic::Director::EVENT_AFTER_DRAW, [&](mosaic::EventCustom*) {
        // The red area is 50 x 80 pixels from the lower-left corner: (10, 10) falls inside it and
        // (75, 120) lies beyond both its edges.
        drawn = {testsupport::readPixel(10, 10), testsupport::readPixel(75, 120)};
        frame = eaglView->context()->readFrame();
    });

    // Another context is current when the refresh comes: the driver makes
    // the view's own current before the frame.
    kit::GLSurfaceOptions options;
    options.visible = false;
    options.width = options.height = 16;
    auto other = kit::GLSurface::create(kit::GLSurfaceAttributes{}, options);
    ASSERT_NE(other, nullptr);
    ASSERT_TRUE(other->makeCurrent());
    // Makes sure the view's context really is not current here; otherwise the check after the
    // refresh would pass even if the driver had switched nothing.
    ASSERT_FALSE(eaglView->context()->isCurrent());

    mosaic::MoDirectorCaller::sharedDirectorCaller()->startMainLoop();
    // Counted after the loop is started, so the difference below belongs to the single refresh
    // alone.
    const unsigned frames = director->getTotalFrames();
    // The refresh is triggered by hand with a time one sixtieth of a second ahead. It runs the
    // frame before it returns, so the results can be checked on the next lines without waiting.
    kit::RunLoop::main().refresh(clock->now() + 1.0 / 60.0);
    EXPECT_EQ(director->getTotalFrames(), frames + 1);
    EXPECT_TRUE(eaglView->context()->isCurrent());

    const testsupport::Rgba red{255, 0, 0, 255};
    const testsupport::Rgba blue{0, 0, 255, 255};
    // The pixels are indexed below, and the vector stays empty if the after-draw event did not
    // come, so the test has to stop here in that case.
    ASSERT_EQ(drawn.size(), 2u);
    if (!(drawn[0] == red)) {
        kit::writePng(std::string(MOSAIC_TEST_OUTPUT_DIR) + "/PlatformView.frame.png", frame.data(), 100, 160);
    }
    EXPECT_EQ(drawn[0], red) << "inside the scissor (frame saved as PlatformView.frame.png)";
    EXPECT_EQ(drawn[1], blue) << "outside it, the clear colour";
    EXPECT_TRUE(fill->scissorEnabled);
    // The rectangle went from points to pixels and back: 400 x 0.125 = 50, and 50 / 0.125 = 400.
    // With a scale that is a power of two nothing is lost to rounding.
    EXPECT_TRUE(fill->scissorInPoints.equals(Rect(0, 0, 400, 640)));
    // The off-screen surface keeps its one buffer when presented.
    EXPECT_EQ(testsupport::readPixel(10, 10), red);
}

// The chosen formats are static and carry over from one case to the next, so the order of the
// table matters. The third case, with four bits per colour, expects RGB565 just because the second
// one chose it.
TEST_F(PlatformView, ContextAttributesChooseTheViewFormats) {
    const struct {
        GLContextAttrs attrs;
        const char* format;
        GLuint depth;
    } cases[] = {
        {{8, 8, 8, 8, 24, 8, 0}, mosaic::kEAGLColorFormatRGBA8, GL_DEPTH24_STENCIL8_OES},
        {{5, 6, 5, 0, 0, 0, 0}, mosaic::kEAGLColorFormatRGB565, 0},
        // Anything else keeps what the case before chose.
        {{4, 4, 4, 4, 16, 0, 4}, mosaic::kEAGLColorFormatRGB565, 0},
        {{8, 8, 8, 8, 16, 0, 0}, mosaic::kEAGLColorFormatRGBA8, 0},
    };
    for (const auto& c : cases) {
        GLView::setGLContextAttrs(c.attrs);
        // Called for its effect, with the result dropped: the formats are read through the two
        // getters that follow. It has to run after the attributes of the case are set.
        GLViewImpl::eaglColorFormat();
        EXPECT_EQ(GLViewImpl::getPixelFormat(), c.format);
        EXPECT_EQ(GLViewImpl::getDepthFormat(), c.depth);
    }
    EXPECT_EQ(MoEAGLView::convertPixelFormat(mosaic::kEAGLColorFormatRGB565), GLenum(GL_RGB565));
    EXPECT_EQ(MoEAGLView::convertPixelFormat(mosaic::kEAGLColorFormatRGBA8), GLenum(GL_RGBA8_OES));
}

TEST_F(PlatformView, TouchesArriveInPixelsAndAtMostTenPerCall) {
    std::vector<std::vector<int>> began;
    std::vector<mosaic::Vec2> points;
    auto* listener = mosaic::EventListenerTouchAllAtOnce::create();
    listener->onTouchesBegan = [&](const std::vector<mosaic::Touch*>& touches, mosaic::Event*) {
        // One inner vector per event, so the outer size counts events and the inner size counts
        // the touches of one event. The points run on in a single flat list.
        began.emplace_back();
        for (mosaic::Touch* touch : touches) {
            began.back().push_back(touch->getId());
            points.push_back(touch->getLocationInView());
        }
    };
    director->getEventDispatcher()->addEventListenerWithFixedPriority(listener, 1);

    std::vector<kit::TouchPoint> twelve;
    // Touch i lies at pixel (i, 2i). Number 3 is at (3, 6), which at 8 design points to the pixel
    // gives the (24, 48) expected below.
    for (int i = 0; i < 12; ++i) twelve.push_back({100 + i, float(i), 2.0f * float(i)});
    eaglView->touches(kit::TouchPhase::Began, twelve);
    ASSERT_EQ(began.size(), 1u);
    EXPECT_EQ(began[0].size(), 10u) << "touches past the tenth of one call are not passed on";
    // Window points are pixels here; a pixel is 8 design points.
    EXPECT_FLOAT_EQ(points[3].x, 24.0f);
    EXPECT_FLOAT_EQ(points[3].y, 48.0f);
}

TEST_F(PlatformView, BackKeyBecomesAKeyboardEvent) {
    std::vector<std::string> seen;
    auto* listener = mosaic::EventListenerKeyboard::create();
    listener->onKeyPressed = [&](mosaic::EventKeyboard::KeyCode code, mosaic::Event*) {
        seen.push_back("pressed " + std::to_string(int(code)));
    };
    listener->onKeyReleased = [&](mosaic::EventKeyboard::KeyCode code, mosaic::Event*) {
        seen.push_back("released " + std::to_string(int(code)));
    };
    director->getEventDispatcher()->addEventListenerWithFixedPriority(listener, 1);
    eaglView->backKey(true);
    eaglView->backKey(false);
    // The key code is compared as a plain number, so renumbering the KeyCode values would fail
    // this test even if the right key were sent. One list for both handlers also checks that the
    // press comes before the release.
    EXPECT_EQ(seen, (std::vector<std::string>{"pressed 6", "released 6"}));
}

// Records what the text-input dispatcher hands its delegates.
class RecordingDelegate : public mosaic::TextInputDelegate {
public:
    // The text comes with its length, and the string is built from both, so the record does not
    // rely on a terminating zero.
    void insertText(const char* text, size_t length) override { calls.push_back("insert " + std::string(text, length)); }
    void deleteBackward() override { calls.push_back("delete"); }
    void keyboardWillShow(mosaic::KeyboardNotificationInfo& info) override {
        calls.push_back("will show");
        // Taken from the first notification alone, so the later ones for showing and hiding cannot
        // overwrite the rectangle the test compares.
        end = info.end;
    }
    void keyboardDidShow(mosaic::KeyboardNotificationInfo&) override { calls.push_back("did show"); }
    void keyboardWillHide(mosaic::KeyboardNotificationInfo&) override { calls.push_back("will hide"); }
    void keyboardDidHide(mosaic::KeyboardNotificationInfo&) override { calls.push_back("did hide"); }
    // All kinds of call go into one list, which lets a single comparison check their order as well
    // as their content.
    std::vector<std::string> calls;
    Rect end;
};

TEST_F(PlatformView, KeyboardShowsTakesTextAndClosesOnATap) {
    RecordingDelegate delegate;
    mosaic::TextInputDispatcher* dispatcher = mosaic::TextInputDispatcher::getInstance();
    dispatcher->addDelegate(&delegate);
    dispatcher->attachDelegate(&delegate);

    glView->setIMEKeyboardState(true);
    EXPECT_EQ(textInput->starts, 1);
    EXPECT_TRUE(eaglView->isKeyboardShown());
    // A keyboard that takes no room: zero height at the bottom, in design points.
    EXPECT_TRUE(delegate.end.equals(Rect(0, 0, 800, 0))) << delegate.end.size.width;

    // Marked text is a composition still in progress. It is not passed on by itself: "ni" does not
    // appear among the delegate's calls.
    eaglView->setMarkedText("ni");
    eaglView->insertText("你");  // the committed text replaces the marked one
    eaglView->setMarkedText("ha");
    // This is the single "delete" in the expected calls; the dropped "ha" is not sent at all.
    eaglView->deleteBackward();  // drops the marked text
    eaglView->setMarkedText("ok");
    // Unmarking commits what was marked, which is where "insert ok" comes from.
    eaglView->textInputView()->unmarkText();
    eaglView->textInputView()->unmarkText();  // nothing marked: nothing sent

    std::vector<mosaic::Touch*> touched;
    auto* listener = mosaic::EventListenerTouchAllAtOnce::create();
    listener->onTouchesBegan = [&](const std::vector<mosaic::Touch*>& touches, mosaic::Event*) { touched = touches; };
    director->getEventDispatcher()->addEventListenerWithFixedPriority(listener, 1);
    // One tap has two effects: the keyboard closes, which adds "will hide" and "did hide" to the
    // calls, and the scene's listener hears nothing.
    eaglView->touches(kit::TouchPhase::Began, {{1, 50, 50}});
    EXPECT_TRUE(touched.empty()) << "the input view over the GL view takes the tap";
    EXPECT_FALSE(eaglView->isKeyboardShown());
    EXPECT_EQ(textInput->stops, 1);
    // Must leave no trace in the calls compared below, since the input has already stopped.
    eaglView->insertText("late");  // the keyboard is gone

    EXPECT_EQ(delegate.calls, (std::vector<std::string>{"will show", "did show", "insert 你", "delete", "insert ok",
                                                        "will hide", "did hide"}));
    // The same touch id can begin here because the earlier tap did not reach the GL view and so
    // took no slot; an id that is already down would make no event.
    eaglView->touches(kit::TouchPhase::Began, {{1, 50, 50}});
    EXPECT_EQ(touched.size(), 1u) << "with the keyboard closed, taps reach the scene again";
    // The delegate is a local object while the dispatcher is a shared instance that outlives the
    // test, so it must be removed before the function returns.
    dispatcher->removeDelegate(&delegate);
}

TEST_F(PlatformView, SafeAreaLeavesOutTheScreensInsets) {
    glView->setDesignResolutionSize(800, 1280, ResolutionPolicy::FIXED_WIDTH);
    director->setProjection(mosaic::Director::Projection::TWO_D);
    // The first inset is the top and the third the bottom. At 8 design points to the point, the
    // bottom's 5 move the origin up to 40, and both together take 120 off the height of 1280,
    // leaving 1160.
    screen->insets = {10, 0, 5, 0};  // points: 80 and 40 design points
    const Rect safe = glView->getSafeAreaRect();
    EXPECT_NEAR(safe.origin.x, 0.0f, 1e-3);
    EXPECT_NEAR(safe.origin.y, 40.0f, 1e-3);
    EXPECT_NEAR(safe.size.width, 800.0f, 1e-3);
    EXPECT_NEAR(safe.size.height, 1280.0f - 80.0f - 40.0f, 1e-3);
    // With no insets the safe area must equal the visible rectangle. Asking again straight after
    // the change also shows that the insets are read anew for each call.
    screen->insets = {};
    const Rect whole = glView->getSafeAreaRect();
    const Rect visible = glView->getVisibleRect();
    EXPECT_NEAR(whole.origin.y, visible.origin.y, 1e-3);
    EXPECT_NEAR(whole.size.height, visible.size.height, 1e-3);
    EXPECT_NEAR(whole.size.width, visible.size.width, 1e-3);
}

}  // namespace
