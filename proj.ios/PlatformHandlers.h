// The game's side of the platform's answers: purchases, rewarded videos,
// banner reports, login, engagement parameters, deep links, invitations,
// daily-reward notifications and consent requests. Reached from the platform
// through NativeHelper (and the coin bank and message popup call some
// directly). Main thread only.
#pragma once

#include <string>

void handlePurchaseComplete(std::string packId);
void handleWatchVideoCompleted();
void handleBannerAdVisible(bool visible);
void handleLoginSuccess(std::string userAccount, std::string email);
void handleGameParameterChanged(std::string decisionPoint, std::string parameters);
void handleAnalyticsDeepLink(std::string link);
void handleInviteCompleted();
void handleDailyRewardsAvailable();
void handlePromptConsent();
void handleBannerAdLoaded(int width, int height);
