// Signals and standard descriptors of a desktop program.
#include "kit/ProcessGuards.h"

#include "kit/AddressSpace.h"

#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>

namespace kit {

namespace {

// Lock-free, so the handler may set it.
std::atomic<bool> s_hangup{false};
static_assert(std::atomic<bool>::is_always_lock_free, "a signal handler sets this flag");

void onHangup(int) { s_hangup.store(true); }

bool isClosed(int fd) { return ::fcntl(fd, F_GETFD) == -1 && errno == EBADF; }

}  // namespace

void guardProcess() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGPIPE, &ignore, nullptr);
    ::sigaction(SIGXFSZ, &ignore, nullptr);

    // open gives the lowest free number, so each closed one is filled in
    // turn; an open that lands higher means the number was taken meanwhile.
    for (int fd = 0; fd <= 2; ++fd) {
        if (!isClosed(fd)) continue;
        const int opened = ::open("/dev/null", O_RDWR);
        if (opened >= 0 && opened != fd) ::close(opened);
    }

    struct sigaction hangup {};
    hangup.sa_handler = &onHangup;
    sigemptyset(&hangup.sa_mask);
    // The run loop's waits go on after the handler; the flag is read within
    // a refresh.
    hangup.sa_flags = SA_RESTART;
    ::sigaction(SIGHUP, &hangup, nullptr);

    // glibc gives each thread that allocates an arena of its own, 64 MiB of
    // address space each; under an address-space limit a dozen threads (the
    // GL driver's, the audio's) would reserve the room the program needs,
    // and the driver does not check every allocation. One arena under a
    // limit; without one, nothing changes.
    if (addressSpaceLimited()) ::mallopt(M_ARENA_MAX, 1);
}

bool takeHangupRequest() { return s_hangup.exchange(false); }

}  // namespace kit
