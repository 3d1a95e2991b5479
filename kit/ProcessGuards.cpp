// Signals and standard descriptors of a desktop program.
#include "kit/ProcessGuards.h"

#include "kit/AddressSpace.h"

#include <fcntl.h>
#include <malloc.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <new>

namespace kit {

namespace {

// Lock-free, so the handler may set it.
std::atomic<bool> s_endRequest{false};
static_assert(std::atomic<bool>::is_always_lock_free, "a signal handler sets this flag");

// The process a wait is held on, in memory it shares with that process: it
// writes its number there as it starts, and reads whether an end was asked
// for before the game could know that number.
struct WaitedProcess {
    std::atomic<pid_t> pid{0};
    std::atomic<bool> ending{false};
};
static_assert(std::atomic<pid_t>::is_always_lock_free, "shared with another process and read by a handler");
std::atomic<WaitedProcess*> s_waited{nullptr};

// Which fork starts the waited process: one made by the waiting thread
// while it waits (read in the new process, which has only that thread).
std::atomic<bool> s_waiting{false};
std::atomic<pthread_t> s_waitingThread{};
std::atomic<pid_t> s_waitingParent{0};

const int kEndSignals[] = {SIGHUP, SIGTERM, SIGINT};

// Async-signal-safe: ends the waited process, if one is up.
void endWaitedProcess() {
    WaitedProcess* waited = s_waited.load();
    if (!waited) return;
    waited->ending.store(true);
    const pid_t pid = waited->pid.load();
    if (pid <= 0) return;
    // Only while it is still this process's child and not yet reaped: its
    // number cannot have gone to another process meanwhile.
    siginfo_t info{};
    if (::waitid(P_PID, id_t(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0) ::kill(pid, SIGKILL);
}

void onEndRequest(int) {
    const int saved = errno;
    s_endRequest.store(true);
    endWaitedProcess();
    errno = saved;
}

// In every new process forked by this one, before fork returns there.
void inForkedChild() {
    if (!s_waiting.load() || !pthread_equal(pthread_self(), s_waitingThread.load())) return;
    s_waiting.store(false);
    // A program of its own towards signals: the game's handler, copied
    // here, would only set a flag nobody reads.
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    for (int number : kEndSignals) ::sigaction(number, &fallback, nullptr);
    // Gone with the game, even one killed with kill -9; a game that died
    // before this line is no longer the parent.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != s_waitingParent.load()) ::_exit(1);
    WaitedProcess* waited = s_waited.load();
    waited->pid.store(::getpid());
    if (waited->ending.load()) ::_exit(1);
}

// Made once, before the first wait: the memory shared with waited
// processes, and the hook that runs in them.
WaitedProcess* waitedProcessRecord() {
    static WaitedProcess* const record = [] () -> WaitedProcess* {
        void* page = ::mmap(nullptr, sizeof(WaitedProcess), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS,
                            -1, 0);
        if (page == MAP_FAILED) {
            std::fprintf(stderr, "kit::waitEndingWithTheGame: no shared page; a process waited on is not ended "
                                 "with the game\n");
            return nullptr;
        }
        ::pthread_atfork(nullptr, nullptr, &inForkedChild);
        return new (page) WaitedProcess();
    }();
    return record;
}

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

    struct sigaction end {};
    end.sa_handler = &onEndRequest;
    sigemptyset(&end.sa_mask);
    // The run loop's waits go on after the handler; the flag is read within
    // a refresh.
    end.sa_flags = SA_RESTART;
    for (int number : kEndSignals) ::sigaction(number, &end, nullptr);

    // glibc gives each thread that allocates an arena of its own, 64 MiB of
    // address space each; under an address-space limit a dozen threads (the
    // GL driver's, the audio's) would reserve the room the program needs,
    // and the driver does not check every allocation. One arena under a
    // limit; without one, nothing changes.
    if (addressSpaceLimited()) ::mallopt(M_ARENA_MAX, 1);
}

bool takeEndRequest() { return s_endRequest.exchange(false); }

bool waitEndingWithTheGame(const std::function<void()>& wait) {
    WaitedProcess* record = waitedProcessRecord();
    if (record) {
        record->pid.store(0);
        record->ending.store(false);
        s_waitingThread.store(pthread_self());
        s_waitingParent.store(::getpid());
        s_waiting.store(true);
        // From here a request to end either is seen below or ends what the
        // wait starts.
        s_waited.store(record);
    }
    if (!s_endRequest.load()) wait();
    s_waited.store(nullptr);
    s_waiting.store(false);
    return !s_endRequest.load();
}

}  // namespace kit
