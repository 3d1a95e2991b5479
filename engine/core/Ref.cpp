// Reference counting; see Ref.h.
#include "core/Ref.h"

#include <atomic>

#include "core/AutoreleasePool.h"
#include "core/ScriptEngine.h"

namespace mosaic {

namespace {
// Atomic because worker threads construct objects too (decoded images).
std::atomic<unsigned int> s_objectCount{0};
// Relaxed order is enough for both counters, as no other data is published through them.
std::atomic<unsigned int> s_liveObjects{0};
}  // namespace

Ref::Ref()
    : _referenceCount(1),
      _ID(s_objectCount.fetch_add(1, std::memory_order_relaxed) + 1),
      _scriptID(0),
      _scriptObject(nullptr),
      _rooted(false) {
    s_liveObjects.fetch_add(1, std::memory_order_relaxed);
}

// Delegating also counts the copy as live, which balances the decrement in its destructor.
Ref::Ref(const Ref&) : Ref() {}

Ref::~Ref() {
    s_liveObjects.fetch_sub(1, std::memory_order_relaxed);
    ScriptEngine* engine = ScriptEngineHook::getInstalledEngine();
    // An engine of the offer-first type is told of every object's end, even one whose _scriptID is
    // still 0.
    if (engine && (_scriptID != 0 || engine->getScriptType() == kScriptTypeOfferFirst)) {
        // Derived destructors have already run here, so only the Ref part of the object is left.
        engine->forgetObject(this);
    }
}

unsigned int Ref::getLiveObjectCount() { return s_liveObjects.load(std::memory_order_relaxed); }

void Ref::retain() { ++_referenceCount; }

void Ref::release() {
    --_referenceCount;
    if (_referenceCount == 0) {
        ScriptEngine* engine = ScriptEngineHook::getInstalledEngine();
        if (engine && engine->getScriptType() == kScriptTypeOfferFirst) {
            // Done before the delete, while the object is still whole; the destructor calls
            // forgetObject afterwards.
            engine->dropObjectProxy(this);
        }
        delete this;
    }
}

Ref* Ref::autorelease() {
    AutoreleasePoolStack::getInstance()->getCurrentPool()->addObject(this);
    return this;
}

}  // namespace mosaic
