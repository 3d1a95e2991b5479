// The list view in the widget scene with a hand-set clock: items stacked with
// margins and gravity, the container fitted to them (also for items added
// after the first refresh), items and selection kept through removals by
// any route, magnetic centring after a slow release and after a flick, the
// widened boundary of a magnetic list, and item events of a tap against a
// drag.
#include <gtest/gtest.h>

#include <string>

#include "ScrollTestSupport.h"
#include "ui/LinearLayoutParameter.h"
#include "ui/ListView.h"

using namespace mosaic;
using ui::ListView;
using ui::ScrollView;
using ui::Widget;

namespace {

class ListViewTest : public scrolltest::ScrollSceneTest {
protected:
    // A vertical list 200 x 300 at (100, 100).
    ListView* makeList() {
        ListView* list = ListView::create();
        list->setContentSize(Size(200, 300));
        list->setPosition(Vec2(100, 100));
        scene->addChild(list);
        return list;
    }

    Widget* addItem(ListView* list, const std::string& name, float height = 100.0f) {
        Widget* item = Widget::create();
        item->setName(name);
        item->setContentSize(Size(100, height));
        item->setTouchEnabled(true);
        list->addChild(item);
        return item;
    }

    void fill(ListView* list, int count) {
        for (int i = 0; i < count; ++i) addItem(list, "i" + std::to_string(i));
        frame(0.0f);
    }

    float y(ListView* list) const { return list->getInnerContainerPosition().y; }

    // Taps the third of four items (container y 100..200, on screen 200..300
    // at the top).
    void selectThirdOfFour(ListView* list) {
        const float screenY = 100.0f + y(list) + 150.0f;
        begin(150, screenY);
        end(150, screenY);
    }

    void recordItemEvents(ListView* list) {
        list->addEventListener([this](Ref*, ListView::EventType type) {
            log.push_back(type == ListView::EventType::SELECTED_ITEM_START ? "start" : "end");
        });
    }
};

TEST_F(ListViewTest, ItemsStackWithTheirMarginsAndTheContainerFitsThem) {
    ListView* list = makeList();
    list->setItemsMargin(10);
    list->setPadding(0, 5, 0, 5);
    Widget* items[] = {addItem(list, "a"), addItem(list, "b"), addItem(list, "c")};
    EXPECT_TRUE(list->isRefreshPending());
    frame(0.0f);
    EXPECT_FALSE(list->isRefreshPending());
    EXPECT_FLOAT_EQ(list->getInnerContainerSize().height, 330.0f);
    const float tops[] = {325, 215, 105};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_FLOAT_EQ(items[i]->getTopEdge(), tops[i]);
        // The default gravity of a list leaves a vertical list's items at the left.
        EXPECT_FLOAT_EQ(items[i]->getLeftEdge(), 0.0f);
        EXPECT_EQ(list->getIndex(items[i]), i);
    }
    auto* parameter = dynamic_cast<ui::LinearLayoutParameter*>(items[1]->getLayoutParameter());
    ASSERT_NE(parameter, nullptr);
    EXPECT_EQ(parameter->getGravity(), ui::LinearLayoutParameter::Gravity::NONE);
    EXPECT_EQ(list->getItem(3), nullptr);
    EXPECT_EQ(list->getIndex(Widget::create()), -1);

    list->setGravity(ListView::Gravity::CENTER_HORIZONTAL);
    frame(0.0f);
    EXPECT_FLOAT_EQ(items[0]->getLeftEdge(), 50.0f);
}

TEST_F(ListViewTest, AnItemAddedAfterTheFirstRefreshIsInsideTheScrollableArea) {
    ListView* list = makeList();
    fill(list, 3);
    EXPECT_FLOAT_EQ(list->getInnerContainerSize().height, 300.0f);
    Widget* late = addItem(list, "late");
    EXPECT_TRUE(list->isRefreshPending());
    frame(0.0f);
    EXPECT_FLOAT_EQ(list->getInnerContainerSize().height, 400.0f);
    EXPECT_FLOAT_EQ(late->getBottomEdge(), 0.0f);
    list->jumpToBottom();
    EXPECT_FLOAT_EQ(y(list), 0.0f);
}

