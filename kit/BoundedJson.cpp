// Outside JSON parsed under a size and depth bound and written back with a
// stack of its own, every allocation checked.
#include "kit/BoundedJson.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <vector>

#include <rapidjson/encodedstream.h>
#include <rapidjson/error/en.h>
#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "kit/MemoryShortage.h"

namespace kit {

void* JsonAllocator::Malloc(std::size_t size) {
    if (size == 0) return nullptr;
    void* block = std::malloc(size);
    if (!block) throw std::bad_alloc();
    return block;
}

void* JsonAllocator::Realloc(void* block, std::size_t, std::size_t newSize) {
    if (newSize == 0) {
        std::free(block);
        return nullptr;
    }
    // On failure the block stays its owner's, which frees it.
    void* grown = std::realloc(block, newSize);
    if (!grown) throw std::bad_alloc();
    return grown;
}

void JsonAllocator::Free(void* block) { std::free(block); }

namespace {

using JsonBuffer = rapidjson::GenericStringBuffer<rapidjson::UTF8<>, JsonAllocator>;
using JsonWriter = rapidjson::Writer<JsonBuffer, rapidjson::UTF8<>, rapidjson::UTF8<>, JsonAllocator>;

// Hands the reader's events on to the document, counting the objects and
// arrays open at once; past the limit it stops the parse.
class DepthLimitedHandler {
public:
    DepthLimitedHandler(JsonDocument& document, unsigned maxDepth)
        : _document(document), _maxDepth(maxDepth) {}

    bool tooDeep() const { return _tooDeep; }

    bool Null() { return _document.Null(); }
    bool Bool(bool value) { return _document.Bool(value); }
    bool Int(int value) { return _document.Int(value); }
    bool Uint(unsigned value) { return _document.Uint(value); }
    bool Int64(int64_t value) { return _document.Int64(value); }
    bool Uint64(uint64_t value) { return _document.Uint64(value); }
    bool Double(double value) { return _document.Double(value); }
    bool RawNumber(const char* text, rapidjson::SizeType length, bool copy) {
        return _document.RawNumber(text, length, copy);
    }
    bool String(const char* text, rapidjson::SizeType length, bool copy) {
        return _document.String(text, length, copy);
    }
    bool Key(const char* text, rapidjson::SizeType length, bool copy) { return _document.Key(text, length, copy); }
    bool StartObject() { return enter() && _document.StartObject(); }
    bool EndObject(rapidjson::SizeType members) {
        --_depth;
        return _document.EndObject(members);
    }
    bool StartArray() { return enter() && _document.StartArray(); }
    bool EndArray(rapidjson::SizeType elements) {
        --_depth;
        return _document.EndArray(elements);
    }

private:
    bool enter() {
        if (++_depth <= _maxDepth) return true;
        _tooDeep = true;
        return false;
    }

    JsonDocument& _document;
    unsigned _maxDepth;
    unsigned _depth = 0;
    bool _tooDeep = false;
};

void writeScalar(const JsonValue& value, JsonWriter& writer) {
    // The number kinds in the order the library's own Accept tries them.
    if (value.IsNull()) {
        writer.Null();
    } else if (value.IsBool()) {
        writer.Bool(value.GetBool());
    } else if (value.IsString()) {
        writer.String(value.GetString(), value.GetStringLength());
    } else if (value.IsDouble()) {
        writer.Double(value.GetDouble());
    } else if (value.IsInt()) {
        writer.Int(value.GetInt());
    } else if (value.IsUint()) {
        writer.Uint(value.GetUint());
    } else if (value.IsInt64()) {
        writer.Int64(value.GetInt64());
    } else {
        writer.Uint64(value.GetUint64());
    }
}

}  // namespace

bool parseBoundedJson(const std::string& text, JsonDocument* document, std::string* error, JsonLimits limits) {
    document->SetNull();
    if (text.size() > limits.maxBytes) {
        if (error) *error = "longer than " + std::to_string(limits.maxBytes) + " bytes";
        return false;
    }
    DepthLimitedHandler handler(*document, limits.maxDepth);
    rapidjson::ParseResult result;
    // The iterative reader keeps its own stack on the heap; the handler
    // bounds what it builds.
    auto generate = [&](JsonDocument&) {
        rapidjson::MemoryStream bytes(text.data(), text.size());
        rapidjson::EncodedInputStream<rapidjson::UTF8<>, rapidjson::MemoryStream> input(bytes);
        rapidjson::GenericReader<rapidjson::UTF8<>, rapidjson::UTF8<>, JsonAllocator> reader;
        result = reader.Parse<rapidjson::kParseIterativeFlag>(input, handler);
        return !result.IsError();
    };
    bool outOfMemory = false;
    try {
        // Populate empties the document's stack on the way out, whichever
        // way that is; the values half-built in its pool need no freeing.
        document->Populate(generate);
    } catch (const std::bad_alloc&) {
        outOfMemory = true;
        noteMemoryShortage();
    }
    if (!outOfMemory && !result.IsError()) return true;
    document->SetNull();
    if (error) {
        if (outOfMemory) {
            *error = "out of memory";
        } else if (handler.tooDeep()) {
            *error = "nested deeper than " + std::to_string(limits.maxDepth) + " levels";
        } else {
            *error = std::string(rapidjson::GetParseError_En(result.Code())) + " (offset " +
                     std::to_string(result.Offset()) + ")";
        }
    }
    return false;
}

namespace {

// compactJson's work; throws std::bad_alloc when it finds no memory.
std::string writeCompact(const JsonValue& value) {
    JsonBuffer buffer;
    JsonWriter writer(buffer);
    // One entry per open object or array: which of its members or elements
    // comes next.
    struct Open {
        const JsonValue* container;
        rapidjson::SizeType next;
    };
    std::vector<Open> open;
    auto begin = [&](const JsonValue& item) {
        if (item.IsObject()) {
            writer.StartObject();
            open.push_back({&item, 0});
        } else if (item.IsArray()) {
            writer.StartArray();
            open.push_back({&item, 0});
        } else {
            writeScalar(item, writer);
        }
    };
    begin(value);
    while (!open.empty()) {
        const JsonValue& container = *open.back().container;
        const rapidjson::SizeType index = open.back().next++;
        if (container.IsObject()) {
            if (index == container.MemberCount()) {
                writer.EndObject(index);
                open.pop_back();
                continue;
            }
            const auto& member = container.MemberBegin()[index];
            writer.Key(member.name.GetString(), member.name.GetStringLength());
            begin(member.value);
        } else {
            if (index == container.Size()) {
                writer.EndArray(index);
                open.pop_back();
                continue;
            }
            begin(container[index]);
        }
    }
    return std::string(buffer.GetString(), buffer.GetSize());
}

}  // namespace

std::string compactJson(const JsonValue& value) {
    try {
        return writeCompact(value);
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "kit::compactJson: no memory for the text\n");
        return std::string();
    }
}

}  // namespace kit
