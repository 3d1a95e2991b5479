// The engine's persistent key-value store: the player's coins, progress and
// settings. Values are held in memory and kept in the kit defaults store as
// one binary property list. As the platform's store does, a change reaches
// the disk in its own time: a second of engine time after it (a scheduler
// timer), written on a background worker; flush, deleteValueForKey and exit
// write at once. Values of the old XML file, "UserDefault.xml" in Caches, move
// into the store key by key on first access, only where the store holds no
// value for the key; a value is durable in the store before it leaves the old
// file, and the store remembers the keys it took, so an old entry never comes
// back, even where the file cannot be rewritten. Engine thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>

#include "core/Data.h"
#include "platform/LegacyUserDefaultFile.h"
#include "platform/PropertyList.h"

namespace kit {
class DefaultsStore;
}

namespace mosaic {

class Scheduler;

class UserDefault {
public:
    // Loads the store on first use. An unreadable or damaged store is kept
    // aside, logged, and the values start empty. A store this program may
    // not read (permissions) is left untouched, logged, and nothing is saved
    // this run.
    static UserDefault* getInstance();
    // Saves what is unsaved, then deletes the instance.
    static void destroyInstance();

    // A value stored as another kind is converted as the platform store
    // does (numbers and text convert to each other); a key that is missing,
    // null, or holds something that does not convert gives the default.
    virtual bool getBoolForKey(const char* key, bool defaultValue);
    virtual int getIntegerForKey(const char* key, int defaultValue);
    virtual float getFloatForKey(const char* key, float defaultValue);
    virtual double getDoubleForKey(const char* key, double defaultValue);
    virtual std::string getStringForKey(const char* key, const std::string& defaultValue);
    virtual Data getDataForKey(const char* key, const Data& defaultValue);

    // Setters change the values at once; they reach the disk about a second
    // later (kSaveDelay of the director's scheduler), or at the next flush
    // if that comes first. A key or a string that is not valid UTF-8 is
    // refused (logged).
    virtual void setBoolForKey(const char* key, bool value);
    virtual void setIntegerForKey(const char* key, int value);
    virtual void setFloatForKey(const char* key, float value);
    virtual void setDoubleForKey(const char* key, double value);
    virtual void setStringForKey(const char* key, const std::string& value);
    virtual void setDataForKey(const char* key, const Data& value);

    // Writes the values out (atomically) when something changed.
    virtual void flush();
    // The same on the file worker: the values are taken now, the engine
    // thread does not wait for the disk. A later flush waits for it.
    void flushInBackground();
    virtual void deleteValueForKey(const char* key);

    virtual ~UserDefault();

    // Where the old XML file is looked for.
    const std::string& getLegacyPath() const { return _legacy.path(); }
    // Where the damaged store that could not be read was kept (the values
    // then started empty), while the player has not been told: set aside by
    // this instance or by a run that ended before telling them. Empty when
    // nothing is owed.
    const std::string& getSetAsidePath() const { return _setAsidePath; }
    // The player has been told of that copy: the store forgets it, so no
    // later run tells them again.
    void setAsideTold();

    // Seconds from a change to its background save.
    static constexpr float kSaveDelay = 1.0f;

    // Dispatched by the director's event dispatcher on the engine thread
    // when saves start failing for want of room on the disk (ENOSPC,
    // EDQUOT), so the player can be told: once, and again only after a save
    // has worked and then failed so anew. The values stay in memory and
    // every change tries again. It comes when the failed background save's
    // worker is done; a flush that fails so is told with the next background
    // save.
    static const char* const EVENT_NO_ROOM_TO_SAVE;

private:
    // What a background save shares with the instance, which may be gone
    // by the time the save runs.
    struct SaveState;

    enum class Kind { Bool, Integer, Float, Double, String, Data };

    UserDefault();

    // The values, then the copy of a damaged store still owed to the player.
    void load();
    void loadValues();
    void setStoreAside(const char* reason);
    // The stored value of key after moving any old-file value in; null when
    // there is none.
    const PropertyList* find(const char* key, Kind kind);
    // Sets the value (false, logged, when it could never be saved).
    bool put(const char* key, PropertyList value);
    // A setter's value: it also retires the key's old-file entry.
    void store(const char* key, PropertyList value);
    bool save();
    // Arms the timer of the background save, unless it is armed already.
    void saveLater();
    void cancelSaveLater();
    // The timer's end: encodes the values here, writes them on a worker.
    void saveInBackground();

    // --- The old XML file ---
    // Takes the key's old entry into the store when the store has no value
    // for it; retires the entry either way.
    void moveLegacyValue(const char* key, Kind kind);
    // The key's old entry is done with (moved, outdated by the store's value,
    // or empty): the store records the key, and the entry leaves the file
    // once the store and its record are on disk.
    void retireLegacyEntry(const char* key);
    bool isLegacyEntryRetired(const char* key) const;
    void removePendingLegacyEntries();

    std::shared_ptr<kit::DefaultsStore> _store;
    PropertyList _values;  // a dictionary
    // Counts changes; the values are saved when the shared state's count of
    // saved changes has caught up with it.
    uint64_t _changes = 0;
    std::shared_ptr<SaveState> _saveState;
    // The scheduler the save timer is armed on (retained), or null.
    Scheduler* _saveScheduler = nullptr;
    // False when a damaged store could not be moved aside: saving would
    // destroy it, so nothing is saved this run.
    bool _storeWritable = true;
    std::string _setAsidePath;
    LegacyUserDefaultFile _legacy;
    // Retired keys whose old-file entries are to go once the store is on
    // disk.
    std::set<std::string> _pendingLegacyRemovals;
    // Keys whose old values could not be taken: logged once, then passed
    // over for the rest of the run.
    std::set<std::string> _refusedLegacyKeys;

    static UserDefault* s_instance;
};

}  // namespace mosaic
