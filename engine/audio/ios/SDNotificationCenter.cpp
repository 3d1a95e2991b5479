// The older sound stack's notification registry.
#include "audio/ios/SDNotificationCenter.h"

#include <algorithm>

namespace mosaic {

// Keeps a list of observers and calls those whose name matches a posted notification.
// Registration, removal and lookup work on the list under one mutex. Posting copies the matching
// callbacks under that mutex and runs them after releasing it.
const char* const kSDN_BadAlContext = "kSDN_BadAlContext";
const char* const kSDN_AsynchLoadComplete = "kSDN_AsynchLoadComplete";
const char* const kSDN_AudioManagerInitialised = "kSDN_AudioManagerInitialised";
// This and the next two values match UIKit's notification names letter for letter; matching is by
// string, so posters must use the same spelling.
const char* const kSDN_ApplicationWillResignActive = "UIApplicationWillResignActiveNotification";
const char* const kSDN_ApplicationDidBecomeActive = "UIApplicationDidBecomeActiveNotification";
const char* const kSDN_ApplicationWillTerminate = "UIApplicationWillTerminateNotification";

// C++ makes the first initialisation of a local static thread-safe, so no extra lock is needed.
SDNotificationCenter& SDNotificationCenter::defaultCenter() {
    static SDNotificationCenter center;
    return center;
}

// Duplicates are not filtered: registering twice for one name means being called twice per post.
void SDNotificationCenter::addObserver(const void* owner, const std::string& name,
                                       std::function<void()> callback) {
    std::lock_guard<std::mutex> lock(_mutex);
    // Sharing the callback lets a post in progress keep it alive after its entry is erased.
    _entries.push_back({owner, name, std::make_shared<std::function<void()>>(std::move(callback))});
}

void SDNotificationCenter::removeObserver(const void* owner) {
    std::lock_guard<std::mutex> lock(_mutex);
    _entries.erase(std::remove_if(_entries.begin(), _entries.end(),
                                  [owner](const Entry& entry) { return entry.owner == owner; }),
                   _entries.end());
}

void SDNotificationCenter::removeObserver(const void* owner, const std::string& name) {
    std::lock_guard<std::mutex> lock(_mutex);
    _entries.erase(std::remove_if(_entries.begin(), _entries.end(),
                                  [&](const Entry& entry) {
                                      return entry.owner == owner && entry.name == name;
                                  }),
                   _entries.end());
}

bool SDNotificationCenter::isObserving(const void* owner, const std::string& name) const {
    std::lock_guard<std::mutex> lock(_mutex);
    return std::any_of(_entries.begin(), _entries.end(), [&](const Entry& entry) {
        return entry.owner == owner && entry.name == name;
    });
}

void SDNotificationCenter::postNotification(const std::string& name) {
    std::vector<std::shared_ptr<std::function<void()>>> callbacks;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        for (const Entry& entry : _entries) {
            if (entry.name == name) callbacks.push_back(entry.callback);
        }
    }
    // Callbacks run in registration order and may add, remove or post themselves without deadlock.
    // One removed after the copy was made is still called for this post.
    for (auto& callback : callbacks) (*callback)();
}

}  // namespace mosaic
