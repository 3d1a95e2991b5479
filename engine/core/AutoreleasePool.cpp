// Autorelease pools and their stack; see AutoreleasePool.h.
#include "core/AutoreleasePool.h"

#include <algorithm>
#include <iterator>

#include "core/Ref.h"

namespace mosaic {

namespace {
AutoreleasePoolStack* s_poolStack = nullptr;
}  // namespace

// --- AutoreleasePool ---

AutoreleasePool::AutoreleasePool(const std::string& name) : _name(name) {
    _managedObjects.reserve(150);
    AutoreleasePoolStack::getInstance()->push(this);
}

AutoreleasePool::~AutoreleasePool() {
    // Destructors run by a clear may autorelease again; keep clearing so those
    // objects are released too instead of being lost with the pool.
    do {
        clear();
    } while (!_managedObjects.empty());
    s_poolStack->pop(this);
}

void AutoreleasePool::addObject(Ref* object) { _managedObjects.push_back(object); }

void AutoreleasePool::clear() {
    // Emptied before any release, so objects autoreleased by the destructors
    // that run here land in the pool for the next clear.
    std::vector<Ref*> releasing;
    releasing.swap(_managedObjects);
    for (Ref* object : releasing) object->release();
}

bool AutoreleasePool::contains(const Ref* object) const {
    return std::find(_managedObjects.begin(), _managedObjects.end(), object) !=
           _managedObjects.end();
}

// --- AutoreleasePoolStack ---

AutoreleasePoolStack* AutoreleasePoolStack::getInstance() {
    if (!s_poolStack) {
        // Published before the first pool exists: its constructor pushes
        // itself through getInstance.
        s_poolStack = new AutoreleasePoolStack();
        new AutoreleasePool("mosaic autorelease pool");
    }
    return s_poolStack;
}

void AutoreleasePoolStack::destroyInstance() {
    delete s_poolStack;
    s_poolStack = nullptr;
}

AutoreleasePoolStack::AutoreleasePoolStack() { _releasePoolStack.reserve(10); }

AutoreleasePoolStack::~AutoreleasePoolStack() {
    // Each pool pops itself in its destructor.
    while (!_releasePoolStack.empty()) delete _releasePoolStack.back();
}

AutoreleasePool* AutoreleasePoolStack::getCurrentPool() const { return _releasePoolStack.back(); }

void AutoreleasePoolStack::push(AutoreleasePool* pool) { _releasePoolStack.push_back(pool); }

void AutoreleasePoolStack::pop(AutoreleasePool* pool) {
    // Normally the last element; removing this very pool keeps the stack
    // right even when pools are destroyed out of order.
    auto it = std::find(_releasePoolStack.rbegin(), _releasePoolStack.rend(), pool);
    if (it != _releasePoolStack.rend()) _releasePoolStack.erase(std::next(it).base());
}

}  // namespace mosaic
