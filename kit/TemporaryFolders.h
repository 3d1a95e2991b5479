// The test back end of the folders service: a fresh folder tree under $TMPDIR
// (or /tmp) with resources/, Documents/, Caches/ and Preferences/, removed
// with everything in it when the object dies. The resource root may instead
// point at an existing folder (test fixtures), which is then left alone.
#pragma once

#include "kit/Folders.h"

namespace kit {

class TemporaryFolders final : public Folders {
public:
    explicit TemporaryFolders(const std::string& resourceRoot = "");
    ~TemporaryFolders() override;

    TemporaryFolders(const TemporaryFolders&) = delete;
    TemporaryFolders& operator=(const TemporaryFolders&) = delete;

    // The top of the temporary tree, ending in "/"; empty when it could not
    // be made.
    const std::string& base() const { return _base; }

    std::string resourceRoot() const override { return _resourceRoot; }
    std::string documents() const override { return _base + "Documents/"; }
    std::string caches() const override { return _base + "Caches/"; }
    std::string preferences() const override { return _base + "Preferences/"; }

private:
    std::string _base;
    std::string _resourceRoot;
};

// Removes a folder and everything below it without following links.
bool removeFolderTree(const std::string& path);

}  // namespace kit
