/*
 * Turns the game's and the platform's happenings into lines of the analytics log, each filed under
 * a channel name and stamped with the time of writing. The tracking methods meet in record, which
 * writes the line and then passes the event to the crash reporter. JSON from outside goes through
 * parseObject before a member of it is read, and text refused there leads to no event and no
 * action. An engagement request runs in two halves: the request is recorded, then its answer is
 * posted and split into an image message and game parameters. Links and parameters leave through
 * NativeHelper.
 */
#include "proj.ios/AnalyticsHelper.h"

#include <ctime>

#include <rapidjson/document.h>

#include "core/Log.h"
#include "game/JsonText.h"
#include "kit/BoundedJson.h"
#include "proj.ios/NativeHelper.h"

namespace {

// Every text handled here comes from outside: it is held to the message
// limits, and what is not taken is named in the log ("" stands for none).
bool parseObject(const char* what, const std::string& text, kit::JsonDocument* document) {
    if (text.empty()) return false;
    std::string error;
    if (!kit::parseBoundedJson(text, document, &error)) {
        mosaic::log("AnalyticsHelper: the %s is refused: %s", what, error.c_str());
        return false;
    }
    // Valid JSON can still be an array or a bare number, and the callers go straight to
    // FindMember, which RapidJSON allows on objects only.
    if (!document->IsObject()) {
        mosaic::log("AnalyticsHelper: the %s is not a JSON object", what);
        return false;
    }
    return true;
}

// "yyyy-MM-dd HH:mm:ss", nothing before or after.
bool isDateTime(const std::string& text) {
    // strptime answers null on a mismatch, else the place where it stopped reading. "2024-03-05
    // 10:20:30 UTC" stops at " UTC", which is not the end of the text, so it is refused.
    std::tm parts{};
    const char* end = strptime(text.c_str(), "%Y-%m-%d %H:%M:%S", &parts);
    return end && *end == '\0';
}

}  // namespace

AnalyticsHelper::AnalyticsHelper(std::shared_ptr<kit::AnalyticsLog> log, MainQueuePost post,
                                 std::function<std::string()> now, std::shared_ptr<kit::CrashReporter> crashes)
    : _log(std::move(log)), _post(std::move(post)), _now(std::move(now)), _crashes(std::move(crashes)) {}

void AnalyticsHelper::configure() {
    // The service's own first-run event stays off: the game sends "newPlayer".
}

void AnalyticsHelper::writeLine(const std::string& channel, const std::string& name, const std::string& parameter) {
    if (_log) _log->append(channel, name, parameter, _now());
}

void AnalyticsHelper::record(const std::string& channel, const std::string& name, const std::string& parameter) {
    writeLine(channel, name, parameter);
    noteForCrashes(name, parameter);
}

void AnalyticsHelper::noteForCrashes(const std::string& name, const std::string& parameter) {
    if (!_crashes) return;
    // Text that does not parse (the game's own, or outside text already
    // checked where it came in) is noted without parameters, as the log
    // writes it without them, and needs no log line of its own.
    kit::JsonDocument document;
    // The order of the tests matters: empty text is never parsed, and IsObject is asked only of a
    // document that parsed.
    const bool parsed = !parameter.empty() && kit::parseBoundedJson(parameter, &document) && document.IsObject();
    _crashes->logEvent(name, parsed ? kit::compactJson(document) : std::string());
}

// Brackets go from the two ends only, then every space goes. "<ab12 cd34>" has first = 1 and last
// = 9, giving the 9 characters "ab12 cd34" and then "ab12cd34". Text of brackets alone, or none,
// has no first and leaves the token empty.
void AnalyticsHelper::registerForRemoteNotificationsWithDeviceToken(const std::string& tokenDescription) {
    std::string token = tokenDescription;
    const size_t first = token.find_first_not_of("<>");
    const size_t last = token.find_last_not_of("<>");
    token = first == std::string::npos ? std::string() : token.substr(first, last - first + 1);
    std::string spaceless;
    for (char c : token) {
        if (c != ' ') spaceless += c;
    }
    _pushToken = spaceless;
}

