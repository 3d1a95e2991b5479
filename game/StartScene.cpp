/*
 * Runs the opening of the game: a red splash with turning gears, two seconds later the launch
 * work, then a hand-over to the terms scene, to play, or to the welcome screen built inside this
 * same scene. init() schedules loadingStep() while the splash flag is unset; with the flag set it
 * goes straight to the welcome screen. loadingStep() finishes its bookkeeping and preloads before
 * it picks a route, because a route may replace this scene. A tap on the guest button and a login
 * event both end in playRoute().
 */
#include "game/StartScene.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <random>

#include "audio/AudioEngine.h"
#include "core/ActionInterval.h"
#include "core/Director.h"
#include "core/Log.h"
#include "core/RandomEngine.h"
#include "core/StringUtils.h"
#include "game/GameCompletedScene.h"
#include "game/DailyRewardsDialog.h"
#include "game/GameConstants.h"
#include "game/GameScene.h"
#include "game/KGame.h"
#include "game/KLabel.h"
#include "game/LevelHelper.h"
#include "game/PrivacyScene.h"
#include "game/WebAddress.h"
#include "nodes/LayerColor.h"
#include "platform/UserDefault.h"
#include "proj.ios/PlatformCaller.h"
#include "renderer/Sprite.h"
#include "renderer/SpriteFrameCache.h"
#include "renderer/TextureCache.h"
#include "renderer/Types.h"
#include "ui/ImageView.h"
#include "ui/Layout.h"

using mosaic::Vec2;

namespace {
// Where the welcome screen's two links lead.
constexpr const char* kPrivacyPolicyUrl = "https://vantorel.example/privacy";
constexpr const char* kLicenseUrl = "https://vantorel.example/license";

// Colours both the background and the gears in init(), so the gears match what lies behind the
// logo.
const mosaic::Color3B kSplashRed(224, 12, 12);

const char* const kPreloadImages[] = {
    "sku1.png",          "sku2.png",           "sku3.png",          "sku4.png",           "sku5.png",
    "dialog_close.png",  "dialog.png",         "emoji_placeholder.png", "rate_button.png", "star_fade.png",
    "star.png",          "expose_dialog.png",  "remove_dialog.png", "solve_dialog.png",   "yac_text.png",
    "sunburst.png",      "claim_coins_button.png", "claim_coins.png", "use_coins.png",    "watch_video_hint.png",
    "message_popup_btn.png", "message_popup_close.png", "message_popup_rect.png"};
// Base names: loadingStep() adds ".plist" and ".png", so a sheet needs both files under the same
// name.
const char* const kPreloadSheets[] = {"game", "nav", "menu", "consent", "daily_rewards"};
const char* const kPreloadSounds[] = {
    "sounds/Correct.mp3",      "sounds/LettersAppear.mp3",    "sounds/BuyItem.mp3",
    "sounds/Guess_Window_Appear.mp3", "sounds/Power_RemoveLetters.mp3", "sounds/Power_ExposeLetter.mp3",
    "sounds/Incorrect.mp3",    "sounds/CoinFly.mp3",          "sounds/Window_Disappear.mp3",
    "sounds/Letter_Add.mp3",   "sounds/Letter_Remove.mp3",    "sounds/Click.mp3",
    "sounds/SideBar_Close.mp3", "sounds/SideBar_Open.mp3",    "sounds/CoinFly.mp3",
    "sounds/Coin_Plus.mp3"};
}  // namespace

// Handed out by reference so that init() can both read and set it; the static outlives the scenes
// that share it.
bool& StartScene::splashShownFlag() {
    static bool shown = false;
    return shown;
}

// Starts from nine tenths of the window height. Above 1100 the panel grows by 0.8 of the excess,
// up to 1300, at full scale; otherwise it keeps its 1100 layout and is shrunk to fit. A height of
// 1280 gives 1152, so 1100 + 52 * 0.8 = 1141.6 at scale 1; a height of 1000 gives 900, so 1100 at
// about 0.818. The cap is reached at a height of 1500.
StartScene::PanelLayout StartScene::panelLayoutFor(float h) {
    const float a = 0.9f * h;
    if (a > 1100.0f) return {std::min(1100.0f + (a - 1100.0f) * 0.8f, 1300.0f), 1.0f};
    return {1100.0f, a / 1100.0f};
}

