// Damaged font files: the game's font cut short at many lengths, with bytes
// flipped across the file, and with table-directory entries pointing far
// outside it, each opened and rendered the way the font fuzzer does (plain,
// outlined and as distance fields). Every one must either fail cleanly or
// render without touching memory it does not own (run under
// AddressSanitizer to catch that), and leave no cached file bytes behind.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/Director.h"
#include "fuzz/FontFuzzInput.h"
#include "kit/TemporaryFolders.h"
#include "nodes/FontFreeType.h"
#include "support/FileTestSupport.h"

namespace {

class FontFuzz : public ::testing::Test {
protected:
    void SetUp() override {
        mosaic::Director::getInstance()->setContentScaleFactor(1.0f);
        const std::string bytes =
            testsupport::readFile(std::string(MOSAIC_SOURCE_DIR) + "/resources/fonts/GameSansHeavy.ttf");
        font.assign(bytes.begin(), bytes.end());
        ASSERT_GT(font.size(), 1000u);
        path = folders.base() + "damaged.ttf";
    }
    void TearDown() override { mosaic::FontFreeType::releaseLibrary(); }

    void exercise(const std::vector<std::uint8_t>& bytes, std::uint8_t variant) {
        fontfuzz::exerciseFont(path, bytes.data(), bytes.size(), variant);
        EXPECT_EQ(mosaic::FontFreeType::getFontDataUseCount(path), 0);
    }

    kit::TemporaryFolders folders;
    std::vector<std::uint8_t> font;
    std::string path;
};

// Plain, outlined and distance-field variants, at small and larger sizes.
const std::uint8_t kVariants[] = {0x06, 0x1F, 0x26, 0x4A};

TEST_F(FontFuzz, TruncatedFilesFailOrRender) {
    std::vector<std::size_t> lengths = {0, 1, 4, 11, 12, 13, 28, 100, 255, 256, 1000};
    for (int i = 1; i < 20; ++i) lengths.push_back(font.size() * i / 20);
    for (std::size_t length : lengths) {
        SCOPED_TRACE(length);
        const std::vector<std::uint8_t> cut(font.begin(), font.begin() + std::ptrdiff_t(length));
        for (std::uint8_t variant : kVariants) exercise(cut, variant);
    }
}

TEST_F(FontFuzz, FlippedBytesFailOrRender) {
    // A fixed walk over the file: the header and table directory densely,
    // the rest sparsely.
    std::uint32_t state = 12345;
    for (int i = 0; i < 160; ++i) {
        state = state * 1103515245u + 12345u;
        const std::size_t at = i < 60 ? std::size_t(state % 300) : std::size_t(state % font.size());
        SCOPED_TRACE(at);
        std::vector<std::uint8_t> damaged = font;
        damaged[at] ^= std::uint8_t(1u << (state >> 28) % 8) | 0x80;
        exercise(damaged, kVariants[i % 4]);
    }
}

TEST_F(FontFuzz, TableEntriesPointingOutsideTheFileFailOrRender) {
    const int tables = font[4] << 8 | font[5];
    ASSERT_GT(tables, 0);
    for (int t = 0; t < tables; ++t) {
        for (int field : {8, 12}) {  // offset, length
            SCOPED_TRACE(std::to_string(t) + "/" + std::to_string(field));
            std::vector<std::uint8_t> damaged = font;
            for (int b = 0; b < 4; ++b) damaged[12 + t * 16 + field + b] = 0xFF;
            exercise(damaged, kVariants[(t + field) % 4]);
        }
    }
}

}  // namespace
