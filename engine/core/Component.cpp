// Node components. Engine thread only.
#include "core/Component.h"

#include "core/ScriptEngine.h"

namespace mosaic {

// The script type is read once, here: a component keeps the type that was installed when it was
// made.
Component::Component() : _scriptType(ScriptEngineHook::getInstalledScriptType()) {}

Component::~Component() {}

Component* Component::create() {
    Component* component = new Component();
    if (!component->init()) {
        delete component;
        return nullptr;
    }
    component->autorelease();
    return component;
}

bool Component::init() { return true; }

void Component::setEnabled(bool enabled) { _enabled = enabled; }

void Component::setName(const std::string& name) { _name = name; }

void Component::setOwner(Node* owner) { _owner = owner; }

// The time step is not passed on; the script side gets only the event code. A subclass that
// overrides this or another hook without calling the base version sends no event for it.
void Component::update(float) { sendScriptEvent(kScriptComponentUpdate); }

bool Component::serialize(void*) { return true; }

void Component::onEnter() { sendScriptEvent(kScriptComponentEnter); }

void Component::onExit() { sendScriptEvent(kScriptComponentExit); }

void Component::onAdd() { sendScriptEvent(kScriptComponentAdd); }

void Component::onRemove() { sendScriptEvent(kScriptComponentRemove); }

void Component::sendScriptEvent(int code) {
    if (_scriptType != kScriptTypeOfferFirst) return;
    // Looked up on each send rather than stored, so an engine removed since construction is
    // noticed.
    ScriptEngine* engine = ScriptEngineHook::getInstalledEngine();
    if (!engine) return;
    // A call that came from the script side itself is not echoed back.
    if (engine->isInsideScriptCall()) {
        // Clearing the flag uses it up: one event is held back, and the next goes out unless the
        // flag is set again.
        engine->setInsideScriptCall(false);
        return;
    }
    // The data points at this call's own parameter and locals, so it is valid only until sendEvent
    // returns.
    ScriptObjectEventData data{this, &code};
    ScriptEvent event{kScriptComponentEvent, &data};
    engine->sendEvent(&event);
}

}  // namespace mosaic
