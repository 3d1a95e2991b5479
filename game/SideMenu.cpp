/*
 * Builds a menu panel parked just beyond the right edge and slides it in and out. show disables
 * the scene and slides the panel in. A tap on an item stores its name and calls hide, and once the
 * slide out has ended closingStep enables the scene, removes the menu and lets onHide carry out
 * the stored choice. An item therefore acts only after the menu has gone; the sound switch is the
 * exception, working in place with the menu open.
 */
#include "game/SideMenu.h"

#include <algorithm>

#include "core/ActionInstant.h"
#include "core/ActionInterval.h"
#include "core/Log.h"
#include "game/GameConstants.h"
#include "game/KGame.h"
#include "game/KLabel.h"
#include "game/KScene.h"
#include "nodes/LayerColor.h"
#include "platform/UserDefault.h"
#include "proj.ios/PlatformCaller.h"
#include "renderer/Sprite.h"
#include "ui/ImageView.h"
#include "ui/Layout.h"

using mosaic::Vec2;

namespace {

const mosaic::Color4B kPanelColour(36, 36, 36, 255);

// One menu row. The name becomes the node's name, which handleClick stores and onHide compares, so
// a new row needs a branch there as well.
struct Item {
    const char* name;
    const char* icon;
    const char* title;
};

}  // namespace

// Sizes the item list for the room under the bar, less 12% of the window at the bottom. With a 10%
// bar, a window of 1050 gives wanted = 778.05 and a height of 772.44 at full scale. A window of
// 1000 gives wanted = 741, so the height stays 750 and the scale is 0.988. The height never
// exceeds 800.
SideMenu::ItemArea SideMenu::itemAreaFor(float windowHeight, int screenHeightType) {
    ItemArea area;
    area.barHeight = windowHeight * (screenHeightType == 5 ? 0.12f : 0.10f);
    const float available = windowHeight - area.barHeight - 0.12f * windowHeight;
    const float wanted = 0.95f * available;
    if (wanted > 750.0f) {
        area.height = std::min(750.0f + (wanted - 750.0f) * 0.8f, 800.0f);
        area.scale = 1.0f;
    } else {
        // The items shrink rather than the spacing.
        area.height = 750.0f;
        area.scale = wanted / 750.0f;
    }
    return area;
}

SideMenu* SideMenu::createSideMenu(KScene* scene) {
    auto* menu = new SideMenu();
    return mosaic::autoreleaseIfInitialized(menu, menu->init(scene));
}

