// One bitmap-font control file's bytes (.fnt, text or binary) pushed through
// the configuration reader and, when it parses, through the font's kerning
// and glyph definitions the way a label uses them (the page image is not
// loaded, so no GL is needed). Shared by the libFuzzer target and the
// damaged-file test. Engine thread only.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdlib>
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
        // Every value is read the way a label reads it; summed as double,
        // since converting a float the file made up to an integer is itself
        // undefined once it is out of range.
        double sum = 0.0;
        for (const auto& entry : configuration->fontDefDictionary) {
            const mosaic::Rect& rect = entry.second.rect;
            sum += entry.second.xAdvance + entry.second.xOffset + entry.second.yOffset;
            for (float v : {rect.origin.x, rect.origin.y, rect.size.width, rect.size.height}) {
                // The reader keeps only positions and sizes a page can have.
                if (!std::isfinite(v) || v < 0.0f || v > 65535.0f) std::abort();
                sum += v;
            }
        }
        for (unsigned int id : *configuration->characterSet) sum += id & 1;
        volatile double kept = sum;
        (void)kept;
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
