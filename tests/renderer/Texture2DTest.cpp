// Texture2D on a real GL context: images become textures that draw back as
// their premultiplied pixels, every conversion of the pixel-format table seen
// through the GPU's sampling, upload alignment, refused uploads (a
// conversion that finds no memory among them), filtering, text textures and
// the small bookkeeping around them.
#include "renderer/Texture2D.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "kit/FreeTypeTextRasteriser.h"
#include "kit/MemoryShortage.h"
#include "kit/NullTextRasteriser.h"
#include "renderer/GL.h"
#include "renderer/GLProgramCache.h"
#include "renderer/Image.h"
#include "renderer/TextureTestSupport.h"
#include "support/MemoryExhaustion.h"

using imagefixtures::Bytes;
using mosaic::Image;
using mosaic::PixelFormat;
using mosaic::Texture2D;
using texturetest::drawTexture;
using texturetest::LogCapture;

namespace {

// Textures are Refs; tests hold theirs through this.
struct Releaser {
    // Gives up one reference instead of deleting, so an object that something else still holds
    // outlives the test's pointer.
    void operator()(mosaic::Ref* ref) const { ref->release(); }
};
using TexturePtr = std::unique_ptr<Texture2D, Releaser>;
// A new texture starts with one reference, which the pointer takes over without a retain or an
// autorelease. The texture is released as soon as the pointer leaves its scope.
TexturePtr newTexture() { return TexturePtr(new Texture2D()); }

// Adds nothing to the shared fixture; it names this suite and is the base that the text tests
// extend.
class Texture2DTest : public texturetest::TextureTest {};

// --- Images ---

TEST_F(Texture2DTest, PngBecomesATextureThatDrawsBackItsPremultipliedPixels) {
    const int width = 5, height = 3;
    Bytes samples = imagefixtures::pattern(width, height, 4);
    // Alpha 0 and 255 are the two ends of premultiplication: the first texel has to come out black
    // whatever its colour, and the second has to keep its colour unchanged.
    samples[3] = 0;      // a transparent texel
    samples[7] = 255;    // an opaque one
    const std::string path = writeFile("picture.png", texturetest::rgbaPng(width, height, samples));

    Image image;
    ASSERT_TRUE(image.loadFromFile(path));
    auto texture = newTexture();
    ASSERT_TRUE(texture->initWithImage(&image));

    EXPECT_NE(texture->getName(), 0u);
    EXPECT_EQ(texture->getPixelFormat(), PixelFormat::RGBA8888);
    EXPECT_EQ(texture->getPixelsWide(), width);
    EXPECT_EQ(texture->getPixelsHigh(), height);
    EXPECT_TRUE(texture->hasPremultipliedAlpha());
    EXPECT_FALSE(texture->hasMipmaps());
    // The image fills the whole texture, so the largest texture coordinate is exactly 1 even for
    // the odd 5 x 3 size.
    EXPECT_EQ(texture->getMaxS(), 1.0f);
    EXPECT_EQ(texture->getFilePath(), path);
    EXPECT_EQ(texture->getBitsPerPixel(), 32u);

    const Bytes drawn = drawTexture(texture.get());
    for (size_t p = 0; p < size_t(width * height); ++p) {
        const int alpha = samples[p * 4 + 3];
        for (int c = 0; c < 3; ++c) {
            // Adding 127 rounds to the nearest value: 200 at alpha 128 gives (25600 + 127) / 255 =
            // 100. The tolerance of 1 allows for a different rounding on the way to the screen.
            const int premultiplied = (samples[p * 4 + c] * alpha + 127) / 255;
            EXPECT_NEAR(drawn[p * 4 + c], premultiplied, 1) << "texel " << p << " channel " << c;
        }
        // Alpha is compared exactly, because premultiplying changes the colour channels alone.
        EXPECT_EQ(drawn[p * 4 + 3], alpha) << "texel " << p;
    }
}

TEST_F(Texture2DTest, DefaultPixelFormatDecidesWhatAnImageBecomes) {
    const std::string path = writeFile("rgba.png", texturetest::rgbaPng(4, 4, imagefixtures::pattern(4, 4, 4)));
    Image image;
    ASSERT_TRUE(image.loadFromFile(path));

    auto automatic = newTexture();
    ASSERT_TRUE(automatic->initWithImage(&image));
    EXPECT_EQ(automatic->getPixelFormat(), PixelFormat::RGBA8888);

    // A static setting, used when initWithImage is given no format. The same image is loaded again
    // below, so the default is all that differs between the two textures.
    Texture2D::setDefaultPixelFormat(PixelFormat::RGBA4444);
    auto halved = newTexture();
    ASSERT_TRUE(halved->initWithImage(&image));
    EXPECT_EQ(halved->getPixelFormat(), PixelFormat::RGBA4444);
    // Four channels of 4 bits.
    EXPECT_EQ(halved->getBitsPerPixel(), 16u);
}

// --- Conversions ---

struct Sample {
    int r, g, b, a;
};

// Spreads a value of few bits over 0 to 255, as the GPU does when it samples a packed format: the
// 5-bit value 25 gives 25 * 255 / 31 = 205.6, rounded to 206. Zero stays 0 and the largest value
// becomes 255.
int expand(int value, int bits) { return int(std::lround(value * 255.0 / ((1 << bits) - 1))); }

// What sampling a texel of the target format gives for a source pixel
// (r, g, b, a), after the conversion table of the pixel formats; alphaIsLight:
// the source has no alpha of its own, so A8 takes its brightness.
Sample sampled(PixelFormat target, const Sample& s, bool alphaIsLight) {
    // The weights add up to 1000 and the 500 rounds: 200, 100, 50 gives 124700 / 1000 = 124. A
    // grey pixel keeps its own value.
    const int light = (299 * s.r + 587 * s.g + 114 * s.b + 500) / 1000;
    switch (target) {
        case PixelFormat::RGBA8888: return s;
        case PixelFormat::RGB888: return {s.r, s.g, s.b, 255};
        case PixelFormat::RGB565: return {expand(s.r >> 3, 5), expand(s.g >> 2, 6), expand(s.b >> 3, 5), 255};
        // An alpha-only texture samples as black, so the stored byte shows up in the fourth
        // channel alone.
        case PixelFormat::A8: return {0, 0, 0, alphaIsLight ? light : s.a};
        case PixelFormat::I8: return {light, light, light, 255};
        case PixelFormat::AI88: return {light, light, light, s.a};
        // Dropping the low four bits and multiplying by 17 is exact, since 255 / 15 = 17: 200
        // becomes 12 * 17 = 204.
        case PixelFormat::RGBA4444: return {(s.r >> 4) * 17, (s.g >> 4) * 17, (s.b >> 4) * 17, (s.a >> 4) * 17};
        case PixelFormat::RGB5A1:
            // Alpha keeps just its top bit, so 128 reads back as 255 and 127 as 0.
            return {expand(s.r >> 3, 5), expand(s.g >> 3, 5), expand(s.b >> 3, 5), s.a >> 7 ? 255 : 0};
        default: return {-1, -1, -1, -1};
    }
}

// Runs each of four source formats against eight targets. The expected texel is computed on the
// CPU by sampled() and compared with what the GPU draws from the converted texture.
TEST_F(Texture2DTest, EveryConversionOfTheTableReadsBackThroughTheGpu) {
    struct Source {
        const char* name;
        int colorType;
        int channels;
        PixelFormat format;
    };
    const Source sources[] = {
        {"grey", PNG_COLOR_TYPE_GRAY, 1, PixelFormat::I8},
        {"grey-alpha", PNG_COLOR_TYPE_GRAY_ALPHA, 2, PixelFormat::AI88},
        {"rgb", PNG_COLOR_TYPE_RGB, 3, PixelFormat::RGB888},
        {"rgba", PNG_COLOR_TYPE_RGBA, 4, PixelFormat::RGBA8888},
    };
    const PixelFormat targets[] = {PixelFormat::RGBA8888, PixelFormat::RGB888, PixelFormat::RGB565,
                                   PixelFormat::A8,       PixelFormat::I8,     PixelFormat::AI88,
                                   PixelFormat::RGBA4444, PixelFormat::RGB5A1};
    const int width = 4, height = 2;
    for (const Source& source : sources) {
        Bytes samples = imagefixtures::pattern(width, height, source.channels, 3);
        const std::string path = writeFile(std::string(source.name) + ".png",
                                           imagefixtures::encodePng(width, height, samples,
                                                                    imagefixtures::pngOptions(source.colorType, 8)));
        Image image;
        ASSERT_TRUE(image.loadFromFile(path)) << source.name;
        // Fatal, because the loop over texels steps through the image's bytes by source.channels
        // and would misread any other layout.
        ASSERT_EQ(image.getRenderFormat(), source.format) << source.name;

        for (PixelFormat target : targets) {
            SCOPED_TRACE(std::string(source.name) + " to format " + std::to_string(int(target)));
            auto texture = newTexture();
            ASSERT_TRUE(texture->initWithImage(&image, target));
            // Grey has no alpha to give: it stays grey.
            const bool kept = source.format == PixelFormat::I8 && target == PixelFormat::A8;
            // The format the texture reports has to match what was really uploaded, including the
            // one pair that is left unconverted.
            ASSERT_EQ(texture->getPixelFormat(), kept ? PixelFormat::I8 : target);

            // Nearest filtering makes each drawn pixel come from a single texel, not from a blend
            // with its neighbours.
            texture->useNearestFiltering();
            const Bytes drawn = drawTexture(texture.get());
            // The expected values start from the bytes the loaded image holds, not from the PNG
            // samples, so anything loading did to them is already included.
            const unsigned char* pixels = image.getData();
            for (int p = 0; p < width * height; ++p) {
                const unsigned char* in = pixels + p * source.channels;
                Sample s{};
                // Widens the source pixel to four channels: grey is repeated for red, green and
                // blue, and a missing alpha counts as opaque.
                switch (source.channels) {
                    case 1: s = {in[0], in[0], in[0], 255}; break;
                    case 2: s = {in[0], in[0], in[0], in[1]}; break;
                    case 3: s = {in[0], in[1], in[2], 255}; break;
                    default: s = {in[0], in[1], in[2], in[3]}; break;
                }
                // Brightness stands in for alpha with RGB sources alone. Sources with two or four
                // channels have an alpha to give, and plain grey to A8 is the kept case, which is
                // expected to read back as I8.
                const Sample want = sampled(kept ? PixelFormat::I8 : target, s, source.channels == 3);
                const int got[4] = {drawn[p * 4], drawn[p * 4 + 1], drawn[p * 4 + 2], drawn[p * 4 + 3]};
                EXPECT_NEAR(got[0], want.r, 1) << "texel " << p;
                EXPECT_NEAR(got[1], want.g, 1) << "texel " << p;
                EXPECT_NEAR(got[2], want.b, 1) << "texel " << p;
                EXPECT_NEAR(got[3], want.a, 1) << "texel " << p;
            }
        }
    }
}

TEST_F(Texture2DTest, ConversionWordsOfOneKnownPixel) {
    const unsigned char pixel[4] = {200, 100, 50, 128};
    struct Case {
        PixelFormat format;
        unsigned expected;  // 16-bit word, or the byte
    };
    // The first word takes the top four bits of each channel: 200, 100, 50, 128 give C, 6, 3, 8.
    // In the second, 25, 12 and 6 fill five bits each, followed by a 1 for alpha: 11001 01100
    // 00110 1 is 0xCB0D. The third gives green six bits: 11001 011001 00110 is 0xCB26. I8 is the
    // weighted brightness, 124, and A8 is the alpha itself.
    const Case cases[] = {
        {PixelFormat::RGBA4444, 0xC638},
        {PixelFormat::RGB5A1, 0xCB0D},
        {PixelFormat::RGB565, 0xCB26},
        {PixelFormat::I8, 124},
        {PixelFormat::A8, 128},
    };
    for (const Case& c : cases) {
        std::vector<unsigned char> out;
        ASSERT_EQ(Texture2D::convertDataToFormat(pixel, 4, 1, PixelFormat::RGBA8888, c.format, &out), c.format);
        unsigned value = out[0];
        // Packed formats give two bytes for the one pixel, which are read as a 16-bit word in the
        // machine's own byte order. Copying avoids reading the byte buffer through a pointer of
        // another type.
        if (out.size() == 2) {
            std::uint16_t word;
            std::memcpy(&word, out.data(), 2);
            value = word;
        }
        EXPECT_EQ(value, c.expected) << int(c.format);
    }

    // Pairs outside the table, and short data, leave the pixels alone.
    std::vector<unsigned char> out;
    // The returned format is how a caller learns what it holds: the source format coming back
    // means that nothing was converted.
    EXPECT_EQ(Texture2D::convertDataToFormat(pixel, 4, 1, PixelFormat::RGBA8888, PixelFormat::AUTO, &out),
              PixelFormat::RGBA8888);
    EXPECT_EQ(Texture2D::convertDataToFormat(pixel, 4, 1, PixelFormat::RGBA8888, PixelFormat::BGRA8888, &out),
              PixelFormat::RGBA8888);
    EXPECT_EQ(Texture2D::convertDataToFormat(pixel, 4, 1, PixelFormat::RGBA4444, PixelFormat::RGBA8888, &out),
              PixelFormat::RGBA4444);
    // Four bytes are one RGBA8888 pixel, but two are asked for, which would take eight.
    EXPECT_EQ(Texture2D::convertDataToFormat(pixel, 4, 2, PixelFormat::RGBA8888, PixelFormat::RGB565, &out),
              PixelFormat::RGBA8888);
    // One vector served all four refused calls, so none of them wrote to it.
    EXPECT_TRUE(out.empty());
}

// --- Uploads ---

TEST_F(Texture2DTest, UnpackAlignmentFollowsTheRowLength) {
    struct Case {
        PixelFormat format;
        int width;
        int alignment;
    };
    // The expected alignment is the largest of 8, 4, 2 and 1 that divides the bytes of a row. A
    // larger one would make GL skip padding that is not there: 9-byte rows read at an alignment of
    // 4 would be taken as 12 bytes apart.
    const Case cases[] = {
        {PixelFormat::RGB888, 3, 1},   // 9 bytes a row
        {PixelFormat::RGB888, 4, 4},   // 12
        {PixelFormat::RGBA8888, 2, 8}, // 8
        {PixelFormat::AI88, 3, 2},     // 6
        {PixelFormat::A8, 5, 1},
    };
    for (const Case& c : cases) {
        // Two rows: for RGB888 at width 3 that is 3 * 2 * 24 / 8 = 18 bytes.
        const int bytes = c.width * 2 * mosaic::findPixelFormatInfo(c.format)->bpp / 8;
        const Bytes pixels = imagefixtures::pattern(bytes, 1, 1);
        auto texture = newTexture();
        // Made anew in each round, just before the upload, so the count covers this one texture.
        mosaic::gl::CallRecorder recorder;
        ASSERT_TRUE(texture->initWithData(pixels.data(), bytes, c.format, c.width, 2, mosaic::Size()));
        EXPECT_EQ(recorder.count("glPixelStorei", GL_UNPACK_ALIGNMENT, c.alignment), 1u)
            << int(c.format) << " " << c.width << ": " << recorder.describe();
    }

    // The 9-byte rows really arrive unpadded.
    const Bytes rgb = imagefixtures::pattern(3, 2, 3);
    auto texture = newTexture();
    ASSERT_TRUE(texture->initWithData(rgb.data(), ssize_t(rgb.size()), PixelFormat::RGB888, 3, 2, mosaic::Size()));
    const Bytes drawn = drawTexture(texture.get());
    for (int p = 0; p < 6; ++p) {
        // The drawn pixels have four bytes and the source three, hence the two strides. No
        // conversion takes place, so the bytes must match exactly.
        for (int c = 0; c < 3; ++c) EXPECT_EQ(drawn[p * 4 + c], rgb[p * 3 + c]) << p;
    }
}

TEST_F(Texture2DTest, MipmappedImagesUploadEveryLevelUnconverted) {
    // Two RGBA8888 levels of 4 x 4 and 2 x 2 in a PVR file.
    const Bytes payload = imagefixtures::pattern(1, 64 + 16, 1);
    const std::string path =
        writeFile("levels.pvr", imagefixtures::pvrV3(4, 4, imagefixtures::kPvrV3RGBA8888, 2, payload));
    Image image;
    ASSERT_TRUE(image.loadFromFile(path));
    ASSERT_EQ(image.getNumberOfMipmaps(), 2);

    // Set to show that it has no effect here: an image with several levels keeps its own format.
    Texture2D::setDefaultPixelFormat(PixelFormat::RGB565);
    auto texture = newTexture();
    mosaic::gl::CallRecorder recorder;
    ASSERT_TRUE(texture->initWithImage(&image));
    EXPECT_EQ(texture->getPixelFormat(), PixelFormat::RGBA8888);
    EXPECT_TRUE(texture->hasMipmaps());
    EXPECT_EQ(recorder.count("glTexImage2D"), 2u);
    // One alignment serves all levels. With 1, rows of any length are read without padding,
    // however short they get in the smaller levels.
    EXPECT_EQ(recorder.count("glPixelStorei", GL_UNPACK_ALIGNMENT, 1), 1u);

    GLint filter = 0;
    // Asks about the texture bound at this moment, so it relies on the upload leaving the new
    // texture bound.
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &filter);
    EXPECT_EQ(filter, GL_LINEAR_MIPMAP_NEAREST);
    texture->useNearestFiltering();
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &filter);
    // Nearest filtering changes how texels are picked within a level; the choice of the closest
    // level stays.
    EXPECT_EQ(filter, GL_NEAREST_MIPMAP_NEAREST);
}

