// The director's console commands, called through their handlers with one
// end of a socket pair as the client (the engine opens no port): the table
// and help, reports, engine-state changes run on the engine thread, touches
// reaching a recording GL view, and uploads into a temporary writable folder.
#include "core/Console.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/Scheduler.h"
#include "core/StringUtils.h"
#include "platform/FileUtils.h"
#include "support/DirectorTestSupport.h"
#include "support/FileTestSupport.h"

namespace mosaic {
namespace {

using testsupport::readFile;

// One touch point as the view received it. A test calls a command's handler, runs the scheduler so
// that queued work reaches the view, then compares the list of these records in order of arrival.
struct TouchRecord {
    std::string phase;
    std::intptr_t id;
    float x;
    float y;
};

// Records the touches the GL view is handed, instead of dispatching them.
class RecordingGLView : public testsupport::FakeGLView {
public:
    // The view is autoreleased, and the fixture keeps only a plain pointer to it after handing it
    // to the director.
    static RecordingGLView* create() {
        auto* view = new RecordingGLView();
        view->autorelease();
        return view;
    }

    void handleTouchesBegin(int num, intptr_t ids[], float xs[], float ys[]) override { record("began", num, ids, xs, ys); }
    void handleTouchesMove(int num, intptr_t ids[], float xs[], float ys[]) override { record("moved", num, ids, xs, ys); }
    void handleTouchesEnd(int num, intptr_t ids[], float xs[], float ys[]) override { record("ended", num, ids, xs, ys); }

    std::vector<TouchRecord> touches;

private:
    RecordingGLView() : FakeGLView(800.0f, 1280.0f) {}
    void record(const char* phase, int num, intptr_t ids[], float xs[], float ys[]) {
        // The three arrays run in parallel, so index i describes one touch; a count of zero
        // records nothing.
        for (int i = 0; i < num; ++i) touches.push_back({phase, ids[i], xs[i], ys[i]});
    }
};

// Stands in for a network client with a connected socket pair: handlers get the first descriptor
// and the test reads and writes the second. Everything runs on the test's own thread, so replies
// wait in the socket buffer until they are read, and work meant for the engine thread waits until
// pump is called.
class ConsoleCommandsTest : public testsupport::DirectorTest {
protected:
    void SetUp() override {
        DirectorTest::SetUp();
        glView = RecordingGLView::create();
        director->setGLView(glView);
        console = director->getConsole();
        ASSERT_NE(console, nullptr);
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
        // The test reads what is there, without waiting for more.
        ASSERT_EQ(fcntl(fds[1], F_SETFL, O_NONBLOCK), 0);
    }
    void TearDown() override {
        for (int fd : fds) {
            // A descriptor is -1 when setup failed before opening it or when the handler under
            // test has already closed it.
            if (fd >= 0) close(fd);
        }
        DirectorTest::TearDown();
    }

    // Calls the command's (or subcommand's) handler as a connection would.
    void run(const std::string& name, const std::string& sub, const std::string& args) {
        const Console::Command* command = console->getCommand(name);
        ASSERT_NE(command, nullptr) << name;
        // An empty name can itself be a registered subcommand, as it is for resolution, and then
        // that one is called. For other commands an empty name means the command's own handler.
        if (!sub.empty() || command->getSubCommands().count(sub)) {
            command = command->getSubCommand(sub);
            ASSERT_NE(command, nullptr) << name << " " << sub;
        }
        ASSERT_TRUE(static_cast<bool>(command->getCallback())) << name << " " << sub;
        // The arguments still begin with the subcommand's word, as in "tap 10 20", because the
        // handlers expect to skip it.
        command->getCallback()(fds[0], args);
    }
    // Always uses the command's own handler, even where an empty subcommand exists, so
    // "resolution" with arguments goes through here.
    void runCommand(const std::string& name, const std::string& args = "") {
        const Console::Command* command = console->getCommand(name);
        ASSERT_NE(command, nullptr);
        command->getCallback()(fds[0], args);
    }
    // Reading stops when nothing is waiting or the other end is closed. What is read is consumed,
    // so each call returns only the text written since the previous one.
    std::string output() {
        std::string text;
        char buffer[4096];
        ssize_t n;
        while ((n = recv(fds[1], buffer, sizeof(buffer), 0)) > 0) text.append(buffer, static_cast<size_t>(n));
        return text;
    }
    // Runs whatever the handlers queued for the engine thread. Before this call such changes must
    // not be visible.
    void pump() { director->getScheduler()->update(1.0f / 60.0f); }
    void clientSends(const std::string& text) {
        ASSERT_EQ(send(fds[1], text.data(), text.size(), 0), static_cast<ssize_t>(text.size()));
        // Closing only the sending direction lets the handler read up to an end of stream instead
        // of waiting for more, while its reply can still come back.
        shutdown(fds[1], SHUT_WR);
    }

