// Autorelease pools and the process-wide stack of them. An entry of a pool
// stands for one pending release; the director clears the current pool after
// every drawn frame. Engine thread only.
#pragma once

#include <string>
#include <vector>

namespace mosaic {

class Ref;

class AutoreleasePool {
public:
    // Pushes itself onto the pool stack and becomes the current pool for as
    // long as it lives.
    explicit AutoreleasePool(const std::string& name);
    // Clears, then leaves the stack; pools normally die newest first.
    ~AutoreleasePool();

    AutoreleasePool(const AutoreleasePool&) = delete;
    AutoreleasePool& operator=(const AutoreleasePool&) = delete;

    void addObject(Ref* object);
    // Releases every entry once, in the order added. Objects autoreleased
    // while this runs wait for the next clear.
    void clear();

    bool contains(const Ref* object) const;
    size_t getObjectCount() const { return _managedObjects.size(); }
    const std::string& getName() const { return _name; }

private:
    std::vector<Ref*> _managedObjects;
    std::string _name;
};

class AutoreleasePoolStack {
public:
    // Creates the stack and its first pool ("mosaic autorelease pool") on
    // first use.
    static AutoreleasePoolStack* getInstance();
    // Deletes every pool (newest first) and the stack.
    static void destroyInstance();

    AutoreleasePool* getCurrentPool() const;

private:
    friend class AutoreleasePool;

    AutoreleasePoolStack();
    ~AutoreleasePoolStack();
    AutoreleasePoolStack(const AutoreleasePoolStack&) = delete;
    AutoreleasePoolStack& operator=(const AutoreleasePoolStack&) = delete;

    void push(AutoreleasePool* pool);
    void pop(AutoreleasePool* pool);

    std::vector<AutoreleasePool*> _releasePoolStack;
};

}  // namespace mosaic
