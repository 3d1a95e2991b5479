// For tests that start one of the built programs (the game, its mouse
// driver): a fresh user folder per test, the environment that points the
// program at it, a run whose output is read whole, and a running program
// whose output lines are watched as they come, to act on one (signal it,
// close its output), and the settings under which a sanitizer leaves a
// crash to the program. Test thread only.
#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace testsupport {

// A program built beside the test programs (build/bin).
inline std::string builtProgram(const std::string& name) {
    return std::string(MOSAIC_TEST_OUTPUT_DIR) + "/../bin/" + name;
}

// The words to put before a command so that a program of a sanitizer
// build meets the fatal signals (SIGSEGV, SIGBUS, SIGFPE) as any other does:
// the sanitizer would catch them first and end the program its own way.
// `env` with the sanitizers' settings, keeping what they already hold;
// other builds pay them no heed.
inline std::vector<std::string> fatalSignalsLeftToTheProgram() {
    const std::string unhandled = "handle_segv=0:handle_sigbus=0:handle_sigfpe=0";
    std::vector<std::string> words = {"env"};
    for (const char* name : {"ASAN_OPTIONS", "TSAN_OPTIONS"}) {
        const char* current = std::getenv(name);
        words.push_back(std::string(name) + "=" + (current && *current ? std::string(current) + ":" : "") + unhandled);
    }
    return words;
}

// A temporary folder standing in for the user's home, removed at the end;
// under /tmp, or under another folder (a memory file system).
class FreshHome {
public:
    explicit FreshHome(const std::string& prefix, const std::string& base = "/tmp") {
        std::string pattern = base + "/" + prefix + "-XXXXXX";
        if (mkdtemp(pattern.data())) _path = pattern;
        else ADD_FAILURE() << "cannot make a temporary home under " << base;
    }
    ~FreshHome() {
        if (!_path.empty()) std::system(("rm -rf '" + _path + "'").c_str());
    }
    FreshHome(const FreshHome&) = delete;
    FreshHome& operator=(const FreshHome&) = delete;

    const std::string& path() const { return _path; }

    // Variable settings for `env` that keep every per-user folder inside it.
    std::string environment() const {
        return "HOME='" + _path + "' XDG_DATA_HOME='" + _path + "/data' XDG_CONFIG_HOME='" + _path +
               "/config' XDG_CACHE_HOME='" + _path + "/cache' XDG_RUNTIME_DIR='" + _path + "'";
    }

    // The same settings one word each, for a command started without a
    // shell.
    std::vector<std::string> environmentWords() const {
        return {"HOME=" + _path, "XDG_DATA_HOME=" + _path + "/data", "XDG_CONFIG_HOME=" + _path + "/config",
                "XDG_CACHE_HOME=" + _path + "/cache", "XDG_RUNTIME_DIR=" + _path};
    }

    // The words that run the program offscreen in this home (no display, no
    // session bus, silent sound), for a command started without a shell.
    std::vector<std::string> offscreenWords(const std::string& program,
                                            const std::vector<std::string>& arguments) const {
        std::vector<std::string> words = {"env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "-u",
                                          "DBUS_SESSION_BUS_ADDRESS"};
        const std::vector<std::string> settings = environmentWords();
        words.insert(words.end(), settings.begin(), settings.end());
        for (const char* setting : {"SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=dummy", "ALSOFT_DRIVERS=null"}) {
            words.push_back(setting);
        }
        words.push_back(program);
        words.insert(words.end(), arguments.begin(), arguments.end());
        return words;
    }

    // The same as a shell command, the arguments given as shell text,
    // without redirections.
    std::string offscreenCommand(const std::string& program, const std::string& arguments) const {
        std::string command;
        for (const std::string& word : offscreenWords(program, {})) command += "'" + word + "' ";
        return command + arguments;
    }

    // Makes the home a returning player's: past the welcome screen and the
    // tutorial, so the launch goes straight to the play screen.
    bool storeReturningPlayer() const {
        ::mkdir((_path + "/config").c_str(), 0700);
        ::mkdir((_path + "/config/mosaic").c_str(), 0700);
        const char* const store =
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<plist version=\"1.0\"><dict><key>user_account</key><string>sn7</string>"
            "<key>tut_shown</key><true/></dict></plist>\n";
        FILE* file = std::fopen(defaultsFile().c_str(), "w");
        if (!file) return false;
        const bool written = std::fputs(store, file) >= 0;
        return std::fclose(file) == 0 && written;
    }

    // Where the game keeps its saved state and its analytics lines.
    std::string defaultsFile() const { return _path + "/config/mosaic/defaults.plist"; }
    std::string analyticsFile() const { return _path + "/data/mosaic/Documents/analytics.jsonl"; }
    // Where a crash leaves its record.
    std::string crashFolder() const { return _path + "/data/mosaic/Documents/crashes"; }

private:
    std::string _path;
};

