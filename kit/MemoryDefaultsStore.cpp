// The in-memory defaults store.
#include "kit/MemoryDefaultsStore.h"

#include <cerrno>

namespace kit {

DefaultsStore::LoadResult MemoryDefaultsStore::load(std::string& out) {
    out.clear();
    // Denied wins over Failed, and both over Missing; out is already empty in all three.
    if (denyLoads) {
        return LoadResult::Denied;
    }
    if (failLoads) {
        return LoadResult::Failed;
    }
    if (!hasBytes) {
        return LoadResult::Missing;
    }
    out = bytes;
    return LoadResult::Loaded;
}

bool MemoryDefaultsStore::save(const std::string& newBytes) {
    // A refused save leaves the old bytes and saveCount as they were; the reason travels in errno.
    if (failSaves) {
        errno = saveError;
        return false;
    }
    bytes = newBytes;
    hasBytes = true;
    ++saveCount;
    return true;
}

std::string MemoryDefaultsStore::setAside() {
    if (!hasBytes || failSetAside) {
        return "";
    }
    setAsideBytes = bytes;
    bytes.clear();
    // The next load gives Missing until a save succeeds, unless denyLoads or failLoads is set.
    hasBytes = false;
    untold = "memory-aside";
    return untold;
}

}  // namespace kit
