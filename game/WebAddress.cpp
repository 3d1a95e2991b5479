#include "game/WebAddress.h"

#include <strings.h>

#include "core/Log.h"
#include "kit/UrlOpener.h"
#include "platform/Application.h"

bool isWebAddress(const std::string& link) {
    const size_t colon = link.find(':');
    if (colon == std::string::npos || link.compare(colon, 3, "://") != 0) return false;
    const std::string scheme = link.substr(0, colon);
    return strcasecmp(scheme.c_str(), "http") == 0 || strcasecmp(scheme.c_str(), "https") == 0;
}

void openInBrowser(const std::string& url) {
    bool opened = false;
    if (mosaic::Application* application = mosaic::Application::getInstance()) {
        opened = application->openExternalUrl(url);
    } else {
        opened = kit::currentUrlOpener()->open(url);
    }
    if (!opened) mosaic::log("openInBrowser error: %s could not be opened", url.c_str());
}
