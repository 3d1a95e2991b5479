// The platform-caller functions: each reaches the platform with its exact
// arguments and in order, stores its placement key first, and keeps the ad
// switch; the analytics texts escape what they insert; time stamps come
// from the game clock or the platform's script and live until the frame
// ends; the country is "US" when the locale has none.
#include <gtest/gtest.h>

#include <rapidjson/document.h>

#include <climits>
#include <functional>
#include <string>
#include <vector>

#include "core/EventCustom.h"
#include "core/EventDispatcher.h"
#include "game/GameConstants.h"
#include "proj.ios/PlatformCaller.h"
#include "support/GameTestSupport.h"

namespace {

using Call = RecordingPlatform::Call;

// The recording platform keeps a list of calls, and the listener set up here adds the game's
// custom events to that same list. One comparison can then check whether an event came before or
// after a platform call.
class PlatformCallerTest : public testsupport::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        if (IsSkipped()) return;
        // The event's user data points to a string owned by the sender, so its text is copied into
        // the list while the event is being delivered.
        director->getEventDispatcher()->addCustomEventListener(CUSTOM_EVENT, [this](mosaic::EventCustom* event) {
            // Events and platform calls in one order.
            platform->calls.push_back(Call{"event", {*static_cast<std::string*>(event->getUserData())}});
        });
    }

    mosaic::UserDefault* store() { return mosaic::UserDefault::getInstance(); }
};

