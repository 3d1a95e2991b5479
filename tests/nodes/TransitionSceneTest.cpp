// Scene transitions driven through the director with chosen deltas: the
// order of enter, exit and cleanup calls for each slide, with and without a
// scene running before; events switched off for the whole run; the motion
// and the drawing order; bad input (null scene, the running scene, durations
// that are not positive), scene changes that cut a transition short, and
// slides back and forth between two kept scenes.
#include "nodes/TransitionScene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

#include "core/EventCustom.h"
#include "core/EventDispatcher.h"
#include "core/EventListenerCustom.h"
#include "nodes/TransitionSlideInL.h"
#include "nodes/TransitionSlideInR.h"
#include "support/DirectorTestSupport.h"

using namespace mosaic;
using testsupport::CallLog;
using testsupport::joined;
using testsupport::Recording;
using testsupport::RecordingNode;
using testsupport::RecordingScene;

namespace {

// A slide transition that writes its own life-cycle calls as "T.*".
template <class Slide>
class RecordingSlide : public Recording<Slide> {
public:
    static RecordingSlide* create(float duration, Scene* scene, CallLog* log) {
        RecordingSlide* transition = new RecordingSlide();
        transition->setLog(log);
        transition->setName("T");
        if (!transition->initWithDuration(scene, duration)) {
            delete transition;
            return nullptr;
        }
        transition->autorelease();
        return transition;
    }
};

using SlideL = RecordingSlide<TransitionSlideInL>;
using SlideR = RecordingSlide<TransitionSlideInR>;
using MakeTransition = std::function<TransitionScene*(float, Scene*, CallLog*)>;

class TransitionTest : public testsupport::DirectorTest {
protected:
    // Runs frames of dt until the scene runs on its own (at most 20 frames);
    // the number of frames it took.
    int runUntilRunning(Scene* scene, float dt) {
        for (int frame = 1; frame <= 20; ++frame) {
            director->runFrameWithDelta(dt);
            if (director->getRunningScene() == scene) return frame;
        }
        return -1;
    }

    // S running, T pending towards N; S's entry already logged and cleared.
    TransitionScene* startSlide(const MakeTransition& make, float duration) {
        outScene = RecordingScene::create("S", &log);
        director->startWithScene(outScene);
        director->runFrameWithDelta(0.1f);
        inScene = RecordingScene::create("N", &log);
        TransitionScene* transition = make(duration, inScene, &log);
        director->replaceScene(transition);
        log.clear();
        return transition;
    }

    RecordingScene* outScene = nullptr;
    RecordingScene* inScene = nullptr;
    // Written to until the director is gone, after the test body.
    CallLog directorEvents;
};

MakeTransition slideL() {
    return [](float d, Scene* s, CallLog* log) -> TransitionScene* { return SlideL::create(d, s, log); };
}
MakeTransition slideR() {
    return [](float d, Scene* s, CallLog* log) -> TransitionScene* { return SlideR::create(d, s, log); };
}

}  // namespace

TEST_F(TransitionTest, EnterExitAndCleanupCallsComeInTheTransitionsOrder) {
    const char* start = "T.enter S.exitStart N.enter T.enterDone";
    const char* end = "T.exitStart T.exit S.exit N.enterDone T.cleanup S.cleanup T.deleted S.deleted";
    // Nothing ran before: the transition's own empty out scene is not logged
    // and, the director's first scene sending no cleanup, is not cleaned up.
    const char* endAlone = "T.exitStart T.exit N.enterDone T.cleanup T.deleted";
    const struct {
        const char* what;
        MakeTransition make;
        bool sceneBefore;
        float duration;
        float dt;
        const char* atStart;
        const char* atEnd;
    } cases[] = {
        {"slide in right", slideR(), true, 0.3f, 0.05f, start, end},
        {"slide in left", slideL(), true, 0.3f, 0.05f, start, end},
        {"slide in right, no scene before", slideR(), false, 0.3f, 0.05f, "T.enter N.enter T.enterDone", endAlone},
        {"slide in left, duration 0", slideL(), true, 0.0f, 0.05f, start, end},
        {"slide in right, one long frame", slideR(), true, 0.3f, 5.0f, start, end},
    };

    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.sceneBefore) {
            director->startWithScene(RecordingScene::create("S", &log));
            director->runFrameWithDelta(0.1f);
        }
        RecordingScene* in = RecordingScene::create("N", &log);
        TransitionScene* transition = c.make(c.duration, in, &log);
        ASSERT_NE(transition, nullptr);
        director->replaceScene(transition);
        log.clear();

        director->runFrameWithDelta(c.dt);
        EXPECT_EQ(joined(log), c.atStart);
        EXPECT_EQ(director->getRunningScene(), transition);
        log.clear();

        EXPECT_GT(runUntilRunning(in, c.dt), 0);
        EXPECT_EQ(joined(log), c.atEnd);
        EXPECT_TRUE(in->isRunning());
        EXPECT_TRUE(in->isVisible());
        EXPECT_EQ(in->getPosition(), Vec2(0.0f, 0.0f));
        EXPECT_TRUE(director->getEventDispatcher()->isEnabled());

        // A fresh director for the next row.
        destroyDirector();
        log.clear();
        SetUp();
    }
}

