// The director: frame deltas, the order of one frame, scene switching, the
// frame timer, projections and matrix stacks, coordinate conversion, the
// overlay node, statistics timing, configuration, reset and the end of the
// process.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "support/DirectorTestSupport.h"
#include "core/ActionInterval.h"
#include "core/AutoreleasePool.h"
#include "core/Configuration.h"
#include "core/Director.h"
#include "core/Node.h"
#include "core/Ref.h"
#include "core/Scheduler.h"
#include "nodes/Camera.h"
#include "nodes/Scene.h"
#include "platform/Application.h"
#include "renderer/GL.h"
#include "renderer/Texture2D.h"

using namespace mosaic;
using testsupport::CallLog;
using testsupport::DirectorTest;
using testsupport::joined;
using testsupport::RecordingNode;
using testsupport::RecordingScene;
using testsupport::RecordingTransition;

namespace {

// Records the frame intervals the director hands to the display link.
class TestApplication : public Application {
public:
    bool applicationDidFinishLaunching() override { return true; }
    void applicationDidEnterBackground() override {}
    void applicationWillEnterForeground() override {}
    // Values are appended, not overwritten, so a test can check their order and also that a
    // repeated call sent nothing.
    void setFrameInterval(float seconds) override { intervals.push_back(seconds); }

    // Seconds, in the order in which they arrived.
    std::vector<float> intervals;
};

// Empties the log and returns what it held.
CallLog takeLog(CallLog* log) {
    // Swapping empties the caller's log in place. The recording nodes and scenes hold its address,
    // so they go on writing to the same object.
    CallLog taken;
    taken.swap(*log);
    return taken;
}

// The tolerance is absolute, per element; the index in the message tells which of the sixteen
// differs.
void expectMatrixNear(const Mat4& actual, const Mat4& expected) {
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(actual.m[i], expected.m[i], 1e-4f) << "element " << i;
}

}  // namespace

// --- The view ---

TEST(DirectorView, InstallingAViewTakesItsSizeSetsTheBlendFunctionAndEnablesEvents) {
    Director* director = Director::getInstance();
    // Without a view the dispatcher is off. Listeners can be added already, but events do not
    // reach them yet.
    EXPECT_FALSE(director->getEventDispatcher()->isEnabled());
    CallLog log;
    director->getEventDispatcher()->addCustomEventListener(Director::EVENT_PROJECTION_CHANGED,
                                                           [&log](EventCustom*) { log.push_back("projection"); });

    testsupport::FakeGLView* view = testsupport::FakeGLView::create(640.0f, 960.0f);
    {
        // The recorder lives in its own block so that it covers just the GL calls made while the
        // view is installed.
        gl::CallRecorder recorder;
        director->setGLView(view);
        EXPECT_EQ(recorder.count("glBlendFunc", GL_ONE, GL_ONE_MINUS_SRC_ALPHA), 1u) << recorder.describe();
    }
    EXPECT_EQ(director->getGLView(), view);
    EXPECT_EQ(view->getReferenceCount(), 2u);  // the pool's and the director's
    EXPECT_EQ(director->getWindowSize().width, 640.0f);
    EXPECT_EQ(director->getWindowSize().height, 960.0f);
    EXPECT_TRUE(director->getEventDispatcher()->isEnabled());
    // The projection is set before the dispatcher is enabled, so that first
    // announcement reaches no one; the view's design-resolution change
    // announces it again once events flow.
    EXPECT_TRUE(log.empty());
    // Now that the dispatcher is on, setting a projection reaches the listener that was added
    // before the view came.
    director->setProjection(Director::Projection::THREE_D);
    EXPECT_EQ(joined(log), "projection");

    director->setGLView(view);  // the same view: nothing at all
    EXPECT_EQ(joined(log), "projection");

    // The order matters: the shutdown drops what the director holds, clearing the pool drops the
    // view's entry there, and the director's own reference goes last. The listener writes to the
    // local log, which is still alive throughout.
    director->shutdownNow();
    AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
    director->release();
}

// --- Frame deltas ---

TEST_F(DirectorTest, DeltaIsZeroAfterStartAndResumeAndOtherwiseTheSuppliedValue) {
    struct Step {
        const char* what;
        // Runs before the frame; empty for steps that just let another frame pass.
        std::function<void(Director*)> before;
        float supplied;
        float expectedDelta;
        // Tells whether the scheduler runs. That depends on the pause and not on the delta: a
        // frame with delta 0 still updates.
        bool expectUpdates;
    };
    const float frame = 1.0f / 60.0f;
    // The steps run in order on one director, and each starts from the state the one before left.
    // "steady frame" gets its full 1/60 because the frame before it used up the zero delta of the
    // start.
    const std::vector<Step> steps = {
        {"first frame after start", [](Director* d) { d->startWithScene(Scene::create()); }, frame, 0.0f, true},
        {"steady frame", nullptr, frame, frame, true},
        {"another steady frame", nullptr, frame, frame, true},
        {"large gap is not cut", nullptr, 10.0f, 10.0f, true},
        {"negative delta becomes 0", nullptr, -0.5f, 0.0f, true},
        {"first paused frame", [](Director* d) { d->pause(); }, 0.25f, 0.0f, false},
        {"paused frame", nullptr, 0.25f, 0.25f, false},
        {"first frame after resume", [](Director* d) { d->resume(); }, frame, 0.0f, true},
        {"steady again", nullptr, frame, frame, true},
        {"first frame after a timer restart", [](Director* d) { d->startFrameTimer(); }, frame, 0.0f, true},
        {"interval change restarts the timer", [](Director* d) { d->setAnimationInterval(1.0f / 30.0f); }, frame,
         0.0f, true},
    };

    int updates = 0;
    // The fixture's address serves as the target, the key under which the callback is removed at
    // the end.
    director->getScheduler()->schedulePerFrame([&updates](float) { ++updates; }, this, 0, false);

    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        if (step.before) step.before(director);
        // The counter keeps growing over the steps, so a step is judged by the difference.
        const int updatesBefore = updates;
        director->runFrameWithDelta(step.supplied);
        // Exact comparison is fine here because the delta is either 0 or the supplied value,
        // passed on without arithmetic.
        EXPECT_EQ(director->getDeltaTime(), step.expectedDelta);
        EXPECT_EQ(updates - updatesBefore, step.expectUpdates ? 1 : 0);
    }
    // The callback refers to a local counter, so it must leave the scheduler before that counter
    // goes out of scope.
    director->getScheduler()->unscheduleAllForTarget(this);
}

