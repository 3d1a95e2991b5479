// The game-state singleton: coin balance, sound and ads switches (kept in the
// user defaults), the deferred save of the user defaults, the sending of game
// events, the screen-height class and the start-up flags shared by the start
// scene and the consent handler. Main thread only.
#pragma once

#include <string>

#include "network/Downloader.h"

namespace mosaic {
class Director;
class EventDispatcher;
class EventListenerCustom;
class Scheduler;
class UserDefault;
}  // namespace mosaic

class KGame {
public:
    // The balance a fresh install starts with.
    static constexpr int kStartingCoins = 30;
    // How long a change waits for the store to be written.
    static constexpr float kSaveDelay = 2.0f;

    // Created on first use; lives for the process.
    static KGame* getInstance();
    // Saves what is pending and deletes the instance, so the next
    // getInstance builds a new one on the current director. For tests: call
    // it while the director that the instance was built on still exists.
    static void destroyInstance();

    KGame();
    virtual ~KGame();

    KGame(const KGame&) = delete;
    KGame& operator=(const KGame&) = delete;

    // Dispatches one "custom_event" carrying a copy of the text; every
    // listener has run when it returns.
    void sendCustomEvent(const std::string& event);

    int getCoins();
    void setCoins(int coins);
    // The balance never leaves [0, INT_MAX]: a loss below 0 stops at 0, a
    // gain past the largest int stops there. "EVENT_COINS_UPDATED" is sent
    // even when the balance did not move.
    void addCoins(int delta);
    // "1,234,567".
    std::string getCoinsGrouped();

    // Deferred flush: at most one is pending; it runs kSaveDelay after the
    // first change of a burst.
    void saveData();
    // Writes the store at once and drops the pending flush; run when the
    // application goes to the background, when it terminates and when the
    // director ends, so no change waits on a timer that will never fire.
    void saveNow();
    bool isSavePending() const { return savePending; }

    // 1 to 5 from the visible height over width; 5 for the tallest screens.
    int getScreenHeightType();

    void setSoundEnabled(bool enabled);
    bool isSoundEnabled() const { return soundEnabled; }
    // Plays the file once when sound is on.
    void playSound(const std::string& file);

    void removeAd();
    bool isAdRemoved();

    // The current user-defaults store (the director's reset replaces it);
    // userDefault holds the last one asked for.
    mosaic::UserDefault* store();

    // The grouping of getCoinsGrouped, for any balance.
    static std::string groupDigits(int value);
    // The class getScreenHeightType gives for a visible size.
    static int screenHeightTypeFor(float width, float height);

    // Fields, in their order.
    bool savePending = false;
    bool soundEnabled = true;
    mosaic::UserDefault* userDefault = nullptr;
    mosaic::Director* director = nullptr;
    mosaic::Scheduler* scheduler = nullptr;
    mosaic::EventDispatcher* eventDispatcher = nullptr;
    mosaic::network::Downloader downloader;
    // 1 = a consent request came before the start scene routed.
    int consentPromptPending = 0;
    // 1 = the start scene has routed to its first screen.
    int startFlowDone = 0;

    static KGame* s_KGame;

private:
    // Retained: the director's reset removes every listener, and ours must
    // still be safe to remove afterwards.
    mosaic::EventListenerCustom* _directorResetListener = nullptr;
};
