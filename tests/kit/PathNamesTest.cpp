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

}  // namespace
