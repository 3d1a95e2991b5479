/*
 * Builds a card from the texts, icon name and link in the user defaults, slides it over a scene
 * and follows the link once the card is gone. init lays the card out at y -400 and reports it to
 * analytics; show switches the scene's input off and raises it. A tap stores the sender's name and
 * calls hide, whose slide ends in closingStep. That gives input back, removes the popup and runs
 * onHide, where the stored name decides whether the link is followed.
 */
#include "game/KMessagePopup.h"

#include <cstdio>

#include "core/ActionInstant.h"
#include "core/ActionInterval.h"
#include "core/Director.h"
#include "core/Log.h"
#include "game/JsonText.h"
#include "game/KGame.h"
#include "game/KLabel.h"
#include "game/KScene.h"
#include "game/WebAddress.h"
#include "kit/PathNames.h"
#include "nodes/LayerColor.h"
#include "platform/FileUtils.h"
#include "platform/UserDefault.h"
#include "proj.ios/PlatformCaller.h"
#include "proj.ios/PlatformHandlers.h"
#include "renderer/Sprite.h"
#include "ui/ImageView.h"
#include "ui/Scale9Sprite.h"

using mosaic::Vec2;

namespace {

// The texts come from outside and can be of any length; they are kept on
// the card. The title's box is centred on its line at y 195: between the
// button's top (132) and the close button's bottom (248) it holds two lines
// at full size.
constexpr float kTitleHeight = 104.0f;
// fitInside shrinks in steps of 2, so the title can go from 40 through seven smaller sizes to
// exactly 26 before it is cut.
constexpr float kSmallestTitleSize = 26.0f;
// The caption keeps this far inside the button's edges.
constexpr float kCaptionInset = 16.0f;
constexpr float kSmallestCaptionSize = 28.0f;

// The length test comes first because the subtraction is unsigned: for "a" and ".png", 1 - 4 would
// wrap to a huge offset and compare would throw.
bool endsWith(const std::string& text, const std::string& ending) {
    return text.size() >= ending.size() && text.compare(text.size() - ending.size(), ending.size(), ending) == 0;
}

// The parameters text of the two popup events, the link escaped.
std::string linkParameters(const char* linkKey, const char* timeKey, const std::string& link) {
    // Only the values are escaped, so the keys must be plain text.
    return std::string("{\"") + linkKey + "\":\"" + jsonEscape(link) + "\",\"" + timeKey + "\":\"" +
           jsonEscape(PCGetTimeStamp()) + "\"}";
}

}  // namespace

bool KMessagePopup::isAcceptableIconName(const std::string& name) {
    return kit::isPlainFileName(name) &&
           (endsWith(name, ".png") || endsWith(name, ".webp") || endsWith(name, ".jpg"));
}

// Null when init fails, so the caller must test the result. A failed popup is deleted directly
// because it is not yet in the autorelease pool.
KMessagePopup* KMessagePopup::createMessagePopup(KScene* scene) {
    auto* popup = new KMessagePopup();
    if (!popup->init(scene)) {
        delete popup;
        return nullptr;
    }
    popup->autorelease();
    return popup;
}

