/*
 * Builds the row of buttons, labels and the experience bar at the top of a scene, and works out
 * the level and percentage it shows from the player's position. build first checks that the sprite
 * frames are loaded, then creates the bar and hangs each part on it, with positions measured from
 * the bar's lower left corner. showProgress writes to parts that build made, so it needs a build
 * that succeeded. The size and progress formulas are static and can be used without a bar.
 */
#include "game/NavBar.h"

#include "core/Log.h"
#include "game/KLabel.h"
#include "game/KScene.h"
#include "nodes/LayerColor.h"
#include "nodes/ProgressTimer.h"
#include "renderer/Sprite.h"
#include "renderer/SpriteFrameCache.h"
#include "ui/ImageView.h"

using mosaic::Vec2;

// A window 1000 high gets a bar of 120 in class 5 and of 100 in the others.
float NavBar::barHeight(float windowHeight, int heightType) {
    return (heightType == 5 ? 0.12f : 0.1f) * windowHeight;
}

// Measured up from the bar's lower edge: 0.33 of 120 is 39.6 in class 5, and half of 100 is 50
// otherwise.
float NavBar::rowY(float barHeight, int heightType) { return (heightType == 5 ? 0.33f : 0.5f) * barHeight; }

// Integer division, with levels counted from 1: positions 0 to 9 give level 1, and 23 gives level
// 3.
int NavBar::levelFor(int position) { return position / 10 + 1; }

// Uses only the place within the level: position 23 is place 3 and gives 39. The bar is therefore
// never quite empty or full.
float NavBar::xpPercentFor(int position) { return static_cast<float>((position % 10) * 10 + 9); }

const char* NavBar::missingSpriteFrame() {
    static const char* const kFrames[] = {"back.png", "coins_bar.png", "xp_empty.png",
                                          "xp_progress.png", "xp.png", "menu.png"};
    // "back.png" is required even for a bar built without a back button. The returned name is a
    // literal, so it stays valid after the call.
    for (const char* name : kFrames) {
        if (!mosaic::SpriteFrameCache::getInstance()->getSpriteFrameByName(name)) return name;
    }
    return nullptr;
}

bool NavBar::build(KScene* scene, bool withBack, const mosaic::ui::Widget::ClickCallback& click) {
    // Checked before anything is created, so a failure leaves no half-built bar, and the sprites
    // below are used without a null check on the strength of it.
    if (const char* missing = missingSpriteFrame()) {
        mosaic::log("NavBar::build error: the sprite frame %s is not loaded", missing);
        return false;
    }
    const float windowHeight = scene->getScreenSize().height;
    const int type = scene->getScreenHeightType();
    height = barHeight(windowHeight, type);
    const float y = rowY(height, type);

    bar = mosaic::LayerColor::createFilledSized(mosaic::Color4B(36, 36, 36, 255), 800.0f, height);
    bar->setName("nav");
    bar->setOriginPositioning(false);
    // Anchored at the middle of its top edge: 800 wide and placed at x 400, the bar spans 0 to 800
    // and hangs down from the top of the window.
    bar->setAnchorPoint(Vec2(0.5f, 1.0f));
    bar->setPosition(Vec2(400.0f, windowHeight));
    scene->getLayer()->addChild(bar);

    auto button = [&](const char* frameName, const char* name, Vec2 at) {
        auto* view = mosaic::ui::ImageView::createWithImage(frameName, mosaic::ui::TextureSource::spriteFrame);
        // The buttons share one callback, so the name is what lets it tell which was tapped.
        view->setName(name);
        view->setPosition(at);
        view->setTouchEnabled(true);
        view->setClickCallback(click);
        bar->addChild(view);
        return view;
    };
    if (withBack) back = button("back.png", "back", Vec2(70.0f, y));
    coins = button("coins_bar.png", "coins", Vec2(260.0f, y));

    coinsLabel = KLabel::create("", "GameSansBlack.ttf", 30);
    coinsLabel->setName("coins_label");
    coinsLabel->setColor(mosaic::Color3B(255, 255, 255));
    coinsLabel->setPosition(coins->getPosition() + Vec2(13.0f, 2.0f));
    bar->addChild(coinsLabel);

    frame = mosaic::Sprite::createWithSpriteFrameName("xp_empty.png");
    frame->setPosition(Vec2(540.0f, coins->getPosition().y));
    bar->addChild(frame);

    xpBar = mosaic::ProgressTimer::create(mosaic::Sprite::createWithSpriteFrameName("xp_progress.png"));
    xpBar->setProgressKind(mosaic::ProgressTimer::BAR);
    // A midpoint at x 0 with a change rate of (1, 0) makes the bar grow from its left edge to the
    // right, at full height throughout.
    xpBar->setMidpoint(Vec2(0.0f, 0.0f));
    xpBar->setBarChangeRate(Vec2(1.0f, 0.0f));
    xpBar->setAnchorPoint(Vec2(0.5f, 0.5f));
    xpBar->setPosition(frame->getPosition());
    bar->addChild(xpBar);

    icon = mosaic::Sprite::createWithSpriteFrameName("xp.png");
    icon->setPosition(Vec2(440.0f, coins->getPosition().y));
    bar->addChild(icon);

    levelLabel = KLabel::create("1", "GameSansBlack.ttf", 24);
    levelLabel->setColor(mosaic::Color3B(255, 217, 50));
    levelLabel->setPosition(icon->getPosition() + Vec2(3.0f, 4.0f));
    bar->addChild(levelLabel);

    menu = button("menu.png", "menu", Vec2(730.0f, coins->getPosition().y));
    return true;
}

void NavBar::showProgress(int position) {
    levelLabel->setString(std::to_string(levelFor(position)));
    xpBar->setProgressPercent(xpPercentFor(position));
}
