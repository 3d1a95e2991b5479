// Console: command table, forwarded log lines and the client socket helpers.
#include "core/Console.h"

#include <sys/socket.h>

#include <cctype>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <locale>
#include <sstream>

namespace mosaic {

namespace {

constexpr size_t kSendPieceSize = 512;
constexpr size_t kFormattedBufferSize = 16386;

// The console engine log lines go to. The mutex is held across the hand-off
// so a console cannot be destroyed while a log line is being given to it.
std::mutex s_logConsoleMutex;
Console* s_logConsole = nullptr;

}  // namespace

const std::string Console::PROMPT = "> ";

// --- Commands ---

Console::Command::Command(const std::string& name, const std::string& help) : _name(name), _help(help) {}

Console::Command::Command(const std::string& name, const std::string& help, const Callback& callback)
    : _name(name), _help(help), _callback(callback) {}

Console::Command::Command(const Command& other)
    : _name(other._name), _help(other._help), _callback(other._callback) {
    copySubCommands(other);
}

Console::Command::Command(Command&& other) noexcept
    : _name(std::move(other._name)),
      _help(std::move(other._help)),
      _callback(std::move(other._callback)),
      _subCommands(std::move(other._subCommands)) {
    other._subCommands.clear();
}

Console::Command& Console::Command::operator=(const Command& other) {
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
    deleteSubCommands();
    _subCommands = std::move(other._subCommands);
    other._subCommands.clear();
    return *this;
}

Console::Command::~Command() { deleteSubCommands(); }

void Console::Command::addSubCommand(const Command& subCommand) {
    auto it = _subCommands.find(subCommand._name);
    if (it != _subCommands.end()) {
        delete it->second;
        _subCommands.erase(it);
    }
    _subCommands[subCommand._name] = new Command(subCommand);
}

const Console::Command* Console::Command::getSubCommand(const std::string& name) const {
    auto it = _subCommands.find(name);
    return it == _subCommands.end() ? nullptr : it->second;
}

void Console::Command::copySubCommands(const Command& other) {
    _subCommands.max_load_factor(1.0f);
    for (const auto& entry : other._subCommands) _subCommands[entry.first] = new Command(*entry.second);
}

void Console::Command::deleteSubCommands() {
    for (auto& entry : _subCommands) delete entry.second;
    _subCommands.clear();
}

// --- Console ---

Console::Console() {
    FD_ZERO(&_readSet);
    _commands.max_load_factor(1.0f);
    std::lock_guard<std::mutex> lock(s_logConsoleMutex);
    s_logConsole = this;
}

Console::~Console() {
    {
        std::lock_guard<std::mutex> lock(s_logConsoleMutex);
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
    auto* copy = new Command(command);
    auto it = _commands.find(command.getName());
    if (it != _commands.end()) {
        delete it->second;
        _commands.erase(it);
    }
    _commands[copy->getName()] = copy;
}

void Console::addSubCommand(const std::string& commandName, const Command& subCommand) {
    auto it = _commands.find(commandName);
    if (it != _commands.end()) it->second->addSubCommand(subCommand);
}

const Console::Command* Console::getCommand(const std::string& name) const {
    auto it = _commands.find(name);
    return it == _commands.end() ? nullptr : it->second;
}

void Console::log(const char* text) {
    if (!_sendDebugStrings || !text) return;
    std::lock_guard<std::mutex> lock(_debugStringsMutex);
    _debugStrings.emplace_back(text);
}

std::vector<std::string> Console::getDebugStrings() const {
    std::lock_guard<std::mutex> lock(_debugStringsMutex);
    return _debugStrings;
}

void Console::forwardLogLine(const char* line) {
    std::lock_guard<std::mutex> lock(s_logConsoleMutex);
    if (s_logConsole) s_logConsole->log(line);
}

// --- Client socket helpers ---

ssize_t Console::sendText(int fd, const void* buffer, size_t length, int flags) {
    if (length == PROMPT.size() && std::memcmp(buffer, PROMPT.data(), length) == 0) {
        std::fputs("bad parameter error: a buffer is the prompt string.\n", stderr);
        return 0;
    }
    const auto* bytes = static_cast<const char*>(buffer);
    ssize_t total = 0;
    for (size_t offset = 0; offset < length; offset += kSendPieceSize) {
        const size_t piece = length - offset < kSendPieceSize ? length - offset : kSendPieceSize;
        // A client that went away must not kill the process with SIGPIPE.
        total += ::send(fd, bytes + offset, piece, flags | MSG_NOSIGNAL);
    }
    return total;
}

void Console::sendFormatted(int fd, const char* format, ...) {
    char buffer[kFormattedBufferSize];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    if (n < 0) return;
    sendText(fd, buffer, std::strlen(buffer), 0);
}

void Console::sendHelp(int fd, const CommandTable& commands, const char* title) {
    std::string text = title ? title : "";
    for (const auto& entry : commands) {
        const Command* command = entry.second;
        if (command->getHelp().empty()) continue;
        text += '\t';
        text += command->getName();
        // Lines the help texts up on 8-column tab stops.
        const size_t length = command->getName().size();
        const size_t tabs = length < 24 ? 3 - length / 8 : 0;
        text.append(tabs, '\t');
        text += command->getHelp();
        text += '\n';
    }
    sendText(fd, text.data(), text.size(), 0);
}

ssize_t Console::readLine(int fd, char* buffer, size_t count, char* more) {
    if (more) *more = 0;
    size_t stored = 0;
    for (size_t position = 0; position < count; ++position) {
        char c = 0;
        const ssize_t rc = ::recv(fd, &c, 1, 0);
        if (rc == 1) {
            buffer[stored++] = c;
            if (c == '\n') return static_cast<ssize_t>(stored - 1);
        } else if (rc == 0) {
            return 0;  // peer closed, even after some bytes
        } else if (errno != EINTR) {
            return -1;
        }
        // An interrupted read is retried but has used up its position.
    }
    if (more && stored == count) *more = 1;
    return static_cast<ssize_t>(stored);
}

std::vector<std::string> Console::splitText(const std::string& text, char delimiter) {
    std::vector<std::string> pieces;
    std::istringstream in(text);
    std::string piece;
    while (std::getline(in, piece, delimiter)) pieces.push_back(piece);
    return pieces;
}

bool Console::isFloatText(const std::string& text) {
    if (text.empty() || std::isspace(static_cast<unsigned char>(text[0]))) return false;
    std::istringstream in(text);
    in.imbue(std::locale::classic());
    float value = 0.0f;
    in >> std::noskipws >> value;
    return !in.fail() && in.eof();
}

}  // namespace mosaic
