// The program's platform: the daily-rewards notification replaced and
// delivered by a hand-driven clock, consent reports, the attribution result
// recorded on a later turn, social login by setting, share and mail texts,
// the data request's address.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <utility>
#include <memory>
#include <string>
#include <vector>

#include "kit/PushRegistration.h"
#include "kit/TemporaryFolders.h"
#include "kit/UrlOpener.h"
#include "proj.ios/LinuxPlatform.h"
#include "support/ScopedEnvironment.h"
#include "support/TextTestSupport.h"
#include "tests/bridge/BridgeTestSupport.h"

using testsupport::countOf;
using bridgetest::logOf;

namespace {

// Every service the platform uses is replaced by a recorder or a hand-driven part. A test calls
// one platform entry, moves `now` or runs `queue`, then reads the recorders or the captured log.
// Work the platform puts off waits in `queue` until queue.run(), so a check before the run and one
// after it tell a direct call from a posted one.
class LinuxPlatformTest : public ::testing::Test {
protected:
    void SetUp() override {
        ads = std::make_shared<kit::RecordingAdService>();
        log = std::make_shared<kit::RecordingAnalyticsLog>();
        social = std::make_shared<kit::RecordingSocialService>();
        notifier = std::make_shared<kit::RecordingDesktopNotifier>();
        opener = std::make_shared<kit::RecordingUrlOpener>();
        kit::installUrlOpener(opener);
        services.ads = ads;
        services.analytics = log;
        services.social = social;
        services.notifier = notifier;
        services.push = push;
        services.post = queue.post();
        // The clock reads the fixture's `now` at each call, so assigning to `now` is enough to
        // move time; no test here waits.
        services.clock = [this] { return now; };
        // Fixed machine and system texts keep the DEV and OS lines of the support mail the same on
        // every computer.
        services.socialSettings.machine = "x86_64";
        services.socialSettings.system = "Debian GNU/Linux 12 (bookworm), Linux 6.1.0-18-amd64";
        platform = std::make_unique<LinuxPlatform>(services);
        platform->configureAnalytics();
        platform->configureSocialAndAds();
    }
    // The opener is installed for the whole process, not for one platform, so it is taken out
    // before another test can meet it.
    void TearDown() override { kit::installUrlOpener(nullptr); }