// Returns null when memory runs out or init() fails. The failed scene is deleted by hand because
// it has not yet been given to autorelease().
StartScene* StartScene::createScene() {
    auto* scene = new (std::nothrow) StartScene();
    if (!scene) return nullptr;
    if (!scene->init()) {
        mosaic::log("StartScene::createScene error: the scene could not be built");
        delete scene;
        return nullptr;
    }
    scene->autorelease();
    return scene;
}

StartScene::~StartScene() = default;

bool StartScene::init() {
    // layer and screenSize come from the base class, so its init() has to run before either is
    // used.
    if (!KScene::init()) return false;
    layer->setColor(kSplashRed);
    // Must precede the sprites below, which look their pictures up by frame name.
    mosaic::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("splash-screen.plist", "splash-screen.png");

    const float w = screenSize.width;
    const float h = screenSize.height;
    mosaic::Sprite* logo = mosaic::Sprite::createWithSpriteFrameName("kestrova.png");
    mosaic::Sprite* brain = mosaic::Sprite::createWithSpriteFrameName("brain.png");
    // Both are needed or neither is shown: the brain is placed by the logo's height, and the gears
    // are children of the brain.
    if (logo && brain) {
        logo->setPosition(Vec2(0.5f * w, 0.5f * h));
        layer->addChild(logo);
        // One and a half logo heights above the middle, cut to a whole number: a window height of
        // 1280 and a logo 101 high give 640 + 151.5, so 791.
        brain->setPosition(
            Vec2(0.5f * w, std::trunc(0.5f * h + 1.5f * logo->getContentSize().height)));
        layer->addChild(brain);
        const mosaic::Size b = brain->getContentSize();
        // Positions are fractions of the brain's own size, since the gears are added to it. The
        // period is the time for one 45 degree step, so a full turn takes the big gear 8 seconds
        // and the small one 6.4.
        const struct {
            const char* frame;
            Vec2 at;
            float period;
        } gears[] = {{"big-gear.png", Vec2(0.75f * b.width, 0.3f * b.height), 1.0f},
                     {"small-gear.png", Vec2(0.65f * b.width, 0.625f * b.height), 0.8f}};
        for (const auto& g : gears) {
            mosaic::Sprite* gear = mosaic::Sprite::createWithSpriteFrameName(g.frame);
            if (!gear) continue;
            gear->setColor(kSplashRed);
            gear->setPosition(g.at);
            gear->runAction(mosaic::RepeatForever::create(mosaic::RotateBy::create(g.period, 45.0f)));
            brain->addChild(gear);
        }
    } else {
        mosaic::log("StartScene::init error: the splash sheet is not loaded; the splash stays plain");
    }

    if (splashShownFlag()) {
        showWelcomeScreen();
        return true;
    }
    // Set before the wait, so a second start scene made during these two seconds does not schedule
    // the launch work again.
    splashShownFlag() = true;
    // The delay lets the splash reach the screen before the image loads in loadingStep() hold up
    // the main thread.
    scheduleOnce([this](float) { loadingStep(); }, 2.0f, "loading");
    return true;
}

void StartScene::loadingStep() {
    // 0 stands for "no cohort yet", which is why the draw starts at 1. Later launches that find
    // the stored number skip both the draw and the newPlayer event.
    if (userDefault->getIntegerForKey("cohortNumber", 0) == 0) {
        std::uniform_int_distribution<int> draw(1, 10);
        const int cohort = draw(mosaic::RandomEngine::shared());
        userDefault->setIntegerForKey("cohortNumber", cohort);
        game->saveData();
        PCTrackEventAnalytics("newPlayer", mosaic::StringUtils::format("{\"cohortNumber\":%d, \"userCountry\": \"%s\"}",
                                                                       cohort, PCGetCountryCode()));
    }
    PCEngagementWithDecisionPoint("AppLaunch",
                                  mosaic::StringUtils::format("{\"coinBalance\":%d, \"questionNumber\": %d}",
                                                              game->getCoins(), LevelHelper::getInstance()->getPos()));

    DailyRewardsDialog::start();

    // The routing never waits on these: a failed preload is logged and the
    // screens that need it load (or fall back) on their own.
    mosaic::TextureCache* textures = mosaic::Director::getInstance()->getTextureCache();
    for (const char* image : kPreloadImages) {
        if (!textures->addImage(image)) mosaic::log("StartScene::preload error: the image %s could not be loaded", image);
    }
    mosaic::SpriteFrameCache* frames = mosaic::SpriteFrameCache::getInstance();
    for (const char* sheet : kPreloadSheets) {
        const std::string name(sheet);
        // The launch's bundle check has loaded the game and nav sheets.
        if (frames->isSpriteFramesWithFileLoaded(name + ".plist")) continue;
        frames->addSpriteFramesWithFile(name + ".plist", name + ".png");
    }
    for (const char* sound : kPreloadSounds) {
        const std::string file(sound);
        // The callback holds its own copy of the name, because it may run after this turn of the
        // loop has ended.
        mosaic::experimental::AudioEngine::preload(file, [file](bool ok) {
            if (!ok) mosaic::log("StartScene::preload error: the sound %s could not be loaded", file.c_str());
        });
    }

    // Has to come before the routing: the terms branch returns early, and a message placed after
    // it would be missed on that route.
    tellOfUnreadableSave();

    // A launch routed to the terms scene still ends the start flow, so that
    // a later consent request pushes the terms scene itself.
    if (game->consentPromptPending == 1 || userDefault->getBoolForKey("show_terms", false)) {
        // The terms scene opened here answers the pending request; left at 1, the flag would still
        // read as waiting.
        game->consentPromptPending = 0;
        game->startFlowDone = 1;
        if (mosaic::Scene* terms = PrivacyScene::createScene(false)) {
            mosaic::Director::getInstance()->replaceScene(terms);
        }
        return;
    }
    game->startFlowDone = 1;
    // A stored account goes through the same event handler as a fresh login, so both reach play by
    // one path; without an account the player chooses on the welcome screen.
    if (userDefault->getStringForKey("user_account", "").empty()) {
        showWelcomeScreen();
    } else {
        onNewCustomEvent(EVENT_USER_LOGIN);
    }
}

