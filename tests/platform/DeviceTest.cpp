// The device's text bitmaps: font names, measuring boxes, shrinking to fit,
// alignment of the text rectangle, where the last line ends, and failures
// that leave the outputs alone.
// Drawn with the predictable null rasteriser, watched through a recorder.
#include "platform/Device.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "kit/NullTextRasteriser.h"

namespace {

// The null rasteriser (cells half the font size wide and the font size
// high), with every request written down.
class RecordingRasteriser : public kit::TextRasteriser {
public:
    std::string findFont(const std::string& name) override {
        // The name is noted before the font is refused, so failed lookups appear in the list too.
        // An empty result is how a rasteriser says that it has no such font.
        fontNames.push_back(name);
        return fontMissing ? "" : null.findFont(name);
    }
    bool measure(const std::u32string& text, const kit::TextStyle& style, kit::TextExtent* extent) override {
        // One entry per call, so the length of the list is the number of measuring passes. The
        // overflow and shrinking tests rely on that count.
        measured.push_back(style);
        return null.measure(text, style, extent);
    }
    bool draw(const std::u32string& text, const kit::TextStyle& style, int x, int y, int boxWidth,
              const kit::RgbaBitmap& target) override {
        // A later drawing overwrites these values, so they describe the last one.
        drawn = style;
        drawX = x;
        drawY = y;
        drawBoxWidth = boxWidth;
        return null.draw(text, style, x, y, boxWidth, target);
    }

    kit::NullTextRasteriser null;
    bool fontMissing = false;
    std::vector<std::string> fontNames;
    std::vector<kit::TextStyle> measured;
    kit::TextStyle drawn;
    // -1 is none of the expected positions, which start at 0, so a drawing that did not happen
    // can't pass for one at the top left.
    int drawX = -1, drawY = -1, drawBoxWidth = -1;
};

// GoogleTest builds a new fixture for every test, so the recorder and the three outputs start
// afresh. Within one test they keep their values from one render to the next.
class DeviceTest : public ::testing::Test {
protected:
    void SetUp() override { kit::installTextRasteriser(rasteriser); }
    void TearDown() override { kit::installTextRasteriser(nullptr); }

    // Passes the fixture's own members as the output parameters, so a test reads width, height and
    // premultiplied after the call, and can see whether a failed call touched them.
    mosaic::Data render(const char* text, const mosaic::FontDefinition& definition, std::uint8_t alignment) {
        return mosaic::Device::renderTextToBitmap(text, definition, alignment, width, height, premultiplied);
    }
    // A box side left at 0 sets no limit in that direction, and the bitmap then takes the measured
    // size of the text there.
    static mosaic::FontDefinition font(int size, float boxWidth = 0, float boxHeight = 0) {
        mosaic::FontDefinition d;
        d._fontName = "Arial";
        d._fontSize = size;
        d._dimensions = mosaic::Size(boxWidth, boxHeight);
        return d;
    }

