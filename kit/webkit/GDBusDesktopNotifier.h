// Desktop notifications through the session bus's notification service
// (org.freedesktop.Notifications), with GLib's D-Bus client. create() is null
// when there is no session bus, so the program can go on without one.
// Engine thread only.
#pragma once

#include <memory>
#include <string>

#include "kit/NotificationScheduler.h"

typedef struct _GDBusConnection GDBusConnection;

namespace kit {

class GDBusDesktopNotifier : public DesktopNotifier {
public:
    static std::shared_ptr<GDBusDesktopNotifier> create(const std::string& appName);
    ~GDBusDesktopNotifier() override;
    bool show(const std::string& title, const std::string& body) override;

private:
    GDBusDesktopNotifier(GDBusConnection* bus, std::string appName) : _bus(bus), _appName(std::move(appName)) {}
    GDBusConnection* _bus;
    std::string _appName;
    unsigned _lastId = 0;
};

}  // namespace kit
