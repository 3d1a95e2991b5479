// The links of the game's web pages as their files give them, for the
// programs and tests that click them and check where each leads: the mouse
// run, its test and the terms pages' tests. Header only.
#pragma once

#include <string>
#include <vector>

namespace pagelinks {

// Every link's address (each href), in the order they stand in the page.
inline std::vector<std::string> linksInPage(const std::string& html) {
    std::vector<std::string> links;
    const std::string key = "href=\"";
    for (size_t at = html.find(key); at != std::string::npos; at = html.find(key, at)) {
        at += key.size();
        const size_t end = html.find('"', at);
        if (end == std::string::npos) break;
        links.push_back(html.substr(at, end - at));
        at = end;
    }
    return links;
}

// The addresses the More Apps page asks the game to open: its links of the
// page's interface scheme but the way back, without the scheme.
inline std::vector<std::string> moreAppsAddresses(const std::string& html) {
    const std::string scheme = "mosaicjs:";
    std::vector<std::string> addresses;
    for (const std::string& link : linksInPage(html)) {
        if (link.compare(0, scheme.size(), scheme) == 0 && link != scheme + "back") {
            addresses.push_back(link.substr(scheme.size()));
        }
    }
    return addresses;
}

}  // namespace pagelinks
