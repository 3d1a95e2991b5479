// Bitmap-font control files: the text and binary readers and the cache of
// parsed files.
#include "nodes/BMFontConfiguration.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "core/Log.h"
#include "platform/FileUtils.h"

namespace mosaic {

namespace {

std::unordered_map<std::string, BMFontConfiguration*>* s_configurations = nullptr;

// The value after key, searched from `from`; on success `from` moves past
// the key so the next key is searched after this value.
const char* findValue(const std::string& line, std::size_t& from, const char* key) {
    const std::size_t at = line.find(key, from);
    if (at == std::string::npos) return nullptr;
    from = at + std::strlen(key);
    return line.c_str() + from;
}

std::uint16_t readU16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
std::int16_t readS16(const unsigned char* p) { return static_cast<std::int16_t>(readU16(p)); }
std::uint32_t readU32(const unsigned char* p) {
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
    if (!configuration->initWithFile(fntFile)) {
        delete configuration;
        return nullptr;
    }
    configuration->autorelease();
    if (!s_configurations) s_configurations = new std::unordered_map<std::string, BMFontConfiguration*>();
    BMFontConfiguration*& slot = (*s_configurations)[fntFile];
    configuration->retain();
    if (slot) slot->release();
    slot = configuration;
    return configuration;
}

void BMFontConfiguration::deleteConfigurationCache() {
    if (!s_configurations) return;
    for (auto& entry : *s_configurations) entry.second->release();
    delete s_configurations;
    s_configurations = nullptr;
}

std::size_t BMFontConfiguration::getCacheSize() { return s_configurations ? s_configurations->size() : 0; }

BMFontConfiguration::~BMFontConfiguration() = default;

bool BMFontConfiguration::initWithFile(const std::string& fntFile) {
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
    auto set = std::make_unique<CharacterSet>();
    std::size_t start = 0;
    // A last line without its newline is read like the others: a file cut
    // after its final kerning pair keeps that pair.
    while (start < contents.size()) {
        std::size_t end = contents.find('\n', start);
        if (end == std::string::npos) end = contents.size();
        std::string line = contents.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        parseTextLine(line, fntFile, *set);
        start = end + 1;
    }
    return set.release();
}

void BMFontConfiguration::parseTextLine(const std::string& line, const std::string& fntFile, CharacterSet& set) {
    auto startsWith = [&line](const char* prefix) { return line.compare(0, std::strlen(prefix), prefix) == 0; };
    std::size_t from = 0;
    if (startsWith("info face")) {
        if (const char* v = findValue(line, from, "size=")) std::sscanf(v, "%d", &fontSize);
        from = 0;
        if (const char* v = findValue(line, from, "padding=")) {
            std::sscanf(v, "%d,%d,%d,%d", &padding.top, &padding.right, &padding.bottom, &padding.left);
        }
    } else if (startsWith("common lineHeight")) {
        if (const char* v = findValue(line, from, "lineHeight=")) std::sscanf(v, "%d", &commonHeight);
    } else if (startsWith("page id")) {
        if (!findValue(line, from, "file=\"")) return;
        const std::size_t close = line.find('"', from);
        if (close == std::string::npos) return;
        atlasName = FileUtils::getInstance()->resolveRelativeToFile(line.substr(from, close - from), fntFile);
    } else if (startsWith("chars c")) {
        // The character count: nothing to keep.
    } else if (startsWith("char")) {
        unsigned int id = 0;
        const char* v = findValue(line, from, "id=");
        if (!v || std::sscanf(v, "%u", &id) != 1) return;
        BMFontDef& def = fontDefDictionary[static_cast<int>(id)];
        def = BMFontDef();
        def.charID = id;
        float* rect[] = {&def.rect.origin.x, &def.rect.origin.y, &def.rect.size.width, &def.rect.size.height};
        const char* rectKeys[] = {"x=", "y=", "width=", "height="};
        for (int i = 0; i < 4; ++i) {
            if ((v = findValue(line, from, rectKeys[i]))) std::sscanf(v, "%f", rect[i]);
        }
        std::int16_t* metrics[] = {&def.xOffset, &def.yOffset, &def.xAdvance};
        const char* metricKeys[] = {"xoffset=", "yoffset=", "xadvance="};
        for (int i = 0; i < 3; ++i) {
            if ((v = findValue(line, from, metricKeys[i]))) std::sscanf(v, "%hd", metrics[i]);
        }
        set.insert(id);
    } else if (startsWith("kerning first")) {
        int first = 0, second = 0, amount = 0;
        const char* v = findValue(line, from, "first=");
        if (!v || std::sscanf(v, "%d", &first) != 1) return;
        if (!(v = findValue(line, from, "second=")) || std::sscanf(v, "%d", &second) != 1) return;
        if (!(v = findValue(line, from, "amount=")) || std::sscanf(v, "%d", &amount) != 1) return;
        kerningDictionary[kerningKey(static_cast<unsigned int>(first), static_cast<unsigned int>(second))] = amount;
    }
}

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
        if (size - offset < 5) {
            log("BMFontConfiguration::parseBinaryConfigFile error: %s ends inside a block header", fntFile.c_str());
            return nullptr;
        }
        const unsigned char type = data[offset];
        const std::uint32_t blockSize = readU32(data + offset + 1);
        offset += 5;
        if (blockSize > size - offset) {
            log("BMFontConfiguration::parseBinaryConfigFile error: block %u of %s runs past the end (%u bytes)",
                type, fntFile.c_str(), blockSize);
            return nullptr;
        }
        const unsigned char* block = data + offset;
        switch (type) {
            case 1:  // info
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
                const void* nul = std::memchr(block, 0, blockSize);
                if (nul == nullptr) {
                    log("BMFontConfiguration::parseBinaryConfigFile error: page name of %s is not terminated",
                        fntFile.c_str());
                    return nullptr;
                }
                if (firstPage) {
                    const std::string name(reinterpret_cast<const char*>(block),
                                           static_cast<const unsigned char*>(nul) - block);
                    atlasName = FileUtils::getInstance()->resolveRelativeToFile(name, fntFile);
                    firstPage = false;
                }
                break;
            }
            case 4:  // chars
                for (std::uint32_t at = 0; at + 20 <= blockSize; at += 20) {
                    const unsigned char* r = block + at;
                    BMFontDef def;
                    def.charID = readU32(r);
                    def.rect = Rect(readU16(r + 4), readU16(r + 6), readU16(r + 8), readU16(r + 10));
                    def.xOffset = readS16(r + 12);
                    def.yOffset = readS16(r + 14);
                    def.xAdvance = readS16(r + 16);
                    fontDefDictionary[static_cast<int>(def.charID)] = def;
                    set->insert(def.charID);
                }
                break;
            case 5:  // kerning pairs
                for (std::uint32_t at = 0; at + 10 <= blockSize; at += 10) {
                    const unsigned char* r = block + at;
                    kerningDictionary[kerningKey(readU32(r), readU32(r + 4))] = readS16(r + 8);
                }
                break;
            default:
                break;
        }
        offset += blockSize;
    }
    return set.release();
}

}  // namespace mosaic
