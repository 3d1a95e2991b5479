// The real program, offscreen, ended the ways a desktop ends a program and
// handed what a parent may hand it: killed a quarter of a second after a
// video's reward, the reward is in the store, run after run; a hang-up ends
// it as closing the window does (saved, "gameEnded", status 0); a crash
// leaves one record with the usage events mirrored so far, which the next
// launch names (a copy refused meanwhile leaves it be), also when it comes
// while the launch opens the display, and no other end leaves one; a reader of
// its output that goes away, or standard descriptors closed at start, never
// end it or reach its files; a store it may not read is left as it is; a
// home nothing can be kept in stops the launch, naming the folder; an
// unreadable store is told of exactly once, wherever kill -9 ends a run;
// under a memory limit it either plays or says at launch that there is not
// enough memory.
#include <arpa/inet.h>
#include <dirent.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "kit/FileDefaultsStore.h"
#include "kit/Folders.h"
#include "kit/InstanceLock.h"
#include "platform/PropertyList.h"
#include "support/FileTestSupport.h"
#include "support/LocalHttpServer.h"
#include "support/ProgramRunSupport.h"
#include "support/StoreTestSupport.h"
#include "support/TextTestSupport.h"

namespace {

using namespace std::chrono_literals;
using testsupport::FreshHome;
using testsupport::RunningProgram;

const std::string kProgram = testsupport::builtProgram("vantorel");
// More frames than any test waits for: the program never ends by itself.
const char* const kRunLong = "1000000";
// Generous bounds for a loaded machine; a run that works takes a few seconds.
constexpr auto kLineTimeout = 60s;
const char* const kVideoPush = "{\"link\":\"vtl://videoad5\"}";
const char* const kVideoDone = "handleWatchVideoCompleted";

class ProgramEndTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!testsupport::fileExists(kProgram)) GTEST_SKIP() << "vantorel is not built";
    }

    // The program offscreen with the home's folders and these arguments;
    // `prefix` goes before it all (running it as another user).
    static std::vector<std::string> command(const FreshHome& home, const std::vector<std::string>& arguments,
                                            const std::vector<std::string>& prefix = {}) {
        std::vector<std::string> words = prefix;
        for (const std::string& word : home.offscreenWords(kProgram, arguments)) words.push_back(word);
        return words;
    }

    // The integer the store file holds for the key, as the next start would
    // read it; -1 when there is no readable store or no such key.
    static int64_t stored(const FreshHome& home, const std::string& key) {
        const auto value = testsupport::storedIn(home.defaultsFile(), key);
        return value ? value->getInteger() : -1;
    }

    // The names in a folder, for a failure's message (a temporary left
    // there is a save that was still being written).
    static std::string folderListing(const std::string& folder) {
        std::string names;
        if (DIR* dir = ::opendir(folder.c_str())) {
            while (const dirent* entry = ::readdir(dir)) names += std::string(entry->d_name) + " ";
            ::closedir(dir);
        }
        return names;
    }

    static bool endedWell(int status) { return WIFEXITED(status) && WEXITSTATUS(status) == 0; }

    // The crash records in the home's user folder.
    static std::vector<std::string> crashRecords(const FreshHome& home) {
        std::vector<std::string> names;
        if (DIR* dir = ::opendir(home.crashFolder().c_str())) {
            while (const dirent* entry = ::readdir(dir)) {
                const std::string name = entry->d_name;
                if (name.rfind("crash-", 0) == 0) names.push_back(name);
            }
            ::closedir(dir);
        }
        return names;
    }

    static bool endsWithGameEnded(const FreshHome& home) {
        const std::string lines = testsupport::readFile(home.analyticsFile());
        const size_t last = lines.rfind('\n', lines.size() >= 2 ? lines.size() - 2 : 0);
        return !lines.empty() &&
               lines.find("\"name\":\"gameEnded\"", last == std::string::npos ? 0 : last) != std::string::npos;
    }
};