bool KMessagePopup::init(KScene* owner) {
    if (!Overlay::init(owner, MESSAGE_POPUP)) return false;
    auto* defaults = mosaic::UserDefault::getInstance();
    auto click = [this](mosaic::Ref* sender) { handleClick(sender); };

    card = mosaic::ui::Scale9Sprite::createWithFile("message_popup_rect.png");
    auto* close = mosaic::ui::ImageView::createWithImage("message_popup_close.png");
    auto* button = mosaic::ui::ImageView::createWithImage("message_popup_btn.png");
    if (!card || !close || !button) {
        mosaic::log("KMessagePopup::init error: the popup's art (message_popup_*.png) is missing");
        return false;
    }
    card->setColor(mosaic::Color3B(37, 143, 217));
    card->resizeTo(mosaic::Size(780.0f, 320.0f));
    // Start of the slide: show adds 770, bringing the card to y 370, and hide takes the same 770
    // away. Change the three together.
    card->setPosition(Vec2(400.0f, -400.0f));
    addChild(card);

    // Gets no name here, unlike the button, so a tap on it closes the card without following the
    // link.
    close->setPosition(Vec2(727.0f, 272.0f));
    close->setScale(0.6f);
    close->setTouchEnabled(true);
    close->setClickCallback(click);
    card->addChild(close);

    const std::string iconName = defaults->getStringForKey("cmImageLink", "");
    if (!iconName.empty()) {
        if (!isAcceptableIconName(iconName)) {
            mosaic::log("KMessagePopup::init error: the icon name is not a plain image file name; no icon shown");
        } else if (mosaic::FileUtils::getInstance()->isFileExist("popup_icons/" + iconName)) {
            icon = mosaic::Sprite::create("popup_icons/" + iconName);
        }
    }
    // Null when the name is empty or refused, or the file is missing or fails to load; the title
    // then takes the wider, centred box.
    if (icon) {
        icon->setPosition(Vec2(150.0f, 160.0f));
        icon->setScale(1.5f * mosaic::Director::getInstance()->getContentScaleFactor());
        card->addChild(icon);
    }

    const std::string link = defaults->getStringForKey("cmButtonLink", "");
    // Sent when the popup is built, not when show runs, and after the art check, so missing art
    // reports nothing.
    PCTrackEventAnalytics("cmShown", linkParameters("cmDeepLinkShown", "cmShownTimestamp", link));

    titleLabel = KLabel::create(defaults->getStringForKey("cmTitleText", ""), "GameSansHeavy.ttf", 40);
    // The title's box spans x 245 to 755 beside the icon, or 65 to 715 centred on the 780 wide
    // card.
    if (icon) {
        titleLabel->setPosition(Vec2(500.0f, 195.0f));
        titleLabel->setAlignment(mosaic::TextHAlignment::LEFT, mosaic::TextVAlignment::CENTER);
        titleLabel->fitInside(mosaic::Size(510.0f, kTitleHeight), kSmallestTitleSize);
    } else {
        titleLabel->setPosition(Vec2(390.0f, 195.0f));
        titleLabel->setAlignment(mosaic::TextHAlignment::CENTER, mosaic::TextVAlignment::CENTER);
        titleLabel->fitInside(mosaic::Size(650.0f, kTitleHeight), kSmallestTitleSize);
    }
    card->addChild(titleLabel);

    button->setColor(mosaic::Color3B(130, 186, 61));
    button->setPosition(Vec2(titleLabel->getPosition().x, 84.0f));
    // onHide compares the stored name with this text; the two must stay equal.
    button->setName("click");
    button->setTouchEnabled(true);
    button->setClickCallback(click);
    card->addChild(button);

    buttonLabel = KLabel::create(defaults->getStringForKey("cmButtonText", ""), "GameSansHeavy.ttf", 42);
    buttonLabel->setPosition(button->getPosition());
    const mosaic::Size face = button->getContentSize();
    buttonLabel->fitInside(mosaic::Size(face.width - 2.0f * kCaptionInset, face.height - 2.0f * kCaptionInset),
                           kSmallestCaptionSize);
    card->addChild(buttonLabel);
    return true;
}

// A sender that is not a node gives an empty name, which just closes the card.
void KMessagePopup::handleClick(mosaic::Ref* sender) {
    auto* node = dynamic_cast<mosaic::Node*>(sender);
    clickedName = node ? node->getName() : std::string();
    hide();
}

void KMessagePopup::show() {
    if (popupShown) return;
    game->playSound("sounds/SideBar_Open.mp3");
    scene->setEnabled(false);
    popupShown = true;
    card->runAction(mosaic::Sequence::create(mosaic::DelayTime::create(0.05f),
                                             mosaic::MoveBy::create(0.25f, Vec2(0.0f, 770.0f))));
    overlayLayer->runAction(mosaic::FadeTo::create(0.4f, kDimOpacity));
}

// The scene's back key also ends here without storing a name. Calls during the slide do nothing,
// so closingStep is queued once per showing.
void KMessagePopup::hide() {
    if (!popupShown) return;
    game->playSound("sounds/SideBar_Close.mp3");
    popupShown = false;
    card->runAction(mosaic::Sequence::create(mosaic::MoveBy::create(0.25f, Vec2(0.0f, -770.0f)),
                                             mosaic::DelayTime::create(0.05f),
                                             mosaic::CallFunc::create([this]() { closingStep(); })));
    overlayLayer->runAction(mosaic::FadeTo::create(0.4f, 0));
}

// Removal can drop the last reference, so the popup holds itself until onHide has used its fields.
// Input returns before onHide: if a deep link switches it off again, that stays in force.
void KMessagePopup::closingStep() {
    retain();
    scene->setEnabled(true);
    removeFromParentAndCleanup(true);
    onHide();
    release();
}

// The link is read afresh, so a value changed while the card was up is the one reported and
// opened.
void KMessagePopup::onHide() {
    if (clickedName != "click") return;
    const std::string link = mosaic::UserDefault::getInstance()->getStringForKey("cmButtonLink", "");
    PCTrackEventAnalytics("cmButtonClick", linkParameters("cmDeepLinkClicked", "cmClickTimestamp", link));
    if (isWebAddress(link)) {
        openInBrowser(link);
    } else {
        handleAnalyticsDeepLink(link);
    }
}
