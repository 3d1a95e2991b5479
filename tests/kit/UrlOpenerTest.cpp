// Which addresses may be opened outside the application, the recording
// opener, and the preferred language taken from the environment.
#include "kit/UrlOpener.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "kit/Locale.h"

namespace {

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
    opener.succeed = false;
    EXPECT_FALSE(opener.open("mailto:a@example.org"));
    EXPECT_EQ(opener.opened, (std::vector<std::string>{"https://example.org", "mailto:a@example.org"}));
}

TEST(Locale, PreferredLanguageComesFromTheEnvironment) {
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
    for (const auto& c : cases) {
        for (auto [name, value] : {std::pair{"LANGUAGE", c.language}, {"LC_ALL", c.lcAll}, {"LANG", c.lang}}) {
            if (value) {
                setenv(name, value, 1);
            } else {
                unsetenv(name);
            }
        }
        unsetenv("LC_MESSAGES");
        EXPECT_EQ(kit::preferredLanguageIdentifier(), c.expected) << (c.lang ? c.lang : "(no LANG)");
    }
}

}  // namespace
