// Turns game-controller connect and disconnect notifications into calls of
// two callbacks. Nothing in the engine creates it; it is the counterpart of
// the platform's controller notifications, which kit's window event source
// posts on the default notification centre when SDL reports a controller
// plugged in or out. Engine thread only (the two callbacks may be read and
// replaced from any thread).
#pragma once

#include <functional>
#include <mutex>
#include <string>

#include "core/Ref.h"

namespace mosaic {

// The connected or disconnected controller as the notification carries it.
class GCController {
public:
    explicit GCController(const std::string& vendorName = std::string()) : _vendorName(vendorName) {}
    const std::string& getVendorName() const { return _vendorName; }

private:
    std::string _vendorName;
};

class GCControllerConnectionEventHandler : public Ref {
public:
    using ControllerBlock = std::function<void(GCController*)>;

    static const char* const GCControllerDidConnectNotification;
    static const char* const GCControllerDidDisconnectNotification;

    // The shared instance, made on first use.
    static GCControllerConnectionEventHandler* getInstance();
    // Releases the shared instance, if any; it stops observing.
    static void destroyInstance();
    // Posts a notification of either name for the controller on the default
    // notification centre, as the platform does; the shared instance gets it
    // when it observes. Other names reach nobody here.
    static void postNotification(const std::string& name, GCController* controller);

    // Stores copies of both callbacks and starts observing the default
    // notification centre.
    void observerConnection(const ControllerBlock& connectionBlock, const ControllerBlock& disconnectionBlock);
    void onControllerConnected(GCController* controller);
    void onControllerDisconnected(GCController* controller);

    ControllerBlock _connectionBlock() const;
    void set_connectionBlock(const ControllerBlock& block);
    ControllerBlock _disconnectionBlock() const;
    void set_disconnectionBlock(const ControllerBlock& block);
    bool isObserving() const { return _observing; }

protected:
    GCControllerConnectionEventHandler();
    ~GCControllerConnectionEventHandler() override;

    mutable std::mutex _blocksMutex;
    ControllerBlock _connection;
    ControllerBlock _disconnection;
    bool _observing = false;
};

}  // namespace mosaic
