// Base of every engine object: an intrusive reference count that starts at 1,
// plus the bookkeeping a script engine would use to follow the object's life.
// Engine thread only for retain/release/autorelease; any thread may construct
// (the object id is taken from an atomic counter).
#pragma once

namespace mosaic {

class Ref {
public:
    // Adds one reference.
    void retain();
    // Drops one reference; the transition from 1 to 0 deletes the object.
    void release();
    // Hands one pending release to the current autorelease pool and returns
    // this object. No retain and no duplicate check: each call must be
    // balanced by a reference the caller owns.
    Ref* autorelease();
    unsigned int getReferenceCount() const { return _referenceCount; }
    // Objects constructed and not yet destroyed, process-wide: what leak
    // checks and the frame-loop demonstration watch. Any thread.
    static unsigned int getLiveObjectCount();

    virtual ~Ref();

protected:
    Ref();
    // A copy is a new object: it gets its own count of 1 and its own id
    // instead of sharing the source's bookkeeping.
    Ref(const Ref&);
    Ref& operator=(const Ref&) { return *this; }

    unsigned int _referenceCount;

public:
    // Unique per object; the first object of the process gets 1. Wraps at 2^32.
    unsigned int _ID;
    // Nonzero when a script engine holds a proxy of this object.
    unsigned int _scriptID;
    // Reserved for a script engine.
    void* _scriptObject;
    bool _rooted;
};

// The tail of the create functions: an object whose initialisation failed is
// deleted (nothing else holds it yet) and null returned; one that succeeded
// is handed to the autorelease pool. The caller has made object with new.
template <class T>
T* autoreleaseIfInitialized(T* object, bool initialized) {
    if (!initialized) {
        // Through the base: some classes keep their destructor protected.
        delete static_cast<Ref*>(object);
        return nullptr;
    }
    object->autorelease();
    return object;
}

}  // namespace mosaic
