// The platform of tests and scripted runs: records every request with its
// exact arguments, in order, and answers the read-outs from a script
// (country, time stamps, banner height). Answers coming back from the
// platform are fired by the test itself through NativeHelper.
// Main thread only.
#pragma once

#include <deque>
#include <iosfwd>
#include <string>
#include <vector>

#include "proj.ios/PlatformBackend.h"

class RecordingPlatform : public PlatformBackend {
public:
    struct Call {
        std::string name;               // "iosWatchVideo"
        std::vector<std::string> args;  // texts as given, numbers in decimal
        bool operator==(const Call& o) const { return name == o.name && args == o.args; }
    };

    // --- Script ---
    // What iosGetCountryCode answers ("" = a locale without a region).
    std::string countryCode = "US";
    // Answered in order by iosGetTimeStamp; once empty, the game clock's
    // time is answered.
    std::deque<std::string> timeStamps;
    float bannerHeight = 0.0f;

    // --- Record ---
    std::vector<Call> calls;

    // The calls of that name, in order.
    std::vector<Call> callsNamed(const std::string& name) const;
    int count(const std::string& name) const;
    // "name(arg, arg) name()" for failure messages.
    std::string describe() const;
    void clear() { calls.clear(); }

    void iosTrackEventAnalytics(const std::string& name, const std::string& parameters) override;
    void iosEngagementWithDecisionPoint(const std::string& decisionPoint, const std::string& parameters) override;
    void iosWatchVideo(const std::string& placement) override;
    void iosShowFullscreenAd() override;
    void iosShowBannerAd() override;
    void iosHideBannerAd() override;
    float iosGetBannerAdHeight() override;
    void iosConnectSocial() override;
    void iosInviteFriends() override;
    void iosShare() override;
    void iosHelp(const std::string& userId) override;
    void iosRequestData() override;
    void iosRateApp() override;
    void iosEmailLogin() override;
    void iosScheduleDailyRewardsNotification(int seconds) override;
    void iosNotifyConsent(int answer) override;
    std::string iosGetTimeStamp() override;
    std::string iosGetCountryCode() override;

private:
    void record(const char* name, std::vector<std::string> args = {});
};

std::ostream& operator<<(std::ostream& os, const RecordingPlatform::Call& call);