    int64_t now = 1000;
    // Declared before the platform and so destroyed after it: the platform can still reach the
    // queue while it is torn down.
    bridgetest::ManualQueue queue;
    std::shared_ptr<kit::RecordingAdService> ads;
    std::shared_ptr<kit::RecordingAnalyticsLog> log;
    std::shared_ptr<kit::RecordingSocialService> social;
    std::shared_ptr<kit::RecordingDesktopNotifier> notifier;
    std::shared_ptr<kit::RecordingUrlOpener> opener;
    // Made once per test and not in SetUp, so the test that calls SetUp again goes on with the
    // same registration.
    std::shared_ptr<kit::PushRegistration> push = std::make_shared<kit::FixedPushRegistration>();
    // Kept as a member so that a test can change one entry and build a second platform from the
    // rest, sharing the recorders and the queue.
    LinuxPlatform::Services services;
    std::unique_ptr<LinuxPlatform> platform;
};

// Both requests use the one id kDailyRewardsId, so the second takes the first one's place. With
// the clock at 1000 the first would fire at 1060 and the second at 1300; one pending entry at 1300
// shows the replacement.
TEST_F(LinuxPlatformTest, SchedulingAgainLeavesOnlyTheLaterNotification) {
    platform->iosScheduleDailyRewardsNotification(60);
    platform->iosScheduleDailyRewardsNotification(300);
    auto& notifications = platform->notifications();
    EXPECT_EQ(notifications.pendingCount(), 1u);
    EXPECT_EQ(notifications.fireTime(LinuxPlatform::kDailyRewardsId), 1300);

    // 1299 lies past 1060 as well as just before 1300, so silence here shows both that the
    // replaced request is gone and that the later one is not early.
    now = 1299;
    EXPECT_EQ(countOf(logOf([&] { platform->update(0.0f); }), "handleDailyRewardsAvailable"), 0u);
    // The fire time itself counts as due: at exactly 1300 the update delivers.
    now = 1300;
    EXPECT_EQ(countOf(logOf([&] { platform->update(0.0f); }), "handleDailyRewardsAvailable"), 1u);
    EXPECT_FALSE(notifications.isPending(LinuxPlatform::kDailyRewardsId));
    EXPECT_EQ(countOf(logOf([&] { platform->update(0.0f); }), "handleDailyRewardsAvailable"), 0u) << "fires once";
}

// Due at 1010 and looked at only at 2000, the notification is delivered late instead of dropped.
// While the platform is inactive it goes to the desktop notifier and not to the game's handler;
// becoming active again clears the badge.
TEST_F(LinuxPlatformTest, NotificationWhileInactiveGoesToTheDesktopAndSetsTheBadge) {
    platform->iosScheduleDailyRewardsNotification(10);
    platform->setActive(false);
    now = 2000;
    EXPECT_EQ(countOf(logOf([&] { platform->update(0.0f); }), "handleDailyRewardsAvailable"), 0u);
    EXPECT_EQ(notifier->shown,
              std::vector<std::string>{"Vantorel: Your daily rewards are available! Come claim them now!"});
    EXPECT_EQ(platform->notifications().badge(), 1);
    platform->setActive(true);
    EXPECT_EQ(platform->notifications().badge(), 0);
}

// A report of true posts a prompt and holds back further ones until iosNotifyConsent brings the
// player's answer. A report of false needs no prompt and goes on to the push permission, also by
// way of the queue.
TEST_F(LinuxPlatformTest, RepeatedConsentReportsQueueOnePromptUntilAnswered) {
    platform->consentUpdated(true);
    platform->consentUpdated(true);
    EXPECT_EQ(countOf(logOf([&] {}), "handlePromptConsent"), 0u);
    std::string logged = logOf([&] { queue.run(); });
    EXPECT_EQ(countOf(logged, "handlePromptConsent"), 1u) << logged;

    // Emptied so that the comparison below sees just what the answer causes, not requests made
    // earlier.
    ads->requests.clear();
    platform->iosNotifyConsent(0);
    EXPECT_EQ(ads->requests, std::vector<std::string>{"consent no"});
    EXPECT_EQ(platform->pushPermissionRequests(), 1) << "permission follows every answer, also a refusal";
    // The answer is recorded in analytics too, as its latest line, with 0 turned into the JSON
    // value false.
    EXPECT_NE(log->lines.back().find("\"granted\":false"), std::string::npos);

    platform->consentUpdated(true);
    logged = logOf([&] { queue.run(); });
    EXPECT_EQ(countOf(logged, "handlePromptConsent"), 1u) << "answered: a later report may ask again";

    // The count still stands at 1 from the refusal above, so it must stay 1 until the queue runs
    // and then become 2.
    platform->consentUpdated(false);
    EXPECT_EQ(platform->pushPermissionRequests(), 1) << "queued, not called";
    queue.run();
    EXPECT_EQ(platform->pushPermissionRequests(), 2);
}

// The service's "network" value comes out as "acquisitionChannel" in the recorded event. Nothing
// may be written before queue.run(), hence the check for an empty log first.
TEST_F(LinuxPlatformTest, AttributionResultIsRecordedOnALaterTurnAsTheServiceAnswers) {
    platform->attributionReceived(R"({"network":"n","tracker":"t"})");
    EXPECT_TRUE(log->lines.empty()) << "never inside the launch step";
    queue.run();
    ASSERT_EQ(log->lines.size(), 1u);
    EXPECT_NE(log->lines[0].find("\"name\":\"installAttribution\",\"params\":{\"acquisitionChannel\":\"n\""),
              std::string::npos)
        << log->lines[0];
}

// What the program logs to either stream while the function runs.
std::string bothLogsOf(const std::function<void()>& function) {
    // The stderr capture opens before and closes after logOf, so it spans the whole run of the
    // function.
    testing::internal::CaptureStderr();
    // Kept in a variable so that the function has run before the captured stderr is read; in a
    // single sum the order of the two operands would not be fixed.
    const std::string out = logOf(function);
    return out + testing::internal::GetCapturedStderr();
}

// Three routes lead to the permission request. On each one the token must be absent before the
// request, still absent right after it, present once the queue has run, and missing from both
// output streams and from the analytics lines.
TEST_F(LinuxPlatformTest, DeviceTokenReachesAnalyticsOnlyAfterThePermissionRequestAndNeverALog) {
    // The fixed token's digits, trimmed of its brackets and spaces.
    const std::string expected = "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff";
    const struct {
        const char* route;
        // The lambdas capture the fixture and not a platform, so they act on the one that the
        // SetUp call in the loop has just built.
        std::function<void()> request;
    } routes[] = {
        {"no consent prompt due", [this] { platform->consentUpdated(false); }},
        {"consent given", [this] { platform->iosNotifyConsent(1); }},
        {"consent refused", [this] { platform->iosNotifyConsent(0); }},
    };
    for (const auto& r : routes) {
        SCOPED_TRACE(r.route);
        // New recorders and a new platform bring the permission count back to zero, so the
        // expected 1 holds for each route by itself.
        SetUp();  // a fresh platform per route
        EXPECT_EQ(platform->analyticsHelper().pushToken(), "") << "no token before the permission is asked for";
        std::string logged = bothLogsOf(r.request);
        EXPECT_EQ(platform->analyticsHelper().pushToken(), "") << "the registration answers on a later turn";
        // On the first route this one run has to carry both the queued permission request and the
        // token that follows it. The output is added to the earlier text so that the search below
        // covers both steps.
        logged += bothLogsOf([&] { queue.run(); });
        EXPECT_EQ(platform->pushPermissionRequests(), 1);
        EXPECT_EQ(platform->analyticsHelper().pushToken(), expected);
        // Searching for the first eight digits also catches a token that was logged shortened.
        EXPECT_EQ(logged.find("00112233"), std::string::npos) << logged;
        for (const std::string& line : log->lines) EXPECT_EQ(line.find("00112233"), std::string::npos) << line;
    }
}

// A null push service is allowed: the permission is still asked for and counted, and the token
// stays empty.
TEST_F(LinuxPlatformTest, WithoutAPushServiceNoTokenIsHanded) {
    services.push = nullptr;
    LinuxPlatform run(services);
    run.consentUpdated(false);
    queue.run();
    EXPECT_EQ(run.pushPermissionRequests(), 1);
    EXPECT_EQ(run.analyticsHelper().pushToken(), "");
}

TEST_F(LinuxPlatformTest, SecondRunHandsOverTheTokenTheFirstKept) {
    // Outlives both runs, because the file kept in this folder is what links them.
    kit::TemporaryFolders folders;
    // Each call builds a new registration and a new platform, so nothing in memory passes from one
    // run to the next. The queue runs while the local platform is still alive, since the posted
    // work belongs to it.
    auto runOnce = [&] {
        services.push = std::make_shared<kit::FilePushRegistration>(folders.documents());
        LinuxPlatform run(services);
        run.requestPushPermission();
        queue.run();
        return run.analyticsHelper().pushToken();
    };
    const std::string first = runOnce();
    // The length check keeps two empty tokens from passing as equal.
    EXPECT_EQ(first.size(), 64u) << first;
    EXPECT_EQ(runOnce(), first);
}

// Three logins in a row: without an id, with one, and again while the token of the second is held.
// The social recorder keeps its state between them, so their order matters.
TEST_F(LinuxPlatformTest, SocialLoginSucceedsOnlyWithAUserIdSet) {
    std::string logged = logOf([&] { platform->iosConnectSocial(); });
    EXPECT_EQ(countOf(logged, "handleLoginSuccess"), 0u) << "no id set: as a cancel";
    EXPECT_EQ(social->lines, std::vector<std::string>{"login public_profile"});
    EXPECT_EQ(social->opened, std::vector<std::string>{"https://social.example/login?app=com.vantorel.quiz"})
        << "the network's login page opens in the browser";

    social->loginUserId = "1234";
    logged = logOf([&] { platform->iosConnectSocial(); });
    // The id reaches the game with "sn" put before it, 1234 becoming sn1234, and with an empty
    // email text.
    EXPECT_NE(logged.find("handleLoginSuccess: \"sn1234\" \"\""), std::string::npos) << logged;
    social->lines.clear();
    logged = logOf([&] { platform->iosConnectSocial(); });
    EXPECT_EQ(countOf(logged, "handleLoginSuccess: \"sn1234\""), 1u);
    EXPECT_TRUE(social->lines.empty()) << "a held token logs in without a login screen";
}

// Five calls leave four lines: the email login adds none. An invitation sends the same text as a
// share but also reports handleInviteCompleted, which the plain share must not do, hence the count
// of 1.
TEST_F(LinuxPlatformTest, ShareInviteMailAndRatingAreLoggedWithTheirTexts) {
    const std::string logged = logOf([&] {
        platform->iosShare();
        platform->iosInviteFriends();
        platform->iosHelp("u77");
        platform->iosRateApp();
        platform->iosEmailLogin();
    });
    const std::string share =
        "share subject=Vantorel | Check out this awesome new app! Vantorel on the App Store! | "
        "https://vantorel.example.com/get";
    EXPECT_EQ(social->lines,
              (std::vector<std::string>{share, share,
                                        "mail to=Vantorel Support <support@vantorel.example> subject=Vantorel Help "
                                        "(iOS) body=\n\n\n\n\n-----------\n\nUID: u77\nVER: 1.0\nDEV: x86_64\nOS: Debian "
                                        "GNU/Linux 12 (bookworm), Linux 6.1.0-18-amd64",
                                        "review"}));
    EXPECT_EQ(countOf(logged, "handleInviteCompleted"), 1u);
    // Each goes to the desktop: the shares and the support mail as new mails,
    // the rating to the store's page.
    const std::string shareMail =
        "mailto:?subject=Vantorel&body=Check%20out%20this%20awesome%20new%20app%21%20Vantorel%20on%20the%20App%20"
        "Store%21%0Ahttps%3A%2F%2Fvantorel.example.com%2Fget";
    // Stops the test here if an entry is missing, since the checks below index 0 to 3 directly.
    ASSERT_EQ(social->opened.size(), 4u);
    EXPECT_EQ(social->opened[0], shareMail);
    EXPECT_EQ(social->opened[1], shareMail);
    // rfind with position 0 tests for a beginning: the match must stand at index 0. The first %0A
    // is the first of the empty lines that open the body.
    EXPECT_EQ(social->opened[2].rfind("mailto:support@vantorel.example?subject=Vantorel%20Help%20%28iOS%29&body=%0A", 0),
              0u)
        << social->opened[2];
    EXPECT_NE(social->opened[2].find("%0AOS%3A%20Debian%20GNU%2FLinux%2012"), std::string::npos) << social->opened[2];
    EXPECT_EQ(social->opened[3], "https://vantorel.example.com/rate");

    social->lines.clear();
    social->mailAvailable = false;
    platform->iosHelp("u77");
    EXPECT_TRUE(social->lines.empty()) << "no mail account: nothing";
}

TEST_F(LinuxPlatformTest, DataRequestAddressIsPercentEncodedWithMissingIdsMarked) {
    platform->iosRequestData();
    ASSERT_EQ(opener->opened.size(), 1u);
    EXPECT_EQ(opener->opened[0],
              "https://vantorel.example.com/data-request?attributionid=NOT_AVAILABLE&analyticsid=NOT_AVAILABLE"
              "&idfa=NOT_AVAILABLE&snid=NOT_AVAILABLE&package=com.vantorel.quiz&os=IOS");

    // Unencoded, the & and = in this id would split it into a further parameter. "a b&c=d" has to
    // arrive as a%20b%26c%3Dd.
    social->userId = "a b&c=d";
    platform->iosRequestData();
    EXPECT_NE(opener->opened[1].find("&snid=a%20b%26c%3Dd&"), std::string::npos) << opener->opened[1];

    // Sharing to this network goes through the installed opener, the same one as the data request,
    // so it becomes the third entry there.
    platform->socialShareHelper().shareTwitter();
    EXPECT_EQ(opener->opened[2],
              "https://twitter.com/intent/tweet?via=vantorelgame&text=Check%20out%20this%20awesome%20new%20app%21%"
              "20Vantorel%20on%20the%20App%20Store%21&url=https%3A%2F%2Fvantorel.example.com%2Fget");
}

// The payload's "link" member is taken out and handed to the game's deep link handler with its
// text unchanged.
TEST_F(LinuxPlatformTest, LaunchPushRunsItsDeepLink) {
    const std::string logged = logOf([&] { platform->deliverPush("{\"link\":\"vtl://share\"}"); });
    EXPECT_NE(logged.find("handleAnalyticsDeepLink: \"vtl://share\""), std::string::npos) << logged;
}

TEST_F(LinuxPlatformTest, CountryCodeIsTheLocalesRegionOrNothing) {
    testsupport::ScopedEnvironment environment;
    // By the usual locale rules the first three variables outrank LANG, so one left over from the
    // computer running the test could decide the result.
    for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) environment.set(name, nullptr);
    // The region is the part after the underscore and before any dot, so en_GB.UTF-8 gives GB.
    // Without a region, as in fr or C, or with one in small letters, as in de_de, the answer is
    // empty.
    const struct {
        const char* lang;
        const char* country;
    } cases[] = {{"en_GB.UTF-8", "GB"}, {"pt_BR", "BR"}, {"fr", ""}, {"C", ""}, {"de_de", ""}};
    for (const auto& c : cases) {
        setenv("LANG", c.lang, 1);
        EXPECT_EQ(platform->iosGetCountryCode(), c.country) << c.lang;
    }
}

}  // namespace
