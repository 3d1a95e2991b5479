// Plays the game without a screen from a script and keeps its screens: a
// three-question list is played by taps through the GL view (each answer
// spelt key by key, continue tapped, the coin landing), the game is stopped
// after two answers and resumed from the saved defaults in a fresh game
// state, and the last answer leads to the completion scene. Prints what
// happens and saves PNGs of question 0 at 800 x 1280 and 800 x 1600, the
// reward panel, the completion scene, the hint dialog, the coin bank and the
// claim dialog, of the play screen and the hint dialog in a 1024 x 600
// landscape window, and of the play screen and the reward panel in a
// 480 x 320 window with the banner shown under the design. A first launch
// follows: splash, welcome screen, play as guest, tutorial steps 1 and 5,
// the rate, help and data-settings dialogs and the terms page; then the daily rewards, the side menu, a message popup,
// an image message and a more-apps page that failed to load. Says what went
// wrong.
//
//   mosaic-game-screens [OUTPUT_FOLDER]     (default: docs/screens of the source tree)
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <rapidjson/document.h>

#include "core/Director.h"
#include "core/RandomEngine.h"
#include "game/ClaimCoinsDialog.h"
#include "game/CoinsScene.h"
#include "game/DailyRewards.h"
#include "game/DailyRewardsDialog.h"
#include "game/DataSettingsDialog.h"
#include "game/GameClock.h"
#include "game/GameCompletedScene.h"
#include "game/GameConstants.h"
#include "game/GameScene.h"
#include "game/HelpDialog.h"
#include "game/HintDialog.h"
#include "game/MoreApps.h"
#include "game/PrivacyScene.h"
#include "game/RateAppDialog.h"
#include "game/StartScene.h"
#include "game/KGame.h"
#include "game/KLabel.h"
#include "game/Key.h"
#include "game/LevelHelper.h"
#include "kit/AdService.h"
#include "kit/GLSurface.h"
#include "kit/PngWriter.h"
#include "kit/TemporaryFolders.h"
#include "nodes/LayerColor.h"
#include "nodes/Scene.h"
#include "platform/FileUtils.h"
#include "platform/GLView.h"
#include "platform/UserDefault.h"
#include "proj.ios/AppDelegate.h"
#include "proj.ios/BannerPlaceholder.h"
#include "proj.ios/ImageMessage.h"
#include "proj.ios/ImageMessageView.h"
#include "proj.ios/PlatformHandlers.h"
#include "proj.ios/RecordingPlatform.h"
#include "nodes/LayerColor.h"
#include "renderer/Renderer.h"
#include "renderer/Sprite.h"
#include "renderer/SpriteFrameCache.h"
#include "tools/HeadlessGame.h"
#include "ui/ImageView.h"
#include "ui/Scale9Sprite.h"

using namespace mosaic;

namespace {

const char* const kQuestions = R"([
  {"artist": "Traditional", "ans": "Bingo", "img": "bingo"},
  {"artist": "James Lord Pierpont", "ans": "JINGLE BELLS", "img": "jingle_bells"},
  {"artist": "Traditional", "ans": "RAIN^RAIN GO^AWAY", "img": "rain_rain_go_away"}
])";

// A GL view over the offscreen surface with the design resolution the
// program chooses for the window: 800 wide and as tall as a portrait
// window, pillarboxed in a wider one.
class ScreenView : public GLView {
public:
    static ScreenView* create(int width, int height) {
        auto* view = new ScreenView(width, height);
        view->autorelease();
        return view;
    }
    void end() override { release(); }
    bool isOpenGLReady() override { return true; }
    void swapBuffers() override {}
    void setIMEKeyboardState(bool) override {}

private:
    ScreenView(int width, int height) {
        setFrameSize(float(width), float(height));
        AppDelegate::fitDesignResolution(this);
    }
};

std::string executableFolder() {
    char path[4096];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof(path) - 1);
    if (n <= 0) return "./";
    path[n] = '\0';
    std::string text(path);
    return text.substr(0, text.find_last_of('/') + 1);
}

