// The debug console: a table of named text commands (with help texts and
// subcommands) for a remote developer connection, the queue of log lines
// forwarded to its clients, and the socket send/read helpers. The director
// creates one and owns it. No listener is ever started: the engine opens no
// port. The command table is built on the engine thread and only read
// afterwards; `log` may be called from any thread.
#pragma once

#include <sys/select.h>
#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "core/Log.h"
#include "core/Ref.h"

namespace mosaic {

class Console : public Ref {
public:
    class Command {
    public:
        using Callback = std::function<void(int fd, const std::string& args)>;

        Command() = default;
        Command(const std::string& name, const std::string& help);
        Command(const std::string& name, const std::string& help, const Callback& callback);
        // Copies own fresh copies of every subcommand.
        Command(const Command& other);
        Command(Command&& other) noexcept;
        Command& operator=(const Command& other);
        Command& operator=(Command&& other) noexcept;
        ~Command();

        // Replaces (and frees) a subcommand of the same name.
        void addSubCommand(const Command& subCommand);
        const Command* getSubCommand(const std::string& name) const;

        const std::string& getName() const { return _name; }
        const std::string& getHelp() const { return _help; }
        const Callback& getCallback() const { return _callback; }
        const std::unordered_map<std::string, Command*>& getSubCommands() const { return _subCommands; }

    private:
        void copySubCommands(const Command& other);
        void deleteSubCommands();

        std::string _name;
        std::string _help;
        Callback _callback;
        std::unordered_map<std::string, Command*> _subCommands;
    };

    using CommandTable = std::unordered_map<std::string, Command*>;

    // What report commands end with.
    static const std::string PROMPT;

    Console();
    ~Console() override;

    virtual char getCommandSeparator() const { return _commandSeparator; }
    virtual void setCommandSeparator(char separator) { _commandSeparator = separator; }

    // Stores a copy; a command of the same name is replaced and freed.
    void addCommand(const Command& command);
    // Adds to an existing command; nothing happens when it does not exist.
    void addSubCommand(const std::string& commandName, const Command& subCommand);
    const Command* getCommand(const std::string& name) const;
    const CommandTable& getCommands() const { return _commands; }

    // Queues a log line for the clients when forwarding is on. Any thread.
    void log(const char* text);
    void setDebugForwarding(bool on) { _sendDebugStrings = on; }
    bool isDebugForwarding() const { return _sendDebugStrings; }
    // A copy of the lines waiting for the clients. Any thread.
    std::vector<std::string> getDebugStrings() const;

    // --- Client socket helpers ---
    // Sends in pieces of at most 512 bytes, each piece whole (partial and
    // interrupted sends go on; a full non-blocking socket is waited for).
    // Returns the bytes sent, or -1 when the first send fails; stops at the
    // first failure. A buffer that is the prompt itself is refused (0).
    static ssize_t sendText(int fd, const void* buffer, size_t length, int flags);
    // Formats into 16386 bytes (longer text is cut) and sends it.
    static void sendFormatted(int fd, const char* format, ...) MOSAIC_FORMAT_PRINTF(2, 3);
    // The title, then every command that has a help text, aligned with tabs.
    static void sendHelp(int fd, const CommandTable& commands, const char* title);
    // One byte at a time up to a newline or count bytes; an interrupted
    // read is retried. See the .cpp.
    static ssize_t readLine(int fd, char* buffer, size_t count, char* more);
    static std::vector<std::string> splitText(const std::string& text, char delimiter);
    // The whole text is one floating-point number, without leading blanks.
    static bool isFloatText(const std::string& text);

    // Hands an engine log line to the most recently constructed console that
    // is still alive (in the engine, the director's; none before the director
    // exists). A lock keeps the console from going away meanwhile.
    static void forwardLogLine(const char* line);

    // --- Commands (callbacks of the command table) ---
    // Each takes the client's descriptor and the argument text (for a
    // subcommand, the text that begins with its name). What changes engine
    // state, and the bulk reports, run on the engine thread through the
    // scheduler; the rest runs on the caller's thread.
    void commandAllocator(int fd, const std::string& args);
    void commandConfig(int fd, const std::string& args);
    void commandDebugMsg(int fd, const std::string& args);
    void commandDebugMsgSubCommandOnOff(int fd, const std::string& args);
    void commandDirectorSubCommandPause(int fd, const std::string& args);
    void commandDirectorSubCommandResume(int fd, const std::string& args);
    void commandDirectorSubCommandStop(int fd, const std::string& args);
    void commandDirectorSubCommandStart(int fd, const std::string& args);
    void commandDirectorSubCommandEnd(int fd, const std::string& args);
    void commandExit(int fd, const std::string& args);
    void commandFileUtils(int fd, const std::string& args);
    void commandFileUtilsSubCommandFlush(int fd, const std::string& args);
    void commandFps(int fd, const std::string& args);
    void commandFpsSubCommandOnOff(int fd, const std::string& args);
    void commandHelp(int fd, const std::string& args);
    void commandProjection(int fd, const std::string& args);
    void commandProjectionSubCommand2d(int fd, const std::string& args);
    void commandProjectionSubCommand3d(int fd, const std::string& args);
    void commandResolution(int fd, const std::string& args);
    void commandResolutionSubCommandEmpty(int fd, const std::string& args);
    void commandSceneGraph(int fd, const std::string& args);
    void commandTextures(int fd, const std::string& args);
    void commandTexturesSubCommandFlush(int fd, const std::string& args);
    void commandTouchSubCommandTap(int fd, const std::string& args);
    void commandTouchSubCommandSwipe(int fd, const std::string& args);
    // Reads "name base64data" from the socket itself and writes the decoded
    // data to the name inside the writable folder.
    void commandUpload(int fd, const std::string& args);
    void commandVersion(int fd, const std::string& args);

    // An upload whose decoded data would pass this many bytes is dropped.
    void setUploadSizeLimit(size_t bytes) { _uploadSizeLimit = bytes; }
    size_t getUploadSizeLimit() const { return _uploadSizeLimit; }
    // Synthetic touches farther out than this (frame pixels) are refused: a
    // swipe queues one move per pixel.
    static constexpr float kMaxTouchCoordinate = 16384.0f;

private:
    void registerCommands();
    // Sends the prompt itself, which sendText refuses.
    static void sendPrompt(int fd);

    char _commandSeparator = '|';
    std::vector<int> _clientDescriptors;
    std::thread _listenerThread;
    fd_set _readSet;
    bool _running = false;
    bool _endThread = false;
    CommandTable _commands;
    std::atomic<bool> _sendDebugStrings{false};
    mutable std::mutex _debugStringsMutex;
    std::vector<std::string> _debugStrings;
    // The upload folder, read at the first upload and kept.
    std::string _writablePath;
    size_t _uploadSizeLimit = 32 * 1024 * 1024;

public:
    // Used by the synthetic touch commands.
    std::intptr_t _touchId = 0;
};

}  // namespace mosaic