TEST_F(Texture2DTest, RefusedUploadsCreateNoTextureAndSayWhy) {
    // 63 bytes, one fewer than a 4 x 4 RGBA8888 image needs.
    const Bytes pixels(4 * 4 * 4 - 1, 7);
    struct Case {
        const char* what;
        PixelFormat format;
        int width, height;
        ssize_t length;
    };
    // Each row is meant to break one rule. RGB565 at 4 x 4 needs 32 bytes and states 31, although
    // the buffer behind it is longer. PVRTC4 at 8 x 8 takes 32 bytes at 4 bits a pixel, so its
    // length is right and the missing GPU support is what refuses it.
    const Case cases[] = {
        {"data one byte short", PixelFormat::RGBA8888, 4, 4, ssize_t(pixels.size())},
        {"length below the pixels", PixelFormat::RGB565, 4, 4, 31},
        {"format without a GL form", PixelFormat::ETC, 4, 4, ssize_t(pixels.size())},
        {"automatic format", PixelFormat::AUTO, 4, 4, ssize_t(pixels.size())},
        {"compressed without GPU support", PixelFormat::PVRTC4, 8, 8, 32},
        {"no size", PixelFormat::A8, 0, 4, ssize_t(pixels.size())},
    };
    for (const Case& c : cases) {
        auto texture = newTexture();
        // The log and the recorder live for one round, so a line or call from one case cannot
        // count for the next.
        LogCapture log;
        mosaic::gl::CallRecorder recorder;
        EXPECT_FALSE(texture->initWithData(pixels.data(), c.length, c.format, c.width, c.height, mosaic::Size()))
            << c.what;
        EXPECT_EQ(texture->getName(), 0u) << c.what;
        // Refusal has to come before any upload, so both the plain and the compressed entry points
        // are counted.
        EXPECT_EQ(recorder.count("glTexImage2D") + recorder.count("glCompressedTexImage2D"), 0u) << c.what;
        EXPECT_EQ(log.lines().size(), 1u) << c.what;
    }
}

