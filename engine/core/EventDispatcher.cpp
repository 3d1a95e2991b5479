// The event dispatcher. This first form registers nothing and dispatches
// nothing; listener filing, sorting and dispatch are filled in with the event
// classes. Engine thread only.
#include "core/EventDispatcher.h"

#include "core/Node.h"

namespace mosaic {

EventDispatcher::EventDispatcher() {
    _listenersToAdd.reserve(50);
    _listenersToRemove.reserve(50);
    _internalCustomIds.insert("event_come_to_foreground");
    _internalCustomIds.insert("event_come_to_background");
    _internalCustomIds.insert("event_renderer_recreated");
}

EventDispatcher::~EventDispatcher() {}

void EventDispatcher::addEventListenerWithSceneGraphPriority(EventListener*, Node*) {}
void EventDispatcher::addEventListenerWithFixedPriority(EventListener*, int) {}
EventListenerCustom* EventDispatcher::addCustomEventListener(const std::string&,
                                                             const std::function<void(EventCustom*)>&) {
    return nullptr;
}
void EventDispatcher::removeEventListener(EventListener*) {}
void EventDispatcher::removeEventListenersForTarget(Node*, bool) {}
void EventDispatcher::removeAllEventListeners() {}
void EventDispatcher::removeListenersForId(const std::string&) {}
void EventDispatcher::pauseListenersForNode(Node*, bool) {}
void EventDispatcher::resumeListenersForNode(Node*, bool) {}
void EventDispatcher::markNodeDirty(Node*) {}
void EventDispatcher::dispatchEvent(Event*) {}
void EventDispatcher::dispatchCustomEvent(const std::string&, void*) {}

EventDispatcher::ListenerLists::ListenerLists() {}
EventDispatcher::ListenerLists::~ListenerLists() { clear(); }

size_t EventDispatcher::ListenerLists::size() const {
    return (_fixedListeners ? _fixedListeners->size() : 0) +
           (_sceneGraphListeners ? _sceneGraphListeners->size() : 0);
}

bool EventDispatcher::ListenerLists::empty() const { return size() == 0; }

void EventDispatcher::ListenerLists::push_back(EventListener*) {}

void EventDispatcher::ListenerLists::clearSceneGraphListeners() {
    delete _sceneGraphListeners;
    _sceneGraphListeners = nullptr;
}

void EventDispatcher::ListenerLists::clearFixedListeners() {
    delete _fixedListeners;
    _fixedListeners = nullptr;
    _negativeCount = 0;
}

void EventDispatcher::ListenerLists::clear() {
    clearSceneGraphListeners();
    clearFixedListeners();
}

}  // namespace mosaic
