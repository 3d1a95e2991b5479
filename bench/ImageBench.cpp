// Decoding a 1024 x 1024 PNG and WebP through Image against the bare library
// call that does the same decode: the difference is the engine's overhead
// (format detection, checks, the buffer and, for RGBA PNG, premultiplying).
#include "renderer/Image.h"

#include "tests/renderer/ImageFixtures.h"

#include <benchmark/benchmark.h>

#include <webp/decode.h>

#include <csetjmp>

using namespace imagefixtures;

namespace {

// The alpha ramp in picture() relies on this side: a column divided by 4 runs from 0 to 255. At
// 2048 it would reach 511 and wrap in the byte.
constexpr int kSide = 1024;

// A photo-like picture: smooth gradients with some noise, which compresses
// as real artwork does (not as flat colour or pure noise would).
Bytes picture(int channels) {
    Bytes pixels = smoothPattern(kSide, kSide, channels);
    Bytes noise = randomBytes(pixels.size(), 77);
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        // The noise adds 0 to 15, and the sum is clamped while still an int: 250 + 15 gives 255,
        // where a plain byte would wrap to 9.
        pixels[i] = std::uint8_t(std::min(255, pixels[i] + (noise[i] & 15)));
    }
    if (channels == 4) {
        // Varied alpha, as sprites with soft edges have.
        for (std::size_t i = 3; i < pixels.size(); i += 4) pixels[i] = std::uint8_t((i / 4) % kSide / 4);
    }
    return pixels;
}

const Bytes& pngRgba() {
    // Encoded on the first call and kept for the process, so the engine and the bare library
    // decode identical bytes.
    static const Bytes file = encodePng(kSide, kSide, picture(4), pngOptions(PNG_COLOR_TYPE_RGBA, 8));
    return file;
}

const Bytes& pngRgb() {
    static const Bytes file = encodePng(kSide, kSide, picture(3), pngOptions(PNG_COLOR_TYPE_RGB, 8));
    return file;
}

const Bytes& webpLossy() {
    static const Bytes file = encodeWebp(kSide, kSide, picture(3), false, false);
    return file;
}

const Bytes& webpLosslessRgba() {
    static const Bytes file = encodeWebp(kSide, kSide, picture(4), true, true);
    return file;
}

void imageDecode(benchmark::State& state, const Bytes& file) {
    for (auto _ : state) {
        // A fresh Image each pass keeps its construction and release inside the measured time, as
        // part of the engine's cost.
        mosaic::Image* image = new mosaic::Image();
        if (!image->loadFromData(file.data(), ssize_t(file.size()))) state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(image->getData());
        image->release();
    }
}

// libpng reading 8-bit rows straight into one buffer.
void libpngDecode(benchmark::State& state, const Bytes& file) {
    // The read position for libpng, which pulls its input through a callback in pieces of its own
    // choosing. It has to start from offset 0 for every decode.
    struct Reader {
        const Bytes* file;
        std::size_t offset;
    };
    for (auto _ : state) {
        Reader reader{&file, 0};
        png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png_create_info_struct(png);
        // libpng reports errors by jumping back here, so this must be set before the reading calls
        // below.
        if (setjmp(png_jmpbuf(png))) {
            state.SkipWithError("libpng failed");
            break;
        }
        png_set_read_fn(png, &reader, [](png_structp p, png_bytep out, png_size_t n) {
            auto* r = static_cast<Reader*>(png_get_io_ptr(p));
            std::memcpy(out, r->file->data() + r->offset, n);
            r->offset += n;
        });
        // The header has to be read before the height and row size are known. No transforms are
        // requested, so rows keep the file's layout: 4096 bytes for RGBA, 3072 for RGB.
        png_read_info(png, info);
        const png_uint_32 height = png_get_image_height(png, info);
        const std::size_t rowBytes = png_get_rowbytes(png, info);
        unsigned char* pixels = static_cast<unsigned char*>(std::malloc(rowBytes * height));
        std::vector<png_bytep> rows(height);
        // The row pointers all lead into the one block; for RGBA, row 2 starts at byte 8192.
        for (png_uint_32 y = 0; y < height; ++y) rows[y] = pixels + y * rowBytes;
        png_read_image(png, rows.data());
        png_read_end(png, nullptr);
        png_destroy_read_struct(&png, &info, nullptr);
        benchmark::DoNotOptimize(pixels);
        std::free(pixels);
    }
}

// libwebp decoding into a caller's buffer, premultiplied when there is alpha.
void libwebpDecode(benchmark::State& state, const Bytes& file) {
    for (auto _ : state) {
        WebPDecoderConfig config;
        // Sets the defaults, so it comes before the input and output fields are filled; run later,
        // it would erase them.
        WebPInitDecoderConfig(&config);
        WebPGetFeatures(file.data(), file.size(), &config.input);
        const int bytesPerPixel = config.input.has_alpha ? 4 : 3;
        // Widened before multiplying, so the product is formed in size_t: 1024 x 1024 x 4 is
        // 4194304 bytes.
        const std::size_t size = std::size_t(config.input.width) * config.input.height * bytesPerPixel;
        unsigned char* pixels = static_cast<unsigned char*>(std::malloc(size));
        config.output.colorspace = config.input.has_alpha ? MODE_rgbA : MODE_RGB;
        // libwebp writes into pixels without taking ownership, which is why the loop frees the
        // block itself.
        config.output.is_external_memory = 1;
        config.output.u.RGBA.rgba = pixels;
        config.output.u.RGBA.stride = config.input.width * bytesPerPixel;
        config.output.u.RGBA.size = size;
        if (WebPDecode(file.data(), file.size(), &config) != VP8_STATUS_OK) state.SkipWithError("libwebp failed");
        benchmark::DoNotOptimize(pixels);
        std::free(pixels);
    }
}

// The file argument is evaluated inside the benchmark function before its timed loop starts, so
// encoding is not measured. Engine and library runs are paired on the same file.
BENCHMARK_CAPTURE(imageDecode, PngRgba, pngRgba())->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(libpngDecode, PngRgba, pngRgba())->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(imageDecode, PngRgb, pngRgb())->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(libpngDecode, PngRgb, pngRgb())->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(imageDecode, WebpLossy, webpLossy())->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(libwebpDecode, WebpLossy, webpLossy())->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(imageDecode, WebpLosslessRgba, webpLosslessRgba())->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(libwebpDecode, WebpLosslessRgba, webpLosslessRgba())->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