// Stands in for a few GL calls while installed: uploads that fail with
// GL_OUT_OF_MEMORY, a smaller maximum texture size.
class PatchedGL {
public:
    // Passing null hands back the table that was installed, and null there stands for the driver's
    // own functions. The full table is copied before three entries are replaced, so all other
    // calls still reach the real functions. GL keeps a pointer to _table, which therefore has to
    // stay alive until the destructor puts the previous table back.
    PatchedGL() : _previous(mosaic::gl::setFunctions(nullptr)) {
        s_real = _previous ? *_previous : mosaic::gl::driverFunctions();
        _table = s_real;
        _table.TexImage2D = &texImage2D;
        _table.GetError = &getError;
        _table.GetIntegerv = &getIntegerv;
        mosaic::gl::setFunctions(&_table);
    }
    ~PatchedGL() {
        mosaic::gl::setFunctions(_previous);
        // The switches are static and would otherwise carry over into the next test that installs
        // a patch.
        s_failUploads = false;
        s_maxTextureSize = 0;
    }

    // Static because GL functions are plain function pointers with no object passed to them. It
    // follows that one PatchedGL at a time may be in use. Tests set the switches after
    // constructing it.
    static inline bool s_failUploads = false;
    static inline GLint s_maxTextureSize = 0;  // 0: the driver's

private:
    static void GL_APIENTRY texImage2D(GLenum target, GLint level, GLint internalFormat, GLsizei width,
                                       GLsizei height, GLint border, GLenum format, GLenum type, const void* pixels) {
        // The real upload still happens; the failure is produced afterwards, through the next
        // glGetError.
        s_real.TexImage2D(target, level, internalFormat, width, height, border, format, type, pixels);
        s_uploadFailed = s_failUploads;
    }
    static GLenum GL_APIENTRY getError() {
        // The real error is fetched first in any case, so it does not stay queued behind the
        // simulated one. The simulated error is reported once, as GL does, and later calls give
        // the driver's answer again.
        const GLenum real = s_real.GetError();
        if (s_uploadFailed) {
            s_uploadFailed = false;
            return GL_OUT_OF_MEMORY;
        }
        return real;
    }
    static void GL_APIENTRY getIntegerv(GLenum name, GLint* value) {
        s_real.GetIntegerv(name, value);
        // The driver answers first and one value is then replaced, so every other query stays
        // true.
        if (name == GL_MAX_TEXTURE_SIZE && s_maxTextureSize) *value = s_maxTextureSize;
    }
    static inline mosaic::gl::Functions s_real{};
    static inline bool s_uploadFailed = false;
    const mosaic::gl::Functions* _previous;
    mosaic::gl::Functions _table{};
};

