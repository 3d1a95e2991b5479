// What the application object answers about the device: the language code
// and language, the platform, the bundle version, and opening addresses.
#include "platform/Application.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "kit/Screen.h"
#include "kit/UrlOpener.h"

namespace {

// Overrides the lifecycle hooks with empty bodies, so that a test can hold an application on the
// stack. The tests below ask it questions directly and call none of these hooks.
class TestApplication : public mosaic::Application {
public:
    bool applicationDidFinishLaunching() override { return false; }
    void applicationDidEnterBackground() override {}
    void applicationWillEnterForeground() override {}
};

TEST(Application, IsTheSingleInstanceWhileItLives) {
    EXPECT_EQ(mosaic::Application::getInstance(), nullptr);
    {
        // The inner scope ends the object's life before the last check: construction registers the
        // instance, and destruction must clear it again.
        TestApplication app;
        EXPECT_EQ(mosaic::Application::getInstance(), &app);
    }
    EXPECT_EQ(mosaic::Application::getInstance(), nullptr);
}

TEST(Application, LanguageCodeIsTheTwoLetterLanguagePart) {
    TestApplication app;
    const struct {
        const char* lang;
        const char* code;
        mosaic::LanguageType language;
    } cases[] = {
        {"de_DE.UTF-8", "de", mosaic::LanguageType::GERMAN},
        {"pt_BR", "pt", mosaic::LanguageType::PORTUGUESE},
        {"fil_PH", "fi", mosaic::LanguageType::ENGLISH},  // cut to two letters; "fil" itself is unknown
        {"C", "en", mosaic::LanguageType::ENGLISH},
    };
    // These variables outrank LANG in the usual locale lookup, so a value inherited from the shell
    // would hide the one set below.
    unsetenv("LANGUAGE");
    unsetenv("LC_ALL");
    unsetenv("LC_MESSAGES");
    for (const auto& c : cases) {
        setenv("LANG", c.lang, 1);
        const char* code = app.preferredLanguageCode();
        // This compares characters, while the next line compares the two addresses. A caller that
        // wants to keep a code past the next call has to copy it.
        EXPECT_STREQ(code, c.code) << c.lang;
        EXPECT_EQ(app.preferredLanguageCode(), code) << "one buffer, overwritten by every call";
        EXPECT_EQ(app.preferredLanguage(), c.language) << c.lang;
    }
}

TEST(Application, PlatformIsAPadOnlyOnATabletScreen) {
    TestApplication app;
    auto screen = std::make_shared<kit::FixedScreen>();
    kit::installScreen(screen);
    EXPECT_EQ(app.devicePlatform(), 4);
    // The test shares the installed screen, so changing it here shows that the platform is worked
    // out again at the next call and not remembered.
    screen->deviceIdiom = kit::DeviceIdiom::Pad;
    EXPECT_EQ(app.devicePlatform(), 5);
    kit::installScreen(nullptr);
}

TEST(Application, OpensOnlyWebAndMailAddresses) {
    TestApplication app;
    auto opener = std::make_shared<kit::RecordingUrlOpener>();
    kit::installUrlOpener(opener);
    EXPECT_TRUE(app.openExternalUrl("https://example.org/privacy"));
    EXPECT_FALSE(app.openExternalUrl("file:///home"));
    // The refused file address must not have reached the opener either.
    EXPECT_EQ(opener->opened, (std::vector<std::string>{"https://example.org/privacy"}));
    kit::installUrlOpener(nullptr);
}

TEST(Application, BundleWithoutInfoListHasAnEmptyVersion) {
    TestApplication app;
    EXPECT_EQ(app.bundleVersion(), "");
}

}  // namespace
