// UserDefault: values in memory, saved to the kit defaults store as a binary
// property list, with the old XML file moved in key by key.
#include "platform/UserDefault.h"

#include <atomic>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

#include "core/BackgroundTaskPool.h"
#include "core/Base64Utils.h"
#include "core/Director.h"
#include "core/EventDispatcher.h"
#include "core/Log.h"
#include "core/Scheduler.h"
#include "core/StringUtils.h"
#include "kit/DefaultsStore.h"
#include "kit/Folders.h"

namespace mosaic {

UserDefault* UserDefault::s_instance = nullptr;
const char* const UserDefault::EVENT_NO_ROOM_TO_SAVE = "user_default_no_room_to_save";

struct UserDefault::SaveState {
    std::shared_ptr<kit::DefaultsStore> store;
    // Held for a whole save, so the store is written by one thread at a time
    // and the saved count moves only forward: a background save that finds
    // newer changes already on disk writes nothing.
    std::mutex mutex;
    uint64_t savedChanges = 0;
    // Set when the instance goes: its last flush has had the final word.
    bool closed = false;
    // A save has failed and none has worked since: the failure was logged
    // once, and saves that fail again stay quiet (a full disk would
    // otherwise log at every change).
    bool failing = false;
    // A save has failed for want of room and none has worked since.
    bool lackingRoom = false;
    // EVENT_NO_ROOM_TO_SAVE is to be dispatched; taken on the engine thread
    // without the mutex, which a save holds for as long as the disk takes.
    std::atomic<bool> roomNoticeOwed{false};

    // Writes the bytes; false (logged once per run of failures) when the
    // store could not take them. Call with the mutex held.
    bool write(const std::string& bytes, uint64_t changes) {
        if (!store->save(bytes)) {
            const int error = errno;
            if (!failing) {
                log("UserDefault::flush: could not save the values to %s; they are kept and saving is tried "
                    "again at the next change", store->location().c_str());
            }
            failing = true;
            if ((error == ENOSPC || error == EDQUOT) && !lackingRoom) {
                lackingRoom = true;
                roomNoticeOwed = true;
            }
            return false;
        }
        failing = false;
        lackingRoom = false;
        savedChanges = changes;
        return true;
    }

    // Engine thread, with a director: dispatches the notice if one is owed.
    void tellOfMissingRoom() {
        if (roomNoticeOwed.exchange(false)) {
            Director::getInstance()->getEventDispatcher()->dispatchCustomEvent(EVENT_NO_ROOM_TO_SAVE);
        }
    }
};

namespace {

const char* const kSaveTimerKey = "UserDefault::save";
// The store's record of the keys whose old-file entries are done with. No
// XML element has this name, so no old entry can stand for it.
const char* const kRetiredLegacyKeys = "UserDefault/keys retired from UserDefault.xml";

// --- The platform store's conversions between kinds ---

int saturatedInt(double value) {
    if (std::isnan(value)) {
        return 0;
    }
    if (value >= static_cast<double>(INT_MAX)) {
        return INT_MAX;
    }
    if (value <= static_cast<double>(INT_MIN)) {
        return INT_MIN;
    }
    return static_cast<int>(value);
}

// True on "Y", "y", "T", "t" or a digit 1-9 after blanks, a sign and zeros.
bool textToBool(const std::string& text) {
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) {
        ++i;
    }
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        ++i;
    }
    while (i < text.size() && text[i] == '0') {
        ++i;
    }
    if (i == text.size()) {
        return false;
    }
    const char c = text[i];
    return c == 'Y' || c == 'y' || c == 'T' || c == 't' || (c >= '1' && c <= '9');
}

int textToInt(const std::string& text) {
    const long long value = std::strtoll(text.c_str(), nullptr, 10);
    return value > INT_MAX ? INT_MAX : value < INT_MIN ? INT_MIN : static_cast<int>(value);
}