TEST_F(Texture2DTest, ImageBeyondTheMaximumTextureSizeIsRefused) {
    // One row of 65 RGBA pixels, a single pixel wider than the limit of 64 set below.
    const Bytes pixels(size_t(65) * 4, 255);
    Image image;
    ASSERT_TRUE(image.loadFromRawRgba(pixels.data(), ssize_t(pixels.size()), 65, 1, 8, true));
    auto texture = newTexture();
    {
        PatchedGL patched;
        PatchedGL::s_maxTextureSize = 64;
        // Makes the Configuration read its limits while the patch answers. It remembers 64 after
        // the patch is gone, so the load below runs on the real GL functions.
        mosaic::Configuration::getInstance()->gatherGPUInfo();
    }
    LogCapture log;
    mosaic::gl::CallRecorder recorder;
    EXPECT_FALSE(texture->initWithImage(&image));
    // Reads the real limits again, or later tests would go on with 64. The check before it is
    // non-fatal, so this line is reached even when that check fails.
    mosaic::Configuration::getInstance()->gatherGPUInfo();
    EXPECT_EQ(recorder.count("glGenTextures"), 0u);
    EXPECT_EQ(texture->getName(), 0u);
    EXPECT_EQ(log.lines().size(), 1u);
}

TEST_F(Texture2DTest, FailedUploadIsReportedAndLeavesTheTextureUnusable) {
    const std::string path = writeFile("small.png", texturetest::rgbaPng(2, 2, imagefixtures::pattern(2, 2, 4)));
    Image image;
    ASSERT_TRUE(image.loadFromFile(path));
    auto texture = newTexture();
    {
        PatchedGL patched;
        PatchedGL::s_failUploads = true;
        LogCapture log;
        EXPECT_FALSE(texture->initWithImage(&image));
        EXPECT_EQ(log.lines().size(), 1u);
    }
    // A failed upload leaves the size at 0 and the format at AUTO, so the texture cannot pass for
    // a usable one.
    EXPECT_EQ(texture->getPixelsWide(), 0);
    EXPECT_EQ(texture->getPixelFormat(), PixelFormat::AUTO);

    // The GL texture exists but holds nothing the engine knows the format
    // of: an update is refused instead of looking up a missing entry.
    const Bytes pixels(16, 1);
    // A second capture, begun after the failed upload, so its single line belongs to the refused
    // update.
    LogCapture log;
    EXPECT_FALSE(texture->updateWithData(pixels.data(), 0, 0, 2, 2));
    EXPECT_EQ(texture->getBitsPerPixel(), 0u);
    EXPECT_EQ(log.lines().size(), 1u);
}

