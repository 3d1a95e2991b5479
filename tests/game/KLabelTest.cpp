// The game label: fonts from "fonts/", centred both ways, an empty text,
// and setColor giving the text exactly that colour at full opacity, drawn.
#include <gtest/gtest.h>

#include "game/KLabel.h"
#include "nodes/Scene.h"
#include "support/GameTestSupport.h"

namespace {

class KLabelTest : public testsupport::GameTest {};

TEST_F(KLabelTest, FontFromTheFontsFolderCentredBothWays) {
    KLabel* label = KLabel::create("", "GameSansBlack.ttf", 30);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getString(), "");
    EXPECT_EQ(label->getTrueTypeConfig().fontFilePath, "fonts/GameSansBlack.ttf");
    EXPECT_FLOAT_EQ(label->getTrueTypeConfig().fontSize, 30);
    EXPECT_EQ(label->getHorizontalAlignment(), mosaic::TextHAlignment::CENTER);
    EXPECT_EQ(label->getVerticalAlignment(), mosaic::TextVAlignment::CENTER);
    label->setString("1,234");
    EXPECT_GT(label->getContentSize().width, 0);
    EXPECT_NE(KLabel::create("x", "NoSuchFont.ttf", 20), nullptr) << "a missing font still gives a label";
}

TEST_F(KLabelTest, SetColorIsTheTextColourAtFullOpacity) {
    mosaic::Scene* scene = mosaic::Scene::create();
    KLabel* label = KLabel::create("IIIIIIII", "GameSansBlack.ttf", 120);
    label->setTextColor(mosaic::Color4B(10, 20, 30, 40));
    label->setColor(mosaic::Color3B(255, 217, 50));
    EXPECT_EQ(label->getTextColor(), mosaic::Color4B(255, 217, 50, 255));
    EXPECT_EQ(label->getColor(), mosaic::Color3B::WHITE) << "the node colour is untouched";
    label->setPosition(mosaic::Vec2(400, 640));
    scene->addChild(label);
    runScene(scene);
    // The centre of the middle stroke of the text, which sits on the position.
    int yellow = 0;
    for (int dx = -40; dx <= 40; ++dx) {
        const testsupport::Rgba px = testsupport::readPixel(400 + dx, 640);
        yellow += px.r == 255 && px.g == 217 && px.b == 50;
    }
    EXPECT_GT(yellow, 5);
}

}  // namespace