    RecordingGLView* glView = nullptr;
    Console* console = nullptr;
    int fds[2] = {-1, -1};
};

TEST_F(ConsoleCommandsTest, TheTableHoldsEveryCommandWithItsHelpAndSubcommands) {
    const struct {
        const char* name;
        const char* help;
        std::vector<std::string> subcommands;
    } table[] = {
        {"allocator", "Display allocator diagnostics for all allocators. Args: [-h | help | ]", {}},
        {"config", "Print the Configuration object. Args: [-h | help | ]", {}},
        {"debugmsg", "Whether or not to forward the debug messages on the console. Args: [-h | help | on | off | ]",
         {"off", "on"}},
        {"director", "director commands, type -h or [director help] to list supported directives",
         {"end", "pause", "resume", "start", "stop"}},
        {"exit", "Close connection to the console. Args: [-h | help | ]", {}},
        {"fileutils", "Flush or print the FileUtils info. Args: [-h | help | flush | ]", {"flush"}},
        {"fps", "Turn on / off the FPS. Args: [-h | help | on | off | ]", {"off", "on"}},
        {"help", "Print this message. Args: [ ]", {}},
        {"projection", "Change or print the current projection. Args: [-h | help | 2d | 3d | ]", {"2d", "3d"}},
        {"resolution", "Change or print the window resolution. Args: [-h | help | width height resolution_policy | ]",
         {""}},
        {"scenegraph", "Print the scene graph", {}},
        {"texture", "Flush or print the TextureCache info. Args: [-h | help | flush | ] ", {"flush"}},
        {"touch", "simulate touch event via console, type -h or [touch help] to list supported directives",
         {"swipe", "tap"}},
        {"upload", "upload file. Args: [filename base64_encoded_data]", {}},
        {"version", "print version string ", {}},
    };
    // The loop below finds missing commands; this count finds extra ones that the table does not
    // know.
    EXPECT_EQ(console->getCommands().size(), 15u);
    for (const auto& row : table) {
        const Console::Command* command = console->getCommand(row.name);
        ASSERT_NE(command, nullptr) << row.name;
        EXPECT_EQ(command->getHelp(), row.help);
        std::vector<std::string> names;
        for (const auto& entry : command->getSubCommands()) names.push_back(entry.first);
        // Sorted because the test does not rely on the order in which subcommands are stored.
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, row.subcommands) << row.name;
        // These two only group subcommands and have no handler of their own, so calling them
        // directly is not possible.
        const bool grouping = std::string(row.name) == "director" || std::string(row.name) == "touch";
        EXPECT_EQ(static_cast<bool>(command->getCallback()), !grouping) << row.name;
    }
    EXPECT_EQ(console->getCommand("director")->getSubCommand("pause")->getHelp(),
              "pause all scheduled timers, the draw rate will be 4 FPS to reduce CPU consumption");
    EXPECT_EQ(console->getCommand("resolution")->getSubCommand("")->getHelp(), "");
}

TEST_F(ConsoleCommandsTest, HelpListsTheCommandsOnly) {
    runCommand("help");
    const std::string text = output();
    // Searching backwards from position 0 can match only at the start, so this is a prefix check.
    EXPECT_EQ(text.rfind("\nAvailable commands:\n", 0), 0u);
    EXPECT_NE(text.find("\tversion\t\t\tprint version string \n"), std::string::npos);
    EXPECT_NE(text.find("\tscenegraph\t\tPrint the scene graph\n"), std::string::npos);
    EXPECT_EQ(text.find("\ttap"), std::string::npos);
    // The heading contributes two newlines, one before and one after it, and each of the 15
    // commands one more. A listed subcommand would push the total past 17.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2 + 15);
}

TEST_F(ConsoleCommandsTest, FixedReports) {
    const struct {
        const char* command;
        std::string expected;
    } cases[] = {
        {"version", std::string(mosaicVersion()) + "\n"},
        {"allocator",
         "allocator diagnostics not available. MO_ENABLE_ALLOCATOR_DIAGNOSTICS must be set to 1 in moConfig\n"},
        {"fps", "FPS is: off\n"},
        {"debugmsg", "Debug message is: off\n"},
        {"projection", "Current projection: 3d\n"},
    };
    for (const auto& c : cases) {
        runCommand(c.command);
        // Reading empties the socket, so each comparison sees the reply of its own command only.
        EXPECT_EQ(output(), c.expected) << c.command;
    }
}

TEST_F(ConsoleCommandsTest, StateChangesWaitForTheEngineThread) {
    run("fps", "on", "on");
    run("projection", "2d", "2d");
    run("director", "pause", "pause");
    // The handlers have returned, but they only queued the changes; nothing may touch the director
    // from a console connection.
    EXPECT_FALSE(director->isDisplayStats());
    EXPECT_FALSE(director->isPaused());
    pump();
    EXPECT_TRUE(director->isDisplayStats());
    EXPECT_TRUE(director->isPaused());
    EXPECT_EQ(director->getProjection(), Director::Projection::TWO_D);
    // Reports are answered at once, so no scheduler step is needed before reading them.
    runCommand("fps");
    runCommand("projection");
    EXPECT_EQ(output(), "FPS is: on\nCurrent projection: 2d\n");

    // Anything but "on" is off.
    run("fps", "off", "yes");
    run("director", "resume", "resume");
    pump();
    EXPECT_FALSE(director->isDisplayStats());
    EXPECT_FALSE(director->isPaused());
}

TEST_F(ConsoleCommandsTest, DebugForwardingFollowsTheSubcommand) {
    run("debugmsg", "on", "on");
    // Unlike the director's settings, this flag belongs to the console and changes at once without
    // a scheduler step.
    EXPECT_TRUE(console->isDebugForwarding());
    runCommand("debugmsg");
    EXPECT_EQ(output(), "Debug message is: on\n");
    run("debugmsg", "off", "off");
    EXPECT_FALSE(console->isDebugForwarding());
}

TEST_F(ConsoleCommandsTest, ResolutionChangesTheDesignSizeOrRefusesBadArguments) {
    // The arguments are width, height and policy number, with 0 selecting the stretch policy.
    runCommand("resolution", "640 960 0");
    pump();
    EXPECT_EQ(glView->getDesignResolutionSize().width, 640.0f);
    EXPECT_EQ(glView->getDesignResolutionSize().height, 960.0f);
    EXPECT_EQ(glView->getResolutionPolicy(), ResolutionPolicy::STRETCH);

    // In turn: too few values, not numbers, a policy that does not exist, a negative width, and
    // trailing text.
    for (const char* bad : {"640 960", "a b c", "640 960 9", "-1 960 1", "640 960 1 extra"}) {
        runCommand("resolution", bad);
        EXPECT_EQ(output(), "resolution: invalid arguments.\n") << bad;
    }
    // If a refused command had queued a change anyway, this step would apply it and the width
    // below would differ.
    pump();
    EXPECT_EQ(glView->getDesignResolutionSize().width, 640.0f);

    // The empty subcommand prints the report, whereas the command's own handler sets the size.
    run("resolution", "", "");
    const std::string report = output();
    EXPECT_EQ(report.rfind("Window Size:\n\t", 0), 0u) << report;
    EXPECT_NE(report.find("\t640 x 960 (design resolution)\nResolution Policy: 0\n"), std::string::npos) << report;
}

TEST_F(ConsoleCommandsTest, SceneGraphReportCountsTheNodesOfTheRunningScene) {
    Scene* scene = Scene::create();
    Node* child = Node::create();
    child->addChild(Node::create());
    scene->addChild(child);
    director->startWithScene(scene);
    // A frame is run first so that the scene handed to the director is the running one when the
    // report is built.
    director->runFrameWithDelta(1.0f / 60.0f);

    runCommand("scenegraph");
    // The tree is walked on the engine thread, so there is no reply until the scheduler runs.
    EXPECT_EQ(output(), "");
    pump();
    const std::string report = output();
    // The scene, its default camera, the child and the grandchild.
    EXPECT_NE(report.find("Total Nodes: 4\n"), std::string::npos) << report;
    EXPECT_NE(report.find("\n <Scene | tag = "), std::string::npos) << report;
    // The scene's own line starts with a plain space, while nested nodes are marked with leading
    // dashes.
    EXPECT_NE(report.find("\n-- "), std::string::npos) << report;
    // The report arrives after the handler has returned, so it ends with a fresh prompt of its
    // own.
    EXPECT_EQ(report.substr(report.size() - 2), "> ");
}

TEST_F(ConsoleCommandsTest, TapReachesTheGLViewAsOneTouchOnTheEngineThread) {
    run("touch", "tap", "tap 10 20");
    EXPECT_TRUE(glView->touches.empty());
    pump();
    // Both phases arrive within a single scheduler step and at the same point, with no move
    // between them.
    ASSERT_EQ(glView->touches.size(), 2u);
    EXPECT_EQ(glView->touches[0].phase, "began");
    EXPECT_EQ(glView->touches[1].phase, "ended");
    for (const TouchRecord& touch : glView->touches) {
        // Both phases must carry the same id, or the release would not belong to the press.
        EXPECT_EQ(touch.id, console->_touchId);
        EXPECT_EQ(touch.x, 10.0f);
        EXPECT_EQ(touch.y, 20.0f);
    }
    // A successful touch command sends no reply.
    EXPECT_EQ(output(), "");
}

TEST_F(ConsoleCommandsTest, SwipeMovesOnePixelAtATimeAlongTheLongerSide) {
    // Only the points strictly between the ends are moves: a swipe of length 5 gives 4, and one of
    // length 0 gives none. In the last case y advances by 1 while x advances by 2/4, 2/3 and 2/2,
    // the shorter side divided by the distance still left along the longer one. The expected x
    // values are therefore 0.5, about 1.17 and about 2.17.
    const struct {
        const char* args;
        std::vector<std::pair<float, float>> moves;
    } cases[] = {
        {"swipe 0 0 5 0", {{1, 0}, {2, 0}, {3, 0}, {4, 0}}},
        {"swipe 5 0 0 0", {{4, 0}, {3, 0}, {2, 0}, {1, 0}}},
        {"swipe 0 0 0 0", {}},
        {"swipe 0 0 0 3", {{0, 1}, {0, 2}}},
        {"swipe 0 0 2 4", {{0.5f, 1}, {0.5f + 2.0f / 3.0f, 2}, {0.5f + 2.0f / 3.0f + 1.0f, 3}}},
    };
    for (const auto& c : cases) {
        glView->touches.clear();
        run("touch", "swipe", c.args);
        pump();
        const auto& touches = glView->touches;
        // The two extra records are the began and ended touches, which are present even when there
        // are no moves.
        ASSERT_EQ(touches.size(), c.moves.size() + 2) << c.args;
        // Piece 0 is the word "swipe", pieces 1 and 2 are the start and pieces 3 and 4 the end.
        const auto numbers = Console::splitText(c.args, ' ');
        EXPECT_EQ(touches.front().phase, "began");
        EXPECT_EQ(touches.front().x, std::stof(numbers[1]));
        EXPECT_EQ(touches.back().phase, "ended");
        EXPECT_EQ(touches.back().x, std::stof(numbers[3]));
        EXPECT_EQ(touches.back().y, std::stof(numbers[4]));
        for (size_t i = 0; i < c.moves.size(); ++i) {
            // Shifted by one because the first record is the began touch.
            EXPECT_EQ(touches[i + 1].phase, "moved");
            EXPECT_FLOAT_EQ(touches[i + 1].x, c.moves[i].first) << c.args << " move " << i;
            EXPECT_FLOAT_EQ(touches[i + 1].y, c.moves[i].second) << c.args << " move " << i;
        }
        for (const TouchRecord& touch : touches) EXPECT_EQ(touch.id, touches.front().id);
    }
}

TEST_F(ConsoleCommandsTest, MalformedOrOutlandishTouchesAreRefused) {
    // The double space in one case yields an empty piece where a number should be. Words such as
    // nan and inf parse as floats, so they need a check of their own, and 1e9 is finite but would
    // ask for about a billion moves.
    const struct {
        const char* sub;
        const char* args;
    } cases[] = {
        {"tap", "tap 10"},          {"tap", "tap a b"},          {"tap", "tap 10 20 30"},
        {"tap", "tap  10 20"},      {"tap", "tap nan 1"},        {"tap", "tap inf 1"},
        {"tap", "tap 1e30 0"},      {"swipe", "swipe 0 0 5"},    {"swipe", "swipe 0 0 1e9 0"},
        {"swipe", "swipe 0 -inf 0 0"}, {"swipe", "swipe 0 0 x 0"},
    };
    for (const auto& c : cases) {
        run("touch", c.sub, c.args);
        EXPECT_EQ(output(), "touch: invalid arguments.\n") << c.args;
    }
    pump();
    // The scheduler has run, so an empty list shows that the refused commands queued nothing.
    EXPECT_TRUE(glView->touches.empty());
}

TEST_F(ConsoleCommandsTest, ExitClosesTheClient) {
    runCommand("exit");
    char byte;
    // Zero means the other end was closed. Were it still open, this non-blocking read would return
    // -1 instead.
    EXPECT_EQ(recv(fds[1], &byte, 1, 0), 0);
    // The handler closed this descriptor already. Closing the number again in teardown could hit
    // an unrelated file that has since been given it.
    fds[0] = -1;
}

// Gives each upload test a temporary tree in which the writable folder sits one level below the
// top. A file written through "../" would then land in the top folder, where the test can see it.
class ConsoleUploadTest : public ConsoleCommandsTest {
protected:
    void SetUp() override {
        ConsoleCommandsTest::SetUp();
        // mkdtemp replaces the X characters in place, so this has to be a modifiable array and not
        // a pointer to a literal.
        char pattern[] = "/tmp/console-upload-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        top = std::string(pattern) + "/";
        writable = top + "writable/";
        ASSERT_EQ(mkdir(writable.c_str(), 0700), 0);
        FileUtils::getInstance()->setWritablePath(writable);
    }
    void TearDown() override {
        // FileUtils is a shared instance, so its path is changed back before the folder it points
        // to is deleted.
        FileUtils::getInstance()->setWritablePath("");
        ASSERT_EQ(std::system(("rm -rf '" + top + "'").c_str()), 0);
        ConsoleCommandsTest::TearDown();
    }
    // The result file is created in the top folder before ls starts, so listing the top folder
    // also shows "listing" itself. The -A option includes hidden names, so leftover temporary
    // files would be noticed as well.
    std::vector<std::string> listing(const std::string& folder) {
        std::vector<std::string> names;
        std::string command = "ls -A '" + folder + "' > '" + top + "listing'";
        EXPECT_EQ(std::system(command.c_str()), 0);
        std::istringstream in(readFile(top + "listing"));
        std::string name;
        while (std::getline(in, name)) names.push_back(name);
        return names;
    }

