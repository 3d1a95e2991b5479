// The platform's entries into the game: each reaches its handler with the
// platform's texts, a null text read as empty.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "proj.ios/NativeHelper.h"
#include "support/GameTestSupport.h"

namespace {

class NativeHelperTest : public testsupport::GameTest {};

TEST_F(NativeHelperTest, EachEntryReachesItsHandlerWithItsTexts) {
    const struct {
        const char* what;
        std::function<void()> call;
        const char* arrives;
    } cases[] = {
        {"purchase", [] { NativeHelper::_handlePurchaseComplete("com.kestrova.vantorel.99"); },
         "handlePurchaseComplete: \"com.kestrova.vantorel.99\""},
        {"purchase without an id", [] { NativeHelper::_handlePurchaseComplete(nullptr); },
         "handlePurchaseComplete: \"\""},
        {"video", [] { NativeHelper::_handleWatchVideoCompleted(); }, "handleWatchVideoCompleted:"},
        {"banner shown", [] { NativeHelper::_handleBannerAdVisible(true); }, "handleBannerAdVisible: true"},
        {"banner hidden", [] { NativeHelper::_handleBannerAdVisible(false); }, "handleBannerAdVisible: false"},
        {"login", [] { NativeHelper::_handleLoginSuccess("u1", "a@b.c"); }, "handleLoginSuccess: \"u1\" \"a@b.c\""},
        {"login without texts", [] { NativeHelper::_handleLoginSuccess(nullptr, nullptr); },
         "handleLoginSuccess: \"\" \"\""},
        {"parameters", [] { NativeHelper::_handleGameParameterChanged("AppLaunch", "{\"quickSolveCost\":20}"); },
         "handleGameParameterChanged: \"AppLaunch\" \"{\"quickSolveCost\":20}\""},
        {"parameters without texts", [] { NativeHelper::_handleGameParameterChanged(nullptr, nullptr); },
         "handleGameParameterChanged: \"\" \"\""},
        {"deep link", [] { NativeHelper::_handleAnalyticsDeepLink("vtl://share"); },
         "handleAnalyticsDeepLink: \"vtl://share\""},
        {"deep link without text", [] { NativeHelper::_handleAnalyticsDeepLink(nullptr); },
         "handleAnalyticsDeepLink: \"\""},
        {"invite", [] { NativeHelper::_handleInviteCompleted(); }, "handleInviteCompleted:"},
        {"daily rewards", [] { NativeHelper::_handleDailyRewardsAvailable(); }, "handleDailyRewardsAvailable:"},
        {"consent", [] { NativeHelper::_handlePromptConsent(); }, "handlePromptConsent:"},
        {"banner loaded", [] { NativeHelper::_handleBannerAdLoaded(640, 100); }, "handleBannerAdLoaded: 640 x 100"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testing::internal::CaptureStdout();
        c.call();
        const std::string logged = testing::internal::GetCapturedStdout();
        EXPECT_NE(logged.find(c.arrives), std::string::npos) << logged;
    }
}

}  // namespace
