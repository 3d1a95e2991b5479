// The program "vantorel": the music quiz in a portrait window (offscreen
// without a display). Closing the window, the back key (Escape), SIGTERM,
// SIGINT and SIGHUP end the game as termination does: saved, with
// "gameEnded" reported.
//
//   vantorel [--size WxH] [--frames N] [--play-frames N] [--screenshot FILE.png] [--offscreen]
//            [--consent-prompt] [--push-json JSON] [--attribution-json JSON] [--social-user ID]
//            [--ad-outcome complete|closed|unavailable] [--watch-video PLACEMENT]
//            [--tap-report FILE.json] [--fixed-step] [--help]
//
// --help prints that usage on standard output and ends with status 0; an
// option it does not know, or a bad value, prints it on standard error and
// ends with status 2.
//
// --attribution-json hands the attribution service's result (a JSON object:
// "attribution", "network", "tracker", "click_id", "site", "date") to the
// launch, where the service would answer.
//
// --watch-video asks for a rewarded video at launch, as the hint dialog
// does, to show the ad overlay without playing up to it.
//
// --frames N ends after N frames; --play-frames N ends N frames after the
// first frame of the play screen (whichever comes first when both are
// given); --screenshot saves the last one. With either, the times from start
// to the first frame and to the first frame of the play screen are printed
// (the start-up benchmark reads them).
//
// For scripted runs: --tap-report keeps FILE.json naming the settled screen
// and where its tappable things are (see TapReport.h); --fixed-step moves
// the game 1/60 s a frame however long a frame really takes.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "audio/AudioEngine.h"
#include "core/Director.h"
#include "core/EventCustom.h"
#include "core/EventDispatcher.h"
#include "game/GameScene.h"
#include "kit/ApplicationMain.h"
#include "kit/ApplicationState.h"
#include "kit/Clock.h"
#include "kit/GLSurface.h"
#include "kit/NotificationCenter.h"
#include "kit/ProcessGuards.h"
#include "kit/RunLoop.h"
#include "platform/ios/MoEAGLView.h"
#include "proj.ios/AppDelegate.h"
#include "proj.ios/PlatformCaller.h"
#include "proj.ios/app/AppController.h"
#include "proj.ios/TapReport.h"

using namespace mosaic;

namespace {

// When the process started, near enough: static objects are built first.
const auto s_started = std::chrono::steady_clock::now();

// The notification center outlives the application object, whose destructor
// leaves it at exit: made first here, it is destroyed after.
kit::NotificationCenter& s_center = kit::NotificationCenter::defaultCenter();
// The one application object, as the engine expects it: built before main,
// its destructor shuts the audio down at exit.
AppDelegate s_sharedApplication;

struct Options {
    AppController::Options app;
    long frames = -1;
    long playFrames = -1;
    std::string screenshot;
    bool offscreen = false;
    std::string watchVideo;
    std::string tapReport;
    bool fixedStep = false;
    bool help = false;
};

void printUsage(FILE* stream, const char* program) {
    std::fprintf(stream,
                 "usage: %s [--size WxH] [--frames N] [--play-frames N] [--screenshot FILE.png] [--offscreen]\n"
                 "          [--consent-prompt] [--push-json JSON] [--attribution-json JSON] [--social-user ID]\n"
                 "          [--ad-outcome complete|closed|unavailable]\n"
                 "          [--watch-video PLACEMENT] [--tap-report FILE.json] [--fixed-step] [--help]\n",
                 program);
}

bool parse(int argc, char** argv, Options* options) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if ((arg == "--frames" || arg == "--play-frames") && hasValue) {
            char* end = nullptr;
            long& count = arg == "--frames" ? options->frames : options->playFrames;
            count = std::strtol(argv[++i], &end, 10);
            if (*end != '\0' || count < 1) return false;
        } else if (arg == "--screenshot" && hasValue) {
            options->screenshot = argv[++i];
        } else if (arg == "--size" && hasValue) {
            int width = 0;
            int height = 0;
            char extra = 0;
            if (std::sscanf(argv[++i], "%dx%d%c", &width, &height, &extra) != 2 || width < 100 || height < 100 ||
                width > 8192 || height > 8192) {
                return false;
            }
            options->app.width = width;
            options->app.height = height;
        } else if (arg == "--tap-report" && hasValue) {
            options->tapReport = argv[++i];
        } else if (arg == "--fixed-step") {
            options->fixedStep = true;
        } else if (arg == "--help") {
            options->help = true;
        } else if (arg == "--offscreen") {
            options->offscreen = true;
        } else if (arg == "--consent-prompt") {
            options->app.consentPrompt = true;
        } else if (arg == "--push-json" && hasValue) {
            options->app.pushJson = argv[++i];
        } else if (arg == "--attribution-json" && hasValue) {
            options->app.attributionJson = argv[++i];
        } else if (arg == "--watch-video" && hasValue) {
            options->watchVideo = argv[++i];
        } else if (arg == "--social-user" && hasValue) {
            options->app.socialUserId = argv[++i];
        } else if (arg == "--ad-outcome" && hasValue) {
            const std::string outcome = argv[++i];
            if (outcome == "complete") {
                options->app.adOutcome = kit::LocalAdService::Outcome::Complete;
            } else if (outcome == "closed") {
                options->app.adOutcome = kit::LocalAdService::Outcome::ClosedEarly;
            } else if (outcome == "unavailable") {
                options->app.adOutcome = kit::LocalAdService::Outcome::Unavailable;
            } else {
                return false;
            }
        } else {
            return false;
        }
    }
    return true;
}

