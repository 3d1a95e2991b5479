/*
 * Fills a dialog panel with a close button, two texts, a row of stars and a rate button, all
 * placed relative to the panel size. createDialog only builds it, and showing, hiding and the
 * animations come from Overlay. Both buttons report to handleClick, which tells them apart by
 * name.
 */
#include "game/RateAppDialog.h"

#include <new>

#include "core/Log.h"
#include "game/KGame.h"
#include "proj.ios/PlatformCaller.h"
#include "renderer/Sprite.h"
#include "ui/Scale9Sprite.h"

using mosaic::Vec2;

namespace {
// The panel's design size; every position in init derives from these two values, so changing one
// moves the contents along.
constexpr float kW = 700.0f;
constexpr float kH = 930.0f;
}  // namespace

RateAppDialog* RateAppDialog::createDialog(KScene* scene) {
    auto* dialog = new (std::nothrow) RateAppDialog();
    if (!dialog) return nullptr;
    if (!dialog->init(scene)) {
        mosaic::log("RateAppDialog::createDialog error: the dialog could not be built");
        // Not autoreleased yet, so a failed dialog is deleted by hand.
        delete dialog;
        return nullptr;
    }
    dialog->autorelease();
    return dialog;
}

bool RateAppDialog::init(KScene* owner) {
    // Has to succeed first: the stars are added straight to the base's background panel.
    if (!initDialog(owner, static_cast<int>(kW), static_cast<int>(kH))) return false;
    auto click = [this](mosaic::Ref* sender) { handleClick(sender); };

    const mosaic::Color3B black(0, 0, 0);
    addPanelButton("dialog_close.png", "close", Vec2(kW - 60.0f, kH - 60.0f), click);

    addPanelLabel("Enjoying\nthe Game?", "GameSansBlack.ttf", 70.0f, black, Vec2(0.5f * kW, 0.82f * kH));
    for (int i = 0; i < 5; ++i) {
        // Five stars 100 apart around the middle of the panel, at x = 150, 250, 350, 450 and 550;
        // the last uses the faded picture. Since x comes from i, a missing star leaves a gap and
        // the others stay put.
        mosaic::Sprite* star = mosaic::Sprite::create(i == 4 ? "star_fade.png" : "star.png");
        if (!star) continue;  // the sprite logged the missing image
        star->setPosition(Vec2(0.5f * kW - 200.0f + 100.0f * static_cast<float>(i), 0.58f * kH));
        background->addChild(star);
    }
    addPanelLabel("Please consider giving\nus a 5 star rating!", "GameSansBlack.ttf", 46.0f, black,
                  Vec2(0.5f * kW, 0.35f * kH));
    addPanelButton("rate_button.png", "rate", Vec2(0.5f * kW, 0.16f * kH), click);
    return true;
}

void RateAppDialog::handleClick(mosaic::Ref* sender) {
    auto* node = dynamic_cast<mosaic::Node*>(sender);
    if (!node) return;
    // The strings must match the names given to addPanelButton in init.
    if (node->getName() == "close") {
        hide();
    } else if (node->getName() == "rate") {
        game->playSound("sounds/Click.mp3");
        PCRateApp("MENU");
    }
}