// A program started with its standard output on a pipe the test reads line
// by line, standard error on /dev/null and no standard input. `words` is the
// command: the program and its arguments, or env with settings first.
class RunningProgram {
public:
    explicit RunningProgram(const std::vector<std::string>& words, bool closeStandardDescriptors = false) {
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        if (closeStandardDescriptors) {
            for (int fd = 0; fd <= 2; ++fd) posix_spawn_file_actions_addclose(&actions, fd);
        } else {
            posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
            posix_spawn_file_actions_adddup2(&actions, ends[1], 1);
            posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        }
        std::vector<char*> argv;
        for (const std::string& word : words) argv.push_back(const_cast<char*>(word.c_str()));
        argv.push_back(nullptr);
        if (posix_spawnp(&_pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) _pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(ends[1]);
        _output = ends[0];
    }
    ~RunningProgram() {
        if (_pid > 0 && _status < 0) {
            ::kill(_pid, SIGKILL);
            wait();
        }
        closeOutput();
    }
    RunningProgram(const RunningProgram&) = delete;
    RunningProgram& operator=(const RunningProgram&) = delete;

    bool started() const { return _pid > 0; }
    pid_t pid() const { return _pid; }

    // Reads output until a line holding the text has come, for at most the
    // timeout; false when the program ended or the time ran out first.
    bool waitForLine(const std::string& text, std::chrono::milliseconds timeout) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            if (takeLinesUntil(text)) return true;
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0 || !readSome(static_cast<int>(left.count()))) return false;
        }
    }

    // Everything read so far, whole lines.
    const std::string& seen() const { return _seen; }

    // The reader goes away, as `| head -1` does after its line.
    void closeOutput() {
        if (_output >= 0) ::close(_output);
        _output = -1;
    }

    void signal(int number) {
        if (_pid > 0 && _status < 0) ::kill(_pid, number);
    }

    // The wait status once the program has ended. Its output is read
    // meanwhile, so it never blocks on a full pipe.
    int wait() {
        while (_pid > 0 && _status < 0) {
            int status = 0;
            const pid_t done = ::waitpid(_pid, &status, _output >= 0 ? WNOHANG : 0);
            if (done == _pid) {
                _status = status;
            } else if (done < 0 && errno != EINTR) {
                break;
            } else if (_output >= 0) {
                readSome(10);
            }
        }
        // What it wrote while nobody read (the test waited on another
        // program) is still in the pipe.
        for (pollfd ready{_output, POLLIN, 0}; _output >= 0 && ::poll(&ready, 1, 0) > 0;) {
            if (!readSome(0)) break;
        }
        takeLinesUntil("");
        return _status;
    }

private:
    // Moves whole lines read into seen(), up to the first that holds the
    // text (true); all of them when the text is empty.
    bool takeLinesUntil(const std::string& text) {
        for (size_t end = _pending.find('\n'); end != std::string::npos; end = _pending.find('\n')) {
            const std::string line = _pending.substr(0, end);
            _pending.erase(0, end + 1);
            _seen += line + "\n";
            if (!text.empty() && line.find(text) != std::string::npos) return true;
        }
        return false;
    }

    // Reads what comes within the time; false once the output is closed.
    bool readSome(int milliseconds) {
        if (_output < 0) return false;
        pollfd ready{_output, POLLIN, 0};
        if (::poll(&ready, 1, milliseconds) <= 0) return true;
        char buffer[4096];
        const ssize_t got = ::read(_output, buffer, sizeof buffer);
        if (got <= 0) {
            closeOutput();  // the program closed it, or ended
            return false;
        }
        _pending.append(buffer, static_cast<size_t>(got));
        return true;
    }

    pid_t _pid = -1;
    int _output = -1;
    int _status = -1;
    std::string _pending;
    std::string _seen;
};

// Runs a shell command; what it printed on standard output, and its status.
inline std::string runCommand(const std::string& command, int* status) {
    FILE* pipe = popen(command.c_str(), "r");
    std::string output;
    char buffer[4096];
    size_t got = 0;
    while (pipe && (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, got);
    *status = pipe ? pclose(pipe) : -1;
    return output;
}

// Why a test cannot mount file systems of its own (a memory file system, a
// read-only bind) in a mount namespace: "" when it can. That takes root, and
// a system that lets a namespace be made; what the test needs beyond root
// is named in its reason.
inline std::string whyNoMountNamespace(const std::string& needs) {
    if (::geteuid() != 0) return "needs root: " + needs;
    int status = -1;
    runCommand("unshare --mount sh -c 'mount -t tmpfs -o size=1m tmpfs /mnt' 2>/dev/null", &status);
    return status == 0 ? "" : "no mount namespace with a memory file system can be made here";
}

}  // namespace testsupport
