/*
 * Passes events from the platform side on to the game's handler functions, one call for one call
 * and on the caller's own turn. C strings are turned into std::string on the way, so the handlers
 * never see a raw pointer.
 */
#include "proj.ios/NativeHelper.h"

#include <string>

#include "proj.ios/PlatformHandlers.h"

namespace {
// Building a std::string from a null pointer is undefined, so null becomes empty text; a handler
// cannot tell the two apart.
std::string text(const char* utf8) { return utf8 ? std::string(utf8) : std::string(); }
}  // namespace

void NativeHelper::_handlePurchaseComplete(const char* packId) { handlePurchaseComplete(text(packId)); }

void NativeHelper::_handleWatchVideoCompleted() { handleWatchVideoCompleted(); }

void NativeHelper::_handleBannerAdVisible(bool visible) { handleBannerAdVisible(visible); }

void NativeHelper::_handleLoginSuccess(const char* userAccount, const char* email) {
    handleLoginSuccess(text(userAccount), text(email));
}

void NativeHelper::_handleGameParameterChanged(const char* decisionPoint, const char* parameters) {
    handleGameParameterChanged(text(decisionPoint), text(parameters));
}

void NativeHelper::_handleAnalyticsDeepLink(const char* link) { handleAnalyticsDeepLink(text(link)); }

void NativeHelper::_handleInviteCompleted() { handleInviteCompleted(); }

void NativeHelper::_handleDailyRewardsAvailable() { handleDailyRewardsAvailable(); }

void NativeHelper::_handlePromptConsent() { handlePromptConsent(); }

void NativeHelper::_handleBannerAdLoaded(int width, int height) { handleBannerAdLoaded(width, height); }
