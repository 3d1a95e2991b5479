// The base of every event the dispatcher delivers: its kind, the flag a
// listener raises to end the dispatch, and the node of the listener being
// called. Events are short-lived, usually built on the stack by their
// producer and dropped when the dispatch returns. Engine thread only.
#pragma once

#include <cstdint>

#include "core/Ref.h"

namespace mosaic {

class Node;

class Event : public Ref {
public:
    // The kind decides the listener id an event is routed to. Mouse and
    // controller events have no producer on this platform; their kinds and
    // ids are kept so that the routing table stays complete.
    enum class Type : int32_t {
        TOUCH = 0,
        KEYBOARD = 1,
        ACCELERATION = 2,
        MOUSE = 3,
        FOCUS = 4,
        GAME_CONTROLLER = 5,
        CUSTOM = 6,
    };

    explicit Event(Type type);
    ~Event() override;

    Type getType() const { return _type; }
    bool isStopped() const { return _isStopped; }
    // No listener after the current one receives this event.
    void stopPropagation() { _isStopped = true; }
    // The node of the listener being called; null for fixed-priority
    // listeners. Not retained.
    Node* getCurrentTarget() const { return _currentTarget; }
    void setCurrentTarget(Node* target) { _currentTarget = target; }

protected:
    Type _type;
    bool _isStopped = false;
    Node* _currentTarget = nullptr;
};

}  // namespace mosaic
