// The platform's way back into the game: static entry points, one per
// answer, that take the platform's texts (UTF-8, null read as "") and call
// the game's handle functions. Never instantiated. Main thread only: senders
// that get their answers on other threads hop to the main queue first.
#pragma once

class NativeHelper {
public:
    NativeHelper() = delete;

    static void _handlePurchaseComplete(const char* packId);
    static void _handleWatchVideoCompleted();
    static void _handleBannerAdVisible(bool visible);
    static void _handleLoginSuccess(const char* userAccount, const char* email);
    static void _handleGameParameterChanged(const char* decisionPoint, const char* parameters);
    static void _handleAnalyticsDeepLink(const char* link);
    static void _handleInviteCompleted();
    static void _handleDailyRewardsAvailable();
    static void _handlePromptConsent();
    static void _handleBannerAdLoaded(int width, int height);
};
