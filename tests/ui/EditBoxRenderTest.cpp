// The edit box drawn headless: its own labels show the text or the
// placeholder (in its colour) while not editing; while editing, the text
// field is drawn over the whole game, above nodes that cover the box, and
// keeps its text inside its frame, scrolled to the caret, which stands after
// the last glyph, or at the start of an empty last line.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "nodes/DrawNode.h"
#include "nodes/Label.h"
#include "renderer/SpriteTestSupport.h"
#include "ui/EditBox.h"
#include "ui/EditBoxImplIOS.h"
#include "ui/MoUITextInput.h"
#include "ui/UIEditBoxImplIOS_objc.h"

using namespace mosaic;
using ui::EditBox;

namespace {

class EditBoxRender : public spritetest::SpriteTest {
protected:
    EditBox* addBox() {
        EditBox* box = EditBox::create(Size(200.0f, 40.0f));
        box->setAnchorPoint(Vec2::ZERO);
        box->setPosition(Vec2(28.0f, 100.0f));
        box->setInputMode(EditBox::InputMode::SINGLE_LINE);
        box->setFontColor(Color4B::WHITE);
        box->setPlaceholderFontColor(Color4B(255, 0, 0, 255));
        box->setPlaceHolder("MMMM");
        scene->addChild(box);
        return box;
    }

    // Pixels of the box's rectangle whose channels pass the test.
    template <class Test>
    int countInBox(Test test) {
        int count = 0;
        for (int y = 100; y < 140; y += 2) {
            for (int x = 28; x < 228; x += 2) count += test(testsupport::readPixel(x, y)) ? 1 : 0;
        }
        return count;
    }
    int white() {
        return countInBox([](const testsupport::Rgba& c) { return c.r > 200 && c.g > 200 && c.b > 200; });
    }
    int red() {
        return countInBox([](const testsupport::Rgba& c) { return c.r > 200 && c.g < 60 && c.b < 60; });
    }

    // White pixels of the last frame inside area (GL's upward y), and
    // outside it.
    struct Ink {
        int inside = 0;
        int outside = 0;
    };
    Ink inkAround(const Rect& area) {
        const std::vector<std::uint8_t> pixels = surface->readFrame();
        Ink ink;
        for (int row = 0; row < spritetest::SIZE; ++row) {
            for (int x = 0; x < spritetest::SIZE; ++x) {
                const std::uint8_t* p = &pixels[(static_cast<size_t>(row) * spritetest::SIZE + x) * 4];
                if (p[0] < 128) continue;
                const Vec2 point(x + 0.5f, spritetest::SIZE - 1 - row + 0.5f);
                (area.containsPoint(point) ? ink.inside : ink.outside)++;
            }
        }
        return ink;
    }

