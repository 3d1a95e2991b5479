// Text put inside the JSON parameter templates of analytics events and
// engagement requests. Anything inserted into a template's string literal
// goes through jsonEscape, so a quote or backslash in an answer or a server
// text stays part of its value instead of ending it. Any thread.
#pragma once

#include <string>

// The text as the inside of a JSON string literal (without the quotes):
// quote, backslash and control characters escaped, everything else as is.
std::string jsonEscape(const std::string& text);
