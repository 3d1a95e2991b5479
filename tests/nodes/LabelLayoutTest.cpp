// Label layout over fixed-width glyphs (10 points wide, 20 high, advance 10):
// where lines break and how wide they are, where letters land, alignment
// offsets, overflow results, negative line spacing, and the text checks of
// setString (invalid UTF-8, the length limit, an unchanged text).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "nodes/DrawNode.h"
#include "nodes/LabelTestSupport.h"
#include "renderer/SpriteBatchNode.h"
#include "renderer/TextureAtlas.h"

using namespace mosaic;
using labeltest::FixedWidthLabel;
using labeltest::LabelTest;

namespace {

// One row of the wrap table. `xs` and `lines` hold an entry for each character of the text,
// newlines and other undrawn characters included, while `linesWidth` holds one entry per line, so
// its size is also the expected line count.
struct WrapCase {
    const char* what;
    std::string text;
    // Zero sets no limit: lines then break only at newlines.
    float maxLineWidth;
    // Goes to setLineBreakWithoutSpace: true breaks between any two letters, false keeps words
    // together as long as they fit a line.
    bool byLetter;
    // Widths in points, top line first. A trailing space can be placed and still not count here,
    // so a width may be less than where the last character ends.
    std::vector<float> linesWidth;
    // x of each letter (points) and its line; -1 for letters not placed.
    std::vector<float> xs;
    std::vector<int> lines;
};

// Reads the x of each character from the label's placements. It starts no layout itself, so the
// tests call getContentSize first. -1 can stand for "not placed" because the left-aligned lines it
// is used on start at 0.
std::vector<float> placedX(const Label* label) {
    std::vector<float> xs;
    const auto& letters = label->getLetterPlacements();
    for (int i = 0; i < label->getStringLength(); ++i) xs.push_back(letters[i].valid ? letters[i].position.x : -1.0f);
    return xs;
}

// The line index of each character, with the same -1 and the same need for a finished layout as
// placedX.
std::vector<int> placedLines(const Label* label) {
    std::vector<int> lines;
    const auto& letters = label->getLetterPlacements();
    for (int i = 0; i < label->getStringLength(); ++i) lines.push_back(letters[i].valid ? letters[i].lineIndex : -1);
    return lines;
}

}  // namespace

TEST_F(LabelTest, WrapTablesOnFixedWidthGlyphs) {
    const std::vector<WrapCase> cases = {
        {"the word after the space moves whole; the first line drops its trailing space", "AB CD", 45.0f, false,
         {20.0f, 20.0f}, {0, 10, 20, 0, 10}, {0, 0, 0, 1, 1}},
        {"a word wider than the line breaks at the letter that would cross it", "ABCDEFG", 35.0f, false,
         {30.0f, 30.0f, 10.0f}, {0, 10, 20, 0, 10, 20, 0}, {0, 0, 0, 1, 1, 1, 2}},
        {"CJK characters are tokens of their own", "\xE4\xB8\xAD\xE6\x96\x87\xE5\xAD\x97", 25.0f, false,
         {20.0f, 10.0f}, {0, 10, 0}, {0, 0, 1}},
        {"breaking by letter ignores words", "AB CD", 45.0f, true, {40.0f, 10.0f}, {0, 10, 20, 30, 0},
         {0, 0, 0, 0, 1}},
        {"a single line keeps its trailing spaces", "AB  ", 0.0f, false, {40.0f}, {0, 10, 20, 30}, {0, 0, 0, 0}},
        {"with several lines the last line's trailing spaces do not count", "AB\nCD  ", 0.0f, false,
         {20.0f, 20.0f}, {0, 10, -1, 0, 10, 20, 30}, {0, 0, -1, 1, 1, 1, 1}},
        {"a newline at the end makes an empty last line", "AB\n", 0.0f, false, {20.0f, 0.0f}, {0, 10, -1},
         {0, 0, -1}},
        {"the letter after a backspace does not advance", "A\bBC", 0.0f, false, {20.0f}, {0, -1, 10, 10},
         {0, -1, 0, 0}},
        {"a carriage return is not drawn", "A\rB", 0.0f, false, {20.0f}, {0, -1, 10}, {0, -1, 0}},
        {"a no-break space joins its neighbours into one word, advanced as a space but not drawn",
         "A B\xC2\xA0" "C", 35.0f, false, {10.0f, 30.0f}, {0, 10, 0, -1, 20}, {0, 0, 1, -1, 1}},
    };
    for (const WrapCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A new label for each row, so that no width limit or break mode carries over from the row
        // before.
        FixedWidthLabel* label = FixedWidthLabel::create();
        label->setMaxLineWidth(c.maxLineWidth);
        label->setLineBreakWithoutSpace(c.byLetter);
        label->setString(c.text);
        // Called for its effect: asking for the size lays out a changed text, and the line widths
        // and placements below are read from that layout.
        label->getContentSize();
        EXPECT_EQ(label->getLinesWidth(), c.linesWidth);
        EXPECT_EQ(label->getStringNumLines(), static_cast<int>(c.linesWidth.size()));
        EXPECT_EQ(placedX(label), c.xs);
        EXPECT_EQ(placedLines(label), c.lines);
    }
}

