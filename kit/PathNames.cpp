// A walk over the "/"-separated steps of a name, counting depth; the
// characters of a plain file name.
#include "kit/PathNames.h"

namespace kit {

std::string withTrailingSlash(const std::string& path) {
    // The empty test comes first because back() on an empty string is undefined.
    return path.empty() || path.back() == '/' ? path : path + "/";
}

bool staysInsideFolder(const std::string& name) {
    if (name.empty()) {
        return true;
    }
    if (name[0] == '/') {
        return false;
    }
    int depth = 0;
    size_t start = 0;
    // After a final "/" one more round sees an empty step, which counts as nothing, as doubled
    // slashes do.
    while (start <= name.size()) {
        size_t end = name.find('/', start);
        if (end == std::string::npos) {
            end = name.size();
        }
        const size_t length = end - start;
        if (length == 2 && name.compare(start, 2, "..") == 0) {
            // For "a/../../b" the depth goes 1, 0, -1 and the walk stops there; a later step down
            // cannot make up for it.
            if (--depth < 0) {
                return false;
            }
        } else if (length > 0 && !(length == 1 && name[start] == '.')) {
            ++depth;
        }
        start = end + 1;
    }
    return true;
}

bool isPlainFileName(const std::string& name) {
    if (name.empty() || name.size() > 128 || name[0] == '.' || name.find("..") != std::string::npos) {
        return false;
    }
    // Explicit ranges do not depend on the locale; "/" and every byte outside ASCII are refused.
    for (char c : name) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                           c == '.' || c == '-';
        if (!plain) {
            return false;
        }
    }
    return true;
}

}  // namespace kit
