// The one rule by which the game lets a link leave for the browser: the
// scheme http or https in any case, then "://". And how a page's own load is
// told from a link: the same address however its characters are escaped.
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

TEST(WebAddress, AnAddressIsTheSameWhateverItsEscapesOrFragment) {
    const struct {
        const char* a;
        const char* b;
        bool same;
    } cases[] = {
        {"file:///games/pages/terms.html", "file:///games/pages/terms.html", true},
        {"file:///My Games/pages/terms.html", "file:///My%20Games/pages/terms.html", true},
        {"file:///Spiele/%C3%BCber.html", "file:///Spiele/\xc3\xbc" "ber.html", true},
        {"file:///games/pages/terms.html#section-3", "file:///games/pages/terms.html", true},
        {"file:///games/pages/terms.html", "file:///games/pages/consent.html", false},
        {"file:///games/pages/terms.html", "https://vantorel.example/privacy", false},
        {"file:///games/pages/terms.html?x=1", "file:///games/pages/terms.html", false},
        {"file:///a%2", "file:///a%2", true},  // a cut escape is kept as it stands
        {"file:///a%zz", "file:///a%25zz", true},
        {"", "", true},
    };
    for (const auto& c : cases) EXPECT_EQ(isSameAddress(c.a, c.b), c.same) << c.a << " / " << c.b;
}

}  // namespace