// The counterpart of the table's no-break space row, for a font with no space glyph: there the
// character took 10 points, here it takes none.
TEST_F(LabelTest, NoBreakSpaceWithoutASpaceGlyphEndsTheWordUndrawnAndDoesNotAdvance) {
    FixedWidthLabel* label = FixedWidthLabel::create(false);
    // The literal is split because B is a hexadecimal digit: written in one piece, it would be
    // read as part of the \xA0 escape.
    label->setString("A\xC2\xA0" "B");
    label->getContentSize();
    // B lands at 10, right after A, and the line is two letters wide, not three.
    EXPECT_EQ(placedX(label), (std::vector<float>{0, -1, 10}));
    EXPECT_EQ(label->getLinesWidth(), std::vector<float>{20.0f});
}

// A dimension of 0 leaves that axis to the text, and a positive one replaces it. "ABC\nDE" is 30
// wide (its longer line) and two lines of 20 high; fixing the width at 100 keeps the 40, and
// fixing both leaves nothing to the text.
TEST_F(LabelTest, ContentSizeFollowsTheTextOrTheDimensions) {
    FixedWidthLabel* label = FixedWidthLabel::create();
    EXPECT_EQ(label->getContentSize(), Size::ZERO) << "an empty text";
    label->setString("ABC\nDE");
    EXPECT_EQ(label->getContentSize(), Size(30.0f, 40.0f));
    label->setDimensions(100.0f, 0.0f);
    EXPECT_EQ(label->getContentSize(), Size(100.0f, 40.0f));
    label->setDimensions(100.0f, 70.0f);
    EXPECT_EQ(label->getContentSize(), Size(100.0f, 70.0f));
}

TEST_F(LabelTest, MaxLineWidthIsIgnoredWhileAWidthIsFixed) {
    FixedWidthLabel* label = FixedWidthLabel::create();
    label->setDimensions(100.0f, 0.0f);
    // Set after the fixed width on purpose: the later call must not win.
    label->setMaxLineWidth(20.0f);
    EXPECT_FLOAT_EQ(label->getMaxLineWidth(), 100.0f);
    label->setString("ABCD");
    // "ABCD" is 40 wide: one line within 100, but two if the limit of 20 had been taken.
    EXPECT_EQ(label->getStringNumLines(), 1);
}

