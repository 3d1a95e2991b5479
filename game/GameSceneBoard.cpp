// The play screen's board kept in the store: the keys' letters and the
// slots are remembered at every change and laid out again when the screen is
// built for the same question, so a paid hint's effect (and what was typed)
// outlives the screen. Main thread only.
#include "game/GameScene.h"
#include "game/Key.h"
#include "game/SavedBoard.h"
#include "renderer/Sprite.h"
#include "ui/ImageView.h"

void GameScene::restoreBoard(const SavedBoard& board) {
    for (std::size_t k = 0; k < keys.size(); ++k) keys.at(k)->setLetter(std::string(1, board.letters[k]));
    bool complete = true;
    for (std::size_t s = 0; s < answerSlots.size(); ++s) {
        const int key = board.slotKeys[s];
        if (key == SavedBoard::kEmpty) {
            complete = false;
            continue;
        }
        keys.at(static_cast<std::size_t>(key))->placeIn(answerSlots.at(s));
    }
    if (board.lettersRemoved) {
        hideLettersNotInAnswer();
        markLettersRemoved();
    }
    restoredCheckPending = complete;
}

void GameScene::rememberBoard() {
    SavedBoard board;
    board.question = questionIndex;
    for (Key* key : keys) {
        const std::string letter = key->getLetter();
        board.letters += letter.empty() ? ' ' : letter[0];
    }
    for (mosaic::Sprite* slot : answerSlots) {
        int inSlot = SavedBoard::kEmpty;
        for (std::size_t k = 0; k < keys.size(); ++k) {
            if (keys.at(k)->getSlot() == slot) inSlot = static_cast<int>(k);
        }
        board.slotKeys.push_back(inSlot);
    }
    board.lettersRemoved = lettersRemoved;
    board.store();
}

int GameScene::hideLettersNotInAnswer() {
    int hidden = 0;
    for (Key* key : keys) {
        if (key->isMoved()) continue;
        const std::string letter = key->getLetter();
        if (!letter.empty() && answer.find(letter) == std::string::npos) {
            key->setVisible(false);
            ++hidden;
        }
    }
    return hidden;
}

void GameScene::markLettersRemoved() {
    hintButtons.at(1)->setOpacity(120);
    lettersRemoved = true;
}

void GameScene::checkRestoredFilling() {
    if (!restoredCheckPending) return;
    restoredCheckPending = false;
    // A wrong filling waits for the player, as it did before.
    if (filledAnswer() == answer && !rewardActive) checkAnswer();
}
