// The claim coins dialog: its build, the claim through the coin fly, and
// closing, which claims first. Main thread only.
#include "game/ClaimCoinsDialog.h"

#include <string>

#include "core/ActionInterval.h"
#include "core/ClippingRectangleNode.h"
#include "core/Log.h"
#include "game/CoinFly.h"
#include "game/KGame.h"
#include "game/KScene.h"
#include "game/PreloadedSprite.h"
#include "nodes/LayerColor.h"
#include "platform/UserDefault.h"
#include "renderer/Sprite.h"
#include "ui/Scale9Sprite.h"

using mosaic::Vec2;

ClaimCoinsDialog* ClaimCoinsDialog::createDialog(KScene* scene) {
    auto* dialog = new ClaimCoinsDialog();
    return mosaic::autoreleaseIfInitialized(dialog, dialog->init(scene));
}

ClaimCoinsDialog::~ClaimCoinsDialog() {
    if (fly) {
        fly->clearFinished();
        fly->release();
    }
}

bool ClaimCoinsDialog::init(KScene* owner) {
    if (!initDialog(owner, kWidth, kHeight)) return false;
    const float w = static_cast<float>(kWidth);
    const float h = static_cast<float>(kHeight);

    auto* clip = mosaic::ClippingRectangleNode::create(mosaic::Rect(0.0f, 0.0f, w, h));
    background->addChild(clip);
    const Vec2 middle(0.5f * w, 0.52f * h);
    if (mosaic::Sprite* sunburst = PreloadedSprite::create("sunburst.png", "ClaimCoinsDialog::init")) {
        sunburst->setPosition(middle);
        sunburst->runAction(mosaic::RepeatForever::create(mosaic::RotateBy::create(1.0f, 90.0f)));
        clip->addChild(sunburst);
    }

    const mosaic::Color3B black(0, 0, 0);
    addPanelLabel("Enjoy Your\nCoins", "GameSansBlack.ttf", 70.0f, black, Vec2(0.5f * w, 0.83f * h));

    if (mosaic::Sprite* coins = PreloadedSprite::create("claim_coins.png", "ClaimCoinsDialog::init")) {
        coins->setPosition(middle);
        background->addChild(coins);
    }

    const int pending = mosaic::UserDefault::getInstance()->getIntegerForKey("pending_coins", 0);
    addPanelLabel(std::to_string(pending), "GameSansBlack.ttf", 70.0f, black, Vec2(0.5f * w, 0.26f * h));
    addPanelButton("claim_coins_button.png", "claim", Vec2(0.5f * w, 0.13f * h),
                   [this](mosaic::Ref* sender) { handleClick(sender); });

    coinFlyRunning = false;
    coinsToCredit = 0;
    return true;
}

int ClaimCoinsDialog::getCoinsToCredit() const { return fly ? fly->getCoinsToCredit() : coinsToCredit; }

void ClaimCoinsDialog::handleClick(mosaic::Ref*) {
    if (coinFlyRunning) return;
    coinFlyRunning = true;
    mosaic::UserDefault* defaults = mosaic::UserDefault::getInstance();
    coinsToCredit = defaults->getIntegerForKey("pending_coins", 0);
    // The fly pays the coins into the balance as it starts, so the store
    // never holds them twice or not at all.
    defaults->setIntegerForKey("pending_coins", 0);
    // The middle of the 800-wide design screen, in the overlay layer.
    const Vec2 start(400.0f, 0.5f * overlayLayer->getContentSize().height);
    // Nothing pending (an unknown pack, a second claim): the fly finishes at
    // once, so the dialog still closes and the scene comes back.
    CoinFly* started = CoinFly::start(scene, coinsToCredit, start, [this]() { finishClaim(); });
    if (started) {
        fly = started;
        fly->retain();
    }
}

void ClaimCoinsDialog::finishClaim() {
    coinsToCredit = 0;
    coinFlyRunning = false;
    if (fly) {
        fly->release();
        fly = nullptr;
    }
    hide();
}

bool ClaimCoinsDialog::hasPendingCoins() {
    return mosaic::UserDefault::getInstance()->getIntegerForKey("pending_coins", 0) >= 1;
}

void ClaimCoinsDialog::hide() {
    if (hasPendingCoins()) {
        if (!coinFlyRunning) handleClick(this);
        return;
    }
    if (coinFlyRunning) return;
    Overlay::hide();
}
