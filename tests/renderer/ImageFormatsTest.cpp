// Image decoding of the files the image libraries write (PNG, JPEG, TIFF,
// WebP) and format detection: format, size, pixels and the premultiplied flag.
#include "renderer/Image.h"

#include "renderer/ImageFixtures.h"
#include "support/MemoryTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>

using mosaic::Image;
using mosaic::PixelFormat;
using namespace imagefixtures;
using testsupport::peakMappedBytes;

namespace {

// Owns one image for the length of a scope. The image is reference counted, so the destructor
// gives back the reference that new created instead of deleting it, and this also happens when a
// failed ASSERT leaves the test early. Don't copy a Loaded: both copies would release the same
// reference.
struct Loaded {
    Image* image = new Image();
    ~Loaded() { image->release(); }
    Image* operator->() const { return image; }
};

// Copies the decoded bytes out so that they can be compared as a whole with an expected vector,
// which checks the length along with the contents.
Bytes imageBytes(const Image& image) {
    return Bytes(image.getData(), image.getData() + image.getDataLen());
}

// Gives the largest difference between two bytes at the same place. Two bytes differ by at most
// 255, so the 1000 returned for unequal sizes fails every tolerance used in these tests.
int maxDifference(const Bytes& a, const Bytes& b) {
    if (a.size() != b.size()) return 1000;
    int worst = 0;
    for (std::size_t i = 0; i < a.size(); ++i) worst = std::max(worst, std::abs(int(a[i]) - int(b[i])));
    return worst;
}

// States the rounding expected of the PNG decoder: colour * (alpha + 1) >> 8. Alpha 255 multiplies
// by 256 and leaves the colour as it was, while alpha 0 gives at most 255 >> 8 = 0. The inner loop
// stops before the fourth byte, so alpha itself stays unchanged.
Bytes premultiplied(Bytes rgba) {
    for (std::size_t i = 0; i < rgba.size(); i += 4) {
        for (int c = 0; c < 3; ++c) rgba[i + c] = std::uint8_t((rgba[i + c] * (rgba[i + 3] + 1)) >> 8);
    }
    return rgba;
}

constexpr int W = 13;  // odd sizes catch row-stride mistakes
constexpr int H = 7;

// --- PNG ---

struct PngCase {
    const char* name;
    // A function instead of the bytes, so that a file is encoded only when its own test runs.
    std::function<Bytes()> file;
    PixelFormat format;
    std::function<Bytes()> pixels;  // expected decoded bytes
    bool premultiplied;
};

// Sixteen colours, one for each value a 4-bit index can take. The three channels change at
// different rates, so swapped channels or a wrong index show up: entry 3 is (48, 228, 15).
std::vector<png_color> testPalette() {
    std::vector<png_color> palette;
    for (int i = 0; i < 16; ++i) palette.push_back(png_color{png_byte(i * 16), png_byte(255 - i * 9), png_byte(i * 5)});
    return palette;
}

// The remainder keeps each index inside the 16-entry palette. The result is the same on each call,
// so the encoding and the expecting side of a case can both ask for it.
Bytes paletteIndices() {
    Bytes indices = pattern(W, H, 1);
    for (auto& i : indices) i %= 16;
    return indices;
}

// Spreads the 16 alpha values over the whole range in steps of 17, from 0 for index 0 to 255 for
// index 15, so transparent, partly transparent and opaque entries all occur.
Bytes transparencyTable() {
    Bytes alpha;
    for (int i = 0; i < 16; ++i) alpha.push_back(std::uint8_t(i * 17));
    return alpha;
}

// Widens 8-bit samples to the big-endian pairs that encodePng takes at depth 16. The low byte
// always differs from the high one (0x10 becomes 0x10 0x4A), so a decoder that keeps the wrong
// half can't pass.
Bytes to16Bit(const Bytes& samples) {
    Bytes out;
    for (std::uint8_t s : samples) {
        out.push_back(s);
        out.push_back(std::uint8_t(s ^ 0x5A));  // low byte: stripped
    }
    return out;
}

// Pairs a lambda that encodes a file with one that works out the pixels it must decode to. Both
// sides call pattern() again rather than share a buffer, which works because equal arguments give
// equal bytes. The list is built once, on the first call.
const std::vector<PngCase>& pngCases() {
    static const std::vector<PngCase> cases = {
        {"Grey8", [] { return encodePng(W, H, pattern(W, H, 1), pngOptions(PNG_COLOR_TYPE_GRAY, 8)); }, PixelFormat::I8,
         [] { return pattern(W, H, 1); }, false},
        {"Grey4ExpandedTo8",
         [] {
             Bytes s = pattern(W, H, 1);
             // encodePng takes one byte per sample and packs two of them into each byte of the
             // file, so the values must fit in 4 bits. A row of 13 pixels then ends in a half-used
             // byte, which the decoder has to step over.
             for (auto& v : s) v &= 15;
             return encodePng(W, H, s, pngOptions(PNG_COLOR_TYPE_GRAY, 4));
         },
         PixelFormat::I8,
         [] {
             Bytes s = pattern(W, H, 1);
             // Multiplying by 17 repeats the 4 bits in both halves of the byte, so the full range
             // is reached: 15 becomes 255 and 10 (0xA) becomes 170 (0xAA).
             for (auto& v : s) v = std::uint8_t((v & 15) * 17);
             return s;
         },
         false},
        {"GreyWithTransparencyGetsAlphaNotPremultiplied",
         [] {
             PngOptions o = pngOptions(PNG_COLOR_TYPE_GRAY, 8);
             // Pixel 5 of the top row has the grey 5 * 37 = 185, so 185 becomes the transparent
             // value and at least one pixel must come out transparent.
             o.greyTransparent = pattern(W, H, 1)[5];
             return encodePng(W, H, pattern(W, H, 1), o);
         },
         PixelFormat::AI88,
         [] {
             Bytes grey = pattern(W, H, 1), out;
             for (std::uint8_t g : grey) {
                 out.push_back(g);
                 // Transparency goes by value, not by position: each pixel with the chosen grey
                 // gets alpha 0. Its grey is still expected unchanged, since this format isn't
                 // premultiplied.
                 out.push_back(g == grey[5] ? 0 : 255);
             }
             return out;
         },
         false},
        {"GreyAlpha8NotPremultiplied", [] { return encodePng(W, H, pattern(W, H, 2), pngOptions(PNG_COLOR_TYPE_GRAY_ALPHA, 8)); },
         PixelFormat::AI88, [] { return pattern(W, H, 2); }, false},
        {"PaletteWithoutTransparencyIsRgb",
         [] {
             PngOptions o = pngOptions(PNG_COLOR_TYPE_PALETTE, 8);
             o.palette = testPalette();
             return encodePng(W, H, paletteIndices(), o);
         },
         PixelFormat::RGB888,
         [] {
             Bytes out;
             for (std::uint8_t i : paletteIndices()) {
                 png_color c = testPalette()[i];
                 out.insert(out.end(), {c.red, c.green, c.blue});
             }
             return out;
         },
         false},
        {"PaletteWithTransparencyIsPremultipliedRgba",
         [] {
             // Depth 4 puts two indices in each byte, so this case checks the unpacking of indices
             // as well as the lookup of colour and alpha.
             PngOptions o = pngOptions(PNG_COLOR_TYPE_PALETTE, 4);
             o.palette = testPalette();
             o.transparency = transparencyTable();
             return encodePng(W, H, paletteIndices(), o);
         },
         PixelFormat::RGBA8888,
         [] {
             Bytes out;
             for (std::uint8_t i : paletteIndices()) {
                 png_color c = testPalette()[i];
                 // The palette index selects the alpha as well as the colour. Premultiplying comes
                 // after the lookup, on whole RGBA pixels.
                 out.insert(out.end(), {c.red, c.green, c.blue, transparencyTable()[i]});
             }
             return premultiplied(out);
         },
         true},
        {"Rgb8", [] { return encodePng(W, H, pattern(W, H, 3), pngOptions(PNG_COLOR_TYPE_RGB, 8)); }, PixelFormat::RGB888,
         [] { return pattern(W, H, 3); }, false},
        {"Rgb16StrippedTo8", [] { return encodePng(W, H, to16Bit(pattern(W, H, 3)), pngOptions(PNG_COLOR_TYPE_RGB, 16)); },
         PixelFormat::RGB888, [] { return pattern(W, H, 3); }, false},
        {"Rgba8Premultiplied", [] { return encodePng(W, H, pattern(W, H, 4), pngOptions(PNG_COLOR_TYPE_RGBA, 8)); },
         PixelFormat::RGBA8888, [] { return premultiplied(pattern(W, H, 4)); }, true},
        {"Rgba16Premultiplied", [] { return encodePng(W, H, to16Bit(pattern(W, H, 4)), pngOptions(PNG_COLOR_TYPE_RGBA, 16)); },
         PixelFormat::RGBA8888, [] { return premultiplied(pattern(W, H, 4)); }, true},
        {"InterlacedRgba",
         [] {
             PngOptions o = pngOptions(PNG_COLOR_TYPE_RGBA, 8);
             // An interlaced file stores the picture in several passes, which the decoder must put
             // together. The expected pixels are therefore the same as for the plain RGBA case.
             o.interlaced = true;
             return encodePng(W, H, pattern(W, H, 4), o);
         },
         PixelFormat::RGBA8888, [] { return premultiplied(pattern(W, H, 4)); }, true},
    };
    return cases;
}

// GoogleTest finds this overload through the parameter's namespace and prints the case's name in
// failure messages instead of a dump of the struct.
void PrintTo(const PngCase& c, std::ostream* os) {
    *os << c.name;
}

class PngDecoding : public ::testing::TestWithParam<PngCase> {};

TEST_P(PngDecoding, GivesFormatSizePixelsAndPremultipliedFlag) {
    const PngCase& c = GetParam();
    Bytes file = c.file();
    // encodePng returns no bytes when libpng reports an error, so a broken fixture stops here and
    // isn't taken for a decoder failure.
    ASSERT_FALSE(file.empty());
    Loaded image;
    ASSERT_TRUE(image->loadFromData(file.data(), ssize_t(file.size())));
    EXPECT_EQ(image->getFileType(), Image::Format::PNG);
    EXPECT_EQ(image->getRenderFormat(), c.format);
    EXPECT_EQ(image->getWidth(), W);
    EXPECT_EQ(image->getHeight(), H);
    EXPECT_EQ(image->getNumberOfMipmaps(), 0);
    EXPECT_EQ(image->hasPremultipliedAlpha(), c.premultiplied);
    EXPECT_EQ(imageBytes(*image.image), c.pixels());
}

// The case name becomes part of the test name, so it must be unique within the list and made of
// letters and digits only.
INSTANTIATE_TEST_SUITE_P(Png, PngDecoding, ::testing::ValuesIn(pngCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ImagePng, PremultipliesWithAlphaPlusOneShiftedByEight) {
    // The expected bytes are written out, so this doesn't lean on the premultiplied() helper. At
    // alpha 128, 200 * 129 = 25800 and 25800 >> 8 = 100; in the same way 100 gives 50 and 50 gives
    // 25. Alpha 0 clears the second pixel, and alpha 255 keeps the third exactly.
    Bytes pixels = {200, 100, 50, 128, 255, 255, 255, 0, 10, 20, 30, 255};
    Bytes file = encodePng(3, 1, pixels, pngOptions(PNG_COLOR_TYPE_RGBA, 8));
    Loaded image;
    ASSERT_TRUE(image->loadFromData(file.data(), ssize_t(file.size())));
    EXPECT_EQ(imageBytes(*image.image), (Bytes{100, 50, 25, 128, 0, 0, 0, 0, 10, 20, 30, 255}));
}

TEST(ImagePng, DamagedPixelDataFails) {
    Bytes file = encodePng(W, H, pattern(W, H, 4), pngOptions(PNG_COLOR_TYPE_RGBA, 8));
    // The IDAT chunk's CRC no longer matches.
    for (std::size_t i = 0; i + 4 < file.size(); ++i) {
        if (std::memcmp(&file[i], "IDAT", 4) == 0) {
            // The chunk's data starts 4 bytes after its type, so this inverts the seventh data
            // byte and leaves the length and type intact. Only the first IDAT chunk is touched.
            file[i + 10] ^= 0xFF;
            break;
        }
    }
    Loaded image;
    EXPECT_FALSE(image->loadFromData(file.data(), ssize_t(file.size())));
    // A failed load must leave the image empty, with a null pointer and length 0, and not with the
    // rows decoded before the error.
    EXPECT_EQ(image->getData(), nullptr);
    EXPECT_EQ(image->getDataLen(), 0);
}

TEST(ImagePng, AHugeAncillaryChunkInASmallFileCostsNoMemory) {
    // The peak covers the whole process and never falls, so memory used by earlier tests is part
    // of it. It is read first so that the check below can allow for it.
    const long long before = peakMappedBytes();
    if (before < 0) GTEST_SKIP() << "the allocator reports no peak";
    // The largest image the decoder takes: libpng lets a chunk be as long as
    // its pixel data, 1 GB.
    Bytes header = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
    // The fields left at zero select the standard compression and filter methods and no
    // interlacing, so apart from its size this is an ordinary 8-bit RGBA header.
    Bytes ihdr(13, 0);
    put32be(ihdr, 0, Image::kMaxSide);
    put32be(ihdr, 4, Image::kMaxSide);
    ihdr[8] = 8;
    ihdr[9] = PNG_COLOR_TYPE_RGBA;
    append(header, pngChunk("IHDR", ihdr));
    for (const char* type : {"tEXt", "zTXt", "iTXt", "iCCP", "sPLT", "eXIf", "prVt"}) {
        Bytes file = header;
        // The chunk claims 0x3FFFFFFF bytes, one short of 1 GiB, but holds 100. A decoder that
        // reserves what the length says, before looking at how much data there is, shows up in the
        // peak.
        append(file, pngChunk(type, Bytes(100, 'k'), 0x3FFFFFFF));
        Loaded image;
        testing::internal::CaptureStdout();
        EXPECT_FALSE(image->loadFromData(file.data(), ssize_t(file.size()))) << type;
        testing::internal::GetCapturedStdout();
        // The limit is 64 MiB, or the earlier peak if that was already higher. Reserving the
        // claimed size would go far beyond 64 MiB.
        EXPECT_LE(peakMappedBytes(), std::max<long long>(before, 64ll << 20)) << type;
    }
}

TEST(ImagePng, AncillaryChunksLeaveThePixelsAsTheyAre) {
    const Bytes pixels = pattern(W, H, 4);
    const Bytes plain = encodePng(W, H, pixels, pngOptions(PNG_COLOR_TYPE_RGBA, 8));
    // The signature takes 8 bytes and the IHDR chunk 25 (length 4, type 4, data 13, CRC 4), so
    // byte 33 is the first place where another chunk may stand.
    Bytes decorated(plain.begin(), plain.begin() + 33);  // signature and IHDR
    // The value 0xB18F is 45455, a gamma of 0.45455. A decoder that applied it would change the
    // pixels.
    append(decorated, pngChunk("gAMA", {0, 0, 0xB1, 0x8F}));
    append(decorated, pngChunk("tEXt", {'T', 'i', 't', 'l', 'e', 0, 'x'}));
    // The lower-case first letter marks the chunk as ancillary, so a reader that doesn't know the
    // type must skip it and carry on.
    append(decorated, pngChunk("prVt", Bytes(5000, 7)));
    decorated.insert(decorated.end(), plain.begin() + 33, plain.end());
    Loaded a;
    Loaded b;
    ASSERT_TRUE(a->loadFromData(plain.data(), ssize_t(plain.size())));
    ASSERT_TRUE(b->loadFromData(decorated.data(), ssize_t(decorated.size())));
    EXPECT_EQ(imageBytes(*b.image), imageBytes(*a.image));
    EXPECT_TRUE(b->hasPremultipliedAlpha());
}

// --- JPEG ---

TEST(ImageJpeg, GreyscaleDecodesToI8WithOneBytePerPixel) {
    Bytes grey = smoothPattern(32, 16, 1);
    Bytes file = encodeJpeg(32, 16, grey, 1);
    Loaded image;
    ASSERT_TRUE(image->loadFromData(file.data(), ssize_t(file.size())));
    EXPECT_EQ(image->getFileType(), Image::Format::JPG);
    EXPECT_EQ(image->getRenderFormat(), PixelFormat::I8);
    // One byte per pixel and no padding at the row ends: 32 * 16 = 512 bytes.
    EXPECT_EQ(image->getDataLen(), 32 * 16);
    // JPEG is lossy, so the smooth picture is compared within a tolerance and not byte for byte.
    EXPECT_LE(maxDifference(imageBytes(*image.image), grey), 6);
    EXPECT_FALSE(image->hasPremultipliedAlpha());
}

TEST(ImageJpeg, ColourDecodesToRgb888) {
    Bytes rgb = smoothPattern(32, 16, 3);
    Bytes file = encodeJpeg(32, 16, rgb, 3);
    Loaded image;
    ASSERT_TRUE(image->loadFromData(file.data(), ssize_t(file.size())));
    EXPECT_EQ(image->getRenderFormat(), PixelFormat::RGB888);
    EXPECT_EQ(image->getWidth(), 32);
    EXPECT_EQ(image->getHeight(), 16);
    // The tolerance is wider than for grey, because colour also goes through a conversion to YCbCr
    // and back, and libjpeg by default stores the two colour channels at half resolution.
    EXPECT_LE(maxDifference(imageBytes(*image.image), rgb), 8);
}

TEST(ImageJpeg, CmykDecodesToRgb888) {
    // Adobe CMYK as libjpeg writes it (with the Adobe marker, values
    // inverted): (r, g, b, k) holds the colour (r, g, b) darkened by k / 255.
    Bytes rgb = smoothPattern(16, 16, 3);
    Bytes cmyk;
    // With k at 255 nothing is darkened (r * 255 / 255 = r), so the decoded picture can be
    // compared with the RGB source directly.
    for (std::size_t i = 0; i < rgb.size(); i += 3) cmyk.insert(cmyk.end(), {rgb[i], rgb[i + 1], rgb[i + 2], 255});
    Bytes file = encodeJpeg(16, 16, cmyk, 4);
    Loaded image;
    ASSERT_TRUE(image->loadFromData(file.data(), ssize_t(file.size())));
    EXPECT_EQ(image->getRenderFormat(), PixelFormat::RGB888);
    EXPECT_EQ(image->getDataLen(), 16 * 16 * 3);
    EXPECT_LE(maxDifference(imageBytes(*image.image), rgb), 8);
}

TEST(ImageJpeg, CutFileFailsInsteadOfShowingGrey) {
    Bytes file = encodeJpeg(64, 64, pattern(64, 64, 3), 3);
    // When the data runs out, libjpeg only warns and fills the remaining rows, so a decoder that
    // looks for errors alone would report success. The first half still contains the headers, so
    // the failure has to come from the pixel data.
    Bytes cut(file.begin(), file.begin() + long(file.size() / 2));
    Loaded image;
    EXPECT_FALSE(image->loadFromData(cut.data(), ssize_t(cut.size())));
    EXPECT_EQ(image->getData(), nullptr);
    // An end-of-image marker in the middle of the pixel data ends it as early.
    Bytes marked = file;
    // The bytes 0xFF 0xD9 are the end-of-image marker. The file keeps its full length here, so
    // comparing sizes wouldn't reveal the missing rows.
    marked[file.size() / 2] = 0xFF;
    marked[file.size() / 2 + 1] = 0xD9;
    EXPECT_FALSE(image->loadFromData(marked.data(), ssize_t(marked.size())));
}

// --- TIFF ---

TEST(ImageTiff, RgbaIsReadPremultipliedTopRowFirst) {
    Bytes rgba = pattern(W, H, 4);
    // Byte order doesn't affect 8-bit samples, but it changes each number in the header and the
    // directory, so both kinds of file must give the same pixels.
    for (bool bigEndian : {false, true}) {
        Bytes file = encodeTiff(W, H, rgba, 4, bigEndian);
        Loaded image;
        ASSERT_TRUE(image->loadFromData(file.data(), ssize_t(file.size()))) << "big-endian " << bigEndian;
        EXPECT_EQ(image->getFileType(), Image::Format::TIFF);
        EXPECT_EQ(image->getRenderFormat(), PixelFormat::RGBA8888);
        EXPECT_TRUE(image->hasPremultipliedAlpha());
        Bytes expected = rgba;
        for (std::size_t i = 0; i < expected.size(); i += 4) {
            // Here the product is divided by 255 and rounded, unlike the shift used for PNG: 200
            // at alpha 128 gives (25600 + 127) / 255 = 100. The tolerance of 1 below leaves room
            // for a different rounding in the library.
            for (int c = 0; c < 3; ++c) expected[i + c] = std::uint8_t((rgba[i + c] * rgba[i + 3] + 127) / 255);
        }
        EXPECT_LE(maxDifference(imageBytes(*image.image), expected), 1);
    }
}

TEST(ImageTiff, RgbGetsOpaqueAlpha) {
    Bytes rgb = pattern(W, H, 3);
    Bytes file = encodeTiff(W, H, rgb, 3, false, COMPRESSION_NONE);
    Loaded image;
    ASSERT_TRUE(image->loadFromData(file.data(), ssize_t(file.size())));
    Bytes expected;
    for (std::size_t i = 0; i < rgb.size(); i += 3) expected.insert(expected.end(), {rgb[i], rgb[i + 1], rgb[i + 2], 255});
    // Premultiplying by an alpha of 255 changes nothing and the file is uncompressed, so the bytes
    // must match exactly.
    EXPECT_EQ(imageBytes(*image.image), expected);
}

TEST(ImageTiff, StripPastTheEndFails) {
    Bytes file = encodeTiff(64, 64, pattern(64, 64, 3), 3, false, COMPRESSION_NONE);
    // Point the last strip past the end of the file, as a cut file would.
    auto read16 = [&](std::size_t at) { return std::uint32_t(file[at] | (file[at + 1] << 8)); };
    // Builds a 32-bit value from two 16-bit reads, low half first. This suits only little-endian
    // files, which encodeTiff writes unless told otherwise.
    auto read32 = [&](std::size_t at) { return read16(at) | (read16(at + 2) << 16); };
    // Bytes 4 to 7 of a TIFF hold the offset of its first directory.
    const std::size_t directory = read32(4);
    bool patched = false;
    for (std::uint32_t i = 0; i < read16(directory); ++i) {
        // A directory is a 2-byte entry count followed by 12-byte entries: tag at 0, type at 2,
        // value count at 4, and the value or its offset at 8.
        const std::size_t entry = directory + 2 + i * 12;
        if (read16(entry) == TIFFTAG_STRIPOFFSETS) {
            const std::uint32_t count = read32(entry + 4);
            // With more than one strip, the entry's last field is the offset of an array of strip
            // positions. With a single strip it would be the position itself, and the patch below
            // would write to the wrong place.
            ASSERT_GT(count, 1u);
            // The fixture stores 4 rows per strip, so 64 rows make 16 strips, and the last
            // position lies 15 * 4 = 60 bytes into the array. The other strips stay readable, so
            // only the last one can make the load fail.
            put32le(file, read32(entry + 8) + (count - 1) * 4, std::uint32_t(file.size() + 1000));
            patched = true;
        }
    }
    // Makes sure that the tag was found. Otherwise the file would be undamaged and the checks
    // below would say nothing about bad strips.
    ASSERT_TRUE(patched);
    Loaded image;
    EXPECT_FALSE(image->loadFromData(file.data(), ssize_t(file.size())));
    EXPECT_EQ(image->getData(), nullptr);
}

// Grey with alpha comes out of libtiff as stored; the image must still be
// premultiplied as it says.
TEST(ImageTiff, GreyWithAlphaIsPremultipliedAsItsFlagSays) {
    // Both kinds of alpha describe the same picture and must decode to the same pixels. They
    // differ only in whether the stored grey has already been multiplied.
    const struct {
        const char* what;
        std::uint16_t kind;
        bool storedPremultiplied;
    } cases[] = {
        {"unassociated alpha", EXTRASAMPLE_UNASSALPHA, false},
        {"associated alpha", EXTRASAMPLE_ASSOCALPHA, true},
    };
    Bytes greyAlpha = pattern(W, H, 2);
    for (std::size_t i = 0; i < greyAlpha.size(); i += 2) {
        // The index moves by 2 bytes per pixel, so this picks pixels 0, 3, 6 and so on.
        if (i % 6 == 0) greyAlpha[i + 1] = 0;  // some fully transparent pixels
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes stored = greyAlpha;
        if (c.storedPremultiplied) {
            for (std::size_t i = 0; i < stored.size(); i += 2) {
                // Associated alpha means that the file itself holds multiplied values, so the
                // fixture must multiply before encoding.
                stored[i] = std::uint8_t((stored[i] * stored[i + 1] + 127) / 255);
            }
        }
        TiffLayout layout;
        layout.channels = 2;
        layout.photometric = PHOTOMETRIC_MINISBLACK;
        layout.extraSamples = 1;
        layout.extraKind = c.kind;
        Bytes file = encodeTiffLayout(W, H, stored, layout);
        Loaded image;
        ASSERT_TRUE(image->loadFromData(file.data(), ssize_t(file.size())));
        ASSERT_EQ(image->getRenderFormat(), PixelFormat::RGBA8888);
        EXPECT_TRUE(image->hasPremultipliedAlpha());
        Bytes expected;
        for (std::size_t i = 0; i < greyAlpha.size(); i += 2) {
            // Worked out from the unmultiplied source in both cases, so multiplying associated
            // alpha a second time is caught: grey 200 at alpha 128 should give 100, while a second
            // pass would make it 50.
            const std::uint8_t grey = std::uint8_t((greyAlpha[i] * greyAlpha[i + 1] + 127) / 255);
            expected.insert(expected.end(), {grey, grey, grey, greyAlpha[i + 1]});
        }
        EXPECT_LE(maxDifference(imageBytes(*image.image), expected), 1);
    }
}

TEST(ImageTiff, SixteenBitGreyWithAlphaKeepsItsAlphaOrIsRefused) {
    std::vector<std::uint16_t> samples;
    for (int i = 0; i < W * H; ++i) {
        samples.push_back(std::uint16_t(0xFFFF));
        // Alpha runs through seven levels from 0 to 0xC000 and never reaches full opacity, so a
        // decoder that drops it and fills in 255 fails at the first pixel.
        samples.push_back(std::uint16_t((i % 7) * 0x2000));
    }
    Bytes bytes(samples.size() * 2);
    // A plain copy keeps this machine's byte order, which is how libtiff expects 16-bit samples.
    std::memcpy(bytes.data(), samples.data(), bytes.size());
    TiffLayout layout;
    layout.channels = 2;
    layout.bits = 16;
    layout.photometric = PHOTOMETRIC_MINISBLACK;
    layout.extraSamples = 1;
    Bytes file = encodeTiffLayout(W, H, bytes, layout);
    ASSERT_FALSE(file.empty());
    Loaded image;
    // Either outcome is accepted. A refusal must leave no data behind, and a success must carry
    // the right alpha, but decoding with the alpha lost is a failure.
    if (!image->loadFromData(file.data(), ssize_t(file.size()))) {
        EXPECT_EQ(image->getData(), nullptr);
        return;
    }
    const Bytes pixels = imageBytes(*image.image);
    for (int i = 0; i < W * H; ++i) {
        // Only alpha is compared, as the fourth byte of each decoded pixel against the high byte
        // of the stored sample: 0x6000 must come out as 0x60.
        ASSERT_EQ(pixels[std::size_t(i) * 4 + 3], samples[std::size_t(i) * 2 + 1] >> 8) << "pixel " << i;
    }
}

// A palette image whose colour map is cut short or gone: libtiff would read
// its indices as grey.
TEST(ImageTiff, PaletteWithoutAWholeColourMapFails) {
    // The map holds 256 reds, then 256 greens, then 256 blues, so the green part of index 2 is at
    // 256 + 2. Everything not set below is black.
    std::vector<std::uint16_t> colorMap(3 * 256, 0);
    colorMap[1] = 0xFFFF;        // index 1: red
    colorMap[256 + 2] = 0xFFFF;  // index 2: green
    TiffLayout layout;
    layout.channels = 1;
    layout.photometric = PHOTOMETRIC_PALETTE;
    layout.colorMap = colorMap;
    for (bool bigEndian : {false, true}) {
        layout.bigEndian = bigEndian;
        const Bytes whole = encodeTiffLayout(2, 1, {1, 2}, layout);
        Loaded image;
        // The undamaged file must load first and give red, then green. That way the later failures
        // can only come from the damage to the colour map.
        ASSERT_TRUE(image->loadFromData(whole.data(), ssize_t(whole.size())));
        EXPECT_EQ(imageBytes(*image.image), (Bytes{255, 0, 0, 255, 0, 255, 0, 255}));

        // These readers follow the byte order of the file under test, since the same search runs
        // on both variants.
        auto read16 = [&](std::size_t at) {
            return bigEndian ? std::uint32_t((whole[at] << 8) | whole[at + 1])
                             : std::uint32_t(whole[at] | (whole[at + 1] << 8));
        };
        auto read32 = [&](std::size_t at) {
            return bigEndian ? (read16(at) << 16) | read16(at + 2) : read16(at) | (read16(at + 2) << 16);
        };
        // Zero can stand for "not found", because the file header occupies the start of the file
        // and no directory entry can be there.
        std::size_t mapEntry = 0;
        const std::size_t directory = read32(4);
        for (std::uint32_t i = 0; i < read16(directory); ++i) {
            if (read16(directory + 2 + i * 12) == TIFFTAG_COLORMAP) mapEntry = directory + 2 + i * 12;
        }
        ASSERT_NE(mapEntry, 0u);
        Bytes cut = whole;  // a count of 3 x 16 entries: a map for 4-bit indices
        // The count field sits 4 bytes into the entry. An 8-bit image needs 3 * 256 = 768 values,
        // so 48 leaves most indices without a colour.
        if (bigEndian) put32be(cut, mapEntry + 4, 48); else put32le(cut, mapEntry + 4, 48);
        Bytes gone = whole;  // the tag renamed to a private one
        // Only the tag number changes. The map's data stays in the file, but nothing identifies it
        // as a colour map any more.
        if (bigEndian) put16be(gone, mapEntry, 65000); else put16le(gone, mapEntry, 65000);
        for (const Bytes* damaged : {&cut, &gone}) {
            Loaded failed;
            EXPECT_FALSE(failed->loadFromData(damaged->data(), ssize_t(damaged->size())))
                << (damaged == &cut ? "cut" : "gone") << ", big-endian " << bigEndian;
            EXPECT_EQ(failed->getData(), nullptr);
        }
    }
}

// --- WebP ---

TEST(ImageWebp, LossyWithoutAlphaIsRgbNotPremultiplied) {
    Bytes rgb = smoothPattern(32, 32, 3);
    Bytes file = encodeWebp(32, 32, rgb, false, false);
    Loaded image;
    ASSERT_TRUE(image->loadFromData(file.data(), ssize_t(file.size())));
    EXPECT_EQ(image->getFileType(), Image::Format::WEBP);
    EXPECT_EQ(image->getRenderFormat(), PixelFormat::RGB888);
    EXPECT_FALSE(image->hasPremultipliedAlpha());
    // Lossy WebP keeps colour at half resolution and rounds its coefficients, so this smooth
    // picture is allowed to be off by up to 12.
    EXPECT_LE(maxDifference(imageBytes(*image.image), rgb), 12);
}

TEST(ImageWebp, LosslessWithoutAlphaIsExact) {
    Bytes rgb = pattern(W, H, 3);
    Bytes file = encodeWebp(W, H, rgb, false, true);
    Loaded image;
    ASSERT_TRUE(image->loadFromData(file.data(), ssize_t(file.size())));
    EXPECT_EQ(image->getRenderFormat(), PixelFormat::RGB888);
    // Lossless coding and no alpha to multiply by leave nothing that could change a byte, so even
    // the uneven pattern must match exactly.
    EXPECT_EQ(imageBytes(*image.image), rgb);
}

TEST(ImageWebp, WithAlphaIsPremultipliedRgba) {
    Bytes rgba = pattern(W, H, 4);
    for (bool lossless : {true, false}) {
        Bytes file = encodeWebp(W, H, rgba, true, lossless);
        Loaded image;
        ASSERT_TRUE(image->loadFromData(file.data(), ssize_t(file.size())));
        EXPECT_EQ(image->getRenderFormat(), PixelFormat::RGBA8888);
        EXPECT_TRUE(image->hasPremultipliedAlpha());
        // Pixels are compared for the lossless file alone, because this pattern changes too
        // sharply to survive lossy coding within a useful tolerance. The lossy file is checked for
        // format and flag.
        if (lossless) {
            Bytes expected = rgba;
            for (std::size_t i = 0; i < expected.size(); i += 4) {
                // This division rounds down, and the tolerance of 1 accepts other roundings.
                // libwebp may change the colour of fully transparent pixels, but that doesn't
                // matter here because alpha 0 multiplies them to 0.
                for (int c = 0; c < 3; ++c) expected[i + c] = std::uint8_t(rgba[i + c] * rgba[i + 3] / 255);
            }
            EXPECT_LE(maxDifference(imageBytes(*image.image), expected), 1);
        }
    }
}

TEST(ImageWebp, CutFileFails) {
    Bytes file = encodeWebp(64, 64, pattern(64, 64, 3), false, false);
    // Two thirds of the file still includes the RIFF header, so the data is recognised as WebP and
    // the failure has to come from decoding.
    file.resize(file.size() * 2 / 3);
    Loaded image;
    EXPECT_FALSE(image->loadFromData(file.data(), ssize_t(file.size())));
}

// --- Detection ---

struct DetectCase {
    const char* name;
    Bytes data;
    Image::Format expected;
};

// Gives a zero-filled buffer with a signature placed at one offset, so a test can choose the total
// length freely. The signature must fit, that is, at + bytes.size() must not exceed size.
Bytes withBytesAt(std::size_t size, std::size_t at, Bytes bytes) {
    Bytes b(size, 0);
    std::copy(bytes.begin(), bytes.end(), b.begin() + long(at));
    return b;
}

// A header without blocks. Both heights are 8 and agree, so only the format and the pair of widths
// decide the outcome.
Bytes pkmHeader(int format, int encodedWidth, int width) {
    return pkm(width, 8, {}, encodedWidth, 8, format);
}

// Several signatures appear twice, just long enough and one byte too short, such as WebP at 13 and
// 12 bytes or PVR at 52 and 51. For PKM the encoded width must suit the real one: 13 rounds up to
// 16, the next multiple of 4, so 16 is accepted and 17 is not.
const std::vector<DetectCase>& detectCases() {
    static const std::vector<DetectCase> cases = {
        {"PngSignatureAloneIsTooShort", {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A}, Image::Format::UNKNOWN},
        {"PngNineBytes", {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0}, Image::Format::PNG},
        {"JpegFourBytesIsTooShort", {0xFF, 0xD8, 0xFF, 0xE0}, Image::Format::UNKNOWN},
        {"JpegFiveBytes", {0xFF, 0xD8, 0xFF, 0xE0, 0}, Image::Format::JPG},
        {"TiffIntel", {0x49, 0x49, 0x2A, 0x00, 0}, Image::Format::TIFF},
        {"TiffMotorola", {0x4D, 0x4D, 0x00, 0x2A, 0}, Image::Format::TIFF},
        {"TiffWrongOrder", {0x49, 0x49, 0x00, 0x2A, 0}, Image::Format::UNKNOWN},
        {"Webp", withBytesAt(13, 0, {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'E', 'B', 'P'}), Image::Format::WEBP},
        {"WebpTwelveBytesIsTooShort", withBytesAt(12, 0, {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'E', 'B', 'P'}),
         Image::Format::UNKNOWN},
        {"PvrV2", withBytesAt(52, 44, {'P', 'V', 'R', '!'}), Image::Format::PVR},
        {"PvrV2In51BytesIsTooShort", withBytesAt(51, 44, {'P', 'V', 'R', '!'}), Image::Format::UNKNOWN},
        {"PvrV3", withBytesAt(52, 0, {0x50, 0x56, 0x52, 0x03}), Image::Format::PVR},
        {"PkmEncodedWidthRoundedUp", pkmHeader(0, 16, 13), Image::Format::ETC},
        {"PkmEncodedWidthTooFarOff", pkmHeader(0, 17, 13), Image::Format::UNKNOWN},
        {"PkmWithMipmapFormat", pkmHeader(1, 16, 16), Image::Format::UNKNOWN},
        {"Dds", {'D', 'D', 'S'}, Image::Format::S3TC},
        {"KtxFirstByteNotExamined", {0x00, 'K', 'T', 'X'}, Image::Format::ATITC},
        {"Nothing", {1, 2, 3, 4, 5, 6}, Image::Format::UNKNOWN},
    };
    return cases;
}

void PrintTo(const DetectCase& c, std::ostream* os) {
    *os << c.name;
}

class FormatDetection : public ::testing::TestWithParam<DetectCase> {};

TEST_P(FormatDetection, RecognisesOnlyDataLongEnoughForItsTest) {
    const DetectCase& c = GetParam();
    // Detection is static and gets the length with the bytes, so it can be tried on bare
    // signatures that no decoder could load.
    EXPECT_EQ(Image::detectDataFormat(c.data.data(), ssize_t(c.data.size())), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Detect, FormatDetection, ::testing::ValuesIn(detectCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ImageDetection, EightBytePngSignatureEndsAsAFailedTgaAttempt) {
    // One byte fewer than detection needs for PNG, and also fewer than the 18 bytes of a TGA
    // header. The load must fail and the file type must stay UNKNOWN.
    Bytes signature = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
    Loaded image;
    EXPECT_FALSE(image->loadFromData(signature.data(), ssize_t(signature.size())));
    EXPECT_EQ(image->getFileType(), Image::Format::UNKNOWN);
}

// --- Sizes read from the header ---

// A JPEG segment: marker, length, body.
Bytes jpegSegment(std::uint8_t marker, const Bytes& body) {
    Bytes b = {0xFF, marker, 0, 0};
    // The length is big-endian and counts its own two bytes but not the marker, so a body of 14
    // bytes is stored as 16.
    put16be(b, 2, std::uint32_t(body.size() + 2));
    append(b, body);
    return b;
}

// A JPEG's start, segments given as marker and body, then nothing: enough
// for its size to be read, not for a decoder.
Bytes jpegSegments(const std::vector<std::pair<std::uint8_t, Bytes>>& segments) {
    // These two bytes are the start-of-image marker, which has no length or body. No end marker is
    // added.
    Bytes b = {0xFF, 0xD8};
    for (const auto& segment : segments) append(b, jpegSegment(segment.first, segment.second));
    return b;
}

// A frame header's body: precision, height, width, one component.
Bytes jpegFrame(std::uint32_t width, std::uint32_t height) {
    Bytes body = {8, 0, 0, 0, 0, 1, 1, 0x11, 0};
    // JPEG puts the height before the width, the reverse of this function's parameters. Both are
    // 16-bit fields, so neither side may exceed 65535.
    put16be(body, 1, height);
    put16be(body, 3, width);
    return body;
}

// Gives a signature and a complete IHDR chunk with a valid CRC, 33 bytes in all. With no pixel
// data after it, a size can only have been read from the header.
Bytes pngHeaderOnly(std::uint32_t width, std::uint32_t height) {
    Bytes b = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
    Bytes ihdr(13, 0);
    put32be(ihdr, 0, width);
    put32be(ihdr, 4, height);
    ihdr[8] = 8;
    ihdr[9] = PNG_COLOR_TYPE_RGB;
    append(b, pngChunk("IHDR", ihdr));
    return b;
}

TEST(ImageDimensions, AreReadFromTheHeaderOfEveryPictureFormatWithoutDecoding) {
    const Bytes rgb = pattern(W, H, 3);
    // An application segment and a comment come before the frame, so a reader has to use their
    // lengths to step over them.
    Bytes jpegWithStrays = jpegSegments({{0xE0, Bytes(14, 'j')}, {0xFE, {'h', 'i'}}});
    append(jpegWithStrays, {0x00, 0x17, 0xFF, 0xFF});  // stray bytes, then fill bytes before the marker
    // Marker 0xC2 starts a progressive frame. At this size the RGB pixels would take 1.8 GB, but
    // no pixel data follows, so the size must be found without decoding.
    append(jpegWithStrays, jpegSegment(0xC2, jpegFrame(30000, 20000)));
    // The height occupies bytes 20 to 23, so the case that keeps only 23 bytes lacks the last byte
    // of it.
    const Bytes cutPng = pngHeaderOnly(9000, 9000);
    // This comes to 15 bytes. Cutting 5 leaves 10, which end after the first of the two width
    // bytes, so the height is whole and the width is not.
    const Bytes cutJpeg = jpegSegments({{0xC0, jpegFrame(5, 6)}});
    // Some rows test which markers count as a frame: 0xC4 and 0xCC lie among the frame markers but
    // hold other things and must be skipped, while the scan marker 0xDA ends the search. Wrapped
    // files give no size, since the gzip and TZC layers aren't unpacked here.
    const struct {
        const char* what;
        Bytes file;
        std::uint32_t width, height;  // 0 x 0: none can be read
    } cases[] = {
        {"PNG", encodePng(W, H, rgb, pngOptions(PNG_COLOR_TYPE_RGB, 8)), W, H},
        {"PNG header alone", pngHeaderOnly(9000, 9000), 9000, 9000},
        {"PNG cut inside IHDR", Bytes(cutPng.begin(), cutPng.begin() + 23), 0, 0},
        {"PNG whose first chunk is not IHDR", withBytesAt(33, 0, {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0, 0,
                                                                 0, 13, 'I', 'D', 'A', 'T', 0, 0, 1}), 0, 0},
        {"JPEG", encodeJpeg(W, H, rgb, 3), W, H},
        {"JPEG progressive frame after other segments", jpegWithStrays, 30000, 20000},
        {"JPEG tables before the frame", jpegSegments({{0xC4, Bytes(20, 0)}, {0xCC, {1, 2}}, {0xC1, jpegFrame(5, 6)}}),
         5, 6},
        {"JPEG scan before any frame", jpegSegments({{0xDA, Bytes(10, 0)}, {0xC0, jpegFrame(5, 6)}}), 0, 0},
        {"JPEG cut inside the frame's width", Bytes(cutJpeg.begin(), cutJpeg.end() - 5), 0, 0},
        {"JPEG frame of height 0", jpegSegments({{0xC0, jpegFrame(5, 0)}}), 0, 0},
        {"TIFF little-endian", encodeTiff(W, H, rgb, 3), W, H},
        {"TIFF big-endian", encodeTiff(W, H, rgb, 3, true), W, H},
        {"TIFF without a directory", {0x49, 0x49, 0x2A, 0x00, 0xFF, 0, 0, 0}, 0, 0},
        {"WebP lossy", encodeWebp(W, H, rgb, false, false), W, H},
        {"WebP lossless", encodeWebp(W, H, pattern(W, H, 4), true, true), W, H},
        {"TGA", tga(2, W, H, 24, pattern(W, H, 3)), W, H},
        {"TGA header alone", tga(10, 30000, 30000, 32, {}), 30000, 30000},
        {"TGA colour-mapped", tga(1, W, H, 8, Bytes(W * H, 0)), 0, 0},
        {"gzip-wrapped PNG", gzip(encodePng(W, H, rgb, pngOptions(PNG_COLOR_TYPE_RGB, 8))), 0, 0},
        {"TZC-wrapped PNG", tzc(encodePng(W, H, rgb, pngOptions(PNG_COLOR_TYPE_RGB, 8))), 0, 0},
        {"DDS", dds(4, 4, "DXT1", 1, Bytes(8, 0)), 0, 0},
        {"nothing", {1, 2, 3}, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Starting from 1 shows whether a failed read really writes 0 to both outputs. This
        // matters for the JPEG of height 0, where the width of 5 must not be passed on either.
        std::uint32_t width = 1, height = 1;
        EXPECT_EQ(Image::readDimensions(c.file.data(), ssize_t(c.file.size()), &width, &height), c.width > 0);
        EXPECT_EQ(width, c.width);
        EXPECT_EQ(height, c.height);
    }
}

TEST(ImageDimensions, ALoweredSideIsHeldToBeforeAnyPixelIsAllocated) {
    // Each picture exceeds the lowered limit by one pixel on one side only, and JPEG does so in
    // height, so both sides get checked.
    const struct {
        const char* what;
        Bytes file;
        const char* logged;
    } cases[] = {
        // libpng checks the limit itself as it reads IHDR.
        {"PNG", encodePng(65, 3, pattern(65, 3, 3), pngOptions(PNG_COLOR_TYPE_RGB, 8)),
         "Image::decodePng: Invalid IHDR data"},
        {"JPEG", encodeJpeg(3, 65, pattern(3, 65, 3), 3),
         "Image::decodeJpeg: unusable size 3 x 65 (1 to 64 pixels a side)"},
        {"TIFF", encodeTiff(65, 3, pattern(65, 3, 3), 3),
         "Image::decodeTiff: unusable size 65 x 3 (1 to 64 pixels a side)"},
        {"WebP", encodeWebp(65, 3, pattern(65, 3, 3), false, true),
         "Image::decodeWebp: unusable size 65 x 3 (1 to 64 pixels a side)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Loaded image;
        image->setMaxSide(64);
        testing::internal::CaptureStdout();
        EXPECT_FALSE(image->loadFromData(c.file.data(), ssize_t(c.file.size())));
        const std::string logged = testing::internal::GetCapturedStdout();
        // Matching the message makes sure that the load failed because of the size and not for
        // some other reason.
        EXPECT_NE(logged.find(c.logged), std::string::npos) << logged;
        // The same file then loads into the same image, which shows that the limit is inclusive
        // and that a refused load doesn't spoil the image for the next one.
        image->setMaxSide(65);
        EXPECT_TRUE(image->loadFromData(c.file.data(), ssize_t(c.file.size())));
    }
    // A TGA is held to the pixel room of the side: 64 x 64 at four bytes.
    Loaded image;
    image->setMaxSide(64);
    // The room is 64 * 64 * 4 = 16384 bytes. This picture needs 4097 * 4 = 16388, a single pixel
    // too many.
    const Bytes wide = tga(2, 4097, 1, 32, pattern(4097, 1, 4));
    // Exactly 16384 bytes, the largest amount that still fits.
    const Bytes square = tga(2, 64, 64, 32, pattern(64, 64, 4));
    testing::internal::CaptureStdout();
    EXPECT_FALSE(image->loadFromData(wide.data(), ssize_t(wide.size())));
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(image->loadFromData(square.data(), ssize_t(square.size())));
}

}  // namespace
