// The real program in a real X window (a fresh Xvfb server per test), where
// its message boxes are SDL's rather than the toolkit's. A launch refused
// for memory (an address-space limit below the launch's check) stops before
// any window is made, and still tells the player: a box of its own titled
// "Vantorel", its text on the screen, and the program ends with status 1
// once it is closed. With the toolkit unable to start, as under a memory
// limit that still plays, SIGTERM while SDL's box is up ends the game as
// SIGTERM does otherwise (status 0, the store readable, "gameEnded" the last
// event), and the box's process and window go with the game, as they do
// when the game is killed with kill -9.
#include <gtest/gtest.h>

#include <dirent.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "support/FileTestSupport.h"
#include "support/LocalHttpServer.h"
#include "support/ProgramRunSupport.h"
#include "support/StoreTestSupport.h"

// Last: Xlib's Bool, Status and None macros would rename what follows.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

using namespace std::chrono_literals;
using testsupport::FreshHome;
using testsupport::RunningProgram;

const std::string kProgram = testsupport::builtProgram("vantorel");
// Generous bounds for a loaded machine; each step takes a second or two.
constexpr auto kTimeout = 60s;

// The X server's top-level windows as a test sees them (no window manager
// runs: they are the root window's children).
class Screen {
public:
    Screen() : _display(XOpenDisplay(nullptr)) {
        // A window may go between being listed and being looked at: the
        // call fails, and the window is looked for again.
        XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    }
    ~Screen() {
        if (_display) XCloseDisplay(_display);
    }
    Screen(const Screen&) = delete;
    Screen& operator=(const Screen&) = delete;

    bool open() const { return _display != nullptr; }

    // The message boxes shown: mapped top-level windows of the dialog type.
    std::vector<Window> dialogs() {
        std::vector<Window> found;
        for (Window window : shownWindows()) {
            if (isDialog(window)) found.push_back(window);
        }
        return found;
    }

    // The shown top-level windows with this title.
    std::vector<Window> titled(const std::string& title) {
        std::vector<Window> found;
        for (Window window : shownWindows()) {
            if (titleOf(window) == title) found.push_back(window);
        }
        return found;
    }

    // The window's UTF-8 title (_NET_WM_NAME), else its Latin-1 one.
    std::string titleOf(Window window) {
        std::string title;
        const Atom utf8 = XInternAtom(_display, "UTF8_STRING", False);
        Atom actualType = 0;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(_display, window, XInternAtom(_display, "_NET_WM_NAME", False), 0, 256, False, utf8,
                               &actualType, &format, &items, &after, &data) == Success &&
            data && actualType == utf8 && format == 8) {
            title.assign(reinterpret_cast<const char*>(data), items);
        }
        if (data) XFree(data);
        char* name = nullptr;
        if (title.empty() && XFetchName(_display, window, &name) && name) title = name;
        if (name) XFree(name);
        return title;
    }

    // True when the window is some other window's dialog.
    bool belongsToAWindow(Window window) {
        Window parent = 0;
        return XGetTransientForHint(_display, window, &parent) && parent != 0;
    }

    // True when the box can be read where a person looks, on the screen:
    // most of it its face, one colour, and at least a line's worth of
    // pixels far from that colour on it.
    bool readable(Window window) {
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(_display, window, &attributes) || attributes.map_state != IsViewable) return false;
        int x = 0, y = 0;
        Window child = 0;
        const Window root = DefaultRootWindow(_display);
        if (!XTranslateCoordinates(_display, window, root, 0, 0, &x, &y, &child)) return false;
        // The part of it on the screen.
        const int left = std::max(x, 0), top = std::max(y, 0);
        const int width = std::min(x + attributes.width, DisplayWidth(_display, DefaultScreen(_display))) - left;
        const int height = std::min(y + attributes.height, DisplayHeight(_display, DefaultScreen(_display))) - top;
        if (width <= 0 || height <= 0) return false;
        XImage* image = XGetImage(_display, root, left, top, unsigned(width), unsigned(height), AllPlanes, ZPixmap);
        if (!image) return false;
        std::map<unsigned long, size_t> counts;
        for (int row = 0; row < height; ++row) {
            for (int column = 0; column < width; ++column) ++counts[XGetPixel(image, column, row)];
        }
        unsigned long face = 0;
        size_t faceCount = 0;
        for (const auto& entry : counts) {
            if (entry.second > faceCount) {
                face = entry.first;
                faceCount = entry.second;
            }
        }
        const auto brightness = [image](unsigned long pixel) {
            return long((pixel & image->red_mask) * 255 / image->red_mask +
                        (pixel & image->green_mask) * 255 / image->green_mask +
                        (pixel & image->blue_mask) * 255 / image->blue_mask);
        };
        size_t text = 0;
        for (const auto& entry : counts) {
            if (std::labs(brightness(entry.first) - brightness(face)) > 300) text += entry.second;
        }
        XDestroyImage(image);
        return faceCount * 2 >= size_t(width) * size_t(height) && text >= kLeastTextPixels;
    }

    // Asks the window to close, as a window manager's close button does.
    void close(Window window) {
        XEvent event;
        std::memset(&event, 0, sizeof event);
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = XInternAtom(_display, "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = long(XInternAtom(_display, "WM_DELETE_WINDOW", False));
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent(_display, window, False, NoEventMask, &event);
        XSync(_display, False);
    }

private:
    std::vector<Window> shownWindows() {
        std::vector<Window> shown;
        Window root = 0, parent = 0;
        Window* children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(_display, DefaultRootWindow(_display), &root, &parent, &children, &count)) return shown;
        for (unsigned i = 0; i < count; ++i) {
            XWindowAttributes attributes;
            if (XGetWindowAttributes(_display, children[i], &attributes) && attributes.map_state == IsViewable) {
                shown.push_back(children[i]);
            }
        }
        if (children) XFree(children);
        return shown;
    }

    bool isDialog(Window window) {
        const Atom type = XInternAtom(_display, "_NET_WM_WINDOW_TYPE", False);
        const Atom dialog = XInternAtom(_display, "_NET_WM_WINDOW_TYPE_DIALOG", False);
        Atom actualType = 0;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        bool found = false;
        if (XGetWindowProperty(_display, window, type, 0, 16, False, XA_ATOM, &actualType, &format, &items, &after,
                               &data) == Success &&
            data && format == 32) {
            const Atom* atoms = reinterpret_cast<const Atom*>(data);
            for (unsigned long i = 0; i < items; ++i) found = found || atoms[i] == dialog;
        }
        if (data) XFree(data);
        return found;
    }

    // A line of text has a few hundred pixels.
    static constexpr size_t kLeastTextPixels = 100;
    Display* _display;
};