void AnalyticsHelper::handlePush(const std::string& payload) {
    if (payload.empty()) return;
    kit::JsonDocument document;
    if (!parseObject("push payload", payload, &document)) return;
    // Recorded before the link is looked at, so a payload with no link, or with one that is not
    // text, still counts as a push.
    record("push", "push", payload);
    auto link = document.FindMember("link");
    if (link == document.MemberEnd()) return;
    if (!link->value.IsString()) {
        mosaic::log("AnalyticsHelper::handlePush error: \"link\" is not text");
        return;
    }
    NativeHelper::_handleAnalyticsDeepLink(link->value.GetString());
}

void AnalyticsHelper::trackEvent(const std::string& name, const std::string& parameter) {
    record("mirror", name, parameter);
}

void AnalyticsHelper::trackEventAnalytics(const std::string& name, const std::string& parameter) {
    // One event makes two lines, "mirror" first and "analytics" second, but a single crash
    // reporter entry. Calling record for the second line would enter it there twice.
    trackEvent(name, parameter);
    // The mirror has handed the event to the crash reporter already.
    writeLine("analytics", name, parameter);
}

void AnalyticsHelper::engagementWithDecisionPoint(const std::string& decisionPoint, const std::string& parameter) {
    record("engagement", decisionPoint, parameter);
    // Asked for now and captured by value, so what is delivered later does not depend on the log's
    // state at that time. Without a log the answer is "", which handleEngagementResponse drops
    // silently.
    const std::string answer = _log ? _log->engagementAnswer(decisionPoint) : std::string();
    // The answer comes back later, as a network answer would, never inside
    // the request.
    auto deliver = [this, decisionPoint, answer] { handleEngagementResponse(decisionPoint, answer); };
    // An empty post function means there is no queue, and the answer is then handled before this
    // method returns. A queued delivery holds this, so the helper must still exist when it runs.
    if (_post) {
        _post(deliver);
    } else {
        deliver();
    }
}

// The two parts of an answer are independent: an image message that is absent, malformed or
// without its picture does not keep the parameters from reaching the game.
void AnalyticsHelper::handleEngagementResponse(const std::string& decisionPoint, const std::string& answer) {
    kit::JsonDocument document;
    if (!parseObject("engagement answer", answer, &document)) return;
    auto message = document.FindMember("imageMessage");
    if (message != document.MemberEnd()) {
        // Its resources are fetched first: a message whose picture does not
        // load is not shown.
        ImageMessage built;
        if (ImageMessage::fromAnswer(message->value, _log ? _log->answerFolder() : std::string(), &built) &&
            built.fetchResources()) {
            imageMessageReady(built);
        }
    }
    auto parameters = document.FindMember("parameters");
    if (parameters == document.MemberEnd()) return;
    NativeHelper::_handleGameParameterChanged(decisionPoint.c_str(), kit::compactJson(parameters->value).c_str());
}

void AnalyticsHelper::imageMessageReady(const ImageMessage& message) {
    if (!_showImageMessage) {
        mosaic::log("AnalyticsHelper::imageMessageReady: nothing shows image messages here; not shown");
        return;
    }
    // The callback holds this, so the helper must outlive whatever the presenter keeps on show.
    _showImageMessage(message, [this](const ImageMessage::Button& button) {
        imageMessageAction(button.name, button.action, button.value);
    });
}

void AnalyticsHelper::imageMessageAction(const std::string&, const std::string& type, const std::string& value) {
    // Only "link" buttons lead to anything here; a button of another type has no effect, and the
    // button's name is not used.
    if (type == "link") NativeHelper::_handleAnalyticsDeepLink(value.c_str());
}

