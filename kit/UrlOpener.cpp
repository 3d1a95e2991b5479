// Address checks and the xdg-open back end.
#include "kit/UrlOpener.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

#include "kit/AlertBox.h"
#include "kit/RunLoop.h"
#include "kit/ShaderCache.h"

extern char** environ;

namespace kit {

namespace {

std::shared_ptr<UrlOpener> s_opener;

bool startsWithNoCase(const std::string& text, const char* prefix) {
    const size_t length = std::strlen(prefix);
    if (text.size() < length) {
        return false;
    }
    for (size_t i = 0; i < length; ++i) {
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) {
            return false;
        }
    }
    return true;
}

}  // namespace

bool isOpenableUrl(const std::string& url) {
    size_t rest = 0;
    if (startsWithNoCase(url, "https://")) {
        rest = 8;
    } else if (startsWithNoCase(url, "http://")) {
        rest = 7;
    } else if (startsWithNoCase(url, "mailto:")) {
        rest = 7;
    } else {
        return false;
    }
    if (url.size() == rest) {
        return false;
    }
    for (unsigned char c : url) {
        // A space or control character would let one address pass for
        // another (or for more than one argument to a careless opener).
        if (c <= 0x20 || c == 0x7F) {
            return false;
        }
    }
    return true;
}

std::string percentEncode(const std::string& value) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : value) {
        const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                                c == '-' || c == '.' || c == '_' || c == '~';
        if (unreserved) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

bool UrlOpener::open(const std::string& url) {
    if (!isOpenableUrl(url)) {
        std::fprintf(stderr, "kit::UrlOpener::open: refused \"%.200s\": only http, https and mailto addresses\n",
                     url.c_str());
        return false;
    }
    if (launch(url)) {
        return true;
    }
    tellCannotOpen(url);
    return false;
}

std::string UrlOpener::cannotOpenMessage(const std::string& url) {
    // The query of an address (a mail's whole text, a page's parameters)
    // says nothing to the player.
    const std::string shown = url.substr(0, url.find('?'));
    if (startsWithNoCase(url, "mailto:")) {
        const std::string address = shown.substr(7);
        return address.empty() ? "No mail program could be started to write the message."
                               : "No mail program could be started to write to " + address + ".";
    }
    return "No web browser could be started to open " + shown + ".";
}

void UrlOpener::tellCannotOpen(const std::string& url) {
    const std::string message = cannotOpenMessage(url);
    std::fprintf(stderr, "kit::UrlOpener: %s\n", message.c_str());
    currentAlertBox()->show("", message.c_str());
}

bool XdgUrlOpener::launch(const std::string& url) {
    std::string program = "xdg-open";
    std::string argument = url;
    char* argv[] = {program.data(), argument.data(), nullptr};
    pid_t pid = 0;
    // The game ignores SIGPIPE and SIGXFSZ (ProcessGuards.h); an ignored
    // signal stays ignored across exec, and the browser should not inherit
    // that.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGXFSZ);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    // Nor should it inherit the shader cache this program turned off.
    std::vector<char*> environment = environmentForOtherPrograms(environ);
    const int error = posix_spawnp(&pid, "xdg-open", nullptr, &attributes, argv, environment.data());
    posix_spawnattr_destroy(&attributes);
    if (error != 0) {
        std::fprintf(stderr, "kit::XdgUrlOpener::launch: cannot start xdg-open: %s\n", std::strerror(error));
        return false;
    }
    // xdg-open may stay until the browser it started ends; it is reaped
    // aside so that it never blocks the caller nor stays a zombie. Finding
    // no program for the address, it ends at once with an error status.
    std::thread([pid, url] {
        int status = 0;
        if (waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) != 0) {
            const int code = WEXITSTATUS(status);
            RunLoop::main().post([url, code] {
                std::fprintf(stderr, "kit::XdgUrlOpener: xdg-open ended with status %d\n", code);
                tellCannotOpen(url);
            });
        }
    }).detach();
    return true;
}

std::shared_ptr<UrlOpener> currentUrlOpener() {
    if (!s_opener) {
        s_opener = std::make_shared<XdgUrlOpener>();
    }
    return s_opener;
}

void installUrlOpener(std::shared_ptr<UrlOpener> opener) { s_opener = std::move(opener); }

}  // namespace kit
