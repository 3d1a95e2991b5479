// The notification centre.
#include "kit/NotificationCenter.h"

#include <algorithm>

namespace kit {

const char* const kApplicationDidBecomeActive = "UIApplicationDidBecomeActiveNotification";
const char* const kApplicationWillResignActive = "UIApplicationWillResignActiveNotification";
const char* const kApplicationDidEnterBackground = "UIApplicationDidEnterBackgroundNotification";
const char* const kApplicationWillEnterForeground = "UIApplicationWillEnterForegroundNotification";
const char* const kApplicationWillTerminate = "UIApplicationWillTerminateNotification";
const char* const kKeyboardWillShow = "UIKeyboardWillShowNotification";
const char* const kKeyboardDidShow = "UIKeyboardDidShowNotification";
const char* const kKeyboardWillHide = "UIKeyboardWillHideNotification";
const char* const kKeyboardDidHide = "UIKeyboardDidHideNotification";
const char* const kControllerDidConnect = "GCControllerDidConnectNotification";
const char* const kControllerDidDisconnect = "GCControllerDidDisconnectNotification";

NotificationCenter& NotificationCenter::defaultCenter() {
    // Built on the first call; C++ makes that initialisation safe when several threads arrive at
    // once.
    static NotificationCenter center;
    return center;
}

// Nothing looks for duplicates: an owner that adds the same name twice gets two entries and is
// called twice for each post.
void NotificationCenter::addObserver(const void* owner, const std::string& name, Observer observer) {
    auto entry = std::make_shared<Entry>(Entry{owner, name, std::move(observer)});
    std::lock_guard<std::mutex> lock(_mutex);
    _entries.push_back(std::move(entry));
}

// The predicate runs with the lock held and the mutex is not recursive, so a match function must
// not call back into the centre.
void NotificationCenter::removeWhere(const std::function<bool(const Entry&)>& match) {
    std::lock_guard<std::mutex> lock(_mutex);
    // remove_if keeps the remaining entries in their order, which post relies on to call observers
    // in the order they were added.
    auto end = std::remove_if(_entries.begin(), _entries.end(), [&](const std::shared_ptr<Entry>& entry) {
        if (!match(*entry)) {
            return false;
        }
        // A post that copied the entry before this removal skips it.
        entry->removed = true;
        return true;
    });
    _entries.erase(end, _entries.end());
}

void NotificationCenter::removeObserver(const void* owner) {
    removeWhere([owner](const Entry& entry) { return entry.owner == owner; });
}

void NotificationCenter::removeObserver(const void* owner, const std::string& name) {
    // Drops every entry the owner has under this name, duplicates included; its entries for other
    // names stay.
    removeWhere([&](const Entry& entry) { return entry.owner == owner && entry.name == name; });
}

bool NotificationCenter::isObserving(const void* owner, const std::string& name) const {
    std::lock_guard<std::mutex> lock(_mutex);
    return std::any_of(_entries.begin(), _entries.end(), [&](const std::shared_ptr<Entry>& entry) {
        return entry->owner == owner && entry->name == name;
    });
}

void NotificationCenter::post(const Notification& notification) {
    // Holds shared pointers, so an entry erased by an observer during the loop below stays alive
    // until the post ends. An observer added meanwhile is not in this list and first hears the
    // next post.
    std::vector<std::shared_ptr<Entry>> matching;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        for (const auto& entry : _entries) {
            if (entry->name == notification.name) {
                matching.push_back(entry);
            }
        }
    }
    for (const auto& entry : matching) {
        bool removed;
        {
            // The flag is a plain bool guarded by the mutex, so it is read under the lock just
            // before each call. The lock is let go before the observer runs; otherwise an observer
            // that adds, removes or posts would deadlock.
            std::lock_guard<std::mutex> lock(_mutex);
            removed = entry->removed;
        }
        if (!removed) {
            entry->observer(notification);
        }
    }
}

}  // namespace kit
