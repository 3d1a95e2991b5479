#include "game/MoreApps.h"

#include "core/Log.h"
#include "game/GameConstants.h"
#include "game/KGame.h"
#include "game/KScene.h"
#include "game/WebAddress.h"
#include "nodes/LayerColor.h"
#include "ui/WebView.h"

const char* const MoreApps::kPageHost = "https://apps.kestrova.example/";
const char* const MoreApps::kScheme = "mosaicjs";

std::string MoreApps::pageAddress() { return std::string(kPageHost) + "index1.html?app=" + APP_BUNDLE_ID; }

MoreApps* MoreApps::createMoreApps(KScene* scene) {
    auto* page = new MoreApps();
    return mosaic::autoreleaseIfInitialized(page, page->init(scene));
}

bool MoreApps::init(KScene* owner) {
    if (!Overlay::init(owner, MORE_APPS)) return false;
    webView = mosaic::experimental::ui::WebView::create();
    if (!webView) {
        mosaic::log("MoreApps::init error: the web view could not be made");
        return false;
    }
    webView->setPosition(mosaic::Vec2(0.5f * layerSize.width, 0.5f * layerSize.height));
    webView->setContentSize(layerSize);
    webView->setJavascriptInterfaceScheme(kScheme);
    webView->loadURL(pageAddress());
    webView->setOnJSCallback(
        [this](mosaic::experimental::ui::WebView*, const std::string& url) { handleJavascript(url); });
    webView->setScalesPageToFit(true);
    addChild(webView);
    return true;
}

void MoreApps::handleJavascript(const std::string& url) {
    // "mosaicjs:" is nine characters; anything shorter carries no request.
    const std::string prefix = std::string(kScheme) + ":";
    if (url.size() < prefix.size()) return;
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
    mosaic::LayerColor* dim = overlayLayer;
    // The last reference may go with the removal: nothing of this object is
    // touched after it.
    removeFromParentAndCleanup(true);
    dim->setOpacity(0);
}