bool SideMenu::init(KScene* owner) {
    // Must come first: layerSize and game, read just below, belong to the base.
    if (!Overlay::init(owner, SIDE_MENU)) return false;
    const float H = layerSize.height;
    menuSize = mosaic::Size(kMenuWidth, H);
    const int screenClass = game->getScreenHeightType();
    auto click = [this](mosaic::Ref* sender) { handleClick(sender); };

    menuPanel = mosaic::LayerColor::createFilledSized(kPanelColour, kMenuWidth, H);
    menuPanel->setOriginPositioning(false);
    menuPanel->setAnchorPoint(Vec2(0.0f, 1.0f));
    // The anchor is the top left corner, so x = 800 puts the whole panel right of the 800-wide
    // scene. show and hide move it by exactly its own width from there.
    menuPanel->setPosition(Vec2(800.0f, H));
    addChild(menuPanel);

    const ItemArea area = itemAreaFor(H, screenClass);
    const float B = area.barHeight;
    auto* close = mosaic::ui::ImageView::createWithImage("menu_close.png", mosaic::ui::TextureSource::spriteFrame);
    if (!close) {
        mosaic::log("SideMenu::init error: the frame menu_close.png is missing (menu.plist not loaded)");
        return false;
    }
    close->setName("close");
    // Measured up from the lower edge of the bar: in a window of 1000 that is 900 + 50 = 950, or
    // 880 + 39.6 = 919.6 for screen type 5 with its taller bar.
    close->setPosition(Vec2(180.0f, H - B + B * (screenClass == 5 ? 0.33f : 0.5f)));
    close->setTouchEnabled(true);
    close->setClickCallback(click);
    menuPanel->addChild(close);

    itemsLayer = mosaic::LayerColor::createFilledSized(kPanelColour, 370.0f, area.height);
    itemsLayer->setOriginPositioning(false);
    // Anchored at its top left corner, so a scaled-down list stays attached to the bar and shrinks
    // away from the bottom.
    itemsLayer->setAnchorPoint(Vec2(0.0f, 1.0f));
    itemsLayer->setScale(area.scale);
    itemsLayer->setPosition(Vec2(15.0f, H - B));
    menuPanel->addChild(itemsLayer);

    const bool sound = game->isSoundEnabled();
    const bool consent = mosaic::UserDefault::getInstance()->getBoolForKey("consent_dialog_shown", false);
    const Item items[] = {
        {"buy", "buy_coins.png", "Buy Coins"},
        {"more_apps", "more_apps.png", "More Apps"},
        {"sound", sound ? "sound_on.png" : "sound_off.png", sound ? "Sound Enabled" : "Sound Disabled"},
        {"rate", "rate_app.png", "Rate App"},
        {"help", "menu_help.png", "Help"},
        {"invite", "invite_friends.png", "Invite Friends"},
        {"share", "share.png", "Share"},
        {"daily_rewards", "daily_rewards.png", "Daily Rewards"},
        {"data_settings", "data_settings.png", "Data Settings"},
    };
    // Data Settings is left out by stopping one row short, so it must remain the last entry, and
    // both counts must change when a row is added.
    const int count = consent ? 9 : 8;
    for (int i = 0; i < count; ++i) {
        mosaic::ui::Layout* item = createMenuItem(items[i].name, items[i].icon, items[i].title);
        // Each row starts 0.11 of the list height below the one before. At 750 that is 82.5 for
        // rows 80 high, and the ninth starts at 90 from the bottom, so it still fits.
        item->setPosition(Vec2(5.0f, area.height * (1.0f - 0.11f * i)));
        itemsLayer->addChild(item);
    }

    // Beside the open menu: a tap there closes it.
    mosaic::ui::Layout* outside = mosaic::ui::Layout::create();
    outside->setContentSize(menuSize);
    // Anchored at its bottom right corner on the panel's left edge, so it covers a strip of the
    // menu's width beside the panel and slides along with it. Sharing the name close gives it the
    // same handling as the close button.
    outside->setAnchorPoint(Vec2(1.0f, 0.0f));
    outside->setPosition(Vec2(0.0f, 0.0f));
    outside->setTouchEnabled(true);
    outside->setName("close");
    outside->setClickCallback(click);
    menuPanel->addChild(outside);

    for (int i = 0; i < 6; ++i) {
        mosaic::Sprite* shadow = mosaic::Sprite::createWithSpriteFrameName("menu_shadow.png");
        // All the pieces use the same frame, so if one is missing the rest would be too; the menu
        // works without its shadow.
        if (!shadow) break;
        shadow->setAnchorPoint(Vec2(1.0f, 0.0f));
        shadow->setPosition(Vec2(2.0f, 400.0f * i));
        menuPanel->addChild(shadow);
    }
    return true;
}

// The children are named icon and title because handleClick looks them up by those names to update
// the sound row. A missing icon is logged and the row keeps its title and its click.
mosaic::ui::Layout* SideMenu::createMenuItem(const std::string& name, const std::string& icon,
                                            const std::string& title) {
    mosaic::ui::Layout* item = mosaic::ui::Layout::create();
    item->setContentSize(mosaic::Size(360.0f, 80.0f));
    item->setAnchorPoint(Vec2(0.0f, 1.0f));
    item->setTouchEnabled(true);
    item->setName(name);
    item->setClickCallback([this](mosaic::Ref* sender) { handleClick(sender); });

    if (mosaic::Sprite* picture = mosaic::Sprite::createWithSpriteFrameName(icon)) {
        picture->setPosition(Vec2(40.0f, 40.0f));
        picture->setName("icon");
        item->addChild(picture);
    } else {
        mosaic::log("SideMenu::createMenuItem error: the icon %s of %s is missing", icon.c_str(), name.c_str());
    }

    KLabel* label = KLabel::create(title, "GameSansHeavy.ttf", 30);
    label->setAnchorPoint(Vec2(0.0f, 0.5f));
    label->setPosition(Vec2(80.0f, 40.0f));
    label->setName("title");
    item->addChild(label);
    return item;
}

