// The start flow: the splash and its launch work, the welcome screen and the
// play route, the terms and consent scene (terms, accept, decline, consent
// either way), the consent request before and after the routing, the
// data-settings dialog reopening the consent page, and the first screen
// telling the player once that a saved game could not be read, however the
// runs before it ended.
#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <string>

#include "game/DataSettingsDialog.h"
#include "kit/RecordingAlertBox.h"
#include "game/GameCompletedScene.h"
#include "game/PrivacyScene.h"
#include "game/StartScene.h"
#include "nodes/LayerColor.h"
#include "ui/Scale9Sprite.h"
#include "proj.ios/PlatformHandlers.h"
#include "tests/game/PlayTestSupport.h"

namespace {

// Drives launches from the splash to whichever screen the stored state leads to, and reads the
// outcome from the running scene, the director's stack and the recorded platform calls. launch
// runs a start scene, and advancing 2.1 s takes it past the two-second splash to the routing.
// There show_terms leads to the terms scene, ahead of a stored account, which leads to play or
// completion; with neither, the welcome panel appears. The splash flag and the KGame, LevelHelper
// and UserDefault instances outlive a scene, so a second launch in one test counts as a new run
// only after the flag, and where needed the defaults, are reset.
class StartFlow : public testsupport::PlayTest {
protected:
    void SetUp() override {
        PlayTest::SetUp();
        if (IsSkipped()) return;
        // splashShownFlag hands out a reference to state that outlives the scenes. Left true by an
        // earlier test, it would make the next launch skip the splash and the launch work.
        StartScene::splashShownFlag() = false;
        KGame::getInstance()->consentPromptPending = 0;
        KGame::getInstance()->startFlowDone = 0;
        useQuestions(testsupport::threeQuestions());
        LevelHelper::getInstance()->pos = 0;
    }

    StartScene* launch() {
        StartScene* scene = StartScene::createScene();
        EXPECT_NE(scene, nullptr);
        if (scene) runScene(scene);
        return scene;
    }

    // The assertion ends this helper but not the calling test, which goes on after the failure.
    // The step after the tap lets a scene change take effect, so the parent passed in may no
    // longer be on show when this returns.
    void tapNamed(mosaic::Node* parent, const std::string& name) {
        mosaic::Node* node = parent ? parent->getChildByName(name) : nullptr;
        ASSERT_NE(node, nullptr) << name;
        tap(node);
        step();
    }

    // Counts the analytics calls whose first argument is the name; the comparison adds 1 or 0.
    int events(const std::string& name) const {
        int n = 0;
        for (const auto& call : platform->callsNamed("iosTrackEventAnalytics")) n += call.args.at(0) == name;
        return n;
    }

