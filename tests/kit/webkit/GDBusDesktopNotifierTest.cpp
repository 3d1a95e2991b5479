// Desktop notifications go through the session bus only when there is one:
// without one, or with one that cannot be reached, there is no notifier and
// the program goes on.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "kit/webkit/GDBusDesktopNotifier.h"

namespace {

class SavedBusAddress {
public:
    SavedBusAddress() {
        const char* value = std::getenv("DBUS_SESSION_BUS_ADDRESS");
        _had = value != nullptr;
        if (_had) _value = value;
    }
    ~SavedBusAddress() {
        if (_had) {
            setenv("DBUS_SESSION_BUS_ADDRESS", _value.c_str(), 1);
        } else {
            unsetenv("DBUS_SESSION_BUS_ADDRESS");
        }
    }

private:
    bool _had = false;
    std::string _value;
};

TEST(GDBusDesktopNotifier, NoNotifierWithoutAReachableSessionBus) {
    SavedBusAddress saved;
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    EXPECT_EQ(kit::GDBusDesktopNotifier::create("Vantorel"), nullptr);

    setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/vantorel-bus", 1);
    testing::internal::CaptureStderr();
    EXPECT_EQ(kit::GDBusDesktopNotifier::create("Vantorel"), nullptr);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("GDBusDesktopNotifier::create"), std::string::npos);
}

}  // namespace
