// Image: the state of a new image, raw RGBA, files, the GPU-format loaders
// (PVR, PKM, DDS, KTX), TGA, the gzip and TZC containers and the limits every
// loader keeps.
#include "renderer/Image.h"

#include "platform/FileUtils.h"
#include "renderer/BlockDecoders.h"
#include "renderer/ImageFixtures.h"
#include "renderer/PVRTCDecoder.h"
#include "renderer/ZipHelper.h"

#include <gtest/gtest.h>

#include <fstream>

using mosaic::Image;
using mosaic::PixelFormat;
using mosaic::ZipHelper;
using namespace imagefixtures;

namespace {

// Owns one image and releases it when the scope ends, also when a failed ASSERT returns early. A
// copy would release the same image twice, so pass the image itself. The arrow reaches the Image,
// the dot reaches load() for whole files.
struct Loaded {
    Image* image = new Image();
    ~Loaded() { image->release(); }
    Image* operator->() const { return image; }
    bool load(const Bytes& file) { return image->loadFromData(file.data(), ssize_t(file.size())); }
};

Bytes imageBytes(const Image& image) {
    return Bytes(image.getData(), image.getData() + image.getDataLen());
}

// Copies by the level's own address and length, so a wrong table entry shows even when the whole
// buffer is right.
Bytes levelBytes(const Image& image, int level) {
    const mosaic::MipmapInfo& m = image.getMipmaps()[level];
    return Bytes(m.address, m.address + m.len);
}

// Every failure leaves nothing behind.
void expectEmpty(const Image& image) {
    // Meant for a new image or one whose last load failed, whether or not an earlier load
    // succeeded. The file type is not part of the check.
    EXPECT_EQ(image.getData(), nullptr);
    EXPECT_EQ(image.getDataLen(), 0);
    EXPECT_EQ(image.getWidth(), 0);
    EXPECT_EQ(image.getHeight(), 0);
    EXPECT_EQ(image.getNumberOfMipmaps(), 0);
    EXPECT_EQ(image.getRenderFormat(), PixelFormat::NONE);
}

// --- The image itself ---

TEST(Image, NewImageIsEmpty) {
    Loaded image;
    expectEmpty(*image.image);
    EXPECT_EQ(image->getFileType(), Image::Format::UNKNOWN);
    EXPECT_FALSE(image->hasPremultipliedAlpha());
    EXPECT_TRUE(image->getFilePath().empty());
    // The whole table is checked, not just the slots below the level count, which is 0 here.
    for (int i = 0; i < Image::MIPMAP_MAX; ++i) {
        EXPECT_EQ(image->getMipmaps()[i].address, nullptr);
        EXPECT_EQ(image->getMipmaps()[i].len, 0);
    }
    EXPECT_FALSE(image->isCompressed());
}

TEST(Image, NoDataFails) {
    Loaded image;
    const unsigned char byte = 0;
    EXPECT_FALSE(image->loadFromData(nullptr, 10));
    EXPECT_FALSE(image->loadFromData(&byte, 0));
    EXPECT_FALSE(image->loadFromData(&byte, -1));
}

TEST(Image, RawRgbaIsCopiedWithTheCallersFlag) {
    Bytes pixels = pattern(3, 2, 4);
    Loaded image;
    ASSERT_TRUE(image->loadFromRawRgba(pixels.data(), ssize_t(pixels.size()), 3, 2, 8, true));
    EXPECT_EQ(image->getRenderFormat(), PixelFormat::RGBA8888);
    EXPECT_TRUE(image->hasPremultipliedAlpha());
    EXPECT_EQ(imageBytes(*image.image), pixels);
    // A different address shows that the image holds its own copy, so the caller's buffer may go
    // away after the load.
    EXPECT_NE(image->getData(), pixels.data());
}

TEST(Image, RawRgbaRefusesZeroSizesAndShortData) {
    Bytes pixels = pattern(4, 4, 4);
    Loaded image;
    EXPECT_FALSE(image->loadFromRawRgba(pixels.data(), ssize_t(pixels.size()), 0, 4, 8, false));
    expectEmpty(*image.image);
    EXPECT_FALSE(image->loadFromRawRgba(pixels.data(), ssize_t(pixels.size()), 4, 0, 8, false));
    EXPECT_FALSE(image->loadFromRawRgba(pixels.data(), ssize_t(pixels.size()) - 1, 4, 4, 8, false));
    // The true size is 2^42 bytes. Its low 32 bits are zero, so a product kept in 32 bits would
    // come out as 0 and pass the length check.
    EXPECT_FALSE(image->loadFromRawRgba(pixels.data(), ssize_t(pixels.size()), 1 << 20, 1 << 20, 8, false));
    expectEmpty(*image.image);
}

TEST(Image, LoadingAgainReplacesThePreviousPixels) {
    Bytes big = tga(2, 8, 8, 32, pattern(8, 8, 4));
    Bytes small = tga(3, 2, 2, 8, {1, 2, 3, 4});
    Loaded image;
    ASSERT_TRUE(image.load(big));
    ASSERT_TRUE(image.load(small));
    EXPECT_EQ(image->getRenderFormat(), PixelFormat::I8);
    EXPECT_EQ(imageBytes(*image.image), (Bytes{1, 2, 3, 4}));
    // Three bytes are no known format, and the refusal still has to drop the pixels of the load
    // before.
    EXPECT_FALSE(image.load(Bytes{1, 2, 3}));
    expectEmpty(*image.image);
}

TEST(Image, LoadsFilesByPathAndRecordsTheFullPath) {
    const std::string path = std::string(MOSAIC_TEST_OUTPUT_DIR) + "/image-test.tga";
    Bytes file = tga(3, 2, 1, 8, {7, 9});
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
    ASSERT_NE(mosaic::FileUtils::getInstance(), nullptr);
    {
        Loaded image;
        ASSERT_TRUE(image->loadFromFile(path));
        EXPECT_EQ(image->getFilePath(), path);
        EXPECT_EQ(imageBytes(*image.image), (Bytes{7, 9}));
    }
    {
        Loaded image;
        ASSERT_TRUE(image->loadFromFullPath(path));
        EXPECT_EQ(image->getFilePath(), path);
    }
    Loaded missing;
    EXPECT_FALSE(missing->loadFromFullPath(path + ".missing"));
    EXPECT_FALSE(missing->loadFromFile(path + ".missing"));
    expectEmpty(*missing.image);
}

// --- Pixel-format table ---

TEST(PixelFormatTable, HoldsThePlainAndPvrtcFormatsOnly) {
    const auto& table = mosaic::getPixelFormatInfoMap();
    EXPECT_EQ(table.size(), 13u);
    const auto& rgba4444 = table.at(PixelFormat::RGBA4444);
    EXPECT_EQ(rgba4444.internalFormat, GLenum(GL_RGBA));
    EXPECT_EQ(rgba4444.type, GLenum(GL_UNSIGNED_SHORT_4_4_4_4));
    EXPECT_EQ(rgba4444.bpp, 16);
    EXPECT_FALSE(rgba4444.compressed);
    EXPECT_TRUE(rgba4444.alpha);
    EXPECT_EQ(table.at(PixelFormat::BGRA8888).internalFormat, 0x80E1u);
    EXPECT_EQ(table.at(PixelFormat::AI88).bpp, 16);
    EXPECT_FALSE(table.at(PixelFormat::I8).alpha);
    const auto& pvrtc2 = table.at(PixelFormat::PVRTC2A);
    EXPECT_EQ(pvrtc2.internalFormat, 0x8C03u);
    // OpenGL takes no separate pixel format for compressed uploads, so the entry holds all ones
    // instead of a real format.
    EXPECT_EQ(pvrtc2.format, 0xFFFFFFFFu);
    EXPECT_EQ(pvrtc2.bpp, 2);
    EXPECT_TRUE(pvrtc2.compressed);
    for (PixelFormat absent : {PixelFormat::AUTO, PixelFormat::NONE, PixelFormat::ETC, PixelFormat::S3TC_DXT1,
                               PixelFormat::ATC_RGB}) {
        // ETC1, DXT1 and ATC files are decoded in software to RGB888 or RGBA8888, as the loader
        // tests below show, so their images end up with a format the table does have.
        EXPECT_EQ(mosaic::findPixelFormatInfo(absent), nullptr);
    }
}

// --- PVR ---

TEST(ImagePvr, Version2PlainLevelsPointIntoOneCopyOfThePayload) {
    // RGBA8888 8 x 8 with its whole chain: 256 + 64 + 16 + 4 bytes.
    Bytes payload = pattern(1, 340, 1);
    Loaded image;
    // The call passes no level count; the four levels follow from the 8 x 8 size and the payload
    // length.
    ASSERT_TRUE(image.load(pvrV2(8, 8, 0x12, payload)));
    EXPECT_EQ(image->getFileType(), Image::Format::PVR);
    EXPECT_EQ(image->getRenderFormat(), PixelFormat::RGBA8888);
    EXPECT_EQ(image->getWidth(), 8);
    ASSERT_EQ(image->getNumberOfMipmaps(), 4);
    const int sizes[] = {256, 64, 16, 4};
    int offset = 0;
    for (int i = 0; i < 4; ++i) {
        // Each level starts where the one before ends, at 0, 256, 320 and 336, inside the image's
        // single buffer.
        EXPECT_EQ(image->getMipmaps()[i].address, image->getData() + offset) << "level " << i;
        EXPECT_EQ(image->getMipmaps()[i].len, sizes[i]);
        offset += sizes[i];
    }
    EXPECT_EQ(imageBytes(*image.image), payload);
    EXPECT_FALSE(image->isCompressed());
}

TEST(ImagePvr, Version2PremultipliedFlagIsTheProcessSetting) {
    Bytes file = pvrV2(2, 2, 0x12, pattern(1, 16, 1));
    // The setting is static and outlives the test; with this order it is left at false.
    for (bool setting : {true, false}) {
        Image::setPvrHasPremultipliedAlpha(setting);
        Loaded image;
        ASSERT_TRUE(image.load(file));
        EXPECT_EQ(image->hasPremultipliedAlpha(), setting);
    }
}

TEST(ImagePvr, Version2RefusesUnknownTypesShortDataAndTooManyLevels) {
    Loaded image;
    // Two bytes per pixel make 8 for 2 x 2, so the length fits and the type is the reason to
    // refuse.
    EXPECT_FALSE(image.load(pvrV2(2, 2, 0x14, pattern(1, 8, 1))));  // RGB555
    EXPECT_FALSE(image.load(pvrV2(4, 4, 0x12, pattern(1, 64, 1), 1000)));  // declared length past the end
    EXPECT_FALSE(image.load(pvrV2(4, 4, 0x12, pattern(1, 40, 1))));  // second level cut short
    EXPECT_FALSE(image.load(pvrV2(0, 4, 0x12, pattern(1, 64, 1))));
    // A 1 x 1 image whose data length would make 17 levels.
    EXPECT_FALSE(image.load(pvrV2(1, 1, 0x12, pattern(1, 17 * 4, 1))));
    expectEmpty(*image.image);
}

TEST(ImagePvr, Version2BgraNeedsTheGpuToSupportIt) {
    Loaded image;
    // The 16 bytes are exactly 2 x 2 pixels of four bytes, so the length gives no reason to
    // refuse.
    EXPECT_FALSE(image.load(pvrV2(2, 2, 0x1A, pattern(1, 16, 1))));
}

TEST(ImagePvr, Version2PvrtcIsDecodedInSoftwareLevelByLevel) {
    // PVRTC 4 bpp: every level takes at least 2 x 2 blocks of 8 bytes.
    Bytes payload = randomBytes(4 * 32, 5);
    Loaded image;
    ASSERT_TRUE(image.load(pvrV2(8, 8, 0x19, payload)));
    EXPECT_EQ(image->getRenderFormat(), PixelFormat::RGBA8888);
    ASSERT_EQ(image->getNumberOfMipmaps(), 4);
    EXPECT_EQ(image->getData(), image->getMipmaps()[0].address);
    // The levels shrink on the output side alone: each still reads 32 bytes, so level i starts at
    // 32 * i, while it writes 256, 64, 16 or 4 bytes.
    const int sides[] = {8, 4, 2, 1};
    for (int i = 0; i < 4; ++i) {
        ASSERT_EQ(image->getMipmaps()[i].len, sides[i] * sides[i] * 4);
        Bytes expected(std::size_t(sides[i]) * sides[i] * 4);
        // The decoder is called directly on the slice, so this checks that the loader picks the
        // right bytes and size, not that the decoder itself is right.
        ASSERT_TRUE(mosaic::decompressPVRTC(payload.data() + 32 * i, 32, sides[i], sides[i], expected.data(), false));
        EXPECT_EQ(levelBytes(*image.image, i), expected) << "level " << i;
    }
}

TEST(ImagePvr, Version3LevelsOfRgba4444) {
    Bytes payload = randomBytes(8192 + 2048 + 512, 3);
    // The metadata sits between header and pixels. If the loader did not skip it, the payload
    // comparison at the end would be off by 12 bytes.
    Bytes metadata(12, 0xAB);
    Loaded image;
    ASSERT_TRUE(image.load(pvrV3(64, 64, kPvrV3RGBA4444, 3, payload, 0, metadata)));
    EXPECT_EQ(image->getRenderFormat(), PixelFormat::RGBA4444);
    ASSERT_EQ(image->getNumberOfMipmaps(), 3);
    EXPECT_EQ(image->getMipmaps()[0].address, image->getData());
    EXPECT_EQ(image->getMipmaps()[0].len, 8192);
    EXPECT_EQ(image->getMipmaps()[1].address, image->getData() + 8192);
    EXPECT_EQ(image->getMipmaps()[1].len, 2048);
    EXPECT_EQ(image->getMipmaps()[2].address, image->getData() + 10240);
    EXPECT_EQ(image->getMipmaps()[2].len, 512);
    EXPECT_EQ(imageBytes(*image.image), payload);
    EXPECT_FALSE(image->hasPremultipliedAlpha());
}

TEST(ImagePvr, Version3PremultipliedFromFlagBit1) {
    Loaded image;
    // Unlike version 2, the answer comes from the file's own flags, here 0x2, and not from the
    // process setting.
    ASSERT_TRUE(image.load(pvrV3(2, 2, kPvrV3RGBA8888, 1, pattern(1, 16, 1), 0x2)));
    EXPECT_TRUE(image->hasPremultipliedAlpha());
}

TEST(ImagePvr, Version3Etc1IsDecodedToRgb888) {
    Bytes blocks = randomBytes(4 * 2 * 8, 11);  // 16 x 8: 4 x 2 blocks
    Loaded image;
    ASSERT_TRUE(image.load(pvrV3(16, 8, 6, 1, blocks)));
    EXPECT_EQ(image->getRenderFormat(), PixelFormat::RGB888);
    Bytes expected(16 * 8 * 3);
    // A result of 0 means success. The stride of 48 is 16 pixels of three bytes, so the rows are
    // packed without padding.
    ASSERT_EQ(mosaic::decodeETC1Image(blocks.data(), blocks.size(), expected.data(), 16, 8, 3, 48), 0);
    EXPECT_EQ(imageBytes(*image.image), expected);
}

TEST(ImagePvr, Version3RefusesBadCountsMetadataAndFormats) {
    Loaded image;
    // Exactly one 4 x 4 level of RGBA8888, so a second level would need 16 bytes that are not
    // there.
    Bytes payload = pattern(1, 64, 1);
    EXPECT_FALSE(image.load(pvrV3(4, 4, kPvrV3RGBA8888, 0, payload)));
    EXPECT_FALSE(image.load(pvrV3(4, 4, kPvrV3RGBA8888, 17, payload)));
    EXPECT_FALSE(image.load(pvrV3(4, 4, kPvrV3RGBA8888, 2, payload)));  // second level missing
    Bytes withHugeMetadata = pvrV3(4, 4, kPvrV3RGBA8888, 1, payload);
    // Offset 48 holds the metadata length. Added to the 52-byte header in 32 bits, 0xFFFFFFF0
    // wraps to 36, an offset inside the file, so such a sum would hide the bad length.
    put32le(withHugeMetadata, 48, 0xFFFFFFF0);
    EXPECT_FALSE(image.load(withHugeMetadata));
    EXPECT_FALSE(image.load(pvrV3(4, 4, 7, 1, payload)));   // DXT1
    EXPECT_FALSE(image.load(pvrV3(4, 4, 0x0808080861726762ULL, 1, payload)));  // BGRA without GPU support
    EXPECT_FALSE(image.load(pvrV3(100000, 4, kPvrV3RGBA8888, 1, payload)));
    expectEmpty(*image.image);
}

// --- ETC1 in PKM ---

TEST(ImageEtc, PkmBlocksAreDecodedToRgb888) {
    // 13 x 6 needs 4 x 2 blocks.
    Bytes blocks = randomBytes(4 * 2 * 8, 17);
    Loaded image;
    ASSERT_TRUE(image.load(pkm(13, 6, blocks)));
    EXPECT_EQ(image->getFileType(), Image::Format::ETC);
    EXPECT_EQ(image->getRenderFormat(), PixelFormat::RGB888);
    // The true size is stored, 234 bytes, not the 16 x 8 pixels that the whole blocks cover.
    EXPECT_EQ(image->getDataLen(), 13 * 6 * 3);
    Bytes expected(13 * 6 * 3);
    ASSERT_EQ(mosaic::decodeETC1Image(blocks.data(), blocks.size(), expected.data(), 13, 6, 3, 39), 0);
    EXPECT_EQ(imageBytes(*image.image), expected);
}

TEST(ImageEtc, MissingBlocksOrZeroSizeFail) {
    Loaded image;
    EXPECT_FALSE(image.load(pkm(16, 16, randomBytes(16 * 8 - 1, 1))));
    EXPECT_FALSE(image.load(pkm(0, 4, randomBytes(8, 1), 4, 4)));
    // A header asking for 15000 x 15000 without the blocks is refused before
    // the 675 MB of pixels would be allocated.
    EXPECT_FALSE(image.load(pkm(15000, 15000, randomBytes(64, 1))));
    expectEmpty(*image.image);
}

// --- S3TC in DDS ---

TEST(ImageS3tc, LevelSizesFollowTheBlockSize) {
    // Each side is rounded up to whole 4-pixel blocks on its own: 5 x 9 gives 2 x 3 blocks, and 1
    // x 1 still takes a full one. Type 1 blocks have 8 bytes, types 3 and 5 have 16.
    EXPECT_EQ(mosaic::blockLevelSize(8, 8, mosaic::s3tcBlockBytes(1)), 32u);
    EXPECT_EQ(mosaic::blockLevelSize(8, 8, mosaic::s3tcBlockBytes(5)), 64u);
    EXPECT_EQ(mosaic::blockLevelSize(1, 1, mosaic::s3tcBlockBytes(3)), 16u);
    EXPECT_EQ(mosaic::blockLevelSize(5, 9, 8), 2u * 3u * 8u);
}

TEST(ImageS3tc, EveryLevelIsDecodedIntoOneRgbaBuffer) {
    struct Case {
        const char* fourCC;
        int type;
    };
    for (Case c : {Case{"DXT1", 1}, Case{"DXT3", 3}, Case{"DXT5", 5}}) {
        const int block = mosaic::s3tcBlockBytes(c.type);
        // 8 x 8, 4 x 4, 2 x 2, 1 x 1: 4 + 1 + 1 + 1 blocks.
        Bytes levels = randomBytes(std::size_t(block) * 7, 23);
        Loaded image;
        ASSERT_TRUE(image.load(dds(8, 8, c.fourCC, 4, levels))) << c.fourCC;
        EXPECT_EQ(image->getFileType(), Image::Format::S3TC);
        EXPECT_EQ(image->getRenderFormat(), PixelFormat::RGBA8888);
        EXPECT_FALSE(image->hasPremultipliedAlpha());
        ASSERT_EQ(image->getNumberOfMipmaps(), 4);
        EXPECT_EQ(image->getDataLen(), (64 + 16 + 4 + 1) * 4);
        const int sides[] = {8, 4, 2, 1};
        // Offset into the compressed levels, which advances by other amounts than the output. For
        // DXT1 the levels start at 0, 32, 40 and 48, while their pixels start at 0, 256, 320 and
        // 336.
        std::size_t source = 0;
        for (int i = 0; i < 4; ++i) {
            Bytes expected(std::size_t(sides[i]) * sides[i] * 4);
            const std::size_t size = mosaic::blockLevelSize(sides[i], sides[i], block);
            ASSERT_TRUE(mosaic::decodeS3TCBlocks(levels.data() + source, size, expected.data(), sides[i], sides[i], c.type));
            EXPECT_EQ(levelBytes(*image.image, i), expected) << c.fourCC << " level " << i;
            source += size;
        }
    }
}

TEST(ImageS3tc, RefusesShortHeadersShortLevelsAndOtherCodes) {
    Loaded image;
    Bytes good = dds(8, 8, "DXT1", 1, randomBytes(32, 1));
    // A DDS header is 128 bytes with its magic, so this is one short.
    EXPECT_FALSE(image.load(Bytes(good.begin(), good.begin() + 127)));
    EXPECT_FALSE(image.load(Bytes(good.begin(), good.end() - 1)));
    // 64 bytes would be enough for 8 x 8 in 16-byte blocks, so it is the code that is refused.
    EXPECT_FALSE(image.load(dds(8, 8, "DXT2", 1, randomBytes(64, 1))));
    // The data is ample: 17 levels would take 32 + 16 * 8 = 160 bytes. It is the level count that
    // has to fail.
    EXPECT_FALSE(image.load(dds(8, 8, "DXT1", 17, randomBytes(4096, 1))));
    // 2^18 x 2^18 blocks of 8 bytes are 2^39 bytes, which is 0 when cut to 32 bits and would then
    // seem to fit the 32 bytes given.
    EXPECT_FALSE(image.load(dds(1 << 20, 1 << 20, "DXT1", 1, randomBytes(32, 1))));
    expectEmpty(*image.image);
}

// --- ATITC in KTX ---

TEST(ImageAtitc, LevelsAfterKeyValueDataAreDecoded) {
    // Pairs the OpenGL internal format stored in the KTX header with the type number the block
    // decoder takes; the block sizes are those of S3TC.
    struct Case {
        std::uint32_t internalFormat;
        int type;
    };
    for (Case c : {Case{0x8C92, 1}, Case{0x8C93, 3}, Case{0x87EE, 5}}) {
        const int block = mosaic::s3tcBlockBytes(c.type);
        Bytes level0 = randomBytes(std::size_t(block) * 4, 31);  // 8 x 8
        Bytes level1 = randomBytes(std::size_t(block), 37);      // 4 x 4
        Loaded image;
        // The 20 bytes of key-value data lie before the first level, so a loader that ignored
        // their length would decode from the wrong offset.
        ASSERT_TRUE(image.load(ktx(8, 8, c.internalFormat, {level0, level1}, Bytes(20, 'k'))));
        EXPECT_EQ(image->getFileType(), Image::Format::ATITC);
        EXPECT_EQ(image->getRenderFormat(), PixelFormat::RGBA8888);
        ASSERT_EQ(image->getNumberOfMipmaps(), 2);
        Bytes expected0(8 * 8 * 4), expected1(4 * 4 * 4);
        ASSERT_TRUE(mosaic::decodeATITCBlocks(level0.data(), level0.size(), expected0.data(), 8, 8, c.type));
        ASSERT_TRUE(mosaic::decodeATITCBlocks(level1.data(), level1.size(), expected1.data(), 4, 4, c.type));
        EXPECT_EQ(levelBytes(*image.image, 0), expected0);
        EXPECT_EQ(levelBytes(*image.image, 1), expected1);
    }
}

TEST(ImageAtitc, RefusesKeyValueDataPastTheEndAndOtherFormats) {
    Loaded image;
    Bytes file = ktx(4, 4, 0x8C92, {randomBytes(8, 1)});
    // Offset 60 is the key-value length, the last field of the 64-byte header. In 32 bits 64 +
    // 0xFFFFFFF0 wraps to 48, which is inside the file.
    put32le(file, 60, 0xFFFFFFF0);
    EXPECT_FALSE(image.load(file));
    EXPECT_FALSE(image.load(ktx(4, 4, 0x8D64, {randomBytes(8, 1)})));  // ETC1 in KTX
    Bytes cut = ktx(8, 8, 0x8C92, {randomBytes(32, 1)});
    cut.resize(cut.size() - 1);
    EXPECT_FALSE(image.load(cut));
    EXPECT_FALSE(image.load(Bytes(file.begin(), file.begin() + 63)));
    expectEmpty(*image.image);
}

// --- TGA ---

struct TgaCase {
    // One row of the decoding table: a complete file with the format and bytes it has to decode
    // to. The name becomes the test's name, so it must be unique and made of letters, digits and
    // underscores.
    const char* name;
    Bytes file;
    PixelFormat format;
    Bytes pixels;
};

const std::vector<TgaCase>& tgaCases() {
    // In the 16-bit rows, pure red 0x7C00 is 31 in the red field, which moves to the top five bits
    // as 0xF800; the alpha bit makes it 0xF801, stored low byte first as 01 F8. Green with its
    // attribute bit, 0x83E0, becomes 0x07C1. In run-length data a packet byte of 0x82 repeats the
    // next pixel three times and 0x01 announces two raw pixels.
    static const std::vector<TgaCase> cases = {
        {"Raw24SwapsBlueAndRed", tga(2, 2, 1, 24, {1, 2, 3, 4, 5, 6}), PixelFormat::RGB888, {3, 2, 1, 6, 5, 4}},
        {"Raw32SwapsBlueAndRed", tga(2, 1, 1, 32, {1, 2, 3, 4}), PixelFormat::RGBA8888, {3, 2, 1, 4}},
        // A1R5G5B5 little-endian words (pure red, pure blue) become
        // R5G5B5A1 native words; without alpha bits in the descriptor the
        // pixels are opaque.
        {"Raw16BecomesRGB5A1", tga(2, 2, 1, 16, {0x00, 0x7C, 0x1F, 0x00}), PixelFormat::RGB5A1,
         {0x01, 0xF8, 0x3F, 0x00}},
        // With one alpha bit the attribute bit is the alpha: red clear, green set.
        {"Raw16WithAnAlphaBitKeepsIt", withTgaAlphaBits(tga(2, 2, 1, 16, {0x00, 0x7C, 0xE0, 0x83}), 1),
         PixelFormat::RGB5A1, {0x00, 0xF8, 0xC1, 0x07}},
        {"RunLength16BecomesRGB5A1", tga(10, 2, 1, 16, {0x81, 0x00, 0x7C}), PixelFormat::RGB5A1,
         {0x01, 0xF8, 0x01, 0xF8}},
        {"Grey8RowsInFileOrder", tga(3, 2, 2, 8, {1, 2, 3, 4}), PixelFormat::I8, {1, 2, 3, 4}},
        {"DescriptorBit5ReversesRows", tga(3, 2, 2, 8, {1, 2, 3, 4}, true), PixelFormat::I8, {3, 4, 1, 2}},
        {"RunLengthRunsAndRawPackets",
         // run of 3 of (1,2,3), then a raw packet of 2 pixels
         tga(10, 5, 1, 24, {0x82, 1, 2, 3, 0x01, 4, 5, 6, 7, 8, 9}), PixelFormat::RGB888,
         {3, 2, 1, 3, 2, 1, 3, 2, 1, 6, 5, 4, 9, 8, 7}},
        {"RunLengthEndingEarlyLeavesZeros", tga(10, 3, 1, 24, {0x00, 1, 2, 3}), PixelFormat::RGB888,
         {3, 2, 1, 0, 0, 0, 0, 0, 0}},
        {"ImageIdFieldIsSkipped", withTgaFields(tga(2, 2, 1, 24, {1, 2, 3, 4, 5, 6}), {'i', 'd', '!'}, 0, 0),
         PixelFormat::RGB888, {3, 2, 1, 6, 5, 4}},
        {"ColourMapOfATrueColourImageIsSkipped",
         withTgaFields(tga(2, 1, 1, 32, {1, 2, 3, 4}), {}, 3, 24), PixelFormat::RGBA8888, {3, 2, 1, 4}},
        {"ColourMapDescribedButAbsentIsIgnored",
         withTgaFields(tga(3, 2, 1, 8, {1, 2}), {}, -4, 32), PixelFormat::I8, {1, 2}},
        {"RunLengthAfterBothFields",
         withTgaFields(tga(10, 3, 1, 24, {0x82, 1, 2, 3}), {7, 7}, 2, 15), PixelFormat::RGB888,
         {3, 2, 1, 3, 2, 1, 3, 2, 1}},
    };
    return cases;
}

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// TgaCase; without it a failure prints the struct's raw bytes.
void PrintTo(const TgaCase& c, std::ostream* os) {
    *os << c.name;
}

class TgaDecoding : public ::testing::TestWithParam<TgaCase> {};

TEST_P(TgaDecoding, GivesFormatAndPixels) {
    const TgaCase& c = GetParam();
    Loaded image;
    ASSERT_TRUE(image.load(c.file));
    EXPECT_EQ(image->getFileType(), Image::Format::TGA);
    EXPECT_EQ(image->getRenderFormat(), c.format);
    EXPECT_EQ(imageBytes(*image.image), c.pixels);
    EXPECT_FALSE(image->hasPremultipliedAlpha());
}

INSTANTIATE_TEST_SUITE_P(Tga, TgaDecoding, ::testing::ValuesIn(tgaCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ImageTga, RefusesBadHeadersBeforeAllocating) {
    Loaded image;
    EXPECT_FALSE(image.load(tga(2, 4, 4, 24, Bytes(47, 0))));       // raw data one byte short
    EXPECT_FALSE(image.load(tga(1, 2, 2, 8, Bytes(4, 0))));         // colour-mapped
    EXPECT_FALSE(image.load(tga(2, 2, 2, 15, Bytes(8, 0))));        // odd depth
    EXPECT_FALSE(image.load(tga(3, 2, 2, 16, Bytes(8, 0))));        // grey must be 8 bits
    EXPECT_FALSE(image.load(tga(2, -2, 2, 24, Bytes(12, 0))));      // negative width
    // 32767 x 32767 at four bytes is nearly 4.3 GB, while the one packet here yields at most 128
    // pixels.
    EXPECT_FALSE(image.load(tga(10, 32767, 32767, 32, {0xFF, 1, 2, 3, 4})));  // run length cannot fill it
    EXPECT_FALSE(image.load(Bytes(17, 0)));
    // The pixels start after the ID and colour-map fields, so those count
    // against the length too.
    EXPECT_FALSE(image.load(withTgaFields(tga(2, 2, 1, 24, Bytes(5, 0)), {1}, 0, 0)));
    // 100 entries of 24 bits take 300 bytes, so after the cut the file ends inside the colour map,
    // before a pixel could start.
    Bytes cutMap = withTgaFields(tga(2, 1, 1, 24, {}), {}, 100, 24);
    cutMap.resize(cutMap.size() - 1);
    EXPECT_FALSE(image.load(cutMap));
    expectEmpty(*image.image);
}

// --- gzip and TZC ---

Bytes smallPng() {
    return encodePng(5, 3, pattern(5, 3, 3), pngOptions(PNG_COLOR_TYPE_RGB, 8));
}

// The type has to be that of the picture inside, not of the container around it.
void expectSmallPng(const Image& image) {
    EXPECT_EQ(image.getFileType(), Image::Format::PNG);
    EXPECT_EQ(image.getRenderFormat(), PixelFormat::RGB888);
    EXPECT_EQ(imageBytes(image), pattern(5, 3, 3));
}

TEST(ImageContainers, GzipWrappedFileIsInflatedFirst) {
    Loaded image;
    ASSERT_TRUE(image.load(gzip(smallPng())));
    expectSmallPng(*image.image);
}

TEST(ImageContainers, CutGzipFailsAndLeavesNoBuffer) {
    Bytes packed = gzip(smallPng());
    // Removes the 8-byte gzip trailer and the last 4 bytes of the deflate stream, so inflation
    // cannot reach its end.
    packed.resize(packed.size() - 12);
    // Starts out non-null so that the check below proves the call itself clears it.
    unsigned char* out = reinterpret_cast<unsigned char*>(1);
    EXPECT_EQ(ZipHelper::inflateGzip(packed.data(), ssize_t(packed.size()), &out), 0);
    EXPECT_EQ(out, nullptr);
    Loaded image;
    EXPECT_FALSE(image.load(packed));
}

TEST(ImageContainers, InflationStopsAtItsCap) {
    Bytes zeros(100000, 0);
    Bytes packed = gzip(zeros);
    unsigned char* out = nullptr;
    // The input is tiny compared with its output, so its length says little about the memory
    // needed. 1024 is the first guess and the last argument the cap, which is inclusive: further
    // down, 100000 bytes fit a cap of 100000.
    EXPECT_EQ(ZipHelper::inflateToBuffer(packed.data(), ssize_t(packed.size()), &out, 1024, 65536), 0);
    EXPECT_EQ(out, nullptr);
    // The same stream fits when the cap allows it, growing from a small hint.
    ASSERT_EQ(ZipHelper::inflateToBuffer(packed.data(), ssize_t(packed.size()), &out, 1024, 100000), 100000);
    EXPECT_EQ(Bytes(out, out + 100000), zeros);
    // The caller owns the buffer and gives it back with free, not delete[].
    std::free(out);
}

TEST(ImageContainers, PlainTzcVersionsUpToTwo) {
    Loaded image;
    ASSERT_TRUE(image.load(tzc(smallPng(), 0x21, 2)));
    expectSmallPng(*image.image);
    // The third argument is the version, and 0 and 2 are the ends of the accepted range. The image
    // is reused, so each load also replaces the one before.
    EXPECT_TRUE(image.load(tzc(smallPng(), 0x21, 0)));
    EXPECT_FALSE(image.load(tzc(smallPng(), 0x21, 3)));
    EXPECT_FALSE(image.load(tzc(smallPng(), 0x21, 1, 1)));  // not zlib
}

TEST(ImageContainers, TzcLengthMustMatchTheStream) {
    Loaded image;
    Bytes longer = tzc(smallPng());
    // Offset 12 holds the inflated length, big-endian. One too many must fail, because the stream
    // ends a byte before the size promised.
    put32be(longer, 12, std::uint32_t(smallPng().size() + 1));
    EXPECT_FALSE(image.load(longer));
    Bytes huge = tzc(smallPng());
    put32be(huge, 12, 0xFFFFFFFF);
    EXPECT_FALSE(image.load(huge));
    Bytes damaged = tzc(smallPng());
    damaged[20] ^= 0xFF;
    EXPECT_FALSE(image.load(damaged));
    expectEmpty(*image.image);
}

TEST(ImageContainers, EncipheredTzcIsReadWithoutChangingTheInput) {
    ZipHelper::setTzcKey(0x12345678, 0x9ABCDEF0, 0x0F1E2D3C, 0x4B5A6978);
    // Deciphering is an XOR with the key stream, so it also enciphers. The
    // PNG is big enough for the sparse part (every 64th word) to matter.
    const Bytes noise = randomBytes(64 * 64 * 3, 9);
    Bytes png = encodePng(64, 64, noise, pngOptions(PNG_COLOR_TYPE_RGB, 8));
    Bytes file = tzc(png, 0x70, 0);
    // Noise hardly compresses, so the 12288 pixel bytes keep the container well over these 600
    // words.
    ASSERT_GT(file.size(), 4u * 600);
    ASSERT_TRUE(ZipHelper::decipherTzcp(file.data(), ssize_t(file.size())));
    const Bytes original = file;
    // Two rounds on the same buffer: had the first load deciphered it in place, the second would
    // XOR the plain data again and fail.
    for (int round = 0; round < 2; ++round) {
        Loaded image;
        ASSERT_TRUE(image.load(file)) << "round " << round;
        EXPECT_EQ(imageBytes(*image.image), noise);
        EXPECT_EQ(file, original);
    }
    EXPECT_FALSE(Loaded().load(tzc(png, 0x70, 1)));  // enciphered containers are version 0
}

TEST(ImageContainers, FailedTzcInflationEndsTheLoad) {
    // The content would be a valid TGA if it were looked at.
    Bytes file = tzc(tga(3, 1, 1, 8, {5}));
    // The cut falls in the compressed stream, behind an intact header, so the file is still
    // recognised as TZC.
    file.resize(file.size() - 3);
    Loaded image;
    EXPECT_FALSE(image.load(file));
    // An unknown type shows that the load stopped at the container and did not go on to detect a
    // format in the bytes it had.
    EXPECT_EQ(image->getFileType(), Image::Format::UNKNOWN);
}

}  // namespace
