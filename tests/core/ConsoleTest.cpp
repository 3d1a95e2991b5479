// The debug console's command table, log forwarding and socket helpers.
#include "core/Console.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "core/Log.h"

namespace mosaic {
namespace {

// Both ends of a local socket pair, closed at the end of the test.
struct SocketPair {
    // Both slots start at -1 so that the destructor skips an end that was not opened or that
    // closePeer has already closed.
    int fds[2] = {-1, -1};
    explicit SocketPair(int type = SOCK_STREAM) { EXPECT_EQ(socketpair(AF_UNIX, type, 0, fds), 0); }
    ~SocketPair() {
        for (int fd : fds) {
            if (fd >= 0) close(fd);
        }
    }
    // The slot goes back to -1 after the close. Otherwise the destructor would close the same
    // number a second time, and by then it could belong to another open file.
    void closePeer() {
        close(fds[1]);
        fds[1] = -1;
    }
    // Writing is shut down first because recv on the other end would otherwise block once the
    // queued bytes are used up. After this call nothing more can be sent from fds[0].
    std::string readAll() {
        shutdownWriter();
        std::string text;
        char buffer[4096];
        ssize_t n;
        while ((n = recv(fds[1], buffer, sizeof(buffer), 0)) > 0) text.append(buffer, static_cast<size_t>(n));
        return text;
    }
    void shutdownWriter() { shutdown(fds[0], SHUT_WR); }
};

Console::Command command(const std::string& name, const std::string& help) { return Console::Command(name, help); }

TEST(Console, StartsIdleWithSeparatorAndForwardingOff) {
    Console console;
    EXPECT_EQ(console.getCommandSeparator(), '|');
    EXPECT_FALSE(console.isDebugForwarding());
    console.setCommandSeparator(';');
    EXPECT_EQ(console.getCommandSeparator(), ';');
}

TEST(Console, AddCommandReplacesAnExistingCommand) {
    Console console;
    // The count before the adds must equal the count after them, so the test relies on a fresh
    // console already holding "version".
    const size_t registered = console.getCommands().size();
    console.addCommand(command("version", "old help"));
    // The subcommand hangs on the old entry. Finding none after the next add shows that a command
    // is replaced whole and not merged.
    console.addSubCommand("version", command("sub", "a subcommand"));
    console.addCommand(command("version", "new help"));
    ASSERT_NE(console.getCommand("version"), nullptr);
    EXPECT_EQ(console.getCommand("version")->getHelp(), "new help");
    EXPECT_TRUE(console.getCommand("version")->getSubCommands().empty());
    EXPECT_EQ(console.getCommands().size(), registered);
}

TEST(Console, AddSubCommandForMissingCommandChangesNothing) {
    Console console;
    const size_t registered = console.getCommands().size();
    console.addCommand(command("fps", "fps help"));
    console.addSubCommand("nosuch", command("on", "x"));
    EXPECT_EQ(console.getCommands().size(), registered);
    EXPECT_EQ(console.getCommand("nosuch"), nullptr);
    // Subcommands follow the same rule as commands: a second one of the same name takes the place
    // of the first, so the list stays at one entry.
    console.addSubCommand("fps", command("on", "first"));
    console.addSubCommand("fps", command("on", "second"));
    const Console::Command* fps = console.getCommand("fps");
    ASSERT_NE(fps, nullptr);
    ASSERT_EQ(fps->getSubCommands().size(), 1u);
    EXPECT_EQ(fps->getSubCommand("on")->getHelp(), "second");
}

TEST(Console, CommandCopiesOwnTheirSubCommands) {
    Console::Command original("director", "help");
    original.addSubCommand(command("pause", "p"));
    Console::Command copy(original);
    // The original changes after the copy was made. The copy still answers "p" and its pointer
    // differs, so subcommands are copied deeply.
    original.addSubCommand(command("pause", "changed"));
    EXPECT_EQ(copy.getSubCommand("pause")->getHelp(), "p");
    EXPECT_NE(copy.getSubCommand("pause"), original.getSubCommand("pause"));
    Console::Command assigned("x", "y");
    // The target gets a subcommand of its own first, so the assignment has to drop "z" as well as
    // bring in "pause".
    assigned.addSubCommand(command("z", "z"));
    assigned = copy;
    EXPECT_EQ(assigned.getSubCommand("z"), nullptr);
    EXPECT_EQ(assigned.getSubCommand("pause")->getHelp(), "p");
}

TEST(Console, CallbackReceivesDescriptorAndArguments) {
    int seenFd = -1;
    std::string seenArgs;
    Console console;
    // The callback writes to locals by reference; they are declared before the console and so
    // outlive it.
    console.addCommand(Console::Command("echo", "echo", [&](int fd, const std::string& args) {
        seenFd = fd;
        seenArgs = args;
    }));
    // The 5 is a plain number handed through to the callback, so no descriptor has to be open.
    console.getCommand("echo")->getCallback()(5, "on");
    EXPECT_EQ(seenFd, 5);
    EXPECT_EQ(seenArgs, "on");
}

TEST(Console, LogQueuesLinesOnlyWhenForwarding) {
    Console console;
    // A line logged while forwarding is off is dropped, not held back: the queue contains just
    // "kept" later on.
    console.log("ignored");
    EXPECT_TRUE(console.getDebugStrings().empty());
    console.setDebugForwarding(true);
    console.log("kept");
    EXPECT_EQ(console.getDebugStrings(), std::vector<std::string>{"kept"});
}

TEST(Console, EngineLogReachesTheLiveConsole) {
    testing::internal::CaptureStdout();
    {
        // The inner block ends the console's life before "after" is logged. The free log function
        // reaches the console without being given it.
        Console console;
        console.setDebugForwarding(true);
        log("value %d", 7);
        // The newline comes from the free log function; a line passed straight to Console::log is
        // queued as it stands.
        EXPECT_EQ(console.getDebugStrings(), std::vector<std::string>{"value 7\n"});
    }
    // With no console alive the line only goes to standard output.
    log("after");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "value 7\nafter\n");
}

TEST(Console, SendTextSendsPiecesOf512Bytes) {
    // A SOCK_SEQPACKET socket keeps message boundaries, so one recv returns one send. A stream
    // socket could join the pieces and hide their sizes: 1300 = 512 + 512 + 276.
    SocketPair pair(SOCK_SEQPACKET);
    const std::string text(1300, 'a');
    EXPECT_EQ(Console::sendText(pair.fds[0], text.data(), text.size(), 0), 1300);
    std::vector<ssize_t> pieces;
    char buffer[2048];
    for (int i = 0; i < 3; ++i) pieces.push_back(recv(pair.fds[1], buffer, sizeof(buffer), 0));
    EXPECT_EQ(pieces, (std::vector<ssize_t>{512, 512, 276}));
}

TEST(Console, SendTextDeliversEveryByteThroughAFullNonBlockingSocket) {
    SocketPair pair;
    // With a small send buffer and O_NONBLOCK, 300000 bytes cannot go out at once. sendText has to
    // carry on after partial and refused sends instead of giving up.
    int small = 4096;
    ASSERT_EQ(setsockopt(pair.fds[0], SOL_SOCKET, SO_SNDBUF, &small, sizeof(small)), 0);
    ASSERT_EQ(fcntl(pair.fds[0], F_SETFL, O_NONBLOCK), 0);
    std::string text(300000, '\0');
    // The letters repeat after 23 bytes, which does not divide 512, so a lost, doubled or swapped
    // piece would shift the pattern and show in the comparison.
    for (size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char>('a' + i % 23);
    std::string received;
    // The reader drains the socket while sendText is still writing. It fills the string by
    // reference, so that string may be read only after the join.
    std::thread reader([&] {
        char buffer[1000];
        ssize_t n;
        while ((n = recv(pair.fds[1], buffer, sizeof(buffer), 0)) > 0) received.append(buffer, static_cast<size_t>(n));
    });
    EXPECT_EQ(Console::sendText(pair.fds[0], text.data(), text.size(), 0), static_cast<ssize_t>(text.size()));
    // The end of stream makes recv return 0 and ends the reader's loop; without it the join would
    // wait forever.
    pair.shutdownWriter();
    reader.join();
    EXPECT_EQ(received, text);
}

TEST(Console, SendTextRefusesThePromptBuffer) {
    SocketPair pair;
    testing::internal::CaptureStderr();
    // A refusal returns 0 and writes to stderr, which tells it apart from a failed send, where the
    // result is negative.
    EXPECT_EQ(Console::sendText(pair.fds[0], "> ", 2, 0), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "bad parameter error: a buffer is the prompt string.\n");
    // The same bytes inside a longer buffer are sent.
    EXPECT_EQ(Console::sendText(pair.fds[0], "> x", 3, 0), 3);
}

TEST(Console, SendTextToAClosedPeerDoesNotKillTheProcess) {
    SocketPair pair;
    // Writing to a stream whose peer has gone raises SIGPIPE by default, which ends the process.
    // Here the failure has to come back as a negative result.
    pair.closePeer();
    EXPECT_LT(Console::sendText(pair.fds[0], "hello", 5, 0), 0);
}

TEST(Console, SendFormattedCutsVeryLongText) {
    SocketPair pair;
    const std::string longText(20000, 'b');
    // Nobody reads until sendFormatted returns, so the cut text has to fit into the socket's own
    // buffers or this call would block.
    Console::sendFormatted(pair.fds[0], "%s", longText.c_str());
    EXPECT_EQ(pair.readAll().size(), 16385u);
}

TEST(Console, SendHelpListsCommandsWithHelpAligned) {
    Console::CommandTable table;
    Console::Command a("fps", "Turn on / off the FPS.");
    Console::Command b("director", "director commands");
    Console::Command c("resolution", "");
    // With tab stops of 8 the help starts at column 32: "fps" ends at 11 and needs three tabs,
    // "director" ends at 16 and needs two. This name has 28 letters and ends at 36, past that
    // column, so it gets none.
    Console::Command d("averyveryverylongcommandname", "long");
    table[a.getName()] = &a;
    table[b.getName()] = &b;
    table[c.getName()] = &c;
    table[d.getName()] = &d;
    SocketPair pair;
    Console::sendHelp(pair.fds[0], table, "\nAvailable commands:\n");
    const std::string text = pair.readAll();
    // rfind with position 0 asks whether the text begins with the title.
    EXPECT_EQ(text.rfind("\nAvailable commands:\n", 0), 0u);
    EXPECT_NE(text.find("\tfps\t\t\tTurn on / off the FPS.\n"), std::string::npos);
    EXPECT_NE(text.find("\tdirector\t\tdirector commands\n"), std::string::npos);
    EXPECT_NE(text.find("\taveryveryverylongcommandnamelong\n"), std::string::npos);
    EXPECT_EQ(text.find("resolution"), std::string::npos);
}

TEST(Console, ReadLineStopsAtNewlineOrCount) {
    SocketPair pair;
    const char input[] = "tap 1 2\nabcdefgh";
    ASSERT_EQ(send(pair.fds[1], input, sizeof(input) - 1, 0), static_cast<ssize_t>(sizeof(input) - 1));
    char buffer[16] = {};
    // The 7 is neither of the two values checked below, so a 0 or a 1 proves that readLine wrote
    // the flag.
    char more = 7;
    // The result leaves the newline out although it is stored: 7 for "tap 1 2", with the newline
    // as the eighth byte in the buffer.
    EXPECT_EQ(Console::readLine(pair.fds[0], buffer, sizeof(buffer), &more), 7);
    EXPECT_EQ(std::string(buffer, 8), "tap 1 2\n");
    EXPECT_EQ(more, 0);
    // The count runs out before a newline, so the flag becomes 1 and "efgh" stays in the socket
    // for the next call.
    EXPECT_EQ(Console::readLine(pair.fds[0], buffer, 4, &more), 4);
    EXPECT_EQ(std::string(buffer, 4), "abcd");
    EXPECT_EQ(more, 1);
    pair.closePeer();
    // The peer closed: 0 even though bytes were read.
    EXPECT_EQ(Console::readLine(pair.fds[0], buffer, sizeof(buffer), &more), 0);
}

TEST(Console, ReadLineOnABadDescriptorFails) {
    char buffer[4];
    char more = 0;
    EXPECT_EQ(Console::readLine(-1, buffer, sizeof(buffer), &more), -1);
}

// Empty pieces are kept between separators and before a leading one, but a separator at the end
// adds none: "a b " gives two pieces, " a" gives an empty one and "a".
TEST(Console, SplitText) {
    const struct {
        const char* text;
        std::vector<std::string> pieces;
    } cases[] = {
        {"tap 10 20", {"tap", "10", "20"}},
        {"a  b", {"a", "", "b"}},
        {"a b ", {"a", "b"}},
        {"", {}},
        {" a", {"", "a"}},
    };
    for (const auto& c : cases) EXPECT_EQ(Console::splitText(c.text, ' '), c.pieces) << c.text;
}

// The whole text has to be the number. A sign, a leading point and an exponent pass; blanks on
// either side, trailing letters and an empty text do not.
TEST(Console, IsFloatText) {
    const struct {
        const char* text;
        bool isFloat;
    } cases[] = {
        {"10", true},   {"-2.5", true}, {"1e3", true}, {".5", true},  {" 1", false},
        {"1 ", false},  {"1x", false},  {"", false},   {"x", false},  {"1.2.3", false},
    };
    for (const auto& c : cases) EXPECT_EQ(Console::isFloatText(c.text), c.isFloat) << c.text;
}

}  // namespace
}  // namespace mosaic