// Three programs at once, each killed a quarter of a second after it reports
// the video's completion: the reward waits in every store. The homes are on
// a memory file system where there is one: a store's write then takes no
// disk time, so the test times the program's hand-off of the save, not how
// long the machine's disk, busy with other work, takes to sync a file.
TEST_F(ProgramEndTest, KilledAQuarterSecondAfterAVideosRewardTheRewardIsInTheStore) {
    struct stat shm {};
    const std::string base =
        ::stat("/dev/shm", &shm) == 0 && S_ISDIR(shm.st_mode) && ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    constexpr int kRuns = 3;
    constexpr auto kAfterReward = 250ms;
    struct Run {
        std::unique_ptr<FreshHome> home;
        std::unique_ptr<RunningProgram> program;
        std::chrono::steady_clock::time_point killAt{};
        bool rewarded = false;
        bool killed = false;
    };
    std::vector<Run> runs(kRuns);
    for (Run& run : runs) {
        run.home = std::make_unique<FreshHome>("vantorel-kill", base);
        run.program = std::make_unique<RunningProgram>(
            command(*run.home, {"--frames", kRunLong, "--push-json", kVideoPush, "--ad-outcome", "complete"}));
        ASSERT_TRUE(run.program->started());
    }
    // Each program on its own clock: its line is watched for in short turns,
    // and it is killed when its quarter second is up.
    const auto deadline = std::chrono::steady_clock::now() + kLineTimeout;
    for (int left = kRuns; left > 0 && std::chrono::steady_clock::now() < deadline;) {
        for (Run& run : runs) {
            const auto now = std::chrono::steady_clock::now();
            if (run.killed) continue;
            if (run.rewarded && now >= run.killAt) {
                run.program->signal(SIGKILL);
                run.killed = true;
                --left;
            } else if (!run.rewarded && run.program->waitForLine(kVideoDone, 2ms)) {
                run.rewarded = true;
                run.killAt = std::chrono::steady_clock::now() + kAfterReward;
            }
        }
        std::this_thread::sleep_for(1ms);
    }
    for (Run& run : runs) {
        EXPECT_TRUE(run.rewarded) << run.program->seen();
        const int status = run.program->wait();
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "killed, not ended: " << status;
        EXPECT_EQ(stored(*run.home, "pending_coins"), 5)
            << "store folder: " << folderListing(run.home->path() + "/config/mosaic") << "\n" << run.program->seen();
        EXPECT_TRUE(crashRecords(*run.home).empty()) << "a kill is no crash";
    }
}

TEST_F(ProgramEndTest, HangupEndsTheGameAsClosingTheWindowDoes) {
    FreshHome home("vantorel-hangup");
    RunningProgram game(command(home, {"--frames", kRunLong, "--push-json", kVideoPush, "--ad-outcome", "complete"}));
    ASSERT_TRUE(game.waitForLine(kVideoDone, kLineTimeout)) << game.seen();
    game.signal(SIGHUP);
    EXPECT_TRUE(endedWell(game.wait())) << game.seen();
    EXPECT_EQ(stored(home, "pending_coins"), 5) << "the reward just granted is saved";
    EXPECT_TRUE(endsWithGameEnded(home)) << testsupport::readFile(home.analyticsFile());
    EXPECT_TRUE(crashRecords(home).empty()) << "a hang-up is no crash";
}

// The launch push shares, which the game reports as a usage event before
// the first frame; the program then dies of a segmentation fault.
TEST_F(ProgramEndTest, ACrashLeavesOneRecordWithTheMirroredEventsAndTheNextLaunchNamesIt) {
    FreshHome home("vantorel-crash");
    {
        RunningProgram game(command(home, {"--frames", kRunLong, "--push-json", "{\"link\":\"vtl://share\"}"},
                                    testsupport::fatalSignalsLeftToTheProgram()));
        ASSERT_TRUE(game.waitForLine("vantorel: offscreen", kLineTimeout)) << game.seen();
        game.signal(SIGSEGV);
        const int status = game.wait();
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGSEGV) << "the crash still ends it: " << status;
    }
    const std::vector<std::string> records = crashRecords(home);
    ASSERT_EQ(records.size(), 1u) << folderListing(home.crashFolder());
    const std::string path = home.crashFolder() + "/" + records[0];
    const std::string record = testsupport::readFile(path);
    EXPECT_EQ(record.rfind("vantorel crashed\n", 0), 0u) << record;
    EXPECT_NE(record.find("\nsignal: SIGSEGV\n"), std::string::npos) << record;
    EXPECT_NE(record.find("\nshare {\"shareTriggeredBy\":"), std::string::npos) << record;
    EXPECT_NE(record.find("\npush {\"link\":\"vtl://share\"}\n"), std::string::npos) << "the push too: " << record;

    // A second copy meanwhile, refused while another holds the folder,
    // leaves the record for the copy that owns the folder to name.
    const char* const named = "AppController: the last run crashed; its crash record is ";
    const std::string marker = testsupport::readFile(home.crashFolder() + "/last-crash");
    {
        kit::InstanceLock held(home.path() + "/config/mosaic/instance.lock");
        ASSERT_EQ(held.state(), kit::InstanceLock::State::Held);
        RunningProgram refused(command(home, {"--frames", "5"}));
        const int refusedStatus = refused.wait();
        EXPECT_TRUE(WIFEXITED(refusedStatus) && WEXITSTATUS(refusedStatus) == 1) << refused.seen();
        EXPECT_EQ(refused.seen().find(named), std::string::npos) << refused.seen();
        EXPECT_EQ(testsupport::readFile(home.crashFolder() + "/last-crash"), marker);
    }
    RunningProgram next(command(home, {"--frames", "5"}));
    EXPECT_TRUE(endedWell(next.wait())) << next.seen();
    EXPECT_NE(next.seen().find(named + path + "\n"), std::string::npos) << next.seen();
    RunningProgram after(command(home, {"--frames", "5"}));
    EXPECT_TRUE(endedWell(after.wait())) << after.seen();
    EXPECT_EQ(after.seen().find(named), std::string::npos) << "the run before ended well: " << after.seen();
    EXPECT_EQ(crashRecords(home).size(), 1u);
}