// Each row names one function and the complete list of what it should cause. Rating and sharing
// must send their analytics event before the request, and hiding the banner must raise its event
// before the platform is called.
TEST_F(PlatformCallerTest, EachCallReachesThePlatformWithItsExactArguments) {
    const struct {
        const char* what;
        std::function<void()> call;
        // The daily rewards delay reaches the platform two seconds longer than asked: 120 becomes
        // 122 and 0 becomes 2. INT_MAX has no room for the addition and must arrive unchanged
        // instead of overflowing.
        std::vector<Call> expected;
    } cases[] = {
        {"help without an account", [] { PCHelp(); }, {{"iosHelp", {""}}}},
        {"analytics", [] { PCTrackEventAnalytics("questionCompleted", "{\"questionNumber\": 3}"); },
         {{"iosTrackEventAnalytics", {"questionCompleted", "{\"questionNumber\": 3}"}}}},
        {"analytics without parameters", [] { PCTrackEventAnalytics("appOpened", ""); },
         {{"iosTrackEventAnalytics", {"appOpened", ""}}}},
        {"engagement", [] { PCEngagementWithDecisionPoint("HomeScreen", "{\"coinBalance\":30}"); },
         {{"iosEngagementWithDecisionPoint", {"HomeScreen", "{\"coinBalance\":30}"}}}},
        {"email login", [] { PCEmailLogin(); }, {{"iosEmailLogin", {}}}},
        {"social login", [] { PCConnectSocial(); }, {{"iosConnectSocial", {}}}},
        {"daily rewards in 120 s", [] { PCScheduleDailyRewardsNotification(120); },
         {{"iosScheduleDailyRewardsNotification", {"122"}}}},
        {"daily rewards at once", [] { PCScheduleDailyRewardsNotification(0); },
         {{"iosScheduleDailyRewardsNotification", {"2"}}}},
        {"daily rewards at the end of time", [] { PCScheduleDailyRewardsNotification(INT_MAX); },
         {{"iosScheduleDailyRewardsNotification", {std::to_string(INT_MAX)}}}},
        {"interstitial", [] { PCShowFullscreenAd(); }, {{"iosShowFullscreenAd", {}}}},
        {"banner", [] { PCShowBannerAd(); }, {{"iosShowBannerAd", {}}}},
        {"hide banner", [] { PCHideBannerAd(); }, {{"event", {EVENT_BANNER_HIDING}}, {"iosHideBannerAd", {}}}},
        {"rate", [] { PCRateApp("MENU"); },
         {{"iosTrackEventAnalytics", {"rateTheApp", "{\"rateTriggeredBy\":\"MENU\"}"}}, {"iosRateApp", {}}}},
        {"share", [] { PCShare("MENU_SHARE"); },
         {{"iosTrackEventAnalytics", {"share", "{\"shareTriggeredBy\":\"MENU_SHARE\"}"}}, {"iosShare", {}}}},
        {"invite", [] { PCInviteFriends("MENU"); }, {{"iosInviteFriends", {}}}},
        {"video", [] { PCWatchVideo("DEEPLINK_30"); }, {{"iosWatchVideo", {"DEEPLINK_30"}}}},
        {"consent given", [] { PCNotifyConsent(1); }, {{"iosNotifyConsent", {"1"}}}},
        {"consent refused", [] { PCNotifyConsent(0); }, {{"iosNotifyConsent", {"0"}}}},
        {"data request", [] { PCRequestData(); }, {{"iosRequestData", {}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Empties the list so that a row is compared with its own calls alone.
        platform->clear();
        c.call();
        // Compares whole lists, so an extra call, a missing one or a changed order fails as well
        // as a wrong argument.
        EXPECT_EQ(platform->calls, c.expected) << platform->describe();
    }
}

// A platform that looks into the store at the moment of the request shows whether the placement
// was already written. The later checks show that the value stays in memory, with neither a write
// to disk nor a pending save.
TEST_F(PlatformCallerTest, PlacementsAreStoredBeforeTheRequestAndWaitForTheNextFlush) {
    const struct {
        const char* what;
        std::function<void(std::string)> call;
        const char* key;
        const char* request;
    } cases[] = {
        {"video", [](std::string p) { PCWatchVideo(p); }, "video_placement", "iosWatchVideo"},
        {"invite", [](std::string p) { PCInviteFriends(p); }, "invite_placement", "iosInviteFriends"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string seenAtRequest;
        // The platform's answer may come at once: the key must already be there.
        struct Peeking : RecordingPlatform {
            // Both must be set before the platform is installed: the key to look up, and where to
            // put the value found.
            std::string key, *seen;
            // Reads the key first and then passes the call on to the recorder, so that it is still
            // counted. The default "?" shows up if the key is missing.
            void iosWatchVideo(const std::string& p) override {
                *seen = mosaic::UserDefault::getInstance()->getStringForKey(key.c_str(), "?");
                RecordingPlatform::iosWatchVideo(p);
            }
            void iosInviteFriends() override {
                *seen = mosaic::UserDefault::getInstance()->getStringForKey(key.c_str(), "?");
                RecordingPlatform::iosInviteFriends();
            }
        };
        // A new platform for each row starts its count of requests at zero.
        auto peeking = std::make_shared<Peeking>();
        peeking->key = c.key;
        peeking->seen = &seenAtRequest;
        // From here on the calls go to this platform and not to the fixture's, so the count is
        // read from `peeking`.
        PlatformBackend::install(peeking);

        c.call("HINT_EXPOSE");
        EXPECT_EQ(seenAtRequest, "HINT_EXPOSE");
        EXPECT_EQ(peeking->count(c.request), 1);
        c.call("MENU");
        EXPECT_EQ(store()->getStringForKey(c.key, ""), "MENU") << "a later request overwrites";
        EXPECT_EQ(storedOnDisk(c.key), nullptr) << "no flush of its own";
        EXPECT_FALSE(KGame::getInstance()->isSavePending());
    }
}

TEST_F(PlatformCallerTest, HelpMailCarriesTheStoredAccount) {
    store()->setStringForKey("user_account", "player-42");
    PCHelp();
    EXPECT_EQ(platform->calls, (std::vector<Call>{{"iosHelp", {"player-42"}}}));
}

// Hiding must still work after the ads are removed, so that a banner already on screen can go
// away; both requests to show one stop before the platform.
TEST_F(PlatformCallerTest, WithAdsRemovedOnlyHidingReachesThePlatform) {
    KGame::getInstance()->removeAd();
    // Drops whatever removing the ads itself sent, leaving just the three calls below to compare.
    platform->clear();
    PCShowFullscreenAd();
    PCShowBannerAd();
    PCHideBannerAd();
    EXPECT_EQ(platform->calls, (std::vector<Call>{{"event", {EVENT_BANNER_HIDING}}, {"iosHideBannerAd", {}}}));
}

TEST_F(PlatformCallerTest, AnalyticsTextsEscapeWhatTheyInsert) {
    // The last text would, if inserted as it is, close the string and add a second member "x". The
    // others hold a quote, a backslash and a line break, which JSON does not allow bare inside a
    // string.
    const std::string triggers[] = {"MENU", "A \"quoted\" name", "back\\slash", "line\nbreak", "\",\"x\":\"1"};
    for (const std::string& trigger : triggers) {
        SCOPED_TRACE(trigger);
        platform->clear();
        PCRateApp(trigger);
        PCShare(trigger);
        // Picks out the analytics events and leaves the rate and share requests aside. Their order
        // follows the calls above, so index 0 is the rating and index 1 the share, matching
        // `members`.
        const auto events = platform->callsNamed("iosTrackEventAnalytics");
        ASSERT_EQ(events.size(), 2u);
        const char* members[] = {"rateTriggeredBy", "shareTriggeredBy"};
        for (int i = 0; i < 2; ++i) {
            rapidjson::Document parsed;
            parsed.Parse(events[i].args[1].c_str());
            ASSERT_TRUE(parsed.IsObject()) << events[i].args[1];
            // Exactly one member means that no trigger text broke out of its string; the
            // comparison below then checks that parsing gives back the original text.
            EXPECT_EQ(parsed.MemberCount(), 1u);
            ASSERT_TRUE(parsed.HasMember(members[i]));
            EXPECT_EQ(parsed[members[i]].GetString(), trigger);
        }
    }
}

// The game clock starts at midnight on 2026-01-01, so 61 seconds later it reads 00:01:01. Scripted
// stamps come first, in order, and once the two are used up the third call falls back to the game
// clock.
TEST_F(PlatformCallerTest, TimeStampsComeFromTheGameClockOrTheScript) {
    EXPECT_STREQ(PCGetTimeStamp(), "2026-01-01 00:00:00");
    advance(61.0);
    EXPECT_STREQ(PCGetTimeStamp(), "2026-01-01 00:01:01");

    platform->timeStamps = {"2030-05-06 07:08:09", "2030-05-06 07:08:10"};
    // The pointers are kept and compared only after all three calls, so a single buffer shared
    // between the calls would fail here.
    const char* first = PCGetTimeStamp();
    const char* second = PCGetTimeStamp();
    const char* third = PCGetTimeStamp();
    // All three stay valid and distinct until the frame's pool drains.
    EXPECT_STREQ(first, "2030-05-06 07:08:09");
    EXPECT_STREQ(second, "2030-05-06 07:08:10");
    EXPECT_STREQ(third, "2026-01-01 00:01:01");
    // Compares the two addresses, not the texts.
    EXPECT_NE(first, second);
}

TEST_F(PlatformCallerTest, CountryIsUSWhenTheLocaleHasNone) {
    const struct {
        const char* locale;
        const char* country;
    } cases[] = {{"US", "US"}, {"DE", "DE"}, {"GB", "GB"}, {"", "US"}};
    for (const auto& c : cases) {
        // The country is asked for anew at each call, so changing the platform's answer between
        // rows takes effect at once.
        platform->countryCode = c.locale;
        EXPECT_STREQ(PCGetCountryCode(), c.country) << "locale \"" << c.locale << "\"";
    }
}

TEST_F(PlatformCallerTest, BannerHeightIsThePlatforms) {
    EXPECT_EQ(PCGetBannerAdHeight(), 0.0f);
    platform->bannerHeight = 50.0f;
    EXPECT_EQ(PCGetBannerAdHeight(), 50.0f);
}

// With no backend installed the requests are dropped and the questions get fallback answers: "US",
// the game clock's time and a height of zero.
TEST_F(PlatformCallerTest, WithoutAPlatformEveryCallDoesNothing) {
    PlatformBackend::install(nullptr);
    PCRateApp("MENU");
    PCWatchVideo("DEEPLINK_5");
    PCShowBannerAd();
    PCScheduleDailyRewardsNotification(5);
    EXPECT_STREQ(PCGetCountryCode(), "US");
    EXPECT_STREQ(PCGetTimeStamp(), "2026-01-01 00:00:00");
    EXPECT_EQ(PCGetBannerAdHeight(), 0.0f);
    // The listener would still add events to this list through the fixture's own pointer, so an
    // empty list also means that no custom event was raised.
    EXPECT_TRUE(platform->calls.empty());
}

}  // namespace
