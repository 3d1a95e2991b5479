// The coin fly: the payment, the sprites, landing and finishing steps, and
// the early removal that shows every paid coin at once. Main thread only.
#include "game/CoinFly.h"

#include <algorithm>

#include "core/ActionInstant.h"
#include "core/ActionInterval.h"
#include "core/Log.h"
#include "game/KGame.h"
#include "game/KScene.h"
#include "nodes/LayerColor.h"
#include "renderer/Sprite.h"

CoinFly* CoinFly::start(KScene* scene, int amount, const mosaic::Vec2& startPoint,
                        const std::function<void()>& finished) {
    if (amount < 1) {
        if (finished) finished();
        return nullptr;
    }
    KGame* game = KGame::getInstance();
    const int paid = game->addCoinsInFlight(amount);
    if (!scene) {
        game->landCoins(paid);
        if (finished) finished();
        return nullptr;
    }
    auto* fly = new CoinFly();
    fly->init();
    fly->autorelease();
    fly->coinsToCredit = paid;
    fly->running = true;
    fly->finished = finished;
    mosaic::LayerColor* layer = scene->getOverlayLayer();
    layer->addChild(fly);
    // The fly node keeps the layer's coordinates, so start and target can be
    // given in them.
    mosaic::Vec2 target = layer->convertToNodeSpace(targetFor(scene, layer->convertToWorldSpace(startPoint)));

    const int count = std::min(amount, kMaxCoins);
    for (int i = 0; i < count; ++i) {
        mosaic::Sprite* coin = mosaic::Sprite::createWithSpriteFrameName("yac_coin.png");
        if (!coin) {
            // No art: keep the sequence's timing with an empty node.
            mosaic::log("CoinFly::start: frame \"yac_coin.png\" missing, flying empty nodes");
        }
        mosaic::Node* node = coin ? static_cast<mosaic::Node*>(coin) : mosaic::Node::create();
        node->setScale(0.0f);
        node->setPosition(startPoint);
        fly->addChild(node);
        ++fly->coinCount;
        const bool last = i == count - 1;
        node->runAction(mosaic::Sequence::create(
            mosaic::DelayTime::create(kCoinInterval * static_cast<float>(i)), mosaic::ScaleTo::create(0.1f, 1.0f),
            mosaic::MoveTo::create(0.4f, target), mosaic::DelayTime::create(0.02f),
            mosaic::CallFunc::create([fly, last]() { fly->land(last); }), mosaic::RemoveSelf::create()));
    }
    return fly;
}

mosaic::Vec2 CoinFly::targetFor(KScene* scene, const mosaic::Vec2& fallback) {
    if (!scene || !scene->getLayer()) return fallback;
    mosaic::Node* nav = scene->getLayer()->getChildByName("nav");
    mosaic::Node* coins = nav ? nav->getChildByName("coins") : nullptr;
    if (!coins || !coins->getParent()) return fallback;
    return coins->getParent()->convertToWorldSpace(coins->getPosition()) + mosaic::Vec2(-83.0f, -2.0f);
}

void CoinFly::land(bool last) {
    if (!running) return;
    KGame* game = KGame::getInstance();
    if (coinsToCredit > 0) {
        game->landCoins(1);
        --coinsToCredit;
    }
    game->playSound("sounds/Coin_Plus.mp3");
    if (!last) return;
    settle();
    std::function<void()> done = std::move(finished);
    finished = nullptr;
    // The fly has done its work; the last coin's own removal follows.
    runAction(mosaic::Sequence::create(mosaic::DelayTime::create(0.0f), mosaic::RemoveSelf::create()));
    if (done) done();
}

void CoinFly::settle() {
    if (!running) return;
    if (coinsToCredit > 0) KGame::getInstance()->landCoins(coinsToCredit);
    coinsToCredit = 0;
    running = false;
}

void CoinFly::onExit() {
    // Removed before the last landing (a dialog emptied the overlay layer,
    // the scene left): the coins still in the air go to the counter at once.
    if (running) {
        settle();
        finished = nullptr;
    }
    mosaic::Node::onExit();
}
