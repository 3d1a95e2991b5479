/*
 * Sorts links by scheme, compares addresses in a decoded form, and hands an address to the
 * browser; openInBrowser() does not call isWebAddress(), so that test is up to the caller.
 */
#include "game/WebAddress.h"

#include <strings.h>

#include "core/Log.h"
#include "kit/UrlOpener.h"
#include "platform/Application.h"

bool isWebAddress(const std::string& link) {
    const size_t colon = link.find(':');
    // Only the first colon counts, so "mailto:a" stops here.
    if (colon == std::string::npos || link.compare(colon, 3, "://") != 0) return false;
    const std::string scheme = link.substr(0, colon);
    return strcasecmp(scheme.c_str(), "http") == 0 || strcasecmp(scheme.c_str(), "https") == 0;
}

namespace {

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The address without its fragment, each "%XX" read as the byte it stands
// for; a "%" that starts no escape stays as it is.
std::string unescapedAddress(const std::string& address) {
    // Without a "#", find() gives npos and substr() keeps the whole address.
    const std::string kept = address.substr(0, address.find('#'));
    std::string out;
    for (size_t i = 0; i < kept.size(); ++i) {
        // Both digits must lie inside the text: "%41" becomes 4 * 16 + 1 = 65, "A", while in "a%2"
        // i + 2 equals the size 3 and the "%" is kept.
        const int high = kept[i] == '%' && i + 2 < kept.size() ? hexValue(kept[i + 1]) : -1;
        const int low = high >= 0 ? hexValue(kept[i + 2]) : -1;
        if (low >= 0) {
            out += char(high * 16 + low);
            i += 2;
        } else {
            out += kept[i];
        }
    }
    return out;
}

}  // namespace

bool isSameAddress(const std::string& a, const std::string& b) { return unescapedAddress(a) == unescapedAddress(b); }

void openInBrowser(const std::string& url) {
    bool opened = false;
    if (mosaic::Application* application = mosaic::Application::getInstance()) {
        opened = application->openExternalUrl(url);
    } else {
        opened = kit::currentUrlOpener()->open(url);
    }
    if (!opened) mosaic::log("openInBrowser error: %s could not be opened", url.c_str());
}
