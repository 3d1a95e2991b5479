// The edit box drawn headless: its own labels show the text or the
// placeholder (in its colour) while not editing; while editing, the text
// field is drawn over the whole game, above nodes that cover the box.
#include <gtest/gtest.h>

#include <string>

#include "nodes/DrawNode.h"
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

}  // namespace