TEST_F(DirectorTest, PauseRunsFramesAtFourPerSecondAndResumeRestoresTheInterval) {
    // Creating the application is enough for the director to find it; nothing below passes it on.
    TestApplication application;
    director->setAnimationInterval(1.0f / 60.0f);
    director->pause();
    director->pause();  // already paused: the saved interval stays 1/60
    EXPECT_TRUE(director->isPaused());
    // A quarter of a second per frame while paused. The interval set before has to be remembered
    // for the resume.
    EXPECT_FLOAT_EQ(director->getAnimationInterval(), 0.25f);
    director->resume();
    director->resume();  // not paused: nothing
    EXPECT_FALSE(director->isPaused());
    EXPECT_FLOAT_EQ(director->getAnimationInterval(), 1.0f / 60.0f);
    // Three entries for five calls: the set, the first pause and the first resume. The second
    // pause and the second resume send nothing.
    EXPECT_EQ(application.intervals, (std::vector<float>{1.0f / 60.0f, 0.25f, 1.0f / 60.0f}));
}

TEST_F(DirectorTest, FrameRateIsTheInverseDeltaAndInfiniteOnAZeroDelta) {
    director->startWithScene(Scene::create());
    // The first frame after the start has a delta of 0 whatever is supplied, and 1 / 0 in floating
    // point gives infinity.
    director->runFrameWithDelta(0.02f);
    EXPECT_TRUE(std::isinf(director->getFrameRate()));
    // The second frame gets the supplied delta: 1 / 0.02 = 50.
    director->runFrameWithDelta(0.02f);
    EXPECT_FLOAT_EQ(director->getFrameRate(), 50.0f);
}

// --- One frame ---

TEST_F(DirectorTest, OneFrameRunsUpdatesThenSwitchesThenVisitsThenDraws) {
    recordDirectorEvents(&log);
    RecordingScene* scene = RecordingScene::create("A", &log);
    scene->addChild(RecordingNode::create("n", &log));
    // The callback is scheduled before the scene has entered and still runs in the first frame,
    // ahead of the scene's enter calls.
    director->getScheduler()->schedulePerFrame([this](float) { log.push_back("update"); }, scene, 0, false);
    director->startWithScene(scene);
    takeLog(&log);  // the child's own enter calls are not part of the frame

    // The switch falls between before_draw and the visit, so a new scene misses the updates of
    // this frame but is drawn in it.
    director->runFrameWithDelta(1.0f / 60.0f);
    EXPECT_EQ(joined(takeLog(&log)),
              "before_update update after_update before_draw before_set_next_scene A.enter n.enter A.enterDone "
              "n.enterDone after_set_next_scene n.draw after_visit after_draw");

    // With no scene waiting, the two events around the switch are left out along with the enter
    // calls.
    director->runFrameWithDelta(1.0f / 60.0f);
    EXPECT_EQ(joined(takeLog(&log)), "before_update update after_update before_draw n.draw after_visit after_draw");

    // A paused frame skips the updates and both of their events but goes on drawing.
    director->pause();
    director->runFrameWithDelta(0.25f);
    EXPECT_EQ(joined(takeLog(&log)), "before_draw n.draw after_visit after_draw");
    // The paused frame counts like the others: three frames, three polls for input and three
    // buffer swaps.
    EXPECT_EQ(director->getTotalFrames(), 3u);
    EXPECT_EQ(view->polls, 3);
    EXPECT_EQ(view->swaps, 3);
}

TEST_F(DirectorTest, WithoutARunningSceneThereIsNoVisitAndNoAfterVisitEvent) {
    recordDirectorEvents(&log);
    // No scene is started in this test, so the timer is started by hand; frames are ignored while
    // it is stopped.
    director->startFrameTimer();
    director->runFrameWithDelta(0.1f);
    EXPECT_EQ(joined(log), "before_update after_update before_draw after_draw");
}