// The processes whose parent is this one.
std::vector<pid_t> childrenOf(pid_t parent) {
    std::vector<pid_t> children;
    DIR* proc = ::opendir("/proc");
    if (!proc) return children;
    while (const dirent* entry = ::readdir(proc)) {
        const pid_t pid = pid_t(std::atoi(entry->d_name));
        if (pid <= 0) continue;
        const std::string stat = testsupport::readFile("/proc/" + std::to_string(pid) + "/stat");
        // "pid (name) state ppid ...": the name may hold spaces and parentheses.
        const size_t nameEnd = stat.rfind(')');
        char state = 0;
        int ppid = 0;
        if (nameEnd != std::string::npos && std::sscanf(stat.c_str() + nameEnd + 1, " %c %d", &state, &ppid) == 2 &&
            ppid == parent) {
            children.push_back(pid);
        }
    }
    ::closedir(proc);
    return children;
}

// Gone, or dead and waiting only to be reaped.
bool processGone(pid_t pid) {
    const std::string stat = testsupport::readFile("/proc/" + std::to_string(pid) + "/stat");
    const size_t nameEnd = stat.rfind(')');
    return nameEnd == std::string::npos || stat.compare(nameEnd, 3, ") Z") == 0;
}

// True once the program has ended (it is left to be reaped by wait()).
bool ended(const RunningProgram& program) {
    siginfo_t info{};
    return ::waitid(P_PID, id_t(program.pid()), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == program.pid();
}

class ProgramBoxTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!getenv("DISPLAY")) GTEST_SKIP() << "no X display (the test runs under xvfb-run)";
        if (!testsupport::fileExists(kProgram)) GTEST_SKIP() << "vantorel is not built";
        ASSERT_TRUE(screen.open());
    }

    // The program in a real window on the test's X server, in the home's
    // folders, with silent sound and no session bus; `prefix` (settings,
    // a limit) goes before it.
    static std::vector<std::string> command(const FreshHome& home, const std::vector<std::string>& prefix,
                                            const std::vector<std::string>& arguments) {
        std::vector<std::string> words = {"env", "-u", "WAYLAND_DISPLAY", "-u", "DBUS_SESSION_BUS_ADDRESS"};
        for (const std::string& word : home.environmentWords()) words.push_back(word);
        for (const char* setting : {"SDL_VIDEODRIVER=x11", "SDL_AUDIODRIVER=dummy", "ALSOFT_DRIVERS=null"}) {
            words.push_back(setting);
        }
        words.insert(words.end(), prefix.begin(), prefix.end());
        words.push_back(kProgram);
        words.insert(words.end(), arguments.begin(), arguments.end());
        return words;
    }

    // Waits for the one message box to come up and be readable.
    Window waitForBox() {
        Window box = 0;
        testsupport::waitUntil(
            [&] {
                const std::vector<Window> boxes = screen.dialogs();
                box = boxes.size() == 1 && screen.readable(boxes[0]) ? boxes[0] : 0;
                return box != 0;
            },
            nullptr, kTimeout);
        return box;
    }

    static bool endsWithGameEnded(const FreshHome& home) {
        const std::string lines = testsupport::readFile(home.analyticsFile());
        const size_t last = lines.rfind('\n', lines.size() >= 2 ? lines.size() - 2 : 0);
        return !lines.empty() &&
               lines.find("\"name\":\"gameEnded\"", last == std::string::npos ? 0 : last) != std::string::npos;
    }

    Screen screen;
};

