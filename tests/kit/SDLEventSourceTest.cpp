// SDL's events, pushed into its real queue on the offscreen driver, as the
// window's view and the application state see them: the mouse as one
// finger, touch-screen fingers, touches cancelled when the window loses the
// input, focus and minimise moves, the back key, text only while text input
// is on, quitting (closing the window or a hang-up), game controllers
// arriving and going (a virtual controller stands in for a plugged one),
// and nothing of the mouse or keys while a message box is up.
#include "kit/SDLEventSource.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <string>
#include <vector>

#include "kit/ApplicationState.h"
#include "kit/GLSurface.h"
#include "kit/HostAlertBox.h"
#include "kit/NotificationCenter.h"
#include "kit/ProcessGuards.h"
#include "kit/RunLoop.h"
#include "kit/TextInput.h"
#include "kit/WebHost.h"
#include "support/VirtualControllerSupport.h"

namespace {

class RecordingHandler : public kit::InputHandler {
public:
    void touches(kit::TouchPhase phase, const std::vector<kit::TouchPoint>& points) override {
        static const char* names[] = {"began", "moved", "ended", "cancelled"};
        for (const kit::TouchPoint& p : points) {
            calls.push_back(std::string(names[int(phase)]) + " " + std::to_string(p.id == 0 ? 0 : 1) + " " +
                            std::to_string(int(p.x)) + "," + std::to_string(int(p.y)));
        }
    }
    void backKey(bool pressed) override { calls.push_back(pressed ? "back down" : "back up"); }
    void insertText(const std::string& text) override { calls.push_back("insert " + text); }
    void setMarkedText(const std::string& text) override { calls.push_back("marked " + text); }
    void deleteBackward() override { calls.push_back("delete"); }
    void layoutChanged() override { calls.push_back("layout"); }
    std::vector<std::string> calls;
};

class SDLEventSourceTest : public ::testing::Test {
protected:
    void SetUp() override {
        kit::GLSurfaceOptions options;
        options.visible = false;
        options.width = 200;
        options.height = 100;
        surface = kit::GLSurface::create(kit::GLSurfaceAttributes{}, options);
        if (!surface) GTEST_SKIP() << "no video driver";
        kit::installTextInput(textInput);
        kit::ApplicationState::shared().reset(kit::AppState::Active);
        source.attach(surface->window(), &handler);
        SDL_PumpEvents();
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        for (const char* name : {kit::kApplicationWillResignActive, kit::kApplicationDidEnterBackground,
                                 kit::kApplicationWillEnterForeground, kit::kApplicationDidBecomeActive,
                                 kit::kApplicationWillTerminate}) {
            kit::NotificationCenter::defaultCenter().addObserver(
                this, name, [this](const kit::Notification& n) { handler.calls.push_back(n.name); });
        }
    }

    void TearDown() override {
        if (!surface) return;
        source.detach(&handler);
        kit::NotificationCenter::defaultCenter().removeObserver(this);
        kit::ApplicationState::shared().reset(kit::AppState::Inactive);
        kit::installTextInput(nullptr);
    }

    Uint32 windowId() const { return SDL_GetWindowID(surface->window()); }

    void mouseButton(Uint32 type, int x, int y, Uint8 button = SDL_BUTTON_LEFT) {
        SDL_Event e{};
        e.type = type;
        e.button.windowID = windowId();
        e.button.button = button;
        e.button.x = x;
        e.button.y = y;
        SDL_PushEvent(&e);
    }
    void mouseMotion(int x, int y, Uint32 buttons) {
        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        e.motion.windowID = windowId();
        e.motion.state = buttons;
        e.motion.x = x;
        e.motion.y = y;
        SDL_PushEvent(&e);
    }
    void finger(Uint32 type, SDL_FingerID id, float x, float y) {
        SDL_Event e{};
        e.type = type;
        e.tfinger.windowID = windowId();
        e.tfinger.touchId = 3;
        e.tfinger.fingerId = id;
        e.tfinger.x = x;
        e.tfinger.y = y;
        SDL_PushEvent(&e);
    }
    void window(Uint8 what) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.windowID = windowId();
        e.window.event = what;
        SDL_PushEvent(&e);
    }
    void key(Uint32 type, SDL_Keycode code, Uint8 repeat = 0) {
        SDL_Event e{};
        e.type = type;
        e.key.windowID = windowId();
        e.key.keysym.sym = code;
        e.key.repeat = repeat;
        SDL_PushEvent(&e);
    }
    void text(const char* utf8) {
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        e.text.windowID = windowId();
        SDL_strlcpy(e.text.text, utf8, sizeof(e.text.text));
        SDL_PushEvent(&e);
    }

