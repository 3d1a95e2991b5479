// The page view 320 x 200 at (100, 100) with three pages, driven frame by
// frame with a hand-set clock: pages sized to the view, a slow drag snapping
// the nearest page, fast swipes turning one page (and not past either end,
// nor skipping one), the current page index, the page indicator's dots
// and marker, and a layout component on the page view laying out what is on
// its pages.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "ScrollTestSupport.h"
#include "kit/PngWriter.h"
#include "kit/TemporaryFolders.h"
#include "renderer/Sprite.h"
#include "ui/LayoutComponent.h"
#include "ui/PageIndicator.h"
#include "ui/PageView.h"

using namespace mosaic;
using ui::PageIndicator;
using ui::PageView;
using ui::ScrollView;

namespace {

// The view covers screen x 100..420 and y 100..300, and three pages make a container 960 wide, so
// its offset runs from 0 to -640. The speed at release depends on the advanceClock calls between
// the moves.
class PageViewTest : public scrolltest::ScrollSceneTest {
protected:
    PageView* makePages(int count = 3) {
        PageView* view = PageView::create();
        view->setContentSize(Size(320, 200));
        view->setPosition(Vec2(100, 100));
        for (int i = 0; i < count; ++i) {
            ui::Layout* page = ui::Layout::create();
            page->setContentSize(Size(50 + 10 * i, 40));
            view->addChild(page);
        }
        scene->addChild(view);
        frame(0.0f);
        return view;
    }

    // 0 shows the first page, -320 the second and -640 the third.
    float x(PageView* view) const { return view->getInnerContainerPosition().x; }

    // Five steps of dx each 10 ms apart from (startX, 200), then a release.
    void swipe(float startX, float dx) {
        begin(startX, 200);
        for (int step = 1; step <= 5; ++step) {
            advanceClock(10);
            move(startX + dx * step, 200);
        }
        // No time passes between the last move and the release, so the touch still has its full
        // speed when it ends. A wait here would turn the swipe into a slow drag.
        end(startX + dx * 5, 200);
    }

    void settle() {
        for (int i = 0; i < 4; ++i) frame(0.25f);
    }
};

TEST_F(PageViewTest, EveryPageFillsTheView) {
    PageView* view = makePages();
    EXPECT_EQ(view->getDirection(), ScrollView::Direction::HORIZONTAL);
    EXPECT_EQ(view->getVerticalScrollBar(), nullptr);
    EXPECT_EQ(view->getHorizontalScrollBar(), nullptr);
    EXPECT_EQ(view->getInnerContainerSize(), Size(960, 200));
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(view->getItem(i)->getContentSize(), Size(320, 200));
        EXPECT_FLOAT_EQ(view->getItem(i)->getLeftEdge(), 320.0f * i);
    }
}

TEST_F(PageViewTest, ALayoutComponentOnThePageViewLaysOutWhatIsOnItsPages) {
    PageView* view = PageView::create();
    view->setContentSize(Size(320, 200));
    std::vector<Node*> marks;
    for (int i = 0; i < 3; ++i) {
        ui::Layout* page = ui::Layout::create();
        page->setContentSize(Size(50, 40));  // the page view makes it 320 x 200
        // 10 points in from the page's top-right corner.
        Node* mark = Node::create();
        mark->setContentSize(Size(20, 20));
        mark->setAnchorPoint(Vec2(0.5f, 0.5f));
        ui::LayoutComponent* placement = ui::LayoutComponent::create();
        mark->addComponent(placement);
        placement->setHorizontalEdge(ui::LayoutComponent::HorizontalEdge::RIGHT);
        placement->setVerticalEdge(ui::LayoutComponent::VerticalEdge::TOP);
        placement->setRightMargin(10);
        placement->setTopMargin(10);
        page->addChild(mark);
        marks.push_back(mark);
        view->addChild(page);
    }
    scene->addChild(view);
    // No frame has run, so the pages must have their 320 x 200 by the time the marks are placed. A
    // mark's centre is then at 320 - 10 - 10 = 300 and 200 - 10 - 10 = 180; against the old 50 x
    // 40 page it would be at (30, 20).
    view->getOrCreateLayoutComponent()->applyLayout();
    for (size_t i = 0; i < marks.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(view->getItem(static_cast<std::int64_t>(i))->getContentSize(), Size(320, 200));
        EXPECT_EQ(marks[i]->getPosition(), Vec2(300, 180));
    }
}

TEST_F(PageViewTest, ASlowDragSnapsTheNearestPage) {
    PageView* view = makePages();
    begin(410, 200);
    advanceClock(10);
    move(310, 200);
    advanceClock(10);
    move(210, 200);
    // The view's middle is now 200 + 160 = 360 along the container, inside the second page
    // (320..640), so the index changes during the drag, before the release.
    EXPECT_FLOAT_EQ(x(view), -200.0f);
    EXPECT_EQ(view->getCurrentPageIndex(), 1);
    // The long rest takes the speed out of the release and leaves distance to decide: -320 is 120
    // away, 0 is 200 away.
    advanceClock(600);
    end(210, 200);
    settle();
    EXPECT_FLOAT_EQ(x(view), -320.0f);
    EXPECT_EQ(view->getCurrentPageIndex(), 1);
}