// One window of the scripted game: surface, director, view and the game's
// folders and store, torn down in the order the game's state needs.
class Run {
public:
    Run(int width, int height, const std::string& resources, std::shared_ptr<kit::TemporaryFolders> folders)
        : _width(width), _height(height) {
        _surface = tools::makeOffscreenSurface("mosaic-game-screens", width, height);
        if (!_surface) return;
        (void)resources;
        _view = ScreenView::create(width, height);
        _director = headlessgame::start(folders, _view);
        _ready = true;
    }

    ~Run() {
        if (_director) headlessgame::end(_director);
    }

    bool ready() const { return _ready; }

    void seconds(double s) {
        const int frames = static_cast<int>(std::lround(s * 60.0));
        for (int i = 0; i < frames; ++i) _director->runFrameWithDelta(1.0f / 60.0f);
    }

    // A finger down and up on the node's centre, through the view.
    void tap(Node* node) {
        const Size size = node->getContentSize();
        const Vec2 world = node->convertToWorldSpace(Vec2(size.width / 2, size.height / 2));
        const Vec2 pixels = _view->convertUIToFrame(_director->convertToUI(world));
        float x = pixels.x;
        float y = pixels.y;
        intptr_t id = ++_touch;
        _view->handleTouchesBegin(1, &id, &x, &y);
        _view->handleTouchesEnd(1, &id, &x, &y);
    }

    bool save(const std::string& path) {
        const std::vector<std::uint8_t> frame = _surface->readFrame();
        const bool ok = !frame.empty() && kit::writePng(path, frame.data(), _width, _height);
        std::printf("  %s %s\n", ok ? "saved" : "COULD NOT SAVE", path.c_str());
        return ok;
    }

    Director* director() const { return _director; }

private:
    int _width, _height;
    std::unique_ptr<kit::GLSurface> _surface;
    Director* _director = nullptr;
    ScreenView* _view = nullptr;
    bool _ready = false;
    intptr_t _touch = 0;
};

Key* homeKey(GameScene* scene, char letter) {
    for (Key* key : scene->getKeys()) {
        if (!key->isMoved() && key->getLetter() == std::string(1, letter)) return key;
    }
    return nullptr;
}

// Spells the answer key by key; false when a letter has no key.
bool spell(Run& run, GameScene* scene) {
    for (char c : scene->getAnswer()) {
        Key* key = homeKey(scene, c);
        if (!key) return false;
        run.tap(key);
        run.seconds(0.25);
    }
    return true;
}

ui::ImageView* continueButton(GameScene* scene) {
    for (Node* node : scene->getPanelNodes()) {
        if (node->getName() == "continue") return dynamic_cast<ui::ImageView*>(node);
    }
    return nullptr;
}

// Spells, waits for the panel (saving it when asked), taps continue and
// waits for the next question. False when something did not come.
bool solve(Run& run, GameScene* scene, const std::string& panelShot, int& wrong) {
    const int before = KGame::getInstance()->getCoins();
    std::printf("question %d: spelling %s\n", scene->getQuestionIndex(), scene->getAnswer().c_str());
    if (!spell(run, scene)) {
        std::printf("  WRONG: a letter of the answer has no key\n");
        return false;
    }
    run.seconds(0.6);
    ui::ImageView* next = continueButton(scene);
    if (!next) {
        std::printf("  WRONG: no reward panel\n");
        return false;
    }
    std::printf("  correct; artist line \"%s\"\n", scene->getArtistLabel()->getString().c_str());
    if (!panelShot.empty() && !run.save(panelShot)) ++wrong;
    run.tap(next);
    run.seconds(0.6);
    const int after = KGame::getInstance()->getCoins();
    std::printf("  continue: coins %d -> %d, position %d\n", before, after, LevelHelper::getInstance()->getPos());
    if (after != before + 1) {
        std::printf("  WRONG: one coin per answer\n");
        ++wrong;
    }
    return true;
}