// Under a limit below what the launch asks for, the GL surface is refused
// before any window exists: the box comes alone, with no game window under
// it, and the program waits for the player before it ends with status 1.
// The sanitizers reserve more address space than such a limit leaves.
TEST_F(ProgramBoxTest, ALaunchRefusedForMemoryShowsItsBoxAloneAndEndsOnceItIsClosed) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a sanitizer's shadow memory does not fit under the limit";
#endif
    FreshHome home("vantorel-box-memory");
    RunningProgram game(command(home, {"prlimit", "--as=" + std::to_string(320ll << 20)}, {"--frames", "30"}));
    ASSERT_TRUE(game.waitForLine("AppDelegate: the game cannot start: there is not enough memory", kTimeout))
        << "the launch must be refused for memory under the limit\n"
        << game.seen();
    const Window box = waitForBox();
    ASSERT_NE(box, 0u) << "no readable message box came\n" << game.seen();
    EXPECT_EQ(screen.titleOf(box), "Vantorel");
    EXPECT_FALSE(screen.belongsToAWindow(box));
    EXPECT_EQ(screen.titled("Vantorel"), std::vector<Window>{box}) << "no game window: the box alone";
    EXPECT_FALSE(ended(game)) << "the program waits for the player";

    screen.close(box);
    const int status = game.wait();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << "status " << status << "\n" << game.seen();
    EXPECT_TRUE(screen.dialogs().empty());
}

// A damaged store is told of in a message box on the first screen; with the
// toolkit unable to start (GTK finds no display for the back end it is
// given) the box is SDL's, drawn by a process of its own that the game waits
// on. The game is then ended from outside while the box is up.
// ThreadSanitizer holds SIGTERM's handler back while the main thread waits
// on the box, until the wait ends: that case runs in the plain and
// AddressSanitizer builds only.
TEST_F(ProgramBoxTest, SDLsBoxEndsWithTheGameAndSigtermEndsTheGameWhileItIsUp) {
    const struct {
        const char* name;
        int signal;
    } cases[] = {{"SIGTERM", SIGTERM}, {"kill -9", SIGKILL}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
#if defined(__SANITIZE_THREAD__)
        if (c.signal == SIGTERM) continue;
#endif
        FreshHome home("vantorel-box-end");
        ASSERT_TRUE(kit::FileDefaultsStore(home.defaultsFile()).save("bplist00 damaged"));
        RunningProgram game(command(home, {"GDK_BACKEND=wayland"}, {"--frames", "1000000"}));
        ASSERT_TRUE(game.waitForLine("StartScene: the saved game could not be read", kTimeout)) << game.seen();
        const Window box = waitForBox();
        ASSERT_NE(box, 0u) << "no readable message box came\n" << game.seen();
        const std::vector<pid_t> boxProcesses = childrenOf(game.pid());
        ASSERT_EQ(boxProcesses.size(), 1u) << "the box's process, the game's child";

        game.signal(c.signal);
        ASSERT_TRUE(testsupport::waitUntil([&] { return ended(game); }, nullptr, kTimeout))
            << "the game did not end while its box was up";
        const int status = game.wait();
        if (c.signal == SIGTERM) {
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status << "\n" << game.seen();
            EXPECT_TRUE(endsWithGameEnded(home)) << testsupport::readFile(home.analyticsFile());
            EXPECT_TRUE(testsupport::storedIn(home.defaultsFile(), "cohortNumber")) << "the store, saved and readable";
        } else {
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status;
        }
        EXPECT_TRUE(testsupport::waitUntil([&] { return processGone(boxProcesses[0]); }, nullptr, kTimeout))
            << "the box's process outlived the game";
        EXPECT_TRUE(testsupport::waitUntil([&] { return screen.dialogs().empty(); }, nullptr, kTimeout))
            << "the box stayed on the screen";
    }
}

}  // namespace
