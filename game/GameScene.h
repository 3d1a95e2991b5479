// The play screen: the navigation bar, the question board (four picture
// tiles, three hint buttons, twenty letter keys, the answer slots), the
// laying out of each question, the taps, the answer check and the reward
// sequence that leads to the next question or to the completion scene.
// Sources: GameScene.cpp (building and layout), GameSceneBoard.cpp (the
// board kept in the store), GameSceneInput.cpp (taps and event routing),
// GameSceneAnswer.cpp (answer check and reward), GameSceneHints.cpp (hints).
// Main thread only.
#pragma once

#include <string>

#include "core/Vector.h"
#include "game/KScene.h"
#include "game/NavBar.h"

namespace mosaic {
class ClippingNode;
class LayerColor;
class Node;
class ProgressTimer;
class Ref;
class Sprite;
namespace ui {
class ImageView;
}
}  // namespace mosaic
class Key;
class KLabel;
class LevelHelper;
struct SavedBoard;

class GameScene : public KScene {
public:
    // The board's geometry for a window height and screen-height class, in
    // design units: bar height, the free height F between the bottom margin
    // and the bar, the board's height and scale, and its centre's y.
    struct BoardLayout {
        float barHeight;
        float freeHeight;
        float boardHeight;
        float scale;
        float centreY;
    };
    static BoardLayout boardLayoutFor(float windowHeight, int heightType);

    // One question's answer as the slots spell it: line 1 and line 2 (empty
    // when the answer has no space), both upper-cased, "^" still in place.
    struct AnswerLines {
        std::string line1;
        std::string line2;
        bool twoLines;
        // line 1 then line 2 without the "^" gaps: what the slots must spell.
        std::string answer;
    };
    static AnswerLines splitAnswer(const std::string& ans);
    // The x of slot position i of a line of n positions, and the scale of
    // that line's slots: a line longer than the board holds at full size is
    // drawn smaller, so every answer lies on the board.
    static float slotX(int n, int i);
    static float slotScale(int n);
    // Plain ASCII upper-casing: other bytes (UTF-8 sequences too) unchanged.
    static std::string upperCase(const std::string& text);

    // -1 means the stored position. Null (logged) when the screen cannot be
    // built, for example without the game's sprite sheets.
    static GameScene* createScene(int questionIndex);
    // The first frame of the "game" sheet that the screen needs and the
    // sprite-frame cache lacks; null when it has them all.
    static const char* missingSpriteFrame();

    ~GameScene() override;
    bool init() override;
    void onNewCustomEvent(std::string event) override;
    void onBackButtonPressed() override;
    // A closing dialog does not re-enable the screen while a solved
    // question's reward is still running.
    void setEnabled(bool on) override;
    void onExit() override;
    void onEnterTransitionDidFinish() override;

    void populateQuestion();
    void populateAnswerCanvas(const std::string& line, float y);
    void populateKeys();
    void updateXP();

    void handleKeyClick(mosaic::Ref* sender);
    void handleClick(mosaic::Ref* sender);
    void zoomImage(const std::string& tile);

    // --- Hints: the argument is the price in coins, 0 for free ---
    void openHintDialog(const std::string& type);
    // False for a text that is no hint result.
    bool applyHintResult(const std::string& result);
    void exposeALetter(int price);
    void removeLetters(int price);
    void quickSolve(int price);
    void trackHintUsed(int type, int price);
    void showYouAreCorrect();

    // --- Tutorial (GameSceneTutorial.cpp) ---
    void showTutorial();
    void nextTutorial(mosaic::ClippingNode* clip, int step, float scale);
    void addDownArrow(mosaic::ClippingNode* clip, mosaic::Vec2 position, float scale);
    void handleTutNext(mosaic::Ref* sender);
    void handleTutSkip(mosaic::Ref* sender);

