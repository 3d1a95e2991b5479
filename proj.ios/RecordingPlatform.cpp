/*
 * Turns each platform request into an entry of one list, in order of arrival, instead of acting on
 * it. Requests with a result record themselves first and then answer from the scripted fields. The
 * queries filter that list by name or print it as one line of text.
 */
#include "proj.ios/RecordingPlatform.h"

#include <ostream>
#include <sstream>

// Returns copies, so the result stays valid when more calls are recorded or the list is cleared.
std::vector<RecordingPlatform::Call> RecordingPlatform::callsNamed(const std::string& name) const {
    std::vector<Call> found;
    for (const Call& call : calls) {
        if (call.name == name) found.push_back(call);
    }
    return found;
}

int RecordingPlatform::count(const std::string& name) const { return static_cast<int>(callsNamed(name).size()); }

std::string RecordingPlatform::describe() const {
    std::ostringstream text;
    // The write position is still 0 before the first call, so a space goes only between calls:
    // "iosShare() iosHelp(7)".
    for (const Call& call : calls) text << (text.tellp() > 0 ? " " : "") << call;
    return text.str();
}

void RecordingPlatform::record(const char* name, std::vector<std::string> args) {
    calls.push_back(Call{name, std::move(args)});
}

void RecordingPlatform::iosTrackEventAnalytics(const std::string& name, const std::string& parameters) {
    record("iosTrackEventAnalytics", {name, parameters});
}

void RecordingPlatform::iosEngagementWithDecisionPoint(const std::string& decisionPoint,
                                                       const std::string& parameters) {
    record("iosEngagementWithDecisionPoint", {decisionPoint, parameters});
}

void RecordingPlatform::iosWatchVideo(const std::string& placement) { record("iosWatchVideo", {placement}); }
void RecordingPlatform::iosShowFullscreenAd() { record("iosShowFullscreenAd"); }
void RecordingPlatform::iosShowBannerAd() { record("iosShowBannerAd"); }
void RecordingPlatform::iosHideBannerAd() { record("iosHideBannerAd"); }

float RecordingPlatform::iosGetBannerAdHeight() {
    record("iosGetBannerAdHeight");
    return bannerHeight;
}

void RecordingPlatform::iosConnectSocial() { record("iosConnectSocial"); }
void RecordingPlatform::iosInviteFriends() { record("iosInviteFriends"); }
void RecordingPlatform::iosShare() { record("iosShare"); }
void RecordingPlatform::iosHelp(const std::string& userId) { record("iosHelp", {userId}); }
void RecordingPlatform::iosRequestData() { record("iosRequestData"); }
void RecordingPlatform::iosRateApp() { record("iosRateApp"); }
void RecordingPlatform::iosEmailLogin() { record("iosEmailLogin"); }

void RecordingPlatform::iosScheduleDailyRewardsNotification(int seconds) {
    // Numbers are kept as decimal text so that they compare like other arguments: 3602 is recorded
    // as "3602".
    record("iosScheduleDailyRewardsNotification", {std::to_string(seconds)});
}

void RecordingPlatform::iosNotifyConsent(int answer) { record("iosNotifyConsent", {std::to_string(answer)}); }

std::string RecordingPlatform::iosGetTimeStamp() {
    record("iosGetTimeStamp");
    // With the script used up, the base class answers from the game clock; the request has been
    // recorded once either way.
    if (timeStamps.empty()) return PlatformBackend::iosGetTimeStamp();
    // Copied before the pop, which destroys the front element.
    std::string stamp = timeStamps.front();
    timeStamps.pop_front();
    return stamp;
}

std::string RecordingPlatform::iosGetCountryCode() {
    record("iosGetCountryCode");
    return countryCode;
}

std::ostream& operator<<(std::ostream& os, const RecordingPlatform::Call& call) {
    os << call.name << "(";
    // Arguments are printed without quotes, so one that contains ", " looks like two; compare the
    // args themselves where that matters.
    for (size_t i = 0; i < call.args.size(); ++i) os << (i ? ", " : "") << call.args[i];
    return os << ")";
}
