// Damaged image files: every fixture format cut short at many lengths, with
// single bits flipped, and with header words replaced by extreme values.
// Each load must either fail or give an image whose every byte and level
// can be read (run it under AddressSanitizer to catch over-reads), and a
// size read from the header alone must be the size the picture decodes to.
// The fixtures are also written to test-output/image-corpus, the seed
// corpus of the libFuzzer target.
#include "renderer/Image.h"

#include "renderer/ImageFixtures.h"
#include "renderer/ZipHelper.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>

using mosaic::Image;
using mosaic::PixelFormat;
using namespace imagefixtures;

namespace {

// The name does more than label the data: its extension decides what IntactFixtureLoads expects of
// the header, it is the file name in the corpus folder, and with punctuation replaced it becomes
// the test's suffix. Names have to stay distinct even after that replacement.
struct Fixture {
    std::string name;
    Bytes data;
};

// The order matters. The gzip and TZC entries wrap f[4] and f[3] by position, and the bit-flip
// test seeds itself from a fixture's index, so a new entry disturbs least at the end.
std::vector<Fixture> buildFixtures() {
    const int w = 16, h = 12;
    std::vector<Fixture> f;
    f.push_back({"grey.png", encodePng(w, h, pattern(w, h, 1), pngOptions(PNG_COLOR_TYPE_GRAY, 8))});
    f.push_back({"grey-alpha.png", encodePng(w, h, pattern(w, h, 2), pngOptions(PNG_COLOR_TYPE_GRAY_ALPHA, 8))});
    {
        PngOptions o = pngOptions(PNG_COLOR_TYPE_PALETTE, 8);
        for (int i = 0; i < 16; ++i) o.palette.push_back(png_color{png_byte(i * 16), png_byte(i), png_byte(255 - i)});
        o.transparency = {0, 40, 80, 120, 160, 200, 240};
        Bytes indices = pattern(w, h, 1);
        for (auto& i : indices) i %= 16;
        f.push_back({"palette.png", encodePng(w, h, indices, o)});
    }
    f.push_back({"rgb.png", encodePng(w, h, pattern(w, h, 3), pngOptions(PNG_COLOR_TYPE_RGB, 8))});
    f.push_back({"rgba.png", encodePng(w, h, pattern(w, h, 4), pngOptions(PNG_COLOR_TYPE_RGBA, 8))});
    f.push_back({"rgba16.png", encodePng(w, h, pattern(w, h, 8), pngOptions(PNG_COLOR_TYPE_RGBA, 16))});
    f.push_back({"grey.jpg", encodeJpeg(w, h, smoothPattern(w, h, 1), 1)});
    f.push_back({"rgb.jpg", encodeJpeg(w, h, smoothPattern(w, h, 3), 3)});
    f.push_back({"cmyk.jpg", encodeJpeg(w, h, smoothPattern(w, h, 4), 4)});
    f.push_back({"rgba.tif", encodeTiff(w, h, pattern(w, h, 4), 4)});
    f.push_back({"rgb-be.tif", encodeTiff(w, h, pattern(w, h, 3), 3, true, COMPRESSION_NONE)});
    f.push_back({"lossy.webp", encodeWebp(w, h, smoothPattern(w, h, 3), false, false)});
    f.push_back({"lossy-alpha.webp", encodeWebp(w, h, pattern(w, h, 4), true, false)});
    f.push_back({"lossless.webp", encodeWebp(w, h, pattern(w, h, 4), true, true)});
    // The payload fits the level chain exactly: 8 x 8 at four bytes is 256, then 64, 16 and 4,
    // which makes 340. The PVRTC file below has four levels of 32 bytes, because a level takes at
    // least 2 x 2 blocks of 8.
    f.push_back({"rgba8888-mips.pvr", pvrV2(8, 8, 0x12, randomBytes(340, 1))});
    f.push_back({"pvrtc4.pvr", pvrV2(8, 8, 0x19, randomBytes(128, 2))});
    f.push_back({"pvrtc2.pvr", pvrV2(16, 8, 0x18, randomBytes(64, 3))});
    f.push_back({"rgba4444-v3.pvr", pvrV3(8, 8, kPvrV3RGBA4444, 3, randomBytes(128 + 32 + 8, 4), 2, Bytes(8, 1))});
    f.push_back({"etc1-v3.pvr", pvrV3(8, 8, 6, 2, randomBytes(32 + 8, 5))});
    f.push_back({"pvrtc2-v3.pvr", pvrV3(16, 8, 1, 1, randomBytes(32, 6))});
    f.push_back({"etc1.pkm", pkm(13, 6, randomBytes(64, 7))});
    f.push_back({"dxt1.dds", dds(8, 8, "DXT1", 4, randomBytes(7 * 8, 8))});
    f.push_back({"dxt3.dds", dds(8, 4, "DXT3", 2, randomBytes(3 * 16, 9))});
    f.push_back({"dxt5.dds", dds(8, 8, "DXT5", 4, randomBytes(7 * 16, 10))});
    f.push_back({"atc.ktx", ktx(8, 8, 0x8C92, {randomBytes(32, 11), randomBytes(8, 12)})});
    f.push_back({"atc-explicit.ktx", ktx(8, 8, 0x8C93, {randomBytes(64, 13)}, Bytes(8, 'k'))});
    f.push_back({"atc-interpolated.ktx", ktx(4, 4, 0x87EE, {randomBytes(16, 14)})});
    f.push_back({"rgb.tga", tga(2, w, h, 24, pattern(w, h, 3))});
    f.push_back({"rgba-top-left.tga", tga(2, w, h, 32, pattern(w, h, 4), true)});
    f.push_back({"grey.tga", tga(3, w, h, 8, pattern(w, h, 1))});
    // The packets are a run of 6, 4 raw pixels and a run of 128, so 138 of the 192 pixels are
    // given and the stream ends early.
    f.push_back({"rle.tga", tga(10, w, h, 24, {0x85, 1, 2, 3, 0x03, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 0xFF, 9, 9, 9})});
    f.push_back({"png.gz", gzip(f[4].data)});
    f.push_back({"png.tzc", tzc(f[3].data)});
    mosaic::ZipHelper::setTzcKey(1, 2, 3, 4);
    Bytes enciphered = tzc(encodePng(32, 32, randomBytes(32 * 32 * 3, 15), pngOptions(PNG_COLOR_TYPE_RGB, 8)), 0x70, 0);
    // Deciphering XORs with the key stream, so applying it to a plain container enciphers it. The
    // key has to be set before this call.
    mosaic::ZipHelper::decipherTzcp(enciphered.data(), ssize_t(enciphered.size()));
    f.push_back({"png-enciphered.tzc", enciphered});
    return f;
}

const std::vector<Fixture>& fixtures() {
    static const std::vector<Fixture> all = buildFixtures();
    return all;
}

// Bytes a texture upload of the level reads, for plain formats.
std::int64_t plainLevelBytes(PixelFormat format, int width, int height) {
    const auto* info = mosaic::findPixelFormatInfo(format);
    // A format missing from the table, or a compressed one, gives 0, which turns the length check
    // off. Widening the width first keeps the product in 64 bits: 16 x 12 at 24 bits per pixel is
    // 576 bytes.
    return info && !info->compressed ? std::int64_t(width) * height * info->bpp / 8 : 0;
}

// Reads everything a successful load claims to hold.
void expectReadable(const Image& image, const std::string& what) {
    // A failed ASSERT leaves this helper, not its caller, so load() still reaches its release().
    ASSERT_NE(image.getData(), nullptr) << what;
    ASSERT_GT(image.getDataLen(), 0) << what;
    ASSERT_GT(image.getWidth(), 0) << what;
    ASSERT_GT(image.getHeight(), 0) << what;
    unsigned sum = 0;
    for (ssize_t i = 0; i < image.getDataLen(); ++i) sum += image.getData()[i];
    const int levels = image.getNumberOfMipmaps();
    // Has to come before the loop, which indexes the mipmap array up to this count.
    ASSERT_LE(levels, Image::MIPMAP_MAX) << what;
    if (levels <= 1) {
        EXPECT_GE(image.getDataLen(), plainLevelBytes(image.getRenderFormat(), image.getWidth(), image.getHeight()))
            << what;
    }
    for (int i = 0; i < levels; ++i) {
        const mosaic::MipmapInfo& level = image.getMipmaps()[i];
        ASSERT_NE(level.address, nullptr) << what << " level " << i;
        ASSERT_GT(level.len, 0) << what << " level " << i;
        for (int b = 0; b < level.len; ++b) sum += level.address[b];
        // Sides halve per level and stop at 1, so an 8 x 2 image has a 2 x 1 level 2 and not an
        // empty one.
        EXPECT_GE(level.len, plainLevelBytes(image.getRenderFormat(), std::max(image.getWidth() >> i, 1),
                                             std::max(image.getHeight() >> i, 1)))
            << what << " level " << i;
    }
    // The volatile store makes the sum observable, so an optimiser cannot drop the reads above.
    volatile unsigned keep = sum;
    (void)keep;
}

// Success and failure are both accepted. The sizes are compared just when the header reader and
// the loader both take the bytes, because one may refuse damage that the other lets through.
void load(const Bytes& data, const std::string& what) {
    std::uint32_t width = 0, height = 0;
    const bool sized = Image::readDimensions(data.data(), ssize_t(data.size()), &width, &height);
    Image* image = new Image();
    if (image->loadFromData(data.data(), ssize_t(data.size()))) {
        expectReadable(*image, what);
        if (sized) {
            EXPECT_EQ(image->getWidth(), std::int64_t(width)) << what;
            EXPECT_EQ(image->getHeight(), std::int64_t(height)) << what;
        }
    }
    image->release();
}

class ImageFuzz : public ::testing::TestWithParam<std::size_t> {
protected:
    static void SetUpTestSuite() {
        const std::string folder = std::string(MOSAIC_TEST_OUTPUT_DIR) + "/image-corpus";
        // mkdir makes the last folder of the path alone, so the output directory has to exist
        // already. On a later run it fails because the folder is there, and the files are simply
        // written again.
        mkdir(folder.c_str(), 0755);
        for (const Fixture& f : fixtures()) {
            std::ofstream(folder + "/" + f.name, std::ios::binary)
                .write(reinterpret_cast<const char*>(f.data.data()), std::streamsize(f.data.size()));
        }
    }
    const Fixture& fixture() const { return fixtures()[GetParam()]; }
};

TEST_P(ImageFuzz, IntactFixtureLoads) {
    Image* image = new Image();
    EXPECT_TRUE(image->loadFromData(fixture().data.data(), ssize_t(fixture().data.size()))) << fixture().name;
    // Every picture format (not a GPU format, not one wrapped in gzip or
    // TZC) has a size its header tells.
    const std::string& name = fixture().name;
    // A wrapped fixture such as png.gz yields .gz here and so counts as no picture. Each name
    // needs a dot, or substr would throw.
    const std::string kind = name.substr(name.rfind('.'));
    const bool picture = kind == ".png" || kind == ".jpg" || kind == ".tif" || kind == ".webp" || kind == ".tga";
    std::uint32_t width = 0, height = 0;
    EXPECT_EQ(Image::readDimensions(fixture().data.data(), ssize_t(fixture().data.size()), &width, &height), picture)
        << name;
    if (picture) {
        EXPECT_EQ(std::int64_t(width), image->getWidth()) << name;
        EXPECT_EQ(std::int64_t(height), image->getHeight()) << name;
    }
    image->release();
}

TEST_P(ImageFuzz, CutCopiesFailOrStayInBounds) {
    const Bytes& data = fixture().data;
    // Lengths 0 to 255 are all tried, then at most 256 more spread over the rest: a 3000-byte file
    // moves on in steps of 11. The full length is left to IntactFixtureLoads.
    const std::size_t step = std::max<std::size_t>(1, data.size() / 256);
    for (std::size_t length = 0; length < data.size(); length += (length < 256 ? 1 : step)) {
        // An exact-size copy, so reading one byte past it is caught.
        load(Bytes(data.begin(), data.begin() + long(length)), fixture().name + " cut to " + std::to_string(length));
    }
}

TEST_P(ImageFuzz, FlippedBitsFailOrStayInBounds) {
    const Bytes& data = fixture().data;
    // Four random bytes drive each of the 400 flips: three form a 24-bit number that picks the
    // byte, the fourth picks the bit. The seed comes from the fixture's index, so a failure
    // repeats on the next run.
    Bytes positions = randomBytes(4 * 400, std::uint32_t(GetParam()) + 100);
    // i advances in fours, so its bit 2 is set on every second round; that is what splits the
    // flips between header and whole file.
    for (std::size_t i = 0; i + 3 < positions.size(); i += 4) {
        const std::uint32_t r = positions[i] | (positions[i + 1] << 8) | (positions[i + 2] << 16);
        // Half the flips land in the first 128 bytes, where the headers are.
        const std::size_t at = (i & 4) ? r % std::min<std::size_t>(data.size(), 128) : r % data.size();
        Bytes copy = data;
        copy[at] ^= std::uint8_t(1u << (positions[i + 3] & 7));
        load(copy, fixture().name + " bit flipped at " + std::to_string(at));
    }
}

TEST_P(ImageFuzz, ExtremeHeaderWordsFailOrStayInBounds) {
    const Bytes& data = fixture().data;
    // Steps of 2 make the words overlap, so a 16-bit field at an even offset past the first is hit
    // both as the low and as the high half of a value.
    for (std::size_t at = 0; at + 4 <= std::min<std::size_t>(data.size(), 132); at += 2) {
        // Read as signed, 0xFFFFFFFF is -1 and 0x80000000 the smallest int. 0x01000000 is stored
        // as 00 00 00 01, which a big-endian reader takes as 1.
        for (std::uint32_t value : {0x00000000u, 0xFFFFFFFFu, 0x7FFFFFFFu, 0x80000000u, 0x00004001u, 0x01000000u}) {
            Bytes copy = data;
            put32le(copy, at, value);
            load(copy, fixture().name + " word at " + std::to_string(at) + " = " + std::to_string(value));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, ImageFuzz, ::testing::Range<std::size_t>(0, fixtures().size()),
                         [](const auto& info) {
                             std::string name = fixtures()[info.param].name;
                             for (char& c : name) {
                                 // GoogleTest wants letters, digits and underscores in these
                                 // names, so grey.png becomes grey_png. The cast matters because
                                 // isalnum is undefined for negative char values.
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             }
                             return name;
                         });

}  // namespace
