// open (not blocking on a pipe) + fstat + read until the size is reached.
#include "kit/WholeFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace kit {

WholeFileRead readWholeFile(const std::string& path, std::uint64_t maxSize,
                            const std::function<void*(size_t)>& room, size_t* length) {
    *length = 0;
    // O_NONBLOCK: opening a pipe for reading would otherwise wait for a
    // writer; it changes nothing for a regular file.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return WholeFileRead::OpenFailed;
    }
    struct stat info;
    WholeFileRead result = WholeFileRead::Ok;
    char* bytes = nullptr;
    if (::fstat(fd, &info) != 0) {
        result = WholeFileRead::ReadFailed;
    } else if (!S_ISREG(info.st_mode)) {
        result = WholeFileRead::NotRegularFile;
    } else if (std::uint64_t(info.st_size) > maxSize || std::uint64_t(info.st_size) > SIZE_MAX) {
        result = WholeFileRead::TooLarge;
    } else if (!(bytes = static_cast<char*>(room(size_t(info.st_size)))) && info.st_size > 0) {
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

WholeFileRead readWholeFile(const std::string& path, std::uint64_t maxSize, std::string& bytes) {
    bytes.clear();
    size_t length = 0;
    const WholeFileRead result = readWholeFile(
        path, maxSize,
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

}  // namespace kit
