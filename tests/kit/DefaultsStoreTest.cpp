// The defaults store's file back end and atomic replacement: what a save
// leaves on disk, what a failed save leaves, how an unusable file is kept
// aside, and how the kept copy stays owed to the player across runs.
#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "kit/AtomicFile.h"
#include "kit/FileDefaultsStore.h"
#include "kit/MemoryDefaultsStore.h"
#include "kit/TemporaryFolders.h"
#include "support/FileTestSupport.h"

namespace {

using testsupport::readFile;
using testsupport::writeFile;

std::vector<std::string> folderEntries(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (const dirent* entry = ::readdir(dir)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..") {
                names.push_back(name);
            }
        }
        ::closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Runs body in a child process whose files may grow to at most `limit`
// bytes; returns body's result. Writes past the limit fail with EFBIG, which
// is how a full disk looks to the writer.
bool inChildWithFileSizeLimit(rlim_t limit, const std::function<bool()>& body) {
    const pid_t child = ::fork();
    if (child == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit cap{limit, limit};
        ::setrlimit(RLIMIT_FSIZE, &cap);
        ::_exit(body() ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

class FileDefaultsStoreTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE(folders.base().empty()); }

    kit::TemporaryFolders folders;
    std::string folder = folders.preferences();
    std::string path = folder + "defaults.plist";
    kit::FileDefaultsStore store{path};
};

TEST_F(FileDefaultsStoreTest, NothingSavedLoadsAsMissing) {
    std::string bytes = "left over";
    EXPECT_EQ(store.load(bytes), kit::DefaultsStore::LoadResult::Missing);
    EXPECT_TRUE(bytes.empty());
}

TEST_F(FileDefaultsStoreTest, SavedBytesLoadBackExactlyAndOnlyTheUserMayReadThem) {
    const std::string saved("binary\0bytes\xff", 13);
    ASSERT_TRUE(store.save(saved));
    std::string loaded;
    EXPECT_EQ(store.load(loaded), kit::DefaultsStore::LoadResult::Loaded);
    EXPECT_EQ(loaded, saved);
    struct stat info;
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(folderEntries(folder), std::vector<std::string>{"defaults.plist"});
}

TEST_F(FileDefaultsStoreTest, SaveMakesTheFolderItNeeds) {
    kit::FileDefaultsStore nested(folders.base() + "not/yet/there/defaults.plist");
    ASSERT_TRUE(nested.save("x"));
    std::string loaded;
    EXPECT_EQ(nested.load(loaded), kit::DefaultsStore::LoadResult::Loaded);
    EXPECT_EQ(loaded, "x");
}

// The failure's errno comes back with it: the engine tells the player when
// it means the disk is full.
TEST_F(FileDefaultsStoreTest, ASaveThatCannotFinishLeavesTheOldFileWholeAndSaysWhy) {
    ASSERT_TRUE(store.save("the old values"));
    const std::string large(64 * 1024, 'n');
    EXPECT_TRUE(inChildWithFileSizeLimit(1024, [&] { return !store.save(large) && errno == EFBIG; }));
    std::string loaded;
    EXPECT_EQ(store.load(loaded), kit::DefaultsStore::LoadResult::Loaded);
    EXPECT_EQ(loaded, "the old values");
    EXPECT_EQ(folderEntries(folder), std::vector<std::string>{"defaults.plist"});
}

TEST_F(FileDefaultsStoreTest, TemporariesOfAKilledSaveAreRemovedOnLoad) {
    ASSERT_TRUE(store.save("good"));
    writeFile(path + ".tmp-abc123", "half a fi");
    writeFile(folder + "unrelated.tmp-abc123", "not ours");
    std::string loaded;
    EXPECT_EQ(store.load(loaded), kit::DefaultsStore::LoadResult::Loaded);
    EXPECT_EQ(loaded, "good");
    EXPECT_EQ(folderEntries(folder),
              (std::vector<std::string>{"defaults.plist", "unrelated.tmp-abc123"}));
    writeFile(path + ".untold.tmp-abc123", "defaults.plist.corr");
    EXPECT_EQ(store.load(loaded), kit::DefaultsStore::LoadResult::Loaded);
    EXPECT_EQ(folderEntries(folder),
              (std::vector<std::string>{"defaults.plist", "unrelated.tmp-abc123"}))
        << "the untold note's temporaries too";
}

// A save still being written (by another process on the same folder, or by
// another thread) holds its temporary: a load meanwhile leaves it, and the
// save goes through.
TEST_F(FileDefaultsStoreTest, ATemporaryASaveIsStillWritingIsLeftAlone) {
    ASSERT_TRUE(store.save("old"));
    kit::AtomicFile saving(path, 0600);
    ASSERT_TRUE(saving.write("new", 3));
    std::string loaded;
    EXPECT_EQ(kit::FileDefaultsStore(path).load(loaded), kit::DefaultsStore::LoadResult::Loaded);
    EXPECT_EQ(loaded, "old");
    EXPECT_TRUE(saving.commit()) << saving.failedStep() << ": " << std::strerror(saving.error());
    EXPECT_EQ(readFile(path), "new");
    EXPECT_EQ(folderEntries(folder), std::vector<std::string>{"defaults.plist"});
}

TEST_F(FileDefaultsStoreTest, SetAsideKeepsEveryDamagedFileUnderItsOwnName) {
    writeFile(path, "damaged once");
    EXPECT_EQ(store.setAside(), path + ".corrupt-1");
    writeFile(path, "damaged twice");
    EXPECT_EQ(store.setAside(), path + ".corrupt-2");
    EXPECT_EQ(readFile(path + ".corrupt-1"), "damaged once");
    EXPECT_EQ(readFile(path + ".corrupt-2"), "damaged twice");
    std::string loaded;
    EXPECT_EQ(store.load(loaded), kit::DefaultsStore::LoadResult::Missing);
    EXPECT_EQ(store.setAside(), "");  // nothing left to move
}

// Each store object stands for a run. The kept copy is owed to the player
// from before it exists (a run ended between the note and the rename keeps
// the same name next time) until a run tells them, whatever ends the runs
// in between.
TEST_F(FileDefaultsStoreTest, AKeptCopyIsOwedToThePlayerAcrossRunsUntilTold) {
    EXPECT_EQ(store.untoldSetAside(), "") << "nothing kept, nothing owed";
    writeFile(path, "damaged");
    // Ended after the note, before the rename: the copy is not there yet.
    writeFile(path + ".untold", "defaults.plist.corrupt-1");
    EXPECT_EQ(kit::FileDefaultsStore(path).untoldSetAside(), "");
    EXPECT_EQ(kit::FileDefaultsStore(path).setAside(), path + ".corrupt-1");
    EXPECT_EQ(kit::FileDefaultsStore(path).untoldSetAside(), path + ".corrupt-1");
    ASSERT_TRUE(kit::FileDefaultsStore(path).save("a new game"));
    EXPECT_EQ(kit::FileDefaultsStore(path).untoldSetAside(), path + ".corrupt-1") << "saves leave it owed";
    kit::FileDefaultsStore(path).setAsideTold();
    EXPECT_EQ(kit::FileDefaultsStore(path).untoldSetAside(), "");
    EXPECT_EQ(folderEntries(folder), (std::vector<std::string>{"defaults.plist", "defaults.plist.corrupt-1"}));
}

// The note is a file anyone may have changed: it is believed only when it
// names a copy of this store that is still there, and dropped otherwise.
TEST_F(FileDefaultsStoreTest, AnUntoldNoteThatNamesNoKeptCopyIsDropped) {
    writeFile(path + ".corrupt-1", "kept");
    ASSERT_EQ(::mkdir((path + ".corrupt-2").c_str(), 0700), 0);
    ASSERT_EQ(::symlink((path + ".corrupt-1").c_str(), (path + ".corrupt-3").c_str()), 0);
    const std::string notes[] = {"defaults.plist.corrupt-4", "defaults.plist.corrupt-2", "defaults.plist.corrupt-3",
                                 "defaults.plist.corrupt-", "defaults.plist.corrupt-1/..", "../../etc/passwd",
                                 "other.plist.corrupt-1", std::string("defaults.plist.corrupt-1\0", 25),
                                 "defaults.plist.corrupt-1\n"};
    for (const std::string& note : notes) {
        writeFile(path + ".untold", note);
        EXPECT_EQ(store.untoldSetAside(), "") << note;
        EXPECT_FALSE(testsupport::fileExists(path + ".untold")) << note;
    }
    writeFile(path + ".untold", "defaults.plist.corrupt-1");
    EXPECT_EQ(store.untoldSetAside(), path + ".corrupt-1");
}

TEST_F(FileDefaultsStoreTest, SomethingThatIsNotAFileFailsToLoad) {
    ASSERT_EQ(::mkdir(path.c_str(), 0700), 0);
    std::string loaded;
    EXPECT_EQ(store.load(loaded), kit::DefaultsStore::LoadResult::Failed);
}

// A store the process may not read: mode 000, and when the tests run as
// root (whom no mode stops) the load runs in a child that has become nobody.
TEST_F(FileDefaultsStoreTest, AFileThisProcessMayNotReadLoadsAsDeniedAndStaysWhereItIs) {
    writeFile(path, "the player's values");
    ASSERT_EQ(::chmod(path.c_str(), 0), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(2);
        std::string loaded;
        ::_exit(store.load(loaded) == kit::DefaultsStore::LoadResult::Denied ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    ::chmod(path.c_str(), 0600);
    EXPECT_EQ(readFile(path), "the player's values");
    EXPECT_EQ(folderEntries(folder), std::vector<std::string>{"defaults.plist"});
}

TEST(AtomicFile, ReplacesTheWholeFile) {
    kit::TemporaryFolders folders;
    const std::string path = folders.documents() + "f";
    ASSERT_TRUE(kit::writeFileAtomically(path, "a long first version", 20));
    ASSERT_TRUE(kit::writeFileAtomically(path, "short", 5));
    EXPECT_EQ(readFile(path), "short");
    ASSERT_TRUE(kit::writeFileAtomically(path, "", 0));
    EXPECT_EQ(readFile(path), "");
}

TEST(AtomicFile, RefusesPathsItCannotWrite) {
    kit::TemporaryFolders folders;
    EXPECT_FALSE(kit::writeFileAtomically(folders.documents() + "missing/f", "x", 1));
    EXPECT_FALSE(kit::writeFileAtomically("", "x", 1));
    EXPECT_FALSE(kit::writeFileAtomically(folders.documents(), "x", 1));
    EXPECT_TRUE(folderEntries(folders.documents()).empty());
}

TEST(AtomicFile, PiecesBecomeTheFileOnlyAtCommit) {
    kit::TemporaryFolders folders;
    const std::string path = folders.documents() + "f";
    writeFile(path, "old");
    {
        kit::AtomicFile file(path, 0600);
        ASSERT_TRUE(file.isOpen());
        ASSERT_TRUE(file.write("new ", 4));
        ASSERT_TRUE(file.write("bytes", 5));
        EXPECT_EQ(readFile(path), "old");
        ASSERT_TRUE(file.commit());
    }
    EXPECT_EQ(readFile(path), "new bytes");
    struct stat info;
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    {
        kit::AtomicFile abandoned(path);
        ASSERT_TRUE(abandoned.write("half", 4));
    }
    EXPECT_EQ(readFile(path), "new bytes");
    EXPECT_EQ(folderEntries(folders.documents()), std::vector<std::string>{"f"});
}

TEST(AtomicFile, AFailedWriteNamesItsStepAndKeepsTheOldFile) {
    kit::TemporaryFolders folders;
    const std::string path = folders.documents() + "f";
    writeFile(path, "old");
    EXPECT_TRUE(inChildWithFileSizeLimit(2, [&] {
        kit::AtomicFile file(path);
        return !file.write("longer than the limit", 21) && file.failedStep() == std::string("write") &&
               file.error() == EFBIG && !file.commit();
    }));
    EXPECT_EQ(readFile(path), "old");
    EXPECT_EQ(folderEntries(folders.documents()), std::vector<std::string>{"f"});
    kit::AtomicFile missing(folders.documents() + "missing/f");
    EXPECT_FALSE(missing.isOpen());
    EXPECT_EQ(missing.error(), ENOENT);
}

TEST(AtomicFile, MovingIntoPlaceReplacesTheFileAndLeavesTheSourceOnlyWhenItCopied) {
    kit::TemporaryFolders folders;
    const std::string to = folders.documents() + "f";
    const std::string from = folders.documents() + "download";
    writeFile(to, "old");
    writeFile(from, "new");
    EXPECT_EQ(kit::moveFileIntoPlace(from, to), 0);
    EXPECT_EQ(readFile(to), "new");
    EXPECT_FALSE(testsupport::fileExists(from));
    EXPECT_EQ(kit::moveFileIntoPlace(from, to), ENOENT);
    EXPECT_EQ(readFile(to), "new");

    // Across file systems the rename fails with EXDEV and the bytes are
    // copied instead; shared memory is another file system on most machines.
    struct stat here, shm;
    if (::stat(folders.documents().c_str(), &here) != 0 || ::stat("/dev/shm", &shm) != 0 ||
        here.st_dev == shm.st_dev) {
        GTEST_SKIP() << "no second file system to move across";
    }
    char pattern[] = "/dev/shm/atomic-file-XXXXXX";
    const int fd = ::mkstemp(pattern);
    ASSERT_GE(fd, 0);
    ::close(fd);
    const std::string body = testsupport::patterned(200 * 1024);
    writeFile(pattern, body);
    EXPECT_EQ(kit::moveFileIntoPlace(pattern, to), 0);
    EXPECT_EQ(readFile(to), body);
    EXPECT_EQ(folderEntries(folders.documents()), std::vector<std::string>{"f"});
    EXPECT_TRUE(testsupport::fileExists(pattern));
    ::unlink(pattern);
}

TEST(MemoryDefaultsStore, KeepsBytesAndFailsWhenTold) {
    kit::MemoryDefaultsStore store;
    std::string bytes;
    EXPECT_EQ(store.load(bytes), kit::DefaultsStore::LoadResult::Missing);
    ASSERT_TRUE(store.save("one"));
    store.failSaves = true;
    store.saveError = ENOSPC;
    errno = 0;
    EXPECT_FALSE(store.save("two"));
    EXPECT_EQ(errno, ENOSPC);
    EXPECT_EQ(store.load(bytes), kit::DefaultsStore::LoadResult::Loaded);
    EXPECT_EQ(bytes, "one");
    EXPECT_EQ(store.untoldSetAside(), "");
    EXPECT_EQ(store.setAside(), "memory-aside");
    EXPECT_EQ(store.setAsideBytes, "one");
    EXPECT_EQ(store.untoldSetAside(), "memory-aside");
    store.setAsideTold();
    EXPECT_EQ(store.untoldSetAside(), "");
    EXPECT_EQ(store.load(bytes), kit::DefaultsStore::LoadResult::Missing);
}

}  // namespace
