// The installed text rasteriser and the pixel blend the back ends share.
#include "kit/TextRasteriser.h"

#include <mutex>

#include "kit/Folders.h"
#include "kit/FreeTypeTextRasteriser.h"

namespace kit {

namespace {

// Guards the pointer, not the rasteriser. Callers get their own shared_ptr, so a replaced
// rasteriser lives until the last of them lets go.
std::mutex s_rasteriserMutex;
std::shared_ptr<TextRasteriser> s_rasteriser;

// a * b / 255 rounded to the nearest whole number: 255 leaves the other factor unchanged, and 128
// with 128 gives 64.
unsigned scale255(unsigned a, unsigned b) { return (a * b + 127) / 255; }

}  // namespace

std::shared_ptr<TextRasteriser> currentTextRasteriser() {
    std::lock_guard<std::mutex> lock(s_rasteriserMutex);
    if (!s_rasteriser) {
        // The resource root is read when the rasteriser is made; a folders service installed later
        // does not change its font folder.
        s_rasteriser = std::make_shared<FreeTypeTextRasteriser>(
            std::vector<std::string>{currentFolders()->resourceRoot() + "fonts/"});
    }
    return s_rasteriser;
}

void installTextRasteriser(std::shared_ptr<TextRasteriser> rasteriser) {
    std::lock_guard<std::mutex> lock(s_rasteriserMutex);
    s_rasteriser = std::move(rasteriser);
}

void blendPremultiplied(std::uint8_t* pixel, const std::uint8_t colour[4], unsigned coverage) {
    const unsigned alpha = scale255(colour[3], coverage);
    if (alpha == 0) {
        return;
    }
    // White at coverage 128 over opaque black: alpha 128, keep 127, each colour channel 128 + 0,
    // and the pixel's alpha 128 + 127 = 255. The two terms are at most alpha and keep, so no sum
    // passes 255 and no clamp is needed.
    const unsigned keep = 255 - alpha;
    for (int c = 0; c < 3; ++c) {
        pixel[c] = std::uint8_t(scale255(colour[c], alpha) + scale255(pixel[c], keep));
    }
    pixel[3] = std::uint8_t(alpha + scale255(pixel[3], keep));
}

}  // namespace kit
