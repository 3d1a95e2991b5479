// The game-state singleton: coin balance, sound and ads switches (kept in the
// user defaults), the deferred save of the user defaults (and the word to the
// player when the disk has no room for it), the sending of game events, the
// screen-height class and the start-up flags shared by the start scene and
// the consent handler. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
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
    // The balance as the coin counters show it, "1,234,567": without the
    // coins still flying to a counter.
    std::string getCoinsGrouped();

    // --- Coins on their way to a counter ---
    // Earned coins are the player's from the moment they are earned: they
    // are added to the stored balance (and saved) at once, while the coin
    // flight that shows them may take seconds. Until it lands, the counters
    // show the balance without them. Returns what the counters gain (fewer
    // coins where the balance stops at its largest value, or where a damaged
    // balance below 0 takes some of them to reach 0).
    int addCoinsInFlight(int amount);
    // Coins of a flight reached the counter (or the flight was cut short):
    // the counters show them from now on.
    void landCoins(int amount);
    // The balance without the coins still flying; never below 0.
    int getShownCoins();

    // Writes what changed to disk soon: the changes of the current event go
    // in one snapshot, taken at the end of the scheduler's update (within a
    // frame) and written atomically on the file worker, so the frame never
    // waits for the disk and a kill a quarter of a second later loses
    // nothing. At most one is pending.
    void saveData();
    // Writes the store at once and drops the pending save; run when the
    // application goes to the background, when it terminates and when the
    // director ends, so no change waits for a frame that will never come.
    void saveNow();
    // Told over whatever screen is up, the game going on, when saves start
    // failing for want of room on the disk: once, and again only if a save
    // works in between and they fail anew.
    static const char* const kNoRoomToSaveMessage;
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
    // A count of coins (the balance, the pending coins) plus a change, held
    // in [0, INT_MAX] as addCoins holds the balance: it never wraps.
    static int coinSum(int count, int64_t delta);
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
    // Hands the pending save to the file worker now.
    void saveInBackground();

    // Retained: the director's reset removes every listener, and ours must
    // still be safe to remove afterwards.
    mosaic::EventListenerCustom* _directorResetListener = nullptr;
    mosaic::EventListenerCustom* _noRoomToSaveListener = nullptr;
    int coinsInFlight = 0;
    // Lives as long as this object: a queued save checks it first.
    std::shared_ptr<char> _alive = std::make_shared<char>(0);
};
