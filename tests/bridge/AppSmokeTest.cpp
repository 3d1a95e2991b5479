// The real program, offscreen, for a few frames and then closed: the launch
// push's link runs once the first scene exists and before the first frame,
// the consent report arrives once, and ending writes "gameEnded" to the
// analytics file in the user folder, run after run. On a copy of the bundle
// missing a piece it cannot be played without, it says so and fails,
// storing nothing and leaking nothing; on one whose level data starts with
// questions the keys cannot spell it passes over them; outside JSON nested
// to hurt is refused; an attribution result handed in at launch is recorded
// as the install attribution, shaped, or not at all. --help prints the usage,
// bad options are refused with it, and the README lists every option in it.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/wait.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <set>
#include <string>

#include <rapidjson/document.h>

#include "kit/InstanceLock.h"
#include "support/FileTestSupport.h"
#include "support/NestedText.h"
#include "support/ProgramRunSupport.h"
#include "support/TextTestSupport.h"

namespace {

using testsupport::countOf;

const std::string kProgram = testsupport::builtProgram("vantorel");

class AppSmokeTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!testsupport::fileExists(kProgram)) GTEST_SKIP() << "vantorel is not built";
        fresh.reset(new testsupport::FreshHome("vantorel-home"));
        home = fresh->path();
        ASSERT_FALSE(home.empty());
    }

    // Runs the program with these arguments; its output, and its exit status.
    std::string run(const std::string& arguments, int* status) {
        return testsupport::runCommand(environment + fresh->offscreenCommand(kProgram, arguments) + " 2>/dev/null",
                                       status);
    }

    // The same, with what it wrote on standard error.
    std::string runKeepingErrors(const std::string& arguments, int* status, std::string* errors) {
        const std::string errorFile = home + "/stderr.txt";
        const std::string output = testsupport::runCommand(
            environment + fresh->offscreenCommand(kProgram, arguments) + " 2>'" + errorFile + "'", status);
        *errors = testsupport::readFile(errorFile);
        return output;
    }

    // From now on the program reads a copy of the game's bundle (links to
    // its files) in which one file is replaced: no file at all for null.
    void useBundleWith(const std::string& file, const char* bytes) {
        namespace fs = std::filesystem;
        const fs::path source = fs::path(MOSAIC_SOURCE_DIR) / "resources";
        const fs::path copy = fs::path(home) / "bundle";
        fs::remove_all(copy);
        const fs::path replaced = copy / file;
        // Every folder on the way to the file is made; everything else is a link.
        for (fs::path folder = replaced.parent_path(); folder != copy.parent_path(); folder = folder.parent_path()) {
            fs::create_directories(folder);
            const fs::path original = source / fs::relative(folder, copy);
            for (const auto& entry : fs::directory_iterator(original)) {
                const fs::path there = folder / entry.path().filename();
                if (!fs::exists(fs::symlink_status(there))) fs::create_symlink(entry.path(), there);
            }
        }
        fs::remove(replaced);
        if (bytes) testsupport::writeFile(replaced.string(), bytes);
        // Set before env, which hands it on to the program.
        environment = "MOSAIC_RESOURCES='" + copy.string() + "' ";
    }

    std::string environment;

    std::string analytics() const { return testsupport::readFile(fresh->analyticsFile()); }

    std::unique_ptr<testsupport::FreshHome> fresh;
    std::string home;
};

