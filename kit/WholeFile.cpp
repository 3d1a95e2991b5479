// open (not blocking on a pipe) + fstat + read until the size is reached; for
// a name from outside, a look at the file before it is opened and openat
// without following a link.
#include "kit/WholeFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "kit/PathNames.h"

namespace kit {

namespace {

// Why a file of this status is not read, or Ok. `ownFile`: the file must
// have no other hard link.
WholeFileRead refusal(const struct stat& info, bool ownFile) {
    if (S_ISLNK(info.st_mode)) {
        return WholeFileRead::Linked;
    }
    if (!S_ISREG(info.st_mode)) {
        return WholeFileRead::NotRegularFile;
    }
    if (ownFile && info.st_nlink > 1) {
        return WholeFileRead::Linked;
    }
    return WholeFileRead::Ok;
}

// Reads the open file and closes it; errno is kept from a failure.
WholeFileRead readOpenFile(int fd, std::uint64_t maxSize, bool ownFile, const std::function<void*(size_t)>& room,
                           size_t* length) {
    struct stat info;
    WholeFileRead result = ::fstat(fd, &info) != 0 ? WholeFileRead::ReadFailed : refusal(info, ownFile);
    char* bytes = nullptr;
    if (result == WholeFileRead::Ok &&
        (std::uint64_t(info.st_size) > maxSize || std::uint64_t(info.st_size) > SIZE_MAX)) {
        result = WholeFileRead::TooLarge;
    }
    if (result == WholeFileRead::Ok && !(bytes = static_cast<char*>(room(size_t(info.st_size)))) &&
        info.st_size > 0) {
        result = WholeFileRead::ReadFailed;
    }
    const size_t size = result == WholeFileRead::Ok ? size_t(info.st_size) : 0;
    size_t done = 0;
    while (done < size) {
        const ssize_t got = ::read(fd, bytes + done, size - done);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {  // an error, or the file shrank while being read
            result = WholeFileRead::ReadFailed;
            break;
        }
        done += size_t(got);
    }
    const int error = errno;
    ::close(fd);
    errno = error;
    *length = done;
    return result;
}

// A read into a string, which is left empty on failure.
WholeFileRead readIntoString(std::string& bytes,
                             const std::function<WholeFileRead(const std::function<void*(size_t)>&, size_t*)>& read) {
    bytes.clear();
    size_t length = 0;
    const WholeFileRead result = read(
        [&bytes](size_t size) -> void* {
            bytes.resize(size);
            return &bytes[0];
        },
        &length);
    if (result != WholeFileRead::Ok) {
        bytes.clear();
    }
    return result;
}

}  // namespace

WholeFileRead readWholeFile(const std::string& path, std::uint64_t maxSize,
                            const std::function<void*(size_t)>& room, size_t* length) {
    *length = 0;
    // O_NONBLOCK: opening a pipe for reading would otherwise wait for a
    // writer; it changes nothing for a regular file.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return WholeFileRead::OpenFailed;
    }
    return readOpenFile(fd, maxSize, false, room, length);
}

WholeFileRead readWholeFile(const std::string& path, std::uint64_t maxSize, std::string& bytes) {
    return readIntoString(bytes, [&](const std::function<void*(size_t)>& room, size_t* length) {
        return readWholeFile(path, maxSize, room, length);
    });
}

WholeFileRead readWholeFileInFolder(const std::string& folder, const std::string& name, std::uint64_t maxSize,
                                    std::string& bytes) {
    bytes.clear();
    // One plain step: a "/" in the name would walk through links O_NOFOLLOW
    // does not look at (it guards the last step only).
    if (!isPlainFileName(name)) {
        errno = EINVAL;
        return WholeFileRead::OpenFailed;
    }
    const int dir = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) {
        return WholeFileRead::OpenFailed;
    }
    // Looked at before it is opened, so that what a link names, a pipe or
    // another name of a file elsewhere is never opened.
    struct stat info;
    WholeFileRead result = ::fstatat(dir, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 ? WholeFileRead::OpenFailed
                                                                                        : refusal(info, true);
    int fd = -1;
    if (result == WholeFileRead::Ok) {
        // Swapped since the look: O_NOFOLLOW refuses a link, and the opened
        // file is looked at again before it is read.
        fd = ::openat(dir, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) {
            result = errno == ELOOP ? WholeFileRead::Linked : WholeFileRead::OpenFailed;
        }
    }
    const int error = errno;
    ::close(dir);
    errno = error;
    if (result != WholeFileRead::Ok) {
        return result;
    }
    return readIntoString(bytes, [&](const std::function<void*(size_t)>& room, size_t* length) {
        return readOpenFile(fd, maxSize, true, room, length);
    });
}

}  // namespace kit
