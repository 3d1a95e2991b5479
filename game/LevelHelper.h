// The level data: the question list read once from "levels.json" (an array
// of objects with the string members "artist", "ans" and "img") and the
// player's position in it, kept in the user defaults under "pos".
// Main thread only.
#pragma once

#include <string>

#include <rapidjson/document.h>

namespace mosaic {
class UserDefault;
}
class KGame;

class LevelHelper {
public:
    // The most answer slots the play screen has letter keys for.
    static constexpr int kMaxAnswerSlots = 20;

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

    // Replaces the questions with those of the JSON text; false (logged, no
    // questions) when it is not an array. The constructor loads the file
    // through it.
    bool load(const std::string& text);

    // 0 when the file was missing or not an array.
    int getTotalQuestions() const;
    int getPos() const { return pos; }
    // One question further, stored at once and flushed by the deferred save;
    // never past the question count.
    void incrementPos();
    // The current user-defaults store (the director's reset replaces it);
    // userDefault holds the last one asked for.
    mosaic::UserDefault* store();

    // The member of question i exactly as stored; "" for an index outside
    // the list, a missing member or one that is not a string.
    std::string getArtist(int i) const;
    std::string getAnswer(int i) const;
    std::string getImg(int i) const;

    // How many answer slots an answer fills: every character but the first
    // space (the line break) and "^" (a gap).
    static int answerSlotCount(const std::string& answer);

    // Fields, in their order.
    int pos = 0;
    mosaic::UserDefault* userDefault = nullptr;
    KGame* game = nullptr;
    rapidjson::Document document;

    static LevelHelper* s_LevelHelper;

private:
    std::string member(int i, const char* name) const;
    // Logs the questions the play screen could never complete.
    void checkQuestions() const;
};
