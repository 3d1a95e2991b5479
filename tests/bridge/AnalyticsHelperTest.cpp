// The analytics helper: events mirrored then recorded with their parameters
// (every event recorded reaches the crash reporter's usage events once, with
// its parsed parameters, or none),
// image messages shown and their links run only when tapped,
// engagement answers turned into game parameters, the install attribution
// shaped, pushes recorded and their links run.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kit/AnalyticsLog.h"
#include "kit/CrashReporter.h"
#include "kit/TemporaryFolders.h"
#include "proj.ios/ImageMessage.h"
#include "support/FileTestSupport.h"
#include "proj.ios/AnalyticsHelper.h"
#include "support/TextTestSupport.h"
#include "tests/bridge/BridgeTestSupport.h"

using testsupport::countOf;
using bridgetest::logOf;

namespace {

// The fixture gives a real AnalyticsHelper a recording log, a recording crash reporter and a
// hand-run queue. Tests call the helper as the game or the system would, then compare three
// outputs: the recorded lines, the crash reporter's events, and the calls into the game, which
// logOf captures as text.
class AnalyticsHelperTest : public ::testing::Test {
protected:
    void SetUp() override {
        log = std::make_shared<kit::RecordingAnalyticsLog>();
        crashes = std::make_shared<kit::RecordingCrashReporter>();
        // The clock always says "T", so whole recorded lines can be compared, their time included.
        analytics = std::make_unique<AnalyticsHelper>(log, queue.post(), [] { return std::string("T"); }, crashes);
        analytics->configure();
    }

    // Builds the exact line the recording log keeps. The parameters are pasted in as JSON text, so
    // they must be written without spaces: line("push", "push", "{}") gives
    // {"channel":"push","name":"push","params":{},"time":"T"}.
    static std::string line(const char* channel, const char* name, const char* params) {
        return std::string("{\"channel\":\"") + channel + "\",\"name\":\"" + name + "\",\"params\":" + params +
               ",\"time\":\"T\"}";
    }