// The shortest text that reads back as the same number.
std::string realToText(double value, bool singlePrecision) {
    char buffer[40];
    for (int precision = 1; precision <= 17; ++precision) {
        std::snprintf(buffer, sizeof buffer, "%.*g", precision, value);
        const bool same = singlePrecision
                              ? std::strtof(buffer, nullptr) == static_cast<float>(value)
                              : std::strtod(buffer, nullptr) == value;
        if (same) {
            break;
        }
    }
    return buffer;
}

bool toDouble(const PropertyList& stored, double& out) {
    switch (stored.getType()) {
        case PropertyList::Type::Boolean:
        case PropertyList::Type::Integer:
            out = static_cast<double>(stored.getInteger());
            return true;
        case PropertyList::Type::Real:
            out = stored.getReal();
            return true;
        case PropertyList::Type::String:
            out = std::strtod(stored.getString().c_str(), nullptr);
            return true;
        default:
            return false;
    }
}

bool toBool(const PropertyList& stored, bool& out) {
    switch (stored.getType()) {
        case PropertyList::Type::Boolean:
        case PropertyList::Type::Integer:
            out = stored.getInteger() != 0;
            return true;
        case PropertyList::Type::Real:
            out = stored.getReal() != 0.0;
            return true;
        case PropertyList::Type::String:
            out = textToBool(stored.getString());
            return true;
        default:
            return false;
    }
}

bool toInt(const PropertyList& stored, int& out) {
    switch (stored.getType()) {
        case PropertyList::Type::Boolean:
        case PropertyList::Type::Integer:
            // A wider integer keeps its low 32 bits, as a 32-bit read does.
            out = static_cast<int>(static_cast<uint32_t>(static_cast<uint64_t>(stored.getInteger())));
            return true;
        case PropertyList::Type::Real:
            out = saturatedInt(stored.getReal());
            return true;
        case PropertyList::Type::String:
            out = textToInt(stored.getString());
            return true;
        default:
            return false;
    }
}

bool toText(const PropertyList& stored, std::string& out) {
    switch (stored.getType()) {
        case PropertyList::Type::String:
            out = stored.getString();
            return true;
        case PropertyList::Type::Boolean:
        case PropertyList::Type::Integer:
            out = std::to_string(stored.getInteger());
            return true;
        case PropertyList::Type::Real:
            out = realToText(stored.getReal(), stored.isSinglePrecision());
            return true;
        default:
            return false;
    }
}

bool isValidUtf8(const char* text, size_t length) {
    std::u32string ignored;
    return StringUtils::UTF8ToUTF32(std::string(text, length), ignored);
}

// Data values of the old file are base64 text; false when it does not decode.
bool base64ToData(const std::string& text, PropertyList& out) {
    unsigned char* bytes = nullptr;
    const int length = Base64Utils::decode(reinterpret_cast<const unsigned char*>(text.data()),
                                           static_cast<unsigned int>(text.size()), &bytes);
    if (!bytes) {
        return false;
    }
    out = PropertyList::makeData(std::string(reinterpret_cast<char*>(bytes),
                                             static_cast<size_t>(length)));
    std::free(bytes);
    return true;
}

// Integers of the old file read as atoi reads them (blanks, a sign, digits,
// the rest ignored; no digits is 0), but one outside int gives false rather
// than a wrapped number.
bool textToLegacyInt(const std::string& text, int& out) {
    errno = 0;
    const long long value = std::strtoll(text.c_str(), nullptr, 10);
    if (errno == ERANGE || value > INT_MAX || value < INT_MIN) {
        return false;
    }
    out = static_cast<int>(value);
    return true;
}

}  // namespace

// --- Life cycle ---

UserDefault* UserDefault::getInstance() {
    if (!s_instance) {
        s_instance = new (std::nothrow) UserDefault();
        static bool exitHookInstalled = false;
        if (s_instance && !exitHookInstalled) {
            exitHookInstalled = true;
            std::atexit([] {
                if (s_instance) {
                    s_instance->flush();
                }
            });
        }
    }
    return s_instance;
}

void UserDefault::destroyInstance() {
    delete s_instance;
    s_instance = nullptr;
}

