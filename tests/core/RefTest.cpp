// Reference counts, object ids and the script-engine hook.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/Ref.h"
#include "core/ScriptEngine.h"

using namespace mosaic;

namespace {

class Tracked : public Ref {
public:
    explicit Tracked(int* destroyed = nullptr) : _destroyed(destroyed) {}
    // The copy gets no counter, so its destruction does not add to the original's tally.
    Tracked(const Tracked& other) : Ref(other), _destroyed(nullptr) {}
    Tracked& operator=(const Tracked&) = default;
    ~Tracked() override {
        if (_destroyed) ++*_destroyed;
    }

private:
    int* _destroyed;
};

// Records every call the engine core makes into a script engine.
struct ScriptCalls {
    // These records are kept outside the engine, so its destructor can still write to them and a
    // test can read them after it is gone.
    std::vector<std::string> calls;
    std::vector<ScriptEvent> events;
    std::vector<int> codes;
};

class RecordingScriptEngine : public ScriptEngine {
public:
    RecordingScriptEngine(ScriptCalls* calls, int type) : _calls(calls), _type(type) {}
    ~RecordingScriptEngine() override { _calls->calls.push_back("destroyed"); }
    int getScriptType() override { return _type; }
    void forgetObject(Ref*) override { _calls->calls.push_back("forgetObject"); }
    void removeUpdateHandler(int) override { _calls->calls.push_back("removeUpdateHandler"); }
    bool sendEvent(ScriptEvent* event) override {
        _calls->calls.push_back("sendEvent");
        _calls->events.push_back(*event);
        // The kind decides which structure data points to, and in both of them code points to an
        // int. The stored event copies only the data pointer, so the number is read out while the
        // call is still running.
        void* code = event->kind == kScriptActionEvent
                         ? static_cast<ScriptActionEventData*>(event->data)->code
                         : static_cast<ScriptObjectEventData*>(event->data)->code;
        _calls->codes.push_back(*static_cast<int*>(code));
        // A test sets this answer to see whether the hook passes the engine's result on to its
        // caller.
        return answer;
    }
    void setInsideScriptCall(bool inside) override { insideCall = inside; }
    bool isInsideScriptCall() override { return insideCall; }
    void dropObjectProxy(Ref*) override { _calls->calls.push_back("dropObjectProxy"); }

    bool answer = true;
    bool insideCall = false;

private:
    ScriptCalls* _calls;
    int _type;
};

class ScriptHookTest : public ::testing::Test {
protected:
    RecordingScriptEngine* install(int type) {
        auto* engine = new RecordingScriptEngine(&calls, type);
        // The hook takes ownership and deletes the engine when it is replaced by null or when the
        // hook is destroyed. The returned pointer is only borrowed.
        ScriptEngineHook::getInstance()->setScriptEngine(engine);
        return engine;
    }
    // This keeps an engine from reaching the next test. It also has to happen while calls is still
    // alive, because the engine's destructor writes into it.
    void TearDown() override { ScriptEngineHook::destroyInstance(); }

    ScriptCalls calls;
};

}  // namespace

// Declared first so it runs first in this process: nothing before it has made
// a Ref.
TEST(Ref, FirstObjectHasIdOneAndLaterOnesCountUp) {
    Tracked first;
    Tracked second;
    Tracked third;
    EXPECT_EQ(1u, first._ID);
    EXPECT_EQ(2u, second._ID);
    EXPECT_EQ(3u, third._ID);
}

TEST(Ref, NewObjectHasCountOneAndNoScriptState) {
    Tracked object;
    EXPECT_EQ(1u, object.getReferenceCount());
    // An id of 0 means that no script proxy exists, which the notify test below depends on.
    EXPECT_EQ(0u, object._scriptID);
    EXPECT_EQ(nullptr, object._scriptObject);
    EXPECT_FALSE(object._rooted);
}