    std::shared_ptr<RecordingRasteriser> rasteriser = std::make_shared<RecordingRasteriser>();
    // No bitmap has a negative side, so -7 still being there proves that nothing was written.
    int width = -7;
    int height = -7;
    bool premultiplied = false;
};

TEST_F(DeviceTest, AlignmentPlacesTheTextRectangleInTheBox) {
    // "abcde" at 20 is 50 x 20, in a box of 200 x 100.
    struct Case {
        std::uint8_t code;
        int x, y;
        kit::TextAlignment lines;
    };
    // The low digit places the text across and the high digit down: 1 is left or top, 2 right or
    // bottom, 3 centre. For 0x33, x is (200 - 50) / 2 = 75 and y is (100 - 20) / 2 = 40. The code
    // 0x00 ends up at the top left, like 0x11.
    const Case cases[] = {
        {0x11, 0, 0, kit::TextAlignment::Left},     {0x12, 150, 0, kit::TextAlignment::Right},
        {0x13, 75, 0, kit::TextAlignment::Centre},  {0x31, 0, 40, kit::TextAlignment::Left},
        {0x21, 0, 80, kit::TextAlignment::Left},    {0x33, 75, 40, kit::TextAlignment::Centre},
        {0x22, 150, 80, kit::TextAlignment::Right}, {0x00, 0, 0, kit::TextAlignment::Left},
    };
    for (const Case& c : cases) {
        const mosaic::Data data = render("abcde", font(20, 200, 100), c.code);
        ASSERT_FALSE(data.isNull()) << int(c.code);
        EXPECT_EQ(width, 200);
        EXPECT_EQ(height, 100);
        // Four bytes per pixel for the whole box, not just for the text's rectangle.
        EXPECT_EQ(data.getSize(), 200 * 100 * 4);
        EXPECT_EQ(rasteriser->drawX, c.x) << int(c.code);
        EXPECT_EQ(rasteriser->drawY, c.y) << int(c.code);
        // The drawing is given the measured text width, not the 200 of the box. The lines are
        // aligned within that width, and x and y have already moved the rectangle.
        EXPECT_EQ(rasteriser->drawBoxWidth, 50) << int(c.code);
        EXPECT_EQ(rasteriser->drawn.alignment, c.lines) << int(c.code);
        // The first cell's top-left pixel is inked.
        const unsigned char* pixel = data.getBytes() + (size_t(c.y) * 200 + size_t(c.x)) * 4;
        // The fourth byte of a pixel is its alpha.
        EXPECT_EQ(pixel[3], 255) << int(c.code);
    }
    EXPECT_TRUE(premultiplied);
}

TEST_F(DeviceTest, AnEmptyBoxTakesTheTextsSize) {
    // The longer line has four cells of 10, hence 40 wide, and two lines of 20 are 40 high.
    const mosaic::Data data = render("ab\ncdef", font(20), 0x11);
    ASSERT_FALSE(data.isNull());
    EXPECT_EQ(width, 40);
    EXPECT_EQ(height, 40);
    ASSERT_EQ(rasteriser->measured.size(), 1u);
    // Without a box width the text is measured against 10000, which stands for no limit.
    EXPECT_EQ(rasteriser->measured[0].wrapWidth, 10000.0f);
}

TEST_F(DeviceTest, TheLastLineEndsWhereItsAlignmentPutsItsLastGlyph) {
    // Cells 10 wide and 20 high at 20, in a box 200 wide; each line is
    // aligned within the text's widest line, which is aligned within the box.
    struct Case {
        const char* text;
        std::uint8_t code;
        float right;
        float bottom;
    };
    // With 0x13 the widest line, 80, starts at (200 - 80) / 2 = 60. The line "ab", 20 wide, is
    // centred within those 80 and starts 30 further on, so it ends at 60 + 30 + 20 = 110. With
    // 0x12 both lines end at the box's right edge, 200.
    const Case cases[] = {
        {"abcdefgh\nab", 0x11, 20.0f, 40.0f}, {"abcdefgh\nab", 0x13, 110.0f, 40.0f},
        {"abcdefgh\nab", 0x12, 200.0f, 40.0f},
        // An empty last line: its start.
        {"abc\n", 0x11, 0.0f, 40.0f},         {"abc\n", 0x13, 100.0f, 40.0f},
        {"abc\n", 0x12, 200.0f, 40.0f},
        // Nothing but line breaks: nothing inked, the lines all the same.
        {"\n", 0x11, 0.0f, 40.0f},            {"\n", 0x13, 100.0f, 40.0f},
        {"\n", 0x12, 200.0f, 40.0f},          {"\n\n", 0x11, 0.0f, 60.0f},
        {"\n\n", 0x13, 100.0f, 60.0f},         {"\n\n", 0x12, 200.0f, 60.0f},
        // A trailing space is not a glyph.
        {"ab ", 0x11, 20.0f, 20.0f},
    };
    for (const Case& c : cases) {
        float right = -1.0f;
        float bottom = -1.0f;
        // The box has no height here, so the bottom is simply the number of lines times 20. A
        // trailing line break counts as one more line.
        ASSERT_TRUE(mosaic::Device::lastLineEnd(c.text, font(20, 200, 0), c.code, right, bottom)) << c.text;
        EXPECT_EQ(right, c.right) << c.text << " " << int(c.code);
        EXPECT_EQ(bottom, c.bottom) << c.text << " " << int(c.code);
    }
    // In a box 100 high, centred: the text's rectangle is.
    float right = -1.0f;
    float bottom = -1.0f;
    // Two lines are 40 high, so centred in 100 they start at 30 and end at 70.
    ASSERT_TRUE(mosaic::Device::lastLineEnd("\n", font(20, 200, 100), 0x33, right, bottom));
    EXPECT_EQ(bottom, 70.0f);
    // Set back, so that the checks after the two refused texts, broken UTF-8 and an empty one,
    // show that neither output was written.
    right = bottom = -1.0f;
    EXPECT_FALSE(mosaic::Device::lastLineEnd("\xff", font(20, 200, 0), 0x11, right, bottom));
    EXPECT_FALSE(mosaic::Device::lastLineEnd("", font(20, 200, 0), 0x11, right, bottom));
    EXPECT_EQ(right, -1.0f);
    EXPECT_EQ(bottom, -1.0f);
}

TEST_F(DeviceTest, LineBreaksAloneInABoxMakeATransparentBitmapAsHighAsTheirLines) {
    for (std::uint8_t code : {std::uint8_t(0x11), std::uint8_t(0x13), std::uint8_t(0x12)}) {
        // Two breaks make three lines of 20, hence the height of 60. The width comes from the box,
        // since the text itself has none.
        const mosaic::Data data = render("\n\n", font(20, 200, 0), code);
        ASSERT_FALSE(data.isNull()) << int(code);
        EXPECT_EQ(width, 200);
        EXPECT_EQ(height, 60);
        bool inked = false;
        // Starts at the first alpha byte and steps a pixel at a time, so colour bytes are not
        // looked at.
        for (ssize_t i = 3; i < data.getSize(); i += 4) inked = inked || data.getBytes()[i] != 0;
        EXPECT_FALSE(inked) << int(code);
    }
    // Without a box they have no width, and no bitmap: FailuresLeaveTheOutputsAlone.
}

TEST_F(DeviceTest, MeasuringWidthFollowsTheOverflowMode) {
    struct Case {
        int overflow;
        bool wrap;
        float boxWidth;
        float wrapWidth;
    };
    // In modes 0 and 3 the box width limits the measuring even with wrapping off. In mode 1 it
    // does so just with wrapping on, and otherwise the text may run on to 10000. A box width of 0
    // gives 10000 as well. Mode 2 has its own test below.
    const Case cases[] = {
        {0, true, 30, 30},    {0, false, 30, 30},    {1, true, 30, 30},
        {1, false, 30, 10000}, {0, true, 0, 10000},  {3, false, 30, 30},
    };
    for (const Case& c : cases) {
        // The recorder lives through the whole loop; without clearing, entry 0 would still belong
        // to the first case.
        rasteriser->measured.clear();
        mosaic::FontDefinition d = font(20, c.boxWidth, 10);
        d._overflow = c.overflow;
        d._enableWrap = c.wrap;
        ASSERT_FALSE(render("abcdefg", d, 0x11).isNull());
        ASSERT_EQ(rasteriser->measured.size(), 1u);
        EXPECT_EQ(rasteriser->measured[0].wrapWidth, c.wrapWidth) << c.overflow << " " << c.wrap;
        // The bitmap keeps the box's width even where the text was measured wider. Without a box
        // width it is seven cells of 10, hence 70.
        EXPECT_EQ(width, c.boxWidth != 0 ? int(c.boxWidth) : 70);
        EXPECT_EQ(height, 10);
    }
}

TEST_F(DeviceTest, ShrinkToFitStepsTheSizeDownOnePointAtATime) {
    mosaic::FontDefinition d = font(40, 100, 20);
    d._overflow = 2;
    d._enableWrap = false;
    ASSERT_FALSE(render("abcdefghij", d, 0x11).isNull());
    // At size s the ten cells are 5 * s wide and s high, so 100 x 20 is first met at size 20.
    // Trying 40, 39 and so on down to 20 makes 21 passes.
    ASSERT_EQ(rasteriser->measured.size(), 21u);
    for (size_t i = 0; i < rasteriser->measured.size(); ++i) {
        EXPECT_EQ(rasteriser->measured[i].fontSize, 40.0f - float(i));
        // With wrapping off, this mode measures with a width of 0, not with the 10000 used by the
        // others.
        EXPECT_EQ(rasteriser->measured[i].wrapWidth, 0.0f);
    }
    EXPECT_EQ(rasteriser->drawn.fontSize, 20.0f);
    EXPECT_EQ(width, 100);
    EXPECT_EQ(height, 20);

    // Wrapping measures within the box width; a box without height takes
    // the first measured height.
    rasteriser->measured.clear();
    d._enableWrap = true;
    d._dimensions = mosaic::Size(100, 0);
    ASSERT_FALSE(render("abcdefghij", d, 0x11).isNull());
    // With no height to exceed, the first size already fits, so there is a single pass and the
    // size stays 40.
    ASSERT_EQ(rasteriser->measured.size(), 1u);
    EXPECT_EQ(rasteriser->measured[0].wrapWidth, 100.0f);
    EXPECT_EQ(height, 80);  // cells of 20 x 40: two lines of five

    // Nothing fits at any size: no bitmap.
    d._dimensions = mosaic::Size(1, 1);
    EXPECT_TRUE(render("abcdefghij", d, 0x11).isNull());
}

TEST_F(DeviceTest, StrokeAndFillReachTheRasteriser) {
    mosaic::FontDefinition d = font(20);
    d._fontFillColor = mosaic::Color3B(10, 20, 30);
    d._fontAlpha = 40;
    d._stroke._strokeEnabled = true;
    d._stroke._strokeColor = mosaic::Color3B(50, 60, 70);
    d._stroke._strokeAlpha = 80;
    d._stroke._strokeSize = 3.0f;
    d._lineSpacing = 4.0f;
    ASSERT_FALSE(render("a", d, 0x11).isNull());
    const kit::TextStyle& s = rasteriser->drawn;
    // The style holds the colour's three parts followed by the alpha. Copying them into a vector
    // of int makes a failure print as numbers and not as characters.
    EXPECT_EQ(std::vector<int>(s.fill, s.fill + 4), (std::vector<int>{10, 20, 30, 40}));
    EXPECT_EQ(std::vector<int>(s.stroke, s.stroke + 4), (std::vector<int>{50, 60, 70, 80}));
    EXPECT_EQ(s.strokeSize, 3.0f);
    EXPECT_EQ(s.lineSpacing, 4.0f);
    EXPECT_EQ(s.fontSize, 20.0f);

    // The size of 3 is still in the definition; switching the stroke off has to bring it to 0 in
    // the style.
    d._stroke._strokeEnabled = false;
    ASSERT_FALSE(render("a", d, 0x11).isNull());
    EXPECT_EQ(rasteriser->drawn.strokeSize, 0.0f);
}

TEST_F(DeviceTest, FontPathsAreLookedUpByTheirBaseName) {
    mosaic::FontDefinition d = font(20);
    // The folder has a dot of its own and the name a space: the extension must be cut from the
    // part after the last slash, and the space kept.
    d._fontName = "fonts/Some.Folder/Marker Felt.ttf";
    ASSERT_FALSE(render("a", d, 0x11).isNull());
    ASSERT_FALSE(rasteriser->fontNames.empty());
    EXPECT_EQ(rasteriser->fontNames[0], "Marker Felt");
    // The drawing uses the name that findFont returned, not the path in the definition.
    EXPECT_EQ(rasteriser->drawn.fontName, "Marker Felt");
}

TEST_F(DeviceTest, FailuresLeaveTheOutputsAlone) {
    struct Case {
        const char* what;
        const char* text;
        bool fontMissing;
        mosaic::FontDefinition definition;
    };
    mosaic::FontDefinition tooLarge = font(20, 20000, 10);
    // The lone line break fails here because there is no box: its measured width is 0. With a box
    // width the same kind of text makes a bitmap, as tested above.
    const Case cases[] = {
        {"no text", nullptr, false, font(20)},
        {"broken UTF-8", "ab\xff", false, font(20)},
        {"no font at all", "ab", true, font(20)},
        {"nothing to measure", "\n", false, font(20)},
        {"size zero", "ab", false, font(0)},
        {"bitmap too large", "ab", false, tooLarge},
    };
    for (const Case& c : cases) {
        // Set for every case, so the missing font does not carry over into the ones after it.
        rasteriser->fontMissing = c.fontMissing;
        EXPECT_TRUE(render(c.text, c.definition, 0x11).isNull()) << c.what;
        // The outputs are not reset between cases, so a case that wrote to them would also fail
        // the checks of those that follow.
        EXPECT_EQ(width, -7) << c.what;
        EXPECT_EQ(height, -7) << c.what;
        EXPECT_FALSE(premultiplied) << c.what;
    }
}

}  // namespace
