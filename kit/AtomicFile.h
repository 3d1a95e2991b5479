// Replaces a file's contents in one step: a crash, a kill, a power cut or a
// full disk at any moment leaves either the old file or the new one, never
// a mix. Used by the defaults store, the engine's property-list and XML
// writers, the console's uploads and the downloader.
// Any thread; two writers of the same path must not run at once.
#pragma once

#include <cstddef>
#include <string>

namespace kit {

// A new version of a file written in pieces: the bytes go to a fresh
// temporary file beside the path; commit flushes it to disk, renames it
// over the path and flushes the folder so the rename itself lasts. The
// temporary is locked (flock) until then, which tells a clean-up of
// temporaries left by killed writers that it is still live. Destroyed
// (or discarded) without a commit, it removes the temporary and the old file
// stays as it was. It reports nothing itself: a failure gives false and
// leaves the step and its errno for the caller to report.
class AtomicFile {
public:
    // `mode` gives the new file's permission bits.
    explicit AtomicFile(const std::string& path, unsigned mode = 0644);
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // False when the temporary could not be made (or after a failure).
    bool isOpen() const { return _fd >= 0; }
    bool write(const void* bytes, size_t size);
    bool commit();
    void discard();

    // What failed ("create", "write", "fsync", "rename", ...) and its errno;
    // null and 0 while nothing has.
    const char* failedStep() const { return _failedStep; }
    int error() const { return _error; }

private:
    bool fail(const char* step, int error);

    std::string _path;
    std::string _temporary;
    int _fd = -1;
    const char* _failedStep = nullptr;
    int _error = 0;
};

// The whole file in one call; on failure one line goes to standard error and
// errno says why (ENOSPC: the disk is full).
bool writeFileAtomically(const std::string& path, const void* bytes, size_t size,
                         unsigned mode = 0644);

// Puts the file at `from` in place of `to` in one step and makes it last: a
// rename after flushing it to disk, or, across file systems, a copy through
// AtomicFile (permission bits `mode`; `from` stays). Returns 0 or an errno
// value and reports nothing itself.
int moveFileIntoPlace(const std::string& from, const std::string& to, unsigned mode = 0600);

// Flushes a folder's entry list to disk (after a rename or a removal in it).
bool syncFolder(const std::string& folder);

}  // namespace kit
