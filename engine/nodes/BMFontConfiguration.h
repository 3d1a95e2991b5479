// A parsed bitmap-font control file (.fnt, text or binary form): where each
// character lies in the page image, its offsets and advance, kerning pairs.
// Parsed files are cached by name for every font made from them. Engine
// thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>

#include "core/Geometry.h"
#include "core/Ref.h"

namespace mosaic {

struct BMFontDef {
    std::uint32_t charID = 0;
    Rect rect;  // in pixels of the page image
    std::int16_t xOffset = 0;
    std::int16_t yOffset = 0;
    std::int16_t xAdvance = 0;
};

struct BMFontPadding {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

class BMFontConfiguration : public Ref {
public:
    using CharacterSet = std::set<unsigned int>;

    // The cached configuration of that name (not retained again), else a new
    // one parsed from the file, autoreleased and cached; null when the file
    // is missing, empty or corrupt.
    static BMFontConfiguration* create(const std::string& fntFile);
    // Releases every cached configuration (the director's shutdown).
    static void deleteConfigurationCache();
    static std::size_t getCacheSize();

    ~BMFontConfiguration() override;

    bool initWithFile(const std::string& fntFile);

    // The ids the file defines (owned by the caller), or null when the file
    // cannot be read or is refused.
    virtual CharacterSet* parseConfigFile(const std::string& fntFile);
    // The binary form. Every block is checked against the data: a block
    // that runs past the end, or trailing bytes that are no block, refuse
    // the whole file.
    virtual CharacterSet* parseBinaryConfigFile(const unsigned char* data, std::size_t size,
                                                const std::string& fntFile);

    // The key of a kerning pair in kerningDictionary.
    static std::uint64_t kerningKey(unsigned int first, unsigned int second) {
        return (static_cast<std::uint64_t>(first) << 32) | second;
    }

    std::unordered_map<int, BMFontDef> fontDefDictionary;
    int commonHeight = 0;
    BMFontPadding padding;
    std::string atlasName;
    std::unordered_map<std::uint64_t, int> kerningDictionary;
    std::unique_ptr<CharacterSet> characterSet;
    int fontSize = 0;

private:
    CharacterSet* parseTextConfigFile(const std::string& contents, const std::string& fntFile);
    void parseTextLine(const std::string& line, const std::string& fntFile, CharacterSet& set);
    // Keeps a definition of either form; both readers already hold its
    // rectangle to finite values within the page image's 16-bit limits.
    void addCharacter(const BMFontDef& def, CharacterSet& set);
};

}  // namespace mosaic