UserDefault::UserDefault()
    : _store(kit::currentDefaultsStore()),
      _saveState(std::make_shared<SaveState>()),
      _legacy(kit::currentFolders()->caches() + "UserDefault.xml") {
    _saveState->store = _store;
    load();
}

UserDefault::~UserDefault() {
    cancelSaveLater();
    flush();
    std::lock_guard<std::mutex> lock(_saveState->mutex);
    _saveState->closed = true;
}

void UserDefault::load() {
    loadValues();
    if (_setAsidePath.empty()) {
        _setAsidePath = _store->untoldSetAside();
    }
}

void UserDefault::loadValues() {
    std::string bytes;
    switch (_store->load(bytes)) {
        case kit::DefaultsStore::LoadResult::Missing:
            return;
        case kit::DefaultsStore::LoadResult::Failed:
            setStoreAside("cannot be read");
            return;
        case kit::DefaultsStore::LoadResult::Denied:
            // Not damage: the values may be good, and are the player's. A
            // save would replace them with a fresh start.
            _storeWritable = false;
            log("UserDefault::load: this program may not read the store %s (permission denied); it is left as it "
                "is, and nothing will be saved this run", _store->location().c_str());
            return;
        case kit::DefaultsStore::LoadResult::Loaded:
            break;
    }
    PropertyList root;
    if (!PropertyList::parse(bytes.data(), bytes.size(), root) ||
        root.getType() != PropertyList::Type::Dictionary) {
        setStoreAside("is damaged");
        return;
    }
    _values = std::move(root);
}

void UserDefault::setStoreAside(const char* reason) {
    const std::string aside = _store->setAside();
    if (aside.empty()) {
        _storeWritable = false;
        log("UserDefault::load: the store %s %s and could not be moved aside; nothing will be "
            "saved this run", _store->location().c_str(), reason);
        return;
    }
    _setAsidePath = aside;
    log("UserDefault::load: the store %s %s; kept it as %s and started empty",
        _store->location().c_str(), reason, aside.c_str());
}

void UserDefault::setAsideTold() {
    if (_setAsidePath.empty()) {
        return;
    }
    _setAsidePath.clear();
    // A background save may be using the store.
    std::lock_guard<std::mutex> lock(_saveState->mutex);
    _store->setAsideTold();
}

// --- Saving ---

bool UserDefault::save() {
    // Waits for a background save that is writing now.
    std::lock_guard<std::mutex> lock(_saveState->mutex);
    if (_saveState->savedChanges == _changes) {
        return true;
    }
    if (!_storeWritable) {
        return false;  // said at load
    }
    std::string bytes;
    if (!_values.toBinary(bytes)) {
        log("UserDefault::flush: could not encode the values for %s", _store->location().c_str());
        return false;
    }
    return _saveState->write(bytes, _changes);
}

void UserDefault::saveLater() {
    Scheduler* scheduler = Director::getInstance()->getScheduler();
    // Armed once per batch of changes: re-arming at each change would put
    // the save off for as long as changes keep coming.
    if (scheduler == _saveScheduler && scheduler->isScheduled(kSaveTimerKey, this)) {
        return;
    }
    cancelSaveLater();
    _saveScheduler = scheduler;
    _saveScheduler->retain();
    _saveScheduler->scheduleCallback([this](float) { saveInBackground(); }, this, 0.0f, 0,
                                     kSaveDelay, false, kSaveTimerKey);
}

void UserDefault::cancelSaveLater() {
    if (_saveScheduler) {
        _saveScheduler->unscheduleCallback(kSaveTimerKey, this);
        _saveScheduler->release();
        _saveScheduler = nullptr;
    }
}

