// The platform's entries into the game: each reaches its handler with the
// platform's texts (a null text read as empty), seen by what the handler does.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/UserDefault.h"
#include "proj.ios/NativeHelper.h"
#include "support/GameTestSupport.h"

namespace {

// Adds nothing of its own: the defaults, the recorded events, the director and the recording
// platform come from GameTest.
class NativeHelperTest : public testsupport::GameTest {};

// Calls the static entries one after another on a single game and looks for the trace each handler
// leaves: a stored value, a game event, a call to the platform or the view's bottom inset.
TEST_F(NativeHelperTest, EachEntryReachesItsHandlerWithItsTexts) {
    auto* defaults = mosaic::UserDefault::getInstance();
    // Recording must be on before the first call, because several rows read gameEvents.back(),
    // which is undefined on an empty list.
    recordGameEvents();
    // Rows build on the ones before them. The purchase leaves 100 pending coins, and the one
    // without an id must keep that 100 while still sending the claim event. Likewise a null deep
    // link must leave the count of shares at 1, and null parameters must leave the cost at 20.
    const struct {
        const char* what;
        std::function<void()> call;
        // Default values are picked to differ from the expected ones. The login without texts
        // reads "user_account" with the default "x", so an empty result means that an empty text
        // was really stored over "u1".
        std::function<bool()> arrived;
    } cases[] = {
        {"purchase", [] { NativeHelper::_handlePurchaseComplete("com.kestrova.vantorel.99"); },
         [&] { return defaults->getIntegerForKey("pending_coins", 0) == 100; }},
        {"purchase without an id", [] { NativeHelper::_handlePurchaseComplete(nullptr); },
         [&] { return defaults->getIntegerForKey("pending_coins", 0) == 100 && gameEvents.back() == EVENT_CLAIM_COINS; }},
        {"video", [] { NativeHelper::_handleWatchVideoCompleted(); },
         [&] { return gameEvents.back() == EVENT_VIDEO_COMPLETED; }},
        {"banner shown", [] { NativeHelper::_handleBannerAdVisible(true); },
         [&] { return gameEvents.back() == EVENT_BANNER_SHOWING; }},
        {"banner hidden", [] { NativeHelper::_handleBannerAdVisible(false); },
         [&] { return gameEvents.back() == EVENT_BANNER_HIDING; }},
        {"login", [] { NativeHelper::_handleLoginSuccess("u1", "a@b.c"); },
         [&] { return defaults->getStringForKey("user_account", "") == "u1" && defaults->getStringForKey("email", "") == "a@b.c"; }},
        {"login without texts", [] { NativeHelper::_handleLoginSuccess(nullptr, nullptr); },
         [&] { return defaults->getStringForKey("user_account", "x").empty() && gameEvents.back() == EVENT_USER_LOGIN; }},
        {"parameters", [] { NativeHelper::_handleGameParameterChanged("AppLaunch", "{\"quickSolveCost\":20}"); },
         [&] { return defaults->getIntegerForKey("quickSolveCost", 30) == 20; }},
        {"parameters without texts", [] { NativeHelper::_handleGameParameterChanged(nullptr, nullptr); },
         [&] { return defaults->getIntegerForKey("quickSolveCost", 30) == 20; }},
        {"deep link", [] { NativeHelper::_handleAnalyticsDeepLink("vtl://share"); },
         [&] { return platform->count("iosShare") == 1; }},
        {"deep link without text", [] { NativeHelper::_handleAnalyticsDeepLink(nullptr); },
         [&] { return platform->count("iosShare") == 1; }},
        {"invite", [] { NativeHelper::_handleInviteCompleted(); },
         [&] { return !platform->callsNamed("iosTrackEventAnalytics").empty() &&
                      platform->callsNamed("iosTrackEventAnalytics").back().args.at(0) == "socialInvite"; }},
        {"daily rewards", [] { NativeHelper::_handleDailyRewardsAvailable(); },
         [&] { return gameEvents.back() == EVENT_DAILY_REWARDS_DIALOG; }},
        {"banner loaded", [] { NativeHelper::_handleBannerAdLoaded(640, 100); },
         [&] { return director->getGLView()->getFrameBottomInset() > 100.0f; }},
    };
    // Nothing is reset between rows, so moving, adding or removing a row can change what a later
    // one finds.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.call();
        EXPECT_TRUE(c.arrived());
    }
}

// This handler is recognised by its log line, so standard output is captured around the call.
TEST_F(NativeHelperTest, ConsentEntryReachesItsHandler) {
    testing::internal::CaptureStdout();
    NativeHelper::_handlePromptConsent();
    const std::string logged = testing::internal::GetCapturedStdout();
    EXPECT_NE(logged.find("handlePromptConsent:"), std::string::npos) << logged;
}

}  // namespace
