// The real text rasteriser: fontconfig finds the font file (the system's
// fonts plus the folders given, such as the bundle's fonts/), FreeType lays
// out and renders the glyphs. Code points the font lacks come from the
// sans-serif fallback when it has them. One lock guards everything; safe from
// any thread.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "kit/TextRasteriser.h"

namespace kit {

class FreeTypeTextRasteriser final : public TextRasteriser {
public:
    // fontFolders are searched besides the system's fonts; missing ones are
    // skipped, and only their regular files are ever opened.
    explicit FreeTypeTextRasteriser(const std::vector<std::string>& fontFolders);
    ~FreeTypeTextRasteriser() override;

    FreeTypeTextRasteriser(const FreeTypeTextRasteriser&) = delete;
    FreeTypeTextRasteriser& operator=(const FreeTypeTextRasteriser&) = delete;

    std::string findFont(const std::string& name) override;
    bool measure(const std::u32string& text, const TextStyle& style, TextExtent* extent) override;
    bool draw(const std::u32string& text, const TextStyle& style, int x, int y, int boxWidth,
              const RgbaBitmap& target) override;

private:
    struct Impl;
    std::unique_ptr<Impl> _impl;
};

}  // namespace kit
