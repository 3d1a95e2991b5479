// The real program on a full disk: with the home folder, or only its config,
// data or cache folder, or the GL driver's own cache folder in it, on a
// small memory file system filled to the last byte, a start plays and ends
// well, and so does a video's reward, never ended by a signal (the driver's
// shader cache used to fault there, also on a disk that filled after the
// launch). The store parses and holds what it held, the reward in it where
// its folder had room; where it had none the player is told once that
// progress cannot be saved. Each run is in a mount namespace of its own,
// which needs root.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "game/KGame.h"
#include "kit/FileDefaultsStore.h"
#include "platform/PropertyList.h"
#include "support/FileTestSupport.h"
#include "support/ProgramRunSupport.h"
#include "support/StoreTestSupport.h"
#include "support/TextTestSupport.h"

namespace {

using namespace std::chrono_literals;
using testsupport::FreshHome;
using testsupport::RunningProgram;
using testsupport::countOf;

const std::string kProgram = testsupport::builtProgram("vantorel");
constexpr auto kLineTimeout = 60s;
const char* const kVideoPush = "{\"link\":\"vtl://videoad5\"}";
const char* const kVideoDone = "handleWatchVideoCompleted";

// The folder of the home that is full ("" for the home itself).
struct FullFolder {
    const char* name;
    const char* folder;
};

void PrintTo(const FullFolder& full, std::ostream* out) { *out << full.name; }

class ProgramFullDiskTest : public ::testing::TestWithParam<FullFolder> {
protected:
    void SetUp() override {
        if (!testsupport::fileExists(kProgram)) GTEST_SKIP() << "vantorel is not built";
        const std::string noNamespace =
            testsupport::whyNoMountNamespace("a memory file system mounted in a namespace of its own");
        if (!noNamespace.empty()) GTEST_SKIP() << noNamespace;

        // A player's store with coins and progress, saved before the disk filled.
        const mosaic::PropertyList values = mosaic::PropertyList::makeDictionary(
            {{"coins", mosaic::PropertyList::makeInteger(1234)}, {"pos", mosaic::PropertyList::makeInteger(1)},
             {"tut_shown", mosaic::PropertyList::makeBoolean(true)}});
        ASSERT_TRUE(values.toBinary(_saved));
        ASSERT_TRUE(kit::FileDefaultsStore(_home.defaultsFile()).save(_saved));
        for (const char* folder : {"/data", "/cache", "/cache/mesa_shader_cache"}) {
            ASSERT_EQ(::mkdir((_home.path() + folder).c_str(), 0700), 0);
        }
    }

    // Starts the program in a namespace where the folder is a 4 MiB memory
    // file system holding what it held, filled up. The first line is the
    // program's process id; after it ends, "status N" (128 + the signal when
    // a signal ended it), and the store folder is copied out of the memory
    // file system, which goes with the namespace.
    std::unique_ptr<RunningProgram> startOnAFullDisk(const std::vector<std::string>& arguments) {
        const std::string full = _home.path() + GetParam().folder;
        std::string run;
        for (const std::string& word : _home.offscreenWords(kProgram, arguments)) run += "'" + word + "' ";
        const std::string script =
            "mount -t tmpfs -o size=4m tmpfs /mnt && cp -a '" + full + "/.' /mnt/ && mount --move /mnt '" + full +
            "' && { dd if=/dev/zero of='" + full + "/fill' bs=4096 2>/dev/null; true; } && cd / && " + run +
            "& pid=$!; echo \"pid $pid\"; wait $pid; echo \"status $?\"; cp -a '" + _home.path() +
            "/config/mosaic/.' '" + _storeCopy.path() + "/'";
        return std::make_unique<RunningProgram>(std::vector<std::string>{"unshare", "--mount", "sh", "-c", script});
    }

    // The program's process id, from its first line.
    static pid_t programId(RunningProgram& program) {
        if (!program.waitForLine("pid ", kLineTimeout)) return -1;
        return static_cast<pid_t>(std::stol(program.seen().substr(program.seen().find("pid ") + 4)));
    }

    // The status line: ended by itself with status 0.
    static void expectEndedWell(RunningProgram& program) {
        program.wait();
        EXPECT_NE(program.seen().find("\nstatus 0\n"), std::string::npos) << program.seen();
    }

    bool storeHasRoom() const { return std::string(GetParam().folder) != "/config" && *GetParam().folder; }

    std::string copiedStore() const { return _storeCopy.path() + "/defaults.plist"; }

    // The integer the copied store holds for the key; -1 when it does not
    // parse or has no such key.
    int64_t stored(const std::string& key) const {
        const auto value = testsupport::storedIn(copiedStore(), key);
        return value ? value->getInteger() : -1;
    }

