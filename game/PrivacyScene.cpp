/*
 * Builds the terms page or the ad-consent page from one shared layout and acts on the answers.
 * createScene stores which page is wanted before init runs, because init picks the page from that
 * flag. Both pages go through buildPage, and handleClick tells their buttons apart by node name.
 * Accepting the terms clears the scene and builds the consent page in its place. Either consent
 * answer is reported to the platform and ends in startGame, which drops the stacked scenes and
 * enters the game.
 */
#include "game/PrivacyScene.h"

#include <new>

#include "core/Director.h"
#include "core/Log.h"
#include "core/StringUtils.h"
#include "game/GameScene.h"
#include "game/KGame.h"
#include "game/StartScene.h"
#include "game/WebAddress.h"
#include "nodes/Label.h"
#include "nodes/LayerColor.h"
#include "platform/FileUtils.h"
#include "platform/UserDefault.h"
#include "proj.ios/PlatformCaller.h"
#include "renderer/Types.h"
#include "ui/ImageView.h"
#include "ui/WebView.h"

using mosaic::Vec2;

namespace {
// The local pages shown in the web views.
constexpr const char* kTermsPage = "pages/terms.html";
constexpr const char* kConsentPage = "pages/consent.html";

// Parameters for the analytics events as a small JSON object: a country code of DE gives
// {"userCountry": "DE"}.
std::string countryParameters() {
    return mosaic::StringUtils::format("{\"userCountry\": \"%s\"}", PCGetCountryCode());
}

// Links of the pages leave for the browser only when they are web addresses.
void openLink(const std::string& url) {
    if (isWebAddress(url)) {
        openInBrowser(url);
    } else {
        mosaic::log("PrivacyScene::openLink error: %s is not a web address; not opened", url.c_str());
    }
}

// The size passed is empty, so the long texts carry their own line breaks. centred only aligns the
// lines with one another; where the label sits is up to the caller. Null when the label cannot be
// made, and the callers then leave that text out.
mosaic::Label* makeLabel(const std::string& text, float size, const mosaic::Color3B& colour, bool centred) {
    mosaic::Label* label = mosaic::Label::createWithTrueTypeFont(text, "fonts/Roboto-Bold.ttf", size, mosaic::Size(),
                                                                 mosaic::TextHAlignment::LEFT,
                                                                 mosaic::TextVAlignment::TOP);
    if (!label) return nullptr;
    label->setColor(colour);
    if (centred) label->setHorizontalAlignment(mosaic::TextHAlignment::CENTER);
    return label;
}
}  // namespace

mosaic::Scene* PrivacyScene::createScene(bool adConsentOnly) {
    auto* privacy = new (std::nothrow) PrivacyScene();
    if (!privacy) return nullptr;
    // Has to be set before init, which reads it to choose the first page.
    privacy->adConsentOnly = adConsentOnly;
    if (!privacy->init()) {
        mosaic::log("PrivacyScene::createScene error: the scene could not be built");
        // Deleted directly because autorelease has not been called yet; after that call the pool
        // owns the scene and a delete would free it twice.
        delete privacy;
        return nullptr;
    }
    privacy->autorelease();
    mosaic::Scene* holder = mosaic::Scene::create();
    // The privacy scene is already autoreleased here, so a failed holder needs no clean-up of its
    // own.
    if (!holder) return nullptr;
    holder->addChild(privacy);
    return holder;
}

bool PrivacyScene::init() {
    if (!KScene::init()) return false;
    if (adConsentOnly) {
        showAdConsent();
    } else {
        showTermsAndConditions();
    }
    return true;
}

// Adds the page without clearing anything, so it suits a scene that has no page yet; showAdConsent
// is the one that replaces a page.
void PrivacyScene::showTermsAndConditions() { buildPage(false); }

void PrivacyScene::showAdConsent() {
    // The terms page may be on show, so everything goes before the consent page is added. This
    // includes the button whose click led here: the caller must not touch it afterwards.
    removeAllChildrenWithCleanup(true);
    // The base's layers went with the children; they are made again on demand.
    layer = nullptr;
    tutorialLayer = nullptr;
    overlayLayer = nullptr;
    adLayer = nullptr;
    buildPage(true);
    PCHideBannerAd();
}

