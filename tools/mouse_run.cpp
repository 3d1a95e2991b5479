// Plays the game's first question in its real window with real mouse clicks
// through the X server (XTest), as a first-time player would: the terms
// declined once (the alert that says why checked to lie on the screen, to be
// readable there, and dismissed with its button, the page checked to show
// again), then the terms and
// the ad consent accepted, play as guest, the tutorial's steps (next four
// times, the free expose and remove hints it points at, then skip), the
// rest of the answer spelt key by key, until the reward panel is up. Saves a
// screenshot of the window then, taps continue, waits for the next question
// and closes the window as a person would. Needs an X display (xvfb-run).
//
// The program runs with --tap-report, --fixed-step and --consent-prompt; the
// driver waits for each new report (the screen settled) before it clicks,
// with one overall time limit and no fixed waits. The answer is spelt from
// the keys' letters and the question list in the resources, not from the game.
//
//   vantorel-mouse-run [--program PATH] [--resources DIR] [--screenshot FILE.png]
//                      [--terms-screenshot FILE.png] [--decline-screenshot FILE.png] [--web-pages]
//                      [--more-apps-screenshot FILE.png] [--timeout SECONDS] [-- MORE VANTOREL OPTIONS]
//
// --terms-screenshot waits until the terms page (WebKit, a window of its own
// over the game's) shows its text and saves the window then;
// --decline-screenshot saves the window with the decline alert over it.
// --web-pages also plays the web pages: a stand-in xdg-open (it writes down
// what it is given) is put first on the program's PATH, and every link the
// terms page, the consent page and More Apps show (found on the screen by
// the links' colours) is clicked: each must hand it the address its page
// file gives. Then one link of each with no opener at all: the message box
// that says so must be readable on the screen (read off the root window),
// as must one brought up over the welcome screen. After the reward panel
// More Apps is opened from the side menu, then the consent page again from
// Data Settings. --more-apps-screenshot saves the window with More Apps'
// box over it.
// --boxes plays a shorter run, with no opener at all: a message box over the
// terms page, over the welcome screen and over More Apps (after the tutorial
// is skipped), each readable on the screen, and while each is up a click on
// a game button (accept, play as guest, More Apps' close) that must change
// nothing: the box is modal over the game.
// Exit status 0 when the run came to its end and the program ended cleanly.

// Before Xlib, whose Bool and Status macros would rename its methods.
#include <rapidjson/document.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "kit/PngWriter.h"
#include "tools/PageLinks.h"

namespace {

using Clock = std::chrono::steady_clock;

std::string executableFolder() {
    char path[4096];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof(path) - 1);
    if (n <= 0) return "./";
    path[n] = '\0';
    const std::string text(path);
    return text.substr(0, text.find_last_of('/') + 1);
}

std::string readText(const std::string& path) {
    std::string text;
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return text;
    char buffer[8192];
    size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, got);
    std::fclose(file);
    return text;
}

// The answer as the slots spell it: upper-cased, the first space (the line
// break) and every "^" (a gap within a line) left out.
std::string slotAnswer(const std::string& ans) {
    std::string text;
    bool spaceSeen = false;
    for (char c : ans) {
        if (c == '^') continue;
        if (c == ' ' && !spaceSeen) {
            spaceSeen = true;
            continue;
        }
        text += static_cast<unsigned char>(c) < 0x80 ? char(std::toupper(static_cast<unsigned char>(c))) : c;
    }
    return text;
}

struct Point {
    int x = 0;
    int y = 0;
};

// A page's frame on the window: the report's centre and size.
struct PageFrame {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    int left() const { return x - width / 2; }
    int top() const { return y - height / 2; }
};

struct Report {
    rapidjson::Document json;
    long serial = 0;
    std::string screen;
    std::string text;
    // The game's word that a message box is up over it, and how many clicks
    // such boxes held back from it so far.
    bool alert = false;
    long held = 0;
};

// The game program, its window on the X server and the report it keeps.
class Run {
public:
    Run(Display* display, std::string reportPath, double timeoutSeconds)
        : _display(display),
          _reportPath(std::move(reportPath)),
          _deadline(Clock::now() + std::chrono::milliseconds(long(timeoutSeconds * 1000.0))) {}

    ~Run() {
        if (_child > 0) {
            kill(_child, SIGKILL);
            waitpid(_child, nullptr, 0);
        }
    }

    // The program's PATH (empty: the driver's own).
    void setProgramPath(std::string path) { _programPath = std::move(path); }

