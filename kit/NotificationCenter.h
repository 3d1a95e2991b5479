// Notifications by name, as the platform's notification centre delivers
// them: application state changes (posted by ApplicationState), the
// keyboard's appearing and disappearing (posted by TextInput) and game
// controllers arriving and going (posted by SDLEventSource). An observer is
// identified by an owner pointer, so it can remove everything it registered
// at once. Safe from any thread; observers run on the posting thread without
// the centre's lock held, and one removed during a post is not called after
// its removal.
#pragma once

#include <any>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace kit {

// The application state notifications, with the names the engine's
// observers know them by.
extern const char* const kApplicationDidBecomeActive;       // "UIApplicationDidBecomeActiveNotification"
extern const char* const kApplicationWillResignActive;      // "UIApplicationWillResignActiveNotification"
extern const char* const kApplicationDidEnterBackground;    // "UIApplicationDidEnterBackgroundNotification"
extern const char* const kApplicationWillEnterForeground;   // "UIApplicationWillEnterForegroundNotification"
extern const char* const kApplicationWillTerminate;         // "UIApplicationWillTerminateNotification"

// The keyboard notifications; their user info is a KeyboardFrames.
extern const char* const kKeyboardWillShow;  // "UIKeyboardWillShowNotification"
extern const char* const kKeyboardDidShow;   // "UIKeyboardDidShowNotification"
extern const char* const kKeyboardWillHide;  // "UIKeyboardWillHideNotification"
extern const char* const kKeyboardDidHide;   // "UIKeyboardDidHideNotification"

// A game controller connected or disconnected; the user info of both is a
// GameControllerInfo.
extern const char* const kControllerDidConnect;     // "GCControllerDidConnectNotification"
extern const char* const kControllerDidDisconnect;  // "GCControllerDidDisconnectNotification"

struct GameControllerInfo {
    std::string name;  // as the controller reports it; "" when it gives none
};

// A rectangle in window points, origin top left.
struct Frame {
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
};

// The keyboard's frame before and after the change and how long the change
// is animated.
struct KeyboardFrames {
    Frame begin;
    Frame end;
    double duration = 0.0;
};

struct Notification {
    std::string name;
    std::any userInfo;
};

class NotificationCenter {
public:
    using Observer = std::function<void(const Notification&)>;

    static NotificationCenter& defaultCenter();

    void addObserver(const void* owner, const std::string& name, Observer observer);
    void removeObserver(const void* owner);
    void removeObserver(const void* owner, const std::string& name);
    bool isObserving(const void* owner, const std::string& name) const;

    // Calls the name's observers in the order they were added.
    void post(const Notification& notification);
    void post(const std::string& name) { post(Notification{name, {}}); }

private:
    struct Entry {
        const void* owner;
        std::string name;
        Observer observer;
        bool removed = false;
    };

    void removeWhere(const std::function<bool(const Entry&)>& match);

    mutable std::mutex _mutex;
    std::vector<std::shared_ptr<Entry>> _entries;
};

}  // namespace kit