void StartScene::tellOfUnreadableSave() {
    // The store was damaged and the game started afresh: without a word the
    // player would take it for a first launch, the copy for lost. The word
    // stays owed, even past a run that ended before the first screen, until
    // it is told; the debt is paid before the message shows, so a run ended
    // after it never tells it again.
    const std::string copy = userDefault->getSetAsidePath();
    if (copy.empty()) return;
    // The path was copied above, so the log line and the message can still name it whatever this
    // call clears.
    userDefault->setAsideTold();
    mosaic::log("StartScene: the saved game could not be read; the player is told that a copy was kept at %s",
                copy.c_str());
    const std::string message = "Your saved game could not be read. A copy was kept at " + copy + ".";
    mosaic::showAlertBox(message.c_str(), APP_NAME.c_str());
}

// Positions count from zero: with 300 questions, 299 still opens the game and 300 opens the
// completed scene. If no scene could be made, the current one stays.
void StartScene::playRoute() {
    LevelHelper* levels = LevelHelper::getInstance();
    mosaic::Scene* next = nullptr;
    if (levels->getPos() < levels->getTotalQuestions()) {
        next = GameScene::createScene(-1);
    } else {
        next = GameCompletedScene::createScene();
    }
    if (next) mosaic::Director::getInstance()->replaceScene(next);
}

// Events other than the login are ignored here. loadingStep() also calls this directly, without an
// event being sent.
void StartScene::onNewCustomEvent(std::string event) {
    if (event == EVENT_USER_LOGIN) playRoute();
}

void StartScene::onBackButtonPressed() {
    game->playSound("sounds/Click.mp3");
    mosaic::Director::getInstance()->requestEnd();
}

