// What a program's parent may hand it: a standard descriptor closed at
// start gets /dev/null, a pipe whose reader went away fails the write
// instead of killing, and a hang-up, SIGTERM or SIGINT becomes one request
// to end, which also ends a process the game waits on (SDL's message box).
#include "kit/ProcessGuards.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <functional>

namespace {

bool isDevNull(int fd) {
    struct stat opened {};
    struct stat devNull {};
    return ::fstat(fd, &opened) == 0 && ::stat("/dev/null", &devNull) == 0 && S_ISCHR(opened.st_mode) &&
           opened.st_rdev == devNull.st_rdev;
}

TEST(ProcessGuards, ClosedStandardDescriptorGetsDevNullAndLaterFilesKeepTheirOwnNumbers) {
    // Standard input: the test's output on 1 and 2 stays where it is.
    const int saved = ::dup(0);
    ASSERT_GE(saved, 0);
    ::close(0);
    kit::guardProcess();
    EXPECT_TRUE(isDevNull(0));
    const int file = ::open("/dev/zero", O_RDONLY | O_CLOEXEC);
    EXPECT_GT(file, 2) << "a file opened afterwards does not take a standard number";
    if (file >= 0) ::close(file);
    ::dup2(saved, 0);
    ::close(saved);
}

TEST(ProcessGuards, OpenStandardDescriptorsAreLeftAlone) {
    struct stat before {};
    ASSERT_EQ(::fstat(2, &before), 0);
    kit::guardProcess();
    struct stat after {};
    ASSERT_EQ(::fstat(2, &after), 0);
    EXPECT_EQ(before.st_ino, after.st_ino);
    EXPECT_EQ(before.st_dev, after.st_dev);
}

TEST(ProcessGuards, WriteToAPipeWithoutReaderFailsInsteadOfEndingTheProcess) {
    kit::guardProcess();
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    ::close(ends[0]);
    errno = 0;
    EXPECT_EQ(::write(ends[1], "x", 1), -1);
    EXPECT_EQ(errno, EPIPE);
    ::close(ends[1]);
}

TEST(ProcessGuards, EachHangupTermOrInterruptIsOneRequestToEnd) {
    kit::guardProcess();
    for (int number : {SIGHUP, SIGTERM, SIGINT}) {
        SCOPED_TRACE(number);
        EXPECT_FALSE(kit::takeEndRequest());
        ASSERT_EQ(::raise(number), 0) << "the process is still here";
        EXPECT_TRUE(kit::takeEndRequest());
        EXPECT_FALSE(kit::takeEndRequest()) << "taken once";
    }
}

// What SDL's message box does: fork a process that draws the box, then
// wait for it, going on waiting when a signal interrupts the wait.
int forkAndWait(const std::function<void()>& child) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        child();
        ::_exit(0);
    }
    int status = -1;
    while (pid > 0 && ::waitpid(pid, &status, 0) == -1 && errno == EINTR) {
    }
    return status;
}

// The process waited on meets SIGTERM, SIGINT and SIGHUP as any program
// does (not with the game's handler, copied into it) and dies with its
// parent: it reports both in its exit status.
TEST(ProcessGuards, TheProcessAWaitIsHeldOnTakesTheSignalsDefaultsAndDiesWithTheGame) {
    kit::guardProcess();
    int status = -1;
    EXPECT_TRUE(kit::waitEndingWithTheGame([&] {
        status = forkAndWait([] {
            int wrong = 0;
            for (int number : {SIGHUP, SIGTERM, SIGINT}) {
                struct sigaction action {};
                ::sigaction(number, nullptr, &action);
                if (action.sa_handler != SIG_DFL) wrong |= 1;
            }
            int parentDeath = 0;
            ::prctl(PR_GET_PDEATHSIG, &parentDeath);
            if (parentDeath != SIGKILL) wrong |= 2;
            ::_exit(wrong);
        });
    }));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
}

// A request to end that comes while the game waits on the process (here
// the process asks for it itself, then would wait for ever) ends the
// process, so the wait returns and the request is there for the game.
// ThreadSanitizer holds a signal back while its thread waits in waitpid,
// until the wait ends: there the handler cannot end the process. What the
// skip lets through is a fault only that sanitizer's build would show; the
// plain and AddressSanitizer builds run it.
TEST(ProcessGuards, ARequestToEndEndsTheProcessAWaitIsHeldOn) {
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "ThreadSanitizer runs a signal's handler only once the thread's wait has ended";
#endif
    kit::guardProcess();
    for (int number : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(number);
        int status = -1;
        EXPECT_FALSE(kit::waitEndingWithTheGame([&] {
            status = forkAndWait([number] {
                ::kill(::getppid(), number);
                for (;;) ::pause();
            });
        }));
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status;
        EXPECT_TRUE(kit::takeEndRequest());
    }
}

// One already there when the wait would start keeps it from starting, and
// is left for the game.
TEST(ProcessGuards, ARequestToEndAlreadyThereKeepsTheWaitFromStarting) {
    kit::guardProcess();
    ASSERT_EQ(::raise(SIGTERM), 0);
    bool waited = false;
    EXPECT_FALSE(kit::waitEndingWithTheGame([&] { waited = true; }));
    EXPECT_FALSE(waited);
    EXPECT_TRUE(kit::takeEndRequest()) << "still there for the game";
}

}  // namespace