GameScene* startGame(Run& run) {
    KGame::getInstance()->soundEnabled = false;  // no sound card needed
    // The play script starts past the tutorial; the start script shows it.
    UserDefault::getInstance()->setBoolForKey("tut_shown", true);
    LevelHelper::getInstance()->load(kQuestions);
    GameScene* scene = GameScene::createScene(-1);
    if (!scene) return nullptr;
    if (run.director()->getRunningScene()) {
        run.director()->replaceScene(scene);
    } else {
        run.director()->startWithScene(scene);
    }
    run.seconds(0.5);  // the experience bar's fill
    return scene;
}

// The dialog on top of the scene's overlay layer, when it is one of T.
template <class T, class S>
T* topOverlay(S* scene) {
    const auto& shown = scene->getOverlayLayer()->getChildren();
    return dynamic_cast<T*>(shown.empty() ? nullptr : shown.back());
}

// The hint dialog, the coin bank and the claim dialog of a fresh game: the
// expose hint's offer, the bank after the coins button, and the claim of
// pack 3, then paid into the counter. Counts what went wrong.
int hintAndCoinScreens(const std::string& out, const std::string& resources) {
    int wrong = 0;
    auto folders = std::make_shared<kit::TemporaryFolders>(resources);
    Run run(800, 1280, resources, folders);
    if (!run.ready()) {
        std::fprintf(stderr, "no GL ES 2 context for the hint and coin screens\n");
        return 1;
    }
    RandomEngine::shared().seed(30);
    run.director()->getRenderer()->setClearColor(Color4F::BLACK);
    GameScene* scene = startGame(run);
    if (!scene) return 1;
    run.tap(scene->getHintButtons().at(0));
    run.seconds(0.5);
    auto* hint = topOverlay<HintDialog>(scene);
    if (!hint) {
        std::printf("  WRONG: the expose hint opened no dialog\n");
        return wrong + 1;
    }
    std::printf("hint dialog: %s for %d coins\n", hint->getHintType().c_str(), hint->getPrice());
    if (!run.save(out + "hint-dialog.png")) ++wrong;
    run.tap(hint->getBackground()->getChildByName("close"));
    run.seconds(0.5);

    run.tap(scene->getNavBar().coins);
    run.seconds(0.5);
    auto* bank = dynamic_cast<CoinsScene*>(run.director()->getRunningScene());
    if (!bank) {
        std::printf("  WRONG: the coins button led to no coin bank\n");
        return wrong + 1;
    }
    std::printf("coin bank with %d coins\n", KGame::getInstance()->getCoins());
    if (!run.save(out + "coin-bank.png")) ++wrong;
    run.tap(bank->getPanel()->getChildByName(COIN_PACK_IDS[2]));
    run.seconds(0.5);
    auto* claim = topOverlay<ClaimCoinsDialog>(bank);
    if (!claim) {
        std::printf("  WRONG: the pack opened no claim dialog\n");
        return wrong + 1;
    }
    if (!run.save(out + "claim-dialog.png")) ++wrong;
    run.tap(claim->getBackground()->getChildByName("claim"));
    run.seconds(3.5);
    std::printf("claimed pack 3: coins %d\n", KGame::getInstance()->getCoins());
    if (KGame::getInstance()->getCoins() != 30 + 750) {
        std::printf("  WRONG: expected 780 coins\n");
        ++wrong;
    }
    return wrong;
}

}  // namespace