    // --- Read-outs for tests and tools ---
    int getQuestionIndex() const { return questionIndex; }
    const std::string& getAnswer() const { return answer; }
    const mosaic::Vector<Key*>& getKeys() const { return keys; }
    const mosaic::Vector<mosaic::Sprite*>& getAnswerSlots() const { return answerSlots; }
    const mosaic::Vector<mosaic::Node*>& getPanelNodes() const { return panelNodes; }
    const mosaic::Vector<mosaic::ui::ImageView*>& getHintButtons() const { return hintButtons; }
    mosaic::ui::ImageView* getPictureTile(int i) const { return pictureTiles[i]; }
    mosaic::LayerColor* getBoard() const { return board; }
    mosaic::LayerColor* getPictureArea() const { return pictureArea; }
    KLabel* getArtistLabel() const { return artistLabel; }
    KLabel* getCoinsLabel() const { return coinsLabel; }
    KLabel* getLevelLabel() const { return levelLabel; }
    mosaic::ProgressTimer* getXpBar() const { return xpBar; }
    const NavBar& getNavBar() const { return nav; }
    float getKeyRowsY() const { return keyRowsY; }
    float getAnswerCanvasY() const { return answerCanvasY; }
    bool isTutorialActive() const { return tutorialActive; }
    int getTutorialStep() const { return tutorialStep; }
    bool isLettersRemoved() const { return lettersRemoved; }
    // From the accepted answer until the next question is on screen.
    bool isRewardActive() const { return rewardActive; }

protected:
    GameScene() = default;

    // Fields, in their order.
    int questionIndex = -1;
    int tutorialStep = 1;
    bool lettersRemoved = false;
    bool tutorialActive = false;
    std::string answer;
    mosaic::LayerColor* board = nullptr;
    mosaic::LayerColor* pictureArea = nullptr;
    KLabel* artistLabel = nullptr;
    KLabel* coinsLabel = nullptr;
    KLabel* levelLabel = nullptr;
    mosaic::ProgressTimer* xpBar = nullptr;
    LevelHelper* levelHelper = nullptr;
    mosaic::Vector<mosaic::Sprite*> answerSlots;
    mosaic::Vector<mosaic::Node*> panelNodes;
    mosaic::Vector<mosaic::ui::ImageView*> hintButtons;
    mosaic::Vector<Key*> keys;
    mosaic::ui::ImageView* pictureTiles[4] = {nullptr, nullptr, nullptr, nullptr};
    float keyRowsY = 0.0f;
    float answerCanvasY = 0.0f;

private:
    bool buildBoard();
    // The letters in the answer slots, in order; an empty slot adds nothing.
    std::string filledAnswer() const;
    void checkAnswer();
    // The analytics of a solve: "questionCompleted", and "levelUp" every
    // tenth question.
    void trackQuestionCompleted();
    void showPanel();
    void continueStep();
    void nextQuestionStep();
    bool dialogOnScreen() const;
    // False, after switching to the coin bank, when the balance is short.
    bool canPay(int price);
    // Slides the coin bank in.
    void openCoinBank();
    void showCompletion();
    // The solved question's coin is paid at the answer check; the counter
    // shows it when the coin lands, or at once when the screen goes first.
    void showOwedCoin();

    // --- The board kept in the store (GameSceneBoard.cpp) ---
    // The keys' letters and the slots as saved for this question.
    void restoreBoard(const SavedBoard& board);
    // Keeps the keys' letters and the slots for this question. The caller
    // saves where what changed was paid for.
    void rememberBoard();
    // Hides every key at home whose letter is not in the answer; the count.
    int hideLettersNotInAnswer();
    // Dims the "remove" button: Remove Letters was used on this question.
    void markLettersRemoved();
    // A board that came back complete and right is checked once the screen
    // is on show (it was filled before the previous screen could check it).
    void checkRestoredFilling();

    NavBar nav;
    bool rewardActive = false;
    bool coinOwed = false;
    // Every question was solved before the screen was on show.
    bool completionPending = false;
    bool restoredCheckPending = false;
    // Coins waiting to be claimed are offered once, when the screen first shows.
    bool claimOffered = false;
};
