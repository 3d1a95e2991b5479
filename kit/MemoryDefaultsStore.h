// The null back end of the defaults store: bytes kept in memory, with a
// switch that makes saves fail, for tests of what the engine does then.
// Not thread-safe.
#pragma once

#include <cerrno>

#include "kit/DefaultsStore.h"

namespace kit {

class MemoryDefaultsStore final : public DefaultsStore {
public:
    LoadResult load(std::string& bytes) override;
    bool save(const std::string& bytes) override;
    std::string setAside() override;
    std::string untoldSetAside() override { return untold; }
    void setAsideTold() override { untold.clear(); }
    std::string location() const override { return "memory"; }

    // What a test arranges and inspects.
    bool hasBytes = false;
    std::string bytes;
    bool failSaves = false;
    int saveError = EIO;  // the errno of a failed save
    bool failLoads = false;
    bool denyLoads = false;
    bool failSetAside = false;
    int saveCount = 0;
    std::string setAsideBytes;  // the last bytes moved aside
    std::string untold;         // "memory-aside" from a set-aside until told
};

}  // namespace kit
