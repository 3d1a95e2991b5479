// A program that starts the crash reporter, mirrors usage events to it and
// then ends in the way it is told, for the crash reporter's test: a real
// fault (SIGSEGV, also on a thread of its own or from a stack overflow,
// SIGBUS, SIGFPE, SIGILL),
// abort, an uncaught exception, a
// clean exit, or a signal from outside that no record is for (SIGTERM,
// SIGHUP, SIGKILL). It first prints the record the last run left, if any.
//
//   mosaic-crash-child FOLDER EVENTS segv|segv-thread|overflow|bus|fpe|ill|abort|exception|exit|term|hup|kill
//
// EVENTS usage events go first: "event1 {"n":1}", "event2 {"n":2}", ...
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <thread>

#include "kit/CrashReporter.h"

namespace {

// Reading a mapped page past the end of its file is a bus error.
void busError(const std::string& folder) {
    const std::string path = folder + "/empty-mapping";
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
    if (fd < 0) return;
    auto* page = static_cast<volatile char*>(::mmap(nullptr, 4096, PROT_READ, MAP_SHARED, fd, 0));
    ::close(fd);
    ::unlink(path.c_str());
    if (page == MAP_FAILED) return;
    std::printf("%d\n", page[0]);
}

// The value as the program has it at run time: the compiler cannot know
// it, so it cannot turn a fault made with it into something else.
template <class T>
T unknown(T value) {
    asm volatile("" : "+r"(value));
    return value;
}

// The faults themselves, which the undefined-behaviour sanitizer would
// otherwise stop before the processor raises them.
__attribute__((no_sanitize("undefined"))) void writeNowhere() { *unknown<volatile int*>(nullptr) = 1; }
__attribute__((no_sanitize("undefined"))) int divideByZero() { return unknown(1) / unknown(0); }

// Deeper until the stack runs out.
int deeper(int depth) {
    volatile char frame[1024];
    frame[0] = static_cast<char>(depth);
    return unknown(depth) >= 0 ? deeper(depth + 1) + frame[0] : 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s FOLDER EVENTS WAY\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    const int events = std::atoi(argv[2]);
    const std::string way = argv[3];
    // No core file lands in the test's folder; the status still says how
    // the program ended.
    const rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);

    kit::FileCrashReporter reporter(folder, "mosaic-crash-child");
    reporter.start();
    reporter.takeLastCrash();
    if (!reporter.lastCrashRecord().empty()) std::printf("last crash: %s\n", reporter.lastCrashRecord().c_str());
    for (int i = 1; i <= events; ++i) {
        reporter.logEvent("event" + std::to_string(i), "{\"n\":" + std::to_string(i) + "}");
    }
    std::fflush(stdout);

    if (way == "segv") {
        writeNowhere();
    } else if (way == "segv-thread") {
        std::thread(writeNowhere).join();
    } else if (way == "overflow") {
        std::printf("%d\n", deeper(0));
    } else if (way == "bus") {
        busError(folder);
    } else if (way == "fpe") {
        std::printf("%d\n", divideByZero());
    } else if (way == "ill") {
        __builtin_trap();
    } else if (way == "abort") {
        std::abort();
    } else if (way == "exception") {
        throw std::runtime_error("the level list is gone");
    } else if (way == "term") {
        ::raise(SIGTERM);
    } else if (way == "hup") {
        ::raise(SIGHUP);
    } else if (way == "kill") {
        ::raise(SIGKILL);
    } else if (way != "exit") {
        return 2;
    }
    return 0;
}