TEST_F(ListViewTest, RemovalsKeepTheSelectionOnItsItem) {
    ListView* list = makeList();
    fill(list, 4);
    selectThirdOfFour(list);
    EXPECT_EQ(list->getCurSelectedIndex(), 2);
    list->removeChild(list->getItem(0));
    EXPECT_EQ(list->getCurSelectedIndex(), 1);
    EXPECT_EQ(list->getItems().size(), 3u);
    EXPECT_TRUE(list->isRefreshPending());
    list->removeChild(list->getItem(1));
    EXPECT_EQ(list->getCurSelectedIndex(), -1);
    list->removeAllChildren();
    EXPECT_TRUE(list->getItems().empty());
    EXPECT_EQ(list->getChildrenCount(), 0u);
}

TEST_F(ListViewTest, AnItemTakenOutByAnyWayLeavesTheItems) {
    const struct {
        const char* what;
        void (*takeOut)(ListView*, Widget*);
    } ways[] = {
        {"the list's removeChild", [](ListView* list, Widget* item) { list->removeChild(item); }},
        {"its own removeFromParent", [](ListView*, Widget* item) { item->removeFromParent(); }},
        {"the container's removeChild",
         [](ListView* list, Widget* item) { list->getInnerContainer()->removeChild(item); }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.what);
        ListView* list = makeList();
        fill(list, 4);
        selectThirdOfFour(list);
        ASSERT_EQ(list->getCurSelectedIndex(), 2);
        Widget* first = list->getItem(0);
        Widget* last = list->getItem(3);
        way.takeOut(list, first);
        EXPECT_EQ(list->getItems().size(), 3u);
        EXPECT_EQ(list->getIndex(first), -1);
        EXPECT_EQ(list->getIndex(last), 2);
        EXPECT_EQ(list->getCurSelectedIndex(), 1);
        EXPECT_TRUE(list->isRefreshPending());
        frame(0.0f);
        EXPECT_FLOAT_EQ(list->getInnerContainerSize().height, 300.0f);
        list->getInnerContainer()->removeAllChildren();
        EXPECT_TRUE(list->getItems().empty());
        EXPECT_EQ(list->getCurSelectedIndex(), -1);
        list->removeFromParent();
    }
}

TEST_F(ListViewTest, ATapSelectsAnItemAndADragThatScrollsDoesNotEndIt) {
    ListView* list = makeList();
    fill(list, 10);
    recordItemEvents(list);
    // The first item fills the top 100 points of the view: screen y 300..400.
    begin(150, 350);
    end(150, 350);
    EXPECT_EQ(takeLog(), "start end");
    EXPECT_EQ(list->getCurSelectedIndex(), 0);

    begin(150, 350);
    advanceClock(10);
    move(150, 370);  // 20 points: past the cancel distance
    advanceClock(600);
    end(150, 370);
    EXPECT_EQ(takeLog(), "start");
    EXPECT_FLOAT_EQ(y(list), -700.0f + 20.0f);
}

TEST_F(ListViewTest, MagneticCentreSnapsTheNearestItemAfterASlowRelease) {
    ListView* list = makeList();
    fill(list, 10);
    list->setMagneticType(ListView::MagneticType::CENTER);
    frame(0.0f);
    EXPECT_FLOAT_EQ(y(list), -700.0f);
    // With the view at its start the first item may sit in the middle.
    list->jumpToPercentVertical(0);
    list->setInnerContainerPosition(Vec2(0, -800));
    EXPECT_FALSE(list->isOutOfBoundary(0));
    list->setInnerContainerPosition(Vec2(0, -801));
    EXPECT_TRUE(list->isOutOfBoundary(0));
    list->jumpToTop();

    begin(150, 200);
    advanceClock(10);
    move(150, 320);
    advanceClock(600);
    end(150, 320);
    EXPECT_FLOAT_EQ(y(list), -580.0f);
    ASSERT_TRUE(list->isAutoScrolling());
    frame(0.5f);
    frame(0.5f);
    // The third item's centre (750 up the container) sits in the middle.
    EXPECT_FLOAT_EQ(y(list), -600.0f);
    EXPECT_EQ(list->getCenterItemInCurrentView(), list->getItem(2));
}

