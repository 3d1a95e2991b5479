// Folder locations from settings, the environment and the program's own path.
#include "kit/SystemFolders.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "kit/PathNames.h"

namespace kit {

namespace {

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

std::string currentFolder() {
    char buffer[4096];
    // The root when the current folder cannot be named: paths made from it
    // stay absolute.
    return ::getcwd(buffer, sizeof buffer) ? buffer : "/";
}

std::string absolute(const std::string& path) {
    return !path.empty() && path[0] == '/' ? path : withTrailingSlash(currentFolder()) + path;
}

std::string programFolder() {
    char buffer[4096];
    const ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (length <= 0) {
        return withTrailingSlash(currentFolder());
    }
    const std::string program(buffer, static_cast<size_t>(length));
    return program.substr(0, program.find_last_of('/') + 1);
}

// An XDG base folder: the variable when it holds an absolute path (the
// standard says relative values are to be ignored), else $HOME + fallback.
std::string baseFolder(const char* variable, const char* homeFallback) {
    const std::string value = environment(variable);
    if (!value.empty() && value[0] == '/') {
        return withTrailingSlash(value);
    }
    std::string home = environment("HOME");
    if (home.empty() || home[0] != '/') {
        home = "/tmp";
    }
    return withTrailingSlash(home) + homeFallback;
}

// The application's name becomes one folder name; anything that could
// climb out of the base folder is refused.
bool isSafeName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." &&
           name.find('/') == std::string::npos && name.find('\0') == std::string::npos;
}

}  // namespace

SystemFolders::SystemFolders(const Settings& settings) {
    std::string app = settings.appName.empty() ? environment("MOSAIC_APP_NAME") : settings.appName;
    if (app.empty()) {
        app = "mosaic";
    } else if (!isSafeName(app)) {
        std::fprintf(stderr, "kit::SystemFolders: application name \"%s\" is not a folder name; "
                             "using \"mosaic\"\n", app.c_str());
        app = "mosaic";
    }

    std::string root = settings.resourceRoot;
    if (root.empty()) {
        root = environment("MOSAIC_RESOURCES");
    }
    _resourceRoot = root.empty() ? programFolder() + "resources/" : withTrailingSlash(absolute(root));

    _documents = baseFolder("XDG_DATA_HOME", ".local/share/") + app + "/Documents/";
    _caches = baseFolder("XDG_CACHE_HOME", ".cache/") + app + "/";
    _preferences = baseFolder("XDG_CONFIG_HOME", ".config/") + app + "/";
    for (const std::string* folder : {&_documents, &_caches, &_preferences}) {
        if (!makeFolders(*folder, 0700)) {
            std::fprintf(stderr, "kit::SystemFolders: cannot make %s\n", folder->c_str());
        }
    }
}

}  // namespace kit
