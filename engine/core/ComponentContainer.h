// A node's components by name, created with the node's first component. Each
// component in the map is retained once; names are unique per node.
// Engine thread only.
#pragma once

#include <string>
#include <unordered_map>

namespace mosaic {

class Component;
class Node;

class ComponentContainer {
public:
    explicit ComponentContainer(Node* owner);
    // The owner empties the container first (removeAll).
    ~ComponentContainer();

    Component* get(const std::string& name) const;
    // False, changing nothing, when the name is taken.
    bool add(Component* component);
    // False when no component has the name.
    bool remove(const std::string& name);
    bool removeComponent(Component* component);
    // Also stops the owner's per-frame update.
    void removeAll();
    bool isEmpty() const { return _components.empty(); }
    size_t size() const { return _components.size(); }

    void updateComponents(float dt);
    void onEnter();
    void onExit();

private:
    ComponentContainer(const ComponentContainer&) = delete;
    ComponentContainer& operator=(const ComponentContainer&) = delete;

    std::unordered_map<std::string, Component*> _components;
    Node* _owner;
};

}  // namespace mosaic
