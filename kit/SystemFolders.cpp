// Folder locations from settings, the environment and the program's own path.
#include "kit/SystemFolders.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "kit/PathNames.h"

namespace kit {

namespace {

// A password database entry larger than this is not a real one.
constexpr size_t kMaxPasswordEntrySize = 1 << 20;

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

bool isAbsolute(const std::string& path) { return !path.empty() && path[0] == '/'; }

std::string absolute(const std::string& path) {
    return isAbsolute(path) ? path : withTrailingSlash(currentFolder()) + path;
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

}  // namespace

std::string passwordDatabaseHome() {
    const long suggested = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(suggested > 0 ? static_cast<size_t>(suggested) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    while (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == ERANGE &&
           buffer.size() < kMaxPasswordEntrySize) {
        buffer.resize(buffer.size() * 2);
    }
    return found && found->pw_dir ? found->pw_dir : "";
}

namespace {

// An XDG base folder: the variable when it holds an absolute path (the
// standard says relative values are to be ignored), else home + fallback;
// empty without a home folder.
std::string baseFolder(const char* variable, const char* homeFallback, const std::string& home) {
    const std::string value = environment(variable);
    if (isAbsolute(value)) {
        return withTrailingSlash(value);
    }
    return home.empty() ? "" : withTrailingSlash(home) + homeFallback;
}

// The application's name becomes one folder name; anything that could
// climb out of the base folder is refused.
bool isSafeName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." &&
           name.find('/') == std::string::npos && name.find('\0') == std::string::npos;
}

}  // namespace

SystemFolders::SystemFolders(const Settings& settings, const std::function<std::string()>& accountHome) {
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

    // A home folder shared by other users (/tmp) would hand them the
    // player's store, and lose it at reboot: none is better.
    std::string home = environment("HOME");
    if (!isAbsolute(home)) {
        home = accountHome ? accountHome() : passwordDatabaseHome();
        if (!isAbsolute(home)) {
            home.clear();
        }
    }
    const std::string data = baseFolder("XDG_DATA_HOME", ".local/share/", home);
    const std::string cache = baseFolder("XDG_CACHE_HOME", ".cache/", home);
    const std::string config = baseFolder("XDG_CONFIG_HOME", ".config/", home);
    if (data.empty() || cache.empty() || config.empty()) {
        _hasUserFolders = false;
        std::fprintf(stderr, "kit::SystemFolders: no home folder (HOME is unset, empty or relative, and the "
                             "password database gives user %u none); the user's folders are not set\n",
                     static_cast<unsigned>(::getuid()));
        return;
    }
    _documents = data + app + "/Documents/";
    _caches = cache + app + "/";
    _preferences = config + app + "/";
    for (const std::string* folder : {&_documents, &_caches, &_preferences}) {
        if (!makeFolders(*folder, 0700)) {
            std::fprintf(stderr, "kit::SystemFolders: cannot make %s\n", folder->c_str());
        }
    }
}

}  // namespace kit