// As `vantorel | head -1`: the reader takes its line and goes.
TEST_F(ProgramEndTest, AReaderOfTheOutputThatGoesAwayNeverEndsTheGame) {
    FreshHome home("vantorel-head");
    RunningProgram game(command(home, {"--frames", "60"}));
    ASSERT_TRUE(game.waitForLine("vantorel: offscreen", kLineTimeout)) << game.seen();
    game.closeOutput();
    EXPECT_TRUE(endedWell(game.wait())) << "the frames asked for, then the usual end: status " << game.wait();
    EXPECT_TRUE(endsWithGameEnded(home)) << testsupport::readFile(home.analyticsFile());
}

// Started with standard input, output and error closed: the numbers 0, 1
// and 2 are taken by /dev/null before anything else opens, so no socket or
// file of the program's receives its log lines; it runs and ends as usual,
// and what it writes to its files stays in them whole.
TEST_F(ProgramEndTest, StandardDescriptorsClosedAtStartLendTheirNumbersToNoFile) {
    FreshHome home("vantorel-closed");
    RunningProgram game(command(home, {"--frames", "90", "--push-json", "{\"link\":\"vtl://share\"}"}),
                        /*closeStandardDescriptors=*/true);
    ASSERT_TRUE(game.started());
    // The launch push is recorded before the first frame: the program is
    // past its start-up once the line is there.
    testsupport::waitUntil([&] { return !testsupport::readFile(home.analyticsFile()).empty(); }, nullptr,
                           kLineTimeout);
    for (int fd = 0; fd <= 2; ++fd) {
        char target[256] = {};
        const std::string link = "/proc/" + std::to_string(game.pid()) + "/fd/" + std::to_string(fd);
        const ssize_t length = ::readlink(link.c_str(), target, sizeof target - 1);
        EXPECT_EQ(std::string(target, length > 0 ? static_cast<size_t>(length) : 0), "/dev/null") << "fd " << fd;
    }
    EXPECT_TRUE(endedWell(game.wait()));
    const std::string lines = testsupport::readFile(home.analyticsFile());
    size_t count = 0;
    for (size_t start = 0; start < lines.size(); ++count) {
        const size_t end = lines.find('\n', start);
        ASSERT_NE(end, std::string::npos) << "a torn last line: " << lines;
        const std::string line = lines.substr(start, end - start);
        EXPECT_EQ(line.rfind("{\"channel\":", 0), 0u) << line;
        EXPECT_EQ(line.back(), '}') << line;
        start = end + 1;
    }
    EXPECT_GE(count, 2u);
    EXPECT_TRUE(endsWithGameEnded(home));
}

// Two starts on one user folder, as a double click on the game's icon
// makes them: the second says that the game is already running and ends
// with status 1 without touching the store, and the first's reward reaches
// it. A copy killed with kill -9 keeps nobody out: the next start runs and
// adds its own reward to the first's.
TEST_F(ProgramEndTest, ASecondCopyOnOneUserFolderRefusesAndAKilledCopyKeepsNobodyOut) {
    FreshHome home("vantorel-twice");
    const std::vector<std::string> watchVideo = {"--frames", kRunLong, "--push-json", kVideoPush, "--ad-outcome",
                                                 "complete"};
    RunningProgram first(command(home, watchVideo));
    ASSERT_TRUE(first.waitForLine(kVideoDone, kLineTimeout)) << first.seen();
    ASSERT_TRUE(testsupport::waitUntil([&] { return stored(home, "pending_coins") == 5; }, nullptr, kLineTimeout));
    const std::string saved = testsupport::readFile(home.defaultsFile());

    RunningProgram second(command(home, {"--frames", "30", "--push-json", kVideoPush, "--ad-outcome", "complete"}));
    const int status = second.wait();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << "status " << status << "\n" << second.seen();
    EXPECT_NE(second.seen().find("AppDelegate: the game cannot start: another copy of the game is running"),
              std::string::npos)
        << second.seen();
    // Offscreen there is no window for the message box: it is a log line.
    EXPECT_NE(second.seen().find("Alert: Vantorel: The game is already running."), std::string::npos)
        << second.seen();
    EXPECT_EQ(second.seen().find(kVideoDone), std::string::npos);
    EXPECT_EQ(testsupport::readFile(home.defaultsFile()), saved) << "the store is the first copy's";

    first.signal(SIGKILL);
    first.wait();
    EXPECT_EQ(stored(home, "pending_coins"), 5);
    RunningProgram next(command(home, watchVideo));
    ASSERT_TRUE(next.waitForLine(kVideoDone, kLineTimeout)) << next.seen();
    next.signal(SIGHUP);
    EXPECT_TRUE(endedWell(next.wait())) << next.seen();
    EXPECT_EQ(stored(home, "pending_coins"), 10) << "both rewards";
}

