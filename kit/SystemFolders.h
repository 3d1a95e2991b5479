// The real folders back end. Resource root: the setting, else the
// MOSAIC_RESOURCES environment variable, else resources/ beside the program.
// Documents, Caches and Preferences follow the XDG base directories, one
// folder per application:
//   $XDG_DATA_HOME/<app>/Documents/, $XDG_CACHE_HOME/<app>/, $XDG_CONFIG_HOME/<app>/
// (with the XDG defaults under the home folder when a variable is unset,
// empty or relative). The home folder is $HOME when it is absolute, else the
// one the password database gives the user; without either, the folders
// that need it are left empty (hasUserFolders is false) rather than put in
// a folder other users share. The writable folders are made when the object
// is built. Immutable after construction; safe from any thread.
#pragma once

#include <functional>
#include <string>

#include "kit/Folders.h"

namespace kit {

class SystemFolders final : public Folders {
public:
    struct Settings {
        // One path component; empty: MOSAIC_APP_NAME, else "mosaic".
        std::string appName;
        // Empty: MOSAIC_RESOURCES, else resources/ beside the program.
        std::string resourceRoot;
    };

    // `accountHome` gives the user's home folder when $HOME gives none;
    // empty: the password database's entry for the user (getpwuid_r).
    explicit SystemFolders(const Settings& settings, const std::function<std::string()>& accountHome = {});

    std::string resourceRoot() const override { return _resourceRoot; }
    std::string documents() const override { return _documents; }
    std::string caches() const override { return _caches; }
    std::string preferences() const override { return _preferences; }
    bool hasUserFolders() const override { return _hasUserFolders; }

private:
    std::string _resourceRoot;
    std::string _documents;
    std::string _caches;
    std::string _preferences;
    bool _hasUserFolders = true;
};

// The password database's home folder of the user running the program;
// empty when it has no entry for them.
std::string passwordDatabaseHome();

}  // namespace kit
