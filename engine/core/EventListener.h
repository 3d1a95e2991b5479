// The base of every event listener: the callback the dispatcher calls for
// non-touch events, the listener id it is filed under, and the state the
// dispatcher keeps on it (registered, priority, node, paused). Listeners are
// reference counted; the dispatcher holds one reference while they are
// registered. Engine thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "core/Ref.h"

namespace mosaic {

class Event;
class Node;

class EventListener : public Ref {
public:
    enum class Type : int32_t {
        UNKNOWN = 0,
        TOUCH_ONE_BY_ONE = 1,
        TOUCH_ALL_AT_ONCE = 2,
        KEYBOARD = 3,
        ACCELERATION = 5,
        CUSTOM = 8,
    };

    ~EventListener() override;

    // Whether the dispatcher may register the listener. The base answers
    // whether the callback is set; kinds add their own conditions.
    virtual bool isAvailable() const = 0;
    // A new, unregistered listener of the same kind with copies of the
    // callbacks; autoreleased, null when it cannot be made.
    virtual EventListener* clone() = 0;

    Type getType() const { return _type; }
    const std::string& getListenerID() const { return _listenerID; }
    bool isRegistered() const { return _isRegistered; }
    // 0 for a listener that follows the scene graph.
    int getFixedPriority() const { return _fixedPriority; }
    // Not retained; null for fixed-priority listeners.
    Node* getAssociatedNode() const { return _node; }
    bool isPaused() const { return _paused; }
    // The owner's switch; a disabled listener stays registered but is skipped.
    void setEnabled(bool enabled) { _isEnabled = enabled; }
    bool isEnabled() const { return _isEnabled; }

protected:
    EventListener();
    bool init(Type type, const std::string& listenerID, const std::function<void(Event*)>& callback);

    // Registration state belongs to the dispatcher.
    friend class EventDispatcher;
    void setRegistered(bool registered) { _isRegistered = registered; }
    void setFixedPriority(int priority) { _fixedPriority = priority; }
    void setAssociatedNode(Node* node) { _node = node; }
    void setPaused(bool paused) { _paused = paused; }

    std::function<void(Event*)> _onEvent;
    Type _type = Type::UNKNOWN;
    std::string _listenerID;
    bool _isRegistered = false;
    int _fixedPriority = 0;
    Node* _node = nullptr;
    bool _paused = false;
    bool _isEnabled = true;
};

}  // namespace mosaic
