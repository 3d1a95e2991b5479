// Rules about path names shared by the engine's file utilities, the
// downloader and kit's folders: the one trailing-slash helper, the one
// check that a name stays inside the folder it is looked up in, and the one
// check that a name from outside is a plain file name.
// Pure functions; any thread.
#pragma once

#include <string>

namespace kit {

// The path with a "/" at its end; an empty path stays empty (it means "the
// current folder" to whoever prefixes it to a name).
std::string withTrailingSlash(const std::string& path);

// True when a relative name stays inside the folder it is looked up in: not
// absolute, and no ".." climbs above its start ("a/../b" stays, "a/../../b"
// and "../b" do not; "." steps are nothing). Empty stays.
bool staysInsideFolder(const std::string& name);

// True for a plain file name, safe to put after a folder whatever it came
// from: 1 to 128 letters, digits, '_', '-' and '.', not starting with '.'
// and without "..".
bool isPlainFileName(const std::string& name);

}  // namespace kit
