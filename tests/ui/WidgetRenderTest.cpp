// Widgets and nine-slice sprites drawn into the headless surface: the widget
// demonstration (touch log and read-back corners), cap-inset arithmetic of
// nine-slice sprites and their negative sizes, image views loading,
// resizing, tinting and cloning, and loading bars cropping, scaling,
// mirroring and slicing their fill (and refusing a percentage that is not a
// number).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "renderer/SpriteTestSupport.h"
#include "tools/WidgetDemoScene.h"
#include "ui/ImageView.h"
#include "ui/LoadingBar.h"
#include "ui/Scale9Sprite.h"

using namespace mosaic;
using testsupport::Rgba;
using ui::ImageView;
using ui::LoadingBar;
using ui::Scale9Sprite;

namespace {

class WidgetRender : public spritetest::SpriteTest {
protected:
    void SetUp() override {
        SpriteTest::SetUp();
        // A skip in the base SetUp returns only from that function. Without this check the lines
        // below would go on to use a director that may not have been set up.
        if (IsSkipped()) return;
        // The base fixture asks for it before the director has a view, when
        // it is ignored; touches are converted through it.
        director->setProjection(Director::Projection::TWO_D);
        // The touches are static state of GLView and outlive a single test, so they are cleared
        // both before and after each one.
        GLView::resetTouches();
    }
    void TearDown() override {
        GLView::resetTouches();
        SpriteTest::TearDown();
    }

    // A w x h image of one colour.
    std::string solid(const std::string& name, int w, int h, Color4B colour) {
        spritedemo::Canvas canvas(w, h);
        canvas.fill(0, 0, w, h, colour);
        return writePng(name, canvas);
    }

    // A 200 x 20 bar: its first 50 pixels red, the rest green.
    std::string barImage() {
        // The order of the fills matters: red is painted over green. The red part is exactly a
        // quarter of the width, so at 25 percent a correct crop shows red right up to its end and
        // no green.
        spritedemo::Canvas canvas(200, 20);
        canvas.fill(0, 0, 200, 20, Color4B::GREEN);
        canvas.fill(0, 0, 50, 20, Color4B::RED);
        return writePng("bar.png", canvas);
    }

