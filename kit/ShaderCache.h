// Where Mesa's GL driver keeps its shader disk cache. The driver maps the
// cache's index file and fills it through the mapping: on a full file system
// a page it cannot get ends the process with SIGBUS inside the driver. So,
// before the driver starts, the cache stays where the driver puts it when
// that file system has room, and is turned off for the process when it has
// not. Called by initVideo; it sets an environment variable, so call it
// before other threads read the environment.
#pragma once

#include <functional>
#include <string>

namespace kit {

// The room the cache's file system must have free: the index the driver
// maps whole (1.25 MiB), the game's compiled shaders (some 150 KiB) and a
// wide margin for everything else on that disk.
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

// Before the driver starts: unless the user turned the cache on or off
// (MESA_SHADER_CACHE_DISABLE, MESA_GLSL_CACHE_DISABLE), turns it off for
// this process when its file system has less than kShaderCacheRoom free or
// its room cannot be found, with one line on standard error. True when it
// turned the cache off.
bool placeShaderCache();

}  // namespace kit
