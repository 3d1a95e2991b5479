// The one rule by which the game lets a link leave for the browser: the
// scheme http or https in any case, then "://".
#include <gtest/gtest.h>

#include "game/WebAddress.h"

namespace {

TEST(WebAddress, OnlyHttpAndHttpsSchemesFollowedBySlashesAreWebAddresses) {
    const struct {
        const char* link;
        bool web;
    } cases[] = {
        {"http://example.org/", true},
        {"https://example.org/a?b=1", true},
        {"HTTPS://Example.org/", true},         // schemes are case-insensitive
        {"Http://example.org/", true},
        {"https://vantorel.example/privacy", true},
        {"http:example.org", false},            // no "//": not an address
        {"http:/example.org", false},
        {"https:", false},
        {"http", false},
        {"httpx://example.org/", false},        // a scheme merely starting with http
        {"https-evil://x", false},
        {"https-evil:x", false},
        {"xhttp://example.org/", false},
        {" http://example.org/", false},        // nothing before the scheme
        {"://example.org", false},
        {"javascript:alert(1)", false},
        {"file:///etc/passwd", false},
        {"mailto:help@example.org", false},
        {"vtl://share", false},                 // the game's deep links stay in the game
        {"vantorel://hint", false},
        {"mosaicjs:accept", false},
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(isWebAddress(c.link), c.web) << '"' << c.link << '"';
}

}  // namespace