TEST_F(DirectorTest, OverlayNodeIsVisitedAfterTheSceneAndLeavesTheStageWhenReplaced) {
    director->startWithScene(RecordingScene::create("A", &log));
    RecordingNode* overlay = RecordingNode::create("overlay", &log);
    // The overlay enters at once, while the scene started just before it waits for the next frame.
    director->setOverlayNode(overlay);
    EXPECT_EQ(joined(takeLog(&log)), "overlay.enter overlay.enterDone");

    // The scene is still pending here. A child added now enters together with it and not on its
    // own.
    Scene* scene = director->getNextScene();
    scene->addChild(RecordingNode::create("n", &log));
    director->runFrameWithDelta(0.1f);
    EXPECT_EQ(joined(takeLog(&log)), "A.enter n.enter A.enterDone n.enterDone n.draw overlay.draw");

    // The frame's pool was cleared: the director held the last reference.
    director->setOverlayNode(nullptr);
    EXPECT_EQ(joined(takeLog(&log)), "overlay.exitStart overlay.exit overlay.cleanup overlay.deleted");
}

// --- Scenes ---

TEST_F(DirectorTest, SceneSwitchesEnterAndExitInOrderAndKeepThePushedScenes) {
    struct Step {
        const char* what;
        std::function<void(Director*, CallLog*)> act;
        const char* expected;  // the log of the act and the frame after it
        size_t stackSize;
    };
    // The steps build on each other. From the bottom up, the stack goes A, then B, then B C, B D,
    // B F and B G, so the size stays at 2 after the push.
    const std::vector<Step> steps = {
        {"start", [](Director* d, CallLog* l) { d->startWithScene(RecordingScene::create("A", l)); },
         "A.enter A.enterDone", 1},
        {"replace cleans the outgoing scene up and frees it",
         [](Director* d, CallLog* l) { d->replaceScene(RecordingScene::create("B", l)); },
         "A.exitStart A.exit A.cleanup A.deleted B.enter B.enterDone", 1},
        {"push keeps the scene under it without cleanup",
         [](Director* d, CallLog* l) { d->pushScene(RecordingScene::create("C", l)); },
         "B.exitStart B.exit C.enter C.enterDone", 2},
        {"replace after push replaces the pushed scene only",
         [](Director* d, CallLog* l) { d->replaceScene(RecordingScene::create("D", l)); },
         "C.exitStart C.exit C.cleanup C.deleted D.enter D.enterDone", 2},
        {"a pending scene replaced before the frame never runs",
         [](Director* d, CallLog* l) {
             // E never enters, so it gets a cleanup but no exit calls. The cleanup comes as soon
             // as F takes its place; its deletion comes at the end of the frame, when the pool
             // lets go of it.
             d->replaceScene(RecordingScene::create("E", l));
             d->replaceScene(RecordingScene::create("F", l));
         },
         "E.cleanup D.exitStart D.exit D.cleanup D.deleted F.enter F.enterDone E.deleted", 2},
        {"replacing with the pending scene does nothing",
         [](Director* d, CallLog* l) {
             Scene* g = RecordingScene::create("G", l);
             d->replaceScene(g);
             // The second call finds the same scene already pending. Treating it as a new one
             // would clean G up before it ever ran.
             d->replaceScene(g);
         },
         "F.exitStart F.exit F.cleanup F.deleted G.enter G.enterDone", 2},
    };

    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.act(director, &log);
        director->runFrameWithDelta(0.1f);
        EXPECT_EQ(joined(takeLog(&log)), step.expected);
        EXPECT_EQ(director->getSceneStack().size(), step.stackSize);
        // The running scene is the top of the stack once the frame is over; between a call and the
        // frame the two may differ.
        EXPECT_EQ(director->getRunningScene(), director->getSceneStack().back());
    }
    // The scene under the pushed ones is still alive and first on the stack.
    EXPECT_EQ(director->getSceneStack().front()->getName(), "B");

    // The running scene gets its exit and cleanup on the way out. B had left the stage when C was
    // pushed, so it is freed without a further exit.
    destroyDirector();
    EXPECT_EQ(joined(log), "G.exit G.cleanup G.deleted B.deleted");
}

TEST_F(DirectorTest, PopToRootSceneLetsTheScenesAboveGoAndRunsTheRootAgain) {
    struct Step {
        const char* what;
        std::function<void(Director*, CallLog*)> act;
        const char* expected;  // the log of the act and the frame after it
    };
    // The steps share one director, whose stack is A B C with C running when the first begins.
    // From the second step on, A is alone at the bottom.
    const std::vector<Step> steps = {
        {"the covered scene goes at once, the running one as it leaves, and the root enters again",
         [](Director* d, CallLog*) { d->popToRootScene(); },
         "B.cleanup B.deleted C.exitStart C.exit C.cleanup C.deleted A.enter A.enterDone"},
        {"the root alone stays as it is", [](Director* d, CallLog*) { d->popToRootScene(); }, ""},
        {"a push still pending never runs and the root never leaves",
         [](Director* d, CallLog* l) {
             // The push and the pop fall into the same frame, so D is dropped before it enters:
             // one cleanup, no enter or exit. A stays on stage and logs nothing.
             d->pushScene(RecordingScene::create("D", l));
             d->popToRootScene();
         },
         "D.cleanup D.deleted"},
        {"a scene replaced right after takes the root's place, and the root never runs again",
         [](Director* d, CallLog* l) {
             d->runFrameWithDelta(0.1f);
             d->pushScene(RecordingScene::create("E", l));
             // This frame lets E enter, so A leaves the stage without a cleanup and is merely
             // waiting when the pop comes.
             d->runFrameWithDelta(0.1f);
             d->popToRootScene();
             // The pop has made A the pending scene, and the replacement takes its slot. A is
             // therefore cleaned up and freed at once, while E, still running, leaves in the next
             // frame.
             d->replaceScene(RecordingScene::create("F", l));
         },
         "A.exitStart A.exit E.enter E.enterDone A.cleanup A.deleted E.exitStart E.exit E.cleanup E.deleted F.enter "
         "F.enterDone"},
    };

    // Two scenes pushed over the root.
    director->startWithScene(RecordingScene::create("A", &log));
    director->runFrameWithDelta(0.1f);
    director->pushScene(RecordingScene::create("B", &log));
    director->runFrameWithDelta(0.1f);
    director->pushScene(RecordingScene::create("C", &log));
    director->runFrameWithDelta(0.1f);
    ASSERT_EQ(director->getSceneStack().size(), 3u);
    // The entries from building the stack are thrown away so that the first step sees its own
    // alone.
    takeLog(&log);

    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.act(director, &log);
        director->runFrameWithDelta(0.1f);
        EXPECT_EQ(joined(takeLog(&log)), step.expected);
        // Asserted and not just expected, because front() on an empty stack would be undefined.
        ASSERT_EQ(director->getSceneStack().size(), 1u);
        EXPECT_EQ(director->getRunningScene(), director->getSceneStack().front());
        // A scene still pending here would mean that the frame had not finished the switch.
        EXPECT_EQ(director->getNextScene(), nullptr);
    }
}

