// The script-engine hook; see ScriptEngine.h.
#include "core/ScriptEngine.h"

#include <atomic>

namespace mosaic {

namespace {
// Atomic because objects destroyed on worker threads look for an installed
// engine while the engine thread may be creating or destroying the holder.
std::atomic<ScriptEngineHook*> s_hook{nullptr};

bool sendNodeEventTo(ScriptEngine* engine, Ref* node, int code) {
    if (!engine) return false;
    ScriptObjectEventData data{node, &code};
    ScriptEvent event{kScriptNodeEvent, &data};
    return engine->sendEvent(&event);
}
}  // namespace

ScriptEngineHook* ScriptEngineHook::getInstance() {
    ScriptEngineHook* hook = s_hook.load(std::memory_order_acquire);
    if (!hook) {
        hook = new ScriptEngineHook();
        s_hook.store(hook, std::memory_order_release);
    }
    return hook;
}

void ScriptEngineHook::destroyInstance() {
    ScriptEngineHook* hook = s_hook.exchange(nullptr, std::memory_order_acq_rel);
    delete hook;
}

ScriptEngine* ScriptEngineHook::getInstalledEngine() {
    ScriptEngineHook* hook = s_hook.load(std::memory_order_acquire);
    return hook ? hook->_engine : nullptr;
}

int ScriptEngineHook::getInstalledScriptType() {
    ScriptEngine* engine = getInstalledEngine();
    return engine ? engine->getScriptType() : kScriptTypeNone;
}

ScriptEngineHook::~ScriptEngineHook() { delete _engine; }

void ScriptEngineHook::setScriptEngine(ScriptEngine* engine) {
    if (engine == _engine) return;
    delete _engine;
    _engine = engine;
}

bool ScriptEngineHook::sendNodeEventFirst(Ref* node, int code) {
    ScriptEngine* engine = getInstalledEngine();
    if (engine && engine->isInsideScriptCall()) {
        // The script side is calling into this node itself: let the node do
        // its own work this once instead of offering the event back.
        engine->setInsideScriptCall(false);
        return false;
    }
    return sendNodeEventTo(engine, node, code);
}

bool ScriptEngineHook::sendNodeEvent(Ref* node, int code) {
    ScriptEngine* engine = getInstalledEngine();
    if (engine && engine->isInsideScriptCall()) return false;
    return sendNodeEventTo(engine, node, code);
}

void ScriptEngineHook::sendNodeEventAfter(Ref* node, int code) {
    sendNodeEventTo(getInstalledEngine(), node, code);
}

bool ScriptEngineHook::sendActionEvent(Ref* action, int code, void* extra) {
    ScriptEngine* engine = getInstalledEngine();
    if (!engine) return false;
    ScriptActionEventData data{action, &code, extra};
    ScriptEvent event{kScriptActionEvent, &data};
    return engine->sendEvent(&event);
}

}  // namespace mosaic