TEST_F(TransitionTest, NoEventReachesAnyListenerWhileTheTransitionRuns) {
    TransitionScene* transition = startSlide(slideR(), 0.3f);
    int received = 0;
    director->getEventDispatcher()->addCustomEventListener("custom_event", [&received](EventCustom*) { ++received; });
    recordDirectorEvents(&directorEvents);

    director->runFrameWithDelta(0.05f);
    ASSERT_EQ(director->getRunningScene(), transition);
    directorEvents.clear();
    director->runFrameWithDelta(0.05f);
    director->getEventDispatcher()->dispatchCustomEvent("custom_event");
    EXPECT_EQ(received, 0) << "a game event sent during the transition is lost";
    EXPECT_TRUE(directorEvents.empty()) << "not even the director's own events: " << joined(directorEvents);

    ASSERT_GT(runUntilRunning(inScene, 0.05f), 0);
    director->getEventDispatcher()->dispatchCustomEvent("custom_event");
    EXPECT_EQ(received, 1);
}

TEST_F(TransitionTest, BothScenesMoveSideBySideEasedOutAndTheRightSlideDrawsTheInSceneOnTop) {
    const struct {
        const char* what;
        MakeTransition make;
        float side;  // where the in scene starts, in window widths less half a point
        const char* drawOrder;
    } cases[] = {
        {"slide in right", slideR(), 1.0f, "s.draw n.draw"},
        {"slide in left", slideL(), -1.0f, "n.draw s.draw"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TransitionScene* transition = startSlide(c.make, 0.3f);
        outScene->addChild(RecordingNode::create("s", &log));
        inScene->addChild(RecordingNode::create("n", &log));
        const float w = 800.0f - 0.5f;

        director->runFrameWithDelta(0.05f);  // the switch: both placed
        EXPECT_EQ(inScene->getPositionX(), c.side * w);
        EXPECT_EQ(outScene->getPositionX(), 0.0f);
        director->runFrameWithDelta(0.05f);  // the actions' first step moves nothing yet
        log.clear();
        director->runFrameWithDelta(0.15f);  // half the time: EaseOut at rate 2 is sqrt(0.5) of the way
        const float moved = -c.side * w * std::sqrt(0.5f);
        EXPECT_NEAR(inScene->getPositionX(), c.side * w + moved, 0.01f);
        EXPECT_NEAR(outScene->getPositionX(), moved, 0.01f);
        EXPECT_EQ(joined(log), c.drawOrder);
        EXPECT_TRUE(transition->isInSceneOnTop() == (c.side > 0));

        // Kept past the transition, which frees it otherwise.
        outScene->retain();
        ASSERT_GT(runUntilRunning(inScene, 0.15f), 0);
        // Put back so that it could be shown again.
        EXPECT_TRUE(outScene->isVisible());
        EXPECT_EQ(outScene->getPosition(), Vec2(0.0f, 0.0f));
        outScene->release();

        destroyDirector();
        log.clear();
        SetUp();
    }
}

TEST_F(TransitionTest, BadInputGivesNoTransitionOrAnImmediateOneWithALogLine) {
    director->startWithScene(RecordingScene::create("S", &log));
    director->runFrameWithDelta(0.1f);

    testing::internal::CaptureStdout();
    EXPECT_EQ(TransitionSlideInR::create(0.3f, nullptr), nullptr);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("TransitionScene::initWithDuration error: in scene is nullptr"),
              std::string::npos);

    testing::internal::CaptureStdout();
    EXPECT_EQ(TransitionSlideInL::create(0.3f, director->getRunningScene()), nullptr);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("in scene is the running scene"), std::string::npos);
    EXPECT_TRUE(director->getRunningScene()->isRunning());

    for (float duration : {-1.0f, 0.0f}) {
        SCOPED_TRACE(duration);
        RecordingScene* in = RecordingScene::create("N", &log);
        testing::internal::CaptureStdout();
        TransitionScene* transition = TransitionSlideInR::create(duration, in);
        EXPECT_NE(testing::internal::GetCapturedStdout().find("is not positive"), std::string::npos);
        ASSERT_NE(transition, nullptr);
        EXPECT_EQ(transition->getDuration(), 0.0f);
        director->replaceScene(transition);
        director->runFrameWithDelta(0.1f);
        // The slide ends at its first step, however long the frame.
        EXPECT_GT(runUntilRunning(in, 0.1f), 0);
        EXPECT_EQ(in->getPosition(), Vec2(0.0f, 0.0f));
        EXPECT_TRUE(in->isRunning());
    }
}

