// A named piece of behaviour attached to a node: the node enters, exits and
// updates its components with itself. Subclasses override the hooks.
// Engine thread only.
#pragma once

#include <string>

#include "core/Ref.h"

namespace mosaic {

class Node;

class Component : public Ref {
public:
    // Autoreleased; null when init fails.
    static Component* create();

    ~Component() override;
    virtual bool init();
    // Stored and reported only: disabled components are still updated.
    virtual void setEnabled(bool enabled);
    // The key in the owner's container; change it only while detached.
    virtual void setName(const std::string& name);
    // Not retained.
    virtual void setOwner(Node* owner);
    virtual void update(float dt);
    virtual bool serialize(void* data);
    virtual void onEnter();
    virtual void onExit();
    virtual void onAdd();
    virtual void onRemove();

    bool isEnabled() const { return _enabled; }
    const std::string& getName() const { return _name; }
    Node* getOwner() const { return _owner; }

protected:
    Component();
    // For script type 2: the event goes to the script side.
    void sendScriptEvent(int code);

    Node* _owner = nullptr;
    std::string _name;
    bool _enabled = true;
    int _scriptType = 0;
};

}  // namespace mosaic
