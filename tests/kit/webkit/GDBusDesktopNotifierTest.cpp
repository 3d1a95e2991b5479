// Desktop notifications go through the session bus only when there is one:
// without one, or with one that cannot be reached, there is no notifier and
// the program goes on.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "kit/webkit/GDBusDesktopNotifier.h"
#include "support/ScopedEnvironment.h"

namespace {

TEST(GDBusDesktopNotifier, NoNotifierWithoutAReachableSessionBus) {
    testsupport::ScopedEnvironment environment;
    environment.set("DBUS_SESSION_BUS_ADDRESS", nullptr);
    EXPECT_EQ(kit::GDBusDesktopNotifier::create("Vantorel"), nullptr);

    environment.set("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/vantorel-bus");
    testing::internal::CaptureStderr();
    EXPECT_EQ(kit::GDBusDesktopNotifier::create("Vantorel"), nullptr);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("GDBusDesktopNotifier::create"), std::string::npos);
}

}  // namespace