// After the last frame asked for: saves it while it is still in the back
// buffer, then stops the run loop.
void watchFrames(const Options& options, MoEAGLView* view) {
    if (options.frames < 0 && options.playFrames < 0) return;
    Director::getInstance()->getEventDispatcher()->addCustomEventListener(
        Director::EVENT_AFTER_DRAW, [options, view, count = 0L, played = false, playCount = 0L](EventCustom*) mutable {
            const std::chrono::duration<double, std::milli> elapsed = std::chrono::steady_clock::now() - s_started;
            if (++count == 1) {
                std::printf("vantorel: first frame after %.1f ms\n", elapsed.count());
                std::fflush(stdout);
            }
            if (!played && dynamic_cast<GameScene*>(Director::getInstance()->getRunningScene())) {
                played = true;
                std::printf("vantorel: first play frame after %.1f ms\n", elapsed.count());
                std::fflush(stdout);
            }
            if (played) ++playCount;
            if (count != options.frames && playCount != options.playFrames) return;
            if (!options.screenshot.empty()) {
                kit::GLSurface* surface = view->context();
                if (surface->saveFrame(options.screenshot)) {
                    std::printf("saved %s (%d x %d)\n", options.screenshot.c_str(), surface->drawableWidth(),
                                surface->drawableHeight());
                }
            }
            kit::RunLoop::main().stop();
        });
}

// The director ends (closing the window, the back key) before the statics
// do, and the application object shuts the audio down only from its
// destructor: decoding still running would post to the director's scheduler
// while it is freed. The audio ends first, when the director resets.
void endAudioWithTheDirector() {
    Director::getInstance()->getEventDispatcher()->addCustomEventListener(
        Director::EVENT_RESET, [](EventCustom*) { mosaic::experimental::AudioEngine::shutdown(); });
}

}  // namespace

int main(int argc, char** argv) {
    // Before anything opens a file: a closed standard descriptor must not
    // lend its number to one, a vanished reader of the output must not end
    // the game, and a hang-up ends it as closing the window does.
    kit::guardProcess();
    Options options;
    if (!parse(argc, argv, &options)) {
        printUsage(stderr, argv[0]);
        return 2;
    }
    if (options.help) {
        printUsage(stdout, argv[0]);
        return 0;
    }
    AppController controller(&s_sharedApplication, options.app);
    // Crash reporting starts as soon as the user folder is known: a fault
    // while the display opens leaves its record too.
    controller.startCrashReporting();
    if (!kit::initVideo(options.offscreen)) return 1;
    // Each run loop turn is then one refresh of game time, taken at once.
    if (options.fixedStep) kit::installClock(std::make_shared<kit::ManualClock>(kit::currentClock()->now()));

    std::unique_ptr<TapReport> tapReport;
    const int status = kit::runApplication([&] {
        if (!controller.didFinishLaunching()) return false;
        endAudioWithTheDirector();
        kit::GLSurface* surface = controller.rootView()->context();
        std::printf("vantorel: %s \"%s\", %d x %d pixels\n", surface->isOffscreen() ? "offscreen window" : "window",
                    surface->title().c_str(), surface->drawableWidth(), surface->drawableHeight());
        std::fflush(stdout);
        // Nobody can close an offscreen window: draw a while and end.
        if (surface->isOffscreen() && options.frames < 0 && options.playFrames < 0) options.frames = 120;
        watchFrames(options, controller.rootView());
        if (options.fixedStep) kit::RunLoop::main().setRefreshPeriod(1.0 / 60.0);
        if (!options.tapReport.empty()) {
            tapReport = std::make_unique<TapReport>(options.tapReport, controller.rootView());
            tapReport->start();
        }
        if (!options.watchVideo.empty()) PCWatchVideo(options.watchVideo);
        return true;
    });
    if (status != 0) return status;

    // Closing the window, SDL_QUIT or the last frame asked for: the game
    // ends as termination ends it ("gameEnded"), then the director ends,
    // taking the scene tree down before the user defaults are flushed.
    kit::ApplicationState::shared().terminate();
    std::fflush(stdout);
    Director* director = Director::getInstance();
    director->requestEnd();
    director->runFrame();
    return 0;
}
