// The preferred language from the environment.
#include "kit/Locale.h"

#include <cstdlib>

namespace kit {

namespace {

// "de_DE.UTF-8@euro" -> "de_DE"; empty for the neutral locales.
std::string identifierOf(std::string value) {
    value = value.substr(0, value.find_first_of(".@"));
    if (value == "C" || value == "POSIX") {
        return {};
    }
    return value;
}

}  // namespace

std::string preferredLanguageIdentifier() {
    std::string locale;
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (value && *value) {
            locale = identifierOf(value);
            break;
        }
    }
    if (locale.empty()) {
        return "en";
    }
    // As gettext does, LANGUAGE's list counts only beside a real locale.
    if (const char* list = std::getenv("LANGUAGE")) {
        const std::string languages = list;
        const std::string first = identifierOf(languages.substr(0, languages.find(':')));
        if (!first.empty()) {
            return first;
        }
    }
    return locale;
}

}  // namespace kit
