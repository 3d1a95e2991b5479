// Bitmap-font control files: the text and binary readers and the cache of
// parsed files.
#include "nodes/BMFontConfiguration.h"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/Log.h"
#include "platform/FileUtils.h"

namespace mosaic {

namespace {

// Turns a bitmap-font control file into lookup tables and keeps one shared result per file name.
// create looks in the map below first; on a miss, initWithFile calls parseConfigFile, which picks
// the binary or the text reader by the first bytes. Both readers fill the same members, pass
// characters through addCharacter and hand back a heap set of ids that characterSet then owns. The
// map holds one reference to each entry until deleteConfigurationCache, and it is created only
// with the first successful parse, so null means an empty cache.
std::unordered_map<std::string, BMFontConfiguration*>* s_configurations = nullptr;

// The value after key, searched from `from`; on success `from` moves past
// the key so the next key is searched after this value.
const char* findValue(const std::string& line, std::size_t& from, const char* key) {
    // For "char id=65 x=10" and "id=" the match is at 5, from becomes 8 and the result points at
    // "65 x=10". A key that is not found leaves from where it was, so the next search still covers
    // the same text. The result points into line and lasts only while line is unchanged.
    const std::size_t at = line.find(key, from);
    if (at == std::string::npos) return nullptr;
    from = at + std::strlen(key);
    return line.c_str() + from;
}

// The text form's numbers must fit the field the binary form holds them in:
// a sign where none belongs, a number too large, "inf" or "nan" is refused
// (they reached float-to-integer conversions downstream).
constexpr long long kU8Max = 0xFF;
constexpr long long kU16Max = 0xFFFF;
constexpr long long kU32Max = 0xFFFFFFFFLL;
// Offsets, advances and kerning amounts may be negative, unlike positions and sizes, hence a
// signed range of -32768 to 32767.
constexpr long long kS16Min = -0x8000;
constexpr long long kS16Max = 0x7FFF;

// A decimal integer at the start of text (after blanks) within [low, high];
// false when there is none or it lies outside. end, when given, is set past it.
bool readInteger(const char* text, long long low, long long high, long long* value, const char** end = nullptr) {
    // strtoll sets errno on overflow but does not clear it on success, so an old ERANGE would
    // otherwise refuse a good number.
    errno = 0;
    char* after = nullptr;
    const long long read = std::strtoll(text, &after, 10);
    // after == text means no digits were read. Text behind the number is allowed, because the
    // value is followed by the rest of the line. On failure neither value nor end is written.
    if (after == text || errno == ERANGE || read < low || read > high) return false;
    *value = read;
    if (end) *end = after;
    return true;
}

// A pixel position or size of the page image: finite, not negative, and
// within the binary form's 16 bits.
bool readPixels(const char* text, float* value) {
    char* after = nullptr;
    // Fractions are accepted here, so "12.5" stays 12.5. strtod also reads "inf" and "nan" and
    // returns infinity on overflow, which is why the finite test is needed besides the range test.
    const double read = std::strtod(text, &after);
    if (after == text || !std::isfinite(read) || read < 0.0 || read > double(kU16Max)) return false;
    *value = static_cast<float>(read);
    return true;
}

// Numbers in the binary form are little-endian and are put together byte by byte, so neither
// alignment nor the byte order of the machine matters. The bytes 34 12 (hex) give 0x1234.
std::uint16_t readU16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
// Reinterprets the same 16 bits as signed: the bytes FE FF give 0xFFFE, which becomes -2.
std::int16_t readS16(const unsigned char* p) { return static_cast<std::int16_t>(readU16(p)); }
std::uint32_t readU32(const unsigned char* p) {
    // Each byte is widened to unsigned before the shift; as a plain int, a top byte of 0x80 or
    // more shifted by 24 would not fit.
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

}  // namespace

// --- Cache ---

BMFontConfiguration* BMFontConfiguration::create(const std::string& fntFile) {
    if (s_configurations) {
        auto it = s_configurations->find(fntFile);
        if (it != s_configurations->end()) return it->second;
    }
    auto* configuration = new BMFontConfiguration();
    // A failed parse is not cached, so a later call with the same name reads the file again.
    if (!configuration->initWithFile(fntFile)) {
        delete configuration;
        return nullptr;
    }
    // The autorelease covers the reference from new, and the retain below is the cache's own. A
    // caller that keeps the configuration beyond the current autorelease pool without relying on
    // the cache must retain it.
    configuration->autorelease();
    if (!s_configurations) s_configurations = new std::unordered_map<std::string, BMFontConfiguration*>();
    // For a new name operator[] inserts a null pointer, hence the null test before the release.
    BMFontConfiguration*& slot = (*s_configurations)[fntFile];
    configuration->retain();
    if (slot) slot->release();
    slot = configuration;
    return configuration;
}

// Drops only the cache's references, so a configuration retained elsewhere lives on. Resetting the
// pointer makes a second call harmless and lets create start a new map afterwards.
void BMFontConfiguration::deleteConfigurationCache() {
    if (!s_configurations) return;
    for (auto& entry : *s_configurations) entry.second->release();
    delete s_configurations;
    s_configurations = nullptr;
}

std::size_t BMFontConfiguration::getCacheSize() { return s_configurations ? s_configurations->size() : 0; }

BMFontConfiguration::~BMFontConfiguration() = default;

bool BMFontConfiguration::initWithFile(const std::string& fntFile) {
    // characterSet takes ownership of the raw pointer the reader released. A null result means the
    // file was refused, though members may already be partly filled; create deletes such an
    // object.
    characterSet.reset(parseConfigFile(fntFile));
    return characterSet != nullptr;
}

// --- Reading ---

BMFontConfiguration::CharacterSet* BMFontConfiguration::parseConfigFile(const std::string& fntFile) {
    const std::string contents = FileUtils::getInstance()->getStringFromFile(fntFile);
    if (contents.empty()) {
        log("BMFontConfiguration::parseConfigFile error: %s is missing or empty", fntFile.c_str());
        return nullptr;
    }
    // The binary form is recognised by its three leading letters alone; everything else except a
    // leading zero byte goes to the text reader.
    if (contents.size() >= 3 && contents.compare(0, 3, "BMF") == 0) {
        return parseBinaryConfigFile(reinterpret_cast<const unsigned char*>(contents.data()), contents.size(),
                                     fntFile);
    }
    if (contents[0] == '\0') {
        log("BMFontConfiguration::parseConfigFile error: %s is not a bitmap font", fntFile.c_str());
        return nullptr;
    }
    return parseTextConfigFile(contents, fntFile);
}

BMFontConfiguration::CharacterSet* BMFontConfiguration::parseTextConfigFile(const std::string& contents,
                                                                            const std::string& fntFile) {
    // Held by a unique_ptr until release passes it to the caller. The text reader does not refuse
    // a file: unknown lines are ignored, and a file without characters yields an empty set, not
    // null.
    auto set = std::make_unique<CharacterSet>();
    std::size_t start = 0;
    // A last line without its newline is read like the others: a file cut
    // after its final kerning pair keeps that pair.
    while (start < contents.size()) {
        std::size_t end = contents.find('\n', start);
        if (end == std::string::npos) end = contents.size();
        std::string line = contents.substr(start, end - start);
        // Files with CRLF line ends leave a carriage return behind after the split at the newline.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        parseTextLine(line, fntFile, *set);
        // For a last line without newline, end equals the size, so start goes one past it and the
        // loop stops.
        start = end + 1;
    }
    return set.release();
}

// Handles one line, chosen by its prefix. A bad value costs only that value, character or pair,
// and the rest of the file is still read. Within a line the keys are searched left to right from
// the last match, so character and kerning keys have to come in the order used here.
void BMFontConfiguration::parseTextLine(const std::string& line, const std::string& fntFile, CharacterSet& set) {
    auto startsWith = [&line](const char* prefix) { return line.compare(0, std::strlen(prefix), prefix) == 0; };
    auto refused = [&fntFile](const char* key, const char* what) {
        log("BMFontConfiguration::parseConfigFile error: %s: %s is not a number in range, %s skipped",
            fntFile.c_str(), key, what);
    };
    std::size_t from = 0;
    long long number = 0;
    if (startsWith("info face")) {
        // A negative size is BMFont's "match character height".
        if (const char* v = findValue(line, from, "size=")) {
            if (readInteger(v, -kU16Max, kU16Max, &number)) fontSize = int(number);
            else refused("size", "the value");
        }
        // Searches again from the start of the line, so padding is found whether it stands before
        // or after the size.
        from = 0;
        if (const char* v = findValue(line, from, "padding=")) {
            long long values[4] = {};
            bool read = true;
            for (int i = 0; i < 4 && read; ++i) {
                // Reads four numbers separated by commas; end moves v past each number and v++
                // past the comma, which the fourth does not need. "1,2,3,4" gives top 1, right 2,
                // bottom 3, left 4. The values are stored only when all four were read, so padding
                // is not left half changed.
                read = readInteger(v, 0, kU8Max, &values[i], &v) && (i == 3 || *v++ == ',');
            }
            if (read) {
                padding.top = int(values[0]);
                padding.right = int(values[1]);
                padding.bottom = int(values[2]);
                padding.left = int(values[3]);
            } else {
                refused("padding", "the value");
            }
        }
    } else if (startsWith("common lineHeight")) {
        if (const char* v = findValue(line, from, "lineHeight=")) {
            if (readInteger(v, 0, kU16Max, &number)) commonHeight = int(number);
            else refused("lineHeight", "the value");
        }
    } else if (startsWith("page id")) {
        // Only the new position matters here: from now stands just behind the opening quote, where
        // the name begins. A line without a closing quote is ignored.
        if (!findValue(line, from, "file=\"")) return;
        const std::size_t close = line.find('"', from);
        if (close == std::string::npos) return;
        atlasName = FileUtils::getInstance()->resolveRelativeToFile(line.substr(from, close - from), fntFile);
    } else if (startsWith("chars c")) {
        // The character count: nothing to keep.
    } else if (startsWith("char")) {
        // This branch must follow the "chars c" test, since "chars count=95" also starts with
        // "char".
        const char* v = findValue(line, from, "id=");
        if (!v) return;
        if (!readInteger(v, 0, kU32Max, &number)) return refused("id", "the character");
        BMFontDef def;
        def.charID = static_cast<std::uint32_t>(number);
        float* rect[] = {&def.rect.origin.x, &def.rect.origin.y, &def.rect.size.width, &def.rect.size.height};
        const char* rectKeys[] = {"x=", "y=", "width=", "height="};
        for (int i = 0; i < 4; ++i) {
            // A missing key leaves the field at its default of 0, while a key with an unusable
            // value drops the whole character.
            if ((v = findValue(line, from, rectKeys[i])) && !readPixels(v, rect[i])) {
                return refused(rectKeys[i], "the character");
            }
        }
        std::int16_t* metrics[] = {&def.xOffset, &def.yOffset, &def.xAdvance};
        const char* metricKeys[] = {"xoffset=", "yoffset=", "xadvance="};
        for (int i = 0; i < 3; ++i) {
            if (!(v = findValue(line, from, metricKeys[i]))) continue;
            if (!readInteger(v, kS16Min, kS16Max, &number)) return refused(metricKeys[i], "the character");
            *metrics[i] = static_cast<std::int16_t>(number);
        }
        addCharacter(def, set);
    } else if (startsWith("kerning first")) {
        long long first = 0, second = 0, amount = 0;
        const char* v = findValue(line, from, "first=");
        // A pair with a missing or unreadable id is dropped without a log line; only a bad amount
        // is logged.
        if (!v || !readInteger(v, 0, kU32Max, &first)) return;
        if (!(v = findValue(line, from, "second=")) || !readInteger(v, 0, kU32Max, &second)) return;
        if (!(v = findValue(line, from, "amount="))) return;
        if (!readInteger(v, kS16Min, kS16Max, &amount)) return refused("amount", "the pair");
        // Both ids share one 64-bit key, the first in the high half. For first=65 second=86
        // amount=-2, the key (65 << 32) | 86 maps to -2; a repeated pair replaces the earlier
        // amount.
        kerningDictionary[kerningKey(static_cast<unsigned int>(first), static_cast<unsigned int>(second))] =
            int(amount);
    }
}

void BMFontConfiguration::addCharacter(const BMFontDef& def, CharacterSet& set) {
    // The dictionary key is the id cast to int, so ids from 0x80000000 up become negative keys and
    // a lookup needs the same cast. A repeated id replaces the earlier definition and stays single
    // in the set.
    fontDefDictionary[static_cast<int>(def.charID)] = def;
    set.insert(def.charID);
}

// Walks the blocks that follow the four leading bytes. Each has a type byte, a four-byte payload
// size and the payload. A refusal returns null at once, leaving the members filled by earlier
// blocks as they are.
BMFontConfiguration::CharacterSet* BMFontConfiguration::parseBinaryConfigFile(const unsigned char* data,
                                                                              std::size_t size,
                                                                              const std::string& fntFile) {
    // "BMF" and the version byte.
    if (size < 4) {
        log("BMFontConfiguration::parseBinaryConfigFile error: %s has no version", fntFile.c_str());
        return nullptr;
    }
    auto set = std::make_unique<CharacterSet>();
    std::size_t offset = 4;
    bool firstPage = true;
    while (offset < size) {
        // offset is below size here, so the subtraction cannot wrap.
        if (size - offset < 5) {
            log("BMFontConfiguration::parseBinaryConfigFile error: %s ends inside a block header", fntFile.c_str());
            return nullptr;
        }
        const unsigned char type = data[offset];
        const std::uint32_t blockSize = readU32(data + offset + 1);
        offset += 5;
        // Compares with the bytes that remain instead of adding to offset, so a huge declared size
        // cannot overflow the test.
        if (blockSize > size - offset) {
            log("BMFontConfiguration::parseBinaryConfigFile error: block %u of %s runs past the end (%u bytes)",
                type, fntFile.c_str(), blockSize);
            return nullptr;
        }
        const unsigned char* block = data + offset;
        switch (type) {
            case 1:  // info
                // The last byte read below is block[10], so 11 bytes are the least that will do;
                // anything behind them, such as the font name, is ignored.
                if (blockSize < 11) {
                    log("BMFontConfiguration::parseBinaryConfigFile error: info block of %s is too short",
                        fntFile.c_str());
                    return nullptr;
                }
                fontSize = readU16(block);
                padding.top = block[7];
                padding.right = block[8];
                padding.bottom = block[9];
                padding.left = block[10];
                break;
            case 2:  // common
                if (blockSize < 2) {
                    log("BMFontConfiguration::parseBinaryConfigFile error: common block of %s is too short",
                        fntFile.c_str());
                    return nullptr;
                }
                commonHeight = readU16(block);
                break;
            case 3: {  // pages
                // The search is bounded by the block, so a name cannot run into the next one. An
                // empty block has no terminator and refuses the file.
                const void* nul = std::memchr(block, 0, blockSize);
                if (nul == nullptr) {
                    log("BMFontConfiguration::parseBinaryConfigFile error: page name of %s is not terminated",
                        fntFile.c_str());
                    return nullptr;
                }
                // Only the first name becomes the atlas; later page blocks must still be
                // terminated but do not replace it.
                if (firstPage) {
                    const std::string name(reinterpret_cast<const char*>(block),
                                           static_cast<const unsigned char*>(nul) - block);
                    atlasName = FileUtils::getInstance()->resolveRelativeToFile(name, fntFile);
                    firstPage = false;
                }
                break;
            }
            case 4:  // chars
                // Records are 20 bytes, and an incomplete one at the end is ignored: a block of 45
                // bytes gives records at 0 and 20 and leaves 5 bytes unread.
                for (std::uint32_t at = 0; at + 20 <= blockSize; at += 20) {
                    const unsigned char* r = block + at;
                    BMFontDef def;
                    def.charID = readU32(r);
                    def.rect = Rect(readU16(r + 4), readU16(r + 6), readU16(r + 8), readU16(r + 10));
                    def.xOffset = readS16(r + 12);
                    def.yOffset = readS16(r + 14);
                    def.xAdvance = readS16(r + 16);
                    addCharacter(def, *set);
                }
                break;
            case 5:  // kerning pairs
                // Records are 10 bytes: two 32-bit ids and a signed 16-bit amount. A shorter
                // remainder is ignored.
                for (std::uint32_t at = 0; at + 10 <= blockSize; at += 10) {
                    const unsigned char* r = block + at;
                    kerningDictionary[kerningKey(readU32(r), readU32(r + 4))] = readS16(r + 8);
                }
                break;
            default:
                break;
        }
        // Moves by the declared size, not by what was read, so unknown block types and unread
        // fields are skipped correctly.
        offset += blockSize;
    }
    return set.release();
}

}  // namespace mosaic
