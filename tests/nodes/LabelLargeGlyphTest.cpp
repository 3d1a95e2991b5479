// TrueType labels whose glyphs are larger than an atlas page: the widest
// letters at the largest sizes a label takes, bare and with outlines up to
// the size itself, each drawn headless (scaled down to fit the surface) and
// read back. Every one shows its letter, and its outline when it has one.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "nodes/LabelTestSupport.h"
#include "support/HeadlessGL.h"

using namespace mosaic;
using labeltest::fontPath;
using labeltest::LabelTest;

namespace {

const std::string HEAVY = fontPath("GameSansHeavy.ttf");

struct Ink {
    int text = 0;     // black
    int outline = 0;  // red
};

Ink inkOnSurface() {
    const std::vector<std::uint8_t> frame = testsupport::headlessSurface()->readFrame();
    Ink ink;
    for (std::size_t i = 0; i + 3 < frame.size(); i += 4) {
        const int r = frame[i], g = frame[i + 1], b = frame[i + 2];
        if (r < 80 && g < 80 && b < 80) ++ink.text;
        if (r > 180 && g < 80 && b < 80) ++ink.outline;
    }
    return ink;
}

class LabelLargeGlyph : public LabelTest {
protected:
    void SetUp() override {
        LabelTest::SetUp();
        if (IsSkipped()) return;
        director->getRenderer()->setClearColor(Color4F::WHITE);
    }
};

}  // namespace

TEST_F(LabelLargeGlyph, TheWidestGlyphsAtTheLargestSizesDrawTheirTextAndOutline) {
    for (const char* glyph : {"W", "M", "@"}) {
        for (float size : {400.0f, 456.0f, 512.0f}) {
            for (int outline : {0, static_cast<int>(size) / 4, static_cast<int>(size)}) {
                SCOPED_TRACE(std::string(glyph) + " at " + std::to_string(static_cast<int>(size)) + ", outline " +
                             std::to_string(outline));
                scene->removeAllChildren();
                // Each size and outline is a new atlas: only the one in use is kept.
                FontAtlasCache::releaseAll();
                Label* label = Label::createWithTrueTypeFont(glyph, HEAVY, size);
                ASSERT_NE(label, nullptr);
                label->setTextColor(Color4B::BLACK);
                if (outline > 0) label->enableOutline(Color4B::RED, outline);
                EXPECT_FLOAT_EQ(label->getTrueTypeConfig().fontSize, size) << "the size asked for";
                EXPECT_EQ(label->getTrueTypeConfig().outlineSize, outline);

                const Size content = label->getContentSize();
                if (content.width <= 0.0f) {
                    ADD_FAILURE() << "the label has no size: its letter was not laid out";
                    continue;
                }
                label->setScale(200.0f / std::max(content.width, content.height));
                label->setPosition(Vec2(128.0f, 128.0f));
                scene->addChild(label);
                drawFrame();

                const Ink ink = inkOnSurface();
                // The letter fills a good part of its 200-point box.
                EXPECT_GT(ink.text, 1000) << "frame saved as " << testsupport::saveFrameForTest();
                if (outline > 0) {
                    EXPECT_GT(ink.outline, 1000) << "frame saved as " << testsupport::saveFrameForTest();
                }
            }
        }
    }
}
