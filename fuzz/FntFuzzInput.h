// One bitmap-font control file's bytes (.fnt, text or binary) pushed through
// the configuration reader and, when it parses, through the font's kerning
// and glyph definitions the way a label uses them (the page image is not
// loaded, so no GL is needed). Shared by the libFuzzer target and the
// damaged-file test. Engine thread only.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>

#include "core/AutoreleasePool.h"
#include "nodes/BMFontConfiguration.h"
#include "nodes/FontFNT.h"

namespace fntfuzz {

// True when the file parsed.
inline bool exerciseFnt(const std::string& path, const std::uint8_t* data, std::size_t size) {
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    }
    // Straight through the reader: the cache would hand back the last input.
    auto* configuration = new mosaic::BMFontConfiguration();
    const bool parsed = configuration->initWithFile(path);
    if (parsed) {
        long sum = 0;
        for (const auto& entry : configuration->fontDefDictionary) {
            sum += entry.second.xAdvance + static_cast<long>(entry.second.rect.size.width);
        }
        for (unsigned int id : *configuration->characterSet) sum += id & 1;
        (void)sum;
        mosaic::FontFNT* font = mosaic::FontFNT::create(path);
        if (font != nullptr) {
            int count = 0;
            delete[] font->getHorizontalKerningForText(U"AVTo\u00E9\U0001F600", count);
            font->getOriginalFontSize();
        }
    }
    configuration->release();
    mosaic::FontFNT::deleteConfigurationCache();
    mosaic::AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
    return parsed;
}

}  // namespace fntfuzz
