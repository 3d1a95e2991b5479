// For tests that start one of the built programs (the game, its mouse
// driver): a fresh user folder per test, the environment that points the
// program at it, and a run whose output is read whole. Test thread only.
#pragma once

#include <gtest/gtest.h>

#include <stdlib.h>

#include <cstdio>
#include <string>

namespace testsupport {

// A program built beside the test programs (build/bin).
inline std::string builtProgram(const std::string& name) {
    return std::string(MOSAIC_TEST_OUTPUT_DIR) + "/../bin/" + name;
}

// A temporary folder standing in for the user's home, removed at the end.
class FreshHome {
public:
    explicit FreshHome(const std::string& prefix) {
        std::string pattern = "/tmp/" + prefix + "-XXXXXX";
        if (mkdtemp(pattern.data())) _path = pattern;
        else ADD_FAILURE() << "cannot make a temporary home under /tmp";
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

    // The command that runs the program offscreen in this home (no display,
    // no session bus, silent sound), without redirections.
    std::string offscreenCommand(const std::string& program, const std::string& arguments) const {
        return "env -u DISPLAY -u WAYLAND_DISPLAY -u DBUS_SESSION_BUS_ADDRESS " + environment() +
               " SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy ALSOFT_DRIVERS=null '" + program + "' " + arguments;
    }

    // Where the game keeps its saved state and its analytics lines.
    std::string defaultsFile() const { return _path + "/config/mosaic/defaults.plist"; }
    std::string analyticsFile() const { return _path + "/data/mosaic/Documents/analytics.jsonl"; }

private:
    std::string _path;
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

}  // namespace testsupport
