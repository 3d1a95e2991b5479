// Where the user defaults keep their bytes between runs (the stand-in for
// the platform's standard user defaults). The store only persists bytes; the
// engine encodes its values as a property list and decides whether what it
// loads is usable. Used by mosaic::UserDefault on the engine thread; the
// installed store may be read from any thread.
#pragma once

#include <memory>
#include <string>

namespace kit {

class DefaultsStore {
public:
    enum class LoadResult {
        Missing,  // nothing was ever saved
        Loaded,   // the bytes last saved
        Failed,   // something is there but cannot be read
        Denied,   // this process may not read it (permissions): not damage
    };

    virtual ~DefaultsStore() = default;

    virtual LoadResult load(std::string& bytes) = 0;
    // Replaces the saved bytes in one step: after a crash at any moment,
    // load gives the old bytes or the new ones, never a mix. False when they
    // could not be saved, with errno saying why (ENOSPC, EDQUOT: no room).
    virtual bool save(const std::string& bytes) = 0;
    // Moves saved bytes that proved unusable out of the way, so that the
    // next save does not destroy what might still be recovered by hand.
    // Returns where they went, or the empty string.
    virtual std::string setAside() = 0;
    // Where the last copy setAside kept is, while the player has not been
    // told of it: remembered across runs (a run ended before it told them
    // leaves it owed) until setAsideTold. Empty when nothing is owed.
    virtual std::string untoldSetAside() { return ""; }
    virtual void setAsideTold() {}
    // Where the bytes live, for log lines.
    virtual std::string location() const = 0;
};

// The installed store: a FileDefaultsStore named "defaults.plist" in the
// current folders' Preferences until something else is installed.
std::shared_ptr<DefaultsStore> currentDefaultsStore();
void installDefaultsStore(std::shared_ptr<DefaultsStore> store);

}  // namespace kit