TEST_F(AppSmokeTest, LaunchPushRunsAfterTheFirstSceneAndBeforeTheFirstFrame) {
    int status = -1;
    const std::string output =
        run("--frames 30 --consent-prompt --push-json '{\"link\":\"vtl://share\"}'", &status);
    EXPECT_EQ(status, 0) << output;
    const size_t scene = output.find("AppDelegate: the start scene is shown first");
    const size_t link = output.find("handleAnalyticsDeepLink: \"vtl://share\"");
    const size_t running = output.find("vantorel: offscreen");
    ASSERT_NE(scene, std::string::npos) << output;
    ASSERT_NE(link, std::string::npos) << output;
    ASSERT_NE(running, std::string::npos) << output;
    EXPECT_LT(scene, link);
    EXPECT_LT(link, running) << "the launch returned, and so the first frame came, after the link";
    EXPECT_EQ(countOf(output, "handlePromptConsent"), 1u) << output;
    EXPECT_EQ(countOf(output, "notification permission requested"), 0u);

    const std::string lines = analytics();
    EXPECT_NE(lines.find("{\"channel\":\"push\",\"name\":\"push\",\"params\":{\"link\":\"vtl://share\"}"),
              std::string::npos)
        << lines;
    EXPECT_NE(lines.find("\"name\":\"gameEnded\""), std::string::npos) << lines;
}

TEST_F(AppSmokeTest, EachRunEndsWithGameEndedAndKeepsTheEarlierLines) {
    int status = -1;
    std::string output = run("--frames 10", &status);
    EXPECT_EQ(status, 0) << output;
    EXPECT_NE(output.find("notification permission requested"), std::string::npos) << "no prompt due: permission";
    output = run("--frames 10 --size 480x768", &status);
    EXPECT_EQ(status, 0) << output;
    EXPECT_NE(output.find("480 x 768 pixels"), std::string::npos) << output;
    const std::string lines = analytics();
    EXPECT_EQ(countOf(lines, "\"name\":\"gameEnded\""), 2u) << lines;
    EXPECT_EQ(countOf(lines, "\n"), countOf(lines, "{\"channel\":")) << "one event a line: " << lines;
    const size_t last = lines.rfind('\n', lines.size() - 2);
    EXPECT_NE(lines.find("\"name\":\"gameEnded\"", last == std::string::npos ? 0 : last), std::string::npos)
        << "the last line is the ending";
}