TEST_F(DirectorTest, EveryDiscardedSceneIsCleanedUpOnceWhateverCallFollowsInTheSameFrame) {
    using Act = std::function<void(Director*, CallLog*)>;
    // Filled by make as the scenes are created, so the loop at the end can ask about each of them,
    // including those that never ran.
    std::vector<std::string> made;  // the scenes of one case
    const auto make = [&made](const char* name, CallLog* l) {
        made.push_back(name);
        return RecordingScene::create(name, l);
    };
    const Act popToRoot = [](Director* d, CallLog*) { d->popToRootScene(); };
    // The name is captured by value, as a pointer to a string literal. The helper itself is
    // captured by reference and outlives the table.
    const auto push = [&make](const char* name) {
        return Act([&make, name](Director* d, CallLog* l) { d->pushScene(make(name, l)); });
    };
    const auto replace = [&make](const char* name) {
        return Act([&make, name](Director* d, CallLog* l) { d->replaceScene(make(name, l)); });
    };
    // The running scene is looked up when the call is made. While the table is being built, A and
    // B do not exist yet.
    const Act replaceByRunning = [](Director* d, CallLog*) { d->replaceScene(d->getRunningScene()); };
    const Act pushRunning = [](Director* d, CallLog*) { d->pushScene(d->getRunningScene()); };
    struct Case {
        const char* what;
        std::vector<Act> calls;  // all in one frame
        const char* stack;       // the scene stack after it, bottom first
    };
    // A is the root and B, pushed over it, runs when the calls are made.
    const std::vector<Case> cases = {
        {"pop to root, push", {popToRoot, push("C")}, "A C"},
        {"pop to root, replace", {popToRoot, replace("C")}, "C"},
        {"pop to root twice", {popToRoot, popToRoot}, "A"},
        {"push, pop to root", {push("C"), popToRoot}, "A"},
        {"push, push", {push("C"), push("D")}, "A B C D"},
        {"push, replace", {push("C"), replace("D")}, "A B D"},
        {"replace, push", {replace("C"), push("D")}, "A C D"},
        {"replace, replace", {replace("C"), replace("D")}, "A D"},
        {"replace, pop to root", {replace("C"), popToRoot}, "A"},
        {"pop to root, push, replace", {popToRoot, push("C"), replace("D")}, "A D"},
        {"pop to root, replace, push", {popToRoot, replace("C"), push("D")}, "C D"},
        {"replace by the running scene", {replaceByRunning}, "A B"},
        {"pop to root, push the running scene back", {popToRoot, pushRunning}, "A B"},
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a director of its own: the one from the fixture or the previous case
        // goes, and the fixture's own set-up makes the next. The last one is left to the fixture.
        destroyDirector();
        SetUp();
        made.clear();
        director->startWithScene(make("A", &log));
        director->runFrameWithDelta(0.1f);
        director->pushScene(make("B", &log));
        director->runFrameWithDelta(0.1f);
        // This also discards what the previous director wrote while it was torn down, which would
        // otherwise upset the counts.
        log.clear();

        for (const Act& call : c.calls) call(director, &log);
        // The first frame carries out the switch. The second would bring out a cleanup that comes
        // late or is sent twice.
        director->runFrameWithDelta(0.1f);
        director->runFrameWithDelta(0.1f);

        std::string stack;
        // The names are joined with single spaces, bottom first, to match the form used in the
        // table.
        for (Scene* scene : director->getSceneStack()) stack += (stack.empty() ? "" : " ") + scene->getName();
        EXPECT_EQ(stack, c.stack);
        EXPECT_EQ(director->getRunningScene(), director->getSceneStack().back());
        // A scene that stays has had no cleanup; every other one had one, and
        // is gone.
        for (const std::string& name : made) {
            // Searching for the name inside the joined stack works because the names are single,
            // different letters.
            const bool stays = stack.find(name) != std::string::npos;
            const auto cleanups = std::count(log.begin(), log.end(), name + ".cleanup");
            const auto deaths = std::count(log.begin(), log.end(), name + ".deleted");
            EXPECT_EQ(cleanups, stays ? 0 : 1) << name << " in " << joined(log);
            EXPECT_EQ(deaths, stays ? 0 : 1) << name << " in " << joined(log);
        }
    }
}