    bool start(const std::string& program, const std::vector<std::string>& arguments) {
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(program.c_str()));
        for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        std::fflush(stdout);
        _child = fork();
        if (_child < 0) {
            std::perror("vantorel-mouse-run: fork");
            return false;
        }
        if (_child == 0) {
            // A real window on this display, whatever the caller's tests use.
            setenv("SDL_VIDEODRIVER", "x11", 1);
            if (!_programPath.empty()) setenv("PATH", _programPath.c_str(), 1);
            execv(program.c_str(), argv.data());
            std::perror("vantorel-mouse-run: exec");
            _exit(127);
        }
        return true;
    }

    // Waits for a report newer than the last one; false (said why) when the
    // program ended or the time ran out first.
    bool next(Report* report) {
        while (Clock::now() < _deadline) {
            if (!childRunning()) {
                std::printf("FAILED: the program ended (status %d) before the run was over\n", _status);
                return false;
            }
            const std::string text = readText(_reportPath);
            if (!text.empty() && report->text != text) {
                report->json.Parse(text.c_str());
                if (!report->json.HasParseError() && report->json.IsObject() && report->json.HasMember("serial") &&
                    report->json["serial"].IsInt64() && report->json["serial"].GetInt64() > _lastSerial &&
                    report->json.HasMember("screen") && report->json["screen"].IsString()) {
                    report->text = text;
                    report->serial = report->json["serial"].GetInt64();
                    report->screen = report->json["screen"].GetString();
                    report->alert = report->json.HasMember("alert") && report->json["alert"].IsBool() &&
                                    report->json["alert"].GetBool();
                    report->held = report->json.HasMember("held") && report->json["held"].IsInt64()
                                       ? report->json["held"].GetInt64()
                                       : 0;
                    _lastSerial = report->serial;
                    if (report->json.HasMember("window") && report->json["window"].IsUint64()) {
                        _window = Window(report->json["window"].GetUint64());
                    }
                    return true;
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        std::printf("FAILED: timed out waiting for the next screen; the last report was:\n%s", report->text.c_str());
        return false;
    }

    // Waits for the game's report that a message box is up (or gone), taking
    // every report before it: the game reports the box once it has settled
    // with it. False (said why) as next().
    bool waitForAlertReport(bool up, Report* report) {
        while (next(report)) {
            if (report->alert == up) return true;
        }
        return false;
    }

    // Where a point of the window is on the screen.
    bool onScreen(int x, int y, int* rootX, int* rootY) { return toRoot(x, y, rootX, rootY); }

    // A left click at the point of the window: pointer moved there, button
    // pressed and released, as the X server delivers a real mouse's.
    bool click(int x, int y) {
        int rootX = 0;
        int rootY = 0;
        if (!toRoot(x, y, &rootX, &rootY)) return false;
        XTestFakeMotionEvent(_display, -1, rootX, rootY, CurrentTime);
        XTestFakeButtonEvent(_display, 1, True, CurrentTime);
        XTestFakeButtonEvent(_display, 1, False, CurrentTime);
        XSync(_display, False);
        return true;
    }

    // The window as it shows on the screen, web pages over it included.
    bool screenshot(const std::string& path) {
        XWindowAttributes attributes;
        std::vector<std::uint8_t> rgba;
        if (!_window || !XGetWindowAttributes(_display, _window, &attributes) ||
            !capture(0, 0, attributes.width, attributes.height, &rgba)) {
            std::printf("FAILED: no window to take a screenshot of\n");
            return false;
        }
        return kit::writePng(path, rgba.data(), attributes.width, attributes.height);
    }

    // The title a window manager gives the box, and whether the box is the
    // game window's transient (its dialog) rather than a window of its own.
    std::string boxTitle(Window box) {
        char* name = nullptr;
        std::string title;
        if (XFetchName(_display, box, &name) && name) title = name;
        if (name) XFree(name);
        return title;
    }
    bool boxBelongsToGameWindow(Window box) {
        Window parent = 0;
        return _window && XGetTransientForHint(_display, box, &parent) && parent == _window;
    }

    // Turns the mouse wheel one notch down over the web page at this frame
    // and waits until the page has moved.
    bool scrollPage(int x, int y, int width, int height) {
        std::vector<std::uint8_t> before;
        int rootX = 0, rootY = 0;
        if (!capture(x, y, width, height, &before) || !toRoot(x + width / 2, y + height / 2, &rootX, &rootY)) {
            return false;
        }
        XTestFakeMotionEvent(_display, -1, rootX, rootY, CurrentTime);
        XTestFakeButtonEvent(_display, 5, True, CurrentTime);
        XTestFakeButtonEvent(_display, 5, False, CurrentTime);
        XSync(_display, False);
        if (!waitFor("the page did not scroll", [&] {
                std::vector<std::uint8_t> now;
                return capture(x, y, width, height, &now) && now != before;
            })) {
            return false;
        }
        // The wheel scrolls smoothly: links are looked for once it is done.
        return waitFor("the page did not stop scrolling", [&] {
            std::vector<std::uint8_t> now;
            if (!capture(x, y, width, height, &now)) return false;
            const bool still = now == before;
            before = std::move(now);
            return still;
        });
    }

    // Waits until the web page over the window at this frame shows its text
    // (dark pixels where an empty page is light), polling the screen.
    bool waitForPageText(int x, int y, int width, int height) {
        int rootX = 0;
        int rootY = 0;
        // A few points in from the frame: at its edges the page's window may
        // end a point short, and the game's own drawing shows there.
        if (!toRoot(x + kPageInset, y + kPageInset, &rootX, &rootY)) return false;
        return waitForPixels(rootX, rootY, width - 2 * kPageInset, height - 2 * kPageInset, 200,
                             "the web page showed no text",
                             [](const std::uint8_t* p) { return p[0] < 140 && p[1] < 140 && p[2] < 140; });
    }

    // Waits for an alert window (a top-level window of the screen that is
    // neither the game's nor a web page's popup) and gives its place on the
    // screen; false (said why) when none came in time.
    bool waitForAlert(Window* alert, int* x, int* y, int* width, int* height) {
        return waitFor("no alert window came", [&] { return findAlert(alert, x, y, width, height); });
    }

    // Waits until the alert can be read where a person looks, the screen
    // (the root window, whatever lies under the alert): its light grey face
    // (not the white of a page it may cover, nor the nothing of a window
    // just mapped) over half its area, with the dark pixels of its text on it.
    bool waitForAlertReadable(int x, int y, int width, int height) {
        const size_t area = size_t(width) * size_t(height);
        return waitFor("the alert's text never showed on the screen", [&] {
            std::vector<std::uint8_t> rgba;
            if (!captureScreen(x, y, width, height, &rgba)) return false;
            size_t face = 0, text = 0;
            for (size_t i = 0; i + 3 < rgba.size(); i += 4) {
                const std::uint8_t* p = &rgba[i];
                if (std::min({p[0], p[1], p[2]}) > 200 && std::max({p[0], p[1], p[2]}) < 252) ++face;
                if (std::max({p[0], p[1], p[2]}) < 100) ++text;
            }
            return face * 2 >= area && text >= kLeastTextPixels;
        });
    }

    // The links of a web page over the window as the screen shows them: one
    // point (window points) in each band of rows that holds pixels of the
    // links' colour, top to bottom. A link that wraps would show as two.
    template <class IsLinkColour>
    std::vector<Point> linksShown(int x, int y, int width, int height, IsLinkColour isLinkColour) {
        std::vector<Point> links;
        std::vector<std::uint8_t> rgba;
        if (!capture(x, y, width, height, &rgba)) return links;
        int bandTop = -1, bandBottom = -1, left = width, right = -1;
        auto endBand = [&] {
            if (bandTop >= 0) links.push_back({x + (left + right) / 2, y + (bandTop + bandBottom) / 2});
            bandTop = -1;
            left = width;
            right = -1;
        };
        for (int row = 0; row < height; ++row) {
            int found = 0;
            for (int column = 0; column < width; ++column) {
                if (!isLinkColour(&rgba[(size_t(row) * size_t(width) + size_t(column)) * 4])) continue;
                ++found;
                left = std::min(left, column);
                right = std::max(right, column);
            }
            if (found >= 2) {
                if (bandTop < 0) bandTop = row;
                bandBottom = row;
            } else if (bandTop >= 0 && row - bandBottom > kBandGap) {
                endBand();
            }
        }
        endBand();
        return links;
    }

    // Polls until the condition holds; false (said what did not come) when
    // the time runs out or the program ends first.
    template <class Condition>
    bool waitFor(const char* missing, Condition condition) {
        while (Clock::now() < _deadline && childRunning()) {
            if (condition()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        std::printf("FAILED: %s\n", missing);
        return false;
    }

    // Dismisses the alert with a click on its one button, which spans the
    // foot of the dialog, and waits until it has gone. (Clicking leaves the
    // keyboard focus with the game, as a player's click would.)
    bool dismissAlert(Window alert, int x, int y, int width, int height) {
        // A click that came before the dialog took input is given again.
        Clock::time_point nextClick = Clock::now();
        while (Clock::now() < _deadline && childRunning()) {
            if (Clock::now() >= nextClick) {
                XTestFakeMotionEvent(_display, -1, x + width / 2, y + height - 16, CurrentTime);
                XTestFakeButtonEvent(_display, 1, True, CurrentTime);
                XTestFakeButtonEvent(_display, 1, False, CurrentTime);
                XSync(_display, False);
                nextClick = Clock::now() + std::chrono::seconds(2);
            }
            Window still = 0;
            int ax = 0, ay = 0, aw = 0, ah = 0;
            if (!findAlert(&still, &ax, &ay, &aw, &ah) || still != alert) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        std::printf("FAILED: the alert did not go away\n");
        return false;
    }

    int screenWidth() const { return DisplayWidth(_display, DefaultScreen(_display)); }
    int screenHeight() const { return DisplayHeight(_display, DefaultScreen(_display)); }

    // Asks the window to close, as a window manager's close button does,
    // and waits for the program to end. True when it ended with status 0.
    bool close() {
        if (_window) {
            XEvent event;
            std::memset(&event, 0, sizeof event);
            event.xclient.type = ClientMessage;
            event.xclient.window = _window;
            event.xclient.message_type = XInternAtom(_display, "WM_PROTOCOLS", False);
            event.xclient.format = 32;
            event.xclient.data.l[0] = long(XInternAtom(_display, "WM_DELETE_WINDOW", False));
            event.xclient.data.l[1] = CurrentTime;
            XSendEvent(_display, _window, False, NoEventMask, &event);
            XSync(_display, False);
        }
        while (Clock::now() < _deadline && childRunning()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        if (childRunning()) {
            std::printf("FAILED: the program did not end after its window was closed\n");
            return false;
        }
        if (_status != 0) std::printf("FAILED: the program ended with status %d\n", _status);
        return _status == 0;
    }

private:
    // RGBA pixels of a rectangle of the window as the screen shows it.
    bool capture(int x, int y, int width, int height, std::vector<std::uint8_t>* rgba) {
        int rootX = 0;
        int rootY = 0;
        if (width <= 0 || height <= 0 || !toRoot(x, y, &rootX, &rootY)) return false;
        return captureScreen(rootX, rootY, width, height, rgba);
    }

    // RGBA pixels of a rectangle of the screen.
    bool captureScreen(int rootX, int rootY, int width, int height, std::vector<std::uint8_t>* rgba) {
        XImage* image = XGetImage(_display, DefaultRootWindow(_display), rootX, rootY, unsigned(width),
                                  unsigned(height), AllPlanes, ZPixmap);
        if (!image) {
            std::printf("FAILED: the screen could not be read\n");
            return false;
        }
        auto shiftOf = [](unsigned long mask) {
            int shift = 0;
            while (mask && !(mask & 1ul)) {
                mask >>= 1;
                ++shift;
            }
            return shift;
        };
        const int redShift = shiftOf(image->red_mask);
        const int greenShift = shiftOf(image->green_mask);
        const int blueShift = shiftOf(image->blue_mask);
        rgba->assign(size_t(width) * size_t(height) * 4, 255);
        for (int row = 0; row < height; ++row) {
            for (int column = 0; column < width; ++column) {
                const unsigned long pixel = XGetPixel(image, column, row);
                std::uint8_t* out = &(*rgba)[(size_t(row) * size_t(width) + size_t(column)) * 4];
                out[0] = std::uint8_t((pixel & image->red_mask) >> redShift);
                out[1] = std::uint8_t((pixel & image->green_mask) >> greenShift);
                out[2] = std::uint8_t((pixel & image->blue_mask) >> blueShift);
            }
        }
        XDestroyImage(image);
        return true;
    }

    // Polls a rectangle of the screen until at least that many of its pixels
    // pass the test; false (said what did not come) when the time runs out.
    template <class Test>
    bool waitForPixels(int rootX, int rootY, int width, int height, size_t least, const char* missing, Test test) {
        return waitFor(missing, [&] {
            std::vector<std::uint8_t> rgba;
            if (!captureScreen(rootX, rootY, width, height, &rgba)) return false;
            size_t passing = 0;
            for (size_t i = 0; i + 3 < rgba.size(); i += 4) {
                if (test(&rgba[i])) ++passing;
            }
            return passing >= least;
        });
    }

    bool findAlert(Window* alert, int* x, int* y, int* width, int* height) {
        Window root = 0, parent = 0;
        Window* children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(_display, DefaultRootWindow(_display), &root, &parent, &children, &count)) return false;
        bool found = false;
        for (unsigned i = 0; i < count && !found; ++i) {
            XWindowAttributes attributes;
            if (children[i] == _window || !XGetWindowAttributes(_display, children[i], &attributes) ||
                attributes.map_state != IsViewable || attributes.override_redirect) {
                continue;
            }
            Window child = 0;
            XTranslateCoordinates(_display, children[i], root, 0, 0, x, y, &child);
            *width = attributes.width;
            *height = attributes.height;
            *alert = children[i];
            found = true;
        }
        if (children) XFree(children);
        return found;
    }

    bool childRunning() {
        if (_child <= 0) return false;
        int status = 0;
        if (waitpid(_child, &status, WNOHANG) == 0) return true;
        _status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        _child = -1;
        return false;
    }

    bool toRoot(int x, int y, int* rootX, int* rootY) {
        Window child = 0;
        if (!_window ||
            !XTranslateCoordinates(_display, _window, DefaultRootWindow(_display), x, y, rootX, rootY, &child)) {
            std::printf("FAILED: the report names no window of this display\n");
            return false;
        }
        return true;
    }

    Display* _display;
    std::string _reportPath;
    Clock::time_point _deadline;
    pid_t _child = -1;
    int _status = -1;
    long _lastSerial = 0;
    Window _window = 0;
    std::string _programPath;
    // A dialog's one line of text has a few hundred dark pixels; a black
    // box has all of its pixels dark but no light face around them.
    static constexpr size_t kLeastTextPixels = 100;
    static constexpr int kPageInset = 4;
    // Rows between a link's text and its underline, or within a letter.
    static constexpr int kBandGap = 3;
};

// The tappable of that name in the report; false when there is none.
bool findTap(const Report& report, const char* name, int* x, int* y) {
    const auto& json = report.json;
    if (!json.HasMember("taps") || !json["taps"].IsArray()) return false;
    for (const auto& tap : json["taps"].GetArray()) {
        if (tap.IsObject() && tap.HasMember("name") && tap["name"].IsString() &&
            std::strcmp(tap["name"].GetString(), name) == 0 && tap.HasMember("x") && tap["x"].IsInt() &&
            tap.HasMember("y") && tap["y"].IsInt()) {
            *x = tap["x"].GetInt();
            *y = tap["y"].GetInt();
            return true;
        }
    }
    return false;
}

// The frame of the first web page shown over the window.
bool firstPage(const Report& report, PageFrame* frame) {
    const auto& json = report.json;
    if (!json.HasMember("pages") || !json["pages"].IsArray() || json["pages"].Empty()) return false;
    const auto& page = json["pages"][0];
    if (!page.IsObject()) return false;
    for (const char* key : {"x", "y", "w", "h"}) {
        if (!page.HasMember(key) || !page[key].IsInt()) return false;
    }
    frame->x = page["x"].GetInt();
    frame->y = page["y"].GetInt();
    frame->width = page["w"].GetInt();
    frame->height = page["h"].GetInt();
    return true;
}

int intOf(const Report& report, const char* key) {
    return report.json.HasMember(key) && report.json[key].IsInt() ? report.json[key].GetInt() : -1;
}

bool clickTap(Run& run, const Report& report, const char* name) {
    int x = 0;
    int y = 0;
    if (!findTap(report, name, &x, &y)) {
        std::printf("FAILED: the %s screen has no \"%s\" to click:\n%s", report.screen.c_str(), name,
                    report.text.c_str());
        return false;
    }
    std::printf("%s: click %s at (%d, %d)\n", report.screen.c_str(), name, x, y);
    return run.click(x, y);
}

// The next letter of the answer: the key at home that fills the first
// empty slot. False (said why) when no key can.
bool clickNextLetter(Run& run, const Report& report, const std::string& answer) {
    const auto& json = report.json;
    if (!json.HasMember("slots") || !json["slots"].IsArray() || !json.HasMember("keys") || !json["keys"].IsArray()) {
        std::printf("FAILED: the play screen reports no slots or keys\n");
        return false;
    }
    int empty = -1;
    int index = 0;
    for (const auto& slot : json["slots"].GetArray()) {
        if (slot.IsObject() && slot.HasMember("letter") && slot["letter"].IsString() &&
            slot["letter"].GetStringLength() == 0) {
            empty = index;
            break;
        }
        ++index;
    }
    if (empty < 0 || size_t(empty) >= answer.size()) {
        std::printf("FAILED: every slot is filled but no reward came:\n%s", report.text.c_str());
        return false;
    }
    const std::string letter(1, answer[size_t(empty)]);
    for (const auto& key : json["keys"].GetArray()) {
        if (key.IsObject() && key.HasMember("letter") && key["letter"].IsString() &&
            letter == key["letter"].GetString() && key.HasMember("home") && key["home"].IsBool() &&
            key["home"].GetBool() && key.HasMember("x") && key["x"].IsInt() && key.HasMember("y") && key["y"].IsInt()) {
            std::printf("play: slot %d, click key %s at (%d, %d)\n", empty + 1, letter.c_str(), key["x"].GetInt(),
                        key["y"].GetInt());
            return run.click(key["x"].GetInt(), key["y"].GetInt());
        }
    }
    std::printf("FAILED: no key at home shows %s:\n%s", letter.c_str(), report.text.c_str());
    return false;
}

// --- The desktop's opener, stood in for ---

// A folder first on the program's PATH. While its xdg-open is there, each
// call of it adds "<argument count> <arguments>" as a line to a record, as a
// browser would be handed the address; once it is taken away no opener is
// left on the program's PATH (folders holding a real xdg-open are left out).
class OpenerStandIn {
public:
    explicit OpenerStandIn(const std::string& folder)
        : _folder(folder), _program(folder + "/xdg-open"), _record(folder + "/opened.txt") {}
    ~OpenerStandIn() {
        take();
        std::remove(_record.c_str());
    }
    OpenerStandIn(const OpenerStandIn&) = delete;
    OpenerStandIn& operator=(const OpenerStandIn&) = delete;

    std::string programPath() const {
        std::string path = _folder;
        const char* inherited = getenv("PATH");
        const std::string rest = inherited ? inherited : "/usr/bin:/bin";
        size_t start = 0;
        while (start <= rest.size()) {
            size_t end = rest.find(':', start);
            if (end == std::string::npos) end = rest.size();
            const std::string entry = rest.substr(start, end - start);
            if (!entry.empty() && access((entry + "/xdg-open").c_str(), X_OK) != 0) path += ":" + entry;
            start = end + 1;
        }
        return path;
    }

    // Written whole under another name first: the program never finds half a script.
    bool put() {
        const std::string script = "#!/bin/sh\nprintf '%s %s\\n' \"$#\" \"$*\" >> '" + _record + "'\n";
        const std::string written = _program + ".new";
        FILE* file = std::fopen(written.c_str(), "w");
        const bool ok = file && std::fputs(script.c_str(), file) >= 0;
        if (file) std::fclose(file);
        if (!ok || chmod(written.c_str(), 0755) != 0 || std::rename(written.c_str(), _program.c_str()) != 0) {
            std::printf("FAILED: the stand-in opener could not be written in %s\n", _folder.c_str());
            return false;
        }
        return true;
    }
    void take() { std::remove(_program.c_str()); }

    // The record's lines, one per call, oldest first.
    std::vector<std::string> opened() const {
        std::vector<std::string> lines;
        const std::string text = readText(_record);
        size_t start = 0;
        for (size_t end = text.find('\n'); end != std::string::npos; end = text.find('\n', start)) {
            lines.push_back(text.substr(start, end - start));
            start = end + 1;
        }
        return lines;
    }

private:
    std::string _folder;
    std::string _program;
    std::string _record;
};

// The colours the pages draw their links in: the terms and consent pages'
// red text, More Apps' blue app names and its green way back.
bool termsLinkColour(const std::uint8_t* p) { return p[0] > 150 && p[1] < 90 && p[2] < 90; }
bool appLinkColour(const std::uint8_t* p) { return p[2] > 150 && p[0] < 100 && p[1] > 70 && p[1] < 170; }
bool backButtonColour(const std::uint8_t* p) { return p[1] > 150 && p[0] > 100 && p[0] < 170 && p[2] < 100; }

// What a click on the game shows in its report: the screen, whether one of
// its dialogs is up, and the web pages over it.
std::string shownState(const Report& report) {
    const auto& json = report.json;
    const bool dialog = json.HasMember("dialog") && json["dialog"].IsBool() && json["dialog"].GetBool();
    const size_t pages = json.HasMember("pages") && json["pages"].IsArray() ? json["pages"].Size() : 0;
    return report.screen + (dialog ? ", a dialog" : "") + ", " + std::to_string(pages) + " page(s)";
}

// Waits for the message box the last click asked for and checks that it
// lies on the screen and can be read there (and whether it lies wholly
// inside the page's window, when it stands over a page), then dismisses it
// (after a screenshot of the window with the box over it, when one is asked
// for). The game must say the box is up, and after it is gone. With under,
// that game button is clicked while the box is up: the box is modal, so the
// game must show the same afterwards.
bool checkMessageBox(Run& run, const char* screen, const char* what, const std::string& shot,
                     const char* under = nullptr, const PageFrame* page = nullptr) {
    Window box = 0;
    int x = 0, y = 0, width = 0, height = 0;
    if (!run.waitForAlert(&box, &x, &y, &width, &height)) return false;
    const int screenWidth = run.screenWidth(), screenHeight = run.screenHeight();
    std::printf("%s: %s at (%d, %d) %d x %d on the %d x %d screen\n", screen, what, x, y, width, height, screenWidth,
                screenHeight);
    if (x < 0 || y < 0 || x + width > screenWidth || y + height > screenHeight) {
        std::printf("FAILED: the box runs off the screen\n");
        return false;
    }
    std::printf("%s: the box is titled \"%s\" and is %s\n", screen, run.boxTitle(box).c_str(),
                run.boxBelongsToGameWindow(box) ? "the game window's dialog" : "a window of its own");
    int pageX = 0, pageY = 0;
    if (page && run.onScreen(page->left(), page->top(), &pageX, &pageY)) {
        const bool inside = x >= pageX && y >= pageY && x + width <= pageX + page->width &&
                            y + height <= pageY + page->height;
        std::printf("%s: the box lies %s the page's window at (%d, %d) %d x %d\n", screen,
                    inside ? "wholly inside" : "partly outside", pageX, pageY, page->width, page->height);
    }
    if (!run.waitForAlertReadable(x, y, width, height)) return false;
    std::printf("%s: %s can be read on the screen\n", screen, what);
    if (!shot.empty()) {
        if (!run.screenshot(shot)) return false;
        std::printf("saved %s\n", shot.c_str());
    }
    Report up;
    if (!run.waitForAlertReport(true, &up)) return false;
    // The game tells which way a click under the box went: held back (its
    // count of held clicks grows) or taken (what it shows changes).
    const std::string before = shownState(up);
    if (under) {
        const long held = up.held;
        if (!clickTap(run, up, under)) return false;
        while (up.held == held && shownState(up) == before) {
            if (!run.next(&up)) return false;
        }
    }
    if (!run.dismissAlert(box, x, y, width, height)) return false;
    Report after;
    if (!run.waitForAlertReport(false, &after)) return false;
    if (under && shownState(after) != before) {
        std::printf("FAILED: the click on %s under the box reached the game: %s before, %s after\n", under,
                    before.c_str(), shownState(after).c_str());
        return false;
    }
    if (under) std::printf("%s: a click on %s while the box was up changed nothing\n", screen, under);
    return true;
}

// How far down a page is looked for a link, in notches of the mouse wheel.
constexpr int kMostScrollNotches = 20;

// With no opener on the program's PATH, a click on the page's first link
// brings up the message box that says so, over the page: checked as
// checkMessageBox does (under, when given, clicked while it is up), then
// the page must show its text again.
template <class IsLinkColour>
bool checkBoxOverPage(Run& run, const char* screen, const PageFrame& page, IsLinkColour isLinkColour,
                      const char* under, const std::string& shot) {
    if (!run.waitForPageText(page.left(), page.top(), page.width, page.height)) return false;
    // A page cut short by a wide window shows its links further down.
    std::vector<Point> links;
    for (int notch = 0; links.empty(); ++notch) {
        links = run.linksShown(page.left(), page.top(), page.width, page.height, isLinkColour);
        if (links.empty() && (notch == kMostScrollNotches || !run.scrollPage(page.left(), page.top(), page.width, page.height))) {
            std::printf("FAILED: the %s page showed no link\n", screen);
            return false;
        }
    }
    std::printf("%s: click link 1 with no opener\n", screen);
    return run.click(links[0].x, links[0].y) &&
           checkMessageBox(run, screen, "the message box with no opener", shot, under, &page) &&
           run.waitForPageText(page.left(), page.top(), page.width, page.height);
}

// Clicks each link the page shows, top to bottom, with the stand-in opener
// there: each must hand the opener its page's address, unchanged, and leave
// the page where it is. Then once more without an opener: the player must
// be told so in a message box that can be read over the page.
template <class IsLinkColour>
bool checkPageLinks(Run& run, OpenerStandIn& opener, const char* screen, const PageFrame& page,
                    const std::vector<std::string>& addresses, IsLinkColour isLinkColour, const std::string& boxShot) {
    // A page laid out again (a new size) is drawn whole a moment later.
    std::vector<Point> links;
    if (addresses.empty() || !run.waitFor("the page never showed as many links as its file has", [&] {
            links = run.linksShown(page.left(), page.top(), page.width, page.height, isLinkColour);
            return links.size() == addresses.size();
        })) {
        std::printf("the %s page shows %zu links, its file has %zu\n", screen, links.size(), addresses.size());
        return false;
    }
    if (!opener.put()) return false;
    for (size_t i = 0; i < links.size(); ++i) {
        const size_t before = opener.opened().size();
        std::printf("%s: click link %zu at (%d, %d)\n", screen, i + 1, links[i].x, links[i].y);
        if (!run.click(links[i].x, links[i].y)) return false;
        if (!run.waitFor("the link handed the opener nothing", [&] { return opener.opened().size() > before; })) {
            return false;
        }
        const std::string given = opener.opened()[before];
        if (given != "1 " + addresses[i]) {
            std::printf("FAILED: the opener was given \"%s\", not the link's %s\n", given.c_str(),
                        addresses[i].c_str());
            return false;
        }
        std::printf("%s: link %zu opened %s\n", screen, i + 1, addresses[i].c_str());
        if (!run.waitForPageText(page.left(), page.top(), page.width, page.height)) return false;
    }
    opener.take();
    const bool told = checkBoxOverPage(run, screen, page, isLinkColour, nullptr, boxShot);
    return opener.put() && told;
}

int usage(const char* name) {
    std::fprintf(stderr,
                 "usage: %s [--program PATH] [--resources DIR] [--screenshot FILE.png]\n"
                 "          [--terms-screenshot FILE.png] [--decline-screenshot FILE.png] [--web-pages]\n"
                 "          [--more-apps-screenshot FILE.png] [--boxes] [--timeout SECONDS]\n"
                 "          [-- MORE VANTOREL OPTIONS]\n",
                 name);
    return 2;
}

struct Options {
    std::string program;
    std::string resources;
    std::string screenshot;
    std::string termsShot;
    std::string declineShot;
    std::string moreAppsShot;
    bool webPages = false;
    bool boxes = false;
    double timeout = 60.0;
    std::vector<std::string> extra;
};

// The player: acts on each settled screen the program reports, until the
// run is over. With webPages, every link of the terms, consent and More Apps
// pages is clicked too, and a message box is brought up over the welcome
// screen and each page. With boxes, only a message box over the terms page,
// the welcome screen and More Apps, a game button clicked under each.
class Player {
public:
    Player(Run& run, const Options& options, const rapidjson::Document& levels, OpenerStandIn& opener)
        : _run(run), _options(options), _levels(levels), _opener(opener) {}

    // True when the run reached its end, the program still running.
    bool play() {
        Report report;
        while (_run.next(&report)) {
            const std::string& screen = report.screen;
            bool going = true;
            if (screen == "splash" || screen == "transition" || screen == "none") continue;
            if (screen == "terms") {
                going = terms(report);
            } else if (screen == "consent") {
                going = consent(report);
            } else if (screen == "welcome") {
                going = welcome(report);
            } else if (screen == "play") {
                going = playScreen(report);
                if (_finished) return true;
            } else {
                std::printf("FAILED: an unexpected screen:\n%s", report.text.c_str());
                going = false;
            }
            if (!going) return false;
        }
        return false;
    }

private:
    std::string page(const char* name) const { return _options.resources + "pages/" + name; }

    // The terms page shown once its text is, declined once (the box that says
    // why checked and dismissed, the page back after it), then accepted.
    bool terms(const Report& report) {
        PageFrame frame;
        if (!firstPage(report, &frame)) {
            std::printf("FAILED: the terms screen reports no web page\n");
            return false;
        }
        if (!_run.waitForPageText(frame.left(), frame.top(), frame.width, frame.height)) return false;
        if (!_options.termsShot.empty()) {
            if (!_run.screenshot(_options.termsShot)) return false;
            std::printf("terms: the page at (%d, %d) %d x %d is drawn over the window; saved %s\n", frame.x, frame.y,
                        frame.width, frame.height, _options.termsShot.c_str());
        }
        if (_options.boxes) {
            return checkBoxOverPage(_run, "terms", frame, termsLinkColour, "terms_accept", "") &&
                   clickTap(_run, report, "terms_accept");
        }
        if (_options.webPages &&
            !checkPageLinks(_run, _opener, "terms", frame, pagelinks::linksInPage(readText(page("terms.html"))), termsLinkColour, "")) {
            return false;
        }
        if (!clickTap(_run, report, "terms_decline") ||
            !checkMessageBox(_run, "terms", "the decline alert", _options.declineShot) ||
            !_run.waitForPageText(frame.left(), frame.top(), frame.width, frame.height)) {
            return false;
        }
        std::printf("terms: the page shows its text again after the alert\n");
        return clickTap(_run, report, "terms_accept");
    }

    // The consent page, after the terms and again from Data Settings.
    bool consent(const Report& report) {
        ++_consentVisits;
        if (_options.webPages) {
            PageFrame frame;
            if (!firstPage(report, &frame)) {
                std::printf("FAILED: the consent screen reports no web page\n");
                return false;
            }
            const char* screen = _consentVisits == 1 ? "consent" : "consent from data settings";
            if (!checkPageLinks(_run, _opener, screen, frame, pagelinks::linksInPage(readText(page("consent.html"))), termsLinkColour,
                                "")) {
                return false;
            }
        }
        return clickTap(_run, report, "accept");
    }

    // Once, a box over the welcome screen; the guest who changed consent
    // in Data Settings comes back here too.
    bool welcome(const Report& report) {
        if ((_options.webPages || _options.boxes) && !_welcomeBoxSeen) {
            _welcomeBoxSeen = true;
            // The privacy link with no browser to open it: the box says so.
            if (_options.webPages) _opener.take();
            const bool told = clickTap(_run, report, "privacy") &&
                              checkMessageBox(_run, "welcome", "the message box with no opener", "",
                                              _options.boxes ? "play_as_guest" : nullptr);
            if ((_options.webPages && !_opener.put()) || !told) return false;
        }
        return clickTap(_run, report, "play_as_guest");
    }

    bool playScreen(const Report& report) {
        const int question = intOf(report, "question");
        const int step = intOf(report, "tutorialStep");
        int x = 0, y = 0;
        // The first daily reward comes due two minutes into a first run, so
        // a slow run (a sanitizer's, on a busy machine) meets its dialog
        // over whatever screen is up. The player closes it unclaimed: the
        // coins stay those the answers earned.
        if (report.json.HasMember("dialog") && report.json["dialog"].IsBool() && report.json["dialog"].GetBool() &&
            findTap(report, "claim", &x, &y)) {
            std::printf("play: the daily rewards dialog came due\n");
            return clickTap(_run, report, "close");
        }
        if (_options.boxes) return moreAppsBox(report);
        if (findTap(report, "continue", &x, &y)) {
            std::printf("play: the reward panel is up after question %d, coins %d\n", question,
                        intOf(report, "coins"));
            if (!_options.screenshot.empty()) {
                if (!_run.screenshot(_options.screenshot)) return false;
                std::printf("saved %s\n", _options.screenshot.c_str());
            }
            _rewarded = true;
            return clickTap(_run, report, "continue");
        }
        if (_rewarded) {
            // The coin flies to the counter before the next question is laid out.
            if (report.json.HasMember("reward") && report.json["reward"].IsBool() && report.json["reward"].GetBool()) {
                return true;
            }
            if (!_nextQuestionSeen) {
                std::printf("play: question %d is up, coins %d\n", question, intOf(report, "coins"));
                _nextQuestionSeen = true;
            }
            if (!_options.webPages || _consentVisits >= 2) {
                _finished = true;
                return true;
            }
            return sideMenuPages(report);
        }
        if (step >= 1 && step <= 4) return clickTap(_run, report, "tut_next");
        if (step == 5) return clickTap(_run, report, "expose");
        if (step == 6) return clickTap(_run, report, "remove");
        // The last step offers the free solve; the player spells the rest instead.
        if (step == 7) return clickTap(_run, report, "tut_skip");
        const rapidjson::SizeType index = rapidjson::SizeType(question);
        if (question < 0 || index >= _levels.Size() || !_levels[index].IsObject() || !_levels[index].HasMember("ans") ||
            !_levels[index]["ans"].IsString()) {
            std::printf("FAILED: question %d is not in the question list\n", question);
            return false;
        }
        return clickNextLetter(_run, report, slotAnswer(_levels[index]["ans"].GetString()));
    }

    // The boxes' run on the play screen: the tutorial skipped, More Apps
    // opened from the side menu and a box brought up over it, its close
    // button clicked under the box. That ends the run.
    bool moreAppsBox(const Report& report) {
        PageFrame frame;
        int x = 0, y = 0;
        if (firstPage(report, &frame)) {
            _finished = checkBoxOverPage(_run, "more apps", frame, appLinkColour, "close", _options.moreAppsShot);
            return _finished;
        }
        if (findTap(report, "tut_skip", &x, &y)) return clickTap(_run, report, "tut_skip");
        return clickTap(_run, report, findTap(report, "more_apps", &x, &y) ? "more_apps" : "menu");
    }

    // From the play screen through the side menu: More Apps (its links, a
    // box over it, its own way back), then Data Settings' change of consent,
    // which leads to the consent page.
    bool sideMenuPages(const Report& report) {
        PageFrame frame;
        int x = 0, y = 0;
        if (!_moreAppsDone && firstPage(report, &frame)) {
            const std::vector<std::string> addresses = pagelinks::moreAppsAddresses(readText(page("index1.html")));
            if (!checkPageLinks(_run, _opener, "more apps", frame, addresses, appLinkColour, _options.moreAppsShot)) {
                return false;
            }
            const std::vector<Point> back =
                _run.linksShown(frame.left(), frame.top(), frame.width, frame.height, backButtonColour);
            if (back.size() != 1) {
                std::printf("FAILED: More Apps shows %zu ways back, not one\n", back.size());
                return false;
            }
            std::printf("more apps: click back at (%d, %d)\n", back[0].x, back[0].y);
            _moreAppsDone = true;
            return _run.click(back[0].x, back[0].y);
        }
        if (findTap(report, "change_consent", &x, &y)) return clickTap(_run, report, "change_consent");
        const char* item = _moreAppsDone ? "data_settings" : "more_apps";
        return clickTap(_run, report, findTap(report, item, &x, &y) ? item : "menu");
    }

    Run& _run;
    const Options& _options;
    const rapidjson::Document& _levels;
    OpenerStandIn& _opener;
    int _consentVisits = 0;
    bool _rewarded = false;
    bool _nextQuestionSeen = false;
    bool _moreAppsDone = false;
    bool _welcomeBoxSeen = false;
    bool _finished = false;
};

}  // namespace

int main(int argc, char** argv) {
    // Lines in order with the program's own output.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    Options options;
    options.program = executableFolder() + "vantorel";
    options.resources = executableFolder() + "resources/";
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--program" && hasValue) {
            options.program = argv[++i];
        } else if (arg == "--resources" && hasValue) {
            options.resources = argv[++i];
            if (options.resources.back() != '/') options.resources += '/';
        } else if (arg == "--screenshot" && hasValue) {
            options.screenshot = argv[++i];
        } else if (arg == "--terms-screenshot" && hasValue) {
            options.termsShot = argv[++i];
        } else if (arg == "--decline-screenshot" && hasValue) {
            options.declineShot = argv[++i];
        } else if (arg == "--more-apps-screenshot" && hasValue) {
            options.moreAppsShot = argv[++i];
        } else if (arg == "--web-pages") {
            options.webPages = true;
        } else if (arg == "--boxes") {
            options.boxes = true;
        } else if (arg == "--timeout" && hasValue) {
            char* end = nullptr;
            options.timeout = std::strtod(argv[++i], &end);
            if (*end != '\0' || !(options.timeout > 0.0)) return usage(argv[0]);
        } else if (arg == "--") {
            for (++i; i < argc; ++i) options.extra.push_back(argv[i]);
        } else {
            return usage(argv[0]);
        }
    }

    rapidjson::Document levels;
    levels.Parse(readText(options.resources + "levels.json").c_str());
    if (levels.HasParseError() || !levels.IsArray() || levels.Empty()) {
        std::fprintf(stderr, "vantorel-mouse-run: no question list at %slevels.json\n", options.resources.c_str());
        return 1;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "vantorel-mouse-run: no X display (run it under xvfb-run)\n");
        return 1;
    }
    // A window may go between listing it and asking about it (a box just
    // dismissed): the answer is then "no such window", not the end of the run.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    int event = 0, error = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(display, &event, &error, &major, &minor)) {
        std::fprintf(stderr, "vantorel-mouse-run: the X server has no XTEST extension\n");
        XCloseDisplay(display);
        return 1;
    }

    char folder[] = "/tmp/vantorel-mouse-run-XXXXXX";
    if (!mkdtemp(folder)) {
        std::perror("vantorel-mouse-run: mkdtemp");
        XCloseDisplay(display);
        return 1;
    }
    const std::string reportPath = std::string(folder) + "/taps.json";
    bool ok = false;
    {
        OpenerStandIn opener(folder);
        Run run(display, reportPath, options.timeout);
        // No opener on the PATH of a boxes' run, ever: each link brings up a box.
        if (options.webPages || options.boxes) run.setProgramPath(opener.programPath());
        std::vector<std::string> arguments = {"--tap-report", reportPath, "--fixed-step", "--consent-prompt"};
        arguments.insert(arguments.end(), options.extra.begin(), options.extra.end());
        if ((!options.webPages || opener.put()) && run.start(options.program, arguments)) {
            Player player(run, options, levels, opener);
            ok = player.play();
            if (ok) {
                std::printf("closing the window\n");
                ok = run.close();
            }
        }
    }
    std::remove(reportPath.c_str());
    rmdir(folder);
    XCloseDisplay(display);
    if (!ok) {
        std::printf("mouse run: FAILED\n");
    } else if (options.boxes) {
        std::printf("mouse run: a message box over the terms page, the welcome screen and More Apps could be read, "
                    "and the game took no click while one was up\n");
    } else if (options.webPages) {
        std::printf("mouse run: the first question was played through to the reward panel, and every link of the "
                    "web pages opened\n");
    } else {
        std::printf("mouse run: the first question was played through to the reward panel\n");
    }
    return ok ? 0 : 1;
}