TEST_F(AppSmokeTest, HelpPrintsTheUsageAndBadOptionsAreRefusedWithIt) {
    const struct {
        const char* arguments;
        int status;
        bool usageOnStandardOutput;  // else on standard error
    } cases[] = {
        {"--help", 0, true},
        {"--frames 5 --help", 0, true},
        {"--size 10x10", 2, false},
        {"--frames 0", 2, false},
        {"--play-frames 0", 2, false},
        {"--ad-outcome maybe", 2, false},
        {"--unknown", 2, false},
        {"-h", 2, false},
        {"--help --unknown", 2, false},
        {"--frames 5 --attribution-json", 2, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        std::string errors;
        int status = -1;
        const std::string output = runKeepingErrors(c.arguments, &status, &errors);
        ASSERT_TRUE(WIFEXITED(status)) << status;
        EXPECT_EQ(WEXITSTATUS(status), c.status);
        const std::string& usage = c.usageOnStandardOutput ? output : errors;
        EXPECT_EQ(usage.rfind("usage: ", 0), 0u) << usage;
        EXPECT_NE(usage.find("[--help]"), std::string::npos) << usage;
        EXPECT_EQ(c.usageOnStandardOutput ? errors : output, "");
    }
}

// The README's "Options:" sentence names every option the usage shows, and
// no other, so the two cannot drift apart.
TEST_F(AppSmokeTest, TheReadmeListsEveryOptionTheUsageShows) {
    int status = -1;
    const std::string usage = run("--help", &status);
    ASSERT_EQ(status, 0) << usage;
    const std::string readme = testsupport::readFile(std::string(MOSAIC_SOURCE_DIR) + "/README.md");
    const size_t start = readme.find("\nOptions: ");
    ASSERT_NE(start, std::string::npos) << "the README has no \"Options:\" sentence";
    // The sentence ends at the first full stop outside parentheses and code.
    size_t end = start + 1;
    for (int depth = 0, inCode = 0; end < readme.size(); ++end) {
        const char c = readme[end];
        if (c == '`') inCode = !inCode;
        if (inCode) continue;
        if (c == '(') ++depth;
        if (c == ')') --depth;
        if (c == '.' && depth == 0) break;
    }
    const std::string sentence = readme.substr(start, end - start);

    // Options as the usage writes them ("[--size WxH]"), and as the README
    // does ("`--size WxH`").
    const auto optionsIn = [](const std::string& text, char before) {
        std::set<std::string> options;
        for (size_t at = text.find(std::string(1, before) + "--"); at != std::string::npos;
             at = text.find(std::string(1, before) + "--", at + 1)) {
            size_t stop = at + 3;
            while (stop < text.size() && (std::islower(static_cast<unsigned char>(text[stop])) || text[stop] == '-')) {
                ++stop;
            }
            options.insert(text.substr(at + 1, stop - at - 1));
        }
        return options;
    };
    const std::set<std::string> shown = optionsIn(usage, '[');
    EXPECT_GE(shown.size(), 14u) << usage;
    EXPECT_EQ(optionsIn(sentence, '`'), shown) << sentence;
}

// 200 frames at the display's pace take the start scene past its 2 s splash
// to the launch work. The first run is a new player with a stored cohort;
// the second is not, and each run asks for the launch engagement.
TEST_F(AppSmokeTest, FirstRunIsANewPlayerWithACohortAndTheSecondIsNot) {
    int status = -1;
    run("--frames 200", &status);
    ASSERT_EQ(status, 0);
    std::string lines = analytics();
    EXPECT_EQ(countOf(lines, "\"channel\":\"analytics\",\"name\":\"newPlayer\""), 1u) << lines;
    EXPECT_EQ(countOf(lines, "\"name\":\"AppLaunch\""), 1u) << lines;
    EXPECT_EQ(countOf(lines, "\"name\":\"gameEnded\""), 1u) << lines;
    const std::string defaults = testsupport::readFile(fresh->defaultsFile());
    EXPECT_NE(defaults.find("cohortNumber"), std::string::npos) << "the cohort is stored";

    run("--frames 200", &status);
    ASSERT_EQ(status, 0);
    lines = analytics();
    EXPECT_EQ(countOf(lines, "\"channel\":\"analytics\",\"name\":\"newPlayer\""), 1u) << lines;
    EXPECT_EQ(countOf(lines, "\"name\":\"AppLaunch\""), 2u) << lines;
    EXPECT_EQ(countOf(lines, "\"name\":\"gameEnded\""), 2u) << lines;
}

TEST_F(AppSmokeTest, BundleMissingAPieceFailsWithAMessageAndChangesNothingStored) {
    // A returning player: the first run stored the cohort and the rest.
    int status = -1;
    run("--fixed-step --frames 240", &status);
    ASSERT_EQ(status, 0);
    const std::string stored = testsupport::readFile(fresh->defaultsFile());
    ASSERT_NE(stored.find("cohortNumber"), std::string::npos);

    const struct {
        const char* file;
        const char* bytes;  // null: missing
        const char* why;
    } cases[] = {
        {"levels.json", nullptr, "the level data (levels.json) is missing or damaged"},
        {"levels.json", "[{\"artist\": \"A\", \"ans\": \"B", "the level data (levels.json) is missing or damaged"},
        {"levels.json", "[{\"ans\": \"\"}]", "the level data (levels.json) is missing or damaged"},
        {"sprite_frames/game.png", nullptr, "the sprite sheet game.plist is missing or damaged"},
        {"sprite_frames/nav.plist", "<?xml version=\"1.0\"?><plist><dict><key>frames", "the sprite sheet nav.plist"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + (c.bytes ? c.bytes : "(missing)"));
        useBundleWith(c.file, c.bytes);
        const std::string output = run("--fixed-step --frames 240", &status);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << "an exit, not a crash: " << status << output;
        EXPECT_NE(output.find(std::string("AppDelegate: the game cannot start: ") + c.why), std::string::npos)
            << output;
        // Offscreen there is no window for the message box: it is a log line.
        EXPECT_NE(output.find("Alert: Vantorel: The game cannot start: some of its files are missing or damaged."),
                  std::string::npos)
            << output;
        EXPECT_EQ(output.find("vantorel: first frame"), std::string::npos) << "no screen to wait on";
        EXPECT_EQ(testsupport::readFile(fresh->defaultsFile()), stored);
    }
    EXPECT_EQ(countOf(analytics(), "\"name\":\"AppLaunch\""), 1u) << "only the first run launched the game";
}

// A refused launch frees what it made before it stopped (the first
// screens' images, decoded while the window was made, above all): in the
// AddressSanitizer build, LeakSanitizer finds nothing to report at its end.
TEST_F(AppSmokeTest, ARefusedLaunchLeaksNothing) {
    const struct {
        const char* why;
        bool damagedBundle;  // else another holder has the user folder's lock
    } cases[] = {{"the level data (levels.json) is missing", true}, {"another copy of the game is running", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        environment.clear();
        if (c.damagedBundle) useBundleWith("levels.json", nullptr);
        std::filesystem::create_directories(home + "/config/mosaic");
        kit::InstanceLock otherCopy(home + "/config/mosaic/" + (c.damagedBundle ? "unused.lock" : "instance.lock"));
        ASSERT_EQ(otherCopy.state(), kit::InstanceLock::State::Held);
        int status = -1;
        const std::string output = testsupport::runCommand(
            environment + fresh->offscreenCommand(kProgram, "--fixed-step --frames 30") + " 2>&1", &status);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << "status " << status << "\n" << output;
        EXPECT_NE(output.find(std::string("AppDelegate: the game cannot start: ") + c.why), std::string::npos)
            << output;
        EXPECT_EQ(output.find("LeakSanitizer"), std::string::npos) << output;
    }
}

TEST_F(AppSmokeTest, ReturningPlayerLandsOnTheFirstPlayableQuestionWithItsSlotsInTheWindow) {
    std::string levels = testsupport::readFile(std::string(MOSAIC_SOURCE_DIR) + "/resources/levels.json");
    ASSERT_EQ(levels.at(0), '[');
    levels.insert(1, R"({"artist": "A", "ans": "ABCDEFGHIJ KLMNOPQRSTU", "img": "jingle_bells"},
  {"artist": "B", "ans": "CAFÉ", "img": "jingle_bells"},
  {"artist": "C", "img": "jingle_bells"},
  {"artist": "D", "ans": "ABCDEFGHIJKLMNOPQRST", "img": "jingle_bells"},)");
    useBundleWith("levels.json", levels.c_str());
    // The first run logs in (a deep link in the launch push); the second
    // is a returning player, routed straight into play.
    int status = -1;
    run("--fixed-step --frames 240 --social-user player-7 --push-json '{\"link\":\"vtl://login\"}'", &status);
    ASSERT_EQ(status, 0);
    const std::string path = home + "/taps.json";
    const std::string output = run("--fixed-step --frames 240 --size 400x640 --tap-report '" + path + "'", &status);
    ASSERT_EQ(status, 0) << output;
    EXPECT_NE(output.find("LevelHelper::load: question 0 is passed over"), std::string::npos) << output;

    rapidjson::Document report;
    report.Parse(testsupport::readFile(path).c_str());
    ASSERT_TRUE(report.IsObject()) << testsupport::readFile(path);
    ASSERT_STREQ(report["screen"].GetString(), "play");
    EXPECT_EQ(report["question"].GetInt(), 0);
    const auto& slots = report["slots"];
    ASSERT_EQ(slots.Size(), 20u) << "the twenty-letter answer, the first the keys can spell";
    for (const auto& slot : slots.GetArray()) {
        const int x = slot["x"].GetInt(), y = slot["y"].GetInt(), w = slot["w"].GetInt(), h = slot["h"].GetInt();
        EXPECT_GE(x - w / 2, 0);
        EXPECT_LE(x + w / 2, 400);
        EXPECT_GE(y - h / 2, 0);
        EXPECT_LE(y + h / 2, 640);
    }
}

TEST_F(AppSmokeTest, OutsideJsonNestedToHurtIsRefusedAndTheGameRunsOn) {
    // A push payload 65,500 deep at launch, an answers file 100,000 deep
    // read at the launch engagement.
    const std::string payload = "{\"link\":" + testsupport::nestedText("[", "", "]", 65500) + "}";
    const std::string documents = home + "/data/mosaic/Documents";
    std::filesystem::create_directories(documents);
    testsupport::writeFile(documents + "/engagements.json",
                           testsupport::nestedText("{\"AppLaunch\":", "{}", "}", 100000));

    // Too long for a shell command line, not for one argument.
    testsupport::writeFile(home + "/push.json", payload);
    int status = -1;
    const std::string output =
        run("--fixed-step --frames 240 --push-json \"$(cat '" + home + "/push.json')\"", &status);
    EXPECT_EQ(status, 0);
    EXPECT_NE(output.find("AnalyticsHelper: the push payload is refused"), std::string::npos) << output.substr(0, 500);
    const std::string lines = analytics();
    EXPECT_EQ(countOf(lines, "\"name\":\"AppLaunch\""), 1u) << "the engagement was asked for";
    EXPECT_EQ(countOf(lines, "\"name\":\"gameEnded\""), 1u);
}

// The attribution service's result, handed in as the program's option,
// arrives where the service would answer, after the launch: each gives the
// event's parameters exactly, or no event.
TEST_F(AppSmokeTest, AttributionResultAtLaunchIsRecordedAsTheInstallAttribution) {
    const std::string site80(80, 's');
    const std::string site70(70, 's');
    const struct {
        const char* what;
        std::string result;
        std::string recorded;  // the parameters; "" for no event
        const char* logged = nullptr;
    } cases[] = {
        {"attributed",
         R"({"attribution":"true","network":"Organic Search","tracker":"abc123","click_id":"c-9","site":"quiz-blog",)"
         R"("date":"2026-03-04 05:06:07"})",
         R"({"acquisitionChannel":"Organic Search","attrAdID":"abc123","attrClickID":"c-9","attrSiteID":"quiz-blog",)"
         R"("attrTimestamp":"2026-03-04 05:06:07"})"},
        {"not attributed", R"({"attribution":"false","network":"n","tracker":"t"})", ""},
        {"no tracker", R"({"network":"n","site":"x"})", ""},
        {"empty network", R"({"network":"","tracker":"t"})", ""},
        {"an 80-character site", R"({"network":"n","tracker":"t","site":")" + site80 + R"("})",
         R"({"acquisitionChannel":"n","attrAdID":"t","attrClickID":"Not Available","attrSiteID":")" + site70 + R"("})"},
        {"a bad date", R"({"network":"n","tracker":"t","date":"04/03/2026 05:06"})",
         R"({"acquisitionChannel":"n","attrAdID":"t","attrClickID":"Not Available","attrSiteID":"Not Available"})"},
        {"damaged JSON", R"({"network":"n","tracker":)", "", "AnalyticsHelper: the attribution result is refused"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(fresh->analyticsFile());
        // As one argument, whatever it holds.
        testsupport::writeFile(home + "/attribution.json", c.result);
        int status = -1;
        const std::string output =
            run("--frames 5 --attribution-json \"$(cat '" + home + "/attribution.json')\"", &status);
        EXPECT_EQ(status, 0) << output;
        if (c.logged) {
            EXPECT_NE(output.find(c.logged), std::string::npos) << output;
        }
        const std::string lines = analytics();
        ASSERT_NE(lines.find("\"name\":\"gameEnded\""), std::string::npos) << "the run went to its end: " << lines;
        if (c.recorded.empty()) {
            EXPECT_EQ(countOf(lines, "installAttribution"), 0u) << lines;
        } else {
            EXPECT_EQ(countOf(lines, "installAttribution"), 1u) << lines;
            EXPECT_NE(lines.find("{\"channel\":\"analytics\",\"name\":\"installAttribution\",\"params\":" +
                                 c.recorded + ","),
                      std::string::npos)
                << lines;
        }
    }
}

}  // namespace