TEST(Ref, ReleaseDeletesOnlyWhenTheCountReachesZero) {
    int destroyed = 0;
    auto* object = new Tracked(&destroyed);
    object->retain();
    object->retain();
    EXPECT_EQ(3u, object->getReferenceCount());
    object->release();
    object->release();
    // Three references minus two leave one, so the object must still exist. The counter is a local
    // outside the object and can be read after the last release.
    EXPECT_EQ(0, destroyed);
    EXPECT_EQ(1u, object->getReferenceCount());
    object->release();
    EXPECT_EQ(1, destroyed);
}

TEST(Ref, CopyIsANewObjectWithItsOwnCountAndId) {
    Tracked original;
    // Raising the count to 2 makes a copied count visible, since the copy must start at 1.
    original.retain();
    Tracked copy(original);
    EXPECT_EQ(1u, copy.getReferenceCount());
    EXPECT_NE(original._ID, copy._ID);
    // Assignment leaves both counts alone, because the holders of each object have not changed.
    copy = original;
    EXPECT_EQ(1u, copy.getReferenceCount());
    EXPECT_EQ(2u, original.getReferenceCount());
    // Brings the count back to the initial 1 before the stack object goes out of scope.
    original.release();
}

TEST(Ref, ObjectsCreatedOnWorkerThreadsGetDistinctIds) {
    constexpr int kThreads = 4;
    constexpr int kPerThread = 2000;
    std::vector<std::vector<Tracked*>> made(kThreads);
    std::vector<std::thread> workers;
    for (int t = 0; t < kThreads; ++t) {
        // The outer vector is sized beforehand and each thread fills only its own inner one, so no
        // lock is needed here. The threads meet in the id counter. The index is captured by value
        // because the loop goes on changing it.
        workers.emplace_back([&made, t] {
            for (int i = 0; i < kPerThread; ++i) made[t].push_back(new Tracked());
        });
    }
    // All threads must have finished before their lists are read.
    for (auto& worker : workers) worker.join();

    std::set<unsigned int> ids;
    for (auto& list : made) {
        for (Tracked* object : list) {
            ids.insert(object->_ID);
            object->release();
        }
    }
    // A set drops duplicates, so 4 * 2000 = 8000 entries remain only if no id was given out twice.
    EXPECT_EQ(static_cast<size_t>(kThreads * kPerThread), ids.size());
}

TEST_F(ScriptHookTest, NoEngineIsInstalledByDefault) {
    EXPECT_EQ(nullptr, ScriptEngineHook::getInstance()->getScriptEngine());
    EXPECT_EQ(nullptr, ScriptEngineHook::getInstalledEngine());
    EXPECT_EQ(kScriptTypeNone, ScriptEngineHook::getInstalledScriptType());
    Tracked node;
    // Without an engine the senders report the event as unhandled instead of failing.
    EXPECT_FALSE(ScriptEngineHook::sendNodeEvent(&node, kScriptNodeEnter));
    EXPECT_FALSE(ScriptEngineHook::sendNodeEventFirst(&node, kScriptNodeEnter));
    EXPECT_FALSE(ScriptEngineHook::sendActionEvent(&node, 0, nullptr));
}

TEST_F(ScriptHookTest, OfferFirstEngineHearsOfEveryDeathThroughReleaseAndDestructor) {
    install(kScriptTypeOfferFirst);
    (new Tracked())->release();
    // Both calls arrive although the object's _scriptID is 0, and dropObjectProxy comes before
    // forgetObject.
    EXPECT_EQ((std::vector<std::string>{"dropObjectProxy", "forgetObject"}), calls.calls);
}

TEST_F(ScriptHookTest, NotifyEngineIsToldOnlyOfObjectsItHoldsAProxyFor) {
    install(kScriptTypeNotify);
    (new Tracked())->release();
    EXPECT_TRUE(calls.calls.empty());

    auto* proxied = new Tracked();
    // A nonzero id marks the object as known to scripts. That alone makes the difference from the
    // silent object above, and dropObjectProxy is still not called for this engine type.
    proxied->_scriptID = 7;
    proxied->release();
    EXPECT_EQ((std::vector<std::string>{"forgetObject"}), calls.calls);
}

