// The application's state changes as the program meets them: kit's
// application state posts minimise, restore and closing, and they reach the
// application object (frames, sounds) and the platform (analytics).
#include <gtest/gtest.h>

#include <AL/al.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "audio/AudioEngine.h"
#include "audio/ios/AudioEngineImpl.h"
#include "core/EventCustom.h"
#include "core/EventDispatcher.h"
#include "core/Scheduler.h"
#include "kit/AdService.h"
#include "kit/AnalyticsLog.h"
#include "kit/ApplicationState.h"
#include "kit/SocialService.h"
#include "platform/UserDefault.h"
#include "game/GameScene.h"
#include "proj.ios/AppDelegate.h"
#include "proj.ios/ApplicationEvents.h"
#include "proj.ios/LinuxPlatform.h"
#include "support/GameTestSupport.h"

using mosaic::experimental::AudioEngine;
using mosaic::experimental::AudioInstanceState;

namespace {

class ApplicationEventsTest : public testsupport::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        log = std::make_shared<kit::RecordingAnalyticsLog>();
        LinuxPlatform::Services services;
        services.ads = std::make_shared<kit::RecordingAdService>();
        services.analytics = log;
        services.social = std::make_shared<kit::RecordingSocialService>();
        services.clock = [] { return int64_t(1000); };
        linuxPlatform = std::make_unique<LinuxPlatform>(services);
    }

    // Decoding runs on the audio workers: the scheduler is ticked (as frames
    // would) until the file is ready, with a generous bound for slow builds.
    bool preload(const std::string& file) {
        int result = -1;
        AudioEngine::preload(file, [&result](bool ok) { result = ok ? 1 : 0; });
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (result == -1 && std::chrono::steady_clock::now() < deadline) {
            director->getScheduler()->update(0.0f);
            std::this_thread::yield();
        }
        return result == 1;
    }

    static AudioInstanceState stateOf(int id) {
        AudioInstanceState state = AudioInstanceState::Starting;
        EXPECT_TRUE(AudioEngine::getInstanceState(id, &state)) << "id " << id;
        return state;
    }

    static ALint sourceStateOf(int id) {
        ALint state = 0;
        alGetSourcei(AudioEngine::getImpl()->getSourceOf(id), AL_SOURCE_STATE, &state);
        return state;
    }

    std::shared_ptr<kit::RecordingAnalyticsLog> log;
    std::unique_ptr<LinuxPlatform> linuxPlatform;
};

TEST_F(ApplicationEventsTest, MinimiseStopsFramesAndSoundsRestoreResumesExactlyTheSoundsItPaused) {
    AppDelegate app;  // its destructor shuts the audio down
    ASSERT_TRUE(app.applicationDidFinishLaunching());
    ApplicationEvents events(&app, linuxPlatform.get());
    step();

    const std::string files[] = {"sounds/Correct.mp3", "sounds/BuyItem.mp3", "sounds/Incorrect.mp3"};
    for (const std::string& file : files) ASSERT_TRUE(preload(file)) << file;
    // Looped, so none ends on its own while the test looks at it.
    const int first = AudioEngine::play(files[0], true);
    const int second = AudioEngine::play(files[1], true);
    const int pausedByGame = AudioEngine::play(files[2], true);
    step();
    for (int id : {first, second, pausedByGame}) ASSERT_EQ(stateOf(id), AudioInstanceState::Playing) << id;
    ASSERT_TRUE(AudioEngine::pause(pausedByGame));
    int drawn = 0;
    director->getEventDispatcher()->addCustomEventListener(mosaic::Director::EVENT_AFTER_DRAW,
                                                           [&drawn](mosaic::EventCustom*) { ++drawn; });

    kit::ApplicationState::shared().moveTo(kit::AppState::Background);
    director->runFrame();
    EXPECT_EQ(drawn, 0) << "no frame is drawn in the background";
    for (int id : {first, second, pausedByGame}) {
        EXPECT_EQ(stateOf(id), AudioInstanceState::Paused) << id;
        EXPECT_EQ(sourceStateOf(id), AL_PAUSED) << id;
    }

    kit::ApplicationState::shared().moveTo(kit::AppState::Active);
    director->runFrame();
    EXPECT_EQ(drawn, 1) << "frames again after the restore";
    for (int id : {first, second}) {
        EXPECT_EQ(stateOf(id), AudioInstanceState::Playing) << id;
        EXPECT_EQ(sourceStateOf(id), AL_PLAYING) << id;
    }
    EXPECT_EQ(stateOf(pausedByGame), AudioInstanceState::Paused) << "the game's own pause outlasts the background";
    EXPECT_EQ(sourceStateOf(pausedByGame), AL_PAUSED);

    // A second minimise and restore still resumes the same two only.
    kit::ApplicationState::shared().moveTo(kit::AppState::Background);
    kit::ApplicationState::shared().moveTo(kit::AppState::Active);
    EXPECT_EQ(sourceStateOf(first), AL_PLAYING);
    EXPECT_EQ(sourceStateOf(second), AL_PLAYING);
    EXPECT_EQ(sourceStateOf(pausedByGame), AL_PAUSED);
}

TEST_F(ApplicationEventsTest, NotificationsGoToTheDesktopOnlyWhileMinimisedAndClosingEndsTheGame) {
    AppDelegate app;
    ASSERT_TRUE(app.applicationDidFinishLaunching());
    ApplicationEvents events(&app, linuxPlatform.get());
    step();
    auto& notifications = linuxPlatform->notifications();

    linuxPlatform->iosScheduleDailyRewardsNotification(0);
    kit::ApplicationState::shared().moveTo(kit::AppState::Background);
    linuxPlatform->update(0.0f);
    EXPECT_EQ(notifications.badge(), 1) << "fired while minimised: the badge is set";
    kit::ApplicationState::shared().moveTo(kit::AppState::Active);
    EXPECT_EQ(notifications.badge(), 0) << "becoming active clears it";

    kit::ApplicationState::shared().terminate();
    ASSERT_FALSE(log->lines.empty());
    EXPECT_NE(log->lines.back().find("\"gameEnded\""), std::string::npos) << log->lines.back();
}

// Escape (the back key) on the play screen asks the director to end, and
// that end is the application's termination, as closing the window is: the
// pending save is written and "gameEnded" is reported.
TEST_F(ApplicationEventsTest, BackKeyOnThePlayScreenEndsTheGameAsClosingTheWindowDoes) {
    AppDelegate app;
    ApplicationEvents events(&app, linuxPlatform.get());
    director->setContentScaleFactor(2.0f);
    testsupport::loadGameSheets();
    mosaic::UserDefault::getInstance()->setBoolForKey("tut_shown", true);
    GameScene* scene = GameScene::createScene(-1);
    ASSERT_NE(scene, nullptr);
    runScene(scene);
    KGame::getInstance()->soundEnabled = false;
    KGame::getInstance()->setCoins(77);
    log->lines.clear();

    scene->onKeyReleased(KScene::kBackKeyCode);
    EXPECT_TRUE(director->isEndRequested());
    // The end's work before the process exits (the next frame would run it
    // and end this test's process too).
    director->shutdownNow();
    ASSERT_EQ(log->lines.size(), 1u);
    EXPECT_NE(log->lines.back().find("\"gameEnded\""), std::string::npos) << log->lines.back();
    EXPECT_TRUE(kit::ApplicationState::shared().isTerminating());
    auto coins = storedOnDisk("coins");
    ASSERT_NE(coins, nullptr);
    EXPECT_EQ(coins->getInteger(), 77);
}

}  // namespace
