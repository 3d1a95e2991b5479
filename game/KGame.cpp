#include "game/KGame.h"

#include <climits>
#include <cstdint>

#include "audio/AudioEngine.h"
#include "core/Director.h"
#include "core/EventCustom.h"
#include "core/EventDispatcher.h"
#include "core/EventListenerCustom.h"
#include "core/Log.h"
#include "core/Scheduler.h"
#include "game/GameConstants.h"
#include "kit/NotificationCenter.h"
#include "platform/UserDefault.h"
#include "proj.ios/PlatformCaller.h"
#include "renderer/Types.h"

KGame* KGame::s_KGame = nullptr;
const char* const KGame::kNoRoomToSaveMessage =
    "Your progress cannot be saved until there is room on the disk. Free some space and it will be saved.";

KGame* KGame::getInstance() {
    if (!s_KGame) s_KGame = new KGame();
    return s_KGame;
}

void KGame::destroyInstance() {
    delete s_KGame;
    s_KGame = nullptr;
}

KGame::KGame() {
    director = mosaic::Director::getInstance();
    scheduler = director->getScheduler();
    eventDispatcher = director->getEventDispatcher();
    soundEnabled = store()->getBoolForKey("sound", true);

    downloader.taskProgressed = [](const mosaic::network::DownloadTask&, int64_t, int64_t, int64_t) {};
    downloader.fileTaskSucceeded = [this](const mosaic::network::DownloadTask&) {
        sendCustomEvent(EVENT_SHOW_MESSAGE_POPUP);
    };
    downloader.taskFailed = [](const mosaic::network::DownloadTask&, int, int, const std::string&) {};

    // A pending save waits for the end of a frame's update: when the
    // application leaves the front or the director goes, that frame may
    // never come, so the store is written then and there.
    kit::NotificationCenter& center = kit::NotificationCenter::defaultCenter();
    center.addObserver(this, kit::kApplicationDidEnterBackground, [this](const kit::Notification&) { saveNow(); });
    center.addObserver(this, kit::kApplicationWillTerminate, [this](const kit::Notification&) { saveNow(); });
    // An inactive application draws no frames, so the pending save would
    // wait until it is active again.
    center.addObserver(this, kit::kApplicationWillResignActive, [this](const kit::Notification&) {
        if (savePending) saveInBackground();
    });
    auto onReset = [this](mosaic::EventCustom*) {
        saveNow();
        // The reset destroys the store; nothing may keep its address.
        userDefault = nullptr;
    };
    _directorResetListener = eventDispatcher->addCustomEventListener(mosaic::Director::EVENT_RESET, onReset);
    if (_directorResetListener) _directorResetListener->retain();
    // The values stay in memory and every change tries again, but a player
    // who quits before there is room loses them: they must know.
    _noRoomToSaveListener = eventDispatcher->addCustomEventListener(
        mosaic::UserDefault::EVENT_NO_ROOM_TO_SAVE, [](mosaic::EventCustom*) {
            mosaic::log("KGame: the disk has no room to save the player's progress; the player is told");
            mosaic::showAlertBox(kNoRoomToSaveMessage, APP_NAME.c_str());
        });
    if (_noRoomToSaveListener) _noRoomToSaveListener->retain();
}

KGame::~KGame() {
    kit::NotificationCenter::defaultCenter().removeObserver(this);
    for (mosaic::EventListenerCustom* listener : {_directorResetListener, _noRoomToSaveListener}) {
        if (!listener) continue;
        eventDispatcher->removeEventListener(listener);
        listener->release();
    }
    saveNow();
}

void KGame::sendCustomEvent(const std::string& event) {
    std::string text = event;
    mosaic::EventCustom custom(CUSTOM_EVENT);
    custom.setUserData(&text);
    eventDispatcher->dispatchEvent(&custom);
}

// --- Coins ---

int KGame::getCoins() { return store()->getIntegerForKey("coins", kStartingCoins); }

void KGame::setCoins(int coins) {
    store()->setIntegerForKey("coins", coins);
    saveData();
    sendCustomEvent(EVENT_COINS_UPDATED);
}

