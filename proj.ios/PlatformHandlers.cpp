// The answers arrive here and are logged; the game's reactions to them are
// added with the screens that react.
#include "proj.ios/PlatformHandlers.h"

#include "core/Log.h"

void handlePurchaseComplete(std::string packId) {
    mosaic::log("handlePurchaseComplete: \"%s\" not handled", packId.c_str());
}

void handleWatchVideoCompleted() { mosaic::log("handleWatchVideoCompleted: not handled"); }

void handleBannerAdVisible(bool visible) {
    mosaic::log("handleBannerAdVisible: %s not handled", visible ? "true" : "false");
}

void handleLoginSuccess(std::string userAccount, std::string email) {
    mosaic::log("handleLoginSuccess: \"%s\" \"%s\" not handled", userAccount.c_str(), email.c_str());
}

void handleGameParameterChanged(std::string decisionPoint, std::string parameters) {
    mosaic::log("handleGameParameterChanged: \"%s\" \"%s\" not handled", decisionPoint.c_str(), parameters.c_str());
}

void handleAnalyticsDeepLink(std::string link) {
    mosaic::log("handleAnalyticsDeepLink: \"%s\" not handled", link.c_str());
}

void handleInviteCompleted() { mosaic::log("handleInviteCompleted: not handled"); }

void handleDailyRewardsAvailable() { mosaic::log("handleDailyRewardsAvailable: not handled"); }

void handlePromptConsent() { mosaic::log("handlePromptConsent: not handled"); }

void handleBannerAdLoaded(int width, int height) {
    mosaic::log("handleBannerAdLoaded: %d x %d not handled", width, height);
}
