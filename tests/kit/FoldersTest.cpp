// The folders service: where the bundle, Documents, Caches and Preferences
// are, from settings and the environment; and the temporary test back end.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "kit/Folders.h"
#include "kit/SystemFolders.h"
#include "kit/TemporaryFolders.h"
#include "support/ScopedEnvironment.h"

namespace {

// Follows symbolic links, so a link to a folder counts as one; a path that isn't there gives
// false, not an error.
bool isFolder(const std::string& path) {
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Each test gets its own scratch folder and environment object. Members are destroyed in reverse
// order, so environment goes while the folders its variables point into still exist.
class FoldersTest : public ::testing::Test {
protected:
    // A fatal failure here skips the test body. With an empty base, values such as base + "data"
    // would turn into relative paths.
    void SetUp() override { ASSERT_FALSE(scratch.base().empty()); }
    kit::TemporaryFolders scratch;  // a place for the XDG folders of each test
    testsupport::ScopedEnvironment environment;
};

TEST_F(FoldersTest, XdgFoldersHoldOneFolderPerApplication) {
    const std::string base = scratch.base();
    environment.set("XDG_DATA_HOME", (base + "data").c_str());
    environment.set("XDG_CACHE_HOME", (base + "cache").c_str());
    // The trailing slash is deliberate: the preferences path expected below has a single slash
    // before "quiz", so joining must not double it.
    environment.set("XDG_CONFIG_HOME", (base + "config/").c_str());

    kit::SystemFolders folders(kit::SystemFolders::Settings{"quiz", ""});
    EXPECT_EQ(folders.documents(), base + "data/quiz/Documents/");
    EXPECT_EQ(folders.caches(), base + "cache/quiz/");
    EXPECT_EQ(folders.preferences(), base + "config/quiz/");
    // Nothing in this test makes these folders, so SystemFolders must have made them by now.
    for (const std::string& folder : {folders.documents(), folders.caches(), folders.preferences()}) {
        EXPECT_TRUE(isFolder(folder)) << folder;
    }
}

TEST_F(FoldersTest, UnsetOrRelativeXdgVariablesFallBackToHome) {
    const std::string home = scratch.base() + "home";
    environment.set("HOME", home.c_str());
    // The three variables are unusable in three different ways: unset, empty and relative. Each
    // must lead to its own default under HOME.
    environment.set("XDG_DATA_HOME", nullptr);
    environment.set("XDG_CACHE_HOME", "");
    environment.set("XDG_CONFIG_HOME", "relative/config");

    kit::SystemFolders folders(kit::SystemFolders::Settings{"quiz", ""});
    EXPECT_EQ(folders.documents(), home + "/.local/share/quiz/Documents/");
    EXPECT_EQ(folders.caches(), home + "/.cache/quiz/");
    EXPECT_EQ(folders.preferences(), home + "/.config/quiz/");
}

// A HOME that is unset, empty or relative gives way to the home folder the
// password database names; all three XDG folders set need no home at all.
TEST_F(FoldersTest, WithoutAUsableHomeVariableTheAccountsHomeIsUsed) {
    const std::string account = scratch.base() + "account";
    // The cast is needed because a braced list must have one element type, and a bare nullptr next
    // to string literals would not deduce to const char*.
    for (const char* home : {static_cast<const char*>(nullptr), "", "relative/home"}) {
        SCOPED_TRACE(home ? std::string("HOME=") + home : "HOME unset");
        environment.set("HOME", home);
        // Cleared on every pass, because the end of the previous pass set all three; left in
        // place, they would hide the fallback to the account's home.
        for (const char* variable : {"XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME"}) {
            environment.set(variable, nullptr);
        }
        // The function passed in stands for the account lookup, so the result does not depend on
        // who runs the tests.
        kit::SystemFolders folders({"quiz", ""}, [&] { return account; });
        EXPECT_TRUE(folders.hasUserFolders());
        EXPECT_EQ(folders.documents(), account + "/.local/share/quiz/Documents/");
        EXPECT_EQ(folders.caches(), account + "/.cache/quiz/");
        EXPECT_EQ(folders.preferences(), account + "/.config/quiz/");

        environment.set("XDG_DATA_HOME", (scratch.base() + "data").c_str());
        environment.set("XDG_CACHE_HOME", (scratch.base() + "cache").c_str());
        environment.set("XDG_CONFIG_HOME", (scratch.base() + "config").c_str());
        // Here HOME is unusable and the lookup gives nothing, so the folders can only come from
        // the XDG variables.
        kit::SystemFolders xdgOnly({"quiz", ""}, [] { return std::string(); });
        EXPECT_TRUE(xdgOnly.hasUserFolders());
        EXPECT_EQ(xdgOnly.preferences(), scratch.base() + "config/quiz/");
    }
}

// Without any home folder the user's folders are left unset: never a folder
// every such run shares (as /tmp/.config would be), whoever made it first.
TEST_F(FoldersTest, WithNoHomeFolderAnywhereTheUsersFoldersAreLeftUnset) {
    // The process id keeps a folder left in /tmp by another run from being taken for one made
    // here.
    const std::string app = "quiz-" + std::to_string(::getpid());
    environment.set("HOME", nullptr);
    environment.set("XDG_DATA_HOME", (scratch.base() + "data").c_str());  // the others still need a home
    environment.set("XDG_CACHE_HOME", nullptr);
    environment.set("XDG_CONFIG_HOME", "relative/config");
    for (const char* account : {"", "relative/home"}) {
        SCOPED_TRACE(std::string("account home \"") + account + "\"");
        kit::SystemFolders folders({app, ""}, [&] { return std::string(account); });
        EXPECT_FALSE(folders.hasUserFolders());
        // XDG_DATA_HOME alone would be enough to place Documents, yet it stays empty too: one
        // folder without a place leaves all three unset.
        EXPECT_EQ(folders.documents(), "");
        EXPECT_EQ(folders.caches(), "");
        EXPECT_EQ(folders.preferences(), "");
        EXPECT_FALSE(folders.resourceRoot().empty()) << "the bundle needs no home";
    }
    // The last path lies under the usable XDG_DATA_HOME: nothing may be made there either when the
    // other folders have no home.
    for (const std::string& shared : {"/tmp/.config/" + app, "/tmp/.cache/" + app, "/tmp/.local/share/" + app,
                                      scratch.base() + "data/" + app}) {
        EXPECT_FALSE(isFolder(shared)) << shared;
    }
}

TEST_F(FoldersTest, ApplicationNameThatIsNotOneFolderNameIsReplaced) {
    environment.set("XDG_CACHE_HOME", (scratch.base() + "cache").c_str());
    // Used as they stand, "a/b" would nest two folders and ".." would turn cache/../ into the
    // scratch folder itself.
    for (const char* name : {"../escape", "a/b", ".."}) {
        kit::SystemFolders folders(kit::SystemFolders::Settings{name, ""});
        EXPECT_EQ(folders.caches(), scratch.base() + "cache/mosaic/") << name;
    }
}

TEST_F(FoldersTest, ResourceRootComesFromTheSettingThenTheEnvironmentThenTheProgram) {
    environment.set("XDG_DATA_HOME", (scratch.base() + "data").c_str());
    environment.set("MOSAIC_RESOURCES", "/from/environment");
    // Both sources are set and differ, so this shows the setting winning. The result gains a
    // closing slash.
    EXPECT_EQ(kit::SystemFolders({"quiz", "/from/setting"}).resourceRoot(), "/from/setting/");
    EXPECT_EQ(kit::SystemFolders({"quiz", ""}).resourceRoot(), "/from/environment/");

    environment.set("MOSAIC_RESOURCES", nullptr);
    const std::string root = kit::SystemFolders({"quiz", ""}).resourceRoot();
    // "/bin/resources/" is 15 characters long. A shorter root would make the subtraction wrap
    // around and substr throw std::out_of_range.
    EXPECT_EQ(root.substr(root.size() - 15), "/bin/resources/") << root;
}

TEST_F(FoldersTest, TemporaryFoldersAreMadeAndRemovedWithEverythingInThem) {
    // Declared outside the block so the path can still be checked once the folders object is
    // destroyed.
    std::string base;
    {
        kit::TemporaryFolders folders;
        base = folders.base();
        for (const std::string& folder : {folders.resourceRoot(), folders.documents(),
                                          folders.caches(), folders.preferences()}) {
            EXPECT_TRUE(isFolder(folder)) << folder;
            EXPECT_EQ(folder.back(), '/');
        }
        // Leaves nested folders inside Documents, so removal has to go deeper than the folders
        // made at the start.
        ASSERT_TRUE(kit::makeFolders(folders.documents() + "deep/er"));
    }
    EXPECT_FALSE(isFolder(base));
}

// Whether a user folder can hold anything: made when missing, else why not.
// Modes and read-only mounts, which need another user or a mount of its
// own, are met by the program's own tests.
TEST_F(FoldersTest, FolderWriteErrorMakesAMissingFolderAndSaysWhyAnotherCannotBeUsed) {
    const std::string base = scratch.base();
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // the cases use it.
    ASSERT_TRUE(std::ofstream(base + "file") << "not a folder");
    // Order matters: the first case makes missing/deeper, and the second meets it already there,
    // without the closing slash. A plain file gives ENOTDIR both as the folder itself and as a
    // parent.
    const struct {
        std::string folder;
        int error;
    } cases[] = {
        {base + "missing/deeper/", 0},
        {base + "missing/deeper", 0},
        {base + "file", ENOTDIR},
        {base + "file/under/", ENOTDIR},
        {"", ENOENT},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        // The message is built only on failure and calls the function again, so its text describes
        // the second call, which may differ from the first.
        EXPECT_EQ(kit::folderWriteError(c.folder), c.error) << std::strerror(kit::folderWriteError(c.folder));
        if (c.error == 0) {
            EXPECT_TRUE(isFolder(c.folder));
        }
    }
}

TEST_F(FoldersTest, InstalledFoldersAreWhatEveryoneAsks) {
    auto installed = std::make_shared<kit::TemporaryFolders>();
    kit::installFolders(installed);
    EXPECT_EQ(kit::currentFolders().get(), installed.get());
    kit::installFolders(nullptr);
    // The test still holds installed, so its address cannot be reused and the comparison is sound.
    EXPECT_NE(kit::currentFolders().get(), installed.get());
}

}  // namespace
