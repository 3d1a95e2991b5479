/*
 * Keeps pending notifications in a map by id and delivers them when polled. poll first moves
 * everything due out of the map, then hands each item to onFire or to the badge and the notifier,
 * depending on the last setActive. Nothing fires between polls, so the owner has to keep calling.
 */
#include "kit/NotificationScheduler.h"

namespace kit {

NotificationScheduler::NotificationScheduler(std::function<int64_t()> clock,
                                             std::shared_ptr<DesktopNotifier> notifier, std::string title)
    : _clock(std::move(clock)), _notifier(std::move(notifier)), _title(std::move(title)) {}

void NotificationScheduler::schedule(const std::string& id, const std::string& body, int64_t fireAt) {
    _pending[id] = Item{body, fireAt};
}

int64_t NotificationScheduler::fireTime(const std::string& id) const {
    auto found = _pending.find(id);
    // 0 stands for an id that is not pending.
    return found == _pending.end() ? 0 : found->second.fireAt;
}

void NotificationScheduler::setActive(bool active) {
    _active = active;
    if (active) _badge = 0;
}

void NotificationScheduler::poll() {
    const int64_t now = _clock();
    // Filled in map order, so items due in the same poll fire in order of id, not of time.
    std::vector<std::pair<std::string, Item>> due;
    for (auto it = _pending.begin(); it != _pending.end();) {
        if (it->second.fireAt <= now) {
            due.emplace_back(it->first, it->second);
            it = _pending.erase(it);
        } else {
            ++it;
        }
    }
    // Handlers may schedule again; the map is no longer walked by then.
    for (const auto& [id, item] : due) {
        if (_active) {
            if (onFire) onFire(id);
        } else {
            _badge = 1;
            if (_notifier) _notifier->show(_title, item.body);
        }
    }
}

}  // namespace kit
