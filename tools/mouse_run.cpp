// Plays the game's first question in its real window with real mouse clicks
// through the X server (XTest), as a first-time player would: the terms
// declined once (the alert that says why checked to lie on the screen and
// dismissed with its button, the page checked to show again), then the terms and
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
//                      [--terms-screenshot FILE.png] [--decline-screenshot FILE.png]
//                      [--timeout SECONDS] [-- MORE VANTOREL OPTIONS]
//
// --terms-screenshot waits until the terms page (WebKit, a window of its own
// over the game's) shows its text and saves the window then;
// --decline-screenshot saves the window with the decline alert over it.
// Exit status 0 when the reward panel came and the program ended cleanly.

// Before Xlib, whose Bool and Status macros would rename its methods.
#include <rapidjson/document.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <signal.h>
#include <stdlib.h>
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

struct Report {
    rapidjson::Document json;
    long serial = 0;
    std::string screen;
    std::string text;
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

    // Waits until the web page over the window at this frame shows its text
    // (dark pixels where an empty page is light), polling the screen.
    bool waitForPageText(int x, int y, int width, int height) {
        int rootX = 0;
        int rootY = 0;
        if (!toRoot(x, y, &rootX, &rootY)) return false;
        return waitForPixels(rootX, rootY, width, height, 200, "the web page showed no text",
                             [](const std::uint8_t* p) { return p[0] < 140 && p[1] < 140 && p[2] < 140; });
    }

