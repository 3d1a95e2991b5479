/*
 * Builds a panel with a title, an icon, a contact text and two buttons, and acts on the choice
 * only when the panel hides. Both buttons lead to handleClick, which must note the node's name
 * before it calls hide(), because onHide reads that name and calls PCHelp for "send".
 */
#include "game/HelpDialog.h"

#include <new>

#include "core/Log.h"
#include "game/GameConstants.h"
#include "game/KGame.h"
#include "proj.ios/PlatformCaller.h"
#include "renderer/Sprite.h"
#include "ui/Scale9Sprite.h"

using mosaic::Vec2;

namespace {
constexpr float kW = 700.0f;
constexpr float kH = 930.0f;
}  // namespace

HelpDialog* HelpDialog::createDialog(KScene* scene) {
    auto* dialog = new (std::nothrow) HelpDialog();
    if (!dialog) return nullptr;
    if (!dialog->init(scene)) {
        mosaic::log("HelpDialog::createDialog error: the dialog could not be built");
        delete dialog;
        return nullptr;
    }
    // Until this line the dialog is owned here, which is why a failed init deletes it by hand;
    // afterwards a delete would free it twice.
    dialog->autorelease();
    return dialog;
}

bool HelpDialog::init(KScene* owner) {
    if (!initDialog(owner, static_cast<int>(kW), static_cast<int>(kH))) return false;
    auto click = [this](mosaic::Ref* sender) { handleClick(sender); };

    const mosaic::Color3B black(0, 0, 0);
    addPanelButton("dialog_close.png", "close", Vec2(kW - 60.0f, kH - 60.0f), click);

    addPanelLabel("Help", "GameSansBlack.ttf", 90.0f, black, Vec2(0.5f * kW, 0.88f * kH));
    if (mosaic::Sprite* icon = mosaic::Sprite::create("help_icon.png")) {
        icon->setPosition(Vec2(0.5f * kW, 0.62f * kH));
        background->addChild(icon);
    }
    // The blank lines leave a gap for the send button, centred at 0.19 * 930 = 177, just under the
    // label's centre at 223.
    const std::string text = std::string("If you are experiencing a\nproblem or have a suggestion,\nwe'd love to hear "
                                         "from you!\n\n\n\n\n") +
                             SUPPORT_EMAIL;
    addPanelLabel(text, "GameSansHeavy.ttf", 38.0f, black, Vec2(0.5f * kW, 0.24f * kH));
    addPanelButton("send_email.png", "send", Vec2(0.5f * kW, 0.19f * kH), click);
    return true;
}

void HelpDialog::handleClick(mosaic::Ref* sender) {
    auto* node = dynamic_cast<mosaic::Node*>(sender);
    if (!node) return;
    clickedName = node->getName();
    hide();
}

void HelpDialog::onHide() {
    if (clickedName == "send") PCHelp();
}
