// Which addresses may be opened outside the application, the recording
// opener, and the preferred language taken from the environment.
#include "kit/UrlOpener.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>

#include "kit/Locale.h"
#include "kit/RecordingAlertBox.h"
#include "kit/RunLoop.h"
#include "kit/ShaderCache.h"
#include "kit/TemporaryFolders.h"
#include "support/FileTestSupport.h"
#include "support/LocalHttpServer.h"
#include "support/ScopedEnvironment.h"

namespace {

// Checks how addresses go to programs outside the application, how failures are told, and how the
// language is read from environment variables. An address that fails the filter reaches no opener
// and raises no alert; one that passes but finds no program raises exactly one. Alerts go to a
// recording box installed by the fixture, and a script on PATH takes the place of xdg-open. A
// missing xdg-open is known at once, but a failure of the started program arrives through the main
// run loop, so tests for that have to run the loop.
TEST(UrlOpener, OnlyWebAndMailAddressesWithoutSpacesPass) {
    const struct {
        const char* url;
        bool openable;
    } cases[] = {
        {"https://example.org/a?b=c", true},
        {"http://example.org", true},
        {"HTTPS://EXAMPLE.ORG", true},
        {"mailto:help@example.org", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"--help", false},
        {"https://", false},
        {"https://example.org/a b", false},
        {"https://example.org/\n--version", false},
        {"ftp://example.org", false},
        {"", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(kit::isOpenableUrl(c.url), c.openable) << c.url;
    }
}

TEST(UrlOpener, RefusedAddressesNeverReachTheOpener) {
    kit::RecordingUrlOpener opener;
    EXPECT_TRUE(opener.open("https://example.org"));
    EXPECT_FALSE(opener.open("file:///etc/passwd"));
    // From here the opener reports failure, yet the mail address is still recorded because it
    // passed the filter. The list thus holds two entries, and the file address is in neither.
    opener.succeed = false;
    EXPECT_FALSE(opener.open("mailto:a@example.org"));
    EXPECT_EQ(opener.opened, (std::vector<std::string>{"https://example.org", "mailto:a@example.org"}));
}

// The alert box is the recording one and PATH points where the test says,
// both put back at the end.
class UrlOpenerAlerts : public ::testing::Test {
protected:
    void SetUp() override { kit::installAlertBox(alerts); }
    void TearDown() override { kit::installAlertBox(nullptr); }

    // The framework makes a new fixture for each test, so the list of shown alerts starts empty.
    std::shared_ptr<kit::RecordingAlertBox> alerts = std::make_shared<kit::RecordingAlertBox>();
    testsupport::ScopedEnvironment environment;  // PATH
};

TEST_F(UrlOpenerAlerts, NoProgramForAnAddressIsToldInAnAlert) {
    const struct {
        const char* url;
        const char* message;
    } cases[] = {
        {"https://vantorel.example/privacy", "No web browser could be started to open https://vantorel.example/privacy."},
        {"https://example.org/data?id=1&os=x", "No web browser could be started to open https://example.org/data."},
        {"mailto:help@example.org?subject=Help&body=UID", "No mail program could be started to write to help@example.org."},
        {"mailto:?subject=Share&body=text", "No mail program could be started to write the message."},
    };
    kit::RecordingUrlOpener opener;
    opener.succeed = false;
    for (const auto& c : cases) {
        // Emptied for each case, so that a size of 1 means one alert for this address.
        alerts->shown.clear();
        EXPECT_FALSE(opener.open(c.url));
        ASSERT_EQ(alerts->shown.size(), 1u) << c.url;
        EXPECT_EQ(alerts->shown[0].message, c.message);
    }
    alerts->shown.clear();
    opener.succeed = true;
    EXPECT_TRUE(opener.open("https://example.org"));
    EXPECT_FALSE(opener.open("file:///etc/passwd")) << "refused, not a missing program";
    EXPECT_TRUE(alerts->shown.empty());
}

TEST_F(UrlOpenerAlerts, MissingXdgOpenIsToldAtOnce) {
    kit::TemporaryFolders folders;
    // PATH holds only a new folder without an xdg-open, so the lookup fails before anything is
    // started and the alert is there when open returns.
    environment.set("PATH", folders.base().c_str());
    kit::XdgUrlOpener opener;
    EXPECT_FALSE(opener.open("https://example.org/page"));
    ASSERT_EQ(alerts->shown.size(), 1u);
    EXPECT_EQ(alerts->shown[0].message, "No web browser could be started to open https://example.org/page.");
}

TEST_F(UrlOpenerAlerts, XdgOpenFindingNothingIsToldOnTheMainLoop) {
    // An xdg-open that, like the real one on a desktop without a browser,
    // ends with status 3.
    kit::TemporaryFolders folders;
    const std::string script = folders.base() + "xdg-open";
    ASSERT_TRUE(testsupport::writeFile(script, "#!/bin/sh\nexit 3\n"));
    chmod(script.c_str(), 0755);
    // The test's folder comes first, so its script is found before an installed xdg-open.
    environment.set("PATH", (folders.base() + ":/usr/bin:/bin").c_str());

    kit::XdgUrlOpener opener;
    // True says only that the program was started. Its exit status arrives later, and the alert
    // waits for the main loop, which has not run yet, so the list is still empty even if the
    // script has already ended.
    EXPECT_TRUE(opener.open("mailto:help@example.org")) << "started";
    EXPECT_TRUE(alerts->shown.empty()) << "not yet known";
    // Waits for the program's end, which the reaper posts to the main loop.
    testsupport::waitUntil([&] { return !alerts->shown.empty(); }, [] { kit::RunLoop::main().runOnce(); },
                           std::chrono::seconds(10));
    // If the wait above ran out of time, the list is empty and the test stops here.
    ASSERT_EQ(alerts->shown.size(), 1u);
    EXPECT_EQ(alerts->shown[0].message, "No mail program could be started to write to help@example.org.");
}

// The game turns the GL driver's shader cache off for itself; the browser
// or mail program it starts keeps its own.
TEST_F(UrlOpenerAlerts, XdgOpenGetsTheEnvironmentWithoutTheGamesShaderCacheSetting) {
    // A null value removes the variable, so settings of the machine running the test cannot decide
    // the outcome.
    for (const char* name : {"MESA_SHADER_CACHE_DIR", "MESA_GLSL_CACHE_DIR", "MESA_SHADER_CACHE_DISABLE",
                             "MESA_GLSL_CACHE_DISABLE"}) {
        environment.set(name, nullptr);
    }
    // Has to come before the program is started: only when the setting is present in this process
    // does its absence in the child show that it was taken out.
    ASSERT_TRUE(kit::placeShaderCache()) << "off for this process";
    kit::TemporaryFolders folders;
    const std::string script = folders.base() + "xdg-open";
    const std::string seen = folders.base() + "environment";
    // The script writes to a ".part" file and renames it when done. The file waited for below
    // therefore appears complete, and the test cannot read half an environment.
    ASSERT_TRUE(testsupport::writeFile(script, "#!/bin/sh\nenv > '" + seen + ".part' && mv '" + seen + ".part' '" +
                                                   seen + "'\n"));
    chmod(script.c_str(), 0755);
    // The system folders stay on PATH because the script itself needs env and mv.
    environment.set("PATH", (folders.base() + ":/usr/bin:/bin").c_str());

    kit::XdgUrlOpener opener;
    ASSERT_TRUE(opener.open("https://example.org/page"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return testsupport::fileExists(seen); },
                                       [] { kit::RunLoop::main().runOnce(); }, std::chrono::seconds(10)));
    const std::string passed = testsupport::readFile(seen);
    EXPECT_EQ(passed.find("MESA_SHADER_CACHE_DISABLE"), std::string::npos) << passed;
    // Shows that the rest of the environment was passed on, so the missing setting is not just the
    // result of an empty one.
    EXPECT_NE(passed.find("PATH=" + folders.base()), std::string::npos) << passed;
    EXPECT_TRUE(alerts->shown.empty());
}

TEST(Locale, PreferredLanguageComesFromTheEnvironment) {
    // LC_ALL goes before LANG, and the encoding and modifier are cut off: "fr_CA.UTF-8@euro"
    // becomes "fr_CA". Of a LANGUAGE list such as "pt_BR:en" the first entry is taken. C, POSIX or
    // nothing set gives "en".
    const struct {
        const char* language;  // LANGUAGE, or null
        const char* lcAll;
        const char* lang;
        const char* expected;
    } cases[] = {
        {nullptr, nullptr, "de_DE.UTF-8", "de_DE"},
        {nullptr, "fr_CA.UTF-8@euro", "de_DE.UTF-8", "fr_CA"},
        {"pt_BR:en", nullptr, "de_DE.UTF-8", "pt_BR"},
        {"pt_BR:en", nullptr, "C", "en"},  // LANGUAGE does not count beside the C locale
        {nullptr, nullptr, "POSIX", "en"},
        {nullptr, nullptr, nullptr, "en"},
    };
    testsupport::ScopedEnvironment environment;
    for (const auto& c : cases) {
        // Null values are set too, which clears what the case before left behind.
        for (auto [name, value] : {std::pair{"LANGUAGE", c.language}, {"LC_ALL", c.lcAll}, {"LANG", c.lang}}) {
            environment.set(name, value);
        }
        // This variable ranks between LC_ALL and LANG, so a value from the machine could hide the
        // LANG of a case.
        environment.set("LC_MESSAGES", nullptr);
        EXPECT_EQ(kit::preferredLanguageIdentifier(), c.expected) << (c.lang ? c.lang : "(no LANG)");
    }
}

}  // namespace