    // Waits for an alert window (a top-level window of the screen that is
    // neither the game's nor a web page's popup) and gives its place on the
    // screen; false (said why) when none came in time.
    bool waitForAlert(Window* alert, int* x, int* y, int* width, int* height) {
        while (Clock::now() < _deadline && childRunning()) {
            if (findAlert(alert, x, y, width, height)) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        std::printf("FAILED: no alert window came\n");
        return false;
    }

    // Waits until the alert has been drawn (a dialog's light grey face, not
    // the white of a page it may cover, nor the nothing of a window just
    // mapped) over half its area, so that a screenshot shows it.
    bool waitForAlertDrawn(int x, int y, int width, int height) {
        return waitForPixels(x, y, width, height, size_t(width) * size_t(height) / 2, "the alert was never drawn",
                             [](const std::uint8_t* p) {
                                 return std::min({p[0], p[1], p[2]}) > 200 && std::max({p[0], p[1], p[2]}) < 252;
                             });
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
        while (Clock::now() < _deadline && childRunning()) {
            std::vector<std::uint8_t> rgba;
            if (!captureScreen(rootX, rootY, width, height, &rgba)) return false;
            size_t passing = 0;
            for (size_t i = 0; i + 3 < rgba.size(); i += 4) {
                if (test(&rgba[i])) ++passing;
            }
            if (passing >= least) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        std::printf("FAILED: %s\n", missing);
        return false;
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

// The centre and size of the first web page shown over the window.
bool firstPage(const Report& report, int* x, int* y, int* w, int* h) {
    const auto& json = report.json;
    if (!json.HasMember("pages") || !json["pages"].IsArray() || json["pages"].Empty()) return false;
    const auto& page = json["pages"][0];
    if (!page.IsObject()) return false;
    for (const char* key : {"x", "y", "w", "h"}) {
        if (!page.HasMember(key) || !page[key].IsInt()) return false;
    }
    *x = page["x"].GetInt();
    *y = page["y"].GetInt();
    *w = page["w"].GetInt();
    *h = page["h"].GetInt();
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

int usage(const char* name) {
    std::fprintf(stderr,
                 "usage: %s [--program PATH] [--resources DIR] [--screenshot FILE.png]\n"
                 "          [--terms-screenshot FILE.png] [--decline-screenshot FILE.png] [--timeout SECONDS]\n"
                 "          [-- MORE VANTOREL OPTIONS]\n",
                 name);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    // Lines in order with the program's own output.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    std::string program = executableFolder() + "vantorel";
    std::string resources = executableFolder() + "resources/";
    std::string screenshot;
    std::string termsShot;
    std::string declineShot;
    double timeout = 60.0;
    std::vector<std::string> extra;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--program" && hasValue) {
            program = argv[++i];
        } else if (arg == "--resources" && hasValue) {
            resources = argv[++i];
            if (resources.back() != '/') resources += '/';
        } else if (arg == "--screenshot" && hasValue) {
            screenshot = argv[++i];
        } else if (arg == "--terms-screenshot" && hasValue) {
            termsShot = argv[++i];
        } else if (arg == "--decline-screenshot" && hasValue) {
            declineShot = argv[++i];
        } else if (arg == "--timeout" && hasValue) {
            char* end = nullptr;
            timeout = std::strtod(argv[++i], &end);
            if (*end != '\0' || !(timeout > 0.0)) return usage(argv[0]);
        } else if (arg == "--") {
            for (++i; i < argc; ++i) extra.push_back(argv[i]);
        } else {
            return usage(argv[0]);
        }
    }

    rapidjson::Document levels;
    levels.Parse(readText(resources + "levels.json").c_str());
    if (levels.HasParseError() || !levels.IsArray() || levels.Empty()) {
        std::fprintf(stderr, "vantorel-mouse-run: no question list at %slevels.json\n", resources.c_str());
        return 1;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "vantorel-mouse-run: no X display (run it under xvfb-run)\n");
        return 1;
    }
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
        Run run(display, reportPath, timeout);
        std::vector<std::string> arguments = {"--tap-report", reportPath, "--fixed-step", "--consent-prompt"};
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        if (run.start(program, arguments)) {
            Report report;
            bool rewarded = false;
            bool playing = true;
            while (playing && run.next(&report)) {
                const std::string& screen = report.screen;
                if (screen == "splash" || screen == "transition" || screen == "none") continue;
                if (screen == "terms") {
                    int x = 0, y = 0, w = 0, h = 0;
                    if (!firstPage(report, &x, &y, &w, &h)) {
                        std::printf("FAILED: the terms screen reports no web page\n");
                        break;
                    }
                    if (!run.waitForPageText(x - w / 2, y - h / 2, w, h)) break;
                    if (!termsShot.empty()) {
                        if (!run.screenshot(termsShot)) break;
                        std::printf("terms: the page at (%d, %d) %d x %d is drawn over the window; saved %s\n", x, y, w,
                                    h, termsShot.c_str());
                    }
                    // Declined once first: the alert says why the game cannot
                    // go on, and the page is there again once it has gone.
                    if (!clickTap(run, report, "terms_decline")) break;
                    Window alert = 0;
                    int ax = 0, ay = 0, aw = 0, ah = 0;
                    if (!run.waitForAlert(&alert, &ax, &ay, &aw, &ah)) break;
                    const int sw = run.screenWidth(), sh = run.screenHeight();
                    std::printf("terms: the decline alert at (%d, %d) %d x %d on the %d x %d screen\n", ax, ay, aw, ah,
                                sw, sh);
                    if (ax < 0 || ay < 0 || ax + aw > sw || ay + ah > sh) {
                        std::printf("FAILED: the alert runs off the screen\n");
                        break;
                    }
                    if (!declineShot.empty()) {
                        if (!run.waitForAlertDrawn(ax, ay, aw, ah) || !run.screenshot(declineShot)) break;
                        std::printf("saved %s\n", declineShot.c_str());
                    }
                    if (!run.dismissAlert(alert, ax, ay, aw, ah)) break;
                    if (!run.waitForPageText(x - w / 2, y - h / 2, w, h)) break;
                    std::printf("terms: the page shows its text again after the alert\n");
                    playing = clickTap(run, report, "terms_accept");
                } else if (screen == "consent") {
                    playing = clickTap(run, report, "accept");
                } else if (screen == "welcome") {
                    playing = clickTap(run, report, "play_as_guest");
                } else if (screen == "play") {
                    const int question = intOf(report, "question");
                    const int step = intOf(report, "tutorialStep");
                    int x = 0, y = 0;
                    if (findTap(report, "continue", &x, &y)) {
                        std::printf("play: the reward panel is up after question %d, coins %d\n", question,
                                    intOf(report, "coins"));
                        if (!screenshot.empty()) {
                            if (!run.screenshot(screenshot)) break;
                            std::printf("saved %s\n", screenshot.c_str());
                        }
                        rewarded = true;
                        playing = clickTap(run, report, "continue");
                    } else if (rewarded) {
                        // The coin flies to the counter before the next
                        // question is laid out.
                        if (report.json.HasMember("reward") && report.json["reward"].IsBool() &&
                            report.json["reward"].GetBool()) {
                            continue;
                        }
                        std::printf("play: question %d is up, coins %d\n", question, intOf(report, "coins"));
                        ok = true;
                        break;
                    } else if (step >= 1 && step <= 4) {
                        playing = clickTap(run, report, "tut_next");
                    } else if (step == 5) {
                        playing = clickTap(run, report, "expose");
                    } else if (step == 6) {
                        playing = clickTap(run, report, "remove");
                    } else if (step == 7) {
                        // The last step offers the free solve; the player
                        // spells the rest instead.
                        playing = clickTap(run, report, "tut_skip");
                    } else if (question < 0 || rapidjson::SizeType(question) >= levels.Size() ||
                               !levels[rapidjson::SizeType(question)].IsObject() ||
                               !levels[rapidjson::SizeType(question)].HasMember("ans") ||
                               !levels[rapidjson::SizeType(question)]["ans"].IsString()) {
                        std::printf("FAILED: question %d is not in the question list\n", question);
                        playing = false;
                    } else {
                        playing = clickNextLetter(run, report,
                                                  slotAnswer(levels[rapidjson::SizeType(question)]["ans"].GetString()));
                    }
                } else {
                    std::printf("FAILED: an unexpected screen:\n%s", report.text.c_str());
                    playing = false;
                }
            }
            if (ok) {
                std::printf("closing the window\n");
                ok = run.close();
            }
        }
    }
    std::remove(reportPath.c_str());
    rmdir(folder);
    XCloseDisplay(display);
    std::printf("%s\n", ok ? "mouse run: the first question was played through to the reward panel"
                           : "mouse run: FAILED");
    return ok ? 0 : 1;
}
