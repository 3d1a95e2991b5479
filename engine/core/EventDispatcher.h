// Keeps every registered event listener and hands each event to the listeners
// of its listener id in priority order: fixed negative priorities, then the
// listeners bound to nodes (the node drawn last first), then fixed positive
// priorities. Touches take their own path, in which one-by-one listeners claim
// and may swallow single touches. Listeners may be added and removed from
// inside a callback; such changes are applied when the outermost dispatch
// ends. Engine thread only.
#pragma once

#include <functional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/Ref.h"

namespace mosaic {

class Event;
class EventCustom;
class EventListener;
class EventListenerCustom;
class EventTouch;
class Node;
class Scene;

class EventDispatcher : public Ref {
public:
    EventDispatcher();
    // Releases every listener, internal ones included.
    ~EventDispatcher() override;

    // --- Registration and removal ---
    // Bound to the node: ordered by the scene graph, paused while the node is
    // not running. Ignored for a listener that is not available; refused with
    // a log line without a node or for a listener already registered.
    void addEventListenerWithSceneGraphPriority(EventListener* listener, Node* node);
    // Refused with a log line for priority 0 (the scene-graph priority) or a
    // listener already registered.
    void addEventListenerWithFixedPriority(EventListener* listener, int priority);
    // A custom listener for the event name at fixed priority 1; autoreleased,
    // the dispatcher keeps its own reference.
    EventListenerCustom* addCustomEventListener(const std::string& eventName,
                                                const std::function<void(EventCustom*)>& callback);
    void removeEventListener(EventListener* listener);
    void removeEventListenersForTarget(Node* target, bool recursive = false);
    void removeAllEventListeners();
    void removeListenersForId(const std::string& listenerId);
    void pauseListenersForNode(Node* node, bool recursive = false);
    void resumeListenersForNode(Node* node, bool recursive = false);
    // Flags the listeners of the node and of its descendants for re-sorting;
    // nodes call it when their z-orders or child order change.
    void markNodeDirty(Node* node);
    void setEnabled(bool enabled) { _enabled = enabled; }
    bool isEnabled() const { return _enabled; }

    // --- Dispatch ---
    void dispatchEvent(Event* event);
    void dispatchCustomEvent(const std::string& eventName, void* userData = nullptr);

    // The listeners of one listener id.
    class ListenerLists {
    public:
        ListenerLists();
        ~ListenerLists();
        size_t size() const;
        bool empty() const;
        // Priority 0 goes to the scene-graph list, any other to the fixed list.
        void push_back(EventListener* listener);
        void clearSceneGraphListeners();
        void clearFixedListeners();
        void clear();
        std::vector<EventListener*>* getFixedPriorityListeners() const { return _fixedListeners; }
        std::vector<EventListener*>* getSceneGraphPriorityListeners() const { return _sceneGraphListeners; }
        // Leading entries of the sorted fixed list whose priority is negative.
        long getNegativeCount() const { return _negativeCount; }
        void setNegativeCount(long count) { _negativeCount = count; }

    private:
        std::vector<EventListener*>* _fixedListeners = nullptr;
        std::vector<EventListener*>* _sceneGraphListeners = nullptr;
        long _negativeCount = 0;
    };

    enum DirtyFlag : int { NONE = 0, FIXED_PRIORITY = 1, SCENE_GRAPH_PRIORITY = 2, ALL = 3 };

protected:
    void addListener(EventListener* listener);
    void insertListener(EventListener* listener);
    ListenerLists* getListeners(const std::string& listenerId) const;
    static std::string listenerIdForEvent(const Event* event);

    void updateDirtyFlagsOfSceneGraph();
    void dispatchTouchEvent(EventTouch* event);
    // The routine answers true to stop the dispatch.
    void dispatchToListeners(ListenerLists* listeners, const std::function<bool(EventListener*)>& onEvent);
    void dispatchToListenersByCamera(ListenerLists* listeners,
                                     const std::function<bool(EventListener*)>& onEvent);
    void updateListeners(Event* event);
    // Takes the listeners `picks` chooses out of those waiting to be added:
    // each is marked unregistered and released only once the queue is whole
    // again (a release may run code that looks at it).
    void dropQueuedListeners(const std::function<bool(EventListener*)>& picks);
    void cleanRemovedListeners();

    void sortListeners(const std::string& listenerId);
    void sortFixedPriorityListeners(const std::string& listenerId);
    void sortSceneGraphListeners(const std::string& listenerId, Node* rootNode);
    void collectNodePriorities(Node* node, bool isRoot);

    void setDirtyFlag(const std::string& listenerId, int flags);
    void associateNodeAndListener(Node* node, EventListener* listener);
    void dissociateNodeAndListener(Node* node, EventListener* listener);

    std::unordered_map<std::string, ListenerLists*> _listeners;
    std::unordered_map<std::string, int> _dirtyFlags;
    std::unordered_map<Node*, std::vector<EventListener*>*> _nodeListeners;
    std::unordered_map<Node*, int> _nodePriorities;
    std::unordered_map<float, std::vector<Node*>> _globalZBuckets;
    std::vector<EventListener*> _listenersToAdd;
    std::vector<EventListener*> _listenersToRemove;
    std::set<Node*> _dirtyNodes;
    int _inDispatch = 0;
    bool _enabled = false;
    int _nodePriorityCounter = 0;
    std::set<std::string> _internalCustomIds;
};

}  // namespace mosaic