// Builds the panel in a layout 800 wide, with heights given as fractions of P so that the parts
// spread out as the panel grows. The welcome sheet is loaded first because the buttons and the
// disclaimer are found by frame name.
void StartScene::showWelcomeScreen() {
    layer->setColor(mosaic::Color3B(18, 18, 18));
    mosaic::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("welcome.plist", "welcome.png");
    const float h = screenSize.height;
    const PanelLayout panel = panelLayoutFor(h);
    const float P = panel.height;
    // The cleanup also stops the gears' endless actions. A panel from an earlier call goes too, so
    // welcomePanel must be assigned anew right after.
    layer->removeAllChildrenWithCleanup(true);

    welcomePanel = mosaic::LayerColor::createFilledSized(mosaic::Color4B(18, 18, 18, 255), 800.0f, P);
    welcomePanel->setOriginPositioning(false);
    // With the anchor in the middle, a panel scaled down for a low window shrinks evenly around
    // the centre of the screen.
    welcomePanel->setAnchorPoint(Vec2(0.5f, 0.5f));
    welcomePanel->setScale(panel.scale);
    welcomePanel->setPosition(Vec2(400.0f, 0.5f * h));
    layer->addChild(welcomePanel);

    if (KLabel* title = KLabel::create("Vantorel", "GameSansBlack.ttf", 68.0f)) {
        title->setLineSpacing(-16.0f);
        title->setPosition(Vec2(400.0f, 0.93f * P));
        welcomePanel->addChild(title);
    }
    if (mosaic::Sprite* logo = mosaic::Sprite::create("logo.png")) {
        logo->setPosition(Vec2(400.0f, 0.66f * P));
        welcomePanel->addChild(logo);
    }
    // Holds a bare pointer to the scene, so the views that use it must not outlive the scene.
    auto click = [this](mosaic::Ref* sender) { handleClick(sender); };
    // The name does double duty: with ".png" added it picks the sprite frame, and handleClick()
    // tells the buttons apart by it. Renaming a button means changing both the frame and the
    // branch there.
    auto button = [&](const char* name, const Vec2& at) {
        auto* view = mosaic::ui::ImageView::createWithImage(std::string(name) + ".png",
                                                            mosaic::ui::TextureSource::spriteFrame);
        view->setName(name);
        view->setPosition(at);
        view->setTouchEnabled(true);
        view->setClickCallback(click);
        welcomePanel->addChild(view);
        return view;
    };
    button("create_account", Vec2(400.0f, 0.34f * P));
    const float disclaimerY = 0.14f * P;
    if (mosaic::Sprite* disclaimer = mosaic::Sprite::createWithSpriteFrameName("disclaimer.png")) {
        disclaimer->setPosition(Vec2(400.0f, disclaimerY));
        welcomePanel->addChild(disclaimer);
    }
    // Touch areas without a picture of their own, laid over the links in the disclaimer image. At
    // 250 wide they span 150 to 400 and 400 to 650, so they meet without overlapping. Lowering
    // them by half their height centres them on the image: with P = 1100 it sits at 154 and they
    // reach from 104 to 204.
    const struct {
        const char* name;
        float x;
    } areas[] = {{"privacy", 150.0f}, {"license", 400.0f}};
    for (const auto& a : areas) {
        mosaic::ui::Layout* area = mosaic::ui::Layout::create();
        area->setContentSize(mosaic::Size(250.0f, 100.0f));
        area->setName(a.name);
        area->setPosition(Vec2(a.x, disclaimerY - 50.0f));
        area->setTouchEnabled(true);
        area->setClickCallback(click);
        welcomePanel->addChild(area);
    }
    button("play_as_guest", Vec2(620.0f, 0.04f * P));
}

void StartScene::handleClick(mosaic::Ref* sender) {
    auto* node = dynamic_cast<mosaic::Node*>(sender);
    if (!node) return;
    const std::string name = node->getName();
    // The check comes before the sound, so an unknown name stays silent.
    if (name != "play_as_guest" && name != "create_account" && name != "social_login" && name != "privacy" &&
        name != "license") {
        return;
    }
    game->playSound("sounds/Click.mp3");
    if (name == "play_as_guest") {
        playRoute();
    } else if (name == "create_account") {
        // Renamed before the animation starts, so another tap while the button folds fails the
        // name check above and cannot add a second login button.
        node->setName("");
        node->runAction(mosaic::ScaleTo::createXY(0.2f, 1.0f, 0.0f));
        // The content size is not affected by the panel's scale, so this is the same P that
        // showWelcomeScreen() laid the panel out with.
        const float P = welcomePanel->getContentSize().height;
        auto* login = mosaic::ui::ImageView::createWithImage("social_login.png", mosaic::ui::TextureSource::spriteFrame);
        login->setName("social_login");
        login->setTouchEnabled(true);
        login->setClickCallback([this](mosaic::Ref* s) { handleClick(s); });
        login->setPosition(Vec2(400.0f, 0.35f * P));
        login->setScaleY(0.0f);
        welcomePanel->addChild(login);
        // The new button starts flat and waits out the 0.2 seconds in which the old one folds,
        // then opens, so the swap takes 0.45 seconds. The delay has to change along with the fold
        // time.
        login->runAction(mosaic::Sequence::create(mosaic::DelayTime::create(0.2f), mosaic::ScaleTo::create(0.25f, 1.0f)));
    } else if (name == "social_login") {
        // Nothing is routed here; the move to play waits until onNewCustomEvent() receives the
        // login event.
        PCConnectSocial();
    } else {
        // The name check leaves only the two links for this branch. A name added there needs its
        // own branch, or it would open the license page.
        openInBrowser(name == "privacy" ? kPrivacyPolicyUrl : kLicenseUrl);
    }
}