TEST_F(DirectorTest, ReplaceWithoutARunningSceneStartsTheFrameTimer) {
    // The timer is stopped first so that its running again can be put down to replaceScene.
    director->stopFrameTimer();
    director->replaceScene(RecordingScene::create("A", &log));
    EXPECT_FALSE(director->isAnimationInvalid());
    // There is no scene to leave, so no cleanup is owed to anyone.
    EXPECT_FALSE(director->isSendCleanupToScene());
    director->runFrameWithDelta(0.5f);
    // Starting the timer makes the next delta zero, so the supplied half second is ignored.
    EXPECT_EQ(director->getDeltaTime(), 0.0f);
    EXPECT_EQ(joined(log), "A.enter A.enterDone");
}

TEST_F(DirectorTest, TransitionScenesTakeOverTheEnterAndExitCallsOfTheScenesTheyJoin) {
    director->startWithScene(RecordingScene::create("A", &log));
    director->runFrameWithDelta(0.1f);
    takeLog(&log);

    // A is running when the transition replaces it, yet its log shows nothing but the deletion:
    // the director leaves the exit calls to the transition.
    director->replaceScene(RecordingTransition::create("T", &log));
    director->runFrameWithDelta(0.1f);
    // The outgoing scene gets no exit call (the transition would send it).
    EXPECT_EQ(joined(takeLog(&log)), "A.deleted T.enter T.enterDone");

    // On the way out of a transition it is the other way round. T itself gets its exit and
    // cleanup, and B gets no enter call from the director.
    director->replaceScene(RecordingScene::create("B", &log));
    director->runFrameWithDelta(0.1f);
    EXPECT_EQ(joined(takeLog(&log)), "T.exitStart T.exit T.cleanup T.deleted");
    EXPECT_EQ(director->getRunningScene()->getName(), "B");
    // The two notions of running differ here: B is the director's current scene, but as a node it
    // has not entered, because the enter call was left to the transition.
    EXPECT_FALSE(director->getRunningScene()->isRunning());
}

// A null scene is ignored by all three calls, so nothing lands on the stack and nothing is
// pending.
TEST_F(DirectorTest, MisusedSceneOperationsChangeNothing) {
    director->startWithScene(nullptr);
    director->pushScene(nullptr);
    director->replaceScene(nullptr);
    EXPECT_TRUE(director->getSceneStack().empty());
    EXPECT_EQ(director->getNextScene(), nullptr);
}

// --- Frame timer ---

TEST_F(DirectorTest, StoppedFrameTimerDrawsNothingAndKeepsThePoolUntilStarted) {
    TestApplication application;
    recordDirectorEvents(&log);
    director->startWithScene(Scene::create());
    director->runFrameWithDelta(0.1f);
    takeLog(&log);

    director->stopFrameTimer();
    Node* node = Node::create();
    // The second reference keeps the node readable after the pool lets go of it. The count then
    // tells whether the pool was cleared: 2 means not yet, 1 means it was.
    node->retain();  // beside the pool's entry
    ASSERT_EQ(node->getReferenceCount(), 2u);
    // With the timer stopped a frame returns without doing anything: no events, no frame counted,
    // no pool cleared. Autoreleased objects pile up until the timer starts.
    director->runFrameWithDelta(0.1f);
    director->runFrameWithDelta(0.1f);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(director->getTotalFrames(), 1u);
    EXPECT_EQ(node->getReferenceCount(), 2u);

    director->startFrameTimer();
    // Starting passes the current interval to the display link again, even though it has not
    // changed.
    EXPECT_EQ(application.intervals.back(), director->getAnimationInterval());
    // The thread that starts the timer is recorded as the engine's thread.
    EXPECT_EQ(director->getEngineThreadId(), std::this_thread::get_id());
    director->runFrameWithDelta(0.1f);
    EXPECT_EQ(director->getDeltaTime(), 0.0f);
    EXPECT_EQ(director->getTotalFrames(), 2u);
    // The first frame that really ran has cleared the pool, so the test's own reference is the
    // last one.
    EXPECT_EQ(node->getReferenceCount(), 1u);
    node->release();
}

TEST_F(DirectorTest, AnIntervalSetWhileStoppedReachesTheDisplayLinkOnlyAtTheNextStart) {
    TestApplication application;
    director->stopFrameTimer();
    director->setAnimationInterval(1.0f / 30.0f);
    EXPECT_TRUE(application.intervals.empty());
    director->startFrameTimer();
    // One entry: the new interval is stored while stopped and handed over once, at the start.
    EXPECT_EQ(application.intervals, std::vector<float>{1.0f / 30.0f});
}

// --- Projection and matrices ---