// With no home folder at all (HOME unset, and a user the password database
// does not know) the game says so and ends with status 1, making nothing in
// a folder that every such run, and any user, could share. It runs with a
// /tmp of its own, empty, where those folders used to go; that, and a user
// without an entry, need root. A build kept under /tmp (a clone made there)
// is carried over into the new /tmp, through /mnt, so that the program is
// still there to run.
TEST_F(ProgramEndTest, WithNoHomeFolderTheGameRefusesToStartAndMakesNoSharedFolder) {
    const std::string noNamespace =
        testsupport::whyNoMountNamespace("a user unknown to the system, and a /tmp of its own");
    if (!noNamespace.empty()) GTEST_SKIP() << noNamespace;
    const std::string script =
        "case \"$0\" in /tmp/*) top=/tmp/$(echo \"$0\" | cut -d/ -f3) && mount -t tmpfs tmpfs /mnt && "
        "mkdir /mnt/kept && mount --bind \"$top\" /mnt/kept;; esac && "
        "mount -t tmpfs tmpfs /tmp && "
        "case \"$0\" in /tmp/*) mkdir \"$top\" && mount --move /mnt/kept \"$top\";; esac && cd / && "
        "env -u HOME -u XDG_DATA_HOME -u XDG_CONFIG_HOME -u XDG_CACHE_HOME -u XDG_RUNTIME_DIR -u DISPLAY "
        "-u WAYLAND_DISPLAY -u DBUS_SESSION_BUS_ADDRESS SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy "
        "ALSOFT_DRIVERS=null setpriv --reuid=54321 --regid=54321 --clear-groups \"$0\" --frames 30; "
        "echo \"status $?\"; cd /tmp && ls -d .config .cache .local 2>/dev/null; exit 0";
    RunningProgram game({"unshare", "--mount", "sh", "-c", script, kProgram});
    EXPECT_TRUE(endedWell(game.wait())) << game.seen();
    EXPECT_NE(game.seen().find("AppDelegate: the game cannot start: there is no home folder"), std::string::npos)
        << game.seen();
    EXPECT_NE(game.seen().find("Alert: Vantorel: The game cannot start: there is no home folder to keep your "
                               "progress in."),
              std::string::npos)
        << game.seen();
    const std::string afterStatus = game.seen().substr(game.seen().find("status "));
    EXPECT_EQ(afterStatus, "status 1\n") << "the status, then no folder made in /tmp";
}

// A home the player cannot keep anything in: the game says so in a message
// naming the folder and ends with status 1, like a start with no home, and
// writes nothing anywhere (the tree the homes are in is as it was, to the
// times of its folders). It runs as nobody, whom modes stop, each time in a
// mount namespace of its own (the read-only mount's); that needs root.
TEST_F(ProgramEndTest, AHomeThatCannotHoldTheStoreRefusesTheLaunchNamingTheFolder) {
    const std::string noNamespace = testsupport::whyNoMountNamespace("the game run as nobody, and a read-only mount");
    if (!noNamespace.empty()) GTEST_SKIP() << noNamespace;
    int status = -1;
    const passwd* nobody = ::getpwuid(65534);
    const std::string nobodysHome = nobody && nobody->pw_dir ? nobody->pw_dir : "";

    FreshHome base("vantorel-unusable");
    ASSERT_EQ(::chmod(base.path().c_str(), 0755), 0) << "nobody may pass through";
    const std::string locked = base.path() + "/locked";  // root's: nothing can be made in it
    const std::string shared = base.path() + "/shared";  // root's, a home nobody may not write
    const std::string owned = base.path() + "/owned";    // nobody's, with a player's store
    for (const std::string& folder : {locked, shared, owned}) ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
    ASSERT_TRUE(kit::makeFolders(owned + "/.config/mosaic", 0700));
    ASSERT_TRUE(kit::FileDefaultsStore(owned + "/.config/mosaic/defaults.plist").save("the player's store"));
    ASSERT_EQ(std::system(("chown -R 65534:65534 '" + owned + "'").c_str()), 0);

    const struct {
        const char* what;
        std::string home;  // "": HOME unset
        std::string mount;
        std::string folder;
    } cases[] = {
        {"HOME unset and the password database's home missing", "", "", nobodysHome + "/.config/mosaic"},
        {"HOME missing and not makeable", locked + "/home", "", locked + "/home/.config/mosaic"},
        {"HOME not writable", shared, "", shared + "/.config/mosaic"},
        {"HOME on a read-only mount", owned,
         "mount --bind '" + owned + "' '" + owned + "' && mount -o remount,bind,ro '" + owned + "' && ",
         owned + "/.config/mosaic"},
    };
    const std::string listing = "find '" + base.path() + "' -printf '%p %y %s %m %U %T@\\n' | sort";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.home.empty() && (nobodysHome.empty() || testsupport::fileExists(nobodysHome))) {
            std::printf("skipped: nobody's home in the password database (\"%s\") is not a missing folder\n",
                        nobodysHome.c_str());
            continue;
        }
        const std::string before = testsupport::runCommand(listing, &status);
        const std::string script =
            c.mount + "cd / && env -u HOME -u XDG_DATA_HOME -u XDG_CONFIG_HOME -u XDG_CACHE_HOME -u XDG_RUNTIME_DIR "
            "-u DISPLAY -u WAYLAND_DISPLAY -u DBUS_SESSION_BUS_ADDRESS " +
            (c.home.empty() ? std::string() : "HOME='" + c.home + "' ") +
            "SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy ALSOFT_DRIVERS=null "
            "setpriv --reuid=65534 --regid=65534 --clear-groups \"$0\" --frames 30; echo \"status $?\"";
        RunningProgram game({"unshare", "--mount", "sh", "-c", script, kProgram});
        EXPECT_TRUE(endedWell(game.wait())) << game.seen();
        EXPECT_NE(game.seen().find("AppDelegate: the game cannot start: "), std::string::npos) << game.seen();
        EXPECT_NE(game.seen().find("Alert: Vantorel: The game cannot start: your progress cannot be kept in " +
                                   c.folder + "."),
                  std::string::npos)
            << game.seen();
        const size_t said = game.seen().find("status ");
        EXPECT_EQ(said == std::string::npos ? "" : game.seen().substr(said), "status 1\n") << game.seen();
        EXPECT_EQ(testsupport::runCommand(listing, &status), before) << "nothing written";
        if (c.home.empty()) {
            EXPECT_FALSE(testsupport::fileExists(nobodysHome)) << "nothing made";
        }
    }
}