    std::unique_ptr<kit::GLSurface> surface;
    std::shared_ptr<kit::RecordingTextInput> textInput = std::make_shared<kit::RecordingTextInput>();
    kit::SDLEventSource& source = kit::SDLEventSource::shared();
    RecordingHandler handler;
};

TEST_F(SDLEventSourceTest, LeftMouseButtonIsOneFinger) {
    mouseMotion(5, 5, 0);  // hovering is no touch
    mouseButton(SDL_MOUSEBUTTONDOWN, 10, 20);
    mouseMotion(30, 40, SDL_BUTTON_LMASK);
    mouseButton(SDL_MOUSEBUTTONUP, 31, 41);
    mouseButton(SDL_MOUSEBUTTONDOWN, 1, 1, SDL_BUTTON_RIGHT);
    source.pump();
    EXPECT_EQ(handler.calls, (std::vector<std::string>{"began 0 10,20", "moved 0 30,40", "ended 0 31,41"}));
}

TEST_F(SDLEventSourceTest, FingersArriveInWindowPoints) {
    SDL_Event e{};
    e.type = SDL_FINGERDOWN;
    e.tfinger.windowID = windowId();
    e.tfinger.touchId = 3;
    e.tfinger.fingerId = 0;
    e.tfinger.x = 0.5f;
    e.tfinger.y = 0.25f;
    SDL_PushEvent(&e);
    e.type = SDL_FINGERMOTION;
    e.tfinger.fingerId = 9;  // never came down
    SDL_PushEvent(&e);
    e.type = SDL_FINGERUP;
    e.tfinger.fingerId = 0;
    SDL_PushEvent(&e);
    source.pump();
    EXPECT_EQ(handler.calls, (std::vector<std::string>{"began 1 100,25", "ended 1 100,25"}));
}

TEST_F(SDLEventSourceTest, LosingTheInputCancelsTouchesAndMovesTheApplicationState) {
    mouseButton(SDL_MOUSEBUTTONDOWN, 10, 20);
    window(SDL_WINDOWEVENT_FOCUS_LOST);
    mouseButton(SDL_MOUSEBUTTONUP, 10, 20);  // its touch is gone already
    window(SDL_WINDOWEVENT_MINIMIZED);
    window(SDL_WINDOWEVENT_RESTORED);
    window(SDL_WINDOWEVENT_FOCUS_GAINED);
    source.pump();
    EXPECT_EQ(handler.calls, (std::vector<std::string>{"began 0 10,20", "cancelled 0 10,20",
                                                       kit::kApplicationWillResignActive,
                                                       kit::kApplicationDidEnterBackground,
                                                       kit::kApplicationWillEnterForeground,
                                                       kit::kApplicationDidBecomeActive}));
    EXPECT_EQ(kit::ApplicationState::shared().state(), kit::AppState::Active);
}

TEST_F(SDLEventSourceTest, EscapeIsTheBackKeyAndTextComesOnlyWhileTextInputIsOn) {
    key(SDL_KEYDOWN, SDLK_ESCAPE);
    key(SDL_KEYDOWN, SDLK_ESCAPE, 1);  // held: no second press
    key(SDL_KEYUP, SDLK_ESCAPE);
    text("a");
    key(SDL_KEYDOWN, SDLK_BACKSPACE);
    source.pump();
    textInput->show();
    text("é");
    key(SDL_KEYDOWN, SDLK_BACKSPACE);
    key(SDL_KEYDOWN, SDLK_RETURN);
    source.pump();
    textInput->hide();
    EXPECT_EQ(handler.calls,
              (std::vector<std::string>{"back down", "back up", "insert é", "delete", "insert \n"}));
}

// A message box is modal over the game: a touch it came over is cancelled,
// and no click, key or text reaches the game until it is dismissed.
TEST_F(SDLEventSourceTest, NoTouchOrKeyReachesTheGameWhileAMessageBoxIsUp) {
    auto host = std::make_shared<kit::RecordingWebHost>();
    kit::installWebHost(host);
    kit::installAlertBox(std::make_shared<kit::HostAlertBox>([] { return true; }));
    textInput->show();
    mouseButton(SDL_MOUSEBUTTONDOWN, 10, 20);
    source.pump();
    ASSERT_TRUE(kit::currentAlertBox()->show("", "No web browser could be started."));
    mouseMotion(12, 22, SDL_BUTTON_LMASK);
    mouseButton(SDL_MOUSEBUTTONUP, 12, 22);
    mouseButton(SDL_MOUSEBUTTONDOWN, 30, 40);
    mouseButton(SDL_MOUSEBUTTONUP, 30, 40);
    key(SDL_KEYDOWN, SDLK_ESCAPE);
    key(SDL_KEYUP, SDLK_ESCAPE);
    text("a");
    source.pump();
    ASSERT_TRUE(host->dismissAlert());
    mouseButton(SDL_MOUSEBUTTONDOWN, 50, 60);
    mouseButton(SDL_MOUSEBUTTONUP, 50, 60);
    text("b");
    source.pump();
    textInput->hide();
    kit::installAlertBox(nullptr);
    kit::installWebHost(nullptr);
    EXPECT_EQ(handler.calls, (std::vector<std::string>{"began 0 10,20", "cancelled 0 10,20", "began 0 50,60",
                                                       "ended 0 50,60", "insert b"}));
}