// A conversion that finds no memory for its pixels refuses the texture with
// one log line, as a refused upload does; with memory back the same image
// becomes the texture.
TEST_F(Texture2DTest, AConversionThatFindsNoMemoryRefusesTheTextureWithALogLine) {
    const int side = 256;
    const Bytes pixels(size_t(side) * side * 4, 200);
    Image image;
    // Image, texture and log are all made before memory runs out, which leaves the conversion to
    // RGBA4444, 256 * 256 * 2 = 131072 bytes, as the step that meets the shortage.
    ASSERT_TRUE(image.loadFromRawRgba(pixels.data(), ssize_t(pixels.size()), side, side, 8, true));
    auto texture = newTexture();
    LogCapture log;
    // Starts as true, so the check below passes only if initWithImage ran and returned false.
    bool made = true;
    // The counter is shared by the process, so the test compares the difference, not the total.
    const unsigned long shortages = kit::memoryShortages();
    {
        // The shortage lasts for this block alone. The checks come after it, because reporting a
        // failure needs memory too.
        testsupport::MemoryExhaustion exhaustion;
        if (!exhaustion.active()) GTEST_SKIP() << "the address-space limit cannot be lowered here";
        made = texture->initWithImage(&image, PixelFormat::RGBA4444);
    }
    // Copied before the second attempt, so what that logs does not enter the comparison.
    const std::vector<std::string> lines = log.lines();
    EXPECT_FALSE(made);
    EXPECT_EQ(kit::memoryShortages(), shortages + 1) << "told apart from bad input";
    EXPECT_EQ(texture->getName(), 0u);
    ASSERT_EQ(lines.size(), 1u);
    // Searching backwards from position 0 can match at the start alone, which makes this a test
    // for a prefix.
    EXPECT_EQ(lines[0].rfind("Texture2D::convertDataToFormat error: no memory", 0), 0u) << lines[0];

    // The same texture object is used again, so a refusal must leave it fit for another attempt.
    ASSERT_TRUE(texture->initWithImage(&image, PixelFormat::RGBA4444));
    EXPECT_EQ(texture->getPixelFormat(), PixelFormat::RGBA4444);
}

