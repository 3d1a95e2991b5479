// The one-copy lock of a user folder: a second taker is refused while the
// first holds it (to the end of the process, if it says so), a holder that
// dies (even by kill -9) leaves it free, a program started while it is held
// does not keep it, and a lock file that is not a plain file is refused
// without blocking.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "kit/InstanceLock.h"
#include "kit/TemporaryFolders.h"
#include "support/FileTestSupport.h"

namespace {

using State = kit::InstanceLock::State;

class InstanceLockTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE(folders.base().empty()); }

    kit::TemporaryFolders folders;
    const std::string path = folders.preferences() + "instance.lock";
};

TEST_F(InstanceLockTest, ASecondTakerIsRefusedUntilTheFirstLetsGo) {
    {
        kit::InstanceLock first(path);
        ASSERT_EQ(first.state(), State::Held);
        kit::InstanceLock second(path);
        EXPECT_EQ(second.state(), State::HeldElsewhere);
        EXPECT_EQ(second.error(), EWOULDBLOCK);
    }
    EXPECT_EQ(kit::InstanceLock(path).state(), State::Held);
    EXPECT_TRUE(testsupport::fileExists(path)) << "the file stays for the next holder";
}

TEST_F(InstanceLockTest, ALockHeldUntilExitOutlivesItsObject) {
    {
        kit::InstanceLock lock(path);
        ASSERT_EQ(lock.state(), State::Held);
        lock.holdUntilExit();
    }
    EXPECT_EQ(kit::InstanceLock(path).state(), State::HeldElsewhere);
}

TEST_F(InstanceLockTest, AHolderKilledWithoutWarningLeavesItFree) {
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t holder = ::fork();
    if (holder == 0) {
        ::close(ready[0]);
        kit::InstanceLock lock(path);
        const char held = lock.state() == State::Held ? 'y' : 'n';
        if (::write(ready[1], &held, 1) != 1) ::_exit(1);
        for (;;) ::pause();
    }
    ::close(ready[1]);
    char held = 0;
    ASSERT_EQ(::read(ready[0], &held, 1), 1);
    ::close(ready[0]);
    EXPECT_EQ(held, 'y');
    EXPECT_EQ(kit::InstanceLock(path).state(), State::HeldElsewhere);

    ::kill(holder, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(holder, &status, 0), holder);
    EXPECT_EQ(kit::InstanceLock(path).state(), State::Held) << "the kernel let go of it with its holder";
}

// A browser opened from the game may outlive it; it must not keep the next
// start of the game out.
TEST_F(InstanceLockTest, AProgramStartedWhileItIsHeldDoesNotKeepIt) {
    pid_t started = -1;
    {
        kit::InstanceLock lock(path);
        ASSERT_EQ(lock.state(), State::Held);
        char sleep[] = "sleep";
        char forever[] = "1000";
        char* argv[] = {sleep, forever, nullptr};
        ASSERT_EQ(::posix_spawnp(&started, argv[0], nullptr, nullptr, argv, environ), 0);
    }
    EXPECT_EQ(kit::InstanceLock(path).state(), State::Held);
    ::kill(started, SIGKILL);
    ::waitpid(started, nullptr, 0);
}

TEST_F(InstanceLockTest, ALockFileThatIsNotAPlainFileIsRefusedWithoutBlocking) {
    const std::string elsewhere = folders.base() + "elsewhere";
    ASSERT_TRUE(testsupport::writeFile(elsewhere, "not a lock"));
    const struct {
        const char* what;
        int (*make)(const std::string& path, const std::string& elsewhere);
    } cases[] = {
        {"a link", [](const std::string& p, const std::string& e) { return ::symlink(e.c_str(), p.c_str()); }},
        {"a pipe", [](const std::string& p, const std::string&) { return ::mkfifo(p.c_str(), 0600); }},
        {"a folder", [](const std::string& p, const std::string&) { return ::mkdir(p.c_str(), 0700); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(c.make(path, elsewhere), 0);
        kit::InstanceLock lock(path);
        EXPECT_EQ(lock.state(), State::Failed);
        EXPECT_NE(lock.error(), 0);
        ASSERT_EQ(::remove(path.c_str()), 0);
    }
    EXPECT_EQ(testsupport::readFile(elsewhere), "not a lock") << "nothing was written through the link";
}

}  // namespace
