// The game-controller observer: callbacks run only once it observes, for the
// two notification names, and stop when the shared instance is destroyed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/GCControllerConnectionEventHandler.h"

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

}  // namespace
