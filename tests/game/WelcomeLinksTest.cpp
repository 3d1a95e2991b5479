// The welcome screen's two links, as drawn: every part of "Privacy Policy"
// and of "License Agreement" lies on its own tap area, so a click on either
// end of a link's text opens that link's page.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/StartScene.h"
#include "kit/GLSurface.h"
#include "kit/UrlOpener.h"
#include "nodes/LayerColor.h"
#include "tests/game/PlayTestSupport.h"

namespace {

class WelcomeLinksTest : public testsupport::PlayTest {
protected:
    void SetUp() override {
        PlayTest::SetUp();
        if (IsSkipped()) return;
        kit::installUrlOpener(opener);
    }
    void TearDown() override {
        PlayTest::TearDown();
        kit::installUrlOpener(nullptr);
    }

    std::shared_ptr<kit::RecordingUrlOpener> opener = std::make_shared<kit::RecordingUrlOpener>();
};

struct Span {
    int left, right;
};

TEST_F(WelcomeLinksTest, EveryPartOfEachLinkOpensItsPage) {
    StartScene* start = StartScene::createScene();
    ASSERT_NE(start, nullptr);
    runScene(start);
    advance(2.5);
    ASSERT_NE(start->getWelcomePanel(), nullptr);

    // The rows of the tap areas, in window pixels from the top.
    mosaic::Node* area = start->getWelcomePanel()->getChildByName("privacy");
    ASSERT_NE(area, nullptr);
    const mosaic::Vec2 bottom = area->convertToWorldSpace(mosaic::Vec2(0, 0));
    const mosaic::Vec2 top = area->convertToWorldSpace(mosaic::Vec2(0, area->getContentSize().height));
    const int firstRow = kHeight - int(top.y) + 1, lastRow = kHeight - int(bottom.y) - 1;

    // Where the link colour is drawn in those rows: its columns, split into
    // the two links' spans wherever a wide gap falls.
    const std::vector<std::uint8_t> frame = surface->readFrame();
    ASSERT_EQ(frame.size(), size_t(kWidth) * kHeight * 4);
    std::vector<bool> linkColumn(kWidth, false);
    long rowSum = 0, pixels = 0;
    for (int y = firstRow; y <= lastRow; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const std::uint8_t* p = &frame[(size_t(y) * kWidth + size_t(x)) * 4];
            if (p[2] > 200 && p[0] < 170 && p[1] > 150 && p[1] < 225) {
                linkColumn[x] = true;
                rowSum += y;
                ++pixels;
            }
        }
    }
    ASSERT_GT(pixels, 0) << "no link drawn in rows " << firstRow << " to " << lastRow;
    std::vector<Span> links;
    for (int x = 0; x < kWidth; ++x) {
        if (!linkColumn[x]) continue;
        if (links.empty() || x - links.back().right > 20) links.push_back({x, x});
        links.back().right = x;
    }
    ASSERT_EQ(links.size(), 2u) << "Privacy Policy and License Agreement";
    const float row = float(rowSum) / float(pixels);

    const char* pages[2] = {"https://vantorel.example/privacy", "https://vantorel.example/license"};
    for (int i = 0; i < 2; ++i) {
        for (int x : {links[i].left + 2, (links[i].left + links[i].right) / 2, links[i].right - 2}) {
            opener->opened.clear();
            touchDown(mosaic::Vec2(float(x), row));
            touchUp(mosaic::Vec2(float(x), row));
            EXPECT_EQ(opener->opened, std::vector<std::string>{pages[i]})
                << "a click at x " << x << " of the link from " << links[i].left << " to " << links[i].right;
        }
    }
}

}  // namespace
