// The lock file of a user folder.
#include "kit/InstanceLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace kit {

InstanceLock::InstanceLock(const std::string& path) : _path(path) {
    // Never through a link: the lock is taken on this folder's own file.
    _fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (_fd < 0) {
        _error = errno;
        return;
    }
    struct stat info;
    const int statError = ::fstat(_fd, &info) != 0 ? errno : S_ISREG(info.st_mode) ? 0 : EINVAL;
    if (statError) {
        _error = statError;
        ::close(_fd);
        _fd = -1;
        return;
    }
    int locked;
    do {
        locked = ::flock(_fd, LOCK_EX | LOCK_NB);
    } while (locked != 0 && errno == EINTR);
    if (locked == 0) {
        _state = State::Held;
        return;
    }
    _error = errno;
    _state = errno == EWOULDBLOCK ? State::HeldElsewhere : State::Failed;
    ::close(_fd);
    _fd = -1;
}

InstanceLock::~InstanceLock() {
    if (_fd >= 0) ::close(_fd);
}

}  // namespace kit
