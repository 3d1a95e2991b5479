// A node's components by name. Engine thread only.
#include "core/ComponentContainer.h"

#include <utility>
#include <vector>

#include "core/Component.h"
#include "core/Log.h"
#include "core/Node.h"

namespace mosaic {

namespace {

// Calls fn for every component of the map. Hooks may add or remove
// components, so the walk runs over retained copies and skips a component
// that was detached by an earlier hook.
template <class Fn>
void forEachComponentSafely(const std::unordered_map<std::string, Component*>& components, Node* owner, Fn fn) {
    std::vector<Component*> copy;
    copy.reserve(components.size());
    for (const auto& entry : components) {
        entry.second->retain();
        copy.push_back(entry.second);
    }
    for (Component* component : copy) {
        if (component->getOwner() == owner) fn(component);
    }
    for (Component* component : copy) component->release();
}

}  // namespace

ComponentContainer::ComponentContainer(Node* owner) : _owner(owner) { _components.max_load_factor(1.0f); }

ComponentContainer::~ComponentContainer() {}

Component* ComponentContainer::get(const std::string& name) const {
    auto it = _components.find(name);
    return it == _components.end() ? nullptr : it->second;
}

bool ComponentContainer::add(Component* component) {
    if (!component) {
        log("ComponentContainer::add error: component is nullptr");
        return false;
    }
    if (_components.count(component->getName())) return false;
    _components.emplace(component->getName(), component);
    component->retain();
    component->setOwner(_owner);
    component->onAdd();
    return true;
}

bool ComponentContainer::remove(const std::string& name) {
    auto it = _components.find(name);
    if (it == _components.end()) return false;
    Component* component = it->second;
    _components.erase(it);
    component->onRemove();
    component->setOwner(nullptr);
    component->release();
    return true;
}

bool ComponentContainer::removeComponent(Component* component) {
    return component ? remove(component->getName()) : false;
}

void ComponentContainer::removeAll() {
    if (_components.empty()) return;
    // Taken out first: onRemove may add or remove components.
    std::unordered_map<std::string, Component*> removed;
    removed.swap(_components);
    for (auto& entry : removed) {
        entry.second->onRemove();
        entry.second->setOwner(nullptr);
        entry.second->release();
    }
    _owner->unscheduleUpdate();
}

void ComponentContainer::updateComponents(float dt) {
    if (_components.empty()) return;
    // An update may drop the owner's last other reference; the owner (and so
    // this container) must outlive the loop.
    Node* owner = _owner;
    owner->retain();
    forEachComponentSafely(_components, owner, [dt](Component* component) { component->update(dt); });
    owner->release();
}

void ComponentContainer::onEnter() {
    forEachComponentSafely(_components, _owner, [](Component* component) { component->onEnter(); });
}

void ComponentContainer::onExit() {
    forEachComponentSafely(_components, _owner, [](Component* component) { component->onExit(); });
}

}  // namespace mosaic