// A folder that holds none of the player's progress (the cache folder,
// Documents) and that the player cannot write stops no launch: the game
// logs the folder and plays without what it would have kept there, and a
// returning player's rewards add up run after run. In the read-only cache
// folder lies an old-format settings file that cannot be removed, which
// holds the first value. Runs as nobody, whom modes stop; that needs root.
TEST_F(ProgramEndTest, AFolderThatHoldsNoProgressAndCannotBeWrittenLeavesTheGamePlaying) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root: the game run as nobody";
    const struct {
        const char* what;
        const char* folder;  // under the home
        const char* make;    // makes it, given its path
        bool oldFile;        // the first value is in an old settings file there
    } cases[] = {
        {"the cache folder read-only", "/cache/mosaic",
         "mkdir -p '%1$s' && printf '<?xml version=\"1.0\" encoding=\"UTF-8\"?>\\n<userDefaultRoot><pending_coins>77"
         "</pending_coins></userDefaultRoot>\\n' > '%1$s/UserDefault.xml' && chmod 0555 '%1$s'",
         true},
        {"the cache folder a file", "/cache/mosaic", "mkdir -p \"$(dirname '%1$s')\" && echo x > '%1$s'", false},
        {"Documents read-only", "/data/mosaic/Documents", "mkdir -p '%1$s' && chmod 0555 '%1$s'", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FreshHome home("vantorel-unwritable");
        mosaic::PropertyList::Dictionary values = {{"user_account", mosaic::PropertyList::makeString("sn7")},
                                                   {"tut_shown", mosaic::PropertyList::makeBoolean(true)}};
        if (!c.oldFile) values["pending_coins"] = mosaic::PropertyList::makeInteger(77);
        std::string bytes;
        ASSERT_TRUE(mosaic::PropertyList::makeDictionary(values).toBinary(bytes));
        ASSERT_TRUE(kit::makeFolders(home.path() + "/config/mosaic", 0700));
        ASSERT_TRUE(kit::FileDefaultsStore(home.defaultsFile()).save(bytes));
        const std::string folder = home.path() + c.folder;
        char make[1024];
        std::snprintf(make, sizeof make, c.make, folder.c_str());
        ASSERT_EQ(std::system((std::string(make) + " && chown -R 65534:65534 '" + home.path() + "'").c_str()), 0) << make;

        for (int run = 1; run <= 2; ++run) {
            RunningProgram game(
                command(home, {"--frames", kRunLong, "--push-json", kVideoPush, "--ad-outcome", "complete"},
                        {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"}));
            ASSERT_TRUE(game.waitForLine(kVideoDone, kLineTimeout)) << game.seen();
            game.signal(SIGHUP);
            EXPECT_TRUE(endedWell(game.wait())) << game.seen();
            EXPECT_NE(game.seen().find("AppController::claimUserFolder: the folder " + folder + "/ cannot be "
                                       "made or written"),
                      std::string::npos)
                << game.seen();
            EXPECT_EQ(stored(home, "pending_coins"), 77 + 5 * run) << game.seen();
        }
        if (c.oldFile) {
            EXPECT_NE(testsupport::readFile(folder + "/UserDefault.xml").find("<pending_coins>77</pending_coins>"),
                      std::string::npos)
                << "the old file could not be rewritten";
        }
    }
}

// A one-copy lock that cannot be taken in a folder the program may write
// (its lock file made a folder, or a link, which it never follows) would
// let two copies play at once: the launch stops, the message box naming
// the lock file, and the store is left as it was.
TEST_F(ProgramEndTest, ALockThatCannotBeTakenRefusesTheLaunch) {
    const struct {
        const char* what;
        const char* make;  // makes the lock file's stand-in, given its path
    } cases[] = {
        {"a folder", "mkdir '%s'"},
        {"a link", "ln -s /dev/null '%s'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FreshHome home("vantorel-nolock");
        const std::string folder = home.path() + "/config/mosaic";
        ASSERT_TRUE(kit::makeFolders(folder, 0700));
        ASSERT_TRUE(kit::FileDefaultsStore(home.defaultsFile()).save("the player's store"));
        char make[512];
        std::snprintf(make, sizeof make, c.make, (folder + "/instance.lock").c_str());
        ASSERT_EQ(std::system(make), 0);

        RunningProgram game(command(home, {"--frames", "30"}));
        const int status = game.wait();
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << "status " << status << "\n" << game.seen();
        EXPECT_NE(game.seen().find("AppDelegate: the game cannot start: the lock " + folder + "/instance.lock"),
                  std::string::npos)
            << game.seen();
        // The box names the lock, not the folder, which can be written.
        EXPECT_NE(game.seen().find("Alert: Vantorel: The game cannot start: its lock file " + folder +
                                   "/instance.lock cannot be taken."),
                  std::string::npos)
            << game.seen();
        EXPECT_EQ(game.seen().find("your progress cannot be kept"), std::string::npos) << game.seen();
        EXPECT_EQ(testsupport::readFile(home.defaultsFile()), "the player's store");
    }
}

// A fatal signal early in the launch, while it opens the display, leaves
// its record: crash reporting starts as soon as the user folder is known,
// before the display, the window and the folder's lock. The display is an
// X server that takes the connection and never answers, so the program
// waits there for the signal.
TEST_F(ProgramEndTest, AFatalSignalWhileTheLaunchOpensTheDisplayLeavesARecord) {
    FreshHome home("vantorel-early");
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(listener, 0);
    int display = -1;
    for (int number = 150; number < 250 && display < 0; ++number) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(6000 + number));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) display = number;
    }
    ASSERT_GE(display, 0) << "no free X port";
    ASSERT_EQ(::listen(listener, 4), 0);

    std::vector<std::string> words = testsupport::fatalSignalsLeftToTheProgram();
    for (const char* word : {"env", "-u", "SDL_VIDEODRIVER", "-u", "WAYLAND_DISPLAY", "-u", "DBUS_SESSION_BUS_ADDRESS"}) {
        words.push_back(word);
    }
    for (const std::string& word : home.environmentWords()) words.push_back(word);
    for (const std::string& word : {"DISPLAY=127.0.0.1:" + std::to_string(display), std::string("SDL_AUDIODRIVER=dummy"),
                                    std::string("ALSOFT_DRIVERS=null"), kProgram, std::string("--frames"),
                                    std::string("5")}) {
        words.push_back(word);
    }
    RunningProgram game(words);
    pollfd connecting{listener, POLLIN, 0};
    const bool connected = ::poll(&connecting, 1, int(std::chrono::milliseconds(kLineTimeout).count())) == 1;
    const int connection = connected ? ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC) : -1;
    game.signal(SIGSEGV);
    const int status = game.wait();
    if (connection >= 0) ::close(connection);
    ::close(listener);
    ASSERT_TRUE(connected) << "the program never opened the display: " << game.seen();
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGSEGV) << "status " << status << "\n" << game.seen();
    const std::vector<std::string> records = crashRecords(home);
    ASSERT_EQ(records.size(), 1u) << folderListing(home.crashFolder());
    const std::string record = testsupport::readFile(home.crashFolder() + "/" + records[0]);
    EXPECT_NE(record.find("\nsignal: SIGSEGV\n"), std::string::npos) << record;
}

