// A window-sized node placed by its lower-left corner that can take touch,
// keyboard and accelerometer input through listeners bound to it. Dialogs
// and scene backgrounds build on it. Engine thread only.
#pragma once

#include <string>
#include <vector>

#include "core/EventKeyboard.h"
#include "core/Node.h"

namespace mosaic {

class Acceleration;
class Event;
class EventListener;
class Touch;

class Layer : public Node {
public:
    enum TouchMode : int { ALL_AT_ONCE = 0, ONE_BY_ONE = 1 };

    // Null when init fails.
    static Layer* create();

    ~Layer() override;
    // "<Layer | Tag = %d>".
    std::string describe() const override;
    // Content size = the director's window size.
    bool init() override;

    // Default handlers: a began touch is claimed, everything else ignored.
    // The listeners call them virtually, so subclasses override them.
    virtual bool onTouchBegan(Touch* touch, Event* event);
    virtual void onTouchMoved(Touch* touch, Event* event);
    virtual void onTouchEnded(Touch* touch, Event* event);
    virtual void onTouchCancelled(Touch* touch, Event* event);
    virtual void onTouchesBegan(const std::vector<Touch*>& touches, Event* event);
    virtual void onTouchesMoved(const std::vector<Touch*>& touches, Event* event);
    virtual void onTouchesEnded(const std::vector<Touch*>& touches, Event* event);
    virtual void onTouchesCancelled(const std::vector<Touch*>& touches, Event* event);
    virtual void onAcceleration(Acceleration* acceleration, Event* event);

    // Mode and swallowing rebuild the touch listener when touch is on; while
    // it is off they are only stored.
    virtual void setTouchMode(int mode);
    virtual int getTouchMode() const;
    virtual void setSwallowTouches(bool swallowsTouches);
    virtual bool isSwallowTouches() const;
    virtual bool isAccelerometerEnabled() const;
    virtual void setAccelerometerEnabled(bool enabled);
    // Reaches the device only while the accelerometer is on and the layer
    // runs; otherwise it is dropped, not remembered.
    virtual void setAccelerometerInterval(double interval);
    virtual bool isKeyboardEnabled() const;
    virtual void setKeyboardEnabled(bool enabled);

    virtual void onKeyPressed(EventKeyboard::KeyCode keyCode, Event* event);
    virtual void onKeyReleased(EventKeyboard::KeyCode keyCode, Event* event);

    virtual bool isKeyboardEnabledAlias() const;
    virtual void setKeyboardEnabledAlias(bool enabled);

    // Registers a listener of the current mode (with the swallow flag in
    // one-by-one mode) at this layer's scene-graph priority, or removes it.
    void setTouchEnabled(bool enabled);
    bool isTouchEnabled() const { return _touchEnabled; }

protected:
    Layer();

    // Off and on again, so a listener of the current mode and swallow flag
    // replaces the old one; nothing while touch is off.
    void rebuildTouchListener();
    // Unregisters the listener held in slot (when any) and empties slot.
    void removeListener(EventListener*& slot);
    // Registers listener at this layer's scene-graph priority and keeps it in
    // slot; without a listener or a dispatcher logs failure and leaves slot.
    void registerListener(EventListener* listener, EventListener*& slot, const char* failure);

    bool _touchEnabled = false;
    bool _accelerometerEnabled = false;
    bool _keyboardEnabled = false;
    // Owned by the event dispatcher; null while not registered.
    EventListener* _touchListener = nullptr;
    EventListener* _keyboardListener = nullptr;
    EventListener* _accelerationListener = nullptr;
    int _touchMode = ALL_AT_ONCE;
    bool _swallowsTouches = true;
};

}  // namespace mosaic
