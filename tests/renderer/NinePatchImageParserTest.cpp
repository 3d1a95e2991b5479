// Cap insets read from the border of nine-patch images: plain and rotated
// frames, runs that never end, frames outside the image, and which names are
// nine-patch images at all.
#include "renderer/NinePatchImageParser.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/Director.h"
#include "renderer/Image.h"

using mosaic::Image;
using mosaic::NinePatchImageParser;
using mosaic::Rect;

namespace {

// An RGBA image whose only non-zero alphas are the ones listed.
class BorderImage {
public:
    // Every byte starts at 0, so a pixel that no mark touches has alpha 0 and ends a run.
    BorderImage(int width, int height) : _width(width), _height(height), _pixels(size_t(width) * height * 4, 0) {}
    void setAlpha(int x, int y, unsigned char alpha) { _pixels[(size_t(y) * _width + x) * 4 + 3] = alpha; }
    // Half-open range: markRow(0, 2, 4) sets columns 2 and 3, so toX is also the end the parser
    // should report.
    void markRow(int y, int fromX, int toX) {
        for (int x = fromX; x < toX; ++x) setAlpha(x, y, 255);
    }
    void markColumn(int x, int fromY, int toY) {
        for (int y = fromY; y < toY; ++y) setAlpha(x, y, 255);
    }
    // The pointer is to a member, so it is valid only while this BorderImage lives.
    Image* load() {
        EXPECT_TRUE(_image.loadFromRawRgba(_pixels.data(), ssize_t(_pixels.size()), _width, _height, 8, true));
        return &_image;
    }

private:
    int _width, _height;
    std::vector<unsigned char> _pixels;
    Image _image;
};

// Exact float comparison works here because the expected values, halves included, have exact
// binary forms.
void expectRect(const Rect& got, float x, float y, float w, float h) {
    EXPECT_EQ(got.origin.x, x);
    EXPECT_EQ(got.origin.y, y);
    EXPECT_EQ(got.size.width, w);
    EXPECT_EQ(got.size.height, h);
}

class NinePatchImageParserTest : public ::testing::Test {
protected:
    // The director is shared by the whole process, so its scale is saved first, then set to 1 to
    // make the expected insets equal pixel counts.
    void SetUp() override {
        director = mosaic::Director::getInstance();
        savedScale = director->getContentScaleFactor();
        director->setContentScaleFactor(1.0f);
    }
    void TearDown() override { director->setContentScaleFactor(savedScale); }

    mosaic::Director* director = nullptr;
    float savedScale = 1.0f;
};

TEST_F(NinePatchImageParserTest, BorderMarksGiveTheCentre) {
    // Top row alpha 0, 0, 255, 255, 0; left column 0, 255, 255, 255, 0.
    BorderImage border(5, 5);
    border.markRow(0, 2, 4);
    border.markColumn(0, 1, 4);
    NinePatchImageParser parser(border.load(), Rect(0, 0, 5, 5), false);
    expectRect(parser.parseCapInset(), 2, 1, 2, 3);

    // The same parser is asked again: the scale counts when parsing, not at construction, and
    // divides all four values, so height 3 becomes 1.5.
    director->setContentScaleFactor(2.0f);
    expectRect(parser.parseCapInset(), 1, 0.5f, 1, 1.5f);
}

// The row's run starts at 1 and meets no zero alpha before the edge, so its end stays 0 and the
// width is 0 - 1 = -1. The column does close, at 3 - 2 = 1.
TEST_F(NinePatchImageParserTest, RunThatNeverEndsHasANegativeWidth) {
    BorderImage border(4, 4);
    border.markRow(0, 1, 4);
    border.markColumn(0, 2, 3);
    NinePatchImageParser parser(border.load(), Rect(0, 0, 4, 4), false);
    expectRect(parser.parseCapInset(), 1, 2, -1, 1);
}

// Alphas 0, 255, 128, 0: the step from 255 to 128 moves the start from 1 to 2, and the zero at 3
// ends the run, giving width 1.
TEST_F(NinePatchImageParserTest, ARunStartsAgainWhereTheAlphaLastTurnedNonZero) {
    BorderImage border(6, 1);
    border.setAlpha(1, 0, 255);
    border.setAlpha(2, 0, 128);
    NinePatchImageParser parser(border.load(), Rect(0, 0, 6, 1), false);
    expectRect(parser.parseCapInset(), 2, 0, 1, 0);
}

TEST_F(NinePatchImageParserTest, FramesInsideASheetAndRotatedFrames) {
    // A 4 x 3 frame at (2, 1) of a 10 x 8 sheet.
    BorderImage plain(10, 8);
    plain.markRow(1, 3, 5);     // frame columns 1..2
    plain.markColumn(2, 2, 3);  // frame row 1
    NinePatchImageParser parser(plain.load(), Rect(2, 1, 4, 3), false);
    // Insets are relative to the frame, not the sheet: sheet column 3 less frame x 2 gives 1.
    expectRect(parser.parseCapInset(), 1, 1, 2, 1);

    // Stored turned: the row is frame.h long and the column, at
    // x + frame.h - 1, frame.w long.
    BorderImage turned(10, 8);
    turned.markRow(1, 3, 4);     // h = (1, 2)
    turned.markColumn(4, 2, 4);  // column x = 2 + 3 - 1, v = (1, 3)
    parser.setSpriteFrameInfo(turned.load(), Rect(2, 1, 4, 3), true);
    // With h 3 long, this is (3, 3 - 2, 3 - 1, 2 - 1).
    expectRect(parser.parseCapInset(), 3, 1, 2, 1);  // (v.end, h - h.end, v.end - v.start, h.end - h.start)
}

TEST_F(NinePatchImageParserTest, UnreadableImagesAndFramesGiveNoInsets) {
    BorderImage border(4, 4);
    border.markRow(0, 1, 3);
    Image* image = border.load();
    // Each frame leaves the 4 x 4 image by one side: right, bottom, left, then bottom by a single
    // row.
    const Rect outside[] = {Rect(2, 0, 4, 4), Rect(0, 3, 4, 2), Rect(-1, 0, 4, 4), Rect(0, 0, 4, 5)};
    for (const Rect& frame : outside) {
        NinePatchImageParser parser(image, frame, false);
        expectRect(parser.parseCapInset(), 0, 0, 0, 0);
    }
    // Rotation swaps the sides, so this frame covers 5 x 2 pixels and is too wide.
    NinePatchImageParser rotatedOutside(image, Rect(0, 0, 2, 5), true);
    expectRect(rotatedOutside.parseCapInset(), 0, 0, 0, 0);

    NinePatchImageParser empty;
    expectRect(empty.parseCapInset(), 0, 0, 0, 0);
    NinePatchImageParser emptyFrame(image, Rect(0, 0, 0, 0), false);
    expectRect(emptyFrame.parseCapInset(), 0, 0, 0, 0);
}

// The suffix is case-sensitive, must close the path and needs a name before it.
TEST(NinePatchImageParser, NamesEndingInNinePatchSuffix) {
    const struct {
        const char* path;
        bool ninePatch;
    } cases[] = {
        {"button.9.png", true}, {"a.9.png", true},       {".9.png", false},     {"button.png", false},
        {"button.9.PNG", false}, {"dir.9.png/x", false}, {"x/y/panel.9.png", true},
    };
    for (const auto& c : cases) EXPECT_EQ(NinePatchImageParser::isNinePatchImage(c.path), c.ninePatch) << c.path;
}

}  // namespace
