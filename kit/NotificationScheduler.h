// Local notifications of the program: holds at most one pending time per
// id (scheduling again replaces it). poll() fires what is due by the clock
// it was given: while the application is active the handler gets it; while
// inactive a badge is set (cleared by activation) and the desktop notifier
// shows it. Tests drive the clock by hand. Engine thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace kit {

// Shows a notification on the desktop (the session bus's notification
// service); the null one writes them down.
class DesktopNotifier {
public:
    virtual ~DesktopNotifier() = default;
    virtual bool show(const std::string& title, const std::string& body) = 0;
};

class RecordingDesktopNotifier : public DesktopNotifier {
public:
    std::vector<std::string> shown;  // "title: body"
    bool show(const std::string& title, const std::string& body) override {
        shown.push_back(title + ": " + body);
        return true;
    }
};

class NotificationScheduler {
public:
    // clock answers seconds since 1970.
    NotificationScheduler(std::function<int64_t()> clock, std::shared_ptr<DesktopNotifier> notifier,
                          std::string title);

    void schedule(const std::string& id, const std::string& body, int64_t fireAt);
    void cancel(const std::string& id) { _pending.erase(id); }
    bool isPending(const std::string& id) const { return _pending.count(id) != 0; }
    int64_t fireTime(const std::string& id) const;
    size_t pendingCount() const { return _pending.size(); }

    void setActive(bool active);
    int badge() const { return _badge; }
    // Called with the id of a notification that fires while active.
    std::function<void(const std::string&)> onFire;

    void poll();

private:
    struct Item {
        std::string body;
        int64_t fireAt = 0;
    };
    std::function<int64_t()> _clock;
    std::shared_ptr<DesktopNotifier> _notifier;
    std::string _title;
    std::map<std::string, Item> _pending;
    bool _active = true;
    int _badge = 0;
};

}  // namespace kit
