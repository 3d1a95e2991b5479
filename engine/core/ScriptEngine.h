// Optional plug-in point through which a script engine could follow engine
// objects. None is installed in this engine, so every forwarding below is
// inert; objects still record the installed type at construction and the
// node, component and action code consult it. Engine thread only.
#pragma once

namespace mosaic {

class Ref;

// The type an installed script engine reports.
enum ScriptType {
    kScriptTypeNone = 0,
    // Notified after the object has done its own work.
    kScriptTypeNotify = 1,
    // Offered each event first; the object skips its own work when the
    // script side answers true.
    kScriptTypeOfferFirst = 2,
};

// Kinds of ScriptEvent.
enum ScriptEventKind {
    kScriptNodeEvent = 0,
    kScriptUpdateEvent = 3,
    kScriptComponentEvent = 10,
    kScriptRestartEvent = 11,
    kScriptActionEvent = 12,
};

// Codes of node events (kScriptNodeEvent).
enum ScriptNodeEventCode {
    kScriptNodeEnter = 0,
    kScriptNodeExit = 1,
    kScriptNodeEnterTransitionDidFinish = 2,
    kScriptNodeExitTransitionDidStart = 3,
    kScriptNodeCleanup = 4,
};

// Codes of component events (kScriptComponentEvent).
enum ScriptComponentEventCode {
    kScriptComponentEnter = 0,
    kScriptComponentExit = 1,
    kScriptComponentAdd = 2,
    kScriptComponentRemove = 3,
    kScriptComponentUpdate = 4,
};

// One event for the script side: a kind and a pointer to the kind's data.
struct ScriptEvent {
    int kind;
    void* data;
};

// Data of node and component events: the object and a pointer to the code.
struct ScriptObjectEventData {
    void* object;
    void* code;
};

// Data of per-frame update events.
struct ScriptUpdateEventData {
    int handler;
    float elapsed;
    void* node;
};

// Data of action events: the action, a pointer to its code, an extra value.
struct ScriptActionEventData {
    void* action;
    void* code;
    void* extra;
};

class ScriptEngine {
public:
    virtual ~ScriptEngine() {}
    virtual int getScriptType() = 0;
    // Drops whatever the script side keeps for an object being destroyed.
    virtual void forgetObject(Ref* object) = 0;
    virtual void removeUpdateHandler(int handler) = 0;
    // True when the script side handled the event.
    virtual bool sendEvent(ScriptEvent* event) = 0;
    virtual void setInsideScriptCall(bool inside) = 0;
    virtual bool isInsideScriptCall() = 0;
    // The object's count reached zero.
    virtual void dropObjectProxy(Ref* object) = 0;
};

class ScriptEngineHook {
public:
    // The holder, created on first use with no engine installed.
    static ScriptEngineHook* getInstance();
    // Deletes the installed engine (if any) and the holder.
    static void destroyInstance();
    // The installed engine, or null; never creates the holder.
    static ScriptEngine* getInstalledEngine();
    // The installed engine's type, or kScriptTypeNone; what objects record
    // at construction.
    static int getInstalledScriptType();

    ScriptEngine* getScriptEngine() const { return _engine; }
    // Installs an engine (taking ownership), deleting the previous one.
    void setScriptEngine(ScriptEngine* engine);

    // Callers send only for objects whose recorded script type is nonzero;
    // with no engine installed the senders answer false.

    // For type 2 nodes: offered first; a pending inside-call flag is consumed
    // instead of sending.
    static bool sendNodeEventFirst(Ref* node, int code);
    // For type 2 nodes of derived classes: sent unless inside a script call.
    static bool sendNodeEvent(Ref* node, int code);
    // For type 1 nodes: sent after the node's own work; the answer is ignored.
    static void sendNodeEventAfter(Ref* node, int code);
    static bool sendActionEvent(Ref* action, int code, void* extra);

private:
    ScriptEngineHook() = default;
    ~ScriptEngineHook();
    ScriptEngineHook(const ScriptEngineHook&) = delete;
    ScriptEngineHook& operator=(const ScriptEngineHook&) = delete;

    ScriptEngine* _engine = nullptr;
};

}  // namespace mosaic