void KGame::addCoins(int delta) { setCoins(coinSum(getCoins(), delta)); }

int KGame::coinSum(int count, int64_t delta) {
    // Summed in 64 bits: a large gift on a large count must not wrap into a
    // negative one, nor a loss on a damaged negative count into a fortune.
    const int64_t sum = static_cast<int64_t>(count) + delta;
    return sum < 0 ? 0 : sum > INT_MAX ? INT_MAX : static_cast<int>(sum);
}

std::string KGame::getCoinsGrouped() { return groupDigits(getShownCoins()); }

int KGame::addCoinsInFlight(int amount) {
    if (amount <= 0) return 0;
    const int before = getCoins();
    const int after = coinSum(before, amount);
    // What the counters will gain: they show a damaged balance below 0 as 0.
    const int gain = after - (before > 0 ? before : 0);
    // The counters show nothing new yet, so no update goes out: it goes
    // with each landing.
    coinsInFlight += gain;
    store()->setIntegerForKey("coins", after);
    saveData();
    return gain;
}

void KGame::landCoins(int amount) {
    if (amount <= 0) return;
    coinsInFlight -= amount < coinsInFlight ? amount : coinsInFlight;
    sendCustomEvent(EVENT_COINS_UPDATED);
}

int KGame::getShownCoins() {
    const int shown = getCoins() - coinsInFlight;
    return shown > 0 ? shown : 0;
}

std::string KGame::groupDigits(int value) {
    // Grouped by magnitude, so a negative value (a damaged store) reads
    // "-1,234" rather than "-,234".
    const int64_t wide = value;
    const std::string digits = std::to_string(wide < 0 ? -wide : wide);
    std::string result;
    int n = static_cast<int>(digits.size()) - 3;
    while (n > 0) {
        result = "," + digits.substr(n, 3) + result;
        n -= 3;
    }
    return (wide < 0 ? "-" : "") + digits.substr(0, n + 3) + result;
}

// --- Saving ---

void KGame::saveData() {
    if (savePending) return;
    savePending = true;
    // Run at the end of the scheduler's update: this one when the change
    // came from an update (actions, timers, the platform's answers), else
    // the next frame's. The rest of the event's changes (a claim's schedule
    // and its coins) are in by then, so they go to disk in one write. The
    // token keeps a game state that is gone (tests) from being called.
    std::weak_ptr<char> alive = _alive;
    scheduler->runOnEngineThread([this, alive] {
        if (!alive.expired() && savePending) saveInBackground();
    });
}

void KGame::saveInBackground() {
    savePending = false;
    store()->flushInBackground();
}

void KGame::saveNow() {
    // A save still queued finds nothing pending and does nothing.
    savePending = false;
    store()->flush();
}

mosaic::UserDefault* KGame::store() {
    // Asked for on every use rather than kept: this object lives for the
    // process, and every end or reset of the director destroys the store
    // it saw before.
    userDefault = mosaic::UserDefault::getInstance();
    return userDefault;
}

// --- Screen ---

int KGame::getScreenHeightType() {
    const mosaic::Size size = director->getVisibleSize();
    return screenHeightTypeFor(size.width, size.height);
}

int KGame::screenHeightTypeFor(float width, float height) {
    // A zero size gives a ratio that is not a number; every comparison is
    // then false and the class is 1.
    const float ratio = height / width;
    if (ratio > 1.85f) return 5;
    if (ratio > 1.65f) return 4;
    if (ratio > 1.55f) return 3;
    if (ratio > 1.45f) return 2;
    return 1;
}

// --- Sound and ads ---

void KGame::setSoundEnabled(bool enabled) {
    soundEnabled = enabled;
    store()->setBoolForKey("sound", enabled);
    saveData();
}

void KGame::playSound(const std::string& file) {
    if (!soundEnabled) return;
    mosaic::experimental::AudioEngine::play(file, false, 1.0f, nullptr);
}

void KGame::removeAd() {
    PCHideBannerAd();
    store()->setBoolForKey("ad", false);
    saveData();
}

bool KGame::isAdRemoved() { return !store()->getBoolForKey("ad", true); }
