// Prepares "HELLO WORLD" in the game's font in three glyph atlases (plain,
// outlined, distance field) and saves page 0 of each as a PNG; checks the
// glyph pixels that show each variant and says which are wrong.
//
//   mosaic-font-atlas [OUTPUT-FOLDER]     (default: the current folder)
//
// Writes font-atlas-plain.png, font-atlas-outline.png and
// font-atlas-distance-field.png.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "core/AutoreleasePool.h"
#include "core/Director.h"
#include "kit/GLSurface.h"
#include "kit/PngWriter.h"
#include "tools/FontAtlasDemo.h"
#include "tools/OffscreenSurface.h"

using namespace mosaic;

int main(int argc, char** argv) {
    std::string folder = argc > 1 ? argv[1] : ".";
    if (!folder.empty() && folder.back() != '/') folder += '/';

    // Atlas pages are GL textures: a context must be current.
    std::unique_ptr<kit::GLSurface> surface = tools::makeOffscreenSurface("mosaic-font-atlas", 64, 64);
    if (!surface) {
        std::fprintf(stderr, "no GL ES 2 context\n");
        return 1;
    }
    Director* director = Director::getInstance();
    director->setContentScaleFactor(1.0f);

    int wrong = 0;
    for (const fontdemo::Variant& variant : fontdemo::variants()) {
        FontAtlas* atlas = fontdemo::prepareText(variant);
        if (atlas == nullptr) {
            std::fprintf(stderr, "%s: the font %s could not be opened\n", variant.name, fontdemo::kFontFile);
            return 1;
        }
        const std::string output = folder + "font-atlas-" + variant.name + ".png";
        const std::vector<std::uint8_t> rgba = fontdemo::pageRgba(*atlas);
        if (!kit::writePng(output, rgba.data(), fontdemo::kPageSize, fontdemo::kPageSize)) {
            std::fprintf(stderr, "could not save %s\n", output.c_str());
            return 1;
        }
        std::printf("saved %s: %zu glyphs on %zu page(s), line height %.0f\n", output.c_str(),
                    atlas->getLetterDefinitions().size(), atlas->getTextures().size(), atlas->getLineHeight());
        const std::vector<fontdemo::Probe> probes = fontdemo::probes(*atlas, variant);
        if (probes.empty()) {
            std::printf("  WRONG: no H or O in the atlas\n");
            ++wrong;
        }
        for (const fontdemo::Probe& p : probes) {
            const int value = fontdemo::pagePixel(*atlas, p.x, p.y, p.channel);
            const bool ok = value >= p.min && value <= p.max;
            wrong += !ok;
            std::printf("  %s %s at (%d, %d): %d, expected %d..%d\n", ok ? "ok   " : "WRONG", p.what.c_str(), p.x, p.y,
                        value, p.min, p.max);
        }
    }
    director->shutdownNow();
    AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
    return wrong == 0 ? 0 : 2;
}
