// The user's preferred language, as a locale identifier ("de_DE", "pt-BR",
// "fr"): the first of LANGUAGE's list, else LC_ALL, LC_MESSAGES or LANG,
// with any encoding or modifier removed. "en" when none is set or the
// setting is the neutral "C" or "POSIX" locale. Safe from any thread.
#pragma once

#include <string>

namespace kit {

std::string preferredLanguageIdentifier();

}  // namespace kit
