// The bridge's analytics: records the game's and the bridge's events on the
// analytics service (the game's mirrored to the social network's usage
// events), push tokens and payloads, engagements and their answers (game
// parameters, image messages shown over the game and the links of their
// buttons), the install attribution. Every usage event it records also goes
// to the crash reporter's last events, once.
// Owned by LinuxPlatform. Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "kit/AnalyticsLog.h"
#include "kit/CrashReporter.h"
#include "proj.ios/ImageMessage.h"
#include "proj.ios/MainQueue.h"

class AnalyticsHelper {
public:
    // now answers "yyyy-MM-dd HH:mm:ss" in UTC; crashes (may be null) gets
    // the usage events mirrored to the crash reporter.
    AnalyticsHelper(std::shared_ptr<kit::AnalyticsLog> log, MainQueuePost post, std::function<std::string()> now,
                    std::shared_ptr<kit::CrashReporter> crashes = nullptr);

    void configure();
    // The token's description text ("<ab12 cd34>"); kept, never logged.
    void registerForRemoteNotificationsWithDeviceToken(const std::string& tokenDescription);
    const std::string& pushToken() const { return _pushToken; }
    // payload is a JSON object's text; "" stands for no payload.
    void handlePush(const std::string& payload);

    void trackEventAnalytics(const std::string& name, const std::string& parameter);
    void engagementWithDecisionPoint(const std::string& decisionPoint, const std::string& parameter);
    // answer is the response's JSON text ("" when it has none).
    void handleEngagementResponse(const std::string& decisionPoint, const std::string& answer);
    // What shows image messages (the root view's part); without one they
    // are not shown.
    void setImageMessagePresenter(ImageMessage::Presenter presenter) { _showImageMessage = std::move(presenter); }
    // A message whose resources are fetched: shown, its buttons' actions
    // coming back to imageMessageAction when tapped.
    void imageMessageReady(const ImageMessage& message);
    void imageMessageAction(const std::string& name, const std::string& type, const std::string& value);

    void trackInterstitialAdView();
    void trackGameEnded();
    void trackSocialLogin(const std::string& email, const std::string& gender, const std::string& ageRange);
    // result is the attribution result's JSON text.
    void trackInstallAttribution(const std::string& result);

    // The mirror of an event to the other services' usage events: the
    // crash reporter gets the parsed parameters, or none when the text is
    // empty or no JSON object (as it does for every event recorded).
    void trackEvent(const std::string& name, const std::string& parameter);
    // Records on the attribution service (its custom events and consent).
    void trackAttributionEvent(const std::string& name, const std::string& parameter = "");

    // At most 70 characters, never cutting inside a UTF-8 character.
    static std::string cutTo70(const std::string& text);

private:
    // One line in the analytics log, and the event among the crash
    // reporter's last events.
    void record(const std::string& channel, const std::string& name, const std::string& parameter);
    // The line alone, for an event the crash reporter has already.
    void writeLine(const std::string& channel, const std::string& name, const std::string& parameter);
    void noteForCrashes(const std::string& name, const std::string& parameter);

    std::shared_ptr<kit::AnalyticsLog> _log;
    MainQueuePost _post;
    std::function<std::string()> _now;
    std::shared_ptr<kit::CrashReporter> _crashes;
    ImageMessage::Presenter _showImageMessage;
    std::string _pushToken;
};
