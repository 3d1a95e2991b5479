// Property lists: the tree, the XML form (tinyxml2), the binary form, and the
// mapping to engine values.
#include "platform/PropertyList.h"

#include <tinyxml2.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <limits>

#include "core/Base64Utils.h"
#include "core/Log.h"
#include "core/StringUtils.h"

namespace mosaic {

namespace {

// Nesting deeper than this is not a property list anyone writes; the limit
// keeps a hostile file, or a hostile value tree being written, from
// exhausting the stack. The root is at depth 0. Both readers and both
// writers hold to the same limit, so what is written reads back. It sits
// below tinyxml2's own element-depth limit, which counts the document, the
// plist element and the text inside a leaf as well.
constexpr int kMaxDepth = TINYXML2_MAX_ELEMENT_DEPTH - 4;
// Objects a binary file may expand to. Objects can be shared, so a small file
// could otherwise describe an enormous tree.
constexpr size_t kMaxObjects = 1 << 18;
// Seconds from 1970-01-01 to 2001-01-01, the epoch of property-list dates.
constexpr double kDateEpochOffset = 978307200.0;

// --- Text checks ---

bool isXmlCharacter(char32_t c) {
    // The characters XML 1.0 allows: tab, line feed and carriage return are the only ones below
    // 0x20, and surrogates, 0xFFFE and 0xFFFF are left out. Escaping would not help the others, as
    // XML 1.0 forbids them as character references too.
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
           (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

// Tests a text before writeXmlElement prints it: it must decode as UTF-8 and hold only characters
// XML can carry. The binary writer needs just the first half and does not call this.
bool isXmlText(const std::string& text) {
    std::u32string decoded;
    if (!StringUtils::UTF8ToUTF32(text, decoded)) {
        return false;
    }
    for (char32_t c : decoded) {
        if (!isXmlCharacter(c)) {
            return false;
        }
    }
    return true;
}

bool isAscii(const std::string& text) {
    // The bytes are taken as unsigned: where char is signed, a byte such as 0xE9 would be negative
    // and never reach 0x80.
    for (unsigned char c : text) {
        if (c >= 0x80) {
            return false;
        }
    }
    return true;
}

// Latin-1 codes equal the first 256 Unicode code points, so a byte from 0x80 up becomes exactly
// two UTF-8 bytes: 0xE9 gives 0xC0 | 3 = 0xC3 and 0x80 | 0x29 = 0xA9.
std::string latin1ToUtf8(const unsigned char* bytes, size_t size) {
    std::string out;
    out.reserve(size);
    for (size_t i = 0; i < size; ++i) {
        if (bytes[i] < 0x80) {
            out += static_cast<char>(bytes[i]);
        } else {
            out += static_cast<char>(0xC0 | (bytes[i] >> 6));
            out += static_cast<char>(0x80 | (bytes[i] & 0x3F));
        }
    }
    return out;
}

std::string base64Encode(const std::string& bytes) {
    static const char alphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    size_t i = 0;
    // The bound is written as i + 2 < size because size - 2 would wrap around for texts shorter
    // than two bytes.
    for (; i + 2 < bytes.size(); i += 3) {
        const unsigned group = (static_cast<unsigned char>(bytes[i]) << 16) |
                               (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                               static_cast<unsigned char>(bytes[i + 2]);
        out += alphabet[(group >> 18) & 63];
        out += alphabet[(group >> 12) & 63];
        out += alphabet[(group >> 6) & 63];
        out += alphabet[group & 63];
    }
    if (i < bytes.size()) {
        // One or two bytes are left over, padded with zero bits and filled up with "=" to four
        // characters. "Ma" makes the group 0x4D6100, whose sextets 19, 22 and 4 give "TWE=".
        const bool two = i + 1 < bytes.size();
        const unsigned group = (static_cast<unsigned char>(bytes[i]) << 16) |
                               (two ? static_cast<unsigned char>(bytes[i + 1]) << 8 : 0);
        out += alphabet[(group >> 18) & 63];
        out += alphabet[(group >> 12) & 63];
        out += two ? alphabet[(group >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

// Whether some node lies deeper than kMaxDepth. The walk itself stops one
// level past the limit, so a tree of any depth is answered without
// recursing through all of it.
bool tooDeep(const PropertyList& node, int depth) {
    if (depth > kMaxDepth) {
        return true;
    }
    if (node.getType() == PropertyList::Type::Array) {
        for (const PropertyList& item : node.getArray()) {
            if (tooDeep(item, depth + 1)) {
                return true;
            }
        }
    } else if (node.getType() == PropertyList::Type::Dictionary) {
        for (const auto& entry : node.getDictionary()) {
            if (tooDeep(entry.second, depth + 1)) {
                return true;
            }
        }
    }
    return false;
}

// --- XML form ---

// The text of an element read whole: tinyxml2 gives a comment or a CDATA
// section its own node, and GetText returns only the first text node.
std::string elementText(const tinyxml2::XMLElement* element) {
    std::string text;
    for (const tinyxml2::XMLNode* child = element->FirstChild(); child;
         child = child->NextSibling()) {
        if (const tinyxml2::XMLText* part = child->ToText()) {
            text += part->Value();
        }
    }
    return text;
}

// Decimal, or hexadecimal after "0x"; never octal, so "010" is ten.
bool parseXmlInteger(const std::string& whole, int64_t& out) {
    const char* text = whole.c_str();
    const char* digits = text;
    // strtoll skips white space and a sign by itself; this walk only finds where the digits start,
    // so that the base can be chosen from a "0x" there.
    while (*digits == ' ' || *digits == '\t' || *digits == '\n' || *digits == '\r') {
        ++digits;
    }
    if (*digits == '-' || *digits == '+') {
        ++digits;
    }
    const int base = digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X') ? 16 : 10;
    char* end = nullptr;
    errno = 0;
    // A value above the signed range makes strtoll return its maximum with ERANGE, and the text is
    // read again as unsigned: 18446744073709551615 is stored as -1, the same 64 bits. Below the
    // signed range the result is negative, ERANGE stays and the text is refused, as it is when the
    // unsigned reading overflows as well.
    const long long value = std::strtoll(text, &end, base);
    if (end != text && errno == ERANGE && value > 0) {
        // Above the signed range: keep the bits of an unsigned 64-bit value.
        errno = 0;
        out = static_cast<int64_t>(std::strtoull(text, &end, base));
    } else {
        out = value;
    }
    if (end == text || errno == ERANGE) {
        return false;
    }
    while (*end == ' ' || *end == '\t' || *end == '\n' || *end == '\r') {
        ++end;
    }
    // Only white space may follow the number, so "12abc" is refused, although strtoll was content
    // with the 12.
    return *end == '\0';
}

bool parseXmlDate(const std::string& text, double& out) {
    int year, month, day, hour, minute, second;
    char zone = 0;
    // All seven conversions have to succeed, the last being the zone letter, so a date without its
    // "Z" is refused.
    if (std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%c", &year, &month, &day, &hour,
                             &minute, &second, &zone) != 7 ||
        zone != 'Z') {
        return false;
    }
    std::tm parts{};
    parts.tm_year = year - 1900;
    parts.tm_mon = month - 1;
    parts.tm_mday = day;
    parts.tm_hour = hour;
    parts.tm_min = minute;
    parts.tm_sec = second;
    // timegm reads the parts as UTC, whatever time zone the device is set to. 2001-01-01T00:00:00Z
    // is 978307200 seconds after 1970 and therefore becomes 0.
    out = static_cast<double>(timegm(&parts)) - kDateEpochOffset;
    return true;
}

// Converts one element and, by recursion, those inside it. The first element that cannot be read
// makes every level above return false, and out may then be half filled, so callers must not use
// it.
bool parseXmlElement(const tinyxml2::XMLElement* element, int depth, PropertyList& out) {
    if (depth > kMaxDepth) {
        return false;
    }
    const char* name = element->Name();
    if (std::strcmp(name, "dict") == 0) {
        out = PropertyList::makeDictionary();
        for (const tinyxml2::XMLElement* key = element->FirstChildElement(); key;
             key = key->NextSiblingElement()) {
            const tinyxml2::XMLElement* value = key->NextSiblingElement();
            // Children come in pairs of a key and its value. A child that is not a key where one
            // is due, or a last key without a value, makes the whole dictionary malformed.
            if (std::strcmp(key->Name(), "key") != 0 || !value) {
                return false;
            }
            PropertyList item;
            if (!parseXmlElement(value, depth + 1, item)) {
                return false;
            }
            // A repeated key: the later value wins.
            out.getDictionary()[elementText(key)] = std::move(item);
            // Steps onto the value, and the loop's own step then moves past it to the next key.
            key = value;
        }
        return true;
    }
    if (std::strcmp(name, "array") == 0) {
        out = PropertyList::makeArray();
        for (const tinyxml2::XMLElement* child = element->FirstChildElement(); child;
             child = child->NextSiblingElement()) {
            PropertyList item;
            if (!parseXmlElement(child, depth + 1, item)) {
                return false;
            }
            out.getArray().push_back(std::move(item));
        }
        return true;
    }
    if (std::strcmp(name, "string") == 0) {
        out = PropertyList::makeString(elementText(element));
        return true;
    }
    if (std::strcmp(name, "true") == 0 || std::strcmp(name, "false") == 0) {
        // The element's name is the value, and its first letter is enough to tell the two names
        // apart.
        out = PropertyList::makeBoolean(name[0] == 't');
        return true;
    }
    if (std::strcmp(name, "integer") == 0) {
        int64_t value = 0;
        if (!parseXmlInteger(elementText(element), value)) {
            return false;
        }
        out = PropertyList::makeInteger(value);
        return true;
    }
    if (std::strcmp(name, "real") == 0) {
        const std::string text = elementText(element);
        char* end = nullptr;
        const double value = std::strtod(text.c_str(), &end);
        if (end == text.c_str()) {
            return false;
        }
        out = PropertyList::makeReal(value);
        return true;
    }
    if (std::strcmp(name, "data") == 0) {
        const std::string encoded = elementText(element);
        unsigned char* decoded = nullptr;
        const int length = Base64Utils::decode(reinterpret_cast<const unsigned char*>(encoded.data()),
                                               static_cast<unsigned int>(encoded.size()), &decoded);
        if (!decoded) {
            return false;
        }
        // Copies the decoded bytes into the node. The buffer that decode handed over is this
        // function's to free, which has to wait until the copy is made.
        out = PropertyList::makeData(std::string(reinterpret_cast<char*>(decoded),
                                                 static_cast<size_t>(length)));
        std::free(decoded);
        return true;
    }
    if (std::strcmp(name, "date") == 0) {
        double seconds = 0.0;
        if (!parseXmlDate(elementText(element), seconds)) {
            return false;
        }
        out = PropertyList::makeDate(seconds);
        return true;
    }
    return false;
}

bool parseXml(const char* bytes, size_t size, PropertyList& out) {
    // White space is preserved so that a string keeps its leading and trailing blanks. Numbers
    // written with blanks or line breaks around them still parse, because their readers skip
    // leading white space themselves.
    tinyxml2::XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
    if (document.Parse(bytes, size) != tinyxml2::XML_SUCCESS) {
        log("PropertyList::parse: not a property list: %s", document.ErrorStr());
        return false;
    }
    const tinyxml2::XMLElement* root = document.RootElement();
    // The plist wrapper is optional: a document whose root is already a dict or another value
    // element is read too. Inside the wrapper only the first element counts, and an empty wrapper
    // leaves root null, which is reported as malformed.
    if (root && std::strcmp(root->Name(), "plist") == 0) {
        root = root->FirstChildElement();
    }
    if (!root || !parseXmlElement(root, 0, out)) {
        log("PropertyList::parse: malformed XML property list");
        return false;
    }
    return true;
}

// Nine significant digits identify every float and seventeen every double, so the number reads
// back unchanged. A float 0.1 is written as 0.100000001; printed with seventeen digits it would
// show the noise of its widening to double. The longest result, such as -1.7976931348623157e+308,
// fits the buffer easily.
std::string formatReal(double value, bool singlePrecision) {
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, singlePrecision ? "%.9g" : "%.17g", value);
    return buffer;
}

std::string formatDate(double seconds) {
    // The XML form has whole seconds only, so a fraction is lost here, unlike in the binary form.
    // Rounding down instead of toward zero keeps dates before 1970 in the second they belong to:
    // -0.5 becomes -1, not 0.
    const std::time_t time = static_cast<std::time_t>(std::floor(seconds + kDateEpochOffset));
    std::tm parts{};
    gmtime_r(&time, &parts);
    char buffer[32];
    std::strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%SZ", &parts);
    return buffer;
}

// Text as character data that any XML reader gives back unchanged. A reader
// turns a carriage return into a line feed, and tinyxml2 drops a text node
// of white space alone; character references survive both.
std::string escapeXmlText(const std::string& text) {
    // Blanks need references only when nothing else is in the text: " \n" is written as
    // "&#32;&#10;", while the blank in "a b" stays as it is.
    const bool onlySpace = !text.empty() && text.find_first_not_of(" \t\n\r") == std::string::npos;
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '\r':
                out += "&#13;";
                break;
            case ' ':
                out += onlySpace ? "&#32;" : " ";
                break;
            case '\t':
                out += onlySpace ? "&#9;" : "\t";
                break;
            case '\n':
                out += onlySpace ? "&#10;" : "\n";
                break;
            default:
                out += c;
                break;
        }
    }
    return out;
}

// tinyxml2's printer escapes every "&" of the text it is given, so escaped
// text goes through its protected writer instead.
class PropertyListPrinter : public tinyxml2::XMLPrinter {
public:
    void pushEscapedText(const std::string& text) {
        PushText("");  // closes the start tag and keeps the text on its line
        const std::string escaped = escapeXmlText(text);
        Write(escaped.data(), escaped.size());
    }
};

// Prints a node and everything below it. False means that a string or key cannot be carried by
// XML; elements are then left open in the printer, and toXml drops the whole output. The caller
// must have checked the depth, since nothing here limits the recursion.
bool writeXmlElement(const PropertyList& node, PropertyListPrinter& printer) {
    // Prints a leaf with its text. Numbers, dates and Base64 are plain ASCII, which is why only
    // strings and keys are tested with isXmlText beforehand.
    auto element = [&printer](const char* name, const std::string& text) {
        printer.OpenElement(name);
        printer.pushEscapedText(text);
        printer.CloseElement();
    };
    switch (node.getType()) {
        case PropertyList::Type::Boolean:
            printer.OpenElement(node.getBoolean() ? "true" : "false");
            printer.CloseElement();
            return true;
        case PropertyList::Type::Integer:
            element("integer", std::to_string(node.getInteger()));
            return true;
        case PropertyList::Type::Real:
            element("real", formatReal(node.getReal(), node.isSinglePrecision()));
            return true;
        case PropertyList::Type::String:
            if (!isXmlText(node.getString())) {
                return false;
            }
            element("string", node.getString());
            return true;
        case PropertyList::Type::Data:
            element("data", base64Encode(node.getString()));
            return true;
        case PropertyList::Type::Date:
            element("date", formatDate(node.getDate()));
            return true;
        case PropertyList::Type::Array:
            printer.OpenElement("array");
            for (const PropertyList& item : node.getArray()) {
                if (!writeXmlElement(item, printer)) {
                    return false;
                }
            }
            printer.CloseElement();
            return true;
        case PropertyList::Type::Dictionary:
            printer.OpenElement("dict");
            for (const auto& entry : node.getDictionary()) {
                if (!isXmlText(entry.first)) {
                    return false;
                }
                element("key", entry.first);
                if (!writeXmlElement(entry.second, printer)) {
                    return false;
                }
            }
            printer.CloseElement();
            return true;
    }
    return false;
}

// --- Binary form ---

constexpr char kBinaryMagic[] = "bplist00";
// The terminating null of the literal is not part of the magic.
constexpr size_t kMagicSize = 8;
// Five unused bytes, the sort version, the offset size and the reference size, then three 8-byte
// numbers: the object count, the root's index and the position of the offset table.
constexpr size_t kTrailerSize = 32;

// The width must not exceed 8, or the leading bytes are shifted out. The bytes 01 2C give 1 * 256
// + 44 = 300, whatever the byte order of the machine.
uint64_t readBigEndian(const unsigned char* bytes, size_t width) {
    uint64_t value = 0;
    for (size_t i = 0; i < width; ++i) {
        value = (value << 8) | bytes[i];
    }
    return value;
}

// Reads a file laid out as magic, objects, offset table and trailer. Objects name each other by
// index, the table turns an index into a position, and the trailer tells where the table is and
// how wide its entries are. The bytes are borrowed and must outlive the reader, but the nodes it
// makes hold copies. Sizes and positions from the file are checked before they are used to reach
// into the bytes.
class BinaryReader {
public:
    BinaryReader(const unsigned char* bytes, size_t size) : _bytes(bytes), _size(size) {}

    bool read(PropertyList& out) {
        if (_size < kMagicSize + kTrailerSize) {
            return false;
        }
        const unsigned char* trailer = _bytes + _size - kTrailerSize;
        _offsetSize = trailer[6];
        _refSize = trailer[7];
        _objectCount = readBigEndian(trailer + 8, 8);
        const uint64_t top = readBigEndian(trailer + 16, 8);
        _offsetTable = readBigEndian(trailer + 24, 8);
        const size_t tableRoom = _size - kTrailerSize;
        // The order matters: the sizes are proved non-zero before the division, and the table's
        // position is proved to be inside the file before the subtraction. Dividing the room
        // instead of multiplying the count avoids an overflow. An array holding one true takes 45
        // bytes: its table starts at 11, the trailer at 13, and (13 - 11) / 1 has room for exactly
        // its 2 objects.
        if (_offsetSize < 1 || _offsetSize > 8 || _refSize < 1 || _refSize > 8 ||
            _objectCount == 0 || top >= _objectCount || _offsetTable < kMagicSize ||
            _offsetTable > tableRoom || _objectCount > (tableRoom - _offsetTable) / _offsetSize) {
            return false;
        }
        // Sized only after the count has been checked against the table's room, so it cannot ask
        // for more entries than the file has bytes.
        _active.assign(static_cast<size_t>(_objectCount), false);
        return readObject(top, 0, out);
    }

private:
    // Whether length bytes from position lie before the offset table. Comparing with the remaining
    // room, not with position + length, keeps a huge length from wrapping around.
    bool fits(size_t position, uint64_t length) const {
        return position <= _offsetTable && length <= _offsetTable - position;
    }

    // The low half of a marker is the count itself up to 14; 15 says that an integer object with
    // the real count follows. The bytes 5F 10 14 are a string of 20 characters: 10 announces a
    // one-byte integer and 14 is its value. Position is moved past that integer, so that it points
    // at the contents.
    bool readCount(size_t& position, unsigned low, uint64_t& count) const {
        if (low != 0xF) {
            count = low;
            return true;
        }
        if (!fits(position, 1) || (_bytes[position] >> 4) != 0x1) {
            return false;
        }
        const size_t width = size_t{1} << (_bytes[position] & 0xF);
        if (width > 8 || !fits(position + 1, width)) {
            return false;
        }
        count = readBigEndian(_bytes + position + 1, width);
        position += 1 + width;
        return true;
    }

    bool readRefs(size_t position, uint64_t count, std::vector<uint64_t>& refs) const {
        // The first test keeps count * _refSize from overflowing, and both come before the resize,
        // so a false count cannot claim a large block of memory. The references themselves are
        // checked later, one by one, in readObject.
        if (count > _offsetTable / _refSize || !fits(position, count * _refSize)) {
            return false;
        }
        refs.resize(static_cast<size_t>(count));
        for (size_t i = 0; i < refs.size(); ++i) {
            refs[i] = readBigEndian(_bytes + position + i * _refSize, _refSize);
        }
        return true;
    }

    bool readObject(uint64_t ref, int depth, PropertyList& out) {
        // The range test comes first because _active is indexed with ref. An object still being
        // read further up means a cycle. _made counts visits, not distinct objects: something
        // shared by ten arrays is built and counted ten times, which is what limits the expanded
        // tree.
        if (ref >= _objectCount || depth > kMaxDepth || _active[ref] || ++_made > kMaxObjects) {
            return false;
        }
        // This entry lies inside the file because read checked the whole table against the object
        // count.
        const uint64_t offset =
            readBigEndian(_bytes + _offsetTable + ref * _offsetSize, _offsetSize);
        if (offset < kMagicSize || offset >= _offsetTable) {
            return false;
        }
        size_t position = static_cast<size_t>(offset);
        const unsigned marker = _bytes[position++];
        const unsigned low = marker & 0xF;
        switch (marker >> 4) {
            case 0x0:
                if (marker != 0x08 && marker != 0x09) {
                    return false;  // null and fill objects carry no value
                }
                out = PropertyList::makeBoolean(marker == 0x09);
                return true;
            case 0x1: {
                // The low half is the exponent of the width: 0 is one byte, 3 is eight.
                const size_t width = size_t{1} << low;
                if (width > 16 || !fits(position, width)) {
                    return false;
                }
                // A 16-byte integer keeps its low 64 bits.
                const size_t skip = width > 8 ? width - 8 : 0;
                // Integers of 1, 2 and 4 bytes are unsigned, and only the wider ones can be
                // negative: a single FF is 255, eight of them are -1. appendInteger relies on the
                // same rule.
                out = PropertyList::makeInteger(
                    static_cast<int64_t>(readBigEndian(_bytes + position + skip, width - skip)));
                return true;
            }
            case 0x2:
            case 0x3: {
                const bool isDate = (marker >> 4) == 0x3;
                // A date is an 8-byte double and nothing else, while a real may have 4 or 8 bytes.
                if ((isDate && low != 3) || (low != 2 && low != 3) ||
                    !fits(position, size_t{1} << low)) {
                    return false;
                }
                const uint64_t bits = readBigEndian(_bytes + position, size_t{1} << low);
                double value;
                if (low == 2) {
                    // The bits are narrowed to 32 before the copy so that float and integer have
                    // the same size; the copy then does not depend on the machine's byte order.
                    const uint32_t narrow = static_cast<uint32_t>(bits);
                    float single;
                    std::memcpy(&single, &narrow, sizeof single);
                    value = single;
                } else {
                    std::memcpy(&value, &bits, sizeof value);
                }
                // The flag remembers that the number was a float, so that it is written with four
                // bytes again and reaches the engine as a float.
                out = isDate ? PropertyList::makeDate(value)
                             : PropertyList::makeReal(value, low == 2);
                return true;
            }
            case 0x4:
            case 0x5:
            case 0x6: {
                uint64_t count = 0;
                if (!readCount(position, low, count)) {
                    return false;
                }
                const bool wide = (marker >> 4) == 0x6;
                // The count is in 16-bit units for a wide string and in bytes otherwise. Comparing
                // with half the table's position first keeps count * 2 from overflowing.
                if ((wide && count > _offsetTable / 2) || !fits(position, wide ? count * 2 : count)) {
                    return false;
                }
                const unsigned char* start = _bytes + position;
                const size_t length = static_cast<size_t>(count);
                if ((marker >> 4) == 0x4) {
                    out = PropertyList::makeData(
                        std::string(reinterpret_cast<const char*>(start), length));
                } else if (!wide) {
                    out = PropertyList::makeString(latin1ToUtf8(start, length));
                } else {
                    std::u16string units(length, u'\0');
                    for (size_t i = 0; i < length; ++i) {
                        units[i] = static_cast<char16_t>(readBigEndian(start + 2 * i, 2));
                    }
                    std::string text;
                    // Fails on units that do not form valid UTF-16, and the whole file is refused
                    // with them.
                    if (!StringUtils::UTF16ToUTF8(units, text)) {
                        return false;
                    }
                    out = PropertyList::makeString(std::move(text));
                }
                return true;
            }
            case 0xA:
            case 0xD: {
                const bool isDictionary = (marker >> 4) == 0xD;
                uint64_t count = 0;
                std::vector<uint64_t> refs;
                // A dictionary's count is its number of pairs, with two references for each. The
                // comparison with the table's position keeps the doubling from overflowing.
                if (!readCount(position, low, count) || count > _offsetTable ||
                    !readRefs(position, isDictionary ? count * 2 : count, refs)) {
                    return false;
                }
                // Marks containers only, since a leaf cannot lead back to itself. The mark is
                // taken off afterwards because the same object may legally appear again beside
                // this one; only an appearance inside itself is a cycle.
                _active[ref] = true;
                const bool ok = isDictionary ? readDictionary(refs, depth, out)
                                             : readArray(refs, depth, out);
                _active[ref] = false;
                return ok;
            }
            default:
                return false;  // UIDs and sets have no property-list value here
        }
    }

    bool readArray(const std::vector<uint64_t>& refs, int depth, PropertyList& out) {
        PropertyList::Array items(refs.size());
        for (size_t i = 0; i < refs.size(); ++i) {
            if (!readObject(refs[i], depth + 1, items[i])) {
                return false;
            }
        }
        out = PropertyList::makeArray(std::move(items));
        return true;
    }

    // All key references come first, then all values in the same order: with two pairs the list is
    // k0 k1 v0 v1, and key i belongs to refs[2 + i].
    bool readDictionary(const std::vector<uint64_t>& refs, int depth, PropertyList& out) {
        const size_t count = refs.size() / 2;
        PropertyList::Dictionary entries;
        for (size_t i = 0; i < count; ++i) {
            PropertyList key;
            PropertyList value;
            if (!readObject(refs[i], depth + 1, key) || key.getType() != PropertyList::Type::String ||
                !readObject(refs[count + i], depth + 1, value)) {
                return false;
            }
            // A repeated key takes the later value, as in the XML reader.
            entries[key.getString()] = std::move(value);
        }
        out = PropertyList::makeDictionary(std::move(entries));
        return true;
    }

    const unsigned char* _bytes;
    size_t _size;
    size_t _offsetSize = 0;
    size_t _refSize = 0;
    uint64_t _objectCount = 0;
    uint64_t _offsetTable = 0;  // objects lie between the magic and here
    std::vector<bool> _active;  // objects being read, to refuse cycles
    size_t _made = 0;
};

// The smallest of the widths 1, 2, 4 and 8 that holds the number: 255 needs one byte, 256 two and
// 65536 four. Integers can have no other widths, because their marker stores the width as a power
// of two.
size_t widthFor(uint64_t largest) {
    if (largest < (1u << 8)) return 1;
    if (largest < (1u << 16)) return 2;
    if (largest <= 0xFFFFFFFFu) return 4;
    return 8;
}

void appendBigEndian(std::string& out, uint64_t value, size_t width) {
    // Counts down with the test before the decrement, so the unsigned index ends after byte 0
    // without wrapping into the body.
    for (size_t i = width; i-- > 0;) {
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
    }
}

void appendInteger(std::string& out, int64_t value) {
    // A negative number needs all eight bytes, as readers take the shorter forms as unsigned. -1
    // becomes 13 and eight times FF, while 300 takes the short way and becomes 11 01 2C.
    if (value < 0) {
        out += static_cast<char>(0x13);
        appendBigEndian(out, static_cast<uint64_t>(value), 8);
        return;
    }
    const size_t width = widthFor(static_cast<uint64_t>(value));
    out += static_cast<char>(0x10 | (width == 1 ? 0 : width == 2 ? 1 : width == 4 ? 2 : 3));
    appendBigEndian(out, static_cast<uint64_t>(value), width);
}

// The counterpart of readCount. Counts up to 14 fit into the marker; 15 is the sign that the count
// follows as an integer, so a string of 14 starts with 5E, one of 15 with 5F 10 0F.
void appendMarker(std::string& out, unsigned type, uint64_t count) {
    if (count < 15) {
        out += static_cast<char>((type << 4) | count);
    } else {
        out += static_cast<char>((type << 4) | 0xF);
        appendInteger(out, static_cast<int64_t>(count));
    }
}

// Writes a tree in two passes: add lists every node and key as a numbered object, then write puts
// them out in that order and notes where each one starts. The list points into the tree, which
// must not change meanwhile. It is never cleared, so a writer serves one write only. Equal values
// are not merged; each occurrence becomes an object of its own.
class BinaryWriter {
public:
    bool write(const PropertyList& root, std::string& out) {
        add(root);
        // The width of a reference depends on the highest index, so nothing can be written before
        // the whole tree is listed. The root is in the list at least, so the subtraction cannot
        // wrap.
        const size_t refSize = widthFor(_objects.size() - 1);
        // Replaces whatever out held. If a text fails below, out is left with an unfinished file,
        // and the caller has to go by the return value.
        out.assign(kBinaryMagic, kMagicSize);
        std::vector<uint64_t> offsets;
        offsets.reserve(_objects.size());
        for (const Object& object : _objects) {
            offsets.push_back(out.size());
            if (!appendObject(object, refSize, out)) {
                return false;
            }
        }
        const uint64_t tableOffset = out.size();
        // Offsets grow from object to object, so the last one is the largest and its width fits
        // all. For an array holding one true they are 8 and 10, and one byte each is enough.
        const size_t offsetSize = widthFor(offsets.back());
        for (uint64_t offset : offsets) {
            appendBigEndian(out, offset, offsetSize);
        }
        out.append(5, '\0');  // unused
        out += '\0';          // sort version
        out += static_cast<char>(offsetSize);
        out += static_cast<char>(refSize);
        appendBigEndian(out, _objects.size(), 8);
        appendBigEndian(out, 0, 8);  // the root is the first object
        appendBigEndian(out, tableOffset, 8);
        return true;
    }

private:
    // One entry of the list. Exactly one of node and key is set: keys are plain strings in the
    // tree, not nodes, yet the format wants them as objects.
    struct Object {
        const PropertyList* node = nullptr;
        const std::string* key = nullptr;  // a dictionary key, written as a string
        std::vector<uint64_t> refs;
    };

    uint64_t add(const PropertyList& node) {
        // The index is taken before any child is added, which gives the root index 0, as the
        // trailer says.
        const uint64_t index = _objects.size();
        _objects.push_back(Object{&node, nullptr, {}});
        // Collected in a local list and stored by index at the end: adding children can move the
        // objects in memory, so a reference to this object's own list would not survive the
        // recursion.
        std::vector<uint64_t> refs;
        if (node.getType() == PropertyList::Type::Array) {
            for (const PropertyList& item : node.getArray()) {
                refs.push_back(add(item));
            }
        } else if (node.getType() == PropertyList::Type::Dictionary) {
            // Two loops, because the format wants all keys before all values. A dictionary of two
            // integers gives the root 0, the keys 1 and 2, the values 3 and 4, and the references
            // 1 2 3 4. Both loops walk the same unchanged dictionary, so the orders agree.
            for (const auto& entry : node.getDictionary()) {
                refs.push_back(_objects.size());
                _objects.push_back(Object{nullptr, &entry.first, {}});
            }
            for (const auto& entry : node.getDictionary()) {
                refs.push_back(add(entry.second));
            }
        }
        _objects[index].refs = std::move(refs);
        return index;
    }

    // ASCII takes one byte a character, and an empty text goes this way as the single marker 50.
    // Other texts become UTF-16, with the count in units, not bytes: "é" is 61 00 E9, and a
    // character above 0xFFFF counts as two units.
    static bool appendString(const std::string& text, std::string& out) {
        if (isAscii(text)) {
            appendMarker(out, 0x5, text.size());
            out += text;
            return true;
        }
        std::u16string units;
        if (!StringUtils::UTF8ToUTF16(text, units)) {
            return false;
        }
        appendMarker(out, 0x6, units.size());
        for (char16_t unit : units) {
            appendBigEndian(out, unit, 2);
        }
        return true;
    }

    static bool appendObject(const Object& object, size_t refSize, std::string& out) {
        // Keys go first because their node is null and must not be dereferenced.
        if (object.key) {
            return appendString(*object.key, out);
        }
        const PropertyList& node = *object.node;
        switch (node.getType()) {
            case PropertyList::Type::Boolean:
                out += static_cast<char>(node.getBoolean() ? 0x09 : 0x08);
                return true;
            case PropertyList::Type::Integer:
                appendInteger(out, node.getInteger());
                return true;
            case PropertyList::Type::Real:
            case PropertyList::Type::Date: {
                // A date is a double in this format too, and makeDate keeps its seconds in the
                // same field as makeReal, so both share this branch. Only a real can ask for four
                // bytes.
                const bool single = node.getType() == PropertyList::Type::Real &&
                                    node.isSinglePrecision();
                if (single) {
                    const float value = static_cast<float>(node.getReal());
                    uint32_t bits;
                    std::memcpy(&bits, &value, sizeof bits);
                    out += static_cast<char>(0x22);
                    appendBigEndian(out, bits, 4);
                } else {
                    const double value = node.getReal();
                    uint64_t bits;
                    std::memcpy(&bits, &value, sizeof bits);
                    out += static_cast<char>(node.getType() == PropertyList::Type::Date ? 0x33 : 0x23);
                    appendBigEndian(out, bits, 8);
                }
                return true;
            }
            case PropertyList::Type::String:
                return appendString(node.getString(), out);
            case PropertyList::Type::Data:
                appendMarker(out, 0x4, node.getString().size());
                out += node.getString();
                return true;
            case PropertyList::Type::Array:
            case PropertyList::Type::Dictionary: {
                const bool isDictionary = node.getType() == PropertyList::Type::Dictionary;
                // The marker of a dictionary counts pairs, although twice as many references
                // follow.
                appendMarker(out, isDictionary ? 0xD : 0xA,
                             isDictionary ? object.refs.size() / 2 : object.refs.size());
                for (uint64_t ref : object.refs) {
                    appendBigEndian(out, ref, refSize);
                }
                return true;
            }
        }
        return false;
    }

    std::vector<Object> _objects;
};

}  // namespace

// --- PropertyList ---

PropertyList::PropertyList() = default;

PropertyList PropertyList::makeBoolean(bool value) {
    PropertyList node;
    node._type = Type::Boolean;
    node._integer = value ? 1 : 0;
    return node;
}

PropertyList PropertyList::makeInteger(int64_t value) {
    PropertyList node;
    node._type = Type::Integer;
    node._integer = value;
    return node;
}

// The flag does not round the value. It decides the width in the binary form, the digits in the
// XML form and whether toValue gives a float or a double.
PropertyList PropertyList::makeReal(double value, bool singlePrecision) {
    PropertyList node;
    node._type = Type::Real;
    node._real = value;
    node._singlePrecision = singlePrecision;
    return node;
}

// The text is taken as it is; whether it is valid UTF-8 shows only when toXml or toBinary writes
// it.
PropertyList PropertyList::makeString(std::string utf8) {
    PropertyList node;
    node._type = Type::String;
    node._text = std::move(utf8);
    return node;
}

// Data shares the text field with strings, so the type alone tells raw bytes from UTF-8.
PropertyList PropertyList::makeData(std::string bytes) {
    PropertyList node;
    node._type = Type::Data;
    node._text = std::move(bytes);
    return node;
}

// Seconds count from 2001-01-01 UTC and may be negative or have a fraction.
PropertyList PropertyList::makeDate(double seconds) {
    PropertyList node;
    node._type = Type::Date;
    node._real = seconds;
    return node;
}

PropertyList PropertyList::makeArray(Array items) {
    PropertyList node;
    node._type = Type::Array;
    node._array = std::move(items);
    return node;
}

PropertyList PropertyList::makeDictionary(Dictionary entries) {
    PropertyList node;
    node._type = Type::Dictionary;
    node._dictionary = std::move(entries);
    return node;
}

// The first eight bytes decide the form: with the binary magic the bytes go to BinaryReader, and
// everything else, shorter input included, is tried as XML. The result owns its contents, so the
// bytes may be freed afterwards. After false, out must not be used.
bool PropertyList::parse(const char* bytes, size_t size, PropertyList& out) {
    if (!bytes || size == 0) {
        log("PropertyList::parse: no bytes");
        return false;
    }
    if (size >= kMagicSize && std::memcmp(bytes, kBinaryMagic, kMagicSize) == 0) {
        BinaryReader reader(reinterpret_cast<const unsigned char*>(bytes), size);
        if (!reader.read(out)) {
            log("PropertyList::parse: malformed binary property list");
            return false;
        }
        return true;
    }
    return parseXml(bytes, size, out);
}

bool PropertyList::toXml(std::string& out) const {
    // Checked before any writing, because the recursive writer has no limit of its own.
    if (tooDeep(*this, 0)) {
        log("PropertyList::toXml: nesting deeper than %d levels", kMaxDepth);
        return false;
    }
    PropertyListPrinter printer;
    printer.PushDeclaration("xml version=\"1.0\" encoding=\"UTF-8\"");
    printer.OpenElement("plist");
    printer.PushAttribute("version", "1.0");
    if (!writeXmlElement(*this, printer)) {
        log("PropertyList::toXml: a text is not valid UTF-8 or holds a character XML cannot carry");
        return false;
    }
    printer.CloseElement();
    // The printer's size includes the terminating null, which is left out. As out is assigned only
    // here, a failed call leaves it as it was.
    out.assign(printer.CStr(), static_cast<size_t>(printer.CStrSize() - 1));
    return true;
}

bool PropertyList::toBinary(std::string& out) const {
    if (tooDeep(*this, 0)) {
        log("PropertyList::toBinary: nesting deeper than %d levels", kMaxDepth);
        return false;
    }
    // A new writer for each call, since it keeps its list of objects.
    BinaryWriter writer;
    if (!writer.write(*this, out)) {
        log("PropertyList::toBinary: a text is not valid UTF-8");
        return false;
    }
    return true;
}

Value PropertyList::toValue() const {
    switch (_type) {
        case Type::Boolean:
            return Value(getBoolean());
        // An unsigned 4294967295 stored by fromValueAt thus comes back as the int -1, with the
        // same 32 bits.
        case Type::Integer:
            // Keep the low 32 bits, as a 32-bit reading of a wider number does.
            return Value(static_cast<int>(static_cast<uint32_t>(static_cast<uint64_t>(_integer))));
        case Type::Real:
            return _singlePrecision ? Value(static_cast<float>(_real)) : Value(_real);
        case Type::String:
            return Value(_text);
        case Type::Array: {
            ValueVector items;
            items.reserve(_array.size());
            for (const PropertyList& item : _array) {
                items.push_back(item.toValue());
            }
            return Value(std::move(items));
        }
        case Type::Dictionary: {
            ValueMap entries;
            for (const auto& entry : _dictionary) {
                entries[entry.first] = entry.second.toValue();
            }
            return Value(std::move(entries));
        }
        // Neither has an engine value, so they become an empty Value. Inside an array or
        // dictionary the entry remains, and the positions of its neighbours do not shift.
        case Type::Data:
        case Type::Date:
            break;
    }
    return Value();
}

// The conversions carry the depth so that a value tree nested without limit
// is refused at kMaxDepth instead of exhausting the stack.
bool PropertyList::fromValue(const Value& value, PropertyList& out) {
    return fromValueAt(value, 0, out);
}

bool PropertyList::fromValueMap(const ValueMap& map, PropertyList& out) {
    return fromValueMapAt(map, 0, out);
}

bool PropertyList::fromValueVector(const ValueVector& vector, PropertyList& out) {
    return fromValueVectorAt(vector, 0, out);
}

// Converts one value by its type. Depth is passed on unchanged to the container functions, which
// check it and add one for their own children. When a nested value fails, the whole conversion
// does, and out keeps its former content, as containers assign it last.
bool PropertyList::fromValueAt(const Value& value, int depth, PropertyList& out) {
    switch (value.getType()) {
        case Value::Type::BYTE:
        case Value::Type::INTEGER:
            out = makeInteger(value.asInt());
            return true;
        case Value::Type::UNSIGNED:
            // Widened to 64 bits, so values from 2147483648 up stay positive.
            out = makeInteger(value.asUnsignedInt());
            return true;
        case Value::Type::FLOAT:
            out = makeReal(value.asFloat(), true);
            return true;
        case Value::Type::DOUBLE:
            out = makeReal(value.asDouble());
            return true;
        case Value::Type::BOOLEAN:
            out = makeBoolean(value.asBool());
            return true;
        case Value::Type::STRING:
            out = makeString(value.asString());
            return true;
        case Value::Type::VECTOR:
            return fromValueVectorAt(value.asValueVectorConst(), depth, out);
        case Value::Type::MAP:
            return fromValueMapAt(value.asValueMapConst(), depth, out);
        // An empty value and a map with integer keys have no property-list form; one of them
        // anywhere in a tree makes the conversion fail.
        case Value::Type::NONE:
        case Value::Type::INT_KEY_MAP:
            break;
    }
    return false;
}

bool PropertyList::fromValueMapAt(const ValueMap& map, int depth, PropertyList& out) {
    // An empty container may sit at the limit itself, since its children would be what lies too
    // deep. This is the same boundary that tooDeep draws for the writers.
    if (depth >= kMaxDepth && !map.empty()) {
        log("PropertyList::fromValue: nesting deeper than %d levels", kMaxDepth);
        return false;
    }
    Dictionary entries;
    for (const auto& entry : map) {
        if (!fromValueAt(entry.second, depth + 1, entries[entry.first])) {
            return false;
        }
    }
    out = makeDictionary(std::move(entries));
    return true;
}

bool PropertyList::fromValueVectorAt(const ValueVector& vector, int depth, PropertyList& out) {
    if (depth >= kMaxDepth && !vector.empty()) {
        log("PropertyList::fromValue: nesting deeper than %d levels", kMaxDepth);
        return false;
    }
    // Sized beforehand so that each element is converted in place, at the same index as its
    // source.
    Array items(vector.size());
    for (size_t i = 0; i < items.size(); ++i) {
        if (!fromValueAt(vector[i], depth + 1, items[i])) {
            return false;
        }
    }
    out = makeArray(std::move(items));
    return true;
}

}  // namespace mosaic
