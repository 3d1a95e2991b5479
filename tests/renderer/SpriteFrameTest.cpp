// Sprite frames made from a texture, or a texture file, and a rectangle: a
// rectangle off the page (or not a number, or infinite) is refused with a log
// line, one on it (edges, rotation and trim included) is kept, and a sprite's
// own frame at any content scale lies on its page.
#include "renderer/SpriteFrame.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>

#include "renderer/Sprite.h"
#include "renderer/SpriteTestSupport.h"
#include "tools/NodeDemoScene.h"

using namespace mosaic;

namespace {

class SpriteFrameTest : public spritetest::SpriteTest {
protected:
    // A width x height page in pixels, autoreleased.
    static Texture2D* texture(int width, int height) { return nodedemo::solidTexture(width, height, Color4B::WHITE); }
};

// A 64 x 32 page, given as a texture or as the file it is loaded from. A
// frame reaching past it would show the page's stretched edge, so neither
// creator makes it, and the log line says where it lies.
TEST_F(SpriteFrameTest, ARectangleOffItsTexturePageMakesNoFrame) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        const char* what;
        Rect rect;
        bool rotated;
        Vec2 offset;
        Size untrimmed;
        bool made;
    } cases[] = {
        {"inside", Rect(8, 8, 16, 16), false, Vec2::ZERO, Size(16, 16), true},
        {"the whole page", Rect(0, 0, 64, 32), false, Vec2::ZERO, Size(64, 32), true},
        {"touching the top-right corner", Rect(48, 16, 16, 16), false, Vec2::ZERO, Size(16, 16), true},
        {"rotated, lying on its side across the page", Rect(0, 0, 32, 64), true, Vec2::ZERO, Size(32, 64), true},
        {"trimmed, with an offset", Rect(8, 8, 16, 16), false, Vec2(4, -4), Size(40, 40), true},
        {"one pixel past the right edge", Rect(49, 0, 16, 16), false, Vec2::ZERO, Size(16, 16), false},
        {"one pixel past the top edge", Rect(0, 17, 16, 16), false, Vec2::ZERO, Size(16, 16), false},
        {"left of the page", Rect(-1, 0, 8, 8), false, Vec2::ZERO, Size(8, 8), false},
        {"a negative height reaching below the page", Rect(0, 4, 8, -8), false, Vec2::ZERO, Size(8, 8), false},
        {"rotated, its width running past the top", Rect(0, 0, 64, 32), true, Vec2::ZERO, Size(64, 32), false},
        {"far outside", Rect(5000, 5000, 100, 100), false, Vec2::ZERO, Size(100, 100), false},
        {"x not a number", Rect(nan, 0, 8, 8), false, Vec2::ZERO, Size(8, 8), false},
        {"y not a number", Rect(0, nan, 8, 8), false, Vec2::ZERO, Size(8, 8), false},
        {"width not a number", Rect(0, 0, nan, 8), false, Vec2::ZERO, Size(8, 8), false},
        {"height not a number", Rect(0, 0, 8, nan), false, Vec2::ZERO, Size(8, 8), false},
        {"rotated, width not a number", Rect(0, 0, nan, 8), true, Vec2::ZERO, Size(8, 8), false},
        {"rotated, height not a number", Rect(0, 0, 8, nan), true, Vec2::ZERO, Size(8, 8), false},
        {"x infinite", Rect(inf, 0, 8, 8), false, Vec2::ZERO, Size(8, 8), false},
        {"y minus infinity", Rect(0, -inf, 8, 8), false, Vec2::ZERO, Size(8, 8), false},
        {"width infinite", Rect(0, 0, inf, 8), false, Vec2::ZERO, Size(8, 8), false},
        {"height minus infinity", Rect(0, 0, 8, -inf), false, Vec2::ZERO, Size(8, 8), false},
    };
    spritedemo::Canvas canvas(64, 32);
    canvas.fill(0, 0, 64, 32, Color4B::WHITE);
    const std::string file = writePng("page.png", canvas);
    Texture2D* page = texture(64, 32);
    Texture2D* filePage = director->getTextureCache()->addImage(file);
    ASSERT_NE(filePage, nullptr);
    const struct {
        const char* name;
        std::function<SpriteFrame*(const Rect&, bool, const Vec2&, const Size&)> create;
        Texture2D* page;
    } creators[] = {
        {"initWithTexture",
         [page](const Rect& r, bool rotated, const Vec2& offset, const Size& untrimmed) {
             return SpriteFrame::createWithTexture(page, r, rotated, offset, untrimmed);
         },
         page},
        {"initWithTextureFilename",
         [file](const Rect& r, bool rotated, const Vec2& offset, const Size& untrimmed) {
             return SpriteFrame::createWithTextureFilename(file, r, rotated, offset, untrimmed);
         },
         filePage},
    };
    for (const auto& creator : creators) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(creator.name) + ": " + c.what);
            testing::internal::CaptureStdout();
            SpriteFrame* frame = creator.create(c.rect, c.rotated, c.offset, c.untrimmed);
            const std::string logged = testing::internal::GetCapturedStdout();
            if (c.made) {
                ASSERT_NE(frame, nullptr);
                EXPECT_TRUE(frame->getRectInPixels().equals(c.rect));
                EXPECT_EQ(frame->getTexture(), creator.page);
                EXPECT_EQ(logged, "");
            } else {
                EXPECT_EQ(frame, nullptr);
                EXPECT_NE(logged.find(std::string("SpriteFrame::") + creator.name + " error: the frame ("),
                          std::string::npos)
                    << logged;
                EXPECT_NE(logged.find("lies outside its 64 x 32 texture"), std::string::npos) << logged;
                EXPECT_NE(logged.find("; no frame is made"), std::string::npos) << logged;
            }
        }
    }
    // Without a texture there is no page to leave.
    EXPECT_NE(SpriteFrame::createWithTexture(nullptr, Rect(5000, 0, 8, 8), false, Vec2::ZERO, Size(8, 8)), nullptr);
}

