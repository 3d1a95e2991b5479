#include "game/WebAddress.h"

#include <strings.h>

bool isWebAddress(const std::string& link) {
    const size_t colon = link.find(':');
    if (colon == std::string::npos || link.compare(colon, 3, "://") != 0) return false;
    const std::string scheme = link.substr(0, colon);
    return strcasecmp(scheme.c_str(), "http") == 0 || strcasecmp(scheme.c_str(), "https") == 0;
}