TEST_F(DirectorTest, ProjectionsFillTheStacksAndAnnounceTheChange) {
    recordDirectorEvents(&log);
    // The size of the fixture's view, from which the expected matrices are built.
    const float w = 800.0f, h = 1280.0f;

    director->setProjection(Director::Projection::TWO_D);
    Mat4 orthographic;
    Mat4::createOrthographicOffCenter(0.0f, w, 0.0f, h, -1024.0f, 1024.0f, &orthographic);
    expectMatrixNear(director->getMatrix(Director::MatrixStackType::PROJECTION), orthographic);
    expectMatrixNear(director->getMatrix(Director::MatrixStackType::MODELVIEW), Mat4::IDENTITY);

    // The modelview matrix is spoilt on purpose. Finding the identity there afterwards shows that
    // setProjection resets it.
    director->loadMatrix(Director::MatrixStackType::MODELVIEW, orthographic);
    director->setProjection(Director::Projection::THREE_D);
    // 1.1547005 is twice the tangent of 30 degrees. At this distance, about 1108.51, an angle of
    // 60 degrees spans exactly the 1280 units of the height at z = 0, so one unit there is one
    // unit of the view.
    const float zEye = h / 1.1547005f;
    Mat4 perspective, lookAt;
    Mat4::createPerspective(60.0f, w / h, 10.0f, zEye + h / 2.0f, &perspective);
    // The eye stands over the middle of the view and looks straight at it, with y pointing up.
    Mat4::createLookAt(Vec3(w / 2.0f, h / 2.0f, zEye), Vec3(w / 2.0f, h / 2.0f, 0.0f), Vec3(0.0f, 1.0f, 0.0f), &lookAt);
    // The look-at matrix is part of the projection, in this order of multiplication, which is why
    // the modelview stack can stay at the identity.
    expectMatrixNear(director->getMatrix(Director::MatrixStackType::PROJECTION), perspective * lookAt);
    expectMatrixNear(director->getMatrix(Director::MatrixStackType::MODELVIEW), Mat4::IDENTITY);

    // Custom leaves the matrices to the caller but still announces itself.
    director->loadMatrix(Director::MatrixStackType::PROJECTION, orthographic);
    director->setProjection(Director::Projection::CUSTOM);
    expectMatrixNear(director->getMatrix(Director::MatrixStackType::PROJECTION), orthographic);
    EXPECT_EQ(director->getProjection(), Director::Projection::CUSTOM);
    // One announcement for each of the three setProjection calls.
    EXPECT_EQ(joined(log), "projection_changed projection_changed projection_changed");

    // The viewport of the view in frame pixels became the cameras' default.
    const Rect& viewport = Camera::getDefaultViewport();
    EXPECT_EQ(viewport.size.width, w);
    EXPECT_EQ(viewport.size.height, h);
}

TEST(DirectorWithoutView, ProjectionWithoutAWindowSizeDoesNothing) {
    // It is constructed directly and so does not touch the shared instance the other tests use.
    Director director;  // a director of the test's own: no size, no view
    director.resetMatrixStacks();
    director.setProjection(Director::Projection::TWO_D);
    // The refused call leaves the kind as it was, along with the matrices.
    EXPECT_EQ(director.getProjection(), Director::Projection::THREE_D);
    expectMatrixNear(director.getMatrix(Director::MatrixStackType::PROJECTION), Mat4::IDENTITY);
    EXPECT_EQ(director.getVisibleSize().width, 0.0f);
    EXPECT_EQ(director.getVisibleOrigin().x, 0.0f);
    // Without a height there is nothing to turn y around with, so the point comes back unchanged.
    EXPECT_EQ(director.convertToGL(Vec2(3.0f, 4.0f)).y, 4.0f);
}

TEST_F(DirectorTest, MatrixStacksIgnoreUnknownKindsAndKeepTheirBottom) {
    const auto unknown = static_cast<Director::MatrixStackType>(7);
    Mat4 translation;
    Mat4::createTranslation(1.0f, 2.0f, 3.0f, &translation);

    director->loadMatrix(Director::MatrixStackType::MODELVIEW, translation);
    // Reading with an unknown kind falls back on the modelview stack. The translation makes that
    // visible, where an identity would not.
    expectMatrixNear(director->getMatrix(unknown), translation);
    director->pushMatrix(unknown);
    director->loadIdentityMatrix(unknown);
    director->loadMatrix(unknown, Mat4::ZERO);
    director->popMatrix(unknown);
    expectMatrixNear(director->getMatrix(Director::MatrixStackType::MODELVIEW), translation);

    // The push protects the identity underneath. The load and the multiplication work on the new
    // top, and identity times translation is the translation itself.
    director->pushMatrix(Director::MatrixStackType::TEXTURE);
    director->loadIdentityMatrix(Director::MatrixStackType::TEXTURE);
    director->multiplyMatrix(Director::MatrixStackType::TEXTURE, translation);
    expectMatrixNear(director->getMatrix(Director::MatrixStackType::TEXTURE), translation);
    director->popMatrix(Director::MatrixStackType::TEXTURE);
    director->popMatrix(Director::MatrixStackType::TEXTURE);  // the bottom stays
    expectMatrixNear(director->getMatrix(Director::MatrixStackType::TEXTURE), Mat4::IDENTITY);

    director->pushProjectionMatrix(0);
    director->loadProjectionMatrix(translation, 0);
    // The projection stacks are addressed by index, and 0 is the one that exists. The pop below
    // throws this translation away again.
    expectMatrixNear(director->getProjectionMatrix(0), translation);
    director->popProjectionMatrix(0);
    director->pushProjectionMatrix(3);  // no such stack
    EXPECT_EQ(director->getProjectionStackCount(), 1u);

    // The modelview stack still holds the translation from the beginning, so the reset has
    // something to undo.
    director->resetMatrixStacks();
    expectMatrixNear(director->getMatrix(Director::MatrixStackType::MODELVIEW), Mat4::IDENTITY);
    expectMatrixNear(director->getMatrix(Director::MatrixStackType::PROJECTION), Mat4::IDENTITY);
}

