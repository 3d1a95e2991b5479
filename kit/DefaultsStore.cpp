// The installed defaults store.
#include "kit/DefaultsStore.h"

#include <mutex>

#include "kit/FileDefaultsStore.h"
#include "kit/Folders.h"

namespace kit {

namespace {

// Keeps one store for the whole process behind a mutex, building the file-backed default on the
// first request that finds none.
std::mutex s_storeMutex;
std::shared_ptr<DefaultsStore> s_store;

}  // namespace

std::shared_ptr<DefaultsStore> currentDefaultsStore() {
    std::lock_guard<std::mutex> lock(s_storeMutex);
    if (!s_store) {
        s_store = std::make_shared<FileDefaultsStore>(currentFolders()->preferences() +
                                                      "defaults.plist");
    }
    return s_store;
}

void installDefaultsStore(std::shared_ptr<DefaultsStore> store) {
    std::lock_guard<std::mutex> lock(s_storeMutex);
    // A null store brings the default back: the next currentDefaultsStore builds a new one.
    s_store = std::move(store);
}

}  // namespace kit
