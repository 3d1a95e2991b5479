/*
 * Builds a full-screen overlay with a title bar on top and a web view filling the rest, and turns
 * the page's requests into actions of the game. init lays out both parts and starts loading the
 * address from pageAddress; a missing page or a failed load ends in showFailure, which puts a
 * message in the page's place. Clicks and the page's own "back" request meet in hide, which
 * removes the overlay. The base class's show and hide act on dialogs alone, so this class has its
 * own pair, guarded by pageShown and without animation.
 */
#include "game/MoreApps.h"

#include <algorithm>

#include "core/Log.h"
#include "game/GameConstants.h"
#include "game/KGame.h"
#include "game/KLabel.h"
#include "game/KScene.h"
#include "game/NavBar.h"
#include "game/WebAddress.h"
#include "nodes/LayerColor.h"
#include "platform/FileUtils.h"
#include "ui/ImageView.h"
#include "ui/WebView.h"

using mosaic::Vec2;

const char* const MoreApps::kPageHost = "pages/";
const char* const MoreApps::kScheme = "mosaicjs";

std::string MoreApps::pageAddress() {
    const std::string page = std::string(kPageHost) + "index1.html";
    std::string address = page;
    if (!isWebAddress(page)) {
        const std::string file = mosaic::FileUtils::getInstance()->resolveFullPath(page);
        if (file.empty()) return "";
        address = "file://" + file;
    }
    return address + "?app=" + APP_BUNDLE_ID;
}

MoreApps* MoreApps::createMoreApps(KScene* scene) {
    auto* page = new MoreApps();
    return mosaic::autoreleaseIfInitialized(page, page->init(scene));
}

// The base init must come first: it attaches the overlay to the scene's overlay layer and sets
// layerSize, from which everything below is measured.
bool MoreApps::init(KScene* owner) {
    if (!Overlay::init(owner, MORE_APPS)) return false;
    auto click = [this](mosaic::Ref* sender) { handleClick(sender); };

    // The bar stays the game's own drawing, above the page's window, so the
    // way back shows whatever the page does.
    const float H = layerSize.height;
    const float barHeight = NavBar::barHeight(H, KGame::screenHeightTypeFor(layerSize.width, H));
    bar = mosaic::LayerColor::createFilledSized(mosaic::Color4B(36, 36, 36, 255), layerSize.width, barHeight);
    bar->setPosition(Vec2(0.0f, H - barHeight));
    addChild(bar);
    if (KLabel* title = KLabel::create("More Apps", "GameSansBlack.ttf", 40.0f)) {
        title->setPosition(Vec2(0.5f * layerSize.width, 0.5f * barHeight));
        bar->addChild(title);
    }
    if (auto* close = mosaic::ui::ImageView::createWithImage("dialog_close.png")) {
        close->setName("close");
        // The lower limit of 1 keeps the division below defined for an image of no height. The
        // button takes at most 0.8 of the bar and is never enlarged: in a bar of 100, an image 160
        // high is scaled to 0.5, and one 60 high stays at 1.
        const float side = std::max(close->getContentSize().height, 1.0f);
        close->setScale(std::min(1.0f, 0.8f * barHeight / side));
        close->setPosition(Vec2(layerSize.width - 0.6f * barHeight, 0.5f * barHeight));
        close->setTouchEnabled(true);
        close->setClickCallback(click);
        bar->addChild(close);
    }

    webView = mosaic::experimental::ui::WebView::create();
    if (!webView) {
        mosaic::log("MoreApps::init error: the web view could not be made");
        return false;
    }
    // The page gets what the bar leaves: at a height of 1000 with a bar of 100, the lower 900.
    const mosaic::Size pageSize(layerSize.width, H - barHeight);
    // Under the page, and under the message when the page does not come.
    addChild(mosaic::LayerColor::createFilledSized(mosaic::Color4B(18, 18, 18, 255), pageSize.width,
                                                   pageSize.height));
    webView->setPosition(Vec2(0.5f * pageSize.width, 0.5f * pageSize.height));
    webView->setContentSize(pageSize);
    // The scheme and both callbacks are set before loadURL, so a request or a failure that comes
    // early still finds its handler.
    webView->setJavascriptInterfaceScheme(kScheme);
    webView->setOnJSCallback(
        [this](mosaic::experimental::ui::WebView*, const std::string& url) { handleJavascript(url); });
    webView->setOnDidFailLoading([this](mosaic::experimental::ui::WebView*, const std::string& url) {
        mosaic::log("MoreApps: the page %s could not be loaded", url.c_str());
        showFailure();
    });
    webView->setScalesPageToFit(true);
    addChild(webView);
    const std::string address = pageAddress();
    // A missing page does not fail init: the overlay still opens, with the message and a way back.
    if (address.empty()) {
        mosaic::log("MoreApps::init error: the page %sindex1.html is missing", kPageHost);
        showFailure();
    } else {
        webView->loadURL(address);
    }
    return true;
}

