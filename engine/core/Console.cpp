// Console: command table, forwarded log lines and the client socket helpers.
#include "core/Console.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <locale>
#include <random>
#include <sstream>

#include "core/Base64Utils.h"
#include "core/Configuration.h"
#include "core/Director.h"
#include "core/Node.h"
#include "core/Scheduler.h"
#include "core/StringUtils.h"
#include "kit/AtomicFile.h"
#include "nodes/Scene.h"
#include "platform/FileUtils.h"
#include "platform/GLView.h"
#include "renderer/TextureCache.h"

namespace mosaic {

namespace {

// sendText hands a long text to the socket in pieces of this size: 1200 bytes go out as 512, 512
// and 176.
constexpr size_t kSendPieceSize = 512;
// Size of the stack buffer in sendFormatted, terminator included, so a formatted reply is cut
// after 16385 characters. Text that may grow longer has to go through sendText.
constexpr size_t kFormattedBufferSize = 16386;
// How long a non-blocking client may keep its socket full before a send
// gives up on it.
constexpr int kSendWaitMilliseconds = 5000;

// The console engine log lines go to. The mutex is held across the hand-off
// so a console cannot be destroyed while a log line is being given to it.
std::mutex s_logConsoleMutex;
// Not owned. The console constructed last takes the place of an earlier one. When the registered
// console is destroyed this becomes null, and an older console still alive does not get the lines
// back.
Console* s_logConsole = nullptr;

// For clients whose sockets do not block: waits until a send can go on.
bool waitWritable(int fd) {
    // poll reports 0 on a timeout and may report an error event without POLLOUT. Both give false,
    // and the senders then give up.
    pollfd entry{fd, POLLOUT, 0};
    int rc;
    do {
        // A signal restarts the call with the full timeout, so the total wait can exceed
        // kSendWaitMilliseconds when signals keep arriving.
        rc = ::poll(&entry, 1, kSendWaitMilliseconds);
    } while (rc < 0 && errno == EINTR);
    return rc > 0 && (entry.revents & POLLOUT);
}

}  // namespace

// sendText refuses a buffer equal to this text, so the prompt has to be sent with sendPrompt.
const std::string Console::PROMPT = "> ";

// --- Commands ---

Console::Command::Command(const std::string& name, const std::string& help) : _name(name), _help(help) {}

Console::Command::Command(const std::string& name, const std::string& help, const Callback& callback)
    : _name(name), _help(help), _callback(callback) {}

// A command owns its subcommands through raw pointers, so a copy has to clone them. Sharing the
// pointers would make both destructors delete the same objects.
Console::Command::Command(const Command& other)
    : _name(other._name), _help(other._help), _callback(other._callback) {
    copySubCommands(other);
}

// Takes over the subcommand pointers without cloning them, so pointers obtained earlier from
// getSubCommand stay valid but now belong to the new command.
Console::Command::Command(Command&& other) noexcept
    : _name(std::move(other._name)),
      _help(std::move(other._help)),
      _callback(std::move(other._callback)),
      _subCommands(std::move(other._subCommands)) {
    // A moved-from map is valid but its content is unspecified. Clearing it makes sure that the
    // other command's destructor finds no pointer that now belongs to this one.
    other._subCommands.clear();
}

Console::Command& Console::Command::operator=(const Command& other) {
    // Without this test, assigning a command to itself would delete the subcommands and then try
    // to copy them.
    if (this == &other) return *this;
    _name = other._name;
    _help = other._help;
    _callback = other._callback;
    deleteSubCommands();
    copySubCommands(other);
    return *this;
}

Console::Command& Console::Command::operator=(Command&& other) noexcept {
    if (this == &other) return *this;
    _name = std::move(other._name);
    _help = std::move(other._help);
    _callback = std::move(other._callback);
    // The old subcommands have to be deleted before the map is overwritten, as the map holds plain
    // pointers and would drop them without freeing them.
    deleteSubCommands();
    _subCommands = std::move(other._subCommands);
    other._subCommands.clear();
    return *this;
}

Console::Command::~Command() { deleteSubCommands(); }

// Stores a clone, so later changes to the argument have no effect here. An existing subcommand of
// the same name is deleted first, which invalidates pointers that getSubCommand returned for it.
void Console::Command::addSubCommand(const Command& subCommand) {
    auto it = _subCommands.find(subCommand._name);
    if (it != _subCommands.end()) {
        delete it->second;
        _subCommands.erase(it);
    }
    _subCommands[subCommand._name] = new Command(subCommand);
}

// The result is null for an unknown name. Otherwise it is still owned by this command and lasts
// until that subcommand is replaced or this command is assigned to or destroyed.
const Console::Command* Console::Command::getSubCommand(const std::string& name) const {
    auto it = _subCommands.find(name);
    return it == _subCommands.end() ? nullptr : it->second;
}

// Expects an empty map: an entry already present under the same name would be overwritten and
// leak. The copy constructor calls this method again for every subcommand, so a whole tree of
// commands is cloned.
void Console::Command::copySubCommands(const Command& other) {
    _subCommands.max_load_factor(1.0f);
    for (const auto& entry : other._subCommands) _subCommands[entry.first] = new Command(*entry.second);
}

// Deleting a subcommand runs its destructor, which comes back here for its own children. The map
// is cleared afterwards because the assignment operators go on to fill it again.
void Console::Command::deleteSubCommands() {
    for (auto& entry : _subCommands) delete entry.second;
    _subCommands.clear();
}

// --- Console ---

Console::Console() {
    FD_ZERO(&_readSet);
    _commands.max_load_factor(1.0f);
    registerCommands();
    std::lock_guard<std::mutex> lock(s_logConsoleMutex);
    // Set last, after the command table is filled, because forwardLogLine can reach this console
    // from another thread as soon as the pointer is visible.
    s_logConsole = this;
}

// The order matters. The console is first withdrawn from log forwarding, then the listener thread
// is told to end and joined, and the command table is deleted last, when that thread can no longer
// be using it.
Console::~Console() {
    {
        std::lock_guard<std::mutex> lock(s_logConsoleMutex);
        // A console created later may have taken over the log lines. In that case its registration
        // must stay.
        if (s_logConsole == this) s_logConsole = nullptr;
    }
    if (_running) {
        _endThread = true;
        if (_listenerThread.joinable()) _listenerThread.join();
    }
    for (auto& entry : _commands) delete entry.second;
    _commands.clear();
}

void Console::addCommand(const Command& command) {
    // Cloned before the old entry is deleted, so the argument may even be a reference to the
    // command stored in the table. For the same reason the insertion below takes its key from the
    // copy and not from the argument.
    auto* copy = new Command(command);
    auto it = _commands.find(command.getName());
    if (it != _commands.end()) {
        delete it->second;
        _commands.erase(it);
    }
    _commands[copy->getName()] = copy;
}

// An unknown command name is ignored without a message, so the command has to be added before its
// subcommands are.
void Console::addSubCommand(const std::string& commandName, const Command& subCommand) {
    auto it = _commands.find(commandName);
    if (it != _commands.end()) it->second->addSubCommand(subCommand);
}

// Null for an unknown name. The table keeps ownership, and replacing the command through
// addCommand invalidates the pointer.
const Console::Command* Console::getCommand(const std::string& name) const {
    auto it = _commands.find(name);
    return it == _commands.end() ? nullptr : it->second;
}

void Console::log(const char* text) {
    // Lines arriving while forwarding is off are dropped, not kept for later. The switch is set by
    // the "debugmsg on" and "debugmsg off" commands.
    if (!_sendDebugStrings || !text) return;
    std::lock_guard<std::mutex> lock(_debugStringsMutex);
    _debugStrings.emplace_back(text);
}

// Returns a copy made under the lock, so the caller can walk through it while other threads go on
// logging. The stored lines are not removed.
std::vector<std::string> Console::getDebugStrings() const {
    std::lock_guard<std::mutex> lock(_debugStringsMutex);
    return _debugStrings;
}

// Takes s_logConsoleMutex and then, inside log, _debugStringsMutex. Code that needs both has to
// keep this order to avoid a deadlock. Without a registered console the line is dropped.
void Console::forwardLogLine(const char* line) {
    std::lock_guard<std::mutex> lock(s_logConsoleMutex);
    if (s_logConsole) s_logConsole->log(line);
}

// --- Client socket helpers ---

ssize_t Console::sendText(int fd, const void* buffer, size_t length, int flags) {
    // A text identical to the prompt is refused with a message on stderr, and the result 0 means
    // that nothing was sent. Only the exact text counts: a longer buffer that contains the prompt
    // goes through.
    if (length == PROMPT.size() && std::memcmp(buffer, PROMPT.data(), length) == 0) {
        std::fputs("bad parameter error: a buffer is the prompt string.\n", stderr);
        return 0;
    }
    const auto* bytes = static_cast<const char*>(buffer);
    ssize_t total = 0;
    for (size_t offset = 0; offset < length; offset += kSendPieceSize) {
        // The last piece is whatever remains. A length of 0 never enters the loop, and the method
        // returns 0.
        const size_t piece = length - offset < kSendPieceSize ? length - offset : kSendPieceSize;
        // A piece may go out in parts; the rest follows before the next
        // piece, so the client never sees holes.
        for (size_t sent = 0; sent < piece;) {
            // A client that went away must not kill the process with SIGPIPE.
            const ssize_t n = ::send(fd, bytes + offset + sent, piece - sent, flags | MSG_NOSIGNAL);
            // An interrupted call is repeated at once, and a full socket is repeated after
            // waitWritable reports room. A timeout there, or a different error, falls through to
            // the return below.
            if (n < 0 && (errno == EINTR || ((errno == EAGAIN || errno == EWOULDBLOCK) && waitWritable(fd)))) {
                continue;
            }
            // After a failure part-way the result is the number of bytes already sent, so a caller
            // that needs the whole text delivered must compare it with the length. -1 means that
            // not a single byte went out.
            if (n <= 0) return total > 0 ? total : -1;
            sent += static_cast<size_t>(n);
            total += n;
        }
    }
    return total;
}

void Console::sendPrompt(int fd) {
    // Calls send directly because sendText refuses the prompt. Short writes and full sockets are
    // handled as they are there, but a failure is not reported.
    for (size_t sent = 0; sent < PROMPT.size();) {
        const ssize_t n = ::send(fd, PROMPT.data() + sent, PROMPT.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && (errno == EINTR || ((errno == EAGAIN || errno == EWOULDBLOCK) && waitWritable(fd)))) continue;
        if (n <= 0) return;
        sent += static_cast<size_t>(n);
    }
}

void Console::sendFormatted(int fd, const char* format, ...) {
    char buffer[kFormattedBufferSize];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    if (n < 0) return;
    // vsnprintf returns the length the full text would have had, which can exceed the buffer. The
    // length is therefore measured on what was stored, so a cut text is not read past its end.
    sendText(fd, buffer, std::strlen(buffer), 0);
}

// The entries come in the hash table's order, not sorted. The whole list is gathered into one
// string and sent with sendText, so its length is not limited by the buffer of sendFormatted.
void Console::sendHelp(int fd, const CommandTable& commands, const char* title) {
    std::string text = title ? title : "";
    for (const auto& entry : commands) {
        const Command* command = entry.second;
        // An empty help text hides a command from the list. The subcommand of "resolution" that is
        // registered without one relies on this.
        if (command->getHelp().empty()) continue;
        text += '\t';
        text += command->getName();
        // Lines the help texts up on 8-column tab stops.
        const size_t length = command->getName().size();
        // The name starts at column 8 after the leading tab and the help is to start at column 32.
        // A name of 3 characters ends at column 11 and gets 3 tabs, one of 10 gets 2 and one of 20
        // gets 1. Names of 24 or more get none, so their help follows directly.
        const size_t tabs = length < 24 ? 3 - length / 8 : 0;
        text.append(tabs, '\t');
        text += command->getHelp();
        text += '\n';
    }
    sendText(fd, text.data(), text.size(), 0);
}

// Returns the number of bytes before the newline. The newline is stored too but not counted, and
// no terminator is added. With a count of 4, "ab\n" gives 2 with more at 0, while "abcd" gives 4
// with more at 1, as the line has not ended yet. An empty line gives 0, the same as a closed
// connection.
ssize_t Console::readLine(int fd, char* buffer, size_t count, char* more) {
    if (more) *more = 0;
    size_t stored = 0;
    while (stored < count) {
        char c = 0;
        // Reading one byte at a time leaves everything after the newline in the socket for the
        // next reader.
        const ssize_t rc = ::recv(fd, &c, 1, 0);
        if (rc == 1) {
            buffer[stored++] = c;
            if (c == '\n') return static_cast<ssize_t>(stored - 1);
        } else if (rc == 0) {
            return 0;  // peer closed, even after some bytes
        } else if (errno != EINTR) {
            return -1;
        }
        // An interrupted read is simply retried: no byte was lost.
    }
    if (more) *more = 1;
    return static_cast<ssize_t>(stored);
}

// Two delimiters in a row give an empty piece, a trailing delimiter gives none, and an empty text
// gives an empty list. "tap 1 2" has three pieces, but "tap  1 2" has four, so the touch commands
// turn it down.
std::vector<std::string> Console::splitText(const std::string& text, char delimiter) {
    std::vector<std::string> pieces;
    std::istringstream in(text);
    std::string piece;
    while (std::getline(in, piece, delimiter)) pieces.push_back(piece);
    return pieces;
}

bool Console::isFloatText(const std::string& text) {
    // Leading blanks are refused here, and trailing text by the check for the end of the stream
    // below: "1.5" passes, " 1.5" and "1.5x" do not.
    if (text.empty() || std::isspace(static_cast<unsigned char>(text[0]))) return false;
    std::istringstream in(text);
    // The classic locale fixes the decimal point as '.', whatever global locale the program has
    // set.
    in.imbue(std::locale::classic());
    float value = 0.0f;
    in >> std::noskipws >> value;
    return !in.fail() && in.eof();
}

// --- Command table ---

void Console::registerCommands() {
    // Wraps a member function as a command callback. The callback keeps this console's address, so
    // a command copied out of the table must not be run after the console is gone.
    auto bind = [this](void (Console::*method)(int, const std::string&)) {
        return [this, method](int fd, const std::string& args) { (this->*method)(fd, args); };
    };

    addCommand(Command("allocator", "Display allocator diagnostics for all allocators. Args: [-h | help | ]",
                       bind(&Console::commandAllocator)));
    addCommand(Command("config", "Print the Configuration object. Args: [-h | help | ]", bind(&Console::commandConfig)));

    // Built up as a local first: addCommand stores a clone, so subcommands added to the local
    // after that call would not reach the table. The other commands with subcommands follow the
    // same order.
    Command debugmsg("debugmsg", "Whether or not to forward the debug messages on the console. Args: [-h | help | on | off | ]",
                     bind(&Console::commandDebugMsg));
    // Both words share one handler, which tells them apart by the argument text it receives.
    debugmsg.addSubCommand(Command("on", "enable debug logging", bind(&Console::commandDebugMsgSubCommandOnOff)));
    debugmsg.addSubCommand(Command("off", "disable debug logging", bind(&Console::commandDebugMsgSubCommandOnOff)));
    addCommand(debugmsg);

    // Has no callback of its own, just subcommands, so code that runs commands must allow for an
    // empty callback here. "touch" is built the same way.
    Command director("director", "director commands, type -h or [director help] to list supported directives");
    director.addSubCommand(Command("pause",
                                   "pause all scheduled timers, the draw rate will be 4 FPS to reduce CPU consumption",
                                   bind(&Console::commandDirectorSubCommandPause)));
    director.addSubCommand(Command("resume", "resume all scheduled timers", bind(&Console::commandDirectorSubCommandResume)));
    director.addSubCommand(Command("stop", "Stops the animation. Nothing will be drawn.",
                                   bind(&Console::commandDirectorSubCommandStop)));
    director.addSubCommand(Command("start",
                                   "Restart the animation again, Call this function only if [director stop] was called earlier",
                                   bind(&Console::commandDirectorSubCommandStart)));
    director.addSubCommand(Command("end", "exit this app.", bind(&Console::commandDirectorSubCommandEnd)));
    addCommand(director);

    addCommand(Command("exit", "Close connection to the console. Args: [-h | help | ]", bind(&Console::commandExit)));

    Command fileutils("fileutils", "Flush or print the FileUtils info. Args: [-h | help | flush | ]",
                      bind(&Console::commandFileUtils));
    fileutils.addSubCommand(Command("flush", "Purges the file searching cache.", bind(&Console::commandFileUtilsSubCommandFlush)));
    addCommand(fileutils);

    Command fps("fps", "Turn on / off the FPS. Args: [-h | help | on | off | ]", bind(&Console::commandFps));
    fps.addSubCommand(Command("on", "Display the FPS on the bottom-left corner.", bind(&Console::commandFpsSubCommandOnOff)));
    fps.addSubCommand(Command("off", "Hide the FPS on the bottom-left corner.", bind(&Console::commandFpsSubCommandOnOff)));
    addCommand(fps);

    addCommand(Command("help", "Print this message. Args: [ ]", bind(&Console::commandHelp)));

    Command projection("projection", "Change or print the current projection. Args: [-h | help | 2d | 3d | ]",
                       bind(&Console::commandProjection));
    projection.addSubCommand(Command("2d", "sets a 2D projection (orthogonal projection).",
                                     bind(&Console::commandProjectionSubCommand2d)));
    projection.addSubCommand(Command("3d", "sets a 3D projection with a fovy=60, znear=0.5f and zfar=1500.",
                                     bind(&Console::commandProjectionSubCommand3d)));
    addCommand(projection);

    Command resolution("resolution",
                       "Change or print the window resolution. Args: [-h | help | width height resolution_policy | ]",
                       bind(&Console::commandResolution));
    resolution.addSubCommand(Command("", "", bind(&Console::commandResolutionSubCommandEmpty)));
    addCommand(resolution);

    addCommand(Command("scenegraph", "Print the scene graph", bind(&Console::commandSceneGraph)));

    Command texture("texture", "Flush or print the TextureCache info. Args: [-h | help | flush | ] ",
                    bind(&Console::commandTextures));
    texture.addSubCommand(Command("flush", "Purges the dictionary of loaded textures.",
                                  bind(&Console::commandTexturesSubCommandFlush)));
    addCommand(texture);

    Command touch("touch", "simulate touch event via console, type -h or [touch help] to list supported directives");
    touch.addSubCommand(Command("tap", "touch tap x y: simulate touch tap at (x,y).", bind(&Console::commandTouchSubCommandTap)));
    touch.addSubCommand(Command("swipe", "touch swipe x1 y1 x2 y2: simulate touch swipe from (x1,y1) to (x2,y2).",
                                bind(&Console::commandTouchSubCommandSwipe)));
    addCommand(touch);

    addCommand(Command("upload", "upload file. Args: [filename base64_encoded_data]", bind(&Console::commandUpload)));
    addCommand(Command("version", "print version string ", bind(&Console::commandVersion)));
}

// --- Commands ---

namespace {

// Changes of engine state run on the engine thread, at the end of its next
// scheduler tick.
void runOnEngine(const std::function<void()>& function) {
    // Without a scheduler the function is dropped, and with it any reply it would have sent. The
    // function runs after the command has returned, so it must capture by value and not by
    // reference.
    Scheduler* scheduler = Director::getInstance()->getScheduler();
    if (scheduler) scheduler->runOnEngineThread(function);
}

// May be null, so its callers test the result before using it.
GLView* glView() { return Director::getInstance()->getGLView(); }

// Prints a node before its children, with one dash per level: the root has none, a child "-", a
// grandchild "--". The result counts the node itself and everything below it, so a root with two
// children, one of which has a child, gives 4. It walks the live tree and has to run on the engine
// thread.
int printNodes(int fd, Node* node, int depth) {
    std::string line(static_cast<size_t>(depth), '-');
    line += " " + node->describe() + "\n";
    Console::sendText(fd, line.data(), line.size(), 0);
    int count = 1;
    for (Node* child : node->getChildren()) count += printNodes(fd, child, depth + 1);
    return count;
}

// Reads a touch's numbers: each must be a number, finite and near enough.
bool readCoordinates(const std::vector<std::string>& pieces, size_t first, float* out) {
    // Fills out from index 0 with the pieces from first onward and does not check its size. The
    // callers therefore compare the number of pieces before they call this.
    for (size_t i = first; i < pieces.size(); ++i) {
        if (!Console::isFloatText(pieces[i])) return false;
        const float value = std::strtof(pieces[i].c_str(), nullptr);
        // The bound also limits how many moves a swipe can queue, as it queues about one for each
        // pixel of distance. Infinite or NaN values would otherwise upset that loop.
        if (!std::isfinite(value) || std::fabs(value) > Console::kMaxTouchCoordinate) return false;
        out[i - first] = value;
    }
    return true;
}

// A fresh id per synthetic touch, without reseeding the C library's
// generator that the rest of the program may rely on.
std::intptr_t nextTouchId() {
    static std::minstd_rand generator(
        static_cast<unsigned>(std::chrono::system_clock::now().time_since_epoch().count()));
    // The mask keeps the id within 31 bits, so it is not negative even where intptr_t has 32 bits.
    return static_cast<std::intptr_t>(generator() & 0x7fffffff);
}

}  // namespace

void Console::commandAllocator(int fd, const std::string&) {
    sendFormatted(fd, "allocator diagnostics not available. MO_ENABLE_ALLOCATOR_DIAGNOSTICS must be set to 1 in moConfig\n");
}

void Console::commandConfig(int fd, const std::string&) {
    // The configuration belongs to the engine thread, so its text is built there. The prompt is
    // sent from the same function, because sent directly by the command it could reach the client
    // before the text.
    runOnEngine([fd] {
        // The text is passed as an argument and not as the format, so percent signs in it stay
        // harmless. It is subject to the length limit of sendFormatted.
        sendFormatted(fd, "%s", Configuration::getInstance()->getInfo().c_str());
        sendPrompt(fd);
    });
}

void Console::commandDebugMsg(int fd, const std::string&) {
    sendFormatted(fd, "Debug message is: %s\n", _sendDebugStrings ? "on" : "off");
}

// A text other than "on" turns forwarding off. The switch changes at once, without going through
// the engine thread.
void Console::commandDebugMsgSubCommandOnOff(int, const std::string& args) { _sendDebugStrings = args == "on"; }

// Like the other director subcommands, it just queues the call and sends no reply. The change
// takes effect when the engine thread gets to it, after this method has returned.
void Console::commandDirectorSubCommandPause(int, const std::string&) {
    runOnEngine([] { Director::getInstance()->pause(); });
}

void Console::commandDirectorSubCommandResume(int, const std::string&) {
    runOnEngine([] { Director::getInstance()->resume(); });
}

void Console::commandDirectorSubCommandStop(int, const std::string&) {
    runOnEngine([] { Director::getInstance()->stopFrameTimer(); });
}

void Console::commandDirectorSubCommandStart(int, const std::string&) {
    runOnEngine([] { Director::getInstance()->startFrameTimer(); });
}

void Console::commandDirectorSubCommandEnd(int, const std::string&) {
    runOnEngine([] { Director::getInstance()->requestEnd(); });
}

void Console::commandExit(int fd, const std::string&) {
    // FD_CLR on a descriptor outside 0 to FD_SETSIZE - 1 would write beyond the set. The
    // descriptor leaves the set and the client list before it is closed, since the system may give
    // the same number to a new connection straight afterwards.
    if (fd >= 0 && fd < FD_SETSIZE) FD_CLR(fd, &_readSet);
    _clientDescriptors.erase(std::remove(_clientDescriptors.begin(), _clientDescriptors.end(), fd),
                             _clientDescriptors.end());
    ::close(fd);
}

void Console::commandFileUtils(int fd, const std::string&) {
    runOnEngine([fd] {
        FileUtils* files = FileUtils::getInstance();
        if (!files) return;
        // Collected in a string and sent with sendText, because the path cache can easily outgrow
        // the buffer of sendFormatted.
        std::string text = "\nSearch Paths:\n";
        for (const std::string& path : files->getSearchPaths()) text += path + "\n";
        text += "\nResolution Order:\n";
        for (const std::string& directory : files->getResolutionDirectories()) text += directory + "\n";
        text += "\nWritable Path:\n" + files->getWritablePath() + "\n";
        text += "\nFull Path Cache:\n";
        for (const auto& entry : files->getFullPathCache()) text += entry.first + " -> " + entry.second + "\n";
        sendText(fd, text.data(), text.size(), 0);
        sendPrompt(fd);
    });
}

void Console::commandFileUtilsSubCommandFlush(int, const std::string&) {
    runOnEngine([] {
        if (FileUtils* files = FileUtils::getInstance()) files->clearPathCache();
    });
}

void Console::commandFps(int fd, const std::string&) {
    // Reads the director's present state directly, so an "fps on" that is still queued does not
    // show here yet.
    sendFormatted(fd, "FPS is: %s\n", Director::getInstance()->isDisplayStats() ? "on" : "off");
}

void Console::commandFpsSubCommandOnOff(int, const std::string& args) {
    // Evaluated before queuing: args is a reference that may no longer exist when the engine
    // thread runs the function.
    const bool on = args == "on";
    runOnEngine([on] { Director::getInstance()->setDisplayStats(on); });
}

void Console::commandHelp(int fd, const std::string&) { sendHelp(fd, _commands, "\nAvailable commands:\n"); }

void Console::commandProjection(int fd, const std::string&) {
    // Stays in place if the director reports a value that none of the cases covers.
    const char* name = "unknown";
    switch (Director::getInstance()->getProjection()) {
        case Director::Projection::TWO_D: name = "2d"; break;
        case Director::Projection::THREE_D: name = "3d"; break;
        case Director::Projection::CUSTOM: name = "custom"; break;
    }
    sendFormatted(fd, "Current projection: %s\n", name);
}

void Console::commandProjectionSubCommand2d(int, const std::string&) {
    runOnEngine([] { Director::getInstance()->setProjection(Director::Projection::TWO_D); });
}

void Console::commandProjectionSubCommand3d(int, const std::string&) {
    runOnEngine([] { Director::getInstance()->setProjection(Director::Projection::THREE_D); });
}

void Console::commandResolution(int fd, const std::string& args) {
    int width = 0;
    int height = 0;
    int policy = 0;
    char rest = 0;
    // The final %c catches trailing text: "960 640 1" converts three items and is accepted, "960
    // 640 1 x" converts four and "960 640" two, and both are refused. Blanks at the end do no
    // harm, because the space before %c skips them. The policy is checked against the enum's range
    // because it is cast to the enum later.
    if (std::sscanf(args.c_str(), "%d %d %d %c", &width, &height, &policy, &rest) != 3 || width <= 0 ||
        height <= 0 || policy < static_cast<int>(ResolutionPolicy::STRETCH) ||
        policy > static_cast<int>(ResolutionPolicy::FIXED_WIDTH)) {
        sendFormatted(fd, "resolution: invalid arguments.\n");
        return;
    }
    runOnEngine([width, height, policy] {
        if (GLView* view = glView()) {
            view->setDesignResolutionSize(static_cast<float>(width), static_cast<float>(height),
                                          static_cast<ResolutionPolicy>(policy));
        }
    });
}

void Console::commandResolutionSubCommandEmpty(int fd, const std::string&) {
    Director* director = Director::getInstance();
    const Size points = director->getWindowSize();
    const Size pixels = director->getWindowSizeInPixels();
    Size design;
    // What is reported when there is no view. The design size and the visible rectangle then keep
    // their default values as well.
    int policy = static_cast<int>(ResolutionPolicy::UNSET);
    Rect visible;
    if (GLView* view = glView()) {
        design = view->getDesignResolutionSize();
        policy = static_cast<int>(view->getResolutionPolicy());
        visible = view->getVisibleRect();
    }
    // Sizes are floats and the casts cut off the fraction, so 1365.5 is printed as 1365.
    sendFormatted(fd,
                  "Window Size:\n\t%d x %d (points)\n\t%d x %d (pixels)\n\t%d x %d (design resolution)\n"
                  "Resolution Policy: %d\nVisible Rect:\n\torigin: %d x %d\n\tsize: %d x %d\n",
                  static_cast<int>(points.width), static_cast<int>(points.height), static_cast<int>(pixels.width),
                  static_cast<int>(pixels.height), static_cast<int>(design.width), static_cast<int>(design.height),
                  policy, static_cast<int>(visible.origin.x), static_cast<int>(visible.origin.y),
                  static_cast<int>(visible.size.width), static_cast<int>(visible.size.height));
}

void Console::commandSceneGraph(int fd, const std::string&) {
    // The whole walk happens in one queued function, so the count matches the lines printed, and
    // the prompt follows the last of them. Without a running scene the total is 0.
    runOnEngine([fd] {
        sendText(fd, "\n", 1, 0);
        Scene* scene = Director::getInstance()->getRunningScene();
        const int total = scene ? printNodes(fd, scene, 0) : 0;
        sendFormatted(fd, "Total Nodes: %d\n", total);
        sendPrompt(fd);
    });
}

void Console::commandTextures(int fd, const std::string&) {
    runOnEngine([fd] {
        if (TextureCache* cache = Director::getInstance()->getTextureCache()) {
            sendFormatted(fd, "%s", cache->dumpDebugInfo().c_str());
        }
        // Outside the test for the cache, so the client gets its prompt back even when there is
        // nothing to print.
        sendPrompt(fd);
    });
}

void Console::commandTexturesSubCommandFlush(int, const std::string&) {
    runOnEngine([] {
        // Queued because the cache and its textures are in use on the engine thread, which may be
        // drawing with them at this moment.
        if (TextureCache* cache = Director::getInstance()->getTextureCache()) cache->removeAllTextures();
    });
}

void Console::commandTouchSubCommandTap(int fd, const std::string& args) {
    const std::vector<std::string> pieces = splitText(args, ' ');
    float point[2];
    // The first piece is the subcommand word itself, so "tap 100 50.5" has three pieces and the
    // numbers start at index 1. The count is tested first to keep readCoordinates within the two
    // elements of point.
    if (pieces.size() != 3 || !readCoordinates(pieces, 1, point)) {
        sendFormatted(fd, "touch: invalid arguments.\n");
        return;
    }
    _touchId = nextTouchId();
    // A local copy for the queued function, which then needs no access to the console and is not
    // affected by the next touch command changing _touchId.
    const std::intptr_t id = _touchId;
    const float x = point[0];
    const float y = point[1];
    runOnEngine([id, x, y] {
        GLView* view = glView();
        if (!view) return;
        std::intptr_t ids[1] = {id};
        float xs[1] = {x};
        float ys[1] = {y};
        // Begin and end are delivered in one function, so no other queued work can come between
        // them.
        view->handleTouchesBegin(1, ids, xs, ys);
        view->handleTouchesEnd(1, ids, xs, ys);
    });
}

void Console::commandTouchSubCommandSwipe(int fd, const std::string& args) {
    const std::vector<std::string> pieces = splitText(args, ' ');
    float points[4];
    // The subcommand word plus four numbers, which is what points has room for.
    if (pieces.size() != 5 || !readCoordinates(pieces, 1, points)) {
        sendFormatted(fd, "touch: invalid arguments.\n");
        return;
    }
    const float x1 = points[0], y1 = points[1], x2 = points[2], y2 = points[3];
    _touchId = nextTouchId();
    const std::intptr_t id = _touchId;
    enum Phase { Began, Moved, Ended };
    // Queues a single phase of the touch. All phases carry the same id, so the view sees one
    // finger moving, and the gesture depends on the engine running them in the order they were
    // queued.
    auto queue = [id](Phase phase, float x, float y) {
        runOnEngine([id, phase, x, y] {
            GLView* view = glView();
            if (!view) return;
            std::intptr_t ids[1] = {id};
            float xs[1] = {x};
            float ys[1] = {y};
            if (phase == Began) view->handleTouchesBegin(1, ids, xs, ys);
            if (phase == Moved) view->handleTouchesMove(1, ids, xs, ys);
            if (phase == Ended) view->handleTouchesEnd(1, ids, xs, ys);
        });
    };

    queue(Began, x1, y1);
    float dx = std::fabs(x1 - x2);
    float dy = std::fabs(y1 - y2);
    // A direction of 0 for equal coordinates keeps that axis still during the whole swipe.
    const float stepX = x1 < x2 ? 1.0f : (x1 > x2 ? -1.0f : 0.0f);
    const float stepY = y1 < y2 ? 1.0f : (y1 > y2 ? -1.0f : 0.0f);
    float x = x1;
    float y = y1;
    // One move per pixel along the longer side; the shorter side moves by
    // the ratio to the distance still to go.
    if (dx > dy) {
        // The loop stops with one pixel to go and leaves the last step to the end event: a swipe
        // from (0,0) to (3,0) moves to (1,0) and (2,0) and ends at (3,0). The divisor is above 1
        // throughout, and a swipe without any distance queues no moves.
        while (dx > 1) {
            x += stepX;
            y += stepY * dy / dx;
            queue(Moved, x, y);
            dx -= 1;
        }
    } else {
        while (dy > 1) {
            x += stepX * dx / dy;
            y += stepY;
            queue(Moved, x, y);
            dy -= 1;
        }
    }
    // Uses the requested end point itself and not the running position, so rounding in the steps
    // does not affect where the touch ends.
    queue(Ended, x2, y2);
}

// Ignores its argument text and reads the name and then the base64 data from the socket itself, so
// whoever runs it must have left both unread. The data is decoded in groups of four characters,
// gathered in pending, written to the temporary file and put in place by commit.
void Console::commandUpload(int fd, const std::string&) {
    // The name: up to the first blank, one plain file name.
    static const char kForbidden[] = ":/\\?%*<>\"|\r\n\t";
    char name[512] = {};
    size_t length = 0;
    bool invalid = false;
    // Stops at 511 bytes, which leaves the last element of the array as a terminator.
    while (length < sizeof(name) - 1) {
        char c = 0;
        const ssize_t n = ::recv(fd, &c, 1, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0 || c == ' ') break;
        // Control bytes (a NUL would cut the name short) count as forbidden too.
        if (std::strchr(kForbidden, c) || static_cast<unsigned char>(c) < 0x20 || c == 0x7f) invalid = true;
        // Forbidden bytes are stored and reading goes on, so that the rest of the name is taken
        // off the socket before the error is sent.
        name[length++] = c;
    }
    const std::string fileName(name, length);
    // "." and ".." would name the folder itself or leave it.
    if (invalid || fileName.empty() || fileName == "." || fileName == "..") {
        sendFormatted(fd, "upload: invalid file name!\n");
        return;
    }

    FileUtils* files = FileUtils::getInstance();
    // Asked for once and then kept in the member for later uploads.
    if (_writablePath.empty() && files) _writablePath = files->getWritablePath();
    const std::string path = files ? files->toNativePath(_writablePath + fileName) : _writablePath + fileName;

    // The data goes to a temporary file put in place at the end: an upload
    // cut short or too large leaves an older file of that name alone.
    kit::AtomicFile file(path, 0600);
    if (!file.isOpen()) {
        sendFormatted(fd, "can't create file!\n");
        return;
    }

    // Decoded groups are three bytes at most: they are gathered into larger
    // writes.
    std::vector<unsigned char> pending;
    // Room for 64 KiB, so the file is written in large blocks and the vector does not have to grow
    // while groups are added.
    pending.reserve(64 * 1024);
    size_t written = 0;
    bool failed = false;
    for (;;) {
        char group[4];
        char more = 0;
        // A full group returns 4 with more set. A newline sooner gives a smaller count and ends
        // the data, and the characters of that incomplete group are not decoded.
        if (readLine(fd, group, sizeof(group), &more) != 4 || !more) break;
        unsigned char decoded[4];
        unsigned int decodedLength = 0;
        base64Decode(reinterpret_cast<const unsigned char*>(group), 4, decoded, &decodedLength);
        if (decodedLength == 0) continue;
        // Tested before the group is added, and the limit itself is still allowed: with a limit of
        // 10 and 9 bytes so far, one more byte passes and three do not. The count includes bytes
        // still waiting in pending.
        if (written + decodedLength > _uploadSizeLimit) {
            sendFormatted(fd, "upload: file too large!\n");
            failed = true;
            break;
        }
        pending.insert(pending.end(), decoded, decoded + decodedLength);
        // Writes out as soon as another group might not fit. With a capacity of exactly 65536 and
        // groups of three bytes, that happens at 65535 bytes.
        if (pending.size() + 4 > pending.capacity()) {
            if (!file.write(pending.data(), pending.size())) {
                failed = true;
                break;
            }
            pending.clear();
        }
        written += decodedLength;
    }
    if (failed) return;  // the file discards the temporary
    // Writes what is left in pending, then puts the file in place. If the write fails, commit is
    // not attempted, and either failure is reported with the same message. Success sends no reply.
    if (!file.write(pending.data(), pending.size()) || !file.commit()) sendFormatted(fd, "can't create file!\n");
}

void Console::commandVersion(int fd, const std::string&) { sendFormatted(fd, "%s\n", mosaicVersion()); }

}  // namespace mosaic