TEST_F(Texture2DTest, UpdateReplacesARectangleOfLevelZero) {
    Bytes pixels(4 * 4, 0);
    auto texture = newTexture();
    ASSERT_TRUE(texture->initWithData(pixels.data(), 16, PixelFormat::A8, 4, 4, mosaic::Size()));
    const unsigned char patch[3] = {90, 91, 92};  // 3 x 1: a row length no alignment but 1 fits
    // Column 1, row 2, three wide and one high. The patch reaches the right edge of the 4 x 4
    // texture.
    ASSERT_TRUE(texture->updateWithData(patch, 1, 2, 3, 1));
    const Bytes drawn = drawTexture(texture.get());
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
            // In row 2, columns 1, 2 and 3 give 90, 91 and 92; column 0 and the other rows keep
            // their zeros. An A8 texture shows its value in alpha, hence the + 3 below.
            const int expected = y == 2 && x >= 1 ? 89 + x : 0;
            EXPECT_EQ(drawn[(y * 4 + x) * 4 + 3], expected) << x << "," << y;
        }
    }

    auto empty = newTexture();
    LogCapture log;
    // A texture that was never initialised has nothing to update, so the call is refused with one
    // log line.
    EXPECT_FALSE(empty->updateWithData(patch, 0, 0, 1, 1));
    EXPECT_EQ(log.lines().size(), 1u);
}

// --- Filtering and companions ---

TEST_F(Texture2DTest, FilteringChangesOnlyWhenItDiffers) {
    const Bytes pixels(4, 0);
    auto texture = newTexture();
    ASSERT_TRUE(texture->initWithData(pixels.data(), 4, PixelFormat::RGBA8888, 1, 1, mosaic::Size()));
    mosaic::gl::CallRecorder recorder;
    texture->useLinearFiltering();
    // A fresh texture is already linear, so asking for it again makes no GL call.
    EXPECT_EQ(recorder.count("glTexParameteri"), 0u);
    texture->useNearestFiltering();
    // Without mipmaps both the minifying and the magnifying filter become plain GL_NEAREST.
    EXPECT_EQ(recorder.count("glTexParameteri", GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST), 1u);
    EXPECT_EQ(recorder.count("glTexParameteri", GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST), 1u);
    recorder.clear();
    texture->useNearestFiltering();
    EXPECT_EQ(recorder.count("glTexParameteri"), 0u);
    texture->useLinearFiltering();
    EXPECT_EQ(recorder.count("glTexParameteri", GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR), 1u);

    // Set before the upload, it applies to it.
    auto nearest = newTexture();
    nearest->useNearestFiltering();
    // Clears the record, so the filter call counted below must come from the upload and not from
    // the request before it.
    recorder.clear();
    ASSERT_TRUE(nearest->initWithData(pixels.data(), 4, PixelFormat::RGBA8888, 1, 1, mosaic::Size()));
    EXPECT_EQ(recorder.count("glTexParameteri", GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST), 1u);
}

