// What a store file (the defaults a program keeps in its preferences folder)
// holds for a key, read as the program's next start would read it. For the
// tests that check what a run left on disk. Any thread.
#pragma once

#include <memory>
#include <string>

#include "kit/FileDefaultsStore.h"
#include "platform/PropertyList.h"

namespace testsupport {

// The key's value in the store file; null when there is no readable store
// or no such key.
inline std::unique_ptr<mosaic::PropertyList> storedIn(const std::string& defaultsFile, const std::string& key) {
    std::string bytes;
    if (kit::FileDefaultsStore(defaultsFile).load(bytes) != kit::DefaultsStore::LoadResult::Loaded) return nullptr;
    mosaic::PropertyList root;
    if (!mosaic::PropertyList::parse(bytes.data(), bytes.size(), root)) return nullptr;
    const auto& entries = root.getDictionary();
    const auto found = entries.find(key);
    if (found == entries.end()) return nullptr;
    return std::make_unique<mosaic::PropertyList>(found->second);
}

}  // namespace testsupport