    // The pixel columns and rows (GL's upward y) of the last frame's ink,
    // down to a glyph's faint antialiased edge, inside area and between the
    // rows rowFrom and rowTo; empty when there is none.
    struct Bounds {
        int minX = 1 << 20, maxX = -1, minY = 1 << 20, maxY = -1;
        bool empty() const { return maxX < 0; }
    };
    Bounds inkBounds(const Rect& area, int rowFrom = 0, int rowTo = spritetest::SIZE - 1) {
        const std::vector<std::uint8_t> pixels = surface->readFrame();
        Bounds bounds;
        for (int y = std::max(rowFrom, 0); y <= std::min(rowTo, spritetest::SIZE - 1); ++y) {
            const int row = spritetest::SIZE - 1 - y;
            for (int x = 0; x < spritetest::SIZE; ++x) {
                if (pixels[(static_cast<size_t>(row) * spritetest::SIZE + x) * 4] < 32) continue;
                if (!area.containsPoint(Vec2(x + 0.5f, y + 0.5f))) continue;
                bounds.minX = std::min(bounds.minX, x);
                bounds.maxX = std::max(bounds.maxX, x);
                bounds.minY = std::min(bounds.minY, y);
                bounds.maxY = std::max(bounds.maxY, y);
            }
        }
        return bounds;
    }
};

TEST_F(EditBoxRender, PlaceholderThenTextThenTheFieldOverTheGame) {
    EditBox* box = addBox();
    drawFrame();
    EXPECT_GT(red(), 20);
    EXPECT_EQ(white(), 0);
    expectPixel(10, 10, testsupport::Rgba{0, 0, 0, 255});

    box->setText("WWWW");
    drawFrame();
    EXPECT_EQ(red(), 0);
    EXPECT_GT(white(), 20);

    // A blue panel over the box hides its label...
    DrawNode* cover = DrawNode::create();
    cover->drawSolidRect(Vec2(0.0f, 80.0f), Vec2(256.0f, 160.0f), Color4F(0.0f, 0.0f, 1.0f, 1.0f));
    scene->addChildWithZOrder(cover, 10);
    drawFrame();
    EXPECT_EQ(white(), 0);

    // ...but not the field while editing, which sits over the game.
    box->openKeyboard();
    ui::MoUITextInput* field = box->getImpl()->getSystemControl()->textInput();
    field->insertText("MM");
    drawFrame();
    EXPECT_GT(white(), 20);
    EXPECT_EQ(box->getText(), "WWWWMM");

    box->closeKeyboard();
    drawFrame();
    EXPECT_EQ(white(), 0);
}

TEST_F(EditBoxRender, ManyLinesStayInsideTheFieldWhichShowsTheLastOne) {
    EditBox* box = EditBox::create(Size(200.0f, 60.0f));
    box->setAnchorPoint(Vec2::ZERO);
    box->setPosition(Vec2(28.0f, 100.0f));
    box->setFontColor(Color4B::WHITE);
    box->setFontSize(16);
    scene->addChild(box);
    box->openKeyboard();
    ui::MoUITextInput* field = box->getImpl()->getSystemControl()->textInput();
    ASSERT_TRUE(field->isMultiline());
    // Eleven short lines at the left, then a long one: only the last line
    // (the caret's) inks the field's right half.
    for (int line = 0; line < 11; ++line) {
        field->insertText("M");
        field->insertText("\n");
    }
    field->insertText("MMMMMMMMMMMM");
    drawFrame();
    const Ink whole = inkAround(Rect(28.0f, 100.0f, 200.0f, 60.0f));
    EXPECT_EQ(whole.outside, 0) << "frame saved as " << testsupport::saveFrameForTest();
    const Ink lastLine = inkAround(Rect(128.0f, 100.0f, 100.0f, 25.0f));
    EXPECT_GT(lastLine.inside, 20) << "frame saved as " << testsupport::saveFrameForTest();
    box->closeKeyboard();
}

TEST_F(EditBoxRender, ALongLineStaysInsideTheFieldWhichShowsItsEnd) {
    EditBox* box = addBox();
    box->setFontSize(16);
    box->openKeyboard();
    ui::MoUITextInput* field = box->getImpl()->getSystemControl()->textInput();
    ASSERT_FALSE(field->isMultiline());
    // Two letters, a wide gap, six letters: seen from its end, the line
    // leaves the field's left part empty.
    field->insertText("MM" + std::string(30, ' ') + "MMMMMM");
    drawFrame();
    const Ink whole = inkAround(Rect(28.0f, 100.0f, 200.0f, 40.0f));
    EXPECT_EQ(whole.outside, 0) << "frame saved as " << testsupport::saveFrameForTest();
    EXPECT_GT(inkAround(Rect(158.0f, 100.0f, 70.0f, 40.0f)).inside, 20);
    EXPECT_EQ(inkAround(Rect(28.0f, 100.0f, 80.0f, 40.0f)).inside, 0);
    box->closeKeyboard();
}

TEST_F(EditBoxRender, ALongTextStaysInsideTheBoxWhileNotEditing) {
    const struct {
        const char* what;
        EditBox::InputMode mode;
        float height;
        std::string text;
    } cases[] = {
        {"one line", EditBox::InputMode::SINGLE_LINE, 40.0f, "MM" + std::string(30, ' ') + "MMMMMM"},
        {"several lines", EditBox::InputMode::ANY, 60.0f, "M\nM\nM\nM\nM\nMMMMMMMMMMMMMMMMMMMMMMMM"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EditBox* box = EditBox::create(Size(200.0f, c.height));
        box->setAnchorPoint(Vec2::ZERO);
        box->setPosition(Vec2(28.0f, 100.0f));
        box->setInputMode(c.mode);
        box->setFontColor(Color4B::WHITE);
        box->setFontSize(16);
        box->setText(c.text);
        scene->addChild(box);
        drawFrame();
        const Ink ink = inkAround(Rect(28.0f, 100.0f, 200.0f, c.height));
        EXPECT_EQ(ink.outside, 0) << "frame saved as " << testsupport::saveFrameForTest();
        // The text's start is shown.
        EXPECT_GT(inkAround(Rect(28.0f, 100.0f, 40.0f, c.height)).inside, 20);
        box->removeFromParent();
    }
}

TEST_F(EditBoxRender, TheCaretOfAMultiLineFieldStandsAfterTheLastGlyph) {
    enum class Last { GLYPH, EMPTY_LINE, NO_INK };
    const struct {
        const char* what;
        std::vector<std::string> typed;  // a line break is typed alone
        int inkedLines;
        Last last;
    } texts[] = {
        {"one letter", {"M"}, 1, Last::GLYPH},
        {"a short line under a long one", {"MMMMMMMM", "\n", "M"}, 2, Last::GLYPH},
        {"a long word wrapped", {std::string(16, 'M')}, 2, Last::GLYPH},
        {"a line break at the end", {"MMM", "\n"}, 1, Last::EMPTY_LINE},
        // Nothing inked: the caret's line is where it is after a letter
        // followed by the same line breaks.
        {"no text", {}, 0, Last::NO_INK},
        {"a line break only", {"\n"}, 0, Last::NO_INK},
        {"two line breaks only", {"\n", "\n"}, 0, Last::NO_INK},
        {"line breaks past the bottom, scrolled", std::vector<std::string>(6, "\n"), 0, Last::NO_INK},
    };
    const struct {
        const char* what;
        TextHAlignment alignment;
        float lineStart;  // where an empty line starts, in the frame
    } alignments[] = {
        {"left", TextHAlignment::LEFT, 33.0f},
        {"centre", TextHAlignment::CENTER, 128.0f},
        {"right", TextHAlignment::RIGHT, 223.0f},
    };
    const Rect frame(28.0f, 100.0f, 200.0f, 100.0f);
    for (const auto& text : texts) {
        for (const auto& alignment : alignments) {
            SCOPED_TRACE(std::string(text.what) + ", " + alignment.what);
            EditBox* box = EditBox::create(frame.size);
            box->setAnchorPoint(Vec2::ZERO);
            box->setPosition(frame.origin);
            box->setFontColor(Color4B::WHITE);
            box->setFontSize(20);
            box->setTextHorizontalAlignment(alignment.alignment);
            scene->addChild(box);
            box->openKeyboard();
            ui::MoUITextInput* field = box->getImpl()->getSystemControl()->textInput();
            ASSERT_TRUE(field->isMultiline());
            for (const std::string& piece : text.typed) field->insertText(piece);

            // The caret alone, then the text alone.
            field->textLabel()->setVisible(false);
            drawFrame();
            const Bounds caret = inkBounds(frame);
            field->textLabel()->setVisible(true);
            field->caretNode()->setVisible(false);
            drawFrame();
            const Bounds glyphs = inkBounds(frame);
            const Bounds lastLine = inkBounds(frame, caret.minY, caret.maxY);
            field->caretNode()->setVisible(true);
            ASSERT_FALSE(caret.empty());
            // The whole caret is inside the field (which clips it): 20 rows.
            EXPECT_NEAR(caret.maxY - caret.minY + 1, 20, 1);

            switch (text.last) {
                case Last::GLYPH:
                    // On the last line, right after its last glyph.
                    EXPECT_FALSE(lastLine.empty());
                    EXPECT_GE(glyphs.minY, caret.minY - 1);
                    EXPECT_NEAR(float(caret.minX), float(lastLine.maxX + 1), 2.0f)
                        << "frame saved as " << testsupport::saveFrameForTest();
                    break;
                case Last::EMPTY_LINE:
                    // A new, empty line under the text, starting where the
                    // alignment puts it.
                    ASSERT_FALSE(glyphs.empty());
                    EXPECT_LT(caret.maxY, glyphs.minY);
                    EXPECT_NEAR(float(caret.minX), alignment.lineStart, 2.0f)
                        << "frame saved as " << testsupport::saveFrameForTest();
                    break;
                case Last::NO_INK: {
                    EXPECT_TRUE(glyphs.empty());
                    EXPECT_NEAR(float(caret.minX), alignment.lineStart, 2.0f)
                        << "frame saved as " << testsupport::saveFrameForTest();
                    std::string after = "M";
                    for (const std::string& piece : text.typed) after += piece;
                    field->moui_setText(after);
                    field->textLabel()->setVisible(false);
                    drawFrame();
                    const Bounds reference = inkBounds(frame);
                    field->textLabel()->setVisible(true);
                    EXPECT_NEAR(caret.minY, reference.minY, 1) << "frame saved as " << testsupport::saveFrameForTest();
                    EXPECT_NEAR(caret.maxY, reference.maxY, 1);
                    break;
                }
            }
            // A letter is 14 pixels high, two lines of them over 30.
            if (text.inkedLines > 0) {
                EXPECT_EQ(glyphs.maxY - glyphs.minY > 30, text.inkedLines == 2);
            }
            box->closeKeyboard();
            box->removeFromParent();
        }
    }
}

}  // namespace