int main(int argc, char** argv) {
    std::string out = argc > 1 ? argv[1] : std::string(MOSAIC_SOURCE_DIR) + "/docs/screens";
    if (out.back() != '/') out += '/';
    mkdir(out.c_str(), 0755);
    const std::string resources = executableFolder() + "resources/";
    auto platform = std::make_shared<RecordingPlatform>();
    PlatformBackend::install(platform);
    int wrong = 0;

    // One set of folders for the whole script: the saved defaults of the
    // first game are what the resumed game reads.
    auto folders = std::make_shared<kit::TemporaryFolders>(resources);
    {
        Run run(800, 1280, resources, folders);
        if (!run.ready()) {
            std::fprintf(stderr, "no GL ES 2 context\n");
            return 1;
        }
        RandomEngine::shared().seed(30);
        run.director()->getRenderer()->setClearColor(Color4F::BLACK);
        GameScene* scene = startGame(run);
        if (!scene) {
            std::fprintf(stderr, "the play screen could not be built from %s\n", resources.c_str());
            return 1;
        }
        if (!run.save(out + "question0-800x1280.png")) ++wrong;
        if (!solve(run, scene, out + "reward-panel.png", wrong)) return 1;
        if (!solve(run, scene, "", wrong)) return 1;
        run.seconds(0.25);  // what was earned is on disk a quarter of a second later
        std::printf("stopped after two answers: position %d, coins %d saved\n", LevelHelper::getInstance()->getPos(),
                    KGame::getInstance()->getCoins());

        // A new process: the screen goes; game state and store read afresh.
        run.director()->replaceScene(Scene::create());
        run.seconds(0.1);
        LevelHelper::destroyInstance();
        KGame::destroyInstance();
        UserDefault::destroyInstance();
        GameScene* resumed = startGame(run);
        if (!resumed) return 1;
        std::printf("resumed: question %d, coins %d\n", resumed->getQuestionIndex(), KGame::getInstance()->getCoins());
        if (resumed->getQuestionIndex() != 2 || KGame::getInstance()->getCoins() != 32) {
            std::printf("  WRONG: expected question 2 with 32 coins\n");
            ++wrong;
        }
        if (!solve(run, resumed, "", wrong)) return 1;
        run.seconds(0.5);  // the slide to the completion scene
        if (!dynamic_cast<GameCompletedScene*>(run.director()->getRunningScene())) {
            std::printf("  WRONG: no completion scene after the last answer\n");
            ++wrong;
        } else {
            std::printf("completion scene with %d coins\n", KGame::getInstance()->getCoins());
        }
        if (!run.save(out + "completed-800x1280.png")) ++wrong;
    }
    {
        // A tall window: a fresh game at question 0.
        auto tallFolders = std::make_shared<kit::TemporaryFolders>(resources);
        Run run(800, 1600, resources, tallFolders);
        if (!run.ready()) {
            std::fprintf(stderr, "no GL ES 2 context at 800 x 1600\n");
            return 1;
        }
        RandomEngine::shared().seed(30);
        run.director()->getRenderer()->setClearColor(Color4F::BLACK);
        if (!startGame(run)) return 1;
        if (!run.save(out + "question0-800x1600.png")) ++wrong;
    }
    {
        // A landscape laptop window: the portrait design whole between bars
        // at the sides, the play screen and the hint dialog over it.
        auto wideFolders = std::make_shared<kit::TemporaryFolders>(resources);
        Run run(1024, 600, resources, wideFolders);
        if (!run.ready()) {
            std::fprintf(stderr, "no GL ES 2 context at 1024 x 600\n");
            return 1;
        }
        RandomEngine::shared().seed(30);
        run.director()->getRenderer()->setClearColor(Color4F::BLACK);
        GameScene* scene = startGame(run);
        if (!scene) return 1;
        if (!run.save(out + "question0-1024x600.png")) ++wrong;
        run.tap(scene->getHintButtons().at(0));
        run.seconds(0.6);
        if (!topOverlay<HintDialog>(scene)) {
            std::printf("  WRONG: the expose hint opened no dialog at 1024 x 600\n");
            ++wrong;
        }
        if (!run.save(out + "hint-dialog-1024x600.png")) ++wrong;
    }
    {
        // A small landscape window with the banner the program shows there:
        // its strip along the window's bottom with the ad service stand-in's
        // placeholder, the design fitted whole above it; the play screen and
        // the reward panel.
        auto smallFolders = std::make_shared<kit::TemporaryFolders>(resources);
        Run run(480, 320, resources, smallFolders);
        if (!run.ready()) {
            std::fprintf(stderr, "no GL ES 2 context at 480 x 320\n");
            return 1;
        }
        RandomEngine::shared().seed(30);
        run.director()->getRenderer()->setClearColor(Color4F::BLACK);
        GameScene* scene = startGame(run);
        if (!scene) return 1;
        const Size banner(kit::LocalAdService::kBannerWidth, kit::LocalAdService::kBannerHeight);
        handleBannerAdLoaded(int(banner.width), int(banner.height));
        BannerPlaceholder::show(banner);
        run.seconds(0.1);
        if (!run.save(out + "question0-480x320.png")) ++wrong;
        if (!solve(run, scene, out + "reward-panel-480x320.png", wrong)) return 1;
    }
    wrong += hintAndCoinScreens(out, resources);
    {
        // A first launch: splash, welcome, play as guest, the tutorial, the
        // three small dialogs and the terms page.
        auto startFolders = std::make_shared<kit::TemporaryFolders>(resources);
        Run run(800, 1280, resources, startFolders);
        if (!run.ready()) return 1;
        RandomEngine::shared().seed(30);
        run.director()->getRenderer()->setClearColor(Color4F::BLACK);
        KGame::getInstance()->soundEnabled = false;
        LevelHelper::getInstance()->load(kQuestions);
        StartScene* start = StartScene::createScene();
        if (!start) return 1;
        run.director()->startWithScene(start);
        run.seconds(1.0);
        if (!run.save(out + "splash.png")) ++wrong;
        run.seconds(1.2);
        if (!start->getWelcomePanel()) {
            std::printf("  WRONG: no welcome screen after the splash\n");
            return 1;
        }
        if (!run.save(out + "welcome.png")) ++wrong;
        run.tap(start->getWelcomePanel()->getChildByName("play_as_guest"));
        run.seconds(0.5);
        auto* game = dynamic_cast<GameScene*>(run.director()->getRunningScene());
        if (!game || !game->isTutorialActive()) {
            std::printf("  WRONG: play as guest did not reach the tutorial\n");
            return 1;
        }
        if (!run.save(out + "tutorial-step1.png")) ++wrong;
        for (int i = 0; i < 4; ++i) game->handleTutNext(nullptr);
        run.seconds(0.5);
        if (!run.save(out + "tutorial-step5.png")) ++wrong;
        game->handleTutSkip(nullptr);
        run.seconds(0.5);
        std::printf("tutorial at step 5 skipped: tutorial %s\n", game->isTutorialActive() ? "still on" : "ended");

        const struct {
            Overlay* (*make)(KScene*);
            const char* file;
        } dialogs[] = {{[](KScene* s) -> Overlay* { return RateAppDialog::createDialog(s); }, "rate-dialog.png"},
                       {[](KScene* s) -> Overlay* { return HelpDialog::createDialog(s); }, "help-dialog.png"},
                       {[](KScene* s) -> Overlay* { return DataSettingsDialog::createDialog(s); },
                        "data-settings-dialog.png"}};
        for (const auto& d : dialogs) {
            Overlay* dialog = d.make(game);
            if (!dialog) {
                std::printf("  WRONG: %s could not be built\n", d.file);
                ++wrong;
                continue;
            }
            dialog->show();
            run.seconds(0.6);
            if (!run.save(out + d.file)) ++wrong;
            dialog->hide();
            run.seconds(0.6);
        }

        Scene* terms = PrivacyScene::createScene(false);
        if (!terms) return 1;
        run.director()->replaceScene(terms);
        run.seconds(0.5);
        if (!run.save(out + "terms.png")) ++wrong;
    }
    {
        // The daily rewards, the side menu and a message popup over a fresh
        // play screen, at a hand-set time with day 3 claimable.
        auto overFolders = std::make_shared<kit::TemporaryFolders>(resources);
        Run run(800, 1280, resources, overFolders);
        if (!run.ready()) return 1;
        RandomEngine::shared().seed(30);
        run.director()->getRenderer()->setClearColor(Color4F::BLACK);
        FileUtils::getInstance()->setSearchPaths({"sprite_frames", "textures", ""});
        SpriteFrameCache::getInstance()->addSpriteFramesWithFile("menu.plist", "menu.png");
        GameClock::setMilliseconds(1767225600000LL);
        DailyRewards::store(GameClock::nowSeconds() - 60, 3, 2);
        GameScene* scene = startGame(run);
        if (!scene) return 1;
        KGame::getInstance()->sendCustomEvent(EVENT_DAILY_REWARDS_DIALOG);
        run.seconds(0.6);
        if (!dynamic_cast<DailyRewardsDialog*>(scene->getOverlayLayer()->getChildren().empty()
                                                   ? nullptr
                                                   : scene->getOverlayLayer()->getChildren().at(0))) {
            std::printf("  WRONG: no daily rewards dialog\n");
            ++wrong;
        }
        if (!run.save(out + "daily-rewards.png")) ++wrong;

        // Taken away unclaimed (its close would claim), then the menu button.
        scene->getOverlayLayer()->removeAllChildrenWithCleanup(true);
        scene->getOverlayLayer()->setOpacity(0);
        scene->setEnabled(true);
        run.tap(scene->getNavBar().menu);
        run.seconds(0.5);
        if (!run.save(out + "side-menu.png")) ++wrong;
        scene->onKeyReleased(KScene::kBackKeyCode);
        run.seconds(0.5);

        UserDefault* defaults = UserDefault::getInstance();
        defaults->setStringForKey("cmTitleText", "New songs are waiting: play the weekly quiz!");
        defaults->setStringForKey("cmButtonText", "Play now");
        defaults->setStringForKey("cmButtonLink", "https://example.org/weekly");
        defaults->setStringForKey("cmImageLink", "gift.png");
        KGame::getInstance()->sendCustomEvent(EVENT_SHOW_MESSAGE_POPUP);
        run.seconds(0.6);
        if (!run.save(out + "message-popup.png")) ++wrong;
        scene->onKeyReleased(KScene::kBackKeyCode);
        run.seconds(0.5);

        // An image message of the analytics service over the play screen:
        // picture, text, two buttons and the close button.
        kit::JsonDocument answer;
        answer.Parse(R"({"image":"1.webp","text":"Classical week: every song this week is a classic. Can you name them all?",)"
                     R"("buttons":[{"name":"Play now","action":"link","value":"vtl://videoad5"},)"
                     R"({"name":"Tell a friend","action":"link","value":"vtl://share"}]})");
        ImageMessage message;
        if (!ImageMessage::fromAnswer(answer, resources + "img/clair_de_lune", &message) || !message.fetchResources() ||
            !ImageMessageView::show(message, nullptr)) {
            std::printf("  WRONG: the image message could not be shown\n");
            ++wrong;
        } else {
            run.seconds(0.1);
            if (!run.save(out + "image-message.png")) ++wrong;
            ImageMessageView::current()->close();
        }

        // The more-apps page whose page did not load: the message and the
        // way back under the bar with its close button.
        MoreApps* apps = MoreApps::createMoreApps(scene);
        if (!apps) {
            std::printf("  WRONG: the more-apps page could not be built\n");
            ++wrong;
        } else {
            apps->show();
            apps->showFailure();
            run.seconds(0.3);
            if (!run.save(out + "more-apps-failed.png")) ++wrong;
            apps->hide();
        }
        GameClock::useSystemTime();
    }
    PlatformBackend::install(nullptr);
    std::printf("%s\n", wrong == 0 ? "all as expected" : "SOMETHING WENT WRONG");
    return wrong == 0 ? 0 : 1;
}
