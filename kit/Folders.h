// Where the application's files live: the read-only resource folder (the
// bundle), Documents for the player's files, Caches for what can be rebuilt,
// and Preferences for the defaults store. Every path is absolute and ends in
// "/", except that the user's three are empty when they have no place (see
// hasUserFolders). The installed folders are read from any thread; install
// them at start (or in a test's set-up) before anything asks.
#pragma once

#include <memory>
#include <string>

namespace kit {

class Folders {
public:
    virtual ~Folders() = default;
    virtual std::string resourceRoot() const = 0;
    virtual std::string documents() const = 0;
    virtual std::string caches() const = 0;
    virtual std::string preferences() const = 0;
    // False when Documents, Caches and Preferences have no place of the
    // user's own (no home folder): they are empty, and a program must not
    // keep anything of the user's.
    virtual bool hasUserFolders() const { return true; }
};

// The installed folders; SystemFolders with default settings until something
// else is installed. Holding the returned pointer keeps them alive.
std::shared_ptr<const Folders> currentFolders();
void installFolders(std::shared_ptr<const Folders> folders);

// mkdir -p: true when the folder exists afterwards.
bool makeFolders(const std::string& path, unsigned mode = 0755);

// Whether this process can keep files in the folder, made (mode 0700) when
// missing: 0 when it can, else why not as an errno value (EACCES, EROFS,
// ENOTDIR, ENOENT, or ENOSPC when there was no room to make it). Nothing is
// written to find out: a folder that exists on a full disk answers 0.
int folderWriteError(const std::string& path);

}  // namespace kit
