// The real folders back end. Resource root: the setting, else the
// MOSAIC_RESOURCES environment variable, else resources/ beside the program.
// Documents, Caches and Preferences follow the XDG base directories, one
// folder per application:
//   $XDG_DATA_HOME/<app>/Documents/, $XDG_CACHE_HOME/<app>/, $XDG_CONFIG_HOME/<app>/
// (with the XDG defaults under $HOME when a variable is unset, empty or
// relative). The writable folders are made when the object is built.
// Immutable after construction; safe from any thread.
#pragma once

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

    explicit SystemFolders(const Settings& settings);

    std::string resourceRoot() const override { return _resourceRoot; }
    std::string documents() const override { return _documents; }
    std::string caches() const override { return _caches; }
    std::string preferences() const override { return _preferences; }

private:
    std::string _resourceRoot;
    std::string _documents;
    std::string _caches;
    std::string _preferences;
};

}  // namespace kit
