// The GL driver's shader cache: found where the driver looks for it, off
// unless the user chose, kept in a folder the user named where its file
// system has room, off where it has none (/proc and /sys stand for a full
// disk: they have no free room at all), and a choice the user made left as
// it is, for the program and for those it starts.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "kit/ShaderCache.h"
#include "support/ScopedEnvironment.h"

namespace {

TEST(ShaderCache, TheBaseFolderIsFoundInTheDriversOrder) {
    const struct {
        const char* what;
        std::map<std::string, std::string> variables;
        std::string accountHome;
        std::string base;
    } cases[] = {
        {"its own folder first", {{"MESA_SHADER_CACHE_DIR", "/a"}, {"MESA_GLSL_CACHE_DIR", "/b"},
                                   {"XDG_CACHE_HOME", "/c"}}, "/home/p", "/a"},
        {"the older name next", {{"MESA_GLSL_CACHE_DIR", "/b"}, {"XDG_CACHE_HOME", "/c"}}, "/home/p", "/b"},
        {"then the user's cache folder", {{"XDG_CACHE_HOME", "/c"}, {"HOME", "/h"}}, "/home/p", "/c"},
        {"then the account's home, never HOME", {{"HOME", "/h"}}, "/home/p", "/home/p/.cache"},
        {"an empty setting keeps no cache", {{"MESA_SHADER_CACHE_DIR", ""}, {"XDG_CACHE_HOME", "/c"}}, "/home/p",
         ""},
        {"no home at all keeps no cache", {}, "", ""},
    };
    for (const auto& c : cases) {
        const auto variable = [&c](const char* name) -> const char* {
            const auto found = c.variables.find(name);
            return found == c.variables.end() ? nullptr : found->second.c_str();
        };
        EXPECT_EQ(kit::shaderCacheBase(variable, [&c] { return c.accountHome; }), c.base) << c.what;
    }
}

TEST(ShaderCache, FreeRoomIsThatOfTheNearestFolderThatExists) {
    const long long tmp = kit::freeBytesFor("/tmp");
    ASSERT_GT(tmp, 0);
    // Not made yet: the room of /tmp, give or take what others wrote since.
    const long long later = kit::freeBytesFor("/tmp/not-made-yet-a1b2c3/deeper/");
    EXPECT_GT(later, 0);
    EXPECT_LT(std::llabs(later - tmp), 1LL << 30);
    EXPECT_EQ(kit::freeBytesFor("/proc/not-there/cache"), 0) << "a file system with no room";
    EXPECT_EQ(kit::freeBytesFor("/etc/passwd/cache"), -1) << "under a file: not a place at all";
}

TEST(ShaderCache, IsOffUnlessTheUserChoseAndWhereTheUsersFolderHasNoRoom) {
    const struct {
        const char* what;
        const char* cacheHome;  // XDG_CACHE_HOME
        const char* folder;     // MESA_SHADER_CACHE_DIR
        const char* oldFolder;  // MESA_GLSL_CACHE_DIR
        const char* disable;    // MESA_SHADER_CACHE_DISABLE as the user set it
        const char* oldDisable; // MESA_GLSL_CACHE_DISABLE
        bool turnedOff;
        const char* disableAfter;
    } cases[] = {
        // A disk with room at launch may fill while the game plays.
        {"room: off all the same", "/tmp/shader-cache-test", nullptr, nullptr, nullptr, nullptr, true, "true"},
        {"no room: off", "/proc/self/cache", nullptr, nullptr, nullptr, nullptr, true, "true"},
        {"the user's folder with room: kept", "/proc/self/cache", "/tmp/shader-cache-test", nullptr, nullptr, nullptr,
         false, nullptr},
        {"the user's folder by its older name: kept", "/proc/self/cache", nullptr, "/tmp/shader-cache-test", nullptr,
         nullptr, false, nullptr},
        {"the user's folder with no room: off", "/tmp", "/sys/cache", nullptr, nullptr, nullptr, true, "true"},
        {"the user's folder, room unknown: off", "/tmp", "/etc/passwd/cache", nullptr, nullptr, nullptr, true,
         "true"},
        {"the user's empty folder: the driver keeps none", "/tmp", "", nullptr, nullptr, nullptr, false, nullptr},
        {"the user's on stays", "/proc/self/cache", nullptr, nullptr, "false", nullptr, false, "false"},
        {"the user's off stays", "/tmp", nullptr, nullptr, "1", nullptr, false, "1"},
        {"the older setting stays", "/proc/self/cache", nullptr, nullptr, nullptr, "false", false, nullptr},
    };
    for (const auto& c : cases) {
        testsupport::ScopedEnvironment environment;
        environment.set("XDG_CACHE_HOME", c.cacheHome);
        environment.set("MESA_SHADER_CACHE_DIR", c.folder);
        environment.set("MESA_GLSL_CACHE_DIR", c.oldFolder);
        environment.set("MESA_SHADER_CACHE_DISABLE", c.disable);
        environment.set("MESA_GLSL_CACHE_DISABLE", c.oldDisable);
        EXPECT_EQ(kit::placeShaderCache(), c.turnedOff) << c.what;
        const char* after = std::getenv("MESA_SHADER_CACHE_DISABLE");
        EXPECT_EQ(after ? std::string(after) : "(unset)", c.disableAfter ? c.disableAfter : "(unset)") << c.what;
    }
}

// What the program turned off is its own: a browser it starts for the
// player keeps its cache; a setting the user made goes to it as made.
TEST(ShaderCache, OtherProgramsGetTheEnvironmentWithoutTheProgramsOwnSetting) {
    const struct {
        const char* what;
        const char* disable;  // MESA_SHADER_CACHE_DISABLE as the user set it
        std::vector<std::string> passedOn;
    } cases[] = {
        {"turned off here", nullptr, {"PATH=/bin", "HOME=/h"}},
        {"the user's off", "true", {"PATH=/bin", "MESA_SHADER_CACHE_DISABLE=true", "HOME=/h"}},
    };
    for (const auto& c : cases) {
        testsupport::ScopedEnvironment environment;
        for (const char* name : {"MESA_SHADER_CACHE_DIR", "MESA_GLSL_CACHE_DIR", "MESA_GLSL_CACHE_DISABLE"}) {
            environment.set(name, nullptr);
        }
        environment.set("MESA_SHADER_CACHE_DISABLE", c.disable);
        kit::placeShaderCache();
        std::string entries[] = {"PATH=/bin", std::string("MESA_SHADER_CACHE_DISABLE=") + std::getenv(
                                     "MESA_SHADER_CACHE_DISABLE"), "HOME=/h"};
        char* given[] = {entries[0].data(), entries[1].data(), entries[2].data(), nullptr};
        const std::vector<char*> passed = kit::environmentForOtherPrograms(given);
        ASSERT_FALSE(passed.empty()) << c.what;
        EXPECT_EQ(passed.back(), nullptr) << c.what;
        EXPECT_EQ(std::vector<std::string>(passed.begin(), passed.end() - 1), c.passedOn) << c.what;
    }
}

}  // namespace