// Can be reached from init and from the web view's failure callback; once the label exists,
// further calls do nothing. The web view is hidden rather than removed, as it may be the one
// calling and handleJavascript still uses it.
void MoreApps::showFailure() {
    if (failureLabel) return;
    webView->setVisible(false);
    // The middle of the page area, not of the screen. With a page 900 high it is 450, which puts
    // the message at 530 and the button at 390.
    const float centreY = 0.5f * webView->getContentSize().height;
    failureLabel = KLabel::create(kFailureText, "GameSansHeavy.ttf", 40.0f);
    if (failureLabel) {
        failureLabel->setPosition(Vec2(0.5f * layerSize.width, centreY + 80.0f));
        addChild(failureLabel);
    }
    if (auto* back = mosaic::ui::ImageView::createWithImage("message_popup_btn.png")) {
        back->setName("back");
        back->setColor(mosaic::Color3B(130, 186, 61));
        back->setPosition(Vec2(0.5f * layerSize.width, centreY - 60.0f));
        back->setTouchEnabled(true);
        back->setClickCallback([this](mosaic::Ref* sender) { handleClick(sender); });
        addChild(back);
        if (KLabel* caption = KLabel::create("Back", "GameSansHeavy.ttf", 42.0f)) {
            // The caption is a child of the overlay, not of the button, so it can take the
            // button's position as it is and stays clear of the button's green tint.
            caption->setPosition(back->getPosition());
            addChild(caption);
        }
    }
}

// Tells the buttons apart by name, so the names given in init and showFailure must match these. A
// sender that is not a node is ignored.
void MoreApps::handleClick(mosaic::Ref* sender) {
    auto* node = dynamic_cast<mosaic::Node*>(sender);
    if (node && (node->getName() == "close" || node->getName() == "back")) hide();
}

void MoreApps::handleJavascript(const std::string& url) {
    // "mosaicjs:" is nine characters; anything shorter carries no request.
    const std::string prefix = std::string(kScheme) + ":";
    if (url.size() < prefix.size()) return;
    // What follows the prefix is the request: "mosaicjs:back" leaves "back". That word is tested
    // first, and anything else must pass isWebAddress to reach the browser.
    const std::string rest = url.substr(prefix.size());
    if (rest == "back") {
        // Called from inside the web view: both stay alive until the frame's
        // autorelease pool drains, after the callback has returned.
        retain();
        webView->retain();
        webView->autorelease();
        autorelease();
        hide();
    } else if (isWebAddress(rest)) {
        openInBrowser(rest);
    } else {
        mosaic::log("MoreApps::handleJavascript error: only http and https addresses are opened");
    }
}

// The scene stays disabled from here until hide enables it again, so the two must stay paired;
// pageShown keeps a repeated call from playing the sound twice.
void MoreApps::show() {
    if (pageShown) return;
    game->playSound("sounds/SideBar_Open.mp3");
    scene->setEnabled(false);
    pageShown = true;
    overlayLayer->setOpacity(kDimOpacity);
}

void MoreApps::hide() {
    if (!pageShown) return;
    game->playSound("sounds/SideBar_Close.mp3");
    pageShown = false;
    scene->setEnabled(true);
    // Copied to a local because the dimming layer outlives this object, while the member can't be
    // read once the removal has freed it.
    mosaic::LayerColor* dim = overlayLayer;
    // The last reference may go with the removal: nothing of this object is
    // touched after it.
    removeFromParentAndCleanup(true);
    dim->setOpacity(0);
}
