/*
 * Builds three buttons that share one click handler, which tells them apart by node name. Opening
 * the dialog and both data buttons report an analytics event carrying the country code. Changing
 * consent replaces the whole scene, so that branch holds a reference to the dialog until its last
 * step.
 */
#include "game/DataSettingsDialog.h"

#include <new>

#include "core/Director.h"
#include "core/Log.h"
#include "core/StringUtils.h"
#include "game/KGame.h"
#include "game/KLabel.h"
#include "game/PrivacyScene.h"
#include "proj.ios/PlatformCaller.h"
#include "ui/Scale9Sprite.h"

using mosaic::Vec2;

namespace {
constexpr float kW = 700.0f;
constexpr float kH = 930.0f;

// Builds the JSON afresh for each event; a country code of US gives {"userCountry": "US"}.
std::string countryParameters() {
    return mosaic::StringUtils::format("{\"userCountry\": \"%s\"}", PCGetCountryCode());
}
}  // namespace

DataSettingsDialog* DataSettingsDialog::createDialog(KScene* scene) {
    auto* dialog = new (std::nothrow) DataSettingsDialog();
    if (!dialog) return nullptr;
    // A failed dialog is not yet in the autorelease pool, so it is deleted directly. After
    // autorelease the pool owns that reference, and a delete would free it twice.
    if (!dialog->init(scene)) {
        mosaic::log("DataSettingsDialog::createDialog error: the dialog could not be built");
        delete dialog;
        return nullptr;
    }
    dialog->autorelease();
    return dialog;
}

bool DataSettingsDialog::init(KScene* owner) {
    if (!initDialog(owner, static_cast<int>(kW), static_cast<int>(kH))) return false;
    auto click = [this](mosaic::Ref* sender) { handleClick(sender); };
    addPanelButton("dialog_close.png", "close", Vec2(kW - 60.0f, kH - 60.0f), click);

    if (KLabel* title = KLabel::create("Data Settings", "Roboto-Bold.ttf", 70.0f)) {
        title->setMaxLineWidth(550.0f);
        title->setColor(mosaic::Color3B(77, 77, 77));
        title->setPosition(Vec2(0.5f * kW, 0.82f * kH));
        background->addChild(title);
    }
    const mosaic::ui::TextureSource frame = mosaic::ui::TextureSource::spriteFrame;
    addPanelButton("my_data.png", "my_data", Vec2(0.5f * kW, 0.51f * kH), click, frame);
    addPanelButton("change_consent.png", "change_consent", Vec2(0.5f * kW, 0.34f * kH), click, frame);

    // Sent only once the panel has been set up, so a failed initDialog reports nothing.
    PCTrackEventAnalytics("dataSettingsWindowOpened", countryParameters());
    return true;
}

void DataSettingsDialog::handleClick(mosaic::Ref* sender) {
    auto* node = dynamic_cast<mosaic::Node*>(sender);
    if (!node) return;
    const std::string& name = node->getName();
    if (name == "close") {
        hide();
    } else if (name == "my_data") {
        game->playSound("sounds/Click.mp3");
        PCTrackEventAnalytics("myDataClicked", countryParameters());
        PCRequestData();
    } else if (name == "change_consent") {
        game->playSound("sounds/Click.mp3");
        // The event goes out after the replacement: keep this dialog alive
        // until then, the old scene's teardown may release it.
        retain();
        // Without a consent page the current scene stays up, yet the click is still reported
        // below.
        if (mosaic::Scene* consent = PrivacyScene::createScene(true)) {
            mosaic::Director::getInstance()->replaceScene(consent);
        }
        PCTrackEventAnalytics("changeConsentClicked", countryParameters());
        // Balances the retain above and may free the dialog, so no member may be used after it.
        release();
    }
}