// Under a memory limit (ulimit -v) the launch runs out at one step or
// another, as the limit falls: making the GL context, starting a thread,
// the renderer's buffers. However it runs out, the program ends with status
// 1 and says why, never aborted by a signal; above the room it needs it
// plays. Mesa's software driver maps more with more threads and faulted
// inside itself under limits up to twice what the game needs, so the sweep
// runs with two of its threads and with one per processor. The sanitizers
// reserve more address space than any such limit leaves.
TEST_F(ProgramEndTest, ALaunchThatRunsOutOfMemorySaysSoAndEndsWithStatus1) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a sanitizer's shadow memory does not fit under the limit";
#endif
    bool ranOut = false;
    bool played = false;
    for (const char* threads : {"LP_NUM_THREADS=2", "LP_NUM_THREADS"}) {
        for (long long mebibytes : {256, 384, 448, 512, 640, 1024, 1536}) {
            SCOPED_TRACE(std::string(threads) + ", " + std::to_string(mebibytes) + " MiB");
            FreshHome home("vantorel-limit");
            // "env -u" takes LP_NUM_THREADS away: llvmpipe then starts one
            // thread per processor.
            std::vector<std::string> prefix = {"env"};
            if (std::strchr(threads, '=') == nullptr) prefix.push_back("-u");
            prefix.insert(prefix.end(), {threads, "prlimit", "--as=" + std::to_string(mebibytes << 20)});
            RunningProgram game(command(home, {"--frames", "30"}, prefix));
            const int status = game.wait();
            ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status) << "\n" << game.seen();
            if (WEXITSTATUS(status) == 0) {
                played = true;
                continue;
            }
            EXPECT_EQ(WEXITSTATUS(status), 1);
            const bool outOfMemory =
                game.seen().find("AppDelegate: the game cannot start: there is not enough memory") != std::string::npos;
            EXPECT_TRUE(outOfMemory || game.seen().find("error: no GL view") != std::string::npos) << game.seen();
            if (outOfMemory) {
                EXPECT_NE(game.seen().find("Alert: Vantorel: The game cannot start: there is not enough memory."),
                          std::string::npos)
                    << game.seen();
            }
            ranOut = ranOut || outOfMemory;
        }
    }
    EXPECT_TRUE(ranOut) << "no limit of the sweep ran the launch out of memory on this machine: move the sweep";
    EXPECT_TRUE(played) << "no limit of the sweep let the game play on this machine: move the sweep";
}