void SideMenu::handleClick(mosaic::Ref* sender) {
    auto* node = dynamic_cast<mosaic::Node*>(sender);
    if (!node) return;
    const std::string& name = node->getName();
    if (name == "sound") {
        const bool on = !game->isSoundEnabled();
        game->setSoundEnabled(on);
        // The row is updated in place and the menu stays open; a child that is not found is
        // skipped, and the setting has changed all the same.
        if (auto* title = dynamic_cast<KLabel*>(node->getChildByName("title"))) {
            title->setString(on ? "Sound Enabled" : "Sound Disabled");
        }
        if (auto* icon = dynamic_cast<mosaic::Sprite*>(node->getChildByName("icon"))) {
            icon->setSpriteFrame(on ? "sound_on.png" : "sound_off.png");
        }
        // After the switch: heard only when sound has just come on.
        game->playSound("sounds/Click.mp3");
        PCTrackEventAnalytics("soundToggle", "");
        return;
    }
    // Stored before hide, because onHide reads it only after the slide. The name close matches no
    // branch there, so it just closes the menu.
    chosenItem = name;
    hide();
}

void SideMenu::show() {
    // The slide is relative, so a second show would push the panel another menu width to the left.
    if (menuShown) return;
    game->playSound("sounds/SideBar_Open.mp3");
    scene->setEnabled(false);
    menuShown = true;
    menuPanel->runAction(mosaic::MoveBy::create(kSlideTime, Vec2(-kMenuWidth, 0.0f)));
    overlayLayer->runAction(mosaic::FadeTo::create(kSlideTime, kDimOpacity));
}

void SideMenu::hide() {
    // Guards the relative slide in the same way, and keeps closingStep from being scheduled twice.
    if (!menuShown) return;
    game->playSound("sounds/SideBar_Close.mp3");
    menuShown = false;
    // The panel returns to its parked place, then a pause of 0.1 seconds passes before closingStep
    // removes the menu.
    menuPanel->runAction(mosaic::Sequence::create(mosaic::MoveBy::create(kSlideTime, Vec2(kMenuWidth, 0.0f)),
                                                  mosaic::DelayTime::create(0.1f),
                                                  mosaic::CallFunc::create([this]() { closingStep(); })));
    overlayLayer->runAction(mosaic::FadeTo::create(kSlideTime, 0));
}

void SideMenu::closingStep() {
    // Kept alive through the removal, which drops the scene graph's
    // reference, and the routing after it.
    retain();
    // Enabled before onHide, since the chosen item may open another overlay that disables the
    // scene again; enabling it afterwards would undo that.
    scene->setEnabled(true);
    removeFromParentAndCleanup(true);
    onHide();
    release();
}

// Most choices go out as game events for others to act on, while invite and share call the
// platform directly. A name without a branch does nothing.
void SideMenu::onHide() {
    if (chosenItem == "rate") {
        game->sendCustomEvent(EVENT_RATE_APP);
    } else if (chosenItem == "buy") {
        game->sendCustomEvent(EVENT_SHOW_STORE);
    } else if (chosenItem == "daily_rewards") {
        game->sendCustomEvent(EVENT_DAILY_REWARDS_DIALOG);
    } else if (chosenItem == "more_apps") {
        game->sendCustomEvent(EVENT_MORE_APPS);
    } else if (chosenItem == "help") {
        game->sendCustomEvent(EVENT_HELP_DIALOG);
    } else if (chosenItem == "data_settings") {
        game->sendCustomEvent(EVENT_DATA_SETTINGS);
    } else if (chosenItem == "invite") {
        PCInviteFriends("MENU");
    } else if (chosenItem == "share") {
        PCShare("MENU_SHARE");
    }
}