void UserDefault::saveInBackground() {
    const uint64_t changes = _changes;
    std::string bytes;
    {
        std::lock_guard<std::mutex> lock(_saveState->mutex);
        if (_saveState->savedChanges == changes || !_storeWritable) {
            return;
        }
    }
    if (!_values.toBinary(bytes)) {
        log("UserDefault::flush: could not encode the values for %s", _store->location().c_str());
        return;
    }
    // Only the write, with its fsyncs, leaves the engine thread. Its
    // completion comes back to it, through the director's scheduler.
    std::shared_ptr<SaveState> state = _saveState;
    BackgroundTaskPool::getInstance()->pushTask(
        BackgroundTaskPool::FILE_OPERATIONS, [state](void*) { state->tellOfMissingRoom(); }, nullptr,
        [state, changes, bytes = std::move(bytes)] {
            std::lock_guard<std::mutex> lock(state->mutex);
            if (state->closed || state->savedChanges >= changes) {
                return;
            }
            state->write(bytes, changes);
        });
}

void UserDefault::flushInBackground() {
    cancelSaveLater();
    saveInBackground();
}

void UserDefault::flush() {
    if (save()) {
        removePendingLegacyEntries();
    }
}

void UserDefault::deleteValueForKey(const char* key) {
    if (!key) {
        return;
    }
    if (_values.getDictionary().erase(key) > 0) {
        ++_changes;
    }
    flush();
}

// --- Getting and setting ---

const PropertyList* UserDefault::find(const char* key, Kind kind) {
    if (!key) {
        log("UserDefault: a key is null");
        return nullptr;
    }
    moveLegacyValue(key, kind);
    const auto found = _values.getDictionary().find(key);
    return found == _values.getDictionary().end() ? nullptr : &found->second;
}

bool UserDefault::put(const char* key, PropertyList value) {
    // Text that is not UTF-8 could never be saved, and would block every
    // later save with it.
    if (!key || !isValidUtf8(key, std::strlen(key)) ||
        (value.getType() == PropertyList::Type::String &&
         !isValidUtf8(value.getString().data(), value.getString().size()))) {
        log("UserDefault: refused a value whose key is null or whose key or text is not UTF-8");
        return false;
    }
    _values.getDictionary()[key] = std::move(value);
    ++_changes;
    saveLater();
    return true;
}

void UserDefault::store(const char* key, PropertyList value) {
    if (!put(key, std::move(value))) {
        return;
    }
    // An old-file entry for the key must never come back over this value.
    std::string ignored;
    if (!isLegacyEntryRetired(key) && _legacy.find(key, ignored) != LegacyUserDefaultFile::Entry::None) {
        retireLegacyEntry(key);
    }
}

bool UserDefault::getBoolForKey(const char* key, bool defaultValue) {
    const PropertyList* stored = find(key, Kind::Bool);
    bool value = defaultValue;
    return stored && toBool(*stored, value) ? value : defaultValue;
}

int UserDefault::getIntegerForKey(const char* key, int defaultValue) {
    const PropertyList* stored = find(key, Kind::Integer);
    int value = defaultValue;
    return stored && toInt(*stored, value) ? value : defaultValue;
}

float UserDefault::getFloatForKey(const char* key, float defaultValue) {
    const PropertyList* stored = find(key, Kind::Float);
    double value = 0.0;
    return stored && toDouble(*stored, value) ? static_cast<float>(value) : defaultValue;
}

double UserDefault::getDoubleForKey(const char* key, double defaultValue) {
    const PropertyList* stored = find(key, Kind::Double);
    double value = 0.0;
    return stored && toDouble(*stored, value) ? value : defaultValue;
}

std::string UserDefault::getStringForKey(const char* key, const std::string& defaultValue) {
    const PropertyList* stored = find(key, Kind::String);
    std::string value;
    return stored && toText(*stored, value) ? value : defaultValue;
}

Data UserDefault::getDataForKey(const char* key, const Data& defaultValue) {
    const PropertyList* stored = find(key, Kind::Data);
    if (!stored || stored->getType() != PropertyList::Type::Data) {
        return defaultValue;
    }
    Data value;
    value.copy(reinterpret_cast<const unsigned char*>(stored->getString().data()),
               static_cast<ssize_t>(stored->getString().size()));
    return value;
}

void UserDefault::setBoolForKey(const char* key, bool value) {
    store(key, PropertyList::makeBoolean(value));
}

void UserDefault::setIntegerForKey(const char* key, int value) {
    store(key, PropertyList::makeInteger(value));
}

