// The game-controller observer: callbacks run only once it observes, for the
// two notification names, and stop when the shared instance is destroyed; a
// controller plugged in and out (SDL's virtual one, through the platform's
// window event source) reaches them once each with its name.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/GCControllerConnectionEventHandler.h"
#include "kit/SDLEventSource.h"
#include "support/VirtualControllerSupport.h"

using namespace mosaic;

namespace {

using Handler = GCControllerConnectionEventHandler;

TEST(GCControllerConnectionEventHandler, CallsTheBlocksOnlyWhileObserving) {
    std::vector<std::string> calls;
    GCController pad("pad");

    Handler* handler = Handler::getInstance();
    EXPECT_EQ(Handler::getInstance(), handler);
    Handler::postNotification(Handler::GCControllerDidConnectNotification, &pad);  // not observing yet
    EXPECT_TRUE(calls.empty());

    handler->observerConnection(
        [&calls](GCController* c) { calls.push_back("connected " + c->getVendorName()); },
        [&calls](GCController* c) { calls.push_back("disconnected " + c->getVendorName()); });
    Handler::postNotification(Handler::GCControllerDidConnectNotification, &pad);
    Handler::postNotification("SomeOtherNotification", &pad);
    Handler::postNotification(Handler::GCControllerDidDisconnectNotification, &pad);
    EXPECT_EQ(calls, (std::vector<std::string>{"connected pad", "disconnected pad"}));

    // A block may be replaced through its property; an empty one is skipped.
    handler->set_connectionBlock(nullptr);
    EXPECT_FALSE(handler->_connectionBlock());
    Handler::postNotification(Handler::GCControllerDidConnectNotification, &pad);
    EXPECT_EQ(calls.size(), 2u);

    Handler::destroyInstance();
    Handler::postNotification(Handler::GCControllerDidDisconnectNotification, &pad);
    EXPECT_EQ(calls.size(), 2u);
    Handler::destroyInstance();  // nothing left to destroy

    Handler* fresh = Handler::getInstance();
    EXPECT_FALSE(fresh->isObserving());
    Handler::destroyInstance();
}

// The platform's controllers, plugged in and out while the observer
// observes or not; only this test's controller counts (the machine may have
// real ones).
class GCControllerPlatformTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!kit::SDLEventSource::shared().watchControllers()) GTEST_SKIP() << "no game-controller support";
    }
    void TearDown() override { Handler::destroyInstance(); }

    // The pad plugged in, the events pumped, then unplugged and pumped.
    void plugInAndOut() {
        testsupport::VirtualController pad(kName);
        ASSERT_TRUE(pad.plugged());
        kit::SDLEventSource::shared().pump();
        ASSERT_TRUE(pad.unplug());
        kit::SDLEventSource::shared().pump();
    }

    Handler::ControllerBlock recordAs(const std::string& what) {
        return [this, what](GCController* c) {
            if (c && c->getVendorName() == kName) calls.push_back(what + " " + c->getVendorName());
        };
    }

    static constexpr const char* kName = "Mosaic Observer Pad";
    std::vector<std::string> calls;
};

TEST_F(GCControllerPlatformTest, ObserverRunsEachBlockOnceWithTheControllersName) {
    Handler::getInstance()->observerConnection(recordAs("connected"), recordAs("disconnected"));
    plugInAndOut();
    EXPECT_EQ(calls, (std::vector<std::string>{std::string("connected ") + kName, std::string("disconnected ") + kName}));
}

TEST_F(GCControllerPlatformTest, WithoutAnObserverNothingHappens) {
    plugInAndOut();  // no instance at all
    // Blocks set through the properties alone do not observe.
    Handler* handler = Handler::getInstance();
    handler->set_connectionBlock(recordAs("connected"));
    handler->set_disconnectionBlock(recordAs("disconnected"));
    plugInAndOut();
    // Observing, then destroyed.
    handler->observerConnection(recordAs("connected"), recordAs("disconnected"));
    Handler::destroyInstance();
    plugInAndOut();
    EXPECT_TRUE(calls.empty());
}

}  // namespace
