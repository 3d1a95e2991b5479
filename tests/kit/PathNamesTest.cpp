// The path-name rules every caller shares: the trailing slash and the check
// that a looked-up name stays inside its folder.
#include <gtest/gtest.h>

#include <string>

#include "kit/PathNames.h"

namespace {

TEST(PathNames, TrailingSlashIsAddedOnceAndNotToAnEmptyPath) {
    const struct {
        const char* path;
        const char* expected;
    } cases[] = {{"", ""}, {"/", "/"}, {"a", "a/"}, {"a/", "a/"}, {"/a/b", "/a/b/"}};
    for (const auto& c : cases) {
        EXPECT_EQ(kit::withTrailingSlash(c.path), c.expected) << c.path;
    }
}

// The expected values follow the depth reached at each step, not just where the name ends:
// "a/./../b" goes 1, 1, 0, 1 and stays, while "a/../../b" goes 1, 0, -1 and is refused although it
// comes back down to "b". Doubled slashes add no depth, a leading slash is refused at once, and
// dots that are only part of a longer step, as in "..a" or "a..", climb nowhere.
TEST(PathNames, ANameStaysInsideItsFolderUnlessItClimbsAboveItsStart) {
    const struct {
        const char* name;
        bool stays;
    } cases[] = {
        {"", true},          {"a", true},         {"a/b/", true},        {"./a", true},
        {"a/../b", true},    {"a/./../b", true},  {"a//..//b", true},    {"..", false},
        {"../a", false},     {"a/../../b", false}, {"./..", false},      {"/a", false},
        {"a/b/../../..", false}, {"..a/b", true}, {"a../b", true},       {"a/..", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(kit::staysInsideFolder(c.name), c.stays) << c.name;
    }
}

// The length limit is tested on both sides: 128 letters pass and 129 fail. "a..png" shows that two
// dots in a row are refused even inside a name.
TEST(PathNames, APlainFileNameHasNoFolderStepAndNoUnusualCharacter) {
    const std::string longest(128, 'a');
    const struct {
        std::string name;
        bool plain;
    } cases[] = {
        {"gift.png", true},   {"crash-20260304-050607-42.txt", true}, {"Coins_2-x.webp", true}, {longest, true},
        {"", false},          {longest + "a", false},                  {".hidden", false},       {"..", false},
        {"a..png", false},    {"sub/gift.png", false},                 {"/etc/passwd", false},   {"gi ft.png", false},
        {"a\\b", false},     {"caf\xC3\xA9.png", false},               {"x\n", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(kit::isPlainFileName(c.name), c.plain) << c.name;
    }
}

}  // namespace