void AnalyticsHelper::trackInterstitialAdView() {
    // The time is read here for the parameter and again in writeLine for the line, so the two can
    // differ slightly.
    record("analytics", "interstitialAdView", "{\"interstitialViewTimestamp\":\"" + jsonEscape(_now()) + "\"}");
}

void AnalyticsHelper::trackGameEnded() { record("analytics", "gameEnded", ""); }

void AnalyticsHelper::trackSocialLogin(const std::string& email, const std::string& gender,
                                       const std::string& ageRange) {
    // Each value is escaped, since a quote or backslash in one would end its string early and
    // leave noteForCrashes with text that does not parse.
    record("analytics", "socialLogin",
           "{\"email\":\"" + jsonEscape(email) + "\",\"gender\":\"" + jsonEscape(gender) + "\",\"ageRange\":\"" +
               jsonEscape(ageRange) + "\"}");
}

void AnalyticsHelper::trackAttributionEvent(const std::string& name, const std::string& parameter) {
    record("attribution", name, parameter);
}

// Counts UTF-8 lead bytes and cuts just before the 71st. 70 two-byte characters, 140 bytes, come
// back whole; 70 letters followed by "é" are cut at byte 70, where its lead byte stands.
std::string AnalyticsHelper::cutTo70(const std::string& text) {
    size_t characters = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        // A character starts at every byte that is not a continuation byte.
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
            if (characters == 70) return text.substr(0, i);
            ++characters;
        }
    }
    return text;
}

void AnalyticsHelper::trackInstallAttribution(const std::string& result) {
    kit::JsonDocument document;
    if (!parseObject("attribution result", result, &document)) return;
    // Answers false only for a member that is present but not text, leaving out untouched. A
    // missing member succeeds with "Not Available", so callers can tell the two cases apart.
    auto text = [&document](const char* key, std::string* out) {
        auto found = document.FindMember(key);
        if (found == document.MemberEnd()) {
            *out = "Not Available";
            return true;
        }
        if (!found->value.IsString()) return false;
        *out = found->value.GetString();
        return true;
    };
    auto attribution = document.FindMember("attribution");
    if (attribution != document.MemberEnd() && attribution->value.IsString() &&
        std::string(attribution->value.GetString()) == "false") {
        return;
    }
    // The tracker is the one member that must be present: without it nothing is recorded, where
    // other missing members get a filler.
    auto tracker = document.FindMember("tracker");
    if (tracker == document.MemberEnd() || !tracker->value.IsString()) return;
    std::string network, adId, clickId, siteId;
    // A missing network passes as "Not Available", while an empty one, or one that is not text,
    // ends the whole event.
    if (!text("network", &network) || network.empty()) return;
    if (!text("tracker", &adId)) return;
    // A click id or site that is not text counts as missing.
    if (!text("click_id", &clickId)) clickId = "Not Available";
    if (!text("site", &siteId)) siteId = "Not Available";
    // Works through pointers, so the four strings themselves change. The cut comes before
    // jsonEscape: escapes do not count towards the 70 characters, and none can be split.
    for (std::string* value : {&network, &adId, &clickId, &siteId}) {
        if (value->empty()) *value = "Not Available";
        *value = cutTo70(*value);
    }
    std::string parameters = "{\"acquisitionChannel\":\"" + jsonEscape(network) + "\",\"attrAdID\":\"" +
                             jsonEscape(adId) + "\",\"attrClickID\":\"" + jsonEscape(clickId) +
                             "\",\"attrSiteID\":\"" + jsonEscape(siteId) + "\"";
    // The object is still open here, so the timestamp can be appended before the closing brace. A
    // date that is missing or malformed costs only this member, not the event.
    auto date = document.FindMember("date");
    if (date != document.MemberEnd() && date->value.IsString() && isDateTime(date->value.GetString())) {
        parameters += ",\"attrTimestamp\":\"" + jsonEscape(date->value.GetString()) + "\"";
    }
    parameters += "}";
    record("analytics", "installAttribution", parameters);
}
