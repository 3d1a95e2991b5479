// The game label: the game's fonts found under "fonts/", centred both ways,
// an empty text, setColor giving the exact opaque text colour while the
// node's own tint stays separate, a missing font still giving a label, and
// the text drawn in its colour where it stands.
#include <gtest/gtest.h>

#include "game/KLabel.h"
#include "nodes/FontAtlas.h"
#include "support/GameTestSupport.h"

namespace {

using mosaic::Color3B;
using mosaic::Color4B;

class KLabelTest : public testsupport::GameTest {};

TEST_F(KLabelTest, GameFontsAreFoundInTheFontsFolder) {
    const char* fonts[] = {"GameSansBlack.ttf", "GameSansHeavy.ttf", "Roboto-Bold.ttf"};
    for (const char* font : fonts) {
        SCOPED_TRACE(font);
        KLabel* label = KLabel::create("Congratulations!", font, 72);
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->getTrueTypeConfig().fontFilePath, std::string("fonts/") + font);
        EXPECT_EQ(label->getTrueTypeConfig().fontSize, 72.0f);
        EXPECT_EQ(label->getFontKind(), mosaic::Label::FontKind::TRUETYPE);
        EXPECT_NE(label->getFontAtlas(), nullptr);
        EXPECT_EQ(label->getString(), "Congratulations!");
        EXPECT_EQ(label->getHorizontalAlignment(), mosaic::TextHAlignment::CENTER);
        EXPECT_EQ(label->getVerticalAlignment(), mosaic::TextVAlignment::CENTER);
        EXPECT_GT(label->getContentSize().width, 0.0f);
    }
}

TEST_F(KLabelTest, EmptyTextGivesAnEmptyLabelToFillLater) {
    KLabel* label = KLabel::create("", "GameSansBlack.ttf", 30);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getString(), "");
    label->setString("1,250");
    EXPECT_EQ(label->getString(), "1,250");
}

TEST_F(KLabelTest, MissingFontStillGivesALabel) {
    testing::internal::CaptureStdout();
    KLabel* label = KLabel::create("Hello", "NoSuchFont.ttf", 30);
    testing::internal::GetCapturedStdout();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getFontAtlas(), nullptr);
    EXPECT_EQ(label->getHorizontalAlignment(), mosaic::TextHAlignment::CENTER);
    EXPECT_EQ(label->getVerticalAlignment(), mosaic::TextVAlignment::CENTER);
    // It can be placed, coloured and drawn like any other.
    label->setColor(Color3B(1, 2, 3));
    mosaic::Scene* scene = mosaic::Scene::create();
    scene->addChild(label);
    runScene(scene);
}

TEST_F(KLabelTest, SetColorGivesExactlyThatTextColourOpaque) {
    KLabel* label = KLabel::create("Level 3", "GameSansBlack.ttf", 24);
    label->setTextColor(Color4B(10, 20, 30, 40));
    label->setColor(Color3B(255, 217, 50));
    EXPECT_EQ(label->getTextColor(), Color4B(255, 217, 50, 255));
    EXPECT_EQ(label->getColor(), Color3B::WHITE) << "the node's tint is another thing";

    // Through a node pointer the node's tint changes, not the text colour.
    mosaic::Node* node = label;
    node->setColor(Color3B(0, 0, 255));
    EXPECT_EQ(label->getColor(), Color3B(0, 0, 255));
    EXPECT_EQ(label->getTextColor(), Color4B(255, 217, 50, 255));
}

TEST_F(KLabelTest, TextIsDrawnInItsColourCentredOnItsPosition) {
    // A tall "I" of the black font: its stem covers the label's centre.
    KLabel* label = KLabel::create("I", "GameSansBlack.ttf", 300);
    label->setColor(Color3B(255, 217, 50));
    label->setPosition(mosaic::Vec2(400, 640));
    mosaic::Scene* scene = mosaic::Scene::create();
    scene->addChild(label);
    runScene(scene);
    const testsupport::Rgba yellow{255, 217, 50, 255};
    const testsupport::Rgba black{0, 0, 0, 255};
    EXPECT_TRUE(testsupport::nearlyEqual(testsupport::readPixel(400, 640), yellow, 2))
        << testsupport::readPixel(400, 640) << " saved as " << testsupport::saveFrameForTest();
    EXPECT_TRUE(testsupport::nearlyEqual(testsupport::readPixel(200, 640), black, 2)) << "left of the letter";
    EXPECT_TRUE(testsupport::nearlyEqual(testsupport::readPixel(400, 400), black, 2)) << "below it";
}

}  // namespace
