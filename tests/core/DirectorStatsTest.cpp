// The director's statistics display switched on in a headless run: the frame
// rate, draw calls and vertices written by atlas labels in the bottom-left
// corner. The digits' areas are read back and compared with labels drawn
// with the expected texts on the same glyph texture.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "nodes/LabelAtlas.h"
#include "renderer/SpriteTestSupport.h"

using namespace mosaic;

namespace {

constexpr float FRAME = 1.0f / 60.0f;

// A band of the frame, GL coordinates (y up), right and top excluded.
struct Band {
    const char* name;
    int left, bottom, right, top;
};

// Where the digits lie. The labels are 32 pixels high, 22 apart, so each
// band keeps to the rows only its own label covers: the frame rate's first
// four characters, and the six-digit counts after "GL calls:" and "GL verts:".
const Band BANDS[] = {
    {"frame rate", 0, 0, 48, 22},
    {"draw calls", 108, 33, 180, 44},
    {"vertices", 108, 55, 180, 76},
};

std::vector<std::uint8_t> bandPixels(const std::vector<std::uint8_t>& frame, const Band& band) {
    std::vector<std::uint8_t> out;
    for (int y = band.bottom; y < band.top; ++y) {
        const int row = spritetest::SIZE - 1 - y;
        const std::uint8_t* start = &frame[(static_cast<std::size_t>(row) * spritetest::SIZE + band.left) * 4];
        out.insert(out.end(), start, start + (band.right - band.left) * 4);
    }
    return out;
}

int inked(const std::vector<std::uint8_t>& pixels) {
    int count = 0;
    for (std::size_t i = 0; i < pixels.size(); i += 4) count += pixels[i] > 128;
    return count;
}

std::string counter(const char* title, std::size_t value) {
    char text[64];
    std::snprintf(text, sizeof text, "%s%6lu", title, static_cast<unsigned long>(value));
    return text;
}

class DirectorStats : public spritetest::SpriteTest {
protected:
    void SetUp() override {
        SpriteTest::SetUp();
        if (IsSkipped()) return;
        // The statistics are drawn outside every camera, with the director's
        // own projection.
        director->setProjection(Director::Projection::TWO_D);
        // A white square away from the corner, so the counters are not zero.
        std::vector<unsigned char> white(16 * 16 * 4, 255);
        auto* texture = new Texture2D();
        texture->initWithData(white.data(), static_cast<ssize_t>(white.size()), PixelFormat::RGBA8888, 16, 16,
                              Size(16.0f, 16.0f));
        Sprite* sprite = Sprite::createWithTexture(texture);
        texture->release();
        sprite->setPosition(Vec2(220.0f, 220.0f));
        scene->addChild(sprite);
        // The first frame after the start has no time: it is left out.
        director->runFrameWithDelta(FRAME);
    }

    // The scene's own counts, from a frame without the statistics.
    void sceneCounts(std::size_t& batches, std::size_t& vertices) {
        const bool shown = director->isDisplayStats();
        director->setDisplayStats(false);
        director->runFrameWithDelta(FRAME);
        batches = director->getRenderer()->getDrawnBatches();
        vertices = director->getRenderer()->getDrawnVertices();
        director->setDisplayStats(shown);
    }

    // The bands of a frame showing the given texts with the statistics'
    // glyphs at the statistics' places.
    std::vector<std::vector<std::uint8_t>> expectedBands(const std::string& fps, const std::string& calls,
                                                         const std::string& vertices) {
        director->setDisplayStats(false);
        scene->removeAllChildren();
        Texture2D* glyphs = director->getTextureCache()->getTextureForKey("/mo_fps_images");
        EXPECT_NE(glyphs, nullptr);
        const std::string* texts[] = {&fps, &calls, &vertices};
        for (int i = 0; i < 3; ++i) {
            LabelAtlas* label = LabelAtlas::create();
            label->setIgnoreContentScaleFactor(true);
            EXPECT_TRUE(label->initWithStringAndTexture(*texts[i], glyphs, 12, 32, '.'));
            label->setPosition(Vec2(0.0f, 22.0f * i));
            scene->addChild(label);
        }
        drawFrame();
        const std::vector<std::uint8_t> frame = testsupport::headlessSurface()->readFrame();
        std::vector<std::vector<std::uint8_t>> bands;
        for (const Band& band : BANDS) bands.push_back(bandPixels(frame, band));
        return bands;
    }
};

}  // namespace

TEST_F(DirectorStats, DisplayShowsFrameRateDrawCallsAndVertices) {
    std::size_t batches = 0, vertices = 0;
    sceneCounts(batches, vertices);
    ASSERT_GT(batches, 0u);
    ASSERT_GT(vertices, 0u);

    director->setDisplayStats(true);
    // 31 frames of 1/60 s pass the half second after which the rate is written.
    for (int i = 0; i < 31; ++i) director->runFrameWithDelta(FRAME);
    const std::vector<std::uint8_t> frame = testsupport::headlessSurface()->readFrame();
    std::vector<std::vector<std::uint8_t>> shown;
    for (const Band& band : BANDS) shown.push_back(bandPixels(frame, band));

    const auto expected = expectedBands("60.0", counter("GL calls:", batches), counter("GL verts:", vertices));
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(BANDS[i].name);
        EXPECT_GT(inked(shown[i]), 20) << "frame saved as " << testsupport::saveFrameForTest();
        EXPECT_EQ(shown[i], expected[i]);
    }
}

TEST_F(DirectorStats, CountersFollowTheScene) {
    director->setDisplayStats(true);
    director->runFrameWithDelta(FRAME);
    // A second square in a batch of its own (another texture).
    std::vector<unsigned char> grey(8 * 8 * 4, 200);
    auto* texture = new Texture2D();
    texture->initWithData(grey.data(), static_cast<ssize_t>(grey.size()), PixelFormat::RGBA8888, 8, 8,
                          Size(8.0f, 8.0f));
    Sprite* sprite = Sprite::createWithTexture(texture);
    texture->release();
    sprite->setPosition(Vec2(180.0f, 200.0f));
    scene->addChild(sprite);
    std::size_t batches = 0, vertices = 0;
    sceneCounts(batches, vertices);
    director->runFrameWithDelta(FRAME);
    const std::vector<std::uint8_t> frame = testsupport::headlessSurface()->readFrame();

    const auto expected = expectedBands("00.0", counter("GL calls:", batches), counter("GL verts:", vertices));
    for (int i = 1; i < 3; ++i) {
        SCOPED_TRACE(BANDS[i].name);
        EXPECT_EQ(bandPixels(frame, BANDS[i]), expected[i]) << "frame saved as " << testsupport::saveFrameForTest();
    }
}

TEST_F(DirectorStats, StatisticsOffDrawNothingInTheCorner) {
    director->runFrameWithDelta(FRAME);
    const std::vector<std::uint8_t> frame = testsupport::headlessSurface()->readFrame();
    for (const Band& band : BANDS) {
        SCOPED_TRACE(band.name);
        EXPECT_EQ(inked(bandPixels(frame, band)), 0);
    }
}