    static Rgba rgba(const Color4B& c) { return Rgba{c.r, c.g, c.b, c.a}; }
    // Compares within a thousandth, as insets and centres may come out of divisions.
    static void expectRect(const Rect& actual, const Rect& expected) {
        EXPECT_NEAR(actual.origin.x, expected.origin.x, 1e-3f);
        EXPECT_NEAR(actual.origin.y, expected.origin.y, 1e-3f);
        EXPECT_NEAR(actual.size.width, expected.size.width, 1e-3f);
        EXPECT_NEAR(actual.size.height, expected.size.height, 1e-3f);
    }
};

// --- The demonstration ---

TEST_F(WidgetRender, DemonstrationGivesItsTouchLogAndCorners) {
    std::vector<std::string> log;
    // The images must be on disk before the widgets load them, and the widgets must be drawn once
    // before touches are played on them. The second frame then shows the state the touches left
    // behind, which is what the probes read.
    ASSERT_TRUE(widgetdemo::writeImages(folders.base()));
    ASSERT_TRUE(widgetdemo::addDemoWidgets(scene, folders.base(), &log));
    drawFrame();
    widgetdemo::playTouches(director->getGLView());
    EXPECT_EQ(widgetdemo::joined(log), widgetdemo::expectedLog());
    drawFrame();
    for (const spritedemo::Probe& p : widgetdemo::probes()) {
        SCOPED_TRACE(p.what);
        expectPixel(p.x, p.y, rgba(p.colour), p.tolerance);
    }
}

// --- Nine-slice sprites ---

TEST_F(WidgetRender, NineSliceOfAWholeImageTakesTheMiddleThirdAndKeepsItsCorners) {
    Scale9Sprite* sprite = Scale9Sprite::createWithFile(solid("ninety.png", 90, 90, Color4B::WHITE));
    ASSERT_NE(sprite, nullptr);
    EXPECT_FLOAT_EQ(sprite->getInsetLeft(), 30);
    EXPECT_FLOAT_EQ(sprite->getInsetRight(), 30);
    EXPECT_FLOAT_EQ(sprite->getInsetTop(), 30);
    EXPECT_FLOAT_EQ(sprite->getInsetBottom(), 30);
    expectRect(sprite->getCenterRect(), Rect(30, 30, 30, 30));
    EXPECT_EQ(sprite->getRenderMode(), Sprite::RenderMode::SLICE9);
    sprite->resizeTo(Size(300, 90));
    EXPECT_FLOAT_EQ(sprite->getStretchFactor().x, 8.0f) << "a centre of 240 from 30";
    // The height is unchanged: 90 less two borders of 30 leaves 30, which is the centre's own
    // height, so the factor is 1.
    EXPECT_FLOAT_EQ(sprite->getStretchFactor().y, 1.0f);
}

// Pairs the insets handed to a sprite with those it is expected to report afterwards, both in
// pixels of the 90 x 90 image.
struct InsetCase {
    const char* what;
    Rect given;
    Rect stored;  // getCapInsets
};

TEST_F(WidgetRender, CapInsetsOutsideTheImageAreClamped) {
    // An inset that does not fit is corrected on its own axis, and the other axis is left as
    // given. 20 + 200 passes 90, so the width falls to 1 while x stays 20; 10 + 95 passes 90, so
    // the height falls to 1. An x of 100 lies outside the image altogether and becomes 0.
    const InsetCase cases[] = {
        {"inside", Rect(10, 20, 30, 40), Rect(10, 20, 30, 40)},
        {"too wide: width 1", Rect(20, 20, 200, 50), Rect(20, 20, 1, 50)},
        {"x beyond the image: 0", Rect(100, 10, 10, 10), Rect(0, 10, 10, 10)},
        {"too tall: height 1", Rect(10, 10, 10, 95), Rect(10, 10, 10, 1)},
        {"zero: the middle third", Rect::ZERO, Rect(30, 30, 30, 30)},
    };
    Scale9Sprite* sprite = Scale9Sprite::createWithFile(solid("ninety.png", 90, 90, Color4B::WHITE));
    ASSERT_NE(sprite, nullptr);
    // One sprite goes through all the cases, so each call must work from the image and not from
    // the insets left by the case before. The zero rectangle at the end proves it by giving the
    // middle third again.
    for (const InsetCase& c : cases) {
        SCOPED_TRACE(c.what);
        sprite->setCapInsets(c.given);
        expectRect(sprite->getCapInsets(), c.stored);
        // The right border is whatever the left border and the centre leave over. With x 20 and
        // width 1 that is 90 - 20 - 1 = 69.
        EXPECT_FLOAT_EQ(sprite->getInsetRight(), 90 - c.stored.origin.x - c.stored.size.width);
    }
}

TEST_F(WidgetRender, NineSliceOfNegativeSizeDrawsNothingOutsideItsPlace) {
    // Only the negative side becomes 0; the other side keeps its value.
    const struct {
        const char* what;
        Size size;
        Size kept;
    } cases[] = {
        {"both negative", Size(-120, -80), Size(0, 0)},
        {"negative width", Size(-120, 80), Size(0, 80)},
        {"negative height", Size(120, -80), Size(120, 0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Scale9Sprite* sprite = Scale9Sprite::createWithFile(solid("ninety.png", 90, 90, Color4B::WHITE));
        ASSERT_NE(sprite, nullptr);
        // With this anchor the sprite's lower left corner sits exactly at (200, 200), so the
        // probes below all lie outside it. A corner piece is 30 pixels wide, and one laid out
        // backwards would cover 170 to 200, with 185 in its middle.
        sprite->setAnchorPoint(Vec2::ZERO);
        sprite->setPosition(Vec2(200, 200));
        sprite->resizeTo(c.size);
        EXPECT_EQ(sprite->getContentSize(), c.kept);
        scene->addChild(sprite);
        drawFrame();
        // Corners laid out backwards would land left of and below the place.
        for (const Vec2& p : {Vec2(185, 185), Vec2(185, 215), Vec2(215, 185), Vec2(150, 150)}) {
            expectPixel(int(p.x), int(p.y), rgba(Color4B::BLACK));
        }
        // Each case adds a sprite of its own, so the old one has to go before the next frame is
        // judged.
        sprite->removeFromParent();
    }
}

TEST_F(WidgetRender, InsetsOfATrimmedFrameMoveIntoItsTextureRectangle) {
    Texture2D* texture = director->getTextureCache()->addImage(solid("hundred.png", 100, 100, Color4B::WHITE));
    ASSERT_NE(texture, nullptr);
    // 80 x 80 kept of a 100 x 100 image, centred (offset 0).
    SpriteFrame* frame =
        SpriteFrame::createWithTexture(texture, Rect(10, 10, 80, 80), false, Vec2::ZERO, Size(100, 100));
    Scale9Sprite* sprite = Scale9Sprite::create();
    ASSERT_TRUE(sprite->initWithFrameAndInsets(frame, Rect(30, 30, 40, 40)));
    // Insets are given in the untrimmed image. Trimming took (100 - 80) / 2 = 10 pixels from each
    // side, so the centre starts at 30 - 10 = 20 within the kept rectangle, and its size stays 40.
    // The getter below still answers in untrimmed coordinates.
    expectRect(sprite->getCenterRect(), Rect(20, 20, 40, 40));
    expectRect(sprite->getCapInsets(), Rect(30, 30, 40, 40));
}

TEST_F(WidgetRender, SimpleModeStretchesTheWholeImageAndSlicedModeComesBack) {
    Scale9Sprite* sprite = Scale9Sprite::createWithFile(solid("ninety.png", 90, 90, Color4B::WHITE));
    ASSERT_NE(sprite, nullptr);
    sprite->setCapInsets(Rect(10, 10, 70, 70));
    sprite->setSliceMode(Scale9Sprite::SliceMode::SIMPLE);
    EXPECT_EQ(sprite->getRenderMode(), Sprite::RenderMode::QUAD);
    sprite->resizeTo(Size(180, 90));
    // The whole image is stretched, 180 / 90 = 2. If the insets still counted, the factor would be
    // (180 - 20) / 70, about 2.29.
    EXPECT_FLOAT_EQ(sprite->getStretchFactor().x, 2.0f);
    sprite->setCapInsets(Rect(20, 20, 50, 50));  // stored only
    EXPECT_EQ(sprite->getRenderMode(), Sprite::RenderMode::QUAD);
    sprite->setSliceMode(Scale9Sprite::SliceMode::SLICED);
    EXPECT_EQ(sprite->getRenderMode(), Sprite::RenderMode::SLICE9);
    // The insets stored during simple mode take effect only with the return to sliced mode.
    expectRect(sprite->getCenterRect(), Rect(20, 20, 50, 50));

    // Re-initialising keeps the insets.
    ASSERT_TRUE(sprite->initWithFile(solid("other.png", 90, 90, Color4B::RED)));
    expectRect(sprite->getCapInsets(), Rect(20, 20, 50, 50));
}

TEST_F(WidgetRender, NinePatchInsetsWinOverGivenOnesButNotOverDirectOnes) {
    // A 14 x 14 nine-patch: a transparent border marked black from 5 to 8
    // along the top and the left, around a white 12 x 12 image.
    spritedemo::Canvas canvas(14, 14);
    canvas.fill(1, 1, 12, 12, Color4B::WHITE);
    canvas.fill(5, 0, 4, 1, Color4B::BLACK);
    canvas.fill(0, 5, 1, 4, Color4B::BLACK);
    const std::string file = writePng("box.9.png", canvas);
    Scale9Sprite* sprite = Scale9Sprite::createWithFileAndCapInsets(Rect(1, 1, 2, 2), file);
    ASSERT_NE(sprite, nullptr);
    ASSERT_TRUE(sprite->getTexture()->hasNinePatchInfo());
    EXPECT_TRUE(sprite->areInsetsFromNinePatch());
    // The insets passed to the factory are dropped. The stored origin 5 and size 4 are those of
    // the black marks as painted on the 14 x 14 canvas.
    expectRect(sprite->getCapInsets(), Rect(5, 5, 4, 4));
    EXPECT_EQ(sprite->getContentSize(), Size(12, 12)) << "the marked border is not shown";

    // Initialising again reads the marks anew and again ignores the insets given with the call.
    ASSERT_TRUE(sprite->initWithFileAndInsets(Rect(1, 1, 2, 2), file));
    expectRect(sprite->getCapInsets(), Rect(5, 5, 4, 4));
    // A direct call after initialising does replace the insets from the marks, so the order of the
    // two decides which ones hold.
    sprite->setCapInsets(Rect(2, 2, 3, 3));
    expectRect(sprite->getCapInsets(), Rect(2, 2, 3, 3));
}

TEST_F(WidgetRender, MissingImagesGiveNoSprite) {
    // The factories that need an image return null when they cannot find it, so callers have to
    // check. create() asks for no image and gives a usable sprite whose insets are zero.
    EXPECT_EQ(Scale9Sprite::createWithFrameName("no-such-frame.png"), nullptr);
    EXPECT_EQ(Scale9Sprite::createWithFile(path("missing.png")), nullptr);
    Scale9Sprite* empty = Scale9Sprite::create();
    ASSERT_NE(empty, nullptr);
    expectRect(empty->getCapInsets(), Rect::ZERO);

    Scale9Sprite* shown = Scale9Sprite::createWithFile(solid("ninety.png", 90, 90, Color4B::WHITE));
    Texture2D* texture = shown->getTexture();
    EXPECT_FALSE(shown->initWithFile(path("missing.png")));
    EXPECT_EQ(shown->getTexture(), texture) << "a failed re-initialisation keeps the image";
}

// The target starts without an image, so whatever it shows afterwards came from the copy. The four
// inset values all differ, which would reveal swapped components. The texture is shared, not
// duplicated.
TEST_F(WidgetRender, CopyIntoGivesTheSameFrameInsetsAndGeometry) {
    Scale9Sprite* source = Scale9Sprite::createWithFile(solid("ninety.png", 90, 90, Color4B::WHITE));
    source->setCapInsets(Rect(10, 15, 20, 25));
    source->resizeTo(Size(200, 150));
    source->setPosition(Vec2(5, 6));
    source->setColor(Color3B(1, 2, 3));
    Scale9Sprite* target = Scale9Sprite::create();
    source->copyInto(target);
    EXPECT_EQ(target->getTexture(), source->getTexture());
    expectRect(target->getCapInsets(), Rect(10, 15, 20, 25));
    EXPECT_EQ(target->getContentSize(), Size(200, 150));
    EXPECT_EQ(target->getPosition(), Vec2(5, 6));
    EXPECT_EQ(target->getColor(), Color3B(1, 2, 3));
}

// --- Image views ---

TEST_F(WidgetRender, ImageViewTakesTheImageSizeFromAFileOrAFrame) {
    ImageView* fromFile = ImageView::createWithImage(solid("button.png", 40, 24, Color4B::RED));
    ASSERT_NE(fromFile, nullptr);
    EXPECT_EQ(fromFile->getContentSize(), Size(40, 24));
    EXPECT_EQ(fromFile->getAnchorPoint(), Vec2(0.5f, 0.5f));
    EXPECT_EQ(fromFile->describe(), "ImageView");

    // The sheet has to be loaded first, since the frame is then looked up by its name alone.
    ASSERT_TRUE(spritedemo::loadSheet(folders.base()));
    ImageView* fromFrame = ImageView::createWithImage("trim.png", ImageView::TextureSource::spriteFrame);
    ASSERT_NE(fromFrame, nullptr);
    EXPECT_EQ(fromFrame->getContentSize(), Size(32, 32)) << "the frame's untrimmed size";
    EXPECT_EQ(fromFrame->getTextureSource(), ImageView::TextureSource::spriteFrame);

    // Unlike the nine-slice factories, this one does not return null for a missing file. The view
    // stays empty, with size 0 x 0, but remembers the name it was asked for, so a null check does
    // not tell whether the image was found.
    ImageView* missing = ImageView::createWithImage(path("missing.png"));
    ASSERT_NE(missing, nullptr) << "still made, only empty";
    EXPECT_EQ(missing->getContentSize(), Size(0, 0));
    EXPECT_EQ(missing->getImageName(), path("missing.png"));
    missing->loadImage("");
    EXPECT_EQ(missing->getImageName(), path("missing.png")) << "an empty name is ignored";
}

TEST_F(WidgetRender, ImageViewStretchesOnlyWhenNineSliced) {
    ImageView* view = ImageView::createWithImage(solid("button.png", 40, 24, Color4B::RED));
    // While the view follows its image, this size has no visible effect, but it is remembered:
    // switching nine-slicing on below brings out 300 x 100 without another call.
    view->setContentSize(Size(300, 100));
    EXPECT_EQ(view->getContentSize(), Size(40, 24));
    view->setNineSliceEnabled(true);
    EXPECT_FALSE(view->isUsingRendererSize());
    EXPECT_EQ(view->getContentSize(), Size(300, 100));
    view->setUseRendererSize(true);  // refused while nine-sliced
    EXPECT_EQ(view->getContentSize(), Size(300, 100));
    // Switching off brings the image's own size back. The earlier attempt to use the renderer size
    // was refused, so what returns is the setting saved when nine-slicing was switched on.
    view->setNineSliceEnabled(false);
    EXPECT_TRUE(view->isUsingRendererSize()) << "the setting from before nine-slicing";
    EXPECT_EQ(view->getContentSize(), Size(40, 24));

    // 5 + 100 passes the image width of 40, so x moves to the middle, 40 / 2 = 20, and the width
    // becomes 1. This differs from a nine-slice sprite, which keeps its x in the same situation.
    // Vertically 5 + 10 fits into 24 and stays as given.
    view->setCapInsets(Rect(5, 5, 100, 10));
    expectRect(view->getCapInsets(), Rect(20, 5, 1, 10));
}

TEST_F(WidgetRender, ImageViewFollowsANewImageBeforeTheNextFrame) {
    ImageView* view = ImageView::createWithImage(solid("small.png", 20, 20, Color4B::RED));
    view->setAnchorPoint(Vec2::ZERO);
    view->setPosition(Vec2(10, 10));
    scene->addChild(view);
    drawFrame();
    expectPixel(15, 15, rgba(Color4B::RED));
    // The small image covers 10 to 30, so this point is still background. It shows that the larger
    // image seen later really is new.
    expectPixel(35, 35, rgba(Color4B::BLACK));

    view->loadImage(solid("large.png", 40, 40, Color4B::BLUE));
    EXPECT_EQ(view->getContentSize(), Size(40, 40));
    drawFrame();
    // The renderer sits at the middle of the view, so it has to move from (10, 10) to (20, 20)
    // with the new size. Left behind, it would cover the wrong pixels.
    EXPECT_EQ(view->getImageRenderer()->getPosition(), Vec2(20, 20));
    // The view now covers 10 to 50. The point at 45 lies beyond the old image and is reached only
    // if both size and position followed.
    expectPixel(15, 15, rgba(Color4B::BLUE));
    expectPixel(45, 45, rgba(Color4B::BLUE));
}

TEST_F(WidgetRender, ImageViewIsTintedAndFadedButLooksTheSameWhenPressedOrDisabled) {
    ImageView* view = ImageView::createWithImage(solid("white.png", 20, 20, Color4B::WHITE));
    view->setAnchorPoint(Vec2::ZERO);
    view->setPosition(Vec2(10, 10));
    view->setTouchEnabled(true);
    scene->addChild(view);
    view->setColor(Color3B(255, 0, 0));
    drawFrame();
    expectPixel(15, 15, rgba(Color4B::RED));
    view->setOpacity(128);
    drawFrame();
    // This pixel is the reference for the states below. Red at opacity 128 over black gives 255 *
    // 128 / 255 = 128, with a little room for rounding.
    const Rgba faded = testsupport::readPixel(15, 15);
    EXPECT_NEAR(faded.r, 128, 2);
    EXPECT_EQ(faded.g, 0);

    view->setHighlighted(true);
    drawFrame();
    // Compared with tolerance 0: pressing must not change the pixel at all, and neither must
    // disabling the view, which is still highlighted at that point.
    EXPECT_TRUE(testsupport::nearlyEqual(testsupport::readPixel(15, 15), faded, 0));
    view->setEnabled(false);
    drawFrame();
    EXPECT_TRUE(testsupport::nearlyEqual(testsupport::readPixel(15, 15), faded, 0));
}

TEST_F(WidgetRender, ImageViewCloneShowsTheSameImage) {
    ImageView* view = ImageView::createWithImage(solid("button.png", 40, 24, Color4B::RED));
    view->setNineSliceEnabled(true);
    view->setCapInsets(Rect(4, 4, 30, 16));
    view->setContentSize(Size(60, 30));
    // The anchor is set on the source only, so the pixels below also check that the clone took it
    // over. The copy then covers 100 to 160 by 100 to 130; centred on its position it would end at
    // 130, and the point at 155 would be black.
    view->setAnchorPoint(Vec2::ZERO);
    int clicks = 0;
    view->setClickCallback([&](Ref*) { ++clicks; });
    auto* copy = dynamic_cast<ImageView*>(view->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->isNineSliceEnabled());
    EXPECT_EQ(copy->getContentSize(), Size(60, 30));
    expectRect(copy->getCapInsets(), Rect(4, 4, 30, 16));
    copy->setPosition(Vec2(100, 100));
    // Only the copy enters the scene, so the source cannot supply the pixels that are read.
    scene->addChild(copy);
    drawFrame();
    expectPixel(105, 105, rgba(Color4B::RED));
    expectPixel(155, 125, rgba(Color4B::RED));
    expectPixel(165, 125, rgba(Color4B::BLACK));
}

// --- Loading bars ---

TEST_F(WidgetRender, LoadingBarCropsItsImageToThePercentage) {
    LoadingBar* bar = LoadingBar::create();
    // The percentage is limited to 100 even before there is an image to crop.
    bar->setPercent(150);
    EXPECT_FLOAT_EQ(bar->getPercent(), 100);
    bar->loadTexture("");
    EXPECT_EQ(bar->getImageName(), "");
    bar->loadTexture(barImage());
    EXPECT_EQ(bar->getContentSize(), Size(200, 20));
    EXPECT_FLOAT_EQ(bar->getTotalLength(), 200);
    bar->setPercent(25);
    Scale9Sprite* renderer = bar->getBarRenderer();
    // The fill is shortened by narrowing the texture rectangle, 200 * 25 / 100 = 50, and not by
    // squeezing the image, so the scale stays 1. The anchor on the left edge keeps that end in
    // place.
    EXPECT_FLOAT_EQ(renderer->getTextureRect().size.width, 50);
    EXPECT_FLOAT_EQ(renderer->getScaleX(), 1);
    EXPECT_EQ(renderer->getAnchorPoint(), Vec2(0, 0.5f));

    bar->setAnchorPoint(Vec2::ZERO);
    bar->setPosition(Vec2(0, 100));
    scene->addChild(bar);
    drawFrame();
    expectPixel(45, 110, rgba(Color4B::RED));
    // Black and not green: the rest of the image is cut off.
    expectPixel(55, 110, rgba(Color4B::BLACK));

    // A custom size scales the crop.
    bar->setUseRendererSize(false);
    bar->setContentSize(Size(400, 20));
    drawFrame();
    // 400 / 200 = 2, so the 50 pixels of the crop are drawn 100 wide. The edge between red and
    // black therefore moves from 50 to 100, and the probes sit 5 pixels on either side of it.
    EXPECT_FLOAT_EQ(renderer->getScaleX(), 2);
    expectPixel(95, 110, rgba(Color4B::RED));
    expectPixel(105, 110, rgba(Color4B::BLACK));
}

TEST_F(WidgetRender, LoadingBarIgnoresAPercentageThatIsNotANumber) {
    LoadingBar* bar = LoadingBar::create();
    bar->loadTexture(barImage());
    bar->setPercent(25);
    // Capturing starts only now, so the text that is searched holds just the output of the call
    // below.
    testing::internal::CaptureStdout();
    // Comparisons such as less-than and greater-than are false for NaN, so limiting the range
    // would not reliably catch it. The value needs its own check, and the old percentage and crop
    // must survive.
    bar->setPercent(std::nanf(""));
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_FLOAT_EQ(bar->getPercent(), 25);
    EXPECT_FLOAT_EQ(bar->getBarRenderer()->getTextureRect().size.width, 50);
    EXPECT_NE(out.find("LoadingBar::setPercent error: not a number"), std::string::npos) << out;
}

TEST_F(WidgetRender, LoadingBarFromTheRightIsMirrored) {
    LoadingBar* bar = LoadingBar::create();
    bar->loadTexture(barImage());
    bar->setPercent(25);
    bar->setDirection(LoadingBar::BarDirection::RIGHT);
    Scale9Sprite* renderer = bar->getBarRenderer();
    EXPECT_EQ(renderer->getAnchorPoint(), Vec2(1, 0.5f));
    // The renderer hangs by its right edge: x is the full length of 200, y half the height of 20.
    // A crop of 50 therefore covers 150 to 200, with the start of the image at the far right, and
    // the pixels at 195 and 145 lie on either side of its inner end.
    EXPECT_EQ(renderer->getPosition(), Vec2(200, 10));
    EXPECT_TRUE(renderer->isFlippedX());

    bar->setAnchorPoint(Vec2::ZERO);
    bar->setPosition(Vec2(0, 100));
    scene->addChild(bar);
    drawFrame();
    expectPixel(195, 110, rgba(Color4B::RED));
    expectPixel(145, 110, rgba(Color4B::BLACK));
}

TEST_F(WidgetRender, NineSlicedLoadingBarResizesItsFillWithoutMirroring) {
    LoadingBar* bar = LoadingBar::create();
    bar->loadTexture(barImage());
    bar->setNineSliceEnabled(true);
    // Borders of 10 at both ends leave 180 of the 200 pixels to stretch.
    bar->setCapInsets(Rect(10, 5, 180, 10));
    bar->setContentSize(Size(300, 20));
    bar->setPercent(40);
    bar->setAnchorPoint(Vec2::ZERO);
    scene->addChild(bar);
    drawFrame();
    // A nine-sliced fill is resized and not cropped: 40 percent of 300 is 120. That way both end
    // borders stay whole at any length that has room for them.
    EXPECT_EQ(bar->getBarRenderer()->getContentSize(), Size(120, 20));
    bar->setDirection(LoadingBar::BarDirection::RIGHT);
    // Filling from the right changes no flip here, unlike for the plain bar.
    EXPECT_FALSE(bar->getBarRenderer()->isFlippedX());
}

TEST_F(WidgetRender, LoadingBarCloneKeepsImagePercentAndDirection) {
    LoadingBar* bar = LoadingBar::create();
    bar->loadTexture(barImage());
    bar->setPercent(25);
    bar->setDirection(LoadingBar::BarDirection::RIGHT);
    // clone() hands back a more general type, so the cast also checks that a loading bar was made.
    auto* copy = dynamic_cast<LoadingBar*>(bar->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_FLOAT_EQ(copy->getPercent(), 25);
    EXPECT_EQ(copy->getDirection(), LoadingBar::BarDirection::RIGHT);
    EXPECT_EQ(copy->getImageName(), bar->getImageName());
    EXPECT_EQ(copy->getContentSize(), Size(200, 20));
    // The crop is checked as well as the percentage, since a copied number alone would not show
    // that the clone's renderer was narrowed to 50.
    EXPECT_FLOAT_EQ(copy->getBarRenderer()->getTextureRect().size.width, 50);
    copy->setAnchorPoint(Vec2::ZERO);
    copy->setPosition(Vec2(0, 100));
    scene->addChild(copy);
    drawFrame();
    // Only a renderer anchored on the right paints here. Filling from the left, the copy would
    // cover 0 to 50 and leave this point black.
    expectPixel(195, 110, rgba(Color4B::RED));
    expectPixel(145, 110, rgba(Color4B::BLACK));
}

}  // namespace