// --- Sizes and coordinates ---

TEST_F(DirectorTest, SizesFollowTheViewAndTheContentScaleFactor) {
    EXPECT_EQ(director->getWindowSize().width, 800.0f);
    EXPECT_EQ(director->getWindowSize().height, 1280.0f);
    // The factor affects the size in pixels alone, 800 * 2 = 1600 and 1280 * 2 = 2560. Sizes in
    // points stay as they were.
    director->setContentScaleFactor(2.0f);
    EXPECT_EQ(director->getWindowSizeInPixels().width, 1600.0f);
    EXPECT_EQ(director->getWindowSizeInPixels().height, 2560.0f);
    EXPECT_EQ(director->getVisibleSize().height, 1280.0f);
    // The window height divided by 1.1547005, as in the 3D projection; the content scale factor
    // does not enter into it.
    EXPECT_NEAR(director->getEyeDistance(), 1108.5125f, 1e-3f);
}

TEST_F(DirectorTest, ConvertsViewPointsToTheSceneAndBackInBothProjections) {
    // View points count y downwards from the top and scene points upwards from the bottom, so y
    // becomes 1280 - y: 200 turns into 1080.
    struct Case {
        Vec2 ui;
        Vec2 gl;
    };
    const Case cases[] = {
        {Vec2(0.0f, 0.0f), Vec2(0.0f, 1280.0f)},
        {Vec2(400.0f, 640.0f), Vec2(400.0f, 640.0f)},
        {Vec2(800.0f, 1280.0f), Vec2(800.0f, 0.0f)},
        {Vec2(100.0f, 200.0f), Vec2(100.0f, 1080.0f)},
    };
    // Both projections have to give the same result, since the 3D one is set up to match the view
    // at z = 0.
    for (Director::Projection projection : {Director::Projection::THREE_D, Director::Projection::TWO_D}) {
        director->setProjection(projection);
        for (const Case& c : cases) {
            const Vec2 gl = director->convertToGL(c.ui);
            EXPECT_NEAR(gl.x, c.gl.x, 0.05f);
            EXPECT_NEAR(gl.y, c.gl.y, 0.05f);
            // The way back starts from the converted point and not from the table, so this checks
            // a full round trip.
            const Vec2 ui = director->convertToUI(gl);
            EXPECT_NEAR(ui.x, c.ui.x, 0.05f);
            EXPECT_NEAR(ui.y, c.ui.y, 0.05f);
        }
    }
}

// --- Statistics ---

TEST_F(DirectorTest, StatisticsSmoothTheSecondsPerFrame) {
    director->setDisplayStats(true);
    director->startWithScene(Scene::create());
    director->runFrameWithDelta(0.1f);  // delta 0 after the start
    // The starting value is read and not assumed, so the test depends just on the step from one
    // frame to the next.
    float previous = director->getSecondsPerFrame();
    for (float delta : {0.1f, 0.2f, 0.05f}) {
        director->runFrameWithDelta(delta);
        // A new frame counts for a tenth and the past for nine tenths. Starting from 0, the deltas
        // 0.1 and 0.2 would give 0.01 and then 0.02 + 0.009 = 0.029.
        const float expected = delta * 0.1f + previous * 0.9f;
        EXPECT_FLOAT_EQ(director->getSecondsPerFrame(), expected);
        previous = expected;
    }
    director->setDisplayStats(false);
    // With the display off the value is not updated, so even a delta of a full second leaves it
    // alone.
    director->runFrameWithDelta(1.0f);
    EXPECT_FLOAT_EQ(director->getSecondsPerFrame(), previous);
}

// --- Configuration ---

TEST(DirectorConfiguration, StartUpValuesComeFromTheConfiguration) {
    struct Case {
        const char* projection;
        const char* pngFormat;
        int fps;
        Director::Projection expectedProjection;
        PixelFormat expectedFormat;
    };
    // The last row has names that match no setting; they end up with the 3D projection and
    // RGBA8888.
    const Case cases[] = {
        {"2d", "rgba4444", 30, Director::Projection::TWO_D, PixelFormat::RGBA4444},
        {"custom", "rgba5551", 60, Director::Projection::CUSTOM, PixelFormat::RGB5A1},
        {"3d", "rgba8888", 20, Director::Projection::THREE_D, PixelFormat::RGBA8888},
        {"sideways", "bgra", 60, Director::Projection::THREE_D, PixelFormat::RGBA8888},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.projection);
        // Fetched anew in each pass, because the previous one went with its director. The values
        // must be set before the director is created, which is when it reads them.
        Configuration* config = Configuration::getInstance();
        config->setValue("mosaic.x.gl.projection", Value(c.projection));
        config->setValue("mosaic.x.texture.pixel_format_for_png", Value(c.pngFormat));
        config->setValue("mosaic.x.fps", Value(c.fps));
        config->setValue("mosaic.x.display_fps", Value(true));
        Director* director = Director::getInstance();
        EXPECT_EQ(director->getProjection(), c.expectedProjection);
        EXPECT_EQ(Texture2D::getDefaultPixelFormat(), c.expectedFormat);
        // Frames per second turn into seconds per frame: 30 gives about 0.0333.
        EXPECT_FLOAT_EQ(director->getAnimationInterval(), 1.0f / c.fps);
        EXPECT_TRUE(director->isDisplayStats());
        // The director destroys the configuration with itself.
        director->shutdownNow();
        // Dropping the last reference lets the next pass create a new director, which then reads
        // the next row's values.
        director->release();
    }
}

