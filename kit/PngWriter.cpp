// libpng back end of kit::writePng.
#include "kit/PngWriter.h"

#include <png.h>

#include <cstdio>
#include <memory>

namespace kit {

bool writePng(const std::string& path, const std::uint8_t* rgba, int width, int height) {
    if (!rgba || width <= 0 || height <= 0) {
        std::fprintf(stderr, "kit::writePng: nothing to write to %s\n", path.c_str());
        return false;
    }
    // The deleter closes the file on the early return below.
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "wb"), &std::fclose);
    if (!file) {
        std::fprintf(stderr, "kit::writePng: cannot open %s\n", path.c_str());
        return false;
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGBA;
    // A row stride of 0 tells libpng the rows are tightly packed, width times 4 bytes each.
    if (!png_image_write_to_stdio(&image, file.get(), 0, rgba, 0, nullptr)) {
        std::fprintf(stderr, "kit::writePng: %s: %s\n", path.c_str(), image.message);
        return false;
    }
    // Released first so the deleter does not close it a second time. Closing flushes what is still
    // buffered, so a full disk may only show here, and its result decides the answer.
    return std::fclose(file.release()) == 0;
}

}  // namespace kit
