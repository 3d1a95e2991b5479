// The game-controller observer. Engine thread only, apart from the callback
// accessors.
#include "core/GCControllerConnectionEventHandler.h"

#include "kit/NotificationCenter.h"

namespace mosaic {

namespace {
// Relays controller notifications from the default notification centre to two replaceable
// callbacks. observerConnection stores the callbacks and subscribes; each notification is then
// turned into a temporary GCController and passed to the matching onController method, which
// fetches its callback under the mutex and calls it. The shared instance is created on demand and
// lives until destroyInstance drops its reference.
GCControllerConnectionEventHandler* s_sharedHandler = nullptr;
}  // namespace

// The names kit posts them under (kit::kControllerDidConnect, ...).
const char* const GCControllerConnectionEventHandler::GCControllerDidConnectNotification =
    "GCControllerDidConnectNotification";
const char* const GCControllerConnectionEventHandler::GCControllerDidDisconnectNotification =
    "GCControllerDidDisconnectNotification";

GCControllerConnectionEventHandler::GCControllerConnectionEventHandler() {}

GCControllerConnectionEventHandler::~GCControllerConnectionEventHandler() {
    // The registered handlers capture a raw this, so they must be gone before the members they
    // reach are destroyed.
    kit::NotificationCenter::defaultCenter().removeObserver(this);
    _observing = false;
    set_connectionBlock(nullptr);
    set_disconnectionBlock(nullptr);
}

GCControllerConnectionEventHandler* GCControllerConnectionEventHandler::getInstance() {
    if (!s_sharedHandler) s_sharedHandler = new GCControllerConnectionEventHandler();
    return s_sharedHandler;
}

void GCControllerConnectionEventHandler::destroyInstance() {
    GCControllerConnectionEventHandler* handler = s_sharedHandler;
    // Cleared before the release, so a getInstance call made while the handler is being destroyed
    // cannot return the dying object.
    s_sharedHandler = nullptr;
    if (handler) handler->release();
}

void GCControllerConnectionEventHandler::postNotification(const std::string& name, GCController* controller) {
    // A null controller is posted with an empty name.
    kit::NotificationCenter::defaultCenter().post(
        kit::Notification{name, kit::GameControllerInfo{controller ? controller->getVendorName() : std::string()}});
}

void GCControllerConnectionEventHandler::observerConnection(const ControllerBlock& connectionBlock,
                                                            const ControllerBlock& disconnectionBlock) {
    set_connectionBlock(connectionBlock);
    set_disconnectionBlock(disconnectionBlock);
    // A second call only swaps the callbacks, which the existing handlers look up at delivery
    // time. Subscribing again would add a second pair of handlers.
    if (_observing) return;
    _observing = true;
    // The platform names the controller; the blocks get one standing for it
    // for the length of the call.
    auto deliver = [this](void (GCControllerConnectionEventHandler::*block)(GCController*)) {
        // Captures block by value because this handler outlives the deliver call that made it.
        return [this, block](const kit::Notification& notification) {
            // The pointer form of any_cast yields null on a type mismatch instead of throwing, so
            // a foreign payload still reaches the callback, with an empty controller name.
            const auto* info = std::any_cast<kit::GameControllerInfo>(&notification.userInfo);
            GCController controller(info ? info->name : std::string());
            (this->*block)(&controller);
        };
    };
    kit::NotificationCenter& center = kit::NotificationCenter::defaultCenter();
    center.addObserver(this, GCControllerDidConnectNotification,
                       deliver(&GCControllerConnectionEventHandler::onControllerConnected));
    center.addObserver(this, GCControllerDidDisconnectNotification,
                       deliver(&GCControllerConnectionEventHandler::onControllerDisconnected));
}

void GCControllerConnectionEventHandler::onControllerConnected(GCController* controller) {
    // Called on a copy, so the callback may replace itself.
    ControllerBlock block = _connectionBlock();
    // The getter has released the mutex by now. std::mutex is not recursive, so calling under the
    // lock would deadlock a callback that sets a new block.
    if (block) block(controller);
}

void GCControllerConnectionEventHandler::onControllerDisconnected(GCController* controller) {
    ControllerBlock block = _disconnectionBlock();
    if (block) block(controller);
}

GCControllerConnectionEventHandler::ControllerBlock GCControllerConnectionEventHandler::_connectionBlock() const {
    std::lock_guard<std::mutex> lock(_blocksMutex);
    // The returned copy is made before the guard unlocks, so a concurrent setter cannot change it
    // midway.
    return _connection;
}

void GCControllerConnectionEventHandler::set_connectionBlock(const ControllerBlock& block) {
    std::lock_guard<std::mutex> lock(_blocksMutex);
    _connection = block;
}

GCControllerConnectionEventHandler::ControllerBlock GCControllerConnectionEventHandler::_disconnectionBlock() const {
    std::lock_guard<std::mutex> lock(_blocksMutex);
    return _disconnection;
}

void GCControllerConnectionEventHandler::set_disconnectionBlock(const ControllerBlock& block) {
    std::lock_guard<std::mutex> lock(_blocksMutex);
    _disconnection = block;
}

}  // namespace mosaic