// --- Reset and end ---

TEST(DirectorReset, ResetReleasesEveryObjectAndTheDirectorLeavesNothingBehind) {
    CallLog log;
    // Compared with the count at the very end, so objects that were alive before this test do not
    // matter.
    const unsigned int before = Ref::getLiveObjectCount();
    {
        Director* director = Director::getInstance();
        director->setGLView(testsupport::FakeGLView::create(800.0f, 1280.0f));
        director->getEventDispatcher()->addCustomEventListener(
            Director::EVENT_RESET, [&log](EventCustom* event) {
                log.push_back("reset");
                EXPECT_EQ(event->getUserData(), nullptr);
            });
        RecordingScene* a = RecordingScene::create("A", &log);
        a->addChild(RecordingNode::create("n", &log));
        director->startWithScene(a);
        director->runFrameWithDelta(0.1f);
        director->pushScene(RecordingScene::create("B", &log));
        director->runFrameWithDelta(0.1f);
        director->setOverlayNode(RecordingNode::create("overlay", &log));
        // The callback's target is A, the covered scene. It must not keep A alive through the
        // shutdown.
        director->getScheduler()->schedulePerFrame([](float) {}, a, 0, false);
        director->runFrameWithDelta(0.1f);
        log.clear();

        director->shutdownNow();
        // The running scene leaves first, then listeners hear of the reset, then the overlay goes.
        // The scenes are freed from the top of the stack down, and a child goes after its parent.
        EXPECT_EQ(joined(log), "B.exit B.cleanup reset overlay.exit overlay.cleanup overlay.deleted B.deleted "
                               "A.deleted n.deleted");
        EXPECT_TRUE(director->isAnimationInvalid());
        EXPECT_EQ(director->getRunningScene(), nullptr);
        EXPECT_TRUE(director->getSceneStack().empty());

        // A reset director draws nothing until its frame timer starts again.
        log.clear();
        director->runFrameWithDelta(0.1f);
        EXPECT_TRUE(log.empty());

        // A stopped director's frames do not clear the pool, so it is done by hand. Entries left
        // in it would still count as live objects.
        AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
        director->release();
    }
    EXPECT_EQ(Ref::getLiveObjectCount(), before);
}

TEST(DirectorReset, AFirstSceneThatNeverEnteredIsFreedWithItsActions) {
    CallLog log;
    const unsigned int before = Ref::getLiveObjectCount();
    {
        Director* director = Director::getInstance();
        director->setGLView(testsupport::FakeGLView::create(800.0f, 1280.0f));
        RecordingScene* scene = RecordingScene::create("A", &log);
        RecordingNode* node = RecordingNode::create("n", &log);
        scene->addChild(node);
        // Scenes start their actions in init, before the director shows them.
        node->runAction(MoveBy::create(1.0f, Vec2(10.0f, 0.0f)));
        // No frame follows, so the scene stays pending and its enter calls never come. The
        // shutdown has to free it, and the node with the action, all the same.
        director->startWithScene(scene);

        director->shutdownNow();
        AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
        // Only the two deletions are looked for; the order and the other calls around them are
        // left open.
        EXPECT_NE(joined(log).find("A.deleted"), std::string::npos);
        EXPECT_NE(joined(log).find("n.deleted"), std::string::npos);

        director->release();
    }
    EXPECT_EQ(Ref::getLiveObjectCount(), before);
}

namespace {
// Kept at file level because a function registered with atexit takes no arguments. The extra
// reference taken in the test keeps the view readable that late.
testsupport::FakeGLView* s_endingView = nullptr;
unsigned int s_liveBeforeDirector = 0;

// Runs at exit: the view must have been ended, and the test's own reference
// to it must be the only object the director left behind.
void reportEnd() {
    // The text goes to stderr because that is the stream the exit test matches its pattern
    // against.
    std::fprintf(stderr, "view ended %d time(s), %d object(s) left\n", s_endingView->ends,
                 static_cast<int>(Ref::getLiveObjectCount() - s_liveBeforeDirector));
}
}  // namespace

// The request itself returns; the next frame does the teardown and ends the process. If that frame
// came back, the line after it would be printed and the test would fail.
TEST(DirectorEnd, RequestEndTearsDownEndsTheViewAndExitsWithStatusZero) {
    // The block runs in a child process, so the exit does not end the test run. The one object
    // left is the view, held by the reference the test took.
    EXPECT_EXIT(
        {
            s_liveBeforeDirector = Ref::getLiveObjectCount();
            Director* director = Director::getInstance();
            s_endingView = testsupport::FakeGLView::create(800.0f, 1280.0f);
            s_endingView->retain();  // kept to read after the end
            director->setGLView(s_endingView);
            CallLog log;
            director->startWithScene(RecordingScene::create("A", &log));
            director->runFrameWithDelta(0.1f);
            director->requestEnd();
            std::atexit(reportEnd);
            director->runFrameWithDelta(0.1f);
            std::fprintf(stderr, "still running\n");
        },
        ::testing::ExitedWithCode(0), "view ended 1 time\\(s\\), 1 object\\(s\\) left");
}
