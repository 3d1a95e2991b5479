// Replaces a file's contents in one step: a crash, a kill or a full disk at
// any moment leaves either the old file or the new one, never a mix. Used by
// the defaults store and by the engine's property-list and XML writers.
// Any thread; two writers of the same path must not run at once.
#pragma once

#include <cstddef>
#include <string>

namespace kit {

// Writes the bytes to a fresh temporary file beside `path`, flushes it to
// disk, renames it over `path` and flushes the folder so the rename itself
// lasts. On any failure the old file is untouched, the temporary is removed,
// one line goes to standard error and the result is false. `mode` gives the
// new file's permission bits.
bool writeFileAtomically(const std::string& path, const void* bytes, size_t size,
                         unsigned mode = 0644);

// Flushes a folder's entry list to disk (after a rename or a removal in it).
bool syncFolder(const std::string& folder);

}  // namespace kit