TEST_F(LabelTest, AlignmentOffsets) {
    struct Case {
        TextHAlignment h;
        TextVAlignment v;
        // How far the line starts from the left edge: none, half or all of the 80 points it leaves
        // free.
        float lineOffset;
        // The top of the first line, measured up from the label's bottom edge: 100 at the top, 20
        // (one line height) at the bottom, and (100 + 20) / 2 = 60 when centred.
        float letterOffsetY;
    };
    // A 100 x 100 label holding one line 20 points wide and 20 high.
    const Case cases[] = {
        {TextHAlignment::LEFT, TextVAlignment::TOP, 0.0f, 100.0f},
        {TextHAlignment::CENTER, TextVAlignment::CENTER, 40.0f, 60.0f},
        {TextHAlignment::RIGHT, TextVAlignment::BOTTOM, 80.0f, 20.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.h));
        FixedWidthLabel* label = FixedWidthLabel::create();
        label->setDimensions(100.0f, 100.0f);
        label->setAlignment(c.h, c.v);
        label->setString("AB");
        label->getContentSize();
        // Stops the test here if there is no line, since the next check reads element 0.
        ASSERT_EQ(label->getLinesOffsetX().size(), 1u);
        EXPECT_FLOAT_EQ(label->getLinesOffsetX()[0], c.lineOffset);
        EXPECT_FLOAT_EQ(label->getLetterOffsetY(), c.letterOffsetY);
        // The first letter's quad starts at the line offset, its top at the
        // letter offset (the label's own coordinates, y up).
        ASSERT_EQ(label->quadCount(), 2);
        EXPECT_FLOAT_EQ(label->quad(0).tl.vertices.x, c.lineOffset);
        EXPECT_FLOAT_EQ(label->quad(0).tl.vertices.y, c.letterOffsetY);
        EXPECT_FLOAT_EQ(label->quad(0).br.vertices.x, c.lineOffset + 10.0f);
        EXPECT_FLOAT_EQ(label->quad(0).br.vertices.y, c.letterOffsetY - 20.0f);
    }
}

TEST_F(LabelTest, CentredLinesOfDifferentWidthsEachStartHalfTheirSpareWidthIn) {
    FixedWidthLabel* label = FixedWidthLabel::create();
    label->setDimensions(100.0f, 0.0f);
    label->setAlignment(TextHAlignment::CENTER, TextVAlignment::TOP);
    label->setString("ABCD\nAB");
    label->getContentSize();
    // Spare widths of 60 and 80 points, halved. The offset belongs to each line, not to the block
    // as a whole.
    EXPECT_EQ(label->getLinesOffsetX(), (std::vector<float>{30.0f, 40.0f}));
}