struct SwipeCase {
    const char* what;
    float startX;
    float dx;
    std::int64_t startPage;
    float endX;
    std::int64_t endPage;
};

TEST_F(PageViewTest, AFastSwipeTurnsOnePageAndStopsAtTheEnds) {
    const SwipeCase cases[] = {
        {"left from the first page", 400, -10, 0, -320, 1},
        {"right from the first page", 200, 10, 0, 0, 0},
        {"left from the second page", 400, -10, 1, -640, 2},
        {"right from the second page", 200, 10, 1, 0, 0},
        {"left from the last page", 400, -10, 2, -640, 2},
    };
    for (const SwipeCase& c : cases) {
        SCOPED_TRACE(c.what);
        PageView* view = makePages();
        view->getInnerContainer()->setPosition(Vec2(-320.0f * c.startPage, 0));
        // The finger travels much less than half a page, so the nearest page is still the old one
        // and only the speed can turn it. From the first page to the left, the offset is -50 at
        // release and -320 after settling.
        swipe(c.startX, c.dx);  // 50 points at 1,000 points per second
        settle();
        EXPECT_NEAR(x(view), c.endX, 0.5f);
        EXPECT_EQ(view->getCurrentPageIndex(), c.endPage);
        // The next case puts its view in the same place, so this one must go or both would lie
        // under the finger.
        scene->removeChild(view);
    }
}

TEST_F(PageViewTest, ASwipeAfterDraggingPastTheMiddleDoesNotSkipAPage) {
    PageView* view = makePages();
    begin(410, 200);
    advanceClock(600);
    move(210, 200);
    swipe(210, -10);
    EXPECT_FLOAT_EQ(x(view), -250.0f);
    settle();
    // At -250 the second page is already the nearest, 70 away. A turn counted from that page would
    // end at -640; the flick only completes the move to it.
    EXPECT_FLOAT_EQ(x(view), -320.0f);
    EXPECT_EQ(view->getCurrentPageIndex(), 1);
}

TEST_F(PageViewTest, TheIndicatorCentresItsDotsAndMarksTheCurrentPage) {
    PageView* view = makePages();
    view->setIndicatorEnabled(true);
    PageIndicator* indicator = view->getIndicator();
    ASSERT_NE(indicator, nullptr);
    EXPECT_EQ(indicator->getPosition(), Vec2(160, 20));
    ASSERT_EQ(indicator->getIndexNodes().size(), 3u);

    // Dots of a 10 x 10 image, 5 apart.
    kit::TemporaryFolders folders;
    ASSERT_FALSE(folders.base().empty());
    const std::vector<std::uint8_t> white(10 * 10 * 4, 255);
    const std::string dot = folders.base() + "dot10.png";
    ASSERT_TRUE(kit::writePng(dot, white.data(), 10, 10));
    indicator->setIndexNodesScale(1.0f);
    indicator->setSpaceBetweenIndexNodes(5.0f);
    indicator->setIndexNodesTexture(dot, 0);
    ASSERT_EQ(indicator->getIndexNodes().size(), 3u);
    // Three dots and two gaps are 3 x 10 + 2 x 5 = 40 wide. Centred on 0, the row starts at -20
    // and the first dot's centre is at -15.
    const float xs[] = {-15, 0, 15};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(indicator->getIndexNodes().at(i)->getPosition(), Vec2(xs[i], 5));
    }

    swipe(400, -10);
    settle();
    EXPECT_EQ(view->getCurrentPageIndex(), 1);
    EXPECT_TRUE(indicator->getIndexNodes().at(0)->isVisible());
    // The current page's dot is hidden and the marker stands in its place, here at the middle
    // dot's x of 0.
    EXPECT_FALSE(indicator->getIndexNodes().at(1)->isVisible());
    EXPECT_TRUE(indicator->getCurrentIndexNode()->isVisible());
    EXPECT_EQ(indicator->getCurrentIndexNode()->getPosition(), Vec2(0, 5));

    // A fourth page adds a dot; a vertical indicator stacks them top down.
    ui::Layout* page = ui::Layout::create();
    view->addChild(page);
    EXPECT_EQ(indicator->getIndexNodes().size(), 4u);
    // The change of direction also moves the indicator to the left side: 320 x 0.1 = 32 and 200 x
    // 0.5 = 100.
    view->setDirection(ScrollView::Direction::VERTICAL);
    EXPECT_EQ(view->getIndicatorPositionAsAnchorPoint(), Vec2(0.1f, 0.5f));
    EXPECT_EQ(indicator->getPosition(), Vec2(32, 100));
    // Four dots and three gaps are 4 x 10 + 3 x 5 = 55 high, so the column's top is at 27.5 and
    // the first dot's centre 5 below it.
    EXPECT_EQ(indicator->getIndexNodes().at(0)->getPosition(), Vec2(5, 22.5f));
    indicator->reset(0);
    EXPECT_FALSE(indicator->getCurrentIndexNode()->isVisible());
}

}  // namespace