TEST_F(Texture2DTest, AlphaTextureMakesTheTexturePremultiplied) {
    const Bytes pixels(4, 0);
    auto texture = newTexture();
    auto alpha = newTexture();
    // The last argument marks the pixels as not premultiplied, so the change checked later can
    // come only from setAlphaTexture.
    ASSERT_TRUE(texture->initWithData(pixels.data(), 4, PixelFormat::RGBA8888, 1, 1, mosaic::Size(), false));
    ASSERT_TRUE(alpha->initWithData(pixels.data(), 1, PixelFormat::A8, 1, 1, mosaic::Size()));
    EXPECT_FALSE(texture->hasPremultipliedAlpha());
    EXPECT_EQ(texture->getAlphaTextureName(), 0u);

    // A null alpha texture leaves the premultiplied flag as it was.
    texture->setAlphaTexture(nullptr);
    EXPECT_FALSE(texture->hasPremultipliedAlpha());
    texture->setAlphaTexture(alpha.get());
    EXPECT_TRUE(texture->hasPremultipliedAlpha());
    EXPECT_EQ(texture->getAlphaTexture(), alpha.get());
    EXPECT_EQ(texture->getAlphaTextureName(), alpha->getName());
    // One reference is the test's and the other belongs to the texture. The alpha pointer is
    // destroyed first, being declared last, and the texture's reference keeps the object alive
    // until then.
    EXPECT_EQ(alpha->getReferenceCount(), 2u);
}

TEST_F(Texture2DTest, CapInsetsPerFrameFallBackToTheWholeTexture) {
    auto texture = newTexture();
    EXPECT_FALSE(texture->hasNinePatchInfo());
    // Frames are only keys here: any two addresses do.
    int keys[2];
    auto* frame = reinterpret_cast<mosaic::SpriteFrame*>(&keys[0]);
    auto* other = reinterpret_cast<mosaic::SpriteFrame*>(&keys[1]);
    texture->addSpriteFrameCapInset(frame, mosaic::Rect(1, 2, 3, 4));
    EXPECT_TRUE(texture->hasNinePatchInfo());
    // With no inset stored for the whole texture, a lookup that finds no frame gives an empty
    // rectangle.
    EXPECT_TRUE(texture->getSpriteFrameCapInset(nullptr).equals(mosaic::Rect()));
    // A null frame stores the inset for the whole texture. From here on a frame with its own inset
    // still gets that one, and an unknown frame gets this.
    texture->addSpriteFrameCapInset(nullptr, mosaic::Rect(5, 6, 7, 8));
    EXPECT_TRUE(texture->getSpriteFrameCapInset(frame).equals(mosaic::Rect(1, 2, 3, 4)));
    EXPECT_TRUE(texture->getSpriteFrameCapInset(other).equals(mosaic::Rect(5, 6, 7, 8)));
}

TEST_F(Texture2DTest, DescribesItselfAndMeasuresInPoints) {
    const Bytes pixels(6 * 4 * 4, 0);
    auto texture = newTexture();
    ASSERT_TRUE(texture->initWithData(pixels.data(), ssize_t(pixels.size()), PixelFormat::RGBA8888, 6, 4,
                                      mosaic::Size()));
    EXPECT_EQ(texture->describe(), "<Texture2D | Name = " + std::to_string(texture->getName()) +
                                       " | Dimensions = 6 x 4 | Coordinates = (1.00, 1.00)>");
    // The scale changes after the upload, yet the size in points follows: 6 / 2 = 3 and 4 / 2 = 2.
    // The size in pixels stays.
    director->setContentScaleFactor(2.0f);
    EXPECT_TRUE(texture->getContentSize().equals(mosaic::Size(3, 2)));
    EXPECT_TRUE(texture->getContentSizeInPixels().equals(mosaic::Size(6, 4)));
    const mosaic::GLProgram* program = texture->getGLProgram();
    ASSERT_NE(program, nullptr);
    EXPECT_EQ(program, mosaic::GLProgramCache::getInstance()->findProgram("ShaderPositionTexture"));
}

// --- Text ---

class TextTextureTest : public Texture2DTest {
protected:
    void SetUp() override {
        Texture2DTest::SetUp();
        // The rasteriser is shared by the whole process, so it is installed after the base set-up
        // and removed in TearDown, before the base cleans up.
        kit::installTextRasteriser(std::make_shared<kit::FreeTypeTextRasteriser>(
            std::vector<std::string>{std::string(MOSAIC_SOURCE_DIR) + "/resources/fonts/"}));
    }
    void TearDown() override {
        kit::installTextRasteriser(nullptr);
        Texture2DTest::TearDown();
    }

    // The settings the text tests have in common; each test changes the fields it is about in its
    // own copy.
    static mosaic::FontDefinition definition(int size) {
        mosaic::FontDefinition d;
        d._fontName = "fonts/Roboto-Bold.ttf";
        d._fontSize = size;
        d._alignment = mosaic::TextHAlignment::LEFT;
        return d;
    }
};