    // Holds the work the helper posts until a test runs it, which lets a test tell what happens
    // inside a call from what happens on a later turn.
    bridgetest::ManualQueue queue;
    std::shared_ptr<kit::RecordingAnalyticsLog> log;
    std::shared_ptr<kit::RecordingCrashReporter> crashes;
    std::unique_ptr<AnalyticsHelper> analytics;
};

TEST_F(AnalyticsHelperTest, EventIsMirroredFirstThenRecordedWithItsParameters) {
    // Parameters that are empty, broken or not an object do not lose the event: it is recorded
    // with {}. Nested values, null among them, come through unchanged.
    const struct {
        const char* parameter;
        const char* recorded;
    } cases[] = {
        {"{\"dayClaimed\":3}", "{\"dayClaimed\":3}"},
        {"", "{}"},
        {"{\"broken\":", "{}"},
        {"[1,2]", "{}"},
        {"{\"a\":\"x\",\"b\":true,\"c\":[1],\"d\":{\"e\":null}}", "{\"a\":\"x\",\"b\":true,\"c\":[1],\"d\":{\"e\":null}}"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.parameter);
        log->lines.clear();
        analytics->trackEventAnalytics("dailyRewardClaimed", c.parameter);
        // The comparison covers the order as well: the mirror line has to come first, and both
        // lines carry the same parameters.
        EXPECT_EQ(log->lines, (std::vector<std::string>{line("mirror", "dailyRewardClaimed", c.recorded),
                                                         line("analytics", "dailyRewardClaimed", c.recorded)}));
    }
}

TEST_F(AnalyticsHelperTest, EventIsMirroredToTheCrashReportersUsageEventsWithItsParsedParameters) {
    // The second row has spaces in its input and none in the result, so the text is written anew
    // from the parsed value and not copied. Without usable parameters the entry is the bare name,
    // with no {} after it, unlike the log's line.
    const struct {
        const char* parameter;
        const char* mirrored;
    } cases[] = {
        {"{\"dayClaimed\":3}", "dailyRewardClaimed {\"dayClaimed\":3}"},
        {"{ \"a\" : \"x\", \"b\" : [1, 2] }", "dailyRewardClaimed {\"a\":\"x\",\"b\":[1,2]}"},
        {"", "dailyRewardClaimed"},
        {"{\"broken\":", "dailyRewardClaimed"},
        {"[1,2]", "dailyRewardClaimed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.parameter);
        crashes->events.clear();
        analytics->trackEventAnalytics("dailyRewardClaimed", c.parameter);
        // Exactly one entry is expected although the same call writes two lines to the log.
        EXPECT_EQ(crashes->events, std::vector<std::string>{c.mirrored});
    }
}

// A crash record's last events are the session as the analytics log has
// it: each usage event the log writes is among them, once (a tracked event's
// mirror line and its own line are one event).
TEST_F(AnalyticsHelperTest, EveryUsageEventTheLogWritesReachesTheCrashReporterOnce) {
    // Each row sends one event through a different entry point of the helper, so an entry point
    // that skips the crash reporter, or tells it twice, fails under its own name. A new way of
    // recording an event needs a row here.
    const struct {
        const char* what;
        std::function<void(AnalyticsHelper&)> send;
        std::vector<std::string> events;
    } cases[] = {
        {"tracked event", [](AnalyticsHelper& a) { a.trackEventAnalytics("levelUp", "{\"level\":2}"); },
         {"levelUp {\"level\":2}"}},
        {"push", [](AnalyticsHelper& a) { a.handlePush("{ \"link\" : \"vtl://nowhere\" }"); },
         {"push {\"link\":\"vtl://nowhere\"}"}},
        {"engagement", [](AnalyticsHelper& a) { a.engagementWithDecisionPoint("QuestionStarted", "{\"q\":7}"); },
         {"QuestionStarted {\"q\":7}"}},
        {"interstitial view", [](AnalyticsHelper& a) { a.trackInterstitialAdView(); },
         {"interstitialAdView {\"interstitialViewTimestamp\":\"T\"}"}},
        {"game ended", [](AnalyticsHelper& a) { a.trackGameEnded(); }, {"gameEnded"}},
        {"social login", [](AnalyticsHelper& a) { a.trackSocialLogin("a@b.c", "f", "18-24"); },
         {"socialLogin {\"email\":\"a@b.c\",\"gender\":\"f\",\"ageRange\":\"18-24\"}"}},
        {"attribution event", [](AnalyticsHelper& a) { a.trackAttributionEvent("consent", "{\"granted\":true}"); },
         {"consent {\"granted\":true}"}},
        {"install attribution", [](AnalyticsHelper& a) { a.trackInstallAttribution("{\"tracker\":\"t\"}"); },
         {"installAttribution {\"acquisitionChannel\":\"Not Available\",\"attrAdID\":\"t\","
          "\"attrClickID\":\"Not Available\",\"attrSiteID\":\"Not Available\"}"}},
        // What the log does not write is no usage event.
        {"refused push", [](AnalyticsHelper& a) { a.handlePush("not json"); }, {}},
        {"unattributed install", [](AnalyticsHelper& a) { a.trackInstallAttribution("{\"attribution\":\"false\"}"); },
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The reporter is shared by all the rows, so the events of the row before must go first,
        // above all for the rows that expect none.
        crashes->events.clear();
        logOf([&] { c.send(*analytics); });
        EXPECT_EQ(crashes->events, c.events);
    }
}

TEST_F(AnalyticsHelperTest, EngagementAnswerReachesTheGameAsParametersOnALaterTurn) {
    // Only this answer holds a "parameters" object. "Store" has valid JSON without one, "Broken"
    // is cut off, and "Unknown" has no answer set at all, so of four requests just one may reach
    // the game.
    log->answers["AppLaunch"] = "{\"parameters\":{\"quickSolveCost\":20}}";
    log->answers["Store"] = "{\"other\":1}";
    log->answers["Broken"] = "{\"parameters\":";
    std::string logged = logOf([&] {
        analytics->engagementWithDecisionPoint("AppLaunch", "{\"level\":4}");
        analytics->engagementWithDecisionPoint("Store", "");
        analytics->engagementWithDecisionPoint("Broken", "");
        analytics->engagementWithDecisionPoint("Unknown", "");
    });
    EXPECT_EQ(countOf(logged, "handleGameParameterChanged"), 0u) << "never inside the request";
    // The request itself is recorded at once under the engagement channel, before the queue has
    // run.
    EXPECT_EQ(log->lines.front(), line("engagement", "AppLaunch", "{\"level\":4}"));
    logged = logOf([&] { queue.run(); });
    EXPECT_EQ(countOf(logged, "handleGameParameterChanged"), 1u) << logged;
    // The game is handed the decision point's name and the inner object only,
    // {"quickSolveCost":20}, not the whole answer around it.
    EXPECT_NE(logged.find("handleGameParameterChanged: \"AppLaunch\" \"{\"quickSolveCost\":20}\""), std::string::npos)
        << logged;
}

// The answer shows the message; only a tapped button's link runs, once.
TEST_F(AnalyticsHelperTest, ImageMessageIsShownAndOnlyATappedLinkRunsAsADeepLink) {
    std::vector<ImageMessage> shown;
    ImageMessage::ActionCallback tap;
    // Stands in for the screen: it keeps the message and its callback so the test can tap a button
    // when it chooses. Both are locals captured by reference, so no message may be presented after
    // the test body ends.
    analytics->setImageMessagePresenter([&](const ImageMessage& message, ImageMessage::ActionCallback onAction) {
        shown.push_back(message);
        tap = onAction;
    });
    std::string logged = logOf([&] {
        analytics->handleEngagementResponse(
            "Store", R"({"imageMessage":{"text":"Sale","buttons":[{"name":"Go","action":"link","value":"vtl://store"},)"
                     R"({"name":"Later","action":"dismiss"}]}})");
    });
    EXPECT_EQ(countOf(logged, "handleAnalyticsDeepLink"), 0u) << "shown, not run: " << logged;
    // ASSERT stops the test here when nothing was shown, as the lines below index into the list.
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, "Sale");
    ASSERT_EQ(shown[0].buttons.size(), 2u);
    logged = logOf([&] { tap(shown[0].buttons[0]); });
    EXPECT_EQ(countOf(logged, "handleAnalyticsDeepLink"), 1u) << logged;
    EXPECT_NE(logged.find("handleAnalyticsDeepLink: \"vtl://store\""), std::string::npos) << logged;
    // A dismiss button goes through the same callback and must leave the game untouched.
    logged = logOf([&] { tap(shown[0].buttons[1]); });
    EXPECT_EQ(countOf(logged, "handleAnalyticsDeepLink"), 0u) << "only links run: " << logged;

    // The older form, a message that is one link, is a message with one
    // button, its link run when tapped.
    logged = logOf([&] {
        analytics->handleEngagementResponse("Store", R"({"imageMessage":{"action":"link","value":"vtl://share"}})");
    });
    EXPECT_EQ(countOf(logged, "handleAnalyticsDeepLink"), 0u) << logged;
    ASSERT_EQ(shown.size(), 2u);
    ASSERT_EQ(shown[1].buttons.size(), 1u);
    // The older form brings no button name, so the helper supplies its own caption.
    EXPECT_EQ(shown[1].buttons[0].name, ImageMessage::kOwnActionCaption);
    // By now tap is the callback of the second message, since the presenter replaced it when that
    // message was shown.
    logged = logOf([&] { tap(shown[1].buttons[0]); });
    EXPECT_NE(logged.find("handleAnalyticsDeepLink: \"vtl://share\""), std::string::npos) << logged;
}

TEST_F(AnalyticsHelperTest, ImageMessageWhosePictureDoesNotLoadIsNotShownAndSaysSo) {
    kit::TemporaryFolders folders("");
    // Pictures are looked up by name in the log's folder, which is why the error text is expected
    // to start its path with this folder.
    log->folder = folders.base();
    // The file begins with a proper PNG signature and holds no image after it, so a check of the
    // first bytes alone would accept it. The other name, missing.png, is never written.
    testsupport::writeFile(folders.base() + "damaged.png", "\x89PNG\r\n\x1a\n not really");
    int shown = 0;
    analytics->setImageMessagePresenter([&](const ImageMessage&, ImageMessage::ActionCallback) { ++shown; });
    for (const char* picture : {"missing.png", "damaged.png"}) {
        SCOPED_TRACE(picture);
        const std::string logged = logOf([&] {
            analytics->handleEngagementResponse(
                "Store", std::string(R"({"imageMessage":{"image":")") + picture +
                             R"(","buttons":[{"name":"Go","action":"link","value":"vtl://share"}]}})");
        });
        EXPECT_NE(logged.find(std::string("ImageMessage::fetchResources error: the picture ") + folders.base()),
                  std::string::npos)
            << logged;
        EXPECT_NE(logged.find(std::string(picture) + " is missing or damaged; the message is not shown"),
                  std::string::npos)
            << logged;
        // The message has a link button, and the link must not run in place of the message that
        // could not be shown.
        EXPECT_EQ(countOf(logged, "handleAnalyticsDeepLink"), 0u) << logged;
    }
    // Checked after the loop, so it covers both pictures: the presenter was not called for either.
    EXPECT_EQ(shown, 0);
}

TEST_F(AnalyticsHelperTest, InstallAttributionIsShaped) {
    const std::string hundred(100, 'k');
    const std::string seventy(70, 'k');
    // Missing and empty are treated differently for the network: a missing one becomes "Not
    // Available", an empty one refuses the whole record. An empty site is only replaced by "Not
    // Available", and a date that does not parse is dropped while the rest is kept. The click id
    // of 100 characters is cut to 70. "attribution" set to the text "false" refuses the record
    // even with a tracker and a network present.
    const struct {
        const char* what;
        std::string result;
        std::string recorded;  // "" = nothing recorded
    } cases[] = {
        {"unattributed", "{\"attribution\":\"false\",\"tracker\":\"t\",\"network\":\"n\"}", ""},
        {"no tracker", "{\"network\":\"n\"}", ""},
        {"tracker not text", "{\"tracker\":5,\"network\":\"n\"}", ""},
        {"empty network", "{\"tracker\":\"t\",\"network\":\"\"}", ""},
        {"not an object", "[1]", ""},
        {"not JSON", "{", ""},
        {"network missing", "{\"tracker\":\"t\"}",
         "{\"acquisitionChannel\":\"Not Available\",\"attrAdID\":\"t\",\"attrClickID\":\"Not Available\","
         "\"attrSiteID\":\"Not Available\"}"},
        {"long click id, empty site, dated",
         "{\"tracker\":\"t\",\"network\":\"n\",\"click_id\":\"" + hundred +
             "\",\"site\":\"\",\"date\":\"2026-03-04 05:06:07\",\"attribution\":\"true\"}",
         "{\"acquisitionChannel\":\"n\",\"attrAdID\":\"t\",\"attrClickID\":\"" + seventy +
             "\",\"attrSiteID\":\"Not Available\",\"attrTimestamp\":\"2026-03-04 05:06:07\"}"},
        {"bad date left out", "{\"tracker\":\"t\",\"network\":\"n\",\"date\":\"yesterday\"}",
         "{\"acquisitionChannel\":\"n\",\"attrAdID\":\"t\",\"attrClickID\":\"Not Available\","
         "\"attrSiteID\":\"Not Available\"}"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        log->lines.clear();
        analytics->trackInstallAttribution(c.result);
        if (c.recorded.empty()) {
            EXPECT_TRUE(log->lines.empty());
        } else {
            // One line is expected, on the analytics channel alone: the install attribution is not
            // mirrored as a tracked event is.
            EXPECT_EQ(log->lines, std::vector<std::string>{line("analytics", "installAttribution", c.recorded.c_str())});
        }
    }
}

// The limit counts characters, not bytes. 100 times é is 200 bytes and is cut to 70 characters,
// 140 bytes. 69 letters and the clef are 70 characters in 73 bytes, so the clef stays whole and
// only the "b" goes; a cut at 70 bytes would keep just the clef's first byte.
TEST(AnalyticsHelperCut, SeventyCharactersNeverSplitAUtf8Character) {
    const std::string e = "\xC3\xA9";          // é, two bytes
    const std::string note = "\xF0\x9D\x84\x9E";  // musical G clef, four bytes
    auto repeat = [](const std::string& s, int n) {
        std::string out;
        for (int i = 0; i < n; ++i) out += s;
        return out;
    };
    const struct {
        std::string text;
        std::string cut;
    } cases[] = {
        {repeat("a", 70), repeat("a", 70)},
        {repeat("a", 71), repeat("a", 70)},
        {repeat(e, 70), repeat(e, 70)},
        {repeat(e, 100), repeat(e, 70)},
        {repeat("a", 69) + note + "b", repeat("a", 69) + note},
        {repeat(note, 71), repeat(note, 70)},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AnalyticsHelper::cutTo70(c.text), c.cut);
    }
}

TEST_F(AnalyticsHelperTest, PushIsRecordedAndItsLinkRun) {
    std::string logged = logOf([&] { analytics->handlePush("{\"link\":\"vtl://share\",\"alert\":\"hi\"}"); });
    // The full payload is recorded, fields the helper does not act on included, and under the push
    // channel.
    EXPECT_EQ(log->lines, std::vector<std::string>{line("push", "push", "{\"link\":\"vtl://share\",\"alert\":\"hi\"}")});
    // The queue was not run, so the link reaches the game within handlePush itself.
    EXPECT_NE(logged.find("handleAnalyticsDeepLink: \"vtl://share\""), std::string::npos) << logged;

    log->lines.clear();
    logged = logOf([&] {
        // Of these four pushes two are recorded: the one without a link and the one whose link is
        // a number. The empty text and the text that is not JSON leave no line, and none of the
        // four runs a link.
        analytics->handlePush("");                  // no push
        analytics->handlePush("{\"alert\":\"x\"}");  // recorded only
        analytics->handlePush("{\"link\":7}");       // recorded, bad link ignored
        analytics->handlePush("not json");
    });
    EXPECT_EQ(log->lines.size(), 2u);
    EXPECT_EQ(countOf(logged, "handleAnalyticsDeepLink"), 0u) << logged;
}

TEST_F(AnalyticsHelperTest, PushTokenLosesItsBracketsAndSpacesAndIsNotLogged) {
    analytics->registerForRemoteNotificationsWithDeviceToken("<ab12 cd34 ef56>");
    // The token arrives as a printed description, and only its digits and letters are kept: "<ab12
    // cd34 ef56>" becomes "ab12cd34ef56".
    EXPECT_EQ(analytics->pushToken(), "ab12cd34ef56");
    // The log must stay empty, so registering a token may not be turned into a recorded event.
    EXPECT_TRUE(log->lines.empty());
}

TEST_F(AnalyticsHelperTest, BridgeEventsAreRecordedWithoutTheMirror) {
    analytics->trackGameEnded();
    analytics->trackSocialLogin("a@b.c", "f", "18-24");
    // Each call leaves a single line on the analytics channel, in call order, where
    // trackEventAnalytics would leave two. An event without details still carries an empty object.
    EXPECT_EQ(log->lines,
              (std::vector<std::string>{
                  line("analytics", "gameEnded", "{}"),
                  line("analytics", "socialLogin", "{\"email\":\"a@b.c\",\"gender\":\"f\",\"ageRange\":\"18-24\"}")}));
}

}  // namespace
