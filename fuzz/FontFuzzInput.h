// One font file's bytes pushed through FontFreeType the way an atlas uses
// it: opened at a size chosen by the input, with or without an outline or
// distance field, every glyph of a small set rendered into a page buffer
// clipped to the page, and a text kerned. Shared by the libFuzzer target and
// the damaged-font test. Engine thread only.
#pragma once

#include <cstdint>
#include <fstream>
#include <memory>
#include <string>

#include "core/AutoreleasePool.h"
#include "nodes/FontAtlas.h"
#include "nodes/FontFreeType.h"

namespace fontfuzz {

// The variant is taken from the given byte, so one corpus explores all.
inline void exerciseFont(const std::string& path, const std::uint8_t* data, std::size_t size,
                         std::uint8_t variant) {
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    }
    const float fontSize = 6.0f + float(variant & 0x1F);
    const float outline = (variant & 0x20) ? 1.0f : 0.0f;
    const bool distanceField = (variant & 0x40) != 0;
    mosaic::FontFreeType* font =
        mosaic::FontFreeType::obtain(path, fontSize, mosaic::GlyphSet::DYNAMIC, nullptr, distanceField, outline);
    if (font != nullptr) {
        constexpr int page = mosaic::FontAtlas::CacheTextureWidth;
        const int bytesPerPixel = font->getOutlineSize() > 0 ? 2 : 1;
        std::unique_ptr<unsigned char[]> buffer(new unsigned char[page * page * bytesPerPixel]());
        // Distance fields are slow to make: fewer glyphs for them.
        const std::u32string text = distanceField ? U"Ag \u00E9" : U"AVTo! gy\u00E9\u4E2D\U0001F600\uFFFF";
        for (char32_t c : text) {
            long w = 0, h = 0;
            mosaic::Rect rect;
            int advance = 0;
            unsigned char* bitmap = font->getGlyphBitmap(c, w, h, rect, advance);
            if (bitmap == nullptr || w <= 0 || h <= 0) continue;
            if (w > page || h > page) {
                // The atlas gives such glyphs a page of their own; this one page
                // takes only those that fit. An outlined image is ours to free.
                if (font->getOutlineSize() > 0) delete[] bitmap;
                continue;
            }
            font->renderCharAt(buffer.get(), 1, 1, bitmap, w, h);
        }
        int count = 0;
        delete[] font->getHorizontalKerningForText(text, count);
        font->getFontAscender();
        font->getFontFamily();
    }
    // The font goes now, and with it the cached bytes of the file.
    mosaic::AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
}

}  // namespace fontfuzz