    FreshHome _home{"vantorel-full-disk"};
    FreshHome _storeCopy{"vantorel-full-disk-store"};
    std::string _saved;
};

const std::string kToldOfNoRoom = std::string("Alert: Vantorel: ") + KGame::kNoRoomToSaveMessage;

TEST_P(ProgramFullDiskTest, AStartPlaysAndTheStoreHoldsWhatItHeld) {
    auto game = startOnAFullDisk({"--frames", "120"});
    ASSERT_GT(programId(*game), 0) << game->seen();
    expectEndedWell(*game);
    EXPECT_EQ(stored("coins"), 1234) << game->seen();
    EXPECT_EQ(stored("pos"), 1);
    if (!storeHasRoom()) {
        EXPECT_EQ(testsupport::readFile(copiedStore()), _saved) << "the last good copy, untouched";
    }
    EXPECT_LE(countOf(game->seen(), kToldOfNoRoom), 1u) << game->seen();
}

TEST_P(ProgramFullDiskTest, AVideosRewardPlaysAndIsKeptWhereTheStoreHasRoom) {
    auto game = startOnAFullDisk({"--frames", "1000000", "--push-json", kVideoPush, "--ad-outcome", "complete"});
    const pid_t program = programId(*game);
    ASSERT_GT(program, 0) << game->seen();
    ASSERT_TRUE(game->waitForLine(kVideoDone, kLineTimeout)) << game->seen();
    // Without room the saves fail from the start and the player hears of it
    // (before the reward or after); with room, the end (as closing the
    // window) saves what is pending.
    if (!storeHasRoom() && game->seen().find(kToldOfNoRoom) == std::string::npos) {
        EXPECT_TRUE(game->waitForLine(kToldOfNoRoom, kLineTimeout)) << game->seen();
    }
    ::kill(program, SIGHUP);
    expectEndedWell(*game);
    EXPECT_EQ(stored("coins"), 1234) << game->seen();
    if (storeHasRoom()) {
        EXPECT_EQ(stored("pending_coins"), 5) << game->seen();
        EXPECT_EQ(countOf(game->seen(), kToldOfNoRoom), 0u) << game->seen();
    } else {
        EXPECT_EQ(testsupport::readFile(copiedStore()), _saved) << "the last good copy, untouched";
        EXPECT_EQ(countOf(game->seen(), kToldOfNoRoom), 1u) << game->seen();
    }
}

INSTANTIATE_TEST_SUITE_P(FullFolders, ProgramFullDiskTest,
                         ::testing::Values(FullFolder{"Home", ""}, FullFolder{"Config", "/config"},
                                           FullFolder{"Data", "/data"}, FullFolder{"Cache", "/cache"},
                                           // Full where the driver writes, with room where a check
                                           // at launch would look (the cache folder).
                                           FullFolder{"DriverCache", "/cache/mesa_shader_cache"}),
                         [](const ::testing::TestParamInfo<FullFolder>& info) { return info.param.name; });

// The cache folder's disk has 40 MiB free at launch, more than any check
// there asks for, and is filled to the last byte once the first frame is
// drawn; the game goes on to the play screen, whose shaders are new, and
// ends well. The fill is made from inside the program's mount namespace.
TEST(ProgramFillingDiskTest, ACacheFolderFilledWhileTheGamePlaysEndsNothing) {
    if (!testsupport::fileExists(kProgram)) GTEST_SKIP() << "vantorel is not built";
    const std::string noNamespace =
        testsupport::whyNoMountNamespace("a memory file system mounted in a namespace of its own");
    if (!noNamespace.empty()) GTEST_SKIP() << noNamespace;
    FreshHome home("vantorel-filling-disk");
    ASSERT_TRUE(home.storeReturningPlayer());
    const std::string cache = home.path() + "/cache";
    ASSERT_EQ(::mkdir(cache.c_str(), 0700), 0);
    std::string run;
    for (const std::string& word : home.offscreenWords(kProgram, {"--frames", "1000", "--play-frames", "30"})) {
        run += "'" + word + "' ";
    }
    RunningProgram game({"unshare", "--mount", "sh", "-c",
                         "mount -t tmpfs -o size=40m tmpfs '" + cache + "' && cd / && " + run +
                             "& pid=$!; echo \"pid $pid\"; wait $pid; echo \"status $?\""});
    ASSERT_TRUE(game.waitForLine("pid ", kLineTimeout)) << game.seen();
    const std::string pid = std::to_string(std::stol(game.seen().substr(game.seen().find("pid ") + 4)));
    ASSERT_TRUE(game.waitForLine("vantorel: first frame after", kLineTimeout)) << game.seen();
    int status = -1;
    const std::string room = testsupport::runCommand(
        "nsenter --mount --target " + pid + " sh -c \"dd if=/dev/zero of='" + cache +
            "/fill' bs=4096 2>/dev/null; df --output=avail '" + cache + "' | tail -n 1 | tr -d ' '\"",
        &status);
    EXPECT_EQ(room, "0\n") << "the disk is full while the game plays";
    game.wait();
    EXPECT_NE(game.seen().find("vantorel: first play frame after"), std::string::npos) << game.seen();
    EXPECT_NE(game.seen().find("\nstatus 0\n"), std::string::npos) << game.seen();
}

}  // namespace
