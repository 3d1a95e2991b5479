// The GL driver's shader cache: off for this program unless the user chose.
#include "kit/ShaderCache.h"

#include <sys/statvfs.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "kit/SystemFolders.h"

namespace kit {

namespace {

const char* const kDisableSetting = "MESA_SHADER_CACHE_DISABLE=true";

// Set once placeShaderCache has put kDisableSetting in the environment.
std::atomic<bool> s_settingIsOurs{false};

bool isSet(const char* name) { return std::getenv(name) != nullptr; }

void turnOff() {
    ::setenv("MESA_SHADER_CACHE_DISABLE", "true", 1);
    s_settingIsOurs = true;
}

}  // namespace

std::string shaderCacheBase(const std::function<const char*(const char*)>& variable,
                            const std::function<std::string()>& accountHome) {
    for (const char* name : {"MESA_SHADER_CACHE_DIR", "MESA_GLSL_CACHE_DIR", "XDG_CACHE_HOME"}) {
        if (const char* value = variable(name)) return value;
    }
    const std::string home = accountHome();
    return home.empty() ? "" : home + "/.cache";
}

long long freeBytesFor(const std::string& folder) {
    std::string at = folder;
    for (;;) {
        struct statvfs info {};
        if (::statvfs(at.c_str(), &info) == 0) {
            return static_cast<long long>(info.f_bavail) * static_cast<long long>(info.f_frsize);
        }
        if (errno != ENOENT) return -1;
        // Not made yet: the driver will make it on the file system of the
        // nearest folder that exists.
        while (at.size() > 1 && at.back() == '/') at.pop_back();
        if (at == "/" || at == ".") return -1;
        const size_t slash = at.find_last_of('/');
        at = slash == std::string::npos ? "." : slash == 0 ? "/" : at.substr(0, slash);
    }
}

bool placeShaderCache() {
    s_settingIsOurs = false;
    if (isSet("MESA_SHADER_CACHE_DISABLE") || isSet("MESA_GLSL_CACHE_DISABLE")) {
        return false;  // the user's choice
    }
    if (!isSet("MESA_SHADER_CACHE_DIR") && !isSet("MESA_GLSL_CACHE_DIR")) {
        turnOff();
        return true;
    }
    // The user put the cache in a folder of their choosing: it stays there
    // while its disk has room at launch.
    const std::string base = shaderCacheBase([](const char* name) { return std::getenv(name); }, passwordDatabaseHome);
    if (base.empty()) return false;  // an empty setting: the driver keeps no cache
    const long long room = freeBytesFor(base);
    const int error = errno;
    if (room >= kShaderCacheRoom) return false;
    turnOff();
    if (room < 0) {
        std::fprintf(stderr, "kit::placeShaderCache: the free room under %s cannot be found (%s); the GL driver's "
                             "shader cache is off for this run\n", base.c_str(), std::strerror(error));
    } else {
        std::fprintf(stderr, "kit::placeShaderCache: %s has %lld KiB free, less than the GL driver's shader cache "
                             "needs; the cache is off for this run\n", base.c_str(), room / 1024);
    }
    return true;
}

std::vector<char*> environmentForOtherPrograms(char** environment) {
    std::vector<char*> kept;
    const bool ours = s_settingIsOurs;
    for (char** entry = environment; entry && *entry; ++entry) {
        if (ours && std::strcmp(*entry, kDisableSetting) == 0) continue;
        kept.push_back(*entry);
    }
    kept.push_back(nullptr);
    return kept;
}

}  // namespace kit
