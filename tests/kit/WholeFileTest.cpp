// The whole-file reader under the file utilities and the defaults store:
// what it reads, and what it refuses without blocking or allocating; and its
// form for a name from outside, which reads only a file of the folder's own.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "kit/TemporaryFolders.h"
#include "kit/WholeFile.h"
#include "support/FileTestSupport.h"

namespace {

// Runs the whole-file reader against real files, pipes, folders and links made in fresh temporary
// folders. The reader is given a size limit and answers with a result code; the bytes come out in
// a string or in memory from a callback. On a refusal the output must be emptied and the callback
// left alone. The form that takes a folder and a name is stricter: it also refuses links and any
// name that is more than a single component.
TEST(WholeFile, ReadsEveryByteOfARegularFile) {
    kit::TemporaryFolders folders;
    const std::string path = folders.documents() + "f";
    // The zero bytes at the end show that the length is counted and not found by a terminator. The
    // limit passed below is exactly the body's size, 102403 bytes, and is still accepted.
    const std::string body = testsupport::patterned(100 * 1024) + std::string(3, '\0');
    testsupport::writeFile(path, body);
    std::string bytes;
    EXPECT_EQ(kit::readWholeFile(path, body.size(), bytes), kit::WholeFileRead::Ok);
    EXPECT_EQ(bytes, body);
    testsupport::writeFile(path, "");
    // An empty file fits even a limit of 0. The string still holds the earlier body, so this also
    // shows that it is cleared.
    EXPECT_EQ(kit::readWholeFile(path, 0, bytes), kit::WholeFileRead::Ok);
    EXPECT_TRUE(bytes.empty());
}

TEST(WholeFile, RefusesWhatItShouldNotRead) {
    kit::TemporaryFolders folders;
    const std::string file = folders.documents() + "f";
    const std::string pipe = folders.documents() + "pipe";
    testsupport::writeFile(file, "12345");
    // Nothing ever writes to this pipe, so an ordinary blocking open for reading would hang the
    // test.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    struct Case {
        std::string path;
        kit::WholeFileRead expected;
    } cases[] = {
        {folders.documents() + "missing", kit::WholeFileRead::OpenFailed},
        {folders.documents(), kit::WholeFileRead::NotRegularFile},
        {pipe, kit::WholeFileRead::NotRegularFile},  // and no wait for a writer
        {file, kit::WholeFileRead::TooLarge},
    };
    for (const Case& c : cases) {
        // The outputs start with values that are neither empty nor 0, so that the checks below
        // prove the reader reset them.
        std::string bytes = "left over";
        bool asked = false;
        size_t length = 1;
        // The limit is 4 and the file has 5 bytes, so it must be found too large before the
        // callback is asked for memory.
        EXPECT_EQ(kit::readWholeFile(c.path, 4,
                                     [&](size_t) -> void* {
                                         asked = true;
                                         return nullptr;
                                     },
                                     &length),
                  c.expected)
            << c.path;
        EXPECT_FALSE(asked) << c.path;
        EXPECT_EQ(length, 0u) << c.path;
        EXPECT_EQ(kit::readWholeFile(c.path, 4, bytes), c.expected) << c.path;
        EXPECT_TRUE(bytes.empty()) << c.path;
    }
    // Read once more outside the loop, so that errno is looked at directly after the failing call.
    std::string bytes;
    ASSERT_EQ(kit::readWholeFile(folders.documents() + "missing", 4, bytes), kit::WholeFileRead::OpenFailed);
    EXPECT_EQ(errno, ENOENT);
}

TEST(WholeFile, ReadInFolderTakesOnlyAPlainRegularFileOfThatFolderWithOneName) {
    kit::TemporaryFolders folders;
    const std::string folder = folders.documents();
    const std::string outside = folders.base() + "outside";
    testsupport::writeFile(outside, "elsewhere");
    testsupport::writeFile(folder + "own", "12345");
    testsupport::writeFile(folder + "big", "123456789");
    ASSERT_EQ(::symlink(outside.c_str(), (folder + "out").c_str()), 0);
    // Its target is an acceptable file of the same folder, but it is refused all the same: being a
    // link is enough, wherever it leads.
    ASSERT_EQ(::symlink("own", (folder + "beside").c_str()), 0);
    ASSERT_EQ(::symlink("gone", (folder + "dangling").c_str()), 0);
    // A hard link opens as an ordinary regular file; that the data has a second name shows only in
    // its link count of 2.
    ASSERT_EQ(::link(outside.c_str(), (folder + "hard").c_str()), 0);
    ASSERT_EQ(::mkfifo((folder + "pipe").c_str(), 0600), 0);
    ASSERT_EQ(::mkdir((folder + "sub").c_str(), 0700), 0);
    // With the limit of 5, "own" just fits and the 9 bytes of "big" do not. "sub/../own" would
    // lead to a good file, but is refused for its slashes. The last name is given its length of
    // 18, 3 + 1 + 14, to keep what follows the zero byte; cut off there, it would read as "own"
    // and be accepted.
    struct Case {
        std::string name;
        kit::WholeFileRead expected;
        int error = 0;  // errno after OpenFailed
    } cases[] = {
        {"own", kit::WholeFileRead::Ok},
        {"out", kit::WholeFileRead::Linked},
        {"beside", kit::WholeFileRead::Linked},
        {"dangling", kit::WholeFileRead::Linked},
        {"hard", kit::WholeFileRead::Linked},
        {"pipe", kit::WholeFileRead::NotRegularFile},  // and no wait for a writer
        {"sub", kit::WholeFileRead::NotRegularFile},
        {"big", kit::WholeFileRead::TooLarge},
        {"missing", kit::WholeFileRead::OpenFailed, ENOENT},
        {"../outside", kit::WholeFileRead::OpenFailed, EINVAL},
        {"sub/../own", kit::WholeFileRead::OpenFailed, EINVAL},
        {"", kit::WholeFileRead::OpenFailed, EINVAL},
        {std::string("own\0/../../outside", 18), kit::WholeFileRead::OpenFailed, EINVAL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string bytes = "left over";
        // Cleared so that a value left by an earlier case cannot pass for this one's.
        errno = 0;
        EXPECT_EQ(kit::readWholeFileInFolder(folder, c.name, 5, bytes), c.expected);
        // Zero stands for a case in which errno is not checked.
        if (c.error) {
            EXPECT_EQ(errno, c.error);
        }
        EXPECT_EQ(bytes, c.expected == kit::WholeFileRead::Ok ? "12345" : "");
    }
    // A missing folder is reported like a missing file, even though the name itself is acceptable.
    std::string bytes;
    EXPECT_EQ(kit::readWholeFileInFolder(folders.base() + "no-folder", "own", 5, bytes),
              kit::WholeFileRead::OpenFailed);
}

}  // namespace
