// The level data: the question list read once from "levels.json" (an array
// of objects with the string members "artist", "ans" and "img") and the
// player's position in it, kept in the user defaults under "pos". Questions
// whose answer the letter keys cannot spell are passed over (logged) as if
// they were not in the file: indexes and the position count the others.
// Main thread only.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "kit/BoundedJson.h"

namespace mosaic {
class UserDefault;
}
class KGame;

class LevelHelper {
public:
    // The most answer slots the play screen has letter keys for.
    static constexpr int kMaxAnswerSlots = 20;
    // levels.json is read whole; a file larger than this is not level data.
    static constexpr std::size_t kMaxFileBytes = 16 * 1024 * 1024;

    // Created on first use, reading the stored position once; lives for the
    // process.
    static LevelHelper* getInstance();
    // Deletes the instance, so the next getInstance reads the file and the
    // stored position again (tests).
    static void destroyInstance();

    LevelHelper();
    virtual ~LevelHelper() = default;

    LevelHelper(const LevelHelper&) = delete;
    LevelHelper& operator=(const LevelHelper&) = delete;

    // Replaces the questions with the playable ones of the JSON text; false
    // (logged, no questions) when it is not an array. The constructor loads
    // the file through it.
    bool load(const std::string& text);
    // False when the level data is missing or damaged, or holds questions
    // but not one the play screen can show: then there is no game to play,
    // and none to have won. An empty list is level data with no questions.
    bool hasLevelData() const { return levelData; }

    // The playable questions; 0 when the file was missing or not an array.
    int getTotalQuestions() const;
    int getPos() const { return pos; }
    // One question further, stored at once and flushed by the deferred save;
    // never past the question count.
    void incrementPos();
    // The current user-defaults store (the director's reset replaces it);
    // userDefault holds the last one asked for.
    mosaic::UserDefault* store();

    // The member of (playable) question i exactly as stored; "" for an
    // index outside the list, a missing member or one that is not a string.
    std::string getArtist(int i) const;
    std::string getAnswer(int i) const;
    std::string getImg(int i) const;

    // How many answer slots an answer fills: every character but the first
    // space (the line break) and "^" (a gap).
    static int answerSlotCount(const std::string& answer);
    // Why the play screen could not let the player spell this answer (no
    // slot, more slots than keys, a character no key shows), or null when
    // it can.
    static const char* unplayableReason(const std::string& answer);

    // Fields, in their order.
    int pos = 0;
    mosaic::UserDefault* userDefault = nullptr;
    KGame* game = nullptr;
    kit::JsonDocument document;

    static LevelHelper* s_LevelHelper;

private:
    std::string member(int i, const char* name) const;
    std::string documentMember(rapidjson::SizeType element, const char* name) const;
    // Lists the playable questions, logging each one passed over.
    void findPlayableQuestions();
    // No questions, no level data, position 0.
    bool refuse();

    // The array index of each playable question, in file order.
    std::vector<rapidjson::SizeType> playable;
    bool levelData = false;
};