TEST_F(TextTextureTest, OneLineAndSeveralLinesHaveSensibleSizes) {
    auto one = newTexture();
    ASSERT_TRUE(one->initWithString("Hello", definition(20)));
    // Loose bounds that hold without knowing the font's exact metrics: five letters take more than
    // a third of the font size each (33 pixels in all) and less than the full size each (100).
    EXPECT_GT(one->getPixelsWide(), 5 * 20 / 3);
    EXPECT_LT(one->getPixelsWide(), 5 * 20);
    EXPECT_GE(one->getPixelsHigh(), 20);
    EXPECT_LT(one->getPixelsHigh(), 40);
    EXPECT_TRUE(one->hasPremultipliedAlpha());
    EXPECT_EQ(one->getPixelFormat(), PixelFormat::RGBA8888);

    auto three = newTexture();
    ASSERT_TRUE(three->initWithString("Hello\nHi\nHello", definition(20)));
    // Every line has the same height, and the widest line sets the width, so the shorter "Hi" does
    // not change it.
    EXPECT_EQ(three->getPixelsHigh(), 3 * one->getPixelsHigh());
    EXPECT_EQ(three->getPixelsWide(), one->getPixelsWide());

    auto boxed = newTexture();
    mosaic::FontDefinition inBox = definition(20);
    inBox._dimensions = mosaic::Size(200, 100);
    ASSERT_TRUE(boxed->initWithString("Hello", inBox));
    // Given dimensions decide the texture's size, however little of the box the text fills.
    EXPECT_EQ(boxed->getPixelsWide(), 200);
    EXPECT_EQ(boxed->getPixelsHigh(), 100);

    // Drawn in pixels: twice the points at a content scale of 2.
    director->setContentScaleFactor(2.0f);
    auto doubled = newTexture();
    ASSERT_TRUE(doubled->initWithString("Hello", definition(20)));
    // Glyph widths at twice the size need not be exactly double, hence the tolerance of 3 pixels.
    // Measured in points, the width returns to about that of the first texture.
    EXPECT_NEAR(doubled->getPixelsWide(), 2 * one->getPixelsWide(), 3);
    EXPECT_NEAR(doubled->getContentSize().width, float(one->getPixelsWide()), 2.0f);
}

TEST_F(TextTextureTest, TextIsDrawnPremultipliedInTheFillColour) {
    mosaic::FontDefinition d = definition(24);
    d._fontFillColor = mosaic::Color3B(255, 0, 0);
    d._fontAlpha = 128;
    auto texture = newTexture();
    ASSERT_TRUE(texture->initWithString("HH", d));
    const Bytes drawn = drawTexture(texture.get());
    int inked = 0;
    for (size_t i = 0; i < drawn.size(); i += 4) {
        // Premultiplied red can never exceed its alpha, not even on the soft edges of the letters.
        EXPECT_LE(drawn[i], drawn[i + 3]);
        EXPECT_EQ(drawn[i + 1], 0);
        // Counts fully covered pixels, where red is 255 * 128 / 255 = 128 and equals alpha. Asking
        // for more than 20 shows that letters were drawn, since an empty texture would pass the
        // two checks above.
        inked += drawn[i + 3] == 128 && drawn[i] == 128;
    }
    EXPECT_GT(inked, 20);

    Texture2D::setDefaultPixelFormat(PixelFormat::RGBA4444);
    auto halved = newTexture();
    ASSERT_TRUE(halved->initWithString("HH", d));
    // Text textures follow the default pixel format too, and stay premultiplied after the
    // conversion.
    EXPECT_EQ(halved->getPixelFormat(), PixelFormat::RGBA4444);
    EXPECT_TRUE(halved->hasPremultipliedAlpha());
}

TEST_F(TextTextureTest, AlignmentCodesReachTheDevice) {
    // The null rasteriser fills a cell per character, so the ink shows where
    // the text rectangle went.
    kit::installTextRasteriser(std::make_shared<kit::NullTextRasteriser>());
    struct Case {
        mosaic::TextHAlignment h;
        mosaic::TextVAlignment v;
        int left, top;  // of the 20 x 10 text in a 60 x 30 box
    };
    // The free space is 60 - 20 = 40 across and 30 - 10 = 20 down. Starting edges take none of it,
    // centring takes half, 20 and 10, and the far edges take all of it.
    const Case cases[] = {
        {mosaic::TextHAlignment::LEFT, mosaic::TextVAlignment::TOP, 0, 0},
        {mosaic::TextHAlignment::CENTER, mosaic::TextVAlignment::CENTER, 20, 10},
        {mosaic::TextHAlignment::RIGHT, mosaic::TextVAlignment::BOTTOM, 40, 20},
    };
    for (const Case& c : cases) {
        mosaic::FontDefinition d = definition(10);
        d._alignment = c.h;
        d._vertAlignment = c.v;
        d._dimensions = mosaic::Size(60, 30);
        auto texture = newTexture();
        ASSERT_TRUE(texture->initWithString("abcd", d));
        const Bytes drawn = drawTexture(texture.get());
        // Texture row 0 is the bitmap's top row.
        for (int y = 0; y < 30; ++y) {
            for (int x = 0; x < 60; ++x) {
                const bool inside = x >= c.left && x < c.left + 20 && y >= c.top && y < c.top + 10;
                // Fatal, so a misplaced text stops at its first wrong texel instead of reporting
                // up to 1800 of them.
                ASSERT_EQ(drawn[(size_t(y) * 60 + x) * 4 + 3], inside ? 255 : 0) << x << "," << y;
            }
        }
    }

    mosaic::FontDefinition bad = definition(10);
    // 7 is none of the vertical alignments used above, and the text is refused instead of being
    // placed by a fallback.
    bad._vertAlignment = static_cast<mosaic::TextVAlignment>(7);
    auto texture = newTexture();
    LogCapture log;
    EXPECT_FALSE(texture->initWithString("abcd", bad));
    EXPECT_FALSE(texture->initWithString("", definition(10)));
    // One line for the unknown alignment and one for the empty text.
    EXPECT_EQ(log.lines().size(), 2u);
}

}  // namespace