// Another scene asked for while a transition runs: the transition is cut
// short, its scenes leave the stage (all but the one asked for) and are put
// back at the origin, and a new scene enters as usual; nothing is left half
// entered.
TEST_F(TransitionTest, SceneChangeDuringATransitionCutsItShort) {
    const struct {
        const char* what;
        bool toInScene;
        const char* expected;
    } cases[] = {
        {"another scene", false,
         "T.exitStart T.exit S.exit N.exitStart N.exit T.cleanup S.cleanup N.cleanup T.deleted N.deleted S.deleted "
         "X.enter X.enterDone"},
        // The in scene stays on stage: it only hears that it has arrived.
        {"the in scene itself, early", true,
         "T.exitStart T.exit S.exit T.cleanup S.cleanup T.deleted S.deleted N.enterDone"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        startSlide(slideR(), 0.3f);
        director->runFrameWithDelta(0.05f);
        director->runFrameWithDelta(0.05f);
        director->runFrameWithDelta(0.05f);
        log.clear();

        Scene* next = c.toInScene ? static_cast<Scene*>(inScene) : RecordingScene::create("X", &log);
        testing::internal::CaptureStdout();
        director->replaceScene(next);
        EXPECT_NE(testing::internal::GetCapturedStdout().find("Director::replaceScene: a transition is running"),
                  std::string::npos);
        director->runFrameWithDelta(0.05f);
        EXPECT_EQ(joined(log), c.expected);
        EXPECT_EQ(director->getRunningScene(), next);
        EXPECT_TRUE(next->isRunning());
        EXPECT_EQ(next->getPosition(), Vec2(0.0f, 0.0f));
        EXPECT_TRUE(director->getEventDispatcher()->isEnabled());

        // Nothing of the old motion lingers.
        log.clear();
        director->runFrameWithDelta(0.5f);
        director->runFrameWithDelta(0.5f);
        EXPECT_EQ(director->getRunningScene(), next);
        EXPECT_EQ(next->getPosition(), Vec2(0.0f, 0.0f));
        EXPECT_TRUE(log.empty()) << joined(log);

        destroyDirector();
        log.clear();
        SetUp();
    }
}

TEST_F(TransitionTest, DroppedPendingTransitionAndShutdownMidwayLeaveNoSceneEntered) {
    startSlide(slideL(), 0.3f);
    // Replaced before it ever ran: the running scene leaves as usual, the
    // in scene was never entered.
    director->replaceScene(RecordingScene::create("X", &log));
    director->runFrameWithDelta(0.05f);
    EXPECT_EQ(joined(log), "T.cleanup S.exitStart S.exit S.cleanup X.enter X.enterDone T.deleted N.deleted S.deleted");
    log.clear();

    TransitionScene* transition = SlideR::create(0.3f, RecordingScene::create("N", &log), &log);
    director->replaceScene(transition);
    director->runFrameWithDelta(0.05f);
    director->runFrameWithDelta(0.05f);
    log.clear();
    director->shutdownNow();
    EXPECT_EQ(joined(log),
              "T.exit X.exit N.exitStart N.exit T.cleanup X.cleanup N.cleanup T.deleted N.deleted X.deleted");
}

// A second transition started while the first still moves takes the first
// over as its out scene; every scene still enters once and leaves once.
TEST_F(TransitionTest, TransitionStartedDuringATransitionEntersAndExitsEverySceneOnce) {
    startSlide(slideR(), 0.3f);
    director->runFrameWithDelta(0.05f);
    director->runFrameWithDelta(0.05f);

    RecordingScene* last = RecordingScene::create("X", &log);
    testing::internal::CaptureStdout();
    director->replaceScene(TransitionSlideInL::create(0.3f, last));
    EXPECT_NE(testing::internal::GetCapturedStdout().find("a transition is running"), std::string::npos);
    ASSERT_GT(runUntilRunning(last, 0.1f), 0);
    // The first transition's motion ended meanwhile; it handed nothing over.
    director->runFrameWithDelta(0.1f);
    director->runFrameWithDelta(0.1f);
    EXPECT_EQ(director->getRunningScene(), last);

    auto count = [this](const std::string& entry) {
        int n = 0;
        for (const std::string& e : log) n += e == entry;
        return n;
    };
    EXPECT_EQ(count("X.enter"), 1);
    EXPECT_EQ(count("N.enter"), 1);
    EXPECT_EQ(count("N.exit"), 1);
    EXPECT_EQ(count("S.exit"), 1);
    EXPECT_EQ(count("S.cleanup"), 1);
    EXPECT_EQ(count("N.cleanup"), 1);
    EXPECT_EQ(count("N.deleted"), 1);
    EXPECT_EQ(count("S.deleted"), 1);
    EXPECT_TRUE(last->isRunning());
    EXPECT_EQ(last->getPosition(), Vec2(0.0f, 0.0f));
    EXPECT_TRUE(director->getEventDispatcher()->isEnabled());
}

namespace {

// A scene that counts its scheduled updates and the "ping" events its own
// listener hears, and may run a hook when it is told it has arrived.
class LiveScene : public Recording<Scene> {
public:
    static LiveScene* create(const std::string& name, CallLog* log) {
        auto* scene = new LiveScene();
        scene->init();
        scene->setName(name);
        scene->setLog(log);
        scene->scheduleUpdate();
        scene->getEventDispatcher()->addEventListenerWithSceneGraphPriority(
            EventListenerCustom::create("ping", [scene](EventCustom*) { ++scene->pings; }), scene);
        scene->autorelease();
        return scene;
    }

    void update(float) override { ++ticks; }
    void onEnterTransitionDidFinish() override {
        Recording<Scene>::onEnterTransitionDidFinish();
        if (onArrival) {
            std::function<void()> hook = std::move(onArrival);
            onArrival = nullptr;
            hook();
        }
    }

    int ticks = 0;
    int pings = 0;
    std::function<void()> onArrival;
};

// How many times the log holds "<scene>.<call>".
int countOf(const CallLog& log, const std::string& scene, const char* call) {
    return static_cast<int>(std::count(log.begin(), log.end(), scene + "." + call));
}

// How often one scene was entered, exited and cleaned up.
struct Calls {
    int enters, exits, cleanups;
};

void expectCalls(const CallLog& log, const std::string& scene, const Calls& calls) {
    SCOPED_TRACE(scene);
    EXPECT_EQ(countOf(log, scene, "enter"), calls.enters) << joined(log);
    EXPECT_EQ(countOf(log, scene, "exit"), calls.exits) << joined(log);
    EXPECT_EQ(countOf(log, scene, "cleanup"), calls.cleanups) << joined(log);
}

}  // namespace

// A scene asked for while a transition hands over, or a scene that the
// running transition holds asked for again: the scene that ends up running
// was entered once and is neither exited nor cleaned up, so its timers tick
// and its listeners hear events; every scene that leaves is exited and
// cleaned up once.
TEST_F(TransitionTest, ScenesAskedForDuringOrAgainstATransitionEndUpRunning) {
    enum class Ask { HopOnArrival, SlideBackToOutScene, SlideAgainToInScene, ReplaceWithOutScene, ReplaceWithInScene };
    const struct {
        const char* what;
        Ask ask;
        const char* runsAtEnd;
        Calls s, n;  // of the first transition's out scene S and in scene N
    } cases[] = {
        // The play screen, slid back in from the coin bank, asks for the
        // completion screen as it arrives.
        {"hop from onEnterTransitionDidFinish", Ask::HopOnArrival, "X", {1, 1, 1}, {1, 1, 1}},
        {"second slide to the out scene", Ask::SlideBackToOutScene, "S", {1, 0, 0}, {1, 1, 1}},
        {"second slide to the in scene", Ask::SlideAgainToInScene, "N", {1, 1, 1}, {1, 0, 0}},
        {"plain replace to the out scene", Ask::ReplaceWithOutScene, "S", {1, 0, 0}, {1, 1, 1}},
        {"plain replace to the in scene", Ask::ReplaceWithInScene, "N", {1, 1, 1}, {1, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // One row; a failed assertion ends the row, not the table.
        [&] {
            LiveScene* s = LiveScene::create("S", &log);
            director->startWithScene(s);
            director->runFrameWithDelta(0.1f);
            LiveScene* n = LiveScene::create("N", &log);
            LiveScene* x = nullptr;
            TransitionScene* first = nullptr;
            if (c.ask == Ask::HopOnArrival) {
                n->onArrival = [this, &x] {
                    x = LiveScene::create("X", &log);
                    director->replaceScene(TransitionSlideInR::create(0.3f, x));
                };
                first = TransitionSlideInL::create(0.3f, n);
            } else {
                first = TransitionSlideInR::create(0.3f, n);
            }
            director->replaceScene(first);
            // Under way: the transition runs and both scenes move.
            for (int frame = 0; frame < 3; ++frame) director->runFrameWithDelta(0.05f);
            switch (c.ask) {
                case Ask::HopOnArrival: break;
                case Ask::SlideBackToOutScene: director->replaceScene(TransitionSlideInL::create(0.3f, s)); break;
                case Ask::SlideAgainToInScene: director->replaceScene(TransitionSlideInL::create(0.3f, n)); break;
                case Ask::ReplaceWithOutScene: director->replaceScene(s); break;
                case Ask::ReplaceWithInScene: director->replaceScene(n); break;
            }
            // Long enough for two slides and their hand-overs.
            for (int frame = 0; frame < 30; ++frame) director->runFrameWithDelta(0.05f);

            auto* running = dynamic_cast<LiveScene*>(director->getRunningScene());
            ASSERT_NE(running, nullptr) << joined(log);
            EXPECT_EQ(running->getName(), c.runsAtEnd) << joined(log);
            EXPECT_TRUE(running->isRunning());
            EXPECT_TRUE(running->isVisible());
            EXPECT_EQ(running->getPosition(), Vec2(0.0f, 0.0f));
            const int ticks = running->ticks;
            director->runFrameWithDelta(0.05f);
            director->runFrameWithDelta(0.05f);
            EXPECT_EQ(running->ticks, ticks + 2) << "its scheduled update ticks";
            EXPECT_TRUE(director->getEventDispatcher()->isEnabled());
            director->getEventDispatcher()->dispatchCustomEvent("ping");
            EXPECT_EQ(running->pings, 1) << "its listener hears events";

            expectCalls(log, "S", c.s);
            expectCalls(log, "N", c.n);
            if (x) {
                EXPECT_EQ(countOf(log, "X", "enter"), 1) << joined(log);
                EXPECT_EQ(countOf(log, "X", "exit"), 0) << joined(log);
            }
        }();

        destroyDirector();
        log.clear();
        SetUp();
    }
}

// Sliding from S to N, back to S and forth to N again, between two scenes
// kept alive (as a game keeps its screens): each time a scene leaves the
// stage it is exited once and cleaned up once, and a scene on stage is never
// cleaned up, whether each slide waits for the one before or takes it over
// while it moves.
TEST_F(TransitionTest, SlidingBackAndForthCleansEachLeavingSceneUpOnce) {
    const struct {
        const char* what;
        int framesBetweenSlides;
        Calls s, n;  // after S's first entry
    } cases[] = {
        // S leaves twice and N once; each arrival enters the scene again.
        {"each slide after the one before has ended", 20, {1, 2, 2}, {2, 1, 1}},
        // S never leaves the stage until the last slide ends; N stays on it.
        {"each slide while the one before moves", 3, {0, 1, 1}, {1, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RecordingScene* s = RecordingScene::create("S", &log);
        RecordingScene* n = RecordingScene::create("N", &log);
        s->retain();
        n->retain();
        director->startWithScene(s);
        director->runFrameWithDelta(0.1f);
        log.clear();

        director->replaceScene(slideR()(0.3f, n, &log));
        for (int frame = 0; frame < c.framesBetweenSlides; ++frame) director->runFrameWithDelta(0.05f);
        director->replaceScene(slideL()(0.3f, s, &log));
        for (int frame = 0; frame < c.framesBetweenSlides; ++frame) director->runFrameWithDelta(0.05f);
        director->replaceScene(slideR()(0.3f, n, &log));
        EXPECT_GT(runUntilRunning(n, 0.05f), 0) << joined(log);
        // The transitions are freed: nothing of theirs reaches the scenes later.
        for (int frame = 0; frame < 20; ++frame) director->runFrameWithDelta(0.05f);
        AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();

        EXPECT_EQ(director->getRunningScene(), n);
        EXPECT_TRUE(n->isRunning());
        EXPECT_FALSE(s->isRunning());
        expectCalls(log, "S", c.s);
        expectCalls(log, "N", c.n);

        destroyDirector();
        s->release();
        n->release();
        log.clear();
        SetUp();
    }
}
