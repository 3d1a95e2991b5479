// The play screen: building, question layout and the level display.
#include "game/GameScene.h"

#include <algorithm>
#include <new>
#include <random>

#include "core/ActionInterval.h"
#include "core/Director.h"
#include "core/Log.h"
#include "core/ProgressTo.h"
#include "core/RandomEngine.h"
#include "core/StringUtils.h"
#include "game/ClaimCoinsDialog.h"
#include "game/GameCompletedScene.h"
#include "game/GameConstants.h"
#include "game/KGame.h"
#include "game/KLabel.h"
#include "game/Key.h"
#include "game/LevelHelper.h"
#include "game/SavedBoard.h"
#include "nodes/LayerColor.h"
#include "nodes/ProgressTimer.h"
#include "nodes/TransitionSlideInR.h"
#include "platform/UserDefault.h"
#include "proj.ios/PlatformCaller.h"
#include "renderer/Sprite.h"
#include "renderer/SpriteFrameCache.h"
#include "ui/ImageView.h"

using mosaic::Vec2;

namespace {

// Key and slot pitch; a line of ten slots sits above a row of ten keys.
constexpr float kPitch = 76.66f;
// The most answer positions a line shows at full size: the board's width.
constexpr int kFullSizeLine = 10;
constexpr float kSceneSwitchSeconds = 0.3f;

// Every frame the screen and its reward panel use: checked up front so a
// missing sheet stops the build with a log line instead of half a screen.
const char* const kGameFrames[] = {"key_color.png", "key_white.png", "expose_a_letter.png", "remove_letters.png",
                                   "quick_solve.png", "yac_coin.png", "plus1.png", "continue.png"};

}  // namespace

// --- Layout rules ---

GameScene::BoardLayout GameScene::boardLayoutFor(float windowHeight, int heightType) {
    BoardLayout layout{};
    layout.barHeight = NavBar::barHeight(windowHeight, heightType);
    // The bar comes off the top and 12% of the window stays as a margin below; the board then
    // takes 95% of what is left, so it does not touch either edge.
    layout.freeHeight = windowHeight - layout.barHeight - 0.12f * windowHeight;
    const float h = 0.95f * layout.freeHeight;
    // Up to 1050 the design height stays fixed and the whole board shrinks: h = 840 gives scale
    // 0.8. Above that the board grows by 0.8 of the extra height at full scale, capped at 1150: h
    // = 1100 gives 1090, and the cap is reached at h = 1175.
    if (h > 1050.0f) {
        layout.boardHeight = std::min((h - 1050.0f) * 0.8f + 1050.0f, 1150.0f);
        layout.scale = 1.0f;
    } else {
        layout.boardHeight = 1050.0f;
        layout.scale = h / 1050.0f;
    }
    // The middle of the free strip, measured from the window's bottom edge.
    layout.centreY = 0.12f * windowHeight + 0.5f * layout.freeHeight;
    return layout;
}

std::string GameScene::upperCase(const std::string& text) {
    std::string upper = text;
    for (char& c : upper) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return upper;
}

GameScene::AnswerLines GameScene::splitAnswer(const std::string& ans) {
    AnswerLines lines;
    const std::string upper = upperCase(ans);
    const std::size_t space = upper.find(' ');
    lines.twoLines = space != std::string::npos;
    if (lines.twoLines) {
        lines.line1 = upper.substr(0, space);
        lines.line2 = upper.substr(space + 1);
    } else {
        lines.line1 = upper;
    }
    lines.answer = lines.line1 + lines.line2;
    lines.answer.erase(std::remove(lines.answer.begin(), lines.answer.end(), '^'), lines.answer.end());
    return lines;
}

float GameScene::slotScale(int n) {
    // A line of 12 positions gets 10/12, about 0.83.
    return n > kFullSizeLine ? static_cast<float>(kFullSizeLine) / static_cast<float>(n) : 1.0f;
}

float GameScene::slotX(int n, int i) {
    // Centres the line on x = 400. Ten positions run from about 55 to 745, straight above the
    // keys; five run from about 247 to 553.
    if (n <= kFullSizeLine) return static_cast<float>(n) * -kPitch * 0.5f + 438.33f + static_cast<float>(i) * kPitch;
    // A longer line is drawn smaller, centred on the board as the others.
    const float pitch = kPitch * slotScale(n);
    // For n = 12 the pitch falls to about 63.9, so the slots run from about 49 to 751.
    return 400.0f + (static_cast<float>(i) - 0.5f * static_cast<float>(n - 1)) * pitch;
}

