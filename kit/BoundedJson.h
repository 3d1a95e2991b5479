// JSON text that comes from outside the program (engagement answers, push
// payloads, game parameters, the level data): parsed without recursion,
// refused when it is larger or nested deeper than the caller allows, and
// written back out without recursion. A text nested a hundred thousand
// deep costs heap, never the stack. Any thread.
#pragma once

#include <cstddef>
#include <string>

#include <rapidjson/document.h>

namespace kit {

struct JsonLimits {
    // Far above any message the game exchanges, far below what could hurt.
    static constexpr std::size_t kMessageBytes = 64 * 1024;
    // Objects and arrays inside one another; the game's deepest is three.
    static constexpr unsigned kMessageDepth = 32;

    std::size_t maxBytes = kMessageBytes;
    unsigned maxDepth = kMessageDepth;
};

// Parses the whole text into the document. False when it is longer than
// maxBytes, nests objects and arrays deeper than maxDepth or is not JSON;
// the document is then null and *error (when given) says why in a few
// words, for the caller's log line.
bool parseBoundedJson(const std::string& text, rapidjson::Document* document, std::string* error = nullptr,
                      JsonLimits limits = JsonLimits());

// The value as compact JSON text, written with a stack of its own rather
// than the library's recursive Accept.
std::string compactJson(const rapidjson::Value& value);

}  // namespace kit
