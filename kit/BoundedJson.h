// JSON text that comes from outside the program (engagement answers, push
// payloads, game parameters, the level data): parsed without recursion,
// refused when it is larger or nested deeper than the caller allows or finds
// no memory, and written back out without recursion. A text nested a hundred
// thousand deep costs heap, never the stack. Any thread.
#pragma once

#include <cstddef>
#include <string>

#include <rapidjson/document.h>

namespace kit {

// The library writes through whatever its allocator hands back, null
// included; this one throws std::bad_alloc instead, which the parse and the
// writer below catch, so that a text that finds no memory is refused rather
// than written through a null pointer.
class JsonAllocator {
public:
    static const bool kNeedFree = true;
    void* Malloc(std::size_t size);
    void* Realloc(void* block, std::size_t oldSize, std::size_t newSize);
    static void Free(void* block);
};

// A parsed text and its values. Read them only: anything that allocates
// after the parse (AddMember, CopyFrom) would throw where it finds no memory.
using JsonDocument =
    rapidjson::GenericDocument<rapidjson::UTF8<>, rapidjson::MemoryPoolAllocator<JsonAllocator>, JsonAllocator>;
using JsonValue = JsonDocument::ValueType;

struct JsonLimits {
    // Far above any message the game exchanges, far below what could hurt.
    static constexpr std::size_t kMessageBytes = 64 * 1024;
    // Objects and arrays inside one another; the game's deepest is three.
    static constexpr unsigned kMessageDepth = 32;

    std::size_t maxBytes = kMessageBytes;
    unsigned maxDepth = kMessageDepth;
};

// Parses the whole text into the document. False when it is longer than
// maxBytes, nests objects and arrays deeper than maxDepth, is not JSON or
// finds no memory ("out of memory"); the document is then null and *error
// (when given) says why in a few words, for the caller's log line.
bool parseBoundedJson(const std::string& text, JsonDocument* document, std::string* error = nullptr,
                      JsonLimits limits = JsonLimits());

// The value as compact JSON text, written with a stack of its own rather
// than the library's recursive Accept; empty, with a log line, when there is
// no memory for it.
std::string compactJson(const JsonValue& value);

}  // namespace kit