// --- Building ---

GameScene* GameScene::createScene(int questionIndex) {
    GameScene* scene = new (std::nothrow) GameScene();
    if (!scene) return nullptr;
    // Set before init, which replaces -1 with the stored position and lays out the question from
    // this index.
    scene->questionIndex = questionIndex;
    return mosaic::autoreleaseIfInitialized(scene, scene->init());
}

// Covers a screen destroyed with its coin still owed. After onExit this does nothing, because
// showOwedCoin clears its flag before landing the coin.
GameScene::~GameScene() { showOwedCoin(); }

bool GameScene::init() {
    if (!KScene::init()) return false;
    levelHelper = LevelHelper::getInstance();
    if (questionIndex == -1) questionIndex = levelHelper->getPos();

    PCEngagementWithDecisionPoint(
        "HomeScreen", mosaic::StringUtils::format("{\"coinBalance\":%d, \"questionNumber\": %d}", game->getCoins(),
                                                  questionIndex));

    if (!nav.build(this, false, [this](mosaic::Ref* sender) { handleClick(sender); })) {
        mosaic::log("GameScene::init error: the navigation bar could not be built");
        return false;
    }
    // Shortcuts to nodes that the bar has built, so they are set only once nav.build has
    // succeeded.
    coinsLabel = nav.coinsLabel;
    levelLabel = nav.levelLabel;
    xpBar = nav.xpBar;

    // Must come before populateQuestion, which uses the keys, tiles, hint buttons, artist label
    // and answerCanvasY made here.
    if (!buildBoard()) return false;

    populateQuestion();
    onNewCustomEvent(EVENT_COINS_UPDATED);

    // A missing "tut_shown" counts as not shown. The banner ad is requested only when the tutorial
    // does not start.
    if (questionIndex == 0 && !userDefault->getBoolForKey("tut_shown", false)) {
        showTutorial();
    } else {
        PCShowBannerAd();
    }
    return true;
}

const char* GameScene::missingSpriteFrame() {
    for (const char* name : kGameFrames) {
        if (!mosaic::SpriteFrameCache::getInstance()->getSpriteFrameByName(name)) return name;
    }
    return nullptr;
}

