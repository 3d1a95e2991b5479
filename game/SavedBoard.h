// The current question's board as the player left it: the letters on the
// keys, which key sits in which answer slot (typed, or put there by Expose a
// Letter) and whether Remove Letters was used. The play screen keeps it in
// the user defaults at every change, so what was paid for on a question (and
// what was typed) comes back whenever the screen is built for that question
// again: after the coin bank, after a restart. Main thread only.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

struct SavedBoard {
    // No key in the slot.
    static constexpr int kEmpty = -1;

    int question = -1;
    // One byte per key, in key order: a key shows one byte of the answer or
    // a filler letter.
    std::string letters;
    // Per answer slot, in slot order: the index of the key in it, or kEmpty.
    std::vector<int> slotKeys;
    bool lettersRemoved = false;

    // The board stored for the question; false when none is stored for it,
    // or when what is stored does not fit the question's answer, key count
    // and slot count (logged: the level data changed, or the store was
    // damaged).
    static bool load(int question, const std::string& answer, std::size_t keyCount, std::size_t slotCount,
                     SavedBoard* board);
    // Writes it to the user defaults (not yet to disk: the caller saves).
    void store() const;
    // The question is solved: no board is kept for any question.
    static void clear();
};
