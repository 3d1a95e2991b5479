// Whether Mesa's GL driver keeps its shader disk cache for this program. The
// driver maps the cache's index file and fills it through the mapping: when
// the disk has no page left for it, at launch or at any time after, the
// process ends with SIGBUS inside the driver, often on one of the driver's
// threads, which block the fatal signals, so that no crash record is left.
// No check at launch can foresee a disk that fills later, so the cache is
// off for this program unless the user chose otherwise. Called once, by
// initVideo; it sets an environment variable, so call it before other
// threads read the environment.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace kit {

// The room the cache's file system must have free where the user named the
// cache's folder: the index the driver maps whole (1.25 MiB), the game's
// compiled shaders (some 150 KiB) and a wide margin for everything else on
// that disk.
constexpr long long kShaderCacheRoom = 32LL << 20;

// The folder the driver makes its cache folder in, found as the driver finds
// it: MESA_SHADER_CACHE_DIR, else MESA_GLSL_CACHE_DIR, else XDG_CACHE_HOME,
// else ".cache" in the account's home folder (the driver does not read
// HOME). The first variable that is set decides, even when empty: the
// driver then keeps no cache, and the result is empty.
std::string shaderCacheBase(const std::function<const char*(const char*)>& variable,
                            const std::function<std::string()>& accountHome);

// The bytes an unprivileged writer may still add to the file system that
// holds `folder` (its nearest existing folder when it does not exist yet);
// -1 when that cannot be found.
long long freeBytesFor(const std::string& folder);

// Before the driver starts, the cache is turned off for this process
// (MESA_SHADER_CACHE_DISABLE=true) unless the user chose:
//  - MESA_SHADER_CACHE_DISABLE or MESA_GLSL_CACHE_DISABLE set: left as set;
//  - MESA_SHADER_CACHE_DIR or MESA_GLSL_CACHE_DIR naming a folder: the
//    cache is kept there when its file system has kShaderCacheRoom free,
//    else turned off with one line on standard error.
// True when it turned the cache off.
bool placeShaderCache();

// The environment for a program started for the player (a browser, a mail
// program): `environment` (as `environ`) without the setting that
// placeShaderCache made for this process only. The strings are those of
// `environment`; the list ends with a null.
std::vector<char*> environmentForOtherPrograms(char** environment);

}  // namespace kit
