// The event dispatcher. Engine thread only.
//
// Lists are never shortened or grown while a dispatch walks them: removals
// during a dispatch only clear the registered flag (the listener stays in
// place, so indexes held by outer dispatches stay valid) and additions are
// queued. Both are applied by updateListeners when the outermost dispatch
// ends, or when a touch listener stops the event. Walks use indexes, never
// iterators, because a nested dispatch may re-sort a list in place.
#include "core/EventDispatcher.h"

#include <algorithm>

#include "core/Director.h"
#include "core/EventCustom.h"
#include "core/EventListenerCustom.h"
#include "core/EventListenerTouchAllAtOnce.h"
#include "core/EventListenerTouchOneByOne.h"
#include "core/EventTouch.h"
#include "core/Log.h"
#include "core/Node.h"
#include "core/Touch.h"
#include "nodes/Camera.h"
#include "nodes/Scene.h"

namespace mosaic {

namespace {

// Routing ids of the kinds without a listener class of their own.
const char* const MOUSE_LISTENER_ID = "__mo_mouse";
const char* const FOCUS_LISTENER_ID = "__mo_focus_event";
const char* const CONTROLLER_LISTENER_ID = "__mo_controller";
const char* const KEYBOARD_LISTENER_ID = "__mo_keyboard";
const char* const ACCELERATION_LISTENER_ID = "__mo_acceleration";

// All three flags must hold before a listener is called. The registered flag matters inside a
// walk: a listener removed earlier in the same dispatch still sits in its list, and this test is
// what keeps it from being called.
bool isActive(const EventListener* listener) {
    return listener->isEnabled() && !listener->isPaused() && listener->isRegistered();
}

// Keeps the in-dispatch depth right on every way out of dispatchEvent.
class DispatchDepth {
public:
    // Holds a reference to the dispatcher's own counter, so the count drops again on the early
    // return of the touch path as well as at the normal end of dispatchEvent.
    explicit DispatchDepth(int& depth) : _depth(depth) { ++_depth; }
    ~DispatchDepth() { --_depth; }
    DispatchDepth(const DispatchDepth&) = delete;
    DispatchDepth& operator=(const DispatchDepth&) = delete;

private:
    int& _depth;
};

// Accepts a null list because ListenerLists creates its two vectors only when first needed. Erases
// one entry at most and does not release the listener; that is left to the caller.
bool eraseFirst(std::vector<EventListener*>* list, EventListener* listener) {
    if (!list) return false;
    auto found = std::find(list->begin(), list->end(), listener);
    if (found == list->end()) return false;
    list->erase(found);
    return true;
}

// Callers pass a local vector, not a member one: a release may free a listener together with
// whatever its callback holds, and that may call back into the dispatcher and change its lists.
void releaseAll(const std::vector<EventListener*>& listeners) {
    for (EventListener* listener : listeners) listener->release();
}

}  // namespace

// --- Construction ---

EventDispatcher::EventDispatcher() {
    _listenersToAdd.reserve(50);
    _listenersToRemove.reserve(50);
    // removeAllEventListeners skips listeners filed under these ids, so they survive a general
    // reset. Removing such a listener singly, or through its target node, still works.
    _internalCustomIds.insert("event_come_to_foreground");
    _internalCustomIds.insert("event_come_to_background");
    _internalCustomIds.insert("event_renderer_recreated");
}

EventDispatcher::~EventDispatcher() {
    // Internal listeners go too: nothing will dispatch to them again.
    _internalCustomIds.clear();
    // Runs after the set of internal ids is emptied, so no id is skipped here and each filed
    // listener gives up its reference.
    removeAllEventListeners();
    // Only a dispatcher destroyed inside its own dispatch still has queued
    // listeners; they hold a reference each.
    std::vector<EventListener*> queued;
    // Swapping empties the member before anything is released, so code run by a release finds an
    // empty queue and cannot change the vector being walked.
    queued.swap(_listenersToAdd);
    releaseAll(queued);
    queued.clear();
    queued.swap(_listenersToRemove);
    releaseAll(queued);
    for (auto& entry : _listeners) delete entry.second;
    for (auto& entry : _nodeListeners) delete entry.second;
}

// --- Registration ---

void EventDispatcher::addEventListenerWithSceneGraphPriority(EventListener* listener, Node* node) {
    if (!listener) {
        log("EventDispatcher::addEventListenerWithSceneGraphPriority error: listener is nullptr");
        return;
    }
    // Without a node the listener could never be ordered, resumed or removed
    // with its target.
    if (!node) {
        log("EventDispatcher::addEventListenerWithSceneGraphPriority error: node is nullptr");
        return;
    }
    if (!listener->isAvailable()) return;
    // Filing a registered listener twice would leave a second entry that
    // outlives its reference.
    if (listener->isRegistered()) {
        log("EventDispatcher::addEventListenerWithSceneGraphPriority error: listener is already registered");
        return;
    }
    // Node, priority and registered flag are set before addListener, because insertListener reads
    // the priority to choose the list and the node to fill the node table. The pause state is
    // settled there too.
    listener->setAssociatedNode(node);
    listener->setFixedPriority(0);
    listener->setRegistered(true);
    addListener(listener);
}

void EventDispatcher::addEventListenerWithFixedPriority(EventListener* listener, int priority) {
    if (!listener) {
        log("EventDispatcher::addEventListenerWithFixedPriority error: listener is nullptr");
        return;
    }
    // Priority 0 files a listener among the scene-graph ones, where it would
    // be dereferenced as having a node.
    if (priority == 0) {
        log("EventDispatcher::addEventListenerWithFixedPriority error: priority 0 is reserved for scene graph listeners");
        return;
    }
    if (!listener->isAvailable()) return;
    if (listener->isRegistered()) {
        log("EventDispatcher::addEventListenerWithFixedPriority error: listener is already registered");
        return;
    }
    listener->setAssociatedNode(nullptr);
    listener->setFixedPriority(priority);
    listener->setRegistered(true);
    // A listener used earlier with a node may still carry the pause set while that node was off
    // stage. With no node now, resumeListenersForNode would not find it, so the pause is cleared
    // here.
    listener->setPaused(false);
    addListener(listener);
}

// Priority 1 places the callback after the negative priorities and all scene-graph listeners of
// the same name. The result is null when no listener could be created; otherwise the pointer can
// be given to removeEventListener later.
EventListenerCustom* EventDispatcher::addCustomEventListener(const std::string& eventName,
                                                             const std::function<void(EventCustom*)>& callback) {
    EventListenerCustom* listener = EventListenerCustom::create(eventName, callback);
    if (listener) addEventListenerWithFixedPriority(listener, 1);
    return listener;
}

// Takes the one reference the dispatcher holds for a listener. It passes from the queue to the
// list without a second retain, so each way out, from either place, must release exactly once.
void EventDispatcher::addListener(EventListener* listener) {
    listener->retain();
    if (_inDispatch == 0) {
        insertListener(listener);
    } else {
        _listenersToAdd.push_back(listener);
    }
}

// Files the listener at the end of its list and only marks the id as unsorted; sortListeners puts
// it in order before the next walk. Called outside a dispatch, or by updateListeners once the
// outermost walk is over, because it grows a list.
void EventDispatcher::insertListener(EventListener* listener) {
    const std::string& listenerId = listener->getListenerID();
    ListenerLists* lists = getListeners(listenerId);
    if (!lists) {
        lists = new ListenerLists();
        _listeners.emplace(listenerId, lists);
    }
    lists->push_back(listener);

    // Fixed-priority listeners have no node, so they skip the node table and the pause that
    // depends on the node being on stage.
    if (listener->getFixedPriority() != 0) {
        setDirtyFlag(listenerId, FIXED_PRIORITY);
        return;
    }
    setDirtyFlag(listenerId, SCENE_GRAPH_PRIORITY);
    Node* node = listener->getAssociatedNode();
    if (!node) return;
    associateNodeAndListener(node, listener);
    // Resumed when the node enters the stage.
    if (!node->isRunning()) listener->setPaused(true);
}

EventDispatcher::ListenerLists* EventDispatcher::getListeners(const std::string& listenerId) const {
    auto found = _listeners.find(listenerId);
    return found == _listeners.end() ? nullptr : found->second;
}

// Flags are added, not replaced, so an id can wait for a fixed-priority sort and a scene-graph
// sort at once. An id without an entry starts from zero.
void EventDispatcher::setDirtyFlag(const std::string& listenerId, int flags) { _dirtyFlags[listenerId] |= flags; }

// The table stores plain pointers and takes no reference on node or listener. It must therefore be
// cleared of a listener before that listener is released, which dissociateNodeAndListener does.
void EventDispatcher::associateNodeAndListener(Node* node, EventListener* listener) {
    std::vector<EventListener*>*& listeners = _nodeListeners[node];
    if (!listeners) listeners = new std::vector<EventListener*>();
    listeners->push_back(listener);
}

// Drops the node's entry with its last listener. markNodeDirty and collectNodePriorities rely on
// this: they take the mere presence of a key to mean that the node has listeners.
void EventDispatcher::dissociateNodeAndListener(Node* node, EventListener* listener) {
    auto found = _nodeListeners.find(node);
    if (found == _nodeListeners.end()) return;
    std::vector<EventListener*>* listeners = found->second;
    eraseFirst(listeners, listener);
    if (listeners->empty()) {
        delete listeners;
        _nodeListeners.erase(found);
    }
}

// --- Removal ---

void EventDispatcher::removeEventListener(EventListener* listener) {
    if (!listener) return;
    // A second removal in the same dispatch would find the entry still in its list and release the
    // dispatcher's reference again, so a listener already queued for removal is left alone.
    if (std::find(_listenersToRemove.begin(), _listenersToRemove.end(), listener) != _listenersToRemove.end()) return;

    bool found = false;
    auto removeFrom = [this, listener, &found](std::vector<EventListener*>* list) {
        if (!list) return;
        auto entry = std::find(list->begin(), list->end(), listener);
        if (entry == list->end()) return;
        found = true;
        // Keeps the count balanced on both paths. Outside a dispatch this reference is dropped a
        // few lines below, and the dispatcher's own after the search; during a dispatch this one
        // stays with the removal queue while the dispatcher's own goes. One reference then covers
        // both the queue and the list entry.
        listener->retain();
        listener->setRegistered(false);
        if (Node* node = listener->getAssociatedNode()) {
            dissociateNodeAndListener(node, listener);
            listener->setAssociatedNode(nullptr);
        }
        if (_inDispatch == 0) {
            list->erase(entry);
            listener->release();
        } else {
            _listenersToRemove.push_back(listener);
        }
    };

    for (auto entry = _listeners.begin(); entry != _listeners.end();) {
        ListenerLists* lists = entry->second;
        removeFrom(lists->getSceneGraphPriorityListeners());
        // The search stops at the first list that holds the listener, so the fixed list is looked
        // at only when the scene-graph list had no match.
        if (found) {
            setDirtyFlag(entry->first, SCENE_GRAPH_PRIORITY);
        } else {
            removeFrom(lists->getFixedPriorityListeners());
            if (found) setDirtyFlag(entry->first, FIXED_PRIORITY);
        }
        // A removal made outside a dispatch can leave both lists empty, and the id then goes with
        // its dirty flags. During a dispatch the unregistered entry still counts, so the lists an
        // outer walk is using are not deleted here.
        if (lists->empty()) {
            _dirtyFlags.erase(entry->first);
            delete lists;
            entry = _listeners.erase(entry);
        } else {
            ++entry;
        }
        if (found) {
            // The dispatcher's own reference; during a dispatch the queue of
            // removals holds the one taken above.
            listener->release();
            // The release above may have freed the listener, so nothing may touch it or go on
            // searching after this point.
            return;
        }
    }

    // A listener added and removed within the same dispatch is in no list and not in the node
    // table yet. Taking it off the queue and releasing the reference from addListener undoes the
    // whole registration.
    auto queued = std::find(_listenersToAdd.begin(), _listenersToAdd.end(), listener);
    if (queued != _listenersToAdd.end()) {
        _listenersToAdd.erase(queued);
        listener->setRegistered(false);
        listener->setAssociatedNode(nullptr);
        listener->release();
    }
}

void EventDispatcher::removeEventListenersForTarget(Node* target, bool recursive) {
    if (!target) return;
    // Both tables use the node's address as a key. Clearing them here keeps a stale entry from
    // being applied to another node later created at the same address.
    _nodePriorities.erase(target);
    _dirtyNodes.erase(target);

    auto found = _nodeListeners.find(target);
    if (found != _nodeListeners.end()) {
        // Removing one listener may free another (through what its callback
        // holds); the copy keeps every one alive until the loop is done.
        std::vector<EventListener*> listeners(*found->second);
        for (EventListener* listener : listeners) listener->retain();
        for (EventListener* listener : listeners) removeEventListener(listener);
        releaseAll(listeners);
    }

    // Listeners added for this node during the current dispatch are not in the node table yet, so
    // the loop above missed them. Left in the queue, they would be filed later with a pointer to a
    // node that may be gone.
    dropQueuedListeners([target](EventListener* listener) {
        if (listener->getAssociatedNode() != target) return false;
        listener->setAssociatedNode(nullptr);
        return true;
    });

    if (recursive) {
        // Works on a copy of the children, because releasing a listener can run code that adds or
        // removes children while the loop is under way.
        const Vector<Node*> children(target->getChildren());
        for (Node* child : children) removeEventListenersForTarget(child, true);
    }
}

void EventDispatcher::removeAllEventListeners() {
    bool internalIdFiled = false;
    // The ids are copied first because removeListenersForId erases map entries, which would upset
    // a walk over the map. The copies also stay valid after the entry, and the key inside it, are
    // gone.
    std::vector<std::string> ids;
    for (const auto& entry : _listeners) {
        if (_internalCustomIds.count(entry.first)) {
            internalIdFiled = true;
        } else {
            ids.push_back(entry.first);
        }
    }
    for (const std::string& listenerId : ids) removeListenersForId(listenerId);

    // The map is emptied only when it holds no internal id, and not during a dispatch, whose walks
    // still point at the lists.
    if (!internalIdFiled && _inDispatch == 0) {
        for (auto& entry : _listeners) delete entry.second;
        _listeners.clear();
    }
}

// Unregisters the listeners filed under one id, then those still queued for it. During a dispatch
// they are not put on the removal queue; the cleared flag alone tells the sweep in updateListeners
// to drop them.
void EventDispatcher::removeListenersForId(const std::string& listenerId) {
    auto found = _listeners.find(listenerId);
    if (found != _listeners.end()) {
        ListenerLists* lists = found->second;
        std::vector<EventListener*> dropped;
        auto removeAll = [this, &dropped](std::vector<EventListener*>* list) {
            if (!list) return;
            for (auto entry = list->begin(); entry != list->end();) {
                EventListener* listener = *entry;
                listener->setRegistered(false);
                if (Node* node = listener->getAssociatedNode()) {
                    dissociateNodeAndListener(node, listener);
                    listener->setAssociatedNode(nullptr);
                }
                // During a dispatch the entry stays until updateListeners
                // releases it.
                if (_inDispatch == 0) {
                    dropped.push_back(listener);
                    entry = list->erase(entry);
                } else {
                    ++entry;
                }
            }
        };
        removeAll(lists->getSceneGraphPriorityListeners());
        removeAll(lists->getFixedPriorityListeners());
        _dirtyFlags.erase(listenerId);
        if (_inDispatch == 0) {
            delete lists;
            _listeners.erase(found);
        }
        // Released only after the lists are deleted and the map entry is gone, so code run by a
        // release does not meet a half-emptied list.
        releaseAll(dropped);
    }

    dropQueuedListeners([&listenerId](EventListener* listener) { return listener->getListenerID() == listenerId; });
}

// Takes the listeners chosen by the predicate off the queue of additions. Releases wait until the
// loop is done, since freeing a listener could change the queue and make the iterator invalid.
void EventDispatcher::dropQueuedListeners(const std::function<bool(EventListener*)>& picks) {
    std::vector<EventListener*> dropped;
    for (auto queued = _listenersToAdd.begin(); queued != _listenersToAdd.end();) {
        EventListener* listener = *queued;
        if (picks(listener)) {
            listener->setRegistered(false);
            dropped.push_back(listener);
            queued = _listenersToAdd.erase(queued);
        } else {
            ++queued;
        }
    }
    releaseAll(dropped);
}

// --- Pausing and ordering ---

void EventDispatcher::pauseListenersForNode(Node* node, bool recursive) {
    if (!node) return;
    auto found = _nodeListeners.find(node);
    if (found != _nodeListeners.end()) {
        for (EventListener* listener : *found->second) listener->setPaused(true);
    }
    // Queued listeners are not in the node table, so they are looked for by node. insertListener
    // later adds a pause of its own if the node is off stage by then.
    for (EventListener* listener : _listenersToAdd) {
        if (listener->getAssociatedNode() == node) listener->setPaused(true);
    }
    if (recursive) {
        for (Node* child : node->getChildren()) pauseListenersForNode(child, true);
    }
}

void EventDispatcher::resumeListenersForNode(Node* node, bool recursive) {
    if (!node) return;
    auto found = _nodeListeners.find(node);
    if (found != _nodeListeners.end()) {
        for (EventListener* listener : *found->second) listener->setPaused(false);
    }
    for (EventListener* listener : _listenersToAdd) {
        if (listener->getAssociatedNode() == node) listener->setPaused(false);
    }
    // A node that enters the stage may have had no place in the last ordering, or an old one, so
    // its listeners must be sorted again before they are next called.
    markNodeDirty(node);
    if (recursive) {
        for (Node* child : node->getChildren()) resumeListenersForNode(child, true);
    }
}

// Goes down to the children even when the node itself has no listeners, because moving a node in
// the draw order moves its whole subtree. Only nodes with listeners are recorded.
void EventDispatcher::markNodeDirty(Node* node) {
    if (!node) return;
    if (_nodeListeners.count(node)) _dirtyNodes.insert(node);
    for (Node* child : node->getChildren()) markNodeDirty(child);
}

// Turns the nodes marked since the last dispatch into dirty ids, so many changes to a node cost
// one sort for each id. The pointers serve only as lookup keys here, so a node that no longer has
// listeners is skipped without being touched.
void EventDispatcher::updateDirtyFlagsOfSceneGraph() {
    for (Node* node : _dirtyNodes) {
        auto found = _nodeListeners.find(node);
        if (found == _nodeListeners.end()) continue;
        for (EventListener* listener : *found->second) setDirtyFlag(listener->getListenerID(), SCENE_GRAPH_PRIORITY);
    }
    _dirtyNodes.clear();
}

void EventDispatcher::sortListeners(const std::string& listenerId) {
    auto found = _dirtyFlags.find(listenerId);
    if (found == _dirtyFlags.end() || found->second == NONE) return;
    const int flags = found->second;
    // Cleared before sorting so that the branch without a running scene can set the scene-graph
    // bit again and have it last until the next dispatch.
    found->second = NONE;

    if (flags & FIXED_PRIORITY) sortFixedPriorityListeners(listenerId);
    if (flags & SCENE_GRAPH_PRIORITY) {
        if (Scene* scene = Director::getInstance()->getRunningScene()) {
            sortSceneGraphListeners(listenerId, scene);
        } else {
            // Nothing to order against yet; try again at the next dispatch.
            setDirtyFlag(listenerId, SCENE_GRAPH_PRIORITY);
        }
    }
}

void EventDispatcher::sortFixedPriorityListeners(const std::string& listenerId) {
    ListenerLists* lists = getListeners(listenerId);
    if (!lists) return;
    std::vector<EventListener*>* fixed = lists->getFixedPriorityListeners();
    if (!fixed) return;
    // Lower priorities come first, and the stable sort keeps listeners of equal priority in the
    // order they were added.
    std::stable_sort(fixed->begin(), fixed->end(), [](const EventListener* a, const EventListener* b) {
        return a->getFixedPriority() < b->getFixedPriority();
    });
    // Counts the entries to be called before the scene-graph listeners. For sorted priorities -5,
    // -1, 2 the count is 2, so the first two run before the scene graph and the last one after it.
    // Priority 0 is refused at registration.
    long negatives = 0;
    while (negatives < static_cast<long>(fixed->size()) && (*fixed)[negatives]->getFixedPriority() < 0) ++negatives;
    lists->setNegativeCount(negatives);
}

void EventDispatcher::sortSceneGraphListeners(const std::string& listenerId, Node* rootNode) {
    ListenerLists* lists = getListeners(listenerId);
    if (!lists) return;
    std::vector<EventListener*>* sceneGraph = lists->getSceneGraphPriorityListeners();
    if (!sceneGraph) return;

    // Numbers from an earlier sort are thrown away, since nodes may have moved or left since then.
    // The whole scene is walked again for each id that needs sorting.
    _nodePriorityCounter = 0;
    _nodePriorities.clear();
    collectNodePriorities(rootNode, true);

    // Listeners of nodes outside the running scene count as 0 and keep their
    // old order at the end.
    auto priorityOf = [this](const EventListener* listener) {
        auto found = _nodePriorities.find(listener->getAssociatedNode());
        return found == _nodePriorities.end() ? 0 : found->second;
    };
    // Higher numbers belong to nodes drawn later, so sorting downwards calls the topmost node
    // first.
    std::stable_sort(sceneGraph->begin(), sceneGraph->end(),
                     [&priorityOf](const EventListener* a, const EventListener* b) {
                         return priorityOf(a) > priorityOf(b);
                     });
}

// Numbers the nodes that have listeners in draw order, global z first and tree order within it.
// For a root R with children A (local z -1) and B (local z 1), all at global z 0, the bucket is A,
// R, B and the numbers are 1, 2, 3; B is then called first. A node at global z 5 would be numbered
// after all three.
void EventDispatcher::collectNodePriorities(Node* node, bool isRoot) {
    // The loops below need the children in ascending local z: the first one stops at the first
    // child that is not negative, and the second takes up from there.
    node->sortAllChildren();
    const bool hasListeners = _nodeListeners.count(node) != 0;
    Vector<Node*>& children = node->getChildren();

    // Children behind the node (negative local z) are drawn before it, the
    // rest after it.
    size_t i = 0;
    for (; i < children.size(); ++i) {
        Node* child = children.at(i);
        if (!child || child->getLocalZOrder() >= 0) break;
        collectNodePriorities(child, false);
    }
    if (hasListeners) _globalZBuckets[node->getGlobalZOrder()].push_back(node);
    for (; i < children.size(); ++i) {
        if (Node* child = children.at(i)) collectNodePriorities(child, false);
    }

    // The recursive calls only fill the shared buckets. Numbers can be given out once the whole
    // tree is in, because a node deep in the tree may have the lowest global z.
    if (!isRoot) return;
    std::vector<float> globalZs;
    globalZs.reserve(_globalZBuckets.size());
    for (const auto& bucket : _globalZBuckets) globalZs.push_back(bucket.first);
    std::sort(globalZs.begin(), globalZs.end());
    for (float globalZ : globalZs) {
        for (Node* bucketNode : _globalZBuckets[globalZ]) _nodePriorities[bucketNode] = ++_nodePriorityCounter;
    }
    _globalZBuckets.clear();
}

// --- Dispatch ---

std::string EventDispatcher::listenerIdForEvent(const Event* event) {
    switch (event->getType()) {
    case Event::Type::KEYBOARD:
        return KEYBOARD_LISTENER_ID;
    case Event::Type::ACCELERATION:
        return ACCELERATION_LISTENER_ID;
    case Event::Type::MOUSE:
        return MOUSE_LISTENER_ID;
    case Event::Type::FOCUS:
        return FOCUS_LISTENER_ID;
    case Event::Type::GAME_CONTROLLER:
        return CONTROLLER_LISTENER_ID;
    case Event::Type::CUSTOM:
        // The event name is the key itself, in the same map as the fixed ids above. A custom event
        // named like one of those ids would reach the listeners filed under it.
        return static_cast<const EventCustom*>(event)->getEventName();
    case Event::Type::TOUCH:
        break;
    }
    return std::string();
}

// Order matters: dirty nodes become dirty ids, the id is sorted, the listeners are walked, and
// updateListeners applies the queued changes last. Callbacks may dispatch again; the depth counter
// tells the inner calls from the outermost one. A disabled dispatcher drops the event.
void EventDispatcher::dispatchEvent(Event* event) {
    if (!_enabled || !event) return;
    // Must come before any sort, because sortListeners looks only at the flags of ids and knows
    // nothing of the marked nodes.
    updateDirtyFlagsOfSceneGraph();
    DispatchDepth depth(_inDispatch);

    if (event->getType() == Event::Type::TOUCH) {
        dispatchTouchEvent(static_cast<EventTouch*>(event));
        return;
    }

    const std::string listenerId = listenerIdForEvent(event);
    sortListeners(listenerId);
    if (ListenerLists* lists = getListeners(listenerId)) {
        // A listener may remove itself inside its own callback: its entry, and the reference that
        // goes with it, stay until updateListeners, so the object outlives the call. Returning
        // true ends the walk.
        auto onEvent = [event](EventListener* listener) {
            event->setCurrentTarget(listener->getAssociatedNode());
            // Touch listeners have no base callback; one is reached here only
            // through a custom event named after a touch id.
            if (listener->_onEvent) listener->_onEvent(event);
            return event->isStopped();
        };
        if (event->getType() == Event::Type::MOUSE) {
            dispatchToListenersByCamera(lists, onEvent);
        } else {
            dispatchToListeners(lists, onEvent);
        }
    }
    updateListeners(event);
}

void EventDispatcher::dispatchCustomEvent(const std::string& eventName, void* userData) {
    // The event lives on the stack, so the event and its user data pointer are good only until
    // this call returns.
    EventCustom event(eventName);
    event.setUserData(userData);
    dispatchEvent(&event);
}

// Calls negative fixed priorities, then the scene-graph listeners, then the positive ones. The
// index i carries over from the first loop to the last: with priorities -2, -1, 1 the first loop
// handles indexes 0 and 1, and the last begins at 2.
void EventDispatcher::dispatchToListeners(ListenerLists* listeners,
                                          const std::function<bool(EventListener*)>& onEvent) {
    std::vector<EventListener*>* fixed = listeners->getFixedPriorityListeners();
    std::vector<EventListener*>* sceneGraph = listeners->getSceneGraphPriorityListeners();

    size_t i = 0;
    if (fixed) {
        for (; i < fixed->size() && static_cast<long>(i) < listeners->getNegativeCount(); ++i) {
            EventListener* listener = (*fixed)[i];
            if (isActive(listener) && onEvent(listener)) return;
        }
    }
    if (sceneGraph) {
        for (size_t j = 0; j < sceneGraph->size(); ++j) {
            EventListener* listener = (*sceneGraph)[j];
            if (isActive(listener) && onEvent(listener)) return;
        }
    }
    if (fixed) {
        for (; i < fixed->size(); ++i) {
            EventListener* listener = (*fixed)[i];
            if (isActive(listener) && onEvent(listener)) return;
        }
    }
}

// Same three stages as dispatchToListeners, but the scene-graph stage runs once per visible
// camera, in reverse of the sorted order. A listener is called for each camera that sees its node:
// a camera mask of 3 matches the flags 1 and 2, so it is called twice unless the walk stops.
void EventDispatcher::dispatchToListenersByCamera(ListenerLists* listeners,
                                                  const std::function<bool(EventListener*)>& onEvent) {
    std::vector<EventListener*>* fixed = listeners->getFixedPriorityListeners();
    std::vector<EventListener*>* sceneGraph = listeners->getSceneGraphPriorityListeners();

    size_t i = 0;
    if (fixed) {
        for (; i < fixed->size() && static_cast<long>(i) < listeners->getNegativeCount(); ++i) {
            EventListener* listener = (*fixed)[i];
            if (isActive(listener) && onEvent(listener)) return;
        }
    }

    // Without a running scene there are no cameras to walk, so the scene-graph listeners are
    // skipped and only the fixed ones are called.
    Scene* scene = Director::getInstance()->getRunningScene();
    if (sceneGraph && scene) {
        // The active listeners are picked once for all cameras. The plain pointers stay good
        // during the walk because list entries, with their references, are not dropped until the
        // outermost dispatch ends or a touch event is stopped, and a stop ends this walk too.
        std::vector<EventListener*> snapshot;
        snapshot.reserve(sceneGraph->size());
        for (EventListener* listener : *sceneGraph) {
            if (isActive(listener)) snapshot.push_back(listener);
        }
        // Retained: a callback may take a camera out of the scene.
        Vector<Camera*> cameras;
        // Given back afterwards, so a nested walk leaves the outer one's
        // camera in place (null outside any walk).
        Camera* const outerCamera = Camera::currentVisitingCamera();
        for (Camera* camera : scene->sortedCameras()) cameras.pushBack(camera);
        bool stopped = false;
        for (auto camera = cameras.rbegin(); camera != cameras.rend() && !stopped; ++camera) {
            if (!(*camera)->isVisible()) continue;
            const unsigned short cameraFlag = static_cast<unsigned short>((*camera)->getCameraFlag());
            for (EventListener* listener : snapshot) {
                // A listener removed meanwhile has lost its node.
                Node* node = listener->getAssociatedNode();
                if (!node || (node->getCameraMask() & cameraFlag) == 0) continue;
                // Set for each listener: a callback may have changed it (a new
                // scene clears it, a nested walk sets its own).
                Camera::setCurrentVisitingCamera(*camera);
                if (onEvent(listener)) {
                    stopped = true;
                    break;
                }
            }
        }
        // Reached on a stop as well, since the loops are left by break and not by return;
        // otherwise the last camera set here would stay current after the walk.
        Camera::setCurrentVisitingCamera(outerCamera);
        if (stopped) return;
    }

    if (fixed) {
        for (; i < fixed->size(); ++i) {
            EventListener* listener = (*fixed)[i];
            if (isActive(listener) && onEvent(listener)) return;
        }
    }
}

// Offers each touch singly to the one-by-one listeners, then hands what nobody swallowed to the
// all-at-once listeners in one call. Both ids are sorted before either list is fetched.
void EventDispatcher::dispatchTouchEvent(EventTouch* event) {
    sortListeners(EventListenerTouchOneByOne::LISTENER_ID);
    sortListeners(EventListenerTouchAllAtOnce::LISTENER_ID);
    ListenerLists* oneByOne = getListeners(EventListenerTouchOneByOne::LISTENER_ID);
    ListenerLists* allAtOnce = getListeners(EventListenerTouchAllAtOnce::LISTENER_ID);
    // No callback has run at this point, so this dispatch has queued nothing and can leave without
    // updateListeners.
    if (!oneByOne && !allAtOnce) return;

    const bool both = oneByOne && allAtOnce;
    const EventTouch::EventCode code = event->getEventCode();
    const std::vector<Touch*> originalTouches(event->getTouches());
    // What the all-at-once listeners get: the touches nobody swallowed. The
    // cursor stays on the entry of the touch being dispatched.
    std::vector<Touch*> remainingTouches(originalTouches);
    // Moves on only past touches that stay in the list. For touches A, B, C with A swallowed, A is
    // erased at 0 and the cursor stays there, now on B; if B is kept, the cursor goes to 1, which
    // is C.
    size_t cursor = 0;

    if (oneByOne) {
        for (Touch* touch : originalTouches) {
            bool swallowed = false;
            auto onTouch = [&](EventListener* base) {
                // A custom listener named after the touch id is no touch listener.
                if (!base->isRegistered() || base->getType() != EventListener::Type::TOUCH_ONE_BY_ONE) return false;
                EventListenerTouchOneByOne* listener = static_cast<EventListenerTouchOneByOne*>(base);
                event->setCurrentTarget(listener->getAssociatedNode());

                bool claimed = false;
                std::vector<Touch*>& claimedTouches = listener->_claimedTouches;
                // Only the began phase asks a listener whether it wants the touch. Later phases go
                // just to listeners that claimed it then, so a listener added in the middle of a
                // touch sees nothing of that touch.
                if (code == EventTouch::EventCode::BEGAN) {
                    if (listener->onTouchBegan) {
                        claimed = listener->onTouchBegan(touch, event);
                        // The callback may have removed its own listener. Then no claim is
                        // recorded, since nothing would clear it at the end of the touch.
                        if (claimed && listener->isRegistered()) claimedTouches.push_back(touch);
                    }
                } else if (std::find(claimedTouches.begin(), claimedTouches.end(), touch) != claimedTouches.end()) {
                    // Claimed also in the later phases, so a swallowing listener hides the moves
                    // and the end of its touch from the others, not just the beginning.
                    claimed = true;
                    switch (code) {
                    case EventTouch::EventCode::MOVED:
                        if (listener->onTouchMoved) listener->onTouchMoved(touch, event);
                        break;
                    case EventTouch::EventCode::ENDED:
                    case EventTouch::EventCode::CANCELLED: {
                        const bool ended = code == EventTouch::EventCode::ENDED;
                        auto& callback = ended ? listener->onTouchEnded : listener->onTouchCancelled;
                        if (callback) callback(touch, event);
                        // Looked up again: the callback may have changed the list.
                        if (listener->isRegistered()) {
                            auto entry = std::find(claimedTouches.begin(), claimedTouches.end(), touch);
                            if (entry != claimedTouches.end()) claimedTouches.erase(entry);
                        }
                        break;
                    }
                    default:
                        break;
                    }
                }

                // Comes before any further use of the listener: updateListeners may release it
                // here, and may delete the lists too. Returning true makes the walk end without
                // looking at either again.
                if (event->isStopped()) {
                    updateListeners(event);
                    return true;
                }
                if (claimed && listener->isRegistered() && listener->isSwallowTouches()) {
                    // The remaining touches matter only when there are all-at-once listeners to
                    // receive them. Without any, the touch stays in the list unused, and the true
                    // result alone keeps it from later one-by-one listeners.
                    if (both) {
                        remainingTouches.erase(remainingTouches.begin() + static_cast<std::ptrdiff_t>(cursor));
                        swallowed = true;
                    }
                    return true;
                }
                return false;
            };
            dispatchToListenersByCamera(oneByOne, onTouch);
            // The callback has already applied the queued changes, and the list pointers fetched
            // above may no longer be valid, so the remaining touches and the all-at-once listeners
            // are skipped.
            if (event->isStopped()) return;
            if (!swallowed) ++cursor;
        }
    }

    // When every touch was swallowed the all-at-once listeners are not called at all, so they need
    // not expect an empty list.
    if (allAtOnce && !remainingTouches.empty()) {
        auto onTouches = [&](EventListener* base) {
            if (!base->isRegistered() || base->getType() != EventListener::Type::TOUCH_ALL_AT_ONCE) return false;
            EventListenerTouchAllAtOnce* listener = static_cast<EventListenerTouchAllAtOnce*>(base);
            event->setCurrentTarget(listener->getAssociatedNode());
            const EventListenerTouchAllAtOnce::TouchesCallback* callback = nullptr;
            switch (code) {
            case EventTouch::EventCode::BEGAN:
                callback = &listener->onTouchesBegan;
                break;
            case EventTouch::EventCode::MOVED:
                callback = &listener->onTouchesMoved;
                break;
            case EventTouch::EventCode::ENDED:
                callback = &listener->onTouchesEnded;
                break;
            case EventTouch::EventCode::CANCELLED:
                callback = &listener->onTouchesCancelled;
                break;
            }
            // The listener gets the filtered list as its argument, while the event still carries
            // the touches it was sent with. An empty callback is skipped.
            if (callback && *callback) (*callback)(remainingTouches, event);
            if (event->isStopped()) {
                updateListeners(event);
                return true;
            }
            // An all-at-once listener cannot swallow touches; only a stopped event keeps them from
            // the listeners after it.
            return false;
        };
        dispatchToListenersByCamera(allAtOnce, onTouches);
        if (event->isStopped()) return;
    }

    updateListeners(event);
}

// --- Applying changes made during a dispatch ---

void EventDispatcher::updateListeners(Event* event) {
    // The outermost dispatch applies the changes of the nested ones.
    if (_inDispatch > 1) return;

    // Drops the unregistered entries of one id. Listeners taken out by removeEventListener are
    // also on the removal queue, and those taken out by removeListenersForId are not; both kinds
    // have one reference left.
    auto sweep = [this](const std::string& listenerId) {
        ListenerLists* lists = getListeners(listenerId);
        if (!lists) return;
        std::vector<EventListener*> dropped;
        auto sweepList = [this, &dropped](std::vector<EventListener*>* list) {
            if (!list) return;
            for (auto entry = list->begin(); entry != list->end();) {
                EventListener* listener = *entry;
                if (listener->isRegistered()) {
                    ++entry;
                    continue;
                }
                // The queue and the list entry share that one reference. Taking the listener off
                // the queue as well keeps cleanRemovedListeners from releasing it a second time.
                auto pending = std::find(_listenersToRemove.begin(), _listenersToRemove.end(), listener);
                if (pending != _listenersToRemove.end()) _listenersToRemove.erase(pending);
                dropped.push_back(listener);
                entry = list->erase(entry);
            }
        };
        sweepList(lists->getSceneGraphPriorityListeners());
        if (lists->getSceneGraphPriorityListeners() && lists->getSceneGraphPriorityListeners()->empty()) {
            lists->clearSceneGraphListeners();
        }
        sweepList(lists->getFixedPriorityListeners());
        if (lists->getFixedPriorityListeners() && lists->getFixedPriorityListeners()->empty()) {
            lists->clearFixedListeners();
        }
        // Releases come after both lists are swept, so code run by a freed listener cannot disturb
        // the iterators above.
        releaseAll(dropped);
    };

    if (event->getType() == Event::Type::TOUCH) {
        sweep(EventListenerTouchOneByOne::LISTENER_ID);
        sweep(EventListenerTouchAllAtOnce::LISTENER_ID);
    } else {
        sweep(listenerIdForEvent(event));
    }

    for (auto entry = _listeners.begin(); entry != _listeners.end();) {
        if (entry->second->empty()) {
            _dirtyFlags.erase(entry->first);
            delete entry->second;
            entry = _listeners.erase(entry);
        } else {
            ++entry;
        }
    }

    if (!_listenersToAdd.empty()) {
        // Filed after the sweep and the deletion of empty lists, so listeners added during a
        // dispatch do not receive the event that was being sent. An id that lost its last listener
        // and gained a new one gets a fresh pair of lists.
        const std::vector<EventListener*> adding(_listenersToAdd);
        _listenersToAdd.clear();
        for (EventListener* listener : adding) insertListener(listener);
    }

    // What is left on the queue belongs to ids other than this event's, such as a keyboard
    // listener removed from the callback of a custom event.
    if (!_listenersToRemove.empty()) cleanRemovedListeners();
}

// Finishes removals whose id the sweep did not cover: takes the listener out of its lists and
// drops the reference held since removeEventListener. The queue is copied and cleared first, so a
// release that removes further listeners does not change the vector being walked.
void EventDispatcher::cleanRemovedListeners() {
    const std::vector<EventListener*> removing(_listenersToRemove);
    _listenersToRemove.clear();
    for (EventListener* listener : removing) {
        ListenerLists* lists = getListeners(listener->getListenerID());
        int references = 1;
        if (lists) {
            const bool inSceneGraph = eraseFirst(lists->getSceneGraphPriorityListeners(), listener);
            const bool inFixed = eraseFirst(lists->getFixedPriorityListeners(), listener);
            if (inSceneGraph && inFixed) references = 2;
            // Only the empty vector is deleted here. The pair of lists stays in the map, and a
            // later updateListeners or removeEventListener deletes it once it finds it empty.
            if (lists->getSceneGraphPriorityListeners() && lists->getSceneGraphPriorityListeners()->empty()) {
                lists->clearSceneGraphListeners();
            }
            if (lists->getFixedPriorityListeners() && lists->getFixedPriorityListeners()->empty()) {
                lists->clearFixedListeners();
            }
        }
        while (references-- > 0) listener->release();
    }
}

// --- Listener lists ---

EventDispatcher::ListenerLists::ListenerLists() {}

// Frees the two vectors but does not release the listeners in them; whoever drops the lists must
// have released those first.
EventDispatcher::ListenerLists::~ListenerLists() { clear(); }

// Counts unregistered entries still waiting to be swept, so lists that a dispatch is walking do
// not look empty after a removal.
size_t EventDispatcher::ListenerLists::size() const {
    return (_fixedListeners ? _fixedListeners->size() : 0) +
           (_sceneGraphListeners ? _sceneGraphListeners->size() : 0);
}

bool EventDispatcher::ListenerLists::empty() const { return size() == 0; }

void EventDispatcher::ListenerLists::push_back(EventListener* listener) {
    // The priority picks the list, with 0 meaning scene graph, so it must be set before filing and
    // must not change between zero and nonzero while the listener is filed.
    std::vector<EventListener*>*& list = listener->getFixedPriority() == 0 ? _sceneGraphListeners : _fixedListeners;
    if (!list) {
        list = new std::vector<EventListener*>();
        list->reserve(100);
    }
    list->push_back(listener);
}

void EventDispatcher::ListenerLists::clearSceneGraphListeners() {
    delete _sceneGraphListeners;
    _sceneGraphListeners = nullptr;
}

void EventDispatcher::ListenerLists::clearFixedListeners() {
    delete _fixedListeners;
    _fixedListeners = nullptr;
    // The count describes the vector just deleted. Kept, it would make listeners added later count
    // as negative until the next sort.
    _negativeCount = 0;
}

void EventDispatcher::ListenerLists::clear() {
    clearSceneGraphListeners();
    clearFixedListeners();
}

}  // namespace mosaic