    std::string top;
    std::string writable;
};

TEST_F(ConsoleUploadTest, WritesTheDecodedDataIntoTheWritableFolder) {
    // The upload handler reads the name and the data from the socket, not from its arguments, so
    // the text has to be waiting there before the call.
    clientSends("hello.txt aGVsbG8gd29ybGQ=\n");
    runCommand("upload", "hello.txt aGVsbG8gd29ybGQ=");
    EXPECT_EQ(readFile(writable + "hello.txt"), "hello world");
    // The finished file is the only one, so no partial or temporary file stays beside it.
    EXPECT_EQ(listing(writable), std::vector<std::string>{"hello.txt"});
    EXPECT_EQ(output(), "");
}

TEST_F(ConsoleUploadTest, NamesThatLeaveTheFolderAreRefusedBeforeAnythingIsCreated) {
    const char* names[] = {"../evil", "a/b", "..", ".", "x\\y", "c:d", "", "tab\there", "per%cent", "q?"};
    for (const char* name : names) {
        // A new pair is used for each name because shutting down the sending side is permanent,
        // and a refused upload may leave unread data behind.
        int pair[2];
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
        const std::string input = std::string(name) + " ZXZpbA==\n";
        ASSERT_EQ(send(pair[1], input.data(), input.size(), 0), static_cast<ssize_t>(input.size()));
        shutdown(pair[1], SHUT_WR);
        console->getCommand("upload")->getCallback()(pair[0], "");
        char reply[64] = {};
        // If no reply came, this returns -1 at once and the comparison fails on an empty string
        // instead of the test hanging.
        const ssize_t n = recv(pair[1], reply, sizeof(reply) - 1, MSG_DONTWAIT);
        EXPECT_EQ(std::string(reply, n > 0 ? static_cast<size_t>(n) : 0), "upload: invalid file name!\n") << name;
        close(pair[0]);
        close(pair[1]);
    }
    EXPECT_TRUE(listing(writable).empty());
    // Nothing was created one level up either; "listing" is the helper's own result file.
    EXPECT_EQ(listing(top), (std::vector<std::string>{"listing", "writable"}));
}

TEST_F(ConsoleUploadTest, AnUploadOverTheLimitIsDroppedAndKeepsTheOlderFile) {
    { std::ofstream(writable + "big.bin") << "older"; }
    // Half of the twelve bytes sent below, so the limit is passed partway through the data.
    console->setUploadSizeLimit(6);
    clientSends("big.bin MTIzNDU2Nzg5MDEy\n");  // twelve bytes
    runCommand("upload");
    EXPECT_EQ(output(), "upload: file too large!\n");
    // The older content survives, so the existing file must not be emptied before the whole upload
    // has been accepted.
    EXPECT_EQ(readFile(writable + "big.bin"), "older");
    EXPECT_EQ(listing(writable), std::vector<std::string>{"big.bin"});
}

TEST_F(ConsoleUploadTest, AnIncompleteLastGroupIsDropped) {
    // Base64 turns four characters into three bytes: "YWJj" is "abc", and the two characters "ZA"
    // left over are dropped instead of being decoded. There is no closing newline, so the end of
    // the stream ends the data.
    clientSends("part.bin YWJjZA");
    runCommand("upload");
    EXPECT_EQ(readFile(writable + "part.bin"), "abc");
}

}  // namespace
}  // namespace mosaic