    // It is the presence of an account that matters to the routing: with one stored, the launch
    // passes the welcome screen by.
    static void storeAccount() { mosaic::UserDefault::getInstance()->setStringForKey("user_account", "player-7"); }
};

TEST_F(StartFlow, FirstLaunchSplashWelcomeGuestTutorialPlay) {
    mosaic::UserDefault::getInstance()->setBoolForKey("tut_shown", false);
    StartScene* start = launch();
    ASSERT_NE(start, nullptr);
    // 1.9 s and then 0.2 s lie on either side of the two-second mark, so both a splash that ends
    // early and one that ends late are caught.
    advance(1.9);
    EXPECT_EQ(start->getWelcomePanel(), nullptr) << "the splash lasts two seconds";
    EXPECT_EQ(platform->count("iosEngagementWithDecisionPoint"), 0);
    advance(0.2);
    ASSERT_NE(start->getWelcomePanel(), nullptr);
    // The default 0 lies outside the accepted 1 to 10, so a cohort that was never stored fails the
    // check.
    const int cohort = mosaic::UserDefault::getInstance()->getIntegerForKey("cohortNumber", 0);
    EXPECT_GE(cohort, 1);
    EXPECT_LE(cohort, 10);
    EXPECT_EQ(events("newPlayer"), 1);
    ASSERT_EQ(platform->count("iosEngagementWithDecisionPoint"), 1);
    EXPECT_EQ(platform->callsNamed("iosEngagementWithDecisionPoint").at(0).args.at(0), "AppLaunch");
    EXPECT_EQ(KGame::getInstance()->startFlowDone, 1);

    tapNamed(start->getWelcomePanel(), "play_as_guest");
    auto* game = runningGame();
    ASSERT_NE(game, nullptr);
    EXPECT_TRUE(game->isTutorialActive());
    game->handleTutSkip(nullptr);
    EXPECT_FALSE(game->isTutorialActive());
    // The first question's answer is BINGO, so B is a letter that the board can take.
    Key* b = homeKey(game, "B");
    ASSERT_NE(b, nullptr);
    tap(b);
    advance(0.3);
    EXPECT_TRUE(b->isMoved()) << "play goes on after the tutorial";
}

TEST_F(StartFlow, SecondLaunchWithAnAccountGoesStraightToPlayOrCompletion) {
    // A stored cohort marks a player who has launched before, which is why no newPlayer event is
    // expected below.
    mosaic::UserDefault::getInstance()->setIntegerForKey("cohortNumber", 4);
    storeAccount();
    launch();
    advance(2.1);
    EXPECT_NE(runningGame(), nullptr);
    EXPECT_EQ(events("newPlayer"), 0);
    EXPECT_EQ(platform->count("iosEngagementWithDecisionPoint") >= 1, true);

    // The second launch runs in the same process, so the flag is cleared to get the splash and its
    // routing again. Position 3 is one past the last of three questions and leads to the
    // completion scene.
    StartScene::splashShownFlag() = false;
    LevelHelper::getInstance()->pos = 3;
    launch();
    advance(2.1);
    EXPECT_NE(dynamic_cast<GameCompletedScene*>(director->getRunningScene()), nullptr);
}

TEST_F(StartFlow, ReturningPlayerLandsOnTheFirstPlayableQuestion) {
    // More letters than keys, a letter no key shows, no answer at all: none
    // of them is ever on screen, and the position counts the others.
    std::string levels = testsupport::threeQuestions();
    // Inserting at 1 puts the entries just behind the array's opening bracket, and the trailing
    // comma joins them to the first real question. Six entries are then loaded, yet BINGO, the
    // fourth, must have index 0 and the total must be 3.
    levels.insert(1, R"({"artist": "A", "ans": "ABCDEFGHIJ KLMNOPQRSTU", "img": "bingo"},
  {"artist": "B", "ans": "CAFÉ", "img": "bingo"},
  {"artist": "C", "img": "bingo"},)");
    useQuestions(levels);
    mosaic::UserDefault::getInstance()->setIntegerForKey("cohortNumber", 4);
    storeAccount();
    launch();
    advance(2.1);
    GameScene* game = runningGame();
    ASSERT_NE(game, nullptr);
    EXPECT_EQ(game->getQuestionIndex(), 0);
    EXPECT_EQ(game->getAnswer(), "BINGO");
    EXPECT_EQ(LevelHelper::getInstance()->getTotalQuestions(), 3);
}

TEST_F(StartFlow, ShowTermsRoutesToTheTermsSceneAndStillEndsTheStartFlow) {
    mosaic::UserDefault::getInstance()->setBoolForKey("show_terms", true);
    // The account is there to show that the terms come first: without show_terms this launch would
    // go to play.
    storeAccount();
    launch();
    advance(2.1);
    ASSERT_NE(runningPrivacy(), nullptr);
    EXPECT_NE(runningPrivacy()->getChildByName("terms_accept"), nullptr);
    EXPECT_EQ(KGame::getInstance()->startFlowDone, 1) << "a later consent request must be acted on";
}

TEST_F(StartFlow, ConsentRequestDuringTheSplashThenTermsAcceptAndConsent) {
    launch();
    advance(0.5);
    // The start flow is not done yet, so the request is only noted, in the pending mark and in
    // show_terms, and no scene changes. The remaining 1.6 s bring the launch to 2.1 s, where the
    // routing acts on it and clears the mark.
    handlePromptConsent();
    EXPECT_EQ(KGame::getInstance()->consentPromptPending, 1);
    EXPECT_TRUE(mosaic::UserDefault::getInstance()->getBoolForKey("show_terms", false));
    advance(1.6);
    PrivacyScene* terms = runningPrivacy();
    ASSERT_NE(terms, nullptr);
    EXPECT_EQ(KGame::getInstance()->consentPromptPending, 0);
    EXPECT_EQ(platform->count("iosHideBannerAd"), 0) << "the banner goes with the consent page only";

    // Declined terms keep the page and show the alert each time.
    tapNamed(terms, "terms_decline");
    tapNamed(terms, "terms_decline");
    EXPECT_EQ(events("termsAndConditionsDecline"), 2);
    EXPECT_NE(terms->getChildByName("terms_accept"), nullptr);

    // Accepting swaps the terms for the consent page within the same scene, so the terms pointer
    // is still good for the tap on the consent page's accept.
    tapNamed(terms, "terms_accept");
    EXPECT_EQ(events("termsAndConditionsAccepted"), 1);
    EXPECT_EQ(terms->getChildByName("terms_accept"), nullptr);
    EXPECT_EQ(platform->count("iosHideBannerAd"), 1);
    tapNamed(terms, "accept");
    ASSERT_EQ(platform->count("iosNotifyConsent"), 1);
    EXPECT_EQ(platform->callsNamed("iosNotifyConsent").at(0).args.at(0), "1");
    EXPECT_EQ(events("adConsentAccepted"), 1);
    // Read with true as the default, so the answer must have stored false; a missing key would not
    // pass.
    EXPECT_FALSE(mosaic::UserDefault::getInstance()->getBoolForKey("show_terms", true));

    // No account: the welcome screen comes back at once, without the splash.
    auto* start = dynamic_cast<StartScene*>(director->getRunningScene());
    ASSERT_NE(start, nullptr);
    EXPECT_NE(start->getWelcomePanel(), nullptr);
    EXPECT_EQ(events("newPlayer"), 1) << "no second launch work";
}

TEST_F(StartFlow, ConsentDeclinedWithAnAccountReachesPlay) {
    storeAccount();
    mosaic::UserDefault::getInstance()->setBoolForKey("show_terms", true);
    launch();
    advance(2.1);
    PrivacyScene* terms = runningPrivacy();
    ASSERT_NE(terms, nullptr);
    tapNamed(terms, "terms_accept");
    tapNamed(terms, "decline");
    // The platform gets the answer as text, 0 for declined and 1 for accepted. Either answer lets
    // the player go on.
    EXPECT_EQ(platform->callsNamed("iosNotifyConsent").at(0).args.at(0), "0");
    EXPECT_EQ(events("adConsentDeclined"), 1);
    EXPECT_NE(runningGame(), nullptr);
}

TEST_F(StartFlow, LaterConsentRequestPushesTheTermsSceneOnce) {
    storeAccount();
    launch();
    advance(2.1);
    ASSERT_NE(runningGame(), nullptr);
    // The start flow is over by now, so the request acts at once and pushes the terms over the
    // running game: two scenes on the stack, and still two after the second request.
    handlePromptConsent();
    step();
    ASSERT_NE(runningPrivacy(), nullptr);
    EXPECT_EQ(director->getSceneStack().size(), 2u);
    handlePromptConsent();
    step();
    EXPECT_EQ(director->getSceneStack().size(), 2u) << "the terms scene on show is not pushed again";
}

// However the terms came (routed at launch in place of the start scene, or
// pushed over the scene on show by a later consent request), the answer
// leaves the game's next scene alone on the director's stack: the covered
// scene is let go, never left under the game for the rest of the run.
struct TermsRoute {
    const char* what;
    bool account;
    bool pushed;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// TermsRoute; without it a failure would print the struct's raw bytes.
void PrintTo(const TermsRoute& route, std::ostream* os) { *os << route.what; }

// The fixture already derives from the test base class, so the parameter comes in through
// WithParamInterface; TestWithParam would bring in a second base.
class StartFlowTerms : public StartFlow, public ::testing::WithParamInterface<TermsRoute> {};

TEST_P(StartFlowTerms, AnsweredTermsLeaveTheNextSceneAloneOnTheStack) {
    const TermsRoute& route = GetParam();
    if (route.account) storeAccount();
    // For the launch routes the key is set before launch. For the pushed routes it must stay unset
    // here, or the terms would come up at launch and there would be no scene to cover.
    if (!route.pushed) mosaic::UserDefault::getInstance()->setBoolForKey("show_terms", true);
    launch();
    advance(2.1);
    mosaic::Scene* covered = nullptr;
    if (route.pushed) {
        // The extra reference keeps the covered scene alive after the director lets it go, so that
        // it can still be examined at the end. It is the one reference left in the final count.
        covered = keep(director->getRunningScene());
        handlePromptConsent();
        step();
        ASSERT_EQ(director->getSceneStack().size(), 2u);
    }
    PrivacyScene* terms = runningPrivacy();
    ASSERT_NE(terms, nullptr);
    tapNamed(terms, "terms_accept");
    tapNamed(terms, "accept");
    step();

    EXPECT_EQ(director->getSceneStack().size(), 1u);
    mosaic::Scene* next = director->getRunningScene();
    if (route.account) {
        EXPECT_NE(dynamic_cast<GameScene*>(next), nullptr);
    } else {
        auto* start = dynamic_cast<StartScene*>(next);
        ASSERT_NE(start, nullptr);
        EXPECT_NE(start->getWelcomePanel(), nullptr);
    }
    // Null for the routes taken at launch, where the terms replaced the start scene and nothing
    // lay beneath them.
    if (covered) {
        EXPECT_NE(covered, next);
        EXPECT_FALSE(covered->isRunning());
        EXPECT_EQ(covered->getReferenceCount(), 1u) << "only this test holds the covered scene";
    }
}

INSTANTIATE_TEST_SUITE_P(Routes, StartFlowTerms,
                         ::testing::Values(TermsRoute{"PushedOverPlay", true, true},
                                           TermsRoute{"PushedOverWelcome", false, true},
                                           TermsRoute{"RoutedAtLaunchWithAccount", true, false},
                                           TermsRoute{"RoutedAtLaunchAsGuest", false, false}),
                         [](const ::testing::TestParamInfo<TermsRoute>& info) { return std::string(info.param.what); });

TEST_F(StartFlow, DataSettingsReopenTheConsentPage) {
    storeAccount();
    // As the start scene's preloading leaves it.
    mosaic::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("consent.plist", "consent.png");
    GameScene* scene = startGame();
    ASSERT_NE(scene, nullptr);
    KGame::getInstance()->sendCustomEvent(EVENT_DATA_SETTINGS);
    advance(0.5);
    EXPECT_EQ(events("dataSettingsWindowOpened"), 1);
    DataSettingsDialog* dialog = nullptr;
    for (mosaic::Node* child : scene->getOverlayLayer()->getChildren()) {
        if (auto* d = dynamic_cast<DataSettingsDialog*>(child)) dialog = d;
    }
    ASSERT_NE(dialog, nullptr);
    // Asking for the data leaves the dialog open, which is why the next tap can use the same
    // pointer.
    tapNamed(dialog->getBackground(), "my_data");
    EXPECT_EQ(platform->count("iosRequestData"), 1);
    EXPECT_EQ(events("myDataClicked"), 1);
    tapNamed(dialog->getBackground(), "change_consent");
    PrivacyScene* consent = runningPrivacy();
    ASSERT_NE(consent, nullptr);
    EXPECT_NE(consent->getChildByName("accept"), nullptr) << "the consent page only";
    EXPECT_EQ(events("changeConsentClicked"), 1);
    // No terms_accept tap comes first: reached from here, the scene starts on the consent page,
    // and answering it leads back to play.
    tapNamed(consent, "accept");
    EXPECT_NE(runningGame(), nullptr);
}

TEST_F(StartFlow, CreateAccountRevealsTheSocialLoginOnce) {
    launch();
    advance(2.1);
    auto* start = dynamic_cast<StartScene*>(director->getRunningScene());
    ASSERT_NE(start, nullptr);
    tapNamed(start->getWelcomePanel(), "create_account");
    advance(0.5);
    // The button is gone once the reveal has run, so it cannot be tapped a second time;
    // social_login is then there to be tapped.
    EXPECT_EQ(start->getWelcomePanel()->getChildByName("create_account"), nullptr);
    tapNamed(start->getWelcomePanel(), "social_login");
    EXPECT_EQ(platform->count("iosConnectSocial"), 1);
}

// A store that cannot be read is kept aside and the game starts empty: the
// first screen after the splash tells the player so, once, with where the
// copy is, in a message box and a log line. A launch over a good store
// tells nothing.
TEST_F(StartFlow, AnUnreadableSavedGameIsToldOnceOnTheFirstScreen) {
    auto alerts = std::make_shared<kit::RecordingAlertBox>();
    kit::installAlertBox(alerts);
    // Takes the recording box out again from its destructor, so it also happens when a failed
    // assertion leaves the test early.
    struct PutBackTheAlertBox {
        ~PutBackTheAlertBox() { kit::installAlertBox(nullptr); }
    } putBack;
    // Plays a new process over the given store. The defaults instance is destroyed before the file
    // is written, so the next getInstance reads these bytes and not values still held in memory.
    // The returned text is what the run printed from launch to first screen.
    const auto relaunch = [this](const std::string& storeBytes) {
        StartScene::splashShownFlag() = false;
        mosaic::UserDefault::destroyInstance();
        testsupport::writeFile(defaultsPath(), storeBytes);
        testing::internal::CaptureStdout();
        launch();
        advance(2.1);
        return testing::internal::GetCapturedStdout();
    };

    mosaic::UserDefault::getInstance()->setIntegerForKey("coins", 120);
    // The coins must be on disk before the file is read back for the relaunch; finding 120
    // afterwards shows that the good store was really loaded.
    mosaic::UserDefault::getInstance()->flush();
    relaunch(testsupport::readFile(defaultsPath()));
    EXPECT_TRUE(alerts->shown.empty()) << "a good store: nothing to tell";
    EXPECT_EQ(KGame::getInstance()->getCoins(), 120);

    const std::string logged = relaunch("bplist00 damaged");
    auto* start = dynamic_cast<StartScene*>(director->getRunningScene());
    ASSERT_NE(start, nullptr);
    EXPECT_NE(start->getWelcomePanel(), nullptr) << "the game starts empty";
    // 30 is what a player with an empty store starts with, so the 120 coins of the run before have
    // not leaked in.
    EXPECT_EQ(KGame::getInstance()->getCoins(), 30);
    const std::string copy = defaultsPath() + ".corrupt-1";
    EXPECT_EQ(testsupport::readFile(copy), "bplist00 damaged");
    ASSERT_EQ(alerts->shown.size(), 1u);
    EXPECT_EQ(alerts->shown[0].message, "Your saved game could not be read. A copy was kept at " + copy + ".");
    EXPECT_EQ(alerts->shown[0].title, APP_NAME);
    EXPECT_NE(logged.find("StartScene: the saved game could not be read"), std::string::npos) << logged;

    // Once: a later welcome screen of the same run says nothing more.
    launch();
    advance(0.5);
    EXPECT_EQ(alerts->shown.size(), 1u);
}

// A damaged store, and a run that ends as kill -9 ends it (nothing more
// written) before the store is set aside, after that but before the first
// screen, or after the message; then two runs more. Across them all the
// player is told exactly once.
TEST_F(StartFlow, AnUnreadableSavedGameIsToldExactlyOnceWhereverARunEnds) {
    auto alerts = std::make_shared<kit::RecordingAlertBox>();
    kit::installAlertBox(alerts);
    struct PutBackTheAlertBox {
        ~PutBackTheAlertBox() { kit::installAlertBox(nullptr); }
    } putBack;
    // Destroying the instance stands for the end of the process before: what this run knows about
    // the damage has to come from the files.
    const auto runToTheFirstScreen = [this] {
        StartScene::splashShownFlag() = false;
        mosaic::UserDefault::destroyInstance();
        launch();
        advance(2.1);
    };
    const std::string copy = defaultsPath() + ".corrupt-1";
    const struct {
        const char* endedAt;
        std::function<void()> killedRun;
    } cases[] = {
        {"before the set-aside", [] {}},
        {"after the set-aside, before the first screen",
         [] {
             // Loading the store is enough to set it aside, but no scene has run to show the
             // message. The next run drops this instance, so the message still owed has to survive
             // outside memory.
             mosaic::UserDefault::destroyInstance();
             mosaic::UserDefault::getInstance();
         }},
        {"after the message", runToTheFirstScreen},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.endedAt);
        // The last case's instance goes before its files do, so the new case begins with nothing
        // in memory or on disk. Unlinking a file that does not exist just fails, and the result is
        // ignored.
        mosaic::UserDefault::destroyInstance();
        for (const char* leftover : {"", ".corrupt-1", ".untold"}) ::unlink((defaultsPath() + leftover).c_str());
        alerts->shown.clear();
        testsupport::writeFile(defaultsPath(), "bplist00 damaged");
        testing::internal::CaptureStdout();
        c.killedRun();
        // In the first two cases the message must come in one of these two runs; in the third it
        // was shown already, and both must stay silent.
        runToTheFirstScreen();
        runToTheFirstScreen();
        // The text is dropped, but the capture has to be ended before the next case starts one,
        // and before an assertion can leave the loop.
        testing::internal::GetCapturedStdout();
        ASSERT_EQ(alerts->shown.size(), 1u);
        EXPECT_EQ(alerts->shown[0].message, "Your saved game could not be read. A copy was kept at " + copy + ".");
        EXPECT_EQ(testsupport::readFile(copy), "bplist00 damaged");
    }
}

// The expected numbers fit L = 0.9 x window, with 0.8 of what exceeds 1100 added to 1100, up to
// 1300. For 1280, L is 1152 and the height 1100 + 52 x 0.8 = 1141.6. For 1000, L is 900, so the
// height stays at 1100 and the panel shrinks by 900 / 1100. For 2000 the sum would be 1660 and is
// capped.
TEST(StartSceneLayout, WelcomePanelHeightAndScale) {
    const struct {
        float window;
        float height;
        float scale;
    } cases[] = {{1280.0f, 1141.6f, 1.0f}, {1000.0f, 1100.0f, 900.0f / 1100.0f}, {2000.0f, 1300.0f, 1.0f}};
    for (const auto& c : cases) {
        const StartScene::PanelLayout layout = StartScene::panelLayoutFor(c.window);
        EXPECT_NEAR(layout.height, c.height, 0.01f) << c.window;
        EXPECT_NEAR(layout.scale, c.scale, 1e-5f) << c.window;
    }
}

}  // namespace
