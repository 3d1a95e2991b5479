// The plain layer: window-sized, origin-positioned, and the bookkeeping of
// its touch, keyboard and acceleration listeners. Engine thread only.
#include "nodes/Layer.h"

#include "core/Director.h"
#include "core/EventAcceleration.h"
#include "core/EventDispatcher.h"
#include "core/EventListenerAcceleration.h"
#include "core/EventListenerKeyboard.h"
#include "core/EventListenerTouchAllAtOnce.h"
#include "core/EventListenerTouchOneByOne.h"
#include "core/StringUtils.h"
#include "platform/Device.h"

namespace mosaic {

// Keeps the touch, keyboard and acceleration switches in step with listeners held by the event
// dispatcher. Turning a switch on builds a listener whose callbacks forward to the layer's virtual
// handlers; turning it off removes that listener. Both directions go through registerListener and
// removeListener, so a slot is filled only once its listener has been handed to the dispatcher.
// Touch mode and swallowing are read while the touch listener is being built, so changing either
// one later means building a new listener.
Layer::Layer() {
    setOriginPositioning(true);
    setAnchorPoint(Vec2(0.5f, 0.5f));
}

// The node's destructor removes every listener bound to this node.
Layer::~Layer() = default;

Layer* Layer::create() {
    Layer* layer = new Layer();
    return autoreleaseIfInitialized(layer, layer->init());
}

bool Layer::init() {
    // setContentSize is virtual, so a subclass's override already runs here, before the rest of
    // that subclass's own init.
    setContentSize(_director->getWindowSize());
    return true;
}

std::string Layer::describe() const { return StringUtils::format("<Layer | Tag = %d>", _tag); }

// --- Input switches ---

void Layer::setTouchEnabled(bool enabled) {
    // The stored flag decides whether there is work, so repeating a value neither registers a
    // second listener nor removes anything.
    if (enabled == _touchEnabled) return;
    _touchEnabled = enabled;

    if (!enabled) {
        removeListener(_touchListener);
        return;
    }
    if (_touchListener) return;

    // The callbacks hold the layer unretained: the node's destructor removes
    // the listener before the layer is gone.
    EventListener* listener = nullptr;
    // setTouchMode stores its int unchecked, and any value other than ALL_AT_ONCE takes the
    // one-by-one branch: a mode of 5 behaves like ONE_BY_ONE.
    if (_touchMode == ALL_AT_ONCE) {
        EventListenerTouchAllAtOnce* all = EventListenerTouchAllAtOnce::create();
        if (all) {
            all->onTouchesBegan = [this](const std::vector<Touch*>& t, Event* e) { onTouchesBegan(t, e); };
            all->onTouchesMoved = [this](const std::vector<Touch*>& t, Event* e) { onTouchesMoved(t, e); };
            all->onTouchesEnded = [this](const std::vector<Touch*>& t, Event* e) { onTouchesEnded(t, e); };
            all->onTouchesCancelled = [this](const std::vector<Touch*>& t, Event* e) { onTouchesCancelled(t, e); };
        }
        // May be null when create failed; registerListener then logs and leaves the slot empty.
        listener = all;
    } else {
        EventListenerTouchOneByOne* one = EventListenerTouchOneByOne::create();
        if (one) {
            one->setSwallowTouches(_swallowsTouches);
            // Unlike the other callbacks this one returns the handler's result, which says whether
            // the layer claims the touch.
            one->onTouchBegan = [this](Touch* t, Event* e) { return onTouchBegan(t, e); };
            one->onTouchMoved = [this](Touch* t, Event* e) { onTouchMoved(t, e); };
            one->onTouchEnded = [this](Touch* t, Event* e) { onTouchEnded(t, e); };
            one->onTouchCancelled = [this](Touch* t, Event* e) { onTouchCancelled(t, e); };
        }
        listener = one;
    }
    registerListener(listener, _touchListener, "Layer::setTouchEnabled error: no touch listener could be registered");
}

void Layer::rebuildTouchListener() {
    if (_touchEnabled) {
        // Both calls are needed: with the flag already true, setTouchEnabled(true) alone would
        // return at its first line and keep the old listener.
        setTouchEnabled(false);
        setTouchEnabled(true);
    }
}

// The slot is taken by reference so that the member itself becomes null; a copy would leave it
// pointing at a listener the dispatcher has dropped. An empty slot is accepted, so callers need
// not test first.
void Layer::removeListener(EventListener*& slot) {
    if (slot && _eventDispatcher) _eventDispatcher->removeEventListener(slot);
    slot = nullptr;
}

void Layer::registerListener(EventListener* listener, EventListener*& slot, const char* failure) {
    if (!listener || !_eventDispatcher) {
        log("%s", failure);
        return;
    }
    _eventDispatcher->addEventListenerWithSceneGraphPriority(listener, this);
    // Filled only after the listener is added, so a failed registration leaves nothing for
    // removeListener to unregister.
    slot = listener;
}

void Layer::setTouchMode(int mode) {
    if (mode == _touchMode) return;
    // Stored before the rebuild, because setTouchEnabled(true) reads the mode to choose the
    // listener type.
    _touchMode = mode;
    rebuildTouchListener();
}

int Layer::getTouchMode() const { return _touchMode; }

void Layer::setSwallowTouches(bool swallowsTouches) {
    if (swallowsTouches == _swallowsTouches) return;
    _swallowsTouches = swallowsTouches;
    rebuildTouchListener();
}

bool Layer::isSwallowTouches() const { return _swallowsTouches; }

bool Layer::isAccelerometerEnabled() const { return _accelerometerEnabled; }

void Layer::setAccelerometerEnabled(bool enabled) {
    if (enabled == _accelerometerEnabled) return;
    _accelerometerEnabled = enabled;
    // The sensor switch is a static call on Device, not a per-layer setting, and it is made before
    // the listener is changed.
    Device::setAccelerometerEnabled(enabled);

    removeListener(_accelerationListener);
    if (!enabled) return;

    EventListenerAcceleration* listener =
        EventListenerAcceleration::create([this](Acceleration* a, Event* e) { onAcceleration(a, e); });
    registerListener(listener, _accelerationListener,
                     "Layer::setAccelerometerEnabled error: no acceleration listener could be registered");
}

void Layer::setAccelerometerInterval(double interval) {
    if (_accelerometerEnabled && _running) Device::setAccelerometerInterval(static_cast<float>(interval));
}

bool Layer::isKeyboardEnabled() const { return _keyboardEnabled; }

void Layer::setKeyboardEnabled(bool enabled) {
    if (enabled == _keyboardEnabled) return;
    _keyboardEnabled = enabled;

    // Empties the slot in both directions, so turning the keyboard on starts from null and turning
    // it off needs nothing more.
    removeListener(_keyboardListener);
    if (!enabled) return;

    EventListenerKeyboard* listener = EventListenerKeyboard::create();
    if (listener) {
        listener->onKeyPressed = [this](EventKeyboard::KeyCode key, Event* e) { onKeyPressed(key, e); };
        listener->onKeyReleased = [this](EventKeyboard::KeyCode key, Event* e) { onKeyReleased(key, e); };
    }
    registerListener(listener, _keyboardListener,
                     "Layer::setKeyboardEnabled error: no keyboard listener could be registered");
}

bool Layer::isKeyboardEnabledAlias() const { return _keyboardEnabled; }

// Goes through the virtual setter, so a subclass that overrides setKeyboardEnabled is reached by
// this name too.
void Layer::setKeyboardEnabledAlias(bool enabled) { setKeyboardEnabled(enabled); }

// --- Default handlers ---

bool Layer::onTouchBegan(Touch*, Event*) { return true; }
void Layer::onTouchMoved(Touch*, Event*) {}
void Layer::onTouchEnded(Touch*, Event*) {}
void Layer::onTouchCancelled(Touch*, Event*) {}
void Layer::onTouchesBegan(const std::vector<Touch*>&, Event*) {}
void Layer::onTouchesMoved(const std::vector<Touch*>&, Event*) {}
void Layer::onTouchesEnded(const std::vector<Touch*>&, Event*) {}
void Layer::onTouchesCancelled(const std::vector<Touch*>&, Event*) {}
void Layer::onAcceleration(Acceleration*, Event*) {}
void Layer::onKeyPressed(EventKeyboard::KeyCode, Event*) {}
void Layer::onKeyReleased(EventKeyboard::KeyCode, Event*) {}

}  // namespace mosaic