void UserDefault::setFloatForKey(const char* key, float value) {
    store(key, PropertyList::makeReal(value, true));
}

void UserDefault::setDoubleForKey(const char* key, double value) {
    store(key, PropertyList::makeReal(value));
}

void UserDefault::setStringForKey(const char* key, const std::string& value) {
    store(key, PropertyList::makeString(value));
}

void UserDefault::setDataForKey(const char* key, const Data& value) {
    const size_t size = value.getBytes() ? static_cast<size_t>(value.getSize()) : 0;
    store(key, PropertyList::makeData(
                   std::string(reinterpret_cast<const char*>(value.getBytes()), size)));
}

// --- The old XML file ---

void UserDefault::moveLegacyValue(const char* key, Kind kind) {
    if (isLegacyEntryRetired(key) || _refusedLegacyKeys.count(key) > 0) {
        return;
    }
    std::string text;
    const LegacyUserDefaultFile::Entry entry = _legacy.find(key, text);
    if (entry == LegacyUserDefaultFile::Entry::None) {
        return;
    }
    // A value the store holds is newer than anything in the old file; an
    // entry without a value has nothing to move.
    if (entry == LegacyUserDefaultFile::Entry::Text && _values.getDictionary().count(key) == 0) {
        // The old file holds every value as text.
        PropertyList value;
        bool taken = true;
        switch (kind) {
            case Kind::Bool:
                value = PropertyList::makeBoolean(text == "true");
                break;
            case Kind::Integer: {
                int number = 0;
                taken = textToLegacyInt(text, number);
                value = PropertyList::makeInteger(number);
                break;
            }
            case Kind::Float:
                value = PropertyList::makeReal(static_cast<float>(std::atof(text.c_str())), true);
                break;
            case Kind::Double:
                value = PropertyList::makeReal(std::atof(text.c_str()));
                break;
            case Kind::String:
                value = PropertyList::makeString(text);
                break;
            case Kind::Data:
                taken = base64ToData(text, value);
                break;
        }
        // A value that cannot be taken is left in the file (a later value of
        // the store retires it) and is not looked at again this run.
        if (!taken) {
            _refusedLegacyKeys.insert(key);
            log("UserDefault::%s: %s holds for \"%s\" a value that is not %s; it is left there and not used",
                kind == Kind::Integer ? "getIntegerForKey" : "getDataForKey", _legacy.path().c_str(), key,
                kind == Kind::Integer ? "an integer in the range of int" : "base64 data");
            return;
        }
        if (!put(key, std::move(value))) {
            _refusedLegacyKeys.insert(key);
            return;
        }
    }
    retireLegacyEntry(key);
}

void UserDefault::retireLegacyEntry(const char* key) {
    if (!isValidUtf8(key, std::strlen(key))) {
        return;  // such a key is never stored, and could not be recorded
    }
    PropertyList& retired = _values.getDictionary()[kRetiredLegacyKeys];
    if (retired.getType() != PropertyList::Type::Array) {
        retired = PropertyList::makeArray();
    }
    retired.getArray().push_back(PropertyList::makeString(key));
    ++_changes;
    _pendingLegacyRemovals.insert(key);
    // Saved at once, so the entry can leave the file now.
    flush();
}

bool UserDefault::isLegacyEntryRetired(const char* key) const {
    const auto found = _values.getDictionary().find(kRetiredLegacyKeys);
    if (found == _values.getDictionary().end() || found->second.getType() != PropertyList::Type::Array) {
        return false;
    }
    for (const PropertyList& retired : found->second.getArray()) {
        if (retired.getType() == PropertyList::Type::String && retired.getString() == key) {
            return true;
        }
    }
    return false;
}

void UserDefault::removePendingLegacyEntries() {
    if (_pendingLegacyRemovals.empty()) {
        return;
    }
    for (const std::string& key : _pendingLegacyRemovals) {
        _legacy.remove(key);
    }
    _pendingLegacyRemovals.clear();
    // A file that cannot be rewritten keeps the entries; the store's record
    // keeps them from coming back.
    _legacy.save();
}

}  // namespace mosaic