TEST_F(ScriptHookTest, AfterTheEngineIsRemovedObjectsNoLongerCallOut) {
    install(kScriptTypeOfferFirst);
    ScriptEngineHook::getInstance()->setScriptEngine(nullptr);
    // Setting null deletes the engine, whose destructor leaves this entry.
    ASSERT_EQ((std::vector<std::string>{"destroyed"}), calls.calls);

    auto* object = new Tracked();
    // The id would earn a forgetObject call if an engine were still installed, so the unchanged
    // log below means something.
    object->_scriptID = 3;
    object->release();
    EXPECT_EQ((std::vector<std::string>{"destroyed"}), calls.calls);
}

TEST_F(ScriptHookTest, DestroyInstanceDeletesTheInstalledEngine) {
    install(kScriptTypeNotify);
    // TearDown calls this again, so destroying a hook that is already gone must be harmless.
    ScriptEngineHook::destroyInstance();
    EXPECT_EQ((std::vector<std::string>{"destroyed"}), calls.calls);
    EXPECT_EQ(nullptr, ScriptEngineHook::getInstalledEngine());
}

TEST_F(ScriptHookTest, NodeEventFirstConsumesAPendingInsideCallInsteadOfSending) {
    RecordingScriptEngine* engine = install(kScriptTypeOfferFirst);
    Tracked node;
    // Simulates an event raised while a script is already calling in. sendNodeEventFirst answers
    // false and clears the flag, so the flag blocks one event and the next one goes through.
    engine->insideCall = true;
    EXPECT_FALSE(ScriptEngineHook::sendNodeEventFirst(&node, kScriptNodeExit));
    EXPECT_FALSE(engine->insideCall);
    EXPECT_TRUE(calls.events.empty());

    EXPECT_TRUE(ScriptEngineHook::sendNodeEventFirst(&node, kScriptNodeExit));
    ASSERT_EQ(1u, calls.events.size());
    EXPECT_EQ(kScriptNodeEvent, calls.events[0].kind);
    EXPECT_EQ(kScriptNodeExit, calls.codes[0]);
}

TEST_F(ScriptHookTest, NodeEventInsideAScriptCallIsNotSentAndKeepsTheFlag) {
    RecordingScriptEngine* engine = install(kScriptTypeOfferFirst);
    Tracked node;
    engine->insideCall = true;
    EXPECT_FALSE(ScriptEngineHook::sendNodeEvent(&node, kScriptNodeCleanup));
    // Unlike sendNodeEventFirst, this sender leaves the flag set, so events stay blocked until
    // someone else clears it.
    EXPECT_TRUE(engine->insideCall);
    EXPECT_TRUE(calls.events.empty());

    engine->insideCall = false;
    // The result is false again, but now it is the engine's own answer. The recorded code is what
    // tells a refused event from one that was not sent.
    engine->answer = false;
    EXPECT_FALSE(ScriptEngineHook::sendNodeEvent(&node, kScriptNodeCleanup));
    ASSERT_EQ(1u, calls.codes.size());
    EXPECT_EQ(kScriptNodeCleanup, calls.codes[0]);
}

TEST_F(ScriptHookTest, NodeEventAfterAndActionEventSendTheirKinds) {
    install(kScriptTypeNotify);
    Tracked node;
    ScriptEngineHook::sendNodeEventAfter(&node, kScriptNodeEnterTransitionDidFinish);
    int extra = 5;
    // True comes from the engine's default answer. The action code 2 must arrive unchanged, and
    // the event's kind is what lets the recorder read it from the right structure.
    EXPECT_TRUE(ScriptEngineHook::sendActionEvent(&node, 2, &extra));
    ASSERT_EQ(2u, calls.events.size());
    EXPECT_EQ(kScriptNodeEvent, calls.events[0].kind);
    EXPECT_EQ(kScriptNodeEnterTransitionDidFinish, calls.codes[0]);
    EXPECT_EQ(kScriptActionEvent, calls.events[1].kind);
    EXPECT_EQ(2, calls.codes[1]);
}
