// What a program's parent may hand it: a standard descriptor closed at
// start gets /dev/null, a pipe whose reader went away fails the write
// instead of killing, and a hang-up becomes one request to end.
#include "kit/ProcessGuards.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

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

TEST(ProcessGuards, EachHangupIsOneRequest) {
    kit::guardProcess();
    EXPECT_FALSE(kit::takeHangupRequest());
    ASSERT_EQ(::raise(SIGHUP), 0) << "the process is still here";
    EXPECT_TRUE(kit::takeHangupRequest());
    EXPECT_FALSE(kit::takeHangupRequest()) << "taken once";
}

}  // namespace