// Heights are shares of the window height H plus fixed offsets, while x positions are fixed around
// a centre near 400. The bottom 0.11 H holds the buttons, with the legal text above it, then the
// web view, then the title. Children are added from back to front, so the white layer must come
// first or it would cover the rest.
void PrivacyScene::buildPage(bool consent) {
    const float H = mosaic::Director::getInstance()->getVisibleSize().height;
    auto* white = mosaic::LayerColor::createFilled(mosaic::Color4B(255, 255, 255, 255));
    addChild(white);

    // The title sits 65% of the way down a top strip of 0.1 H: for H = 1000 that is 1000 - 65 =
    // 935.
    const float titleY = H - 0.65f * 0.1f * H;
    if (mosaic::Label* title =
            makeLabel(consent ? "Ad Consent" : "Terms & Conditions", 66.0f, mosaic::Color3B(77, 77, 77), false)) {
        title->setPosition(Vec2(400.0f, titleY));
        addChild(title);
    }
    if (consent) {
        if (mosaic::Label* subtitle = makeLabel(
                "This app personalizes your advertising experience. Below is\na list of partners we use to provide "
                "relevant advertising messages.",
                23.0f, mosaic::Color3B(106, 106, 106), true)) {
            subtitle->setPosition(Vec2(400.0f, titleY - 70.0f));
            addChild(subtitle);
        }
    }

    auto* web = mosaic::experimental::ui::WebView::create();
    if (web) {
        // What is left between the heading and the legal text. For H = 1000 the terms view is 1000
        // - 100 - 110 - 130 - 80 = 580 high; the consent view gives up 70 more, the distance of
        // its subtitle below the title, and is 510 high.
        const float height = consent ? H - 0.1f * H - 70.0f - 0.11f * H - 130.0f - 80.0f
                                     : H - 0.1f * H - 0.11f * H - 130.0f - 80.0f;
        web->setContentSize(mosaic::Size(700.0f, height));
        // Anchored at the middle of its bottom edge, so y below is where the view starts. For H =
        // 1000 it starts at 280 and ends at 860 for the terms, or at 790 for the consent page.
        web->setAnchorPoint(Vec2(0.5f, 0.0f));
        web->setPosition(Vec2(410.0f, 0.11f * H + 170.0f));
        web->setScalesPageToFit(true);
        web->setBackgroundTransparent();
        web->setJavascriptInterfaceScheme("http");
        web->setOnJSCallback([](mosaic::experimental::ui::WebView*, const std::string& url) { openLink(url); });
        const char* name = consent ? kConsentPage : kTermsPage;
        const std::string page = mosaic::FileUtils::getInstance()->resolveFullPath(name);
        // A missing page leaves the web view empty, but the text and buttons are still built, so
        // the player can still answer.
        if (page.empty()) {
            mosaic::log("PrivacyScene::buildPage error: the page %s is missing", name);
        } else {
            // Captured by value in the handler below, which is called long after this function has
            // returned.
            const std::string address = "file://" + page;
            // The interface scheme catches plain http links only; every other
            // navigation but the page's own load is a link as well, and leaves
            // for the browser instead of loading inside the page.
            web->setOnShouldStartLoading([address](mosaic::experimental::ui::WebView*, const std::string& url) {
                // True lets the view go on loading. The page's own address has to pass here, or
                // the page itself would be refused and treated as a link.
                if (isSameAddress(url, address)) return true;
                openLink(url);
                return false;
            });
            // Loaded last, once both link handlers are in place, so that they already apply to
            // this first load.
            web->loadURL(address);
        }
        addChild(web);
    }

    const char* text = consent
                           ? "By agreeing below, you are consenting to allow us to share your data\nwith our "
                             "advertising partners in order to provide you with personalized\nadvertisements. I "
                             "understand that I can withdraw my consent at any\ntime from within the Data Settings of "
                             "the game."
                           : "We want you to know how our service works and why we need your\nregistration details. "
                             "If you do not comply with these new terms we\nunfortunately cannot allow you to play "
                             "the game. By agreeing,you\nconfirm you are over the age of 16 and accept our Terms of "
                             "Use.";
    if (mosaic::Label* label = makeLabel(text, 23.0f, mosaic::Color3B(106, 106, 106), true)) {
        label->setPosition(Vec2(400.0f, 0.11f * H + 57.2f));
        addChild(label);
    }

    auto click = [this](mosaic::Ref* sender) { handleClick(sender); };
    // Half of the 0.11 H bottom strip, so the buttons are centred in it: 55 for H = 1000.
    const float buttonY = 0.5f * 0.11f * H;
    auto* decline = mosaic::ui::ImageView::createWithImage("decline.png", mosaic::ui::TextureSource::spriteFrame);
    // These names are what handleClick compares. The terms_ prefix keeps the two pages' answers
    // apart, so a rename must be made in both places.
    decline->setName(consent ? "decline" : "terms_decline");
    decline->setPosition(Vec2(220.0f, buttonY));
    decline->setTouchEnabled(true);
    decline->setClickCallback(click);
    addChild(decline);
    auto* accept = mosaic::ui::ImageView::createWithImage("rounded_accept.png", mosaic::ui::TextureSource::spriteFrame);
    accept->setName(consent ? "accept" : "terms_accept");
    accept->setPosition(Vec2(580.0f, buttonY));
    accept->setTouchEnabled(true);
    accept->setClickCallback(click);
    addChild(accept);
}