bool GameScene::buildBoard() {
    // Runs before a single node is made. showPanel and continueStep also count on it: they use the
    // coin and "plus one" sprites without a null test of their own.
    if (const char* missing = missingSpriteFrame()) {
        mosaic::log("GameScene::init error: the sprite frame %s is not loaded", missing);
        return false;
    }
    const float windowHeight = screenSize.height;
    const BoardLayout layout = boardLayoutFor(windowHeight, screenHeightType);
    // Height before scaling. Children are placed at fractions of B, and the board's scale then
    // shrinks them together.
    const float B = layout.boardHeight;
    board = mosaic::LayerColor::createFilledSized(mosaic::Color4B(18, 18, 18, 255), 800.0f, B);
    board->setOriginPositioning(false);
    // With the anchor in the middle, scaling leaves the board centred on layout.centreY.
    board->setAnchorPoint(Vec2(0.5f, 0.5f));
    board->setScale(layout.scale);
    board->setPosition(Vec2(400.0f, layout.centreY));
    layer->addChild(board);

    auto click = [this](mosaic::Ref* sender) { handleClick(sender); };

    artistLabel = KLabel::create("", "GameSansBlack.ttf", 36);
    artistLabel->setPosition(Vec2(400.0f, 0.26f * B));
    board->addChild(artistLabel);

    // Fully transparent. The tiles are children of the board, not of this area, so their positions
    // add its position to the offsets.
    pictureArea = mosaic::LayerColor::createFilledSized(mosaic::Color4B(0, 0, 0, 0), 480.0f, 480.0f);
    pictureArea->setOriginPositioning(false);
    pictureArea->setAnchorPoint(Vec2(0.5f, 0.5f));
    pictureArea->setPosition(Vec2(400.0f, 0.77f * B));
    board->addChild(pictureArea);

    // Top left, top right, bottom left, bottom right, with centres 244 apart.
    static const Vec2 kTileOffsets[4] = {Vec2(-122, 122), Vec2(122, 122), Vec2(-122, -122), Vec2(122, -122)};
    for (int k = 0; k < 4; ++k) {
        // The mask image stands in until populateQuestion loads the question's picture into the
        // tile.
        auto* tile = mosaic::ui::ImageView::createWithImage("round-mask.png", mosaic::ui::TextureSource::localFile);
        tile->setName(std::to_string(k + 1) + ".webp");
        tile->setScale(2.3f);
        tile->setPosition(pictureArea->getPosition() + kTileOffsets[k]);
        tile->setTouchEnabled(true);
        tile->setClickCallback(click);
        board->addChild(tile);
        pictureTiles[k] = tile;
    }

    // The order matters: populateQuestion and markLettersRemoved reach the "remove" button as
    // hintButtons.at(1).
    const struct {
        const char* frame;
        const char* name;
        float x;
    } kHints[] = {{"expose_a_letter.png", "expose", 145.0f},
                  {"remove_letters.png", "remove", 400.0f},
                  {"quick_solve.png", "solve", 655.0f}};
    for (const auto& hint : kHints) {
        auto* button = mosaic::ui::ImageView::createWithImage(hint.frame, mosaic::ui::TextureSource::spriteFrame);
        button->setName(hint.name);
        button->setPosition(Vec2(hint.x, 0.275f * B));
        button->setTouchEnabled(true);
        button->setClickCallback(click);
        board->addChild(button);
        hintButtons.pushBack(button);
    }

    keyRowsY = 0.11f * B;
    answerCanvasY = 0.43f * board->getContentSize().height;
    // Keys 0 to 9 form the upper row and 10 to 19 the lower. A saved board refers to letters and
    // filled slots by these indices, so another order would change what stored boards mean.
    for (int row = 0; row < 2; ++row) {
        const float y = keyRowsY + (row == 0 ? 52.0f : -52.0f);
        for (int i = 0; i < 10; ++i) {
            Key* key = Key::createKey(Vec2(55.0f + kPitch * static_cast<float>(i), y));
            if (!key) {
                mosaic::log("GameScene::init error: letter key %d could not be made", row * 10 + i);
                return false;
            }
            key->setClickCallback([this](mosaic::Ref* sender) { handleKeyClick(sender); });
            board->addChild(key);
            keys.pushBack(key);
        }
    }
    return true;
}

// --- Questions ---

void GameScene::populateQuestion() {
    // Undoes what the last question left on the keys: moves into slots, hiding by Remove Letters
    // and the fold to zero height in showPanel. Keys are reset before the slots go, since a key
    // can refer to its slot.
    for (Key* key : keys) {
        key->resetPosition(false);
        key->setVisible(true);
        key->setScale(1.0f);
    }
    for (mosaic::ui::ImageView* button : hintButtons) button->setScale(1.0f);
    for (mosaic::Sprite* slot : answerSlots) slot->removeFromParentAndCleanup(true);
    answerSlots.clear();

    // Indices start at 0, so an index equal to the total means that the last question is solved.
    // This is reached from init as well as from nextQuestionStep.
    if (questionIndex >= levelHelper->getTotalQuestions()) {
        PCTrackEventAnalytics("gameCompleted", "");
        // A screen still being built would have its switch overridden by the
        // caller that is about to show it: it switches once it is on screen.
        if (isRunning()) {
            showCompletion();
        } else {
            completionPending = true;
        }
        return;
    }

    // Reverses markLettersRemoved; restoreBoard applies it again below if the saved board had used
    // the hint.
    lettersRemoved = false;
    hintButtons.at(1)->setOpacity(255);
    artistLabel->setString("");

    const std::string folder = levelHelper->getImg(questionIndex);
    for (int k = 0; k < 4; ++k) {
        pictureTiles[k]->loadImage("img/" + folder + "/" + std::to_string(k + 1) + ".webp",
                                   mosaic::ui::TextureSource::localFile);
    }

    const AnswerLines lines = splitAnswer(levelHelper->getAnswer(questionIndex));
    if (lines.twoLines) {
        populateAnswerCanvas(lines.line1, answerCanvasY + 52.0f);
        populateAnswerCanvas(lines.line2, answerCanvasY - 52.0f);
    } else {
        populateAnswerCanvas(lines.line1, answerCanvasY);
    }
    // Set before the keys are dealt or restored, as both paths read it. The slots must exist by
    // now too, because their count goes to SavedBoard::load and restoreBoard places keys in them.
    answer = lines.answer;
    Key::setNoOfLetters(static_cast<int>(answer.size()));
    // The board as it was left, when the question was begun before; else a
    // new one, kept from the start.
    SavedBoard saved;
    if (SavedBoard::load(questionIndex, answer, keys.size(), answerSlots.size(), &saved)) {
        restoreBoard(saved);
    } else {
        populateKeys();
        rememberBoard();
    }
}