// SDL's message box holds the loop while it is up: what the player did to
// the game window meanwhile is dropped once it is gone, releases too. The
// press of the mouse and the finger that were down as it came (made before
// it: the press that asked for it) are cancelled then, as under any box,
// and are not left down until the next press.
TEST_F(SDLEventSourceTest, AMessageBoxThatHeldTheLoopCancelsTheTouchesItCameOver) {
    mouseButton(SDL_MOUSEBUTTONDOWN, 10, 20);
    finger(SDL_FINGERDOWN, 4, 0.5f, 0.5f);
    source.pump();
    const long heldBefore = source.heldPresses();
    // While the box is up.
    mouseMotion(12, 22, SDL_BUTTON_LMASK);
    mouseButton(SDL_MOUSEBUTTONUP, 12, 22);
    finger(SDL_FINGERUP, 4, 0.5f, 0.5f);
    mouseButton(SDL_MOUSEBUTTONDOWN, 30, 40);
    key(SDL_KEYDOWN, SDLK_ESCAPE);
    source.dropInputHeldByBox();
    EXPECT_EQ(source.heldPresses(), heldBefore + 1) << "the press made on the game window while the box was up";
    mouseButton(SDL_MOUSEBUTTONDOWN, 50, 60);
    mouseButton(SDL_MOUSEBUTTONUP, 50, 60);
    source.pump();
    // Both cancelled in one call, the finger's touch id first.
    EXPECT_EQ(handler.calls, (std::vector<std::string>{"began 0 10,20", "began 1 100,50", "cancelled 1 100,50",
                                                       "cancelled 0 10,20", "began 0 50,60", "ended 0 50,60"}));
}

TEST_F(SDLEventSourceTest, QuitTerminatesAndStopsTheMainRunLoop) {
    kit::RunLoop::main().post([] {});
    SDL_Event e{};
    e.type = SDL_QUIT;
    SDL_PushEvent(&e);
    source.pump();
    EXPECT_TRUE(kit::ApplicationState::shared().isTerminating());
    EXPECT_TRUE(kit::RunLoop::main().isStopped());
    EXPECT_EQ(handler.calls, (std::vector<std::string>{kit::kApplicationWillTerminate}));
}

TEST_F(SDLEventSourceTest, HangupTerminatesAndStopsTheMainRunLoopAsQuitDoes) {
    kit::guardProcess();
    kit::RunLoop::main().post([] {});
    ASSERT_EQ(::raise(SIGHUP), 0) << "the process is still here";
    source.pump();
    EXPECT_TRUE(kit::ApplicationState::shared().isTerminating());
    EXPECT_TRUE(kit::RunLoop::main().isStopped());
    EXPECT_EQ(handler.calls, (std::vector<std::string>{kit::kApplicationWillTerminate}));
    source.pump();
    EXPECT_EQ(handler.calls.size(), 1u) << "one hang-up ends once";
}

TEST_F(SDLEventSourceTest, ControllerArrivalAndRemovalArePostedOnceEachWithItsName) {
    ASSERT_TRUE(source.watchControllers()) << SDL_GetError();
    // Only this test's controller counts: the machine may have real ones.
    const std::string name = "Mosaic Test Pad";
    for (const char* notification : {kit::kControllerDidConnect, kit::kControllerDidDisconnect}) {
        kit::NotificationCenter::defaultCenter().addObserver(this, notification, [this, name](const kit::Notification& n) {
            const auto* controller = std::any_cast<kit::GameControllerInfo>(&n.userInfo);
            ASSERT_NE(controller, nullptr) << n.name << " carries the controller";
            if (controller->name == name) handler.calls.push_back(n.name + " " + controller->name);
        });
    }
    testsupport::VirtualController pad(name);
    ASSERT_TRUE(pad.plugged()) << SDL_GetError();
    source.pump();
    ASSERT_TRUE(pad.unplug()) << SDL_GetError();
    source.pump();
    source.pump();  // nothing more
    EXPECT_EQ(handler.calls, (std::vector<std::string>{std::string(kit::kControllerDidConnect) + " " + name,
                                                        std::string(kit::kControllerDidDisconnect) + " " + name}));
}

}  // namespace