// A frame made from a file that cannot be loaded yet is kept; once the file
// is there, a rectangle off its page gives no texture, and says so.
TEST_F(SpriteFrameTest, AFileFrameMadeBeforeItsFileIsCheckedWhenItsTextureIsFirstLoaded) {
    const std::string onPage = path("on.png");
    const std::string offPage = path("off.png");
    testing::internal::CaptureStdout();
    SpriteFrame* kept = SpriteFrame::createWithTextureFilename(onPage, Rect(0, 0, 64, 32), false, Vec2::ZERO,
                                                               Size(64, 32));
    SpriteFrame* refused = SpriteFrame::createWithTextureFilename(offPage, Rect(0, 0, 65, 32), false, Vec2::ZERO,
                                                                  Size(65, 32));
    ASSERT_NE(kept, nullptr);
    ASSERT_NE(refused, nullptr);
    EXPECT_EQ(kept->getTexture(), nullptr);
    testing::internal::GetCapturedStdout();

    spritedemo::Canvas canvas(64, 32);
    writePng("on.png", canvas);
    writePng("off.png", canvas);
    testing::internal::CaptureStdout();
    Texture2D* texture = kept->getTexture();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->getPixelsWide(), 64);

    testing::internal::CaptureStdout();
    EXPECT_EQ(refused->getTexture(), nullptr);
    const std::string logged = testing::internal::GetCapturedStdout();
    EXPECT_NE(logged.find("SpriteFrame::getTexture error: the frame (0, 0, 65 x 32) lies outside its 64 x 32 texture"),
              std::string::npos)
        << logged;
    EXPECT_NE(logged.find("; no texture is given"), std::string::npos) << logged;
}

// A sprite keeps its rectangle in points; its frame scales it back to pixels,
// landing within rounding of the page's edge, and is still made.
TEST_F(SpriteFrameTest, ASpritesWholeTextureFrameLiesOnItsPageAtAnyContentScale) {
    for (float scale : {1.0f, 1.5f, 2.0f, 2.6f, 3.0f, 7.0f}) {
        for (const Size& pixels : {Size(100, 50), Size(333, 77), Size(1000, 999), Size(2047, 1025)}) {
            SCOPED_TRACE("scale " + std::to_string(scale) + ", " + std::to_string(pixels.width) + " x " +
                         std::to_string(pixels.height));
            director->setContentScaleFactor(scale);
            Sprite* sprite = Sprite::createWithTexture(texture(int(pixels.width), int(pixels.height)));
            ASSERT_NE(sprite, nullptr);
            SpriteFrame* frame = sprite->getSpriteFrame();
            ASSERT_NE(frame, nullptr);
            EXPECT_NEAR(frame->getRectInPixels().size.width, pixels.width, 0.01f);
            EXPECT_NEAR(frame->getRectInPixels().size.height, pixels.height, 0.01f);
        }
    }
}

}  // namespace
