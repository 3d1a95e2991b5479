// Notifications of the older sound stack, by name: "kSDN_BadAlContext",
// "kSDN_AsynchLoadComplete", "kSDN_AudioManagerInitialised", and the
// application notifications the audio manager follows when asked to
// ("UIApplicationWillResignActiveNotification",
// "UIApplicationDidBecomeActiveNotification",
// "UIApplicationWillTerminateNotification"), which the application layer
// posts here. Safe from any thread; observers run on the posting thread,
// without the centre's lock held.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace mosaic {

class SDNotificationCenter {
public:
    static SDNotificationCenter& defaultCenter();

    // owner identifies the observer for removeObserver(owner).
    void addObserver(const void* owner, const std::string& name, std::function<void()> callback);
    void removeObserver(const void* owner);
    void removeObserver(const void* owner, const std::string& name);
    bool isObserving(const void* owner, const std::string& name) const;
    void postNotification(const std::string& name);

private:
    struct Entry {
        const void* owner;
        std::string name;
        std::shared_ptr<std::function<void()>> callback;
    };
    mutable std::mutex _mutex;
    std::vector<Entry> _entries;
};

// The notification names.
extern const char* const kSDN_BadAlContext;
extern const char* const kSDN_AsynchLoadComplete;
extern const char* const kSDN_AudioManagerInitialised;
extern const char* const kSDN_ApplicationWillResignActive;
extern const char* const kSDN_ApplicationDidBecomeActive;
extern const char* const kSDN_ApplicationWillTerminate;

}  // namespace mosaic