TEST_F(ListViewTest, MagneticCentreMakesAFlickEndWithAnItemInTheMiddle) {
    ListView* list = makeList();
    fill(list, 30);
    list->setMagneticType(ListView::MagneticType::CENTER);
    frame(0.0f);
    EXPECT_FLOAT_EQ(y(list), -2700.0f);
    begin(150, 150);
    for (int step = 1; step <= 4; ++step) {
        advanceClock(10);
        move(150, 150.0f + 20.0f * step);
    }
    end(150, 230);
    EXPECT_FLOAT_EQ(y(list), -2620.0f);
    ASSERT_TRUE(list->isAutoScrolling());
    for (int i = 0; i < 9; ++i) frame(0.5f);
    EXPECT_FALSE(list->isAutoScrolling());
    // A plain glide would stop at -1220; the seventeenth item's centre (1350
    // up the container) is brought to the middle instead.
    EXPECT_NEAR(y(list), -1200.0f, 0.01f);
    EXPECT_EQ(list->getCenterItemInCurrentView(), list->getItem(16));
}

TEST_F(ListViewTest, BothEndsMagnetLandsAFlickWithAnItemOnTheEdgeAhead) {
    ListView* list = makeList();
    fill(list, 30);
    list->setMagneticType(ListView::MagneticType::BOTH_END);
    frame(0.0f);
    begin(150, 150);
    for (int step = 1; step <= 4; ++step) {
        advanceClock(10);
        move(150, 150.0f + 20.0f * step);
    }
    end(150, 230);
    for (int i = 0; i < 9; ++i) frame(0.5f);
    EXPECT_FALSE(list->isAutoScrolling());
    // Content pushed up: the bottom edge is the magnet. The glide would end at
    // -1220; the item whose bottom is nearest the view's bottom lands on it.
    EXPECT_NEAR(y(list), -1200.0f, 0.01f);
    EXPECT_NEAR(list->getItem(17)->getBottomEdge() + y(list), 0.0f, 0.01f);
}

TEST_F(ListViewTest, AHorizontalListSpacesItsItemsAcross) {
    ListView* list = makeList();
    list->setDirection(ScrollView::Direction::HORIZONTAL);
    list->setItemsMargin(10);
    list->setPadding(4, 0, 6, 0);
    list->setGravity(ListView::Gravity::BOTTOM);
    Widget* items[] = {addItem(list, "a"), addItem(list, "b"), addItem(list, "c")};
    frame(0.0f);
    // 100 x 3 + 10 x 2 + 4 + 6.
    EXPECT_EQ(list->getInnerContainerSize(), Size(330, 300));
    const float lefts[] = {4, 114, 224};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_FLOAT_EQ(items[i]->getLeftEdge(), lefts[i]);
        EXPECT_FLOAT_EQ(items[i]->getBottomEdge(), 0.0f);
    }
    list->jumpToRight();
    EXPECT_FLOAT_EQ(list->getInnerContainerPosition().x, -130.0f);
}

TEST_F(ListViewTest, ScrollingToAnItemPutsItsAnchorAtTheRatio) {
    ListView* list = makeList();
    fill(list, 10);
    list->scrollToItem(5, Vec2(0.5f, 1.0f), Vec2(0.5f, 1.0f), 0.5f);
    frame(0.5f);
    // Item 5's top (500 up the container) at the view's top.
    EXPECT_FLOAT_EQ(y(list), -200.0f);
    list->scrollToItem(99, Vec2(0.5f, 0.5f), Vec2(0.5f, 0.5f));
    EXPECT_FALSE(list->isAutoScrolling());
}

TEST_F(ListViewTest, ClonesCopyTheItemsAndArrangement) {
    ListView* list = makeList();
    list->setItemsMargin(7);
    fill(list, 3);
    auto* copy = dynamic_cast<ListView*>(list->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->describe(), "ListView");
    EXPECT_FLOAT_EQ(copy->getItemsMargin(), 7.0f);
    EXPECT_EQ(copy->getItems().size(), 3u);
    EXPECT_EQ(copy->getItem(2)->getName(), "i2");
}

}  // namespace
