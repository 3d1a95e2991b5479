// Temporary file + fsync + rename + folder fsync.
#include "kit/AtomicFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace kit {

namespace {

std::string folderOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Some file systems cannot sync a folder and say so with EINVAL; the rename
// is as durable there as it will ever be. Returns 0 or an errno value.
int syncFolderEntries(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return errno;
    }
    const int error = ::fsync(fd) == 0 || errno == EINVAL ? 0 : errno;
    ::close(fd);
    return error;
}

// Fresh temporaries, each taken by a clean-up before it could be locked:
// more than a few in a row means something else is wrong.
constexpr int kCreateAttempts = 8;

// A temporary is locked (flock) for as long as it is written, so that a
// clean-up of the temporaries killed writers left behind (the defaults
// store's load, maybe in another process) passes over it. A clean-up may
// take a new one between its making and its locking, and unlinks it while
// holding its lock: false when this one was taken so. A file system
// without locks leaves it written unlocked.
bool claimTemporary(int fd) {
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        return errno != EWOULDBLOCK;
    }
    struct stat info;
    return ::fstat(fd, &info) != 0 || info.st_nlink > 0;
}

}  // namespace

AtomicFile::AtomicFile(const std::string& path, unsigned mode) : _path(path) {
    if (path.empty() || path.back() == '/') {
        fail("create", EINVAL);
        return;
    }
    // A unique name (mkstemp, O_EXCL) so that two writers never share a
    // temporary and an existing file or link is never written through.
    for (int attempt = 0; attempt < kCreateAttempts; ++attempt) {
        _temporary = path + ".tmp-XXXXXX";
        _fd = ::mkostemp(&_temporary[0], O_CLOEXEC);
        if (_fd < 0) {
            _temporary.clear();
            fail("create", errno);
            return;
        }
        if (claimTemporary(_fd)) {
            if (::fchmod(_fd, static_cast<mode_t>(mode)) != 0) {
                fail("chmod", errno);
            }
            return;
        }
        // A clean-up has it and removes it.
        ::close(_fd);
        _fd = -1;
        _temporary.clear();
    }
    fail("create", EAGAIN);
}

AtomicFile::~AtomicFile() {
    discard();
}

bool AtomicFile::fail(const char* step, int error) {
    if (!_failedStep) {
        _failedStep = step;
        _error = error;
    }
    discard();
    return false;
}

void AtomicFile::discard() {
    if (_fd >= 0) {
        ::close(_fd);
        _fd = -1;
    }
    if (!_temporary.empty()) {
        ::unlink(_temporary.c_str());
        _temporary.clear();
    }
}

bool AtomicFile::write(const void* bytes, size_t size) {
    if (_fd < 0) {
        return false;
    }
    const char* next = static_cast<const char*>(bytes);
    while (size > 0) {
        const ssize_t written = ::write(_fd, next, size);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return fail("write", errno);
        }
        next += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

bool AtomicFile::commit() {
    if (_fd < 0) {
        return false;
    }
    if (::fsync(_fd) != 0) {
        return fail("fsync", errno);
    }
    // close can report a delayed write error (NFS, quota), so it counts too.
    // The temporary's lock stays with a copy of the descriptor until it is
    // renamed: a clean-up in between would take it.
    const int fd = _fd;
    _fd = -1;
    const int lockHolder = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    const bool closed = ::close(fd) == 0;
    const int closeError = errno;
    const bool renamed = closed && ::rename(_temporary.c_str(), _path.c_str()) == 0;
    const int renameError = errno;
    if (lockHolder >= 0) {
        ::close(lockHolder);
    }
    if (!closed) {
        return fail("close", closeError);
    }
    if (!renamed) {
        return fail("rename", renameError);
    }
    _temporary.clear();
    // Without this a power cut can undo the rename: the new file is whole
    // on disk, but the folder may still name the old one.
    if (const int error = syncFolderEntries(folderOf(_path))) {
        return fail("folder fsync", error);
    }
    return true;
}

namespace {

int copyIntoPlace(const std::string& from, const std::string& to, unsigned mode) {
    AtomicFile out(to, mode);
    if (!out.isOpen()) {
        return out.error();
    }
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        return errno;
    }
    int error = 0;
    char buffer[64 * 1024];
    while (!error) {
        const ssize_t n = ::read(in, buffer, sizeof(buffer));
        if (n == 0) {
            break;
        }
        if (n < 0) {
            if (errno != EINTR) {
                error = errno;
            }
            continue;
        }
        if (!out.write(buffer, static_cast<size_t>(n))) {
            error = out.error();
        }
    }
    ::close(in);
    if (!error && !out.commit()) {
        error = out.error();
    }
    return error;
}

}  // namespace

int moveFileIntoPlace(const std::string& from, const std::string& to, unsigned mode) {
    // The bytes reach the disk before the name does, or a power cut could
    // leave the new name on an empty file.
    const int fd = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return errno;
    }
    const int synced = ::fsync(fd) == 0 ? 0 : errno;
    ::close(fd);
    if (synced) {
        return synced;
    }
    if (::rename(from.c_str(), to.c_str()) != 0) {
        return errno == EXDEV ? copyIntoPlace(from, to, mode) : errno;
    }
    return syncFolderEntries(folderOf(to));
}

bool syncFolder(const std::string& folder) {
    if (const int error = syncFolderEntries(folder)) {
        std::fprintf(stderr, "kit::syncFolder: fsync of %s failed: %s\n", folder.c_str(),
                     std::strerror(error));
        return false;
    }
    return true;
}

bool writeFileAtomically(const std::string& path, const void* bytes, size_t size,
                         unsigned mode) {
    AtomicFile file(path, mode);
    if (file.write(bytes, size) && file.commit()) {
        return true;
    }
    std::fprintf(stderr, "kit::writeFileAtomically: %s of \"%s\" failed: %s\n", file.failedStep(),
                 path.c_str(), std::strerror(file.error()));
    errno = file.error();
    return false;
}

}  // namespace kit