// Under a memory limit from 384 to 768 MiB in 16 MiB steps, a returning
// player's launch either stops at its memory check (status 1, the message
// shown) or plays: the play screen and 400 frames of it, status 0. Between
// the two no launch may pass the check and then die of the limit in the
// driver, the audio library or the engine, and no run leaves a crash record.
// With two rasteriser threads and with one per processor (the game's own);
// each of those sweeps is four tests, each of every fourth step, so that a
// test stays well within its time limit on a machine with two processors. A
// few limits run at once. The frames of play are counted from the play
// screen's first, as the time its loading takes varies with the machine's
// load.
struct MemoryLimitSweep {
    std::string name;
    std::string threads;  // "LP_NUM_THREADS" alone: taken away
    long long firstMebibytes;
};

void PrintTo(const MemoryLimitSweep& sweep, std::ostream* out) { *out << sweep.name; }

constexpr long long kSweepStep = 16;
constexpr int kSweepParts = 4;

std::vector<MemoryLimitSweep> memoryLimitSweeps() {
    std::vector<MemoryLimitSweep> sweeps;
    for (const char* threads : {"LP_NUM_THREADS=2", "LP_NUM_THREADS"}) {
        for (int part = 0; part < kSweepParts; ++part) {
            const long long first = 384 + part * kSweepStep;
            const std::string count = std::strchr(threads, '=') ? "TwoThreads" : "OnePerProcessor";
            sweeps.push_back({count + "From" + std::to_string(first), threads, first});
        }
    }
    return sweeps;
}

class ProgramMemoryLimitTest : public ProgramEndTest, public ::testing::WithParamInterface<MemoryLimitSweep> {};

TEST_P(ProgramMemoryLimitTest, ALaunchThatPassesTheMemoryCheckPlays) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a sanitizer's shadow memory does not fit under the limit";
#endif
    const std::string threads = GetParam().threads;
    struct Run {
        long long mebibytes = 0;
        std::unique_ptr<FreshHome> home;
        std::unique_ptr<RunningProgram> program;
    };
    bool refused = false;
    bool played = false;
    const auto check = [&](Run& run) {
        SCOPED_TRACE(threads + ", " + std::to_string(run.mebibytes) + " MiB");
        const int status = run.program->wait();
        const std::string& seen = run.program->seen();
        ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status) << "\n" << seen;
        EXPECT_TRUE(crashRecords(*run.home).empty()) << folderListing(run.home->crashFolder());
        if (WEXITSTATUS(status) == 0) {
            EXPECT_NE(seen.find("vantorel: first play frame"), std::string::npos) << seen;
            played = true;
            return;
        }
        EXPECT_EQ(WEXITSTATUS(status), 1) << seen;
        EXPECT_NE(seen.find("Alert: Vantorel: The game cannot start: there is not enough memory."), std::string::npos)
            << seen;
        refused = true;
    };
    constexpr size_t kAtOnce = 2;
    std::vector<Run> running;
    // Past 768 MiB only while nothing has played: a machine with many
    // processors gives the game many rasteriser threads.
    constexpr long long kEvery = kSweepStep * kSweepParts;
    for (long long mebibytes = GetParam().firstMebibytes; mebibytes <= 768 || (!played && mebibytes <= 2048);
         mebibytes += kEvery) {
        Run run;
        run.mebibytes = mebibytes;
        run.home = std::make_unique<FreshHome>("vantorel-limit");
        ASSERT_TRUE(run.home->storeReturningPlayer());
        // "env -u" takes LP_NUM_THREADS away: llvmpipe then starts one
        // thread per processor.
        std::vector<std::string> prefix = {"env"};
        if (threads.find('=') == std::string::npos) prefix.push_back("-u");
        prefix.insert(prefix.end(), {threads, "prlimit", "--as=" + std::to_string(mebibytes << 20)});
        run.program = std::make_unique<RunningProgram>(
            command(*run.home, {"--fixed-step", "--play-frames", "400", "--frames", "3000"}, prefix));
        running.push_back(std::move(run));
        if (running.size() == kAtOnce || mebibytes + kEvery > 768) {
            for (Run& done : running) check(done);
            running.clear();
        }
    }
    EXPECT_TRUE(refused) << "no limit of the sweep stopped the launch on this machine: move the sweep";
    EXPECT_TRUE(played) << "no limit up to 2 GiB let the game play";
}

