// Audio-session interruptions and application activation detach and
// re-attach the OpenAL context, and pause the director while the session
// stays interrupted.
#include "audio/ios/AudioEngineSessionHandler.h"

#include <AL/alc.h>
#include <gtest/gtest.h>

#include "../AudioTestSounds.h"
#include "audio/AudioEngine.h"
#include "audio/ios/AudioEngineImpl.h"
#include "kit/AudioSession.h"

using mosaic::experimental::AudioEngine;
using mosaic::experimental::AudioEngineImpl;
using Handler = mosaic::experimental::AudioEngineSessionHandler;

namespace {

// Runs the engine against a scripted audio session. The handler's flags, the session and the
// director are shared by the whole process, so they are put back both before and after a test to
// keep one test's interruption out of the next.
class AudioEngineSessionHandlerTest : public testing::Test {
protected:
    void SetUp() override {
        Handler::resetFlags();
        // The back end has to be in place before the engine starts, because initialisation already
        // asks the session for a category.
        kit::AudioSession::shared().setBackend(backend);
        ASSERT_TRUE(AudioEngine::ensureInitialised());
        // Without this check attached() could pass by comparing one null context with another.
        ASSERT_NE(AudioEngineImpl::getContext(), nullptr);
        mosaic::Director::getInstance()->resume();
    }
    void TearDown() override {
        AudioEngine::shutdown();
        kit::AudioSession::shared().setBackend(nullptr);
        Handler::resetFlags();
        mosaic::Director::getInstance()->resume();
    }

    static void post(const char* name) {
        // The handler is the back end's; reach it through a notification as
        // the application layer would.
        handler()->handleInterruption({name, -1});
    }
    static Handler* handler() { return AudioEngineImpl::getSessionHandler(); }
    // Unlike post(), this goes through the shared session, so the tests also depend on the handler
    // listening to it.
    static void interruption(kit::AudioInterruption type) {
        kit::AudioSession::shared().postInterruption(type);
    }
    static bool attached() { return alcGetCurrentContext() == AudioEngineImpl::getContext(); }
    static bool directorPaused() { return mosaic::Director::getInstance()->isPaused(); }

    // The fixture keeps its own reference so that a test can script failures into the same object
    // the session uses.
    std::shared_ptr<kit::TestAudioSessionBackend> backend =
        std::make_shared<kit::TestAudioSessionBackend>();
};

TEST_F(AudioEngineSessionHandlerTest, InitialisationAsksForTheAmbientCategory) {
    EXPECT_EQ(kit::AudioSession::shared().category(), kit::AudioSessionCategory::Ambient);
    // The engine is shut down so that the next call initialises it again and meets the scripted
    // failure. A refused category is only logged; initialisation still succeeds.
    AudioEngine::shutdown();
    backend->failNextSetCategory(1, 7);
    testing::internal::CaptureStdout();
    ASSERT_TRUE(AudioEngine::ensureInitialised());
    EXPECT_NE(testing::internal::GetCapturedStdout().find("Fail to set audio session."),
              std::string::npos);
}

// While the application is active, an interruption only sets the flag, and the context is detached
// when the application resigns. The end of the interruption then does everything at once: it
// activates the session, attaches the context and resumes the director.
TEST_F(AudioEngineSessionHandlerTest, InterruptionWhileActiveKeepsTheContextUntilResign) {
    interruption(kit::AudioInterruption::Began);
    EXPECT_TRUE(Handler::isInterrupted());
    EXPECT_TRUE(attached());
    post(Handler::kWillResignActiveNotification);
    EXPECT_FALSE(attached());

    // Back in front while still interrupted: the director waits.
    post(Handler::kDidBecomeActiveNotification);
    EXPECT_TRUE(directorPaused());
    EXPECT_FALSE(attached());

    interruption(kit::AudioInterruption::Ended);
    EXPECT_FALSE(Handler::isInterrupted());
    EXPECT_TRUE(attached());
    EXPECT_FALSE(directorPaused());
    EXPECT_TRUE(kit::AudioSession::shared().isActive());
}

// The same events in the other order. Once the application has resigned, the interruption detaches
// the context immediately, and its end changes nothing until the application is active again.
TEST_F(AudioEngineSessionHandlerTest, InterruptionEndingInTheBackgroundReattachesAtActivation) {
    post(Handler::kWillResignActiveNotification);
    EXPECT_TRUE(attached());  // nothing pending: resigning alone keeps it
    interruption(kit::AudioInterruption::Began);
    EXPECT_FALSE(attached());
    interruption(kit::AudioInterruption::Ended);
    EXPECT_FALSE(attached());
    post(Handler::kDidBecomeActiveNotification);
    EXPECT_TRUE(attached());
    // The interruption was over before the activation, so the director has nothing to wait for.
    EXPECT_FALSE(directorPaused());
}

TEST_F(AudioEngineSessionHandlerTest, FailedReactivationLeavesTheContextDetached) {
    // The session can be reactivated from two places, and the order of events picks one. With
    // inBackground set, the interruption ends first and the activation calls setActive; otherwise
    // the application is already active and the end of the interruption does so.
    struct Case {
        bool inBackground;
        const char* line;
    } cases[] = {
        {true, "UIApplicationDidBecomeActiveNotification, AVAudioSession setActive fail, 42"},
        {false, "AVAudioSessionInterruptionTypeEnded, AVAudioSession setActive fail, 42"},
    };
    for (const Case& c : cases) {
        // A case ends with the context detached and may leave flags set, so both are restored by
        // hand before the next one.
        Handler::resetFlags();
        alcMakeContextCurrent(AudioEngineImpl::getContext());
        if (c.inBackground) post(Handler::kWillResignActiveNotification);
        interruption(kit::AudioInterruption::Began);
        if (!c.inBackground) post(Handler::kWillResignActiveNotification);
        if (!c.inBackground) post(Handler::kDidBecomeActiveNotification);
        // The failure is armed just before the events that reactivate the session. Its code, 42,
        // must turn up in the log line of the path under test.
        backend->failNextSetActive(1, 42);
        testing::internal::CaptureStdout();
        interruption(kit::AudioInterruption::Ended);
        if (c.inBackground) post(Handler::kDidBecomeActiveNotification);
        std::string log = testing::internal::GetCapturedStdout();
        EXPECT_NE(log.find(c.line), std::string::npos) << log;
        EXPECT_FALSE(attached()) << c.line;
    }
}

TEST_F(AudioEngineSessionHandlerTest, SoundsPlayAgainOnceTheContextIsBack) {
    std::string path =
        audiotest::writeTone("session_tone.wav", kit::AudioFileType::Wav, 1, 22050, 0.2);
    post(Handler::kWillResignActiveNotification);
    interruption(kit::AudioInterruption::Began);
    interruption(kit::AudioInterruption::Ended);
    post(Handler::kDidBecomeActiveNotification);
    int id = AudioEngine::play(path);
    ASSERT_NE(id, AudioEngine::INVALID_AUDIO_ID);
    // An instance that disappears has played to its end, which shows that the context is really in
    // use again and not merely current.
    EXPECT_TRUE(audiotest::pumpUntil([&] { return !AudioEngine::getInstanceState(id, nullptr); }));
}

}  // namespace
