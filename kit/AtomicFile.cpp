// Temporary file + fsync + rename + folder fsync.
#include "kit/AtomicFile.h"

#include <fcntl.h>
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

bool writeAll(int fd, const void* bytes, size_t size) {
    const char* next = static_cast<const char*>(bytes);
    while (size > 0) {
        const ssize_t written = ::write(fd, next, size);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        next += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

}  // namespace

bool syncFolder(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        std::fprintf(stderr, "kit::syncFolder: cannot open %s: %s\n", folder.c_str(),
                     std::strerror(errno));
        return false;
    }
    // Some file systems cannot sync a folder and say so with EINVAL; the
    // rename is as durable there as it will ever be.
    const bool ok = ::fsync(fd) == 0 || errno == EINVAL;
    if (!ok) {
        std::fprintf(stderr, "kit::syncFolder: fsync of %s failed: %s\n", folder.c_str(),
                     std::strerror(errno));
    }
    ::close(fd);
    return ok;
}

bool writeFileAtomically(const std::string& path, const void* bytes, size_t size,
                         unsigned mode) {
    if (path.empty() || path.back() == '/') {
        std::fprintf(stderr, "kit::writeFileAtomically: not a file path: \"%s\"\n", path.c_str());
        return false;
    }
    // A unique name (mkstemp, O_EXCL) so that two writers never share a
    // temporary and an existing file or link is never written through.
    std::string temporary = path + ".tmp-XXXXXX";
    const int fd = ::mkostemp(&temporary[0], O_CLOEXEC);
    if (fd < 0) {
        std::fprintf(stderr, "kit::writeFileAtomically: cannot create a file beside %s: %s\n",
                     path.c_str(), std::strerror(errno));
        return false;
    }
    const char* failedStep = nullptr;
    int error = 0;
    auto fail = [&](const char* step) {
        failedStep = step;
        error = errno;
    };
    if (::fchmod(fd, static_cast<mode_t>(mode)) != 0) {
        fail("chmod");
    } else if (!writeAll(fd, bytes, size)) {
        fail("write");
    } else if (::fsync(fd) != 0) {
        fail("fsync");
    }
    // close can report a delayed write error (NFS, quota), so it counts too.
    if (::close(fd) != 0 && !failedStep) {
        fail("close");
    }
    if (!failedStep && ::rename(temporary.c_str(), path.c_str()) != 0) {
        fail("rename");
    }
    if (failedStep) {
        std::fprintf(stderr, "kit::writeFileAtomically: %s of %s failed: %s\n", failedStep,
                     path.c_str(), std::strerror(error));
        ::unlink(temporary.c_str());
        return false;
    }
    return syncFolder(folderOf(path));
}

}  // namespace kit