INSTANTIATE_TEST_SUITE_P(Sweeps, ProgramMemoryLimitTest, ::testing::ValuesIn(memoryLimitSweeps()),
                         [](const ::testing::TestParamInfo<MemoryLimitSweep>& info) { return info.param.name; });

// A store the program may not read (the file's mode, or its folder's) is
// the player's, not damage: it stays as it is and is not replaced. In a
// folder the program may not enter nothing could be kept either: the game
// does not start. The tests
// may run as root, whom no mode stops; the program then runs as nobody.
TEST_F(ProgramEndTest, AStoreTheProgramMayNotReadIsLeftAsItIs) {
    const bool root = ::geteuid() == 0;
    const std::vector<std::string> asNobody = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
    const struct {
        const char* what;
        bool folder;  // the folder's mode, else the file's
    } cases[] = {{"a file of mode 000", false}, {"a folder of mode 000", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FreshHome home("vantorel-denied");
        // A player's store with coins and progress.
        const mosaic::PropertyList values = mosaic::PropertyList::makeDictionary(
            {{"coins", mosaic::PropertyList::makeInteger(1234)}, {"pos", mosaic::PropertyList::makeInteger(17)}});
        std::string saved;
        ASSERT_TRUE(values.toBinary(saved));
        ASSERT_TRUE(kit::FileDefaultsStore(home.defaultsFile()).save(saved));
        if (root) {
            ASSERT_EQ(std::system(("chown -R 65534:65534 '" + home.path() + "'").c_str()), 0);
        }
        const std::string folder = home.path() + "/config/mosaic";
        const std::string locked = c.folder ? folder : home.defaultsFile();
        ASSERT_EQ(::chmod(locked.c_str(), 0), 0);

        RunningProgram game(command(home, {"--frames", "30"}, root ? asNobody : std::vector<std::string>{}));
        const int status = game.wait();
        ::chmod(locked.c_str(), c.folder ? 0700 : 0600);
        if (c.folder) {
            // Nothing could be kept there either: the game does not start.
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << game.seen();
            EXPECT_NE(game.seen().find("Alert: Vantorel: The game cannot start: your progress cannot be kept in " +
                                       folder + "."),
                      std::string::npos)
                << game.seen();
        } else {
            EXPECT_TRUE(endedWell(status)) << game.seen();
            EXPECT_NE(game.seen().find("permission denied"), std::string::npos) << game.seen();
        }
        EXPECT_EQ(testsupport::readFile(home.defaultsFile()), saved) << "untouched";
        EXPECT_FALSE(testsupport::fileExists(home.defaultsFile() + ".corrupt-1")) << "not moved aside";
    }
}

// A damaged store, and a first run killed with kill -9 at once (before it
// sets the store aside, as good as always), once it has kept the copy
// (before its first screen) or once it has told the player; then two runs
// more. Across them all the player is told exactly once.
TEST_F(ProgramEndTest, AnUnreadableStoreIsToldExactlyOnceWhereverAKillEndsARun) {
    const std::string damaged = "bplist00 damaged";
    const char* const told = "Alert: Vantorel: Your saved game could not be read. A copy was kept at ";
    const struct {
        const char* what;
        const char* killAt;  // the line to kill at; null: at once
    } cases[] = {
        {"killed at once", nullptr},
        {"killed once the copy is kept", "and started empty"},
        {"killed once the player is told", told},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FreshHome home("vantorel-unreadable");
        ASSERT_TRUE(kit::FileDefaultsStore(home.defaultsFile()).save(damaged));
        std::string seen;
        {
            RunningProgram first(command(home, {"--frames", kRunLong}));
            if (c.killAt) {
                EXPECT_TRUE(first.waitForLine(c.killAt, kLineTimeout)) << first.seen();
            }
            first.signal(SIGKILL);
            first.wait();
            seen += first.seen();
        }
        // Past the splash, after which the first screen tells.
        for (int run = 0; run < 2; ++run) {
            RunningProgram next(command(home, {"--frames", "240", "--fixed-step"}));
            EXPECT_TRUE(endedWell(next.wait())) << next.seen();
            seen += next.seen();
        }
        EXPECT_EQ(testsupport::countOf(seen, told), 1u) << seen;
        EXPECT_NE(seen.find(told + home.defaultsFile() + ".corrupt-1."), std::string::npos) << seen;
        EXPECT_EQ(testsupport::readFile(home.defaultsFile() + ".corrupt-1"), damaged);
    }
}

}  // namespace
