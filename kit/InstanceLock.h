// One running copy of a program per user folder: an exclusive lock of the
// kernel (flock) on a lock file in the folder that holds the store. The
// kernel lets go of it when its holder ends, however it ends (a crash or a
// kill -9 included), so a dead copy never keeps the next one out. The
// descriptor is close-on-exec: programs started meanwhile (xdg-open and the
// browser it starts) do not inherit it. The program takes it at launch and
// holds it until it exits. Main thread only.
#pragma once

#include <string>

namespace kit {

class InstanceLock {
public:
    enum class State {
        Held,           // this object holds the lock
        HeldElsewhere,  // another holder (another copy of the program) has it
        Failed,         // the lock file could not be opened or locked: error() is the errno
    };

    // Opens (making it when missing) the lock file at `path` and takes the
    // lock without waiting. Nothing but the lock file is touched.
    explicit InstanceLock(const std::string& path);
    // Lets go of the lock; the file stays for the next holder.
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // Keeps a held lock to the very end of the process: the object no longer
    // lets go of it, and the kernel does when the process ends. For a
    // program whose last writes to the folder run at exit, after main.
    void holdUntilExit() { _fd = -1; }

    State state() const { return _state; }
    int error() const { return _error; }
    const std::string& path() const { return _path; }

private:
    std::string _path;
    int _fd = -1;
    State _state = State::Failed;
    int _error = 0;
};

}  // namespace kit