// Shows how the overflow mode, wrapping and the given box together decide which letters get a quad
// and what size the label reports. The reported width is the given one in each row, even where
// letters are drawn past it.
TEST_F(LabelTest, OverflowResults) {
    struct Case {
        const char* what;
        Label::OverflowMode overflow;
        bool wrap;
        Size dimensions;
        std::string text;
        // Letters left to draw; newlines have no quad and do not count.
        long quads;
        Size contentSize;
    };
    // Clamping goes by the centre of the letter: at width 25, C spans 20 to 30 with its centre at
    // 25 and stays, while D's centre at 35 is past the edge. In the last row the lines start at
    // 30, 10 and -10, so B is partly inside and keeps its quad, and C is wholly below 0 and loses
    // it.
    const Case cases[] = {
        {"none draws letters past the width", Label::OverflowMode::NONE, false, Size(25, 0), "ABCD", 4,
         Size(25, 20)},
        {"clamp hides letters whose centre is past the width", Label::OverflowMode::CLAMP, false, Size(25, 0),
         "ABCD", 3, Size(25, 20)},
        {"clamp with wrapping wraps instead", Label::OverflowMode::CLAMP, true, Size(25, 0), "ABCD", 4,
         Size(25, 40)},
        {"resize height ignores the given height", Label::OverflowMode::RESIZE_HEIGHT, true, Size(30, 5),
         "ABCDEF", 6, Size(30, 40)},
        {"a fixed height drops letters wholly below it", Label::OverflowMode::NONE, true, Size(100, 30),
         "A\nB\nC", 2, Size(100, 30)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FixedWidthLabel* label = FixedWidthLabel::create();
        label->setOverflow(c.overflow);
        label->enableWrap(c.wrap);
        label->setDimensions(c.dimensions.width, c.dimensions.height);
        label->setString(c.text);
        // Checked before the quads, because it is this call that lays the text out.
        EXPECT_EQ(label->getContentSize(), c.contentSize);
        EXPECT_EQ(label->quadCount(), c.quads);
    }
}

TEST_F(LabelTest, AFixedHeightCutsTheLetterCrossingTheBottom) {
    FixedWidthLabel* label = FixedWidthLabel::create();
    label->setDimensions(100.0f, 30.0f);
    label->setString("A\nB");
    label->getContentSize();
    // Two quads for three characters, as the newline has none: quad 1 is B, although B is
    // character 2.
    ASSERT_EQ(label->quadCount(), 2);
    // The second line's letter spans y 10 to -10: only the part above 0 stays.
    EXPECT_FLOAT_EQ(label->quad(1).tl.vertices.y, 10.0f);
    EXPECT_FLOAT_EQ(label->quad(1).bl.vertices.y, 0.0f);
}

// The spacing is added between lines only: three lines have two gaps, so the height is 60 - 32 =
// 28 and each line starts 20 - 16 = 4 points below the one before.
TEST_F(LabelTest, NegativeLineSpacingDrawsLinesCloser) {
    FixedWidthLabel* label = FixedWidthLabel::create();
    label->setLineSpacing(-16.0f);
    label->setString("A\nB\nC");
    EXPECT_EQ(label->getContentSize(), Size(10.0f, 28.0f));
    EXPECT_FLOAT_EQ(label->getTextDesiredHeight(), 3 * 20.0f - 2 * 16.0f);
    // Indexed by character, newlines included: B is 2 and C is 4.
    const auto& letters = label->getLetterPlacements();
    EXPECT_FLOAT_EQ(letters[2].position.y, -4.0f);
    EXPECT_FLOAT_EQ(letters[4].position.y, -8.0f);

    // Far beyond the line height the size stays at zero instead of negative.
    label->setLineSpacing(-100.0f);
    // The sum would be 60 - 200 = -140.
    EXPECT_EQ(label->getContentSize().height, 0.0f);
}

// The kerning follows the last letter too, so three letters make 3 x 15 = 45 points and not 40.
TEST_F(LabelTest, AdditionalKerningWidensEveryAdvance) {
    FixedWidthLabel* label = FixedWidthLabel::create();
    label->setAdditionalKerning(5.0f);
    label->setString("ABC");
    label->getContentSize();
    EXPECT_EQ(placedX(label), (std::vector<float>{0, 15, 30}));
    EXPECT_EQ(label->getLinesWidth(), std::vector<float>{45.0f});
}

// Setting the same text must not mark the label dirty, or a score set on every frame would be laid
// out on every frame. `layouts` counts the passes: the second frame adds none, nor does the
// repeated text.
TEST_F(LabelTest, AnUnchangedTextIsNotLaidOutAgain) {
    FixedWidthLabel* label = FixedWidthLabel::create();
    scene->addChild(label);
    label->setString("Score 1");
    drawFrame();
    drawFrame();
    EXPECT_EQ(label->layouts, 1);
    label->setString("Score 1");
    EXPECT_FALSE(label->isContentDirty());
    drawFrame();
    EXPECT_EQ(label->layouts, 1);
    label->setString("Score 2");
    drawFrame();
    EXPECT_EQ(label->layouts, 2);
}

TEST_F(LabelTest, InvalidUtf8LeavesTheLabelUnchanged) {
    FixedWidthLabel* label = FixedWidthLabel::create();
    label->setString("AB");
    // Lays the first text out, so that the dirty flag is clear and the check below can tell
    // whether the refused text set it.
    label->getContentSize();
    // 0xC3 opens a two-byte sequence, but "(" is not a continuation byte, so the whole string is
    // refused rather than its bad part skipped.
    label->setString("A\xC3(B");
    EXPECT_EQ(label->getString(), "AB");
    EXPECT_FALSE(label->isContentDirty());
    EXPECT_EQ(label->getStringLength(), 2);
}

// The limit itself is allowed; one letter more is not. Past it the two getters differ: getString
// gives back the full text, while getStringLength and the placements cover just the part that is
// shown.
TEST_F(LabelTest, ATextOverTheLimitShowsItsFirstLettersAndSaysSo) {
    FixedWidthLabel* label = FixedWidthLabel::create();
    const std::string longest(Label::MAX_TEXT_LENGTH, 'x');
    label->setString(longest);
    EXPECT_EQ(label->getString(), longest);
    EXPECT_EQ(label->getStringLength(), Label::MAX_TEXT_LENGTH);

    // Two letters over the limit, 2 + 16384 = 16386. The distinct "AB" at the front shows which
    // end is cut.
    const std::string tooLong = "AB" + std::string(Label::MAX_TEXT_LENGTH, 'x');
    // The message is looked for in standard output, so the capture spans only the call that should
    // log it.
    testing::internal::CaptureStdout();
    label->setString(tooLong);
    const std::string output = testing::internal::GetCapturedStdout();
    EXPECT_NE(output.find("Label text is too long 16386 > 16384 and it will be truncated"), std::string::npos)
        << output;
    EXPECT_EQ(label->getString(), tooLong) << "the text is kept whole";
    label->getContentSize();
    EXPECT_EQ(label->getStringLength(), Label::MAX_TEXT_LENGTH);
    EXPECT_EQ(label->quadCount(), Label::MAX_TEXT_LENGTH) << "the first letters are shown";
    EXPECT_EQ(label->getLetterPlacements()[0].utf32Char, U'A');
    EXPECT_EQ(label->getLetterPlacements()[Label::MAX_TEXT_LENGTH - 1].utf32Char, U'x');
}

// A character map has one size: told to shrink, it is laid out once as if
// clamped, every letter that fits drawn, and stays laid out frame after frame.
TEST_F(LabelTest, ACharacterMapThatCannotShrinkIsLaidOutOnceClamped) {
    // CLAMP gives the reference: SHRINK has to match it in layouts, dirty flag and quads.
    for (Label::OverflowMode overflow : {Label::OverflowMode::CLAMP, Label::OverflowMode::SHRINK}) {
        SCOPED_TRACE(overflow == Label::OverflowMode::SHRINK ? "shrink" : "clamp");
        FixedWidthLabel* label = FixedWidthLabel::create();
        label->setOverflow(overflow);
        label->enableWrap(false);
        label->setDimensions(35.0f, 60.0f);
        // The first line is wider than the label; the second fits.
        label->setString("ABCDEF\nAB");
        scene->addChild(label);
        // Several frames, because a label that kept trying to shrink would stay dirty and add a
        // layout with each one.
        drawFrame();
        drawFrame();
        drawFrame();
        EXPECT_EQ(label->layouts, 1);
        EXPECT_FALSE(label->isContentDirty());
        // A to D of the first line (E and F lie past the width), both of the second.
        EXPECT_EQ(label->quadCount(), 6);
        // Takes the label out of the scene so that the next mode is drawn alone.
        label->removeFromParent();
    }
}

// A text definition that changes only the alignment moves the lines.
TEST_F(LabelTest, AlignmentFromATextDefinitionLaysTheLinesOutAgain) {
    FixedWidthLabel* label = FixedWidthLabel::create();
    label->setDimensions(100.0f, 0.0f);
    label->setString("AB");
    label->getContentSize();
    ASSERT_EQ(label->getLinesOffsetX(), std::vector<float>{0.0f});

    TextDefinition definition;
    definition._alignment = TextHAlignment::RIGHT;
    definition._vertAlignment = TextVAlignment::TOP;
    // A definition carries its own box, which replaces the label's. Repeating the 100-point width
    // keeps the room the line moves in: 100 - 20 = 80.
    definition._dimensions = Size(100.0f, 0.0f);
    label->setTextDefinition(definition);
    // The text and the box are the same as before, so the alignment alone has to make the label
    // dirty; otherwise the old offsets would stay.
    EXPECT_TRUE(label->isContentDirty());
    label->getContentSize();
    EXPECT_EQ(label->getLinesOffsetX(), std::vector<float>{80.0f});
    EXPECT_FLOAT_EQ(label->quad(0).tl.vertices.x, 80.0f);
}

// Bold is made of a shadow and one extra point of spacing. The second enableBold must not add
// another point, and disabling takes both back, which changes the advances from 11 to 10 and so
// needs a new layout.
TEST_F(LabelTest, BoldAddsOneToTheSpacingOnceAndDisablingItLaysOutAgain) {
    FixedWidthLabel* label = FixedWidthLabel::create();
    label->setString("ABC");
    label->getContentSize();
    label->enableBold();
    label->enableBold();
    EXPECT_FLOAT_EQ(label->getAdditionalKerning(), 1.0f);
    EXPECT_TRUE(label->isShadowEnabled());
    label->getContentSize();
    EXPECT_EQ(placedX(label), (std::vector<float>{0, 11, 22}));

    label->disableEffect(LabelEffectKind::BOLD);
    EXPECT_TRUE(label->isContentDirty());
    EXPECT_FALSE(label->isShadowEnabled());
    label->getContentSize();
    EXPECT_EQ(placedX(label), (std::vector<float>{0, 10, 20}));
}

// The rotation is the slant that italics use. It turns the node without moving letters inside it,
// so clearing it needs no layout and the flag stays clear.
TEST_F(LabelTest, DisablingAllEffectsOnAPlainLabelOnlyStraightensIt) {
    FixedWidthLabel* label = FixedWidthLabel::create();
    label->setString("AB");
    label->getContentSize();
    label->setZRotationX(12.0f);
    label->disableAllEffects();
    EXPECT_FLOAT_EQ(label->getZRotationX(), 0.0f);
    EXPECT_FALSE(label->isContentDirty());
    EXPECT_EQ(label->getLabelEffectType(), LabelEffectKind::NORMAL);
}

TEST_F(LabelTest, UnderlineSegmentsOnePerLineFromTheTop) {
    FixedWidthLabel* label = FixedWidthLabel::create();
    label->setString("AB\nABC\nA");
    label->enableUnderline();
    label->getContentSize();
    ASSERT_NE(label->getUnderlineNode(), nullptr);
    // High enough to draw the line over the label's other children, such as letter sprites at
    // lower orders.
    EXPECT_EQ(label->getUnderlineNode()->getLocalZOrder(), 100000);
    // Three lines of 20 points: segments at y 40, 20 and 0 (top line first),
    // each as long as its line, a sixth of a line thick.
    struct Segment {
        float x1, x2, y;
    };
    // Reads the node's line vertices in pairs, one pair per segment. It asks the label for the
    // node on each call, so it can be used again after the text and the effects change.
    auto segments = [&] {
        std::vector<Segment> found;
        const DrawNode* node = label->getUnderlineNode();
        const Vertex2DPosColorTex* v = node->getLineVertices();
        // The bound on i + 1 keeps a last vertex without a partner from being read as a pair.
        for (int i = 0; i + 1 < node->getLineVertexCount(); i += 2) {
            found.push_back({v[i].vertices.x, v[i + 1].vertices.x, v[i].vertices.y});
        }
        return found;
    };
    std::vector<Segment> found = segments();
    // Must hold before the loop below indexes three segments.
    ASSERT_EQ(found.size(), 3u);
    const Segment expected[] = {{0, 20, 40}, {0, 30, 20}, {0, 10, 0}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(found[i].x1, expected[i].x1);
        EXPECT_FLOAT_EQ(found[i].x2, expected[i].x2);
        EXPECT_FLOAT_EQ(found[i].y, expected[i].y);
    }
    EXPECT_FLOAT_EQ(label->getUnderlineNode()->getLineWidth(), 20.0f / 6.0f);

    // Strikethrough moves them up by half a line.
    label->enableStrikethrough();
    // The last line changes from "A" to "Ax", so the text differs and is laid out again, still
    // with three lines.
    label->setString("AB\nABC\nAx");
    label->getContentSize();
    found = segments();
    ASSERT_EQ(found.size(), 3u);
    // Half of a 20-point line is 10: the top segment goes from 40 to 50 and the bottom one from 0
    // to 10.
    EXPECT_FLOAT_EQ(found[0].y, 50.0f);
    EXPECT_FLOAT_EQ(found[2].y, 10.0f);
    // One node draws both effects, so disabling the underline removes it although strikethrough
    // was turned on as well, and the label is left without children.
    label->disableEffect(LabelEffectKind::UNDERLINE);
    EXPECT_EQ(label->getUnderlineNode(), nullptr);
    EXPECT_EQ(label->getChildrenCount(), 0u);
}