// Shared by all four buttons; a sender that is not a node, or has another name, is ignored.
void PrivacyScene::handleClick(mosaic::Ref* sender) {
    auto* node = dynamic_cast<mosaic::Node*>(sender);
    if (!node) return;
    const std::string name = node->getName();
    if (name == "terms_accept") {
        game->playSound("sounds/Click.mp3");
        // The terms are not marked as answered here: show_terms is cleared only in startGame, so
        // leaving the app on the consent page does not clear it.
        game->saveData();
        // Removes the clicked button from the scene, so neither sender nor node may be used after
        // this call.
        showAdConsent();
        PCTrackEventAnalytics("termsAndConditionsAccepted", countryParameters());
    } else if (name == "terms_decline") {
        game->playSound("sounds/Click.mp3");
        PCTrackEventAnalytics("termsAndConditionsDecline", countryParameters());
        // Declining only shows the alert; the terms page stays up and can still be accepted.
        mosaic::showAlertBox(
            "If you do not comply with these new terms, we unfortunately cannot allow you to play the game.", "");
    } else if (name == "accept" || name == "decline") {
        // Both answers lead into the game; they differ only in the value given to the platform (1
        // or 0) and in the event tracked.
        const bool given = name == "accept";
        PCNotifyConsent(given ? 1 : 0);
        PCTrackEventAnalytics(given ? "adConsentAccepted" : "adConsentDeclined", countryParameters());
        startGame();
    }
}

void PrivacyScene::startGame() {
    game->playSound("sounds/Click.mp3");
    auto* defaults = mosaic::UserDefault::getInstance();
    // Cleared before saveData, so the new value is already in place when the game saves.
    defaults->setBoolForKey("show_terms", false);
    game->saveData();
    mosaic::Scene* next = nullptr;
    // A stored account goes straight to the game scene; an empty or absent one goes to the start
    // scene.
    if (!defaults->getStringForKey("user_account", "").empty()) {
        next = GameScene::createScene(-1);
    } else {
        next = StartScene::createScene();
    }
    // Without a next scene the stack is left alone and the consent page stays on show, although
    // show_terms has already been cleared.
    if (!next) return;
    // A consent request pushed the terms over the scene on show: the game
    // starts again from the next scene alone, with nothing left under it.
    mosaic::Director* director = mosaic::Director::getInstance();
    // The order matters. With A, B and this scene stacked, popping leaves A, and replacing A
    // leaves just the next scene. Replacing first would put the next scene on top, and the pop
    // would then throw it away.
    director->popToRootScene();
    director->replaceScene(next);
}