void GameScene::showCompletion() {
    // Cleared first, so a later return to this screen does not start the switch again. If the
    // completion scene cannot be built, this screen stays.
    completionPending = false;
    GameCompletedScene* completed = GameCompletedScene::createScene();
    if (!completed) {
        mosaic::log("GameScene::populateQuestion error: the completion scene could not be built");
        return;
    }
    mosaic::Director::getInstance()->replaceScene(mosaic::TransitionSlideInR::create(kSceneSwitchSeconds, completed));
}

void GameScene::onEnterTransitionDidFinish() {
    KScene::onEnterTransitionDidFinish();
    // With no question laid out, the restored-board check and the coin offer are skipped.
    if (completionPending) {
        showCompletion();
        return;
    }
    // Runs before the coin offer and may start the reward sequence, since a complete and right
    // board goes through checkAnswer like a typed one.
    checkRestoredFilling();
    // Coins bought or won before a restart wait under "pending_coins": they
    // are offered here rather than only when the coin bank happens to open.
    if (!claimOffered) {
        // This method can run again when a covering scene goes away. The flag is set before the
        // tests, so a dialog already open uses up the offer for this screen.
        claimOffered = true;
        if (ClaimCoinsDialog::hasPendingCoins() && !dialogOnScreen()) {
            Overlay::showIfBuilt(ClaimCoinsDialog::createDialog(this));
        }
    }
}

void GameScene::populateAnswerCanvas(const std::string& line, float y) {
    // Gaps count towards the length: "LET^IT" has six positions but gets five slots, at 0, 1, 2, 4
    // and 5.
    const int n = static_cast<int>(line.size());
    const float scale = slotScale(n);
    for (int i = 0; i < n; ++i) {
        // A gap keeps its position but gets no slot.
        if (line[static_cast<std::size_t>(i)] == '^') continue;
        mosaic::Sprite* slot = mosaic::Sprite::createWithSpriteFrameName("key_white.png");
        if (!slot) continue;
        slot->setScale(scale);
        slot->setPosition(Vec2(slotX(n, i), y));
        board->addChild(slot);
        answerSlots.pushBack(slot);
    }
}

void GameScene::populateKeys() {
    std::mt19937& random = mosaic::RandomEngine::shared();
    std::vector<std::string> letters;
    letters.reserve(keys.size());
    // The answer's letters go in first, repeats included, so the keys can spell it. A 7-letter
    // answer leaves 13 of the 20 keys for random fillers, which may match answer letters; those
    // stay visible under Remove Letters, which compares letters, not keys.
    for (char c : answer) letters.emplace_back(1, c);
    std::uniform_int_distribution<int> filler(0, 25);
    while (letters.size() < keys.size()) letters.push_back(Key::RANDOM_LETTERS[filler(random)]);
    // Each entry swaps with a uniformly drawn one at or after it.
    for (std::size_t i = 0; i + 1 < letters.size(); ++i) {
        // The range shrinks with i: with 20 letters, j runs from 0 to 19 at first and from 0 to 1
        // in the last round. Zero leaves the entry where it is.
        std::uniform_int_distribution<std::size_t> draw(0, letters.size() - 1 - i);
        const std::size_t j = draw(random);
        if (j != 0) std::swap(letters[i], letters[i + j]);
    }
    // Answers over twenty slots are refused by the level data; their extra
    // letters would have no key.
    for (std::size_t k = 0; k < keys.size() && k < letters.size(); ++k) keys.at(k)->setLetter(letters[k]);
}

void GameScene::updateXP() {
    // Reads the stored position, not questionIndex, which can differ when the scene was created
    // for a given question.
    const int position = levelHelper->getPos();
    levelLabel->setString(std::to_string(NavBar::levelFor(position)));
    xpBar->runAction(mosaic::ProgressTo::create(0.3f, NavBar::xpPercentFor(position)));
}
