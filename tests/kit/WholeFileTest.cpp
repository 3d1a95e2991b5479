// The whole-file reader under the file utilities and the defaults store:
// what it reads, and what it refuses without blocking or allocating.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <string>

#include "kit/TemporaryFolders.h"
#include "kit/WholeFile.h"
#include "support/FileTestSupport.h"

namespace {

TEST(WholeFile, ReadsEveryByteOfARegularFile) {
    kit::TemporaryFolders folders;
    const std::string path = folders.documents() + "f";
    const std::string body = testsupport::patterned(100 * 1024) + std::string(3, '\0');
    testsupport::writeFile(path, body);
    std::string bytes;
    EXPECT_EQ(kit::readWholeFile(path, body.size(), bytes), kit::WholeFileRead::Ok);
    EXPECT_EQ(bytes, body);
    testsupport::writeFile(path, "");
    EXPECT_EQ(kit::readWholeFile(path, 0, bytes), kit::WholeFileRead::Ok);
    EXPECT_TRUE(bytes.empty());
}

TEST(WholeFile, RefusesWhatItShouldNotRead) {
    kit::TemporaryFolders folders;
    const std::string file = folders.documents() + "f";
    const std::string pipe = folders.documents() + "pipe";
    testsupport::writeFile(file, "12345");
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
        std::string bytes = "left over";
        bool asked = false;
        size_t length = 1;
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
    std::string bytes;
    ASSERT_EQ(kit::readWholeFile(folders.documents() + "missing", 4, bytes), kit::WholeFileRead::OpenFailed);
    EXPECT_EQ(errno, ENOENT);
}

}  // namespace
