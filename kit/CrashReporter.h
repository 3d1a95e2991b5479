// The crash-reporting service's stand-in. The application starts it first
// thing at launch, and the analytics helper hands it every usage event.
// FileCrashReporter keeps the last usage events in a fixed ring and, when
// the program dies of SIGSEGV, SIGBUS, SIGFPE, SIGILL or SIGABRT (an uncaught
// exception ends in abort, its type and text noted first), writes one crash
// record into crashes/ in the user folder: the time, the signal (and the
// exception), a backtrace of the crashing thread and those events; a record
// that could not be written (a full disk) is not left empty. Then the
// signal ends the process as it would have without it (same status, same
// core dump). The next start names the record the last run left.
// RecordingCrashReporter (tests) keeps the events and installs nothing.
// Main thread only; the handlers run on the crashing thread and only make
// async-signal-safe calls.
#pragma once

#include <signal.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kit {

class CrashReporter {
public:
    virtual ~CrashReporter() = default;
    virtual void start() = 0;
    // A usage event: its name, and its attributes as a JSON object's text
    // ("" when it has none).
    virtual void logEvent(const std::string& name, const std::string& attributes) = 0;
    // The record of the last run, when that run crashed; "" otherwise.
    virtual std::string lastCrashRecord() const = 0;
};

class FileCrashReporter : public CrashReporter {
public:
    // The events a record holds at most, the newest ones; an event's line
    // is cut to kEventBytes - 1 bytes.
    static constexpr size_t kEvents = 32;
    static constexpr size_t kEventBytes = 256;

    // `folder` is the user folder (crashes/ goes inside it); `program`
    // names the program in each record.
    FileCrashReporter(std::string folder, std::string program);
    // A started reporter stops: the handlers go back to what they were.
    ~FileCrashReporter() override;
    FileCrashReporter(const FileCrashReporter&) = delete;
    FileCrashReporter& operator=(const FileCrashReporter&) = delete;

    // Installs the handlers; nothing is read or written in the folder until
    // a crash. One reporter at a time: a second one started while another
    // runs says so and installs nothing.
    void start() override;
    // Takes note of the record the last run left (see lastCrashRecord) and
    // clears its marker; a marker that leads to no record with something in
    // it is cleared with a log line (an empty record goes with it). Call it
    // once the program owns the folder: before, the marker may be another
    // running copy's to take.
    void takeLastCrash();
    void logEvent(const std::string& name, const std::string& attributes) override;
    std::string lastCrashRecord() const override { return _lastCrash; }

    std::string crashFolder() const;
    // Holds the name of the record a crash wrote, until the next start
    // takes note of it.
    std::string markerPath() const { return crashFolder() + "/last-crash"; }

private:
    // The last usage events, ready before any crash for the handler, which
    // may not allocate: a line each, `length` bytes of `text`.
    struct Slot {
        std::atomic<std::uint32_t> length{0};
        char text[kEventBytes];
    };

    static void onFatalSignal(int signal, siginfo_t* info, void* context);
    static void onTerminate();
    // Async-signal-safe: the record, then the marker naming it.
    void writeRecord(int signal, const siginfo_t* info) const;

    std::string _folder;
    std::string _program;
    std::string _lastCrash;
    bool _started = false;
    Slot _events[kEvents];
    std::atomic<std::uint64_t> _eventCount{0};
};

class RecordingCrashReporter : public CrashReporter {
public:
    void start() override { started = true; }
    void logEvent(const std::string& name, const std::string& attributes) override {
        events.push_back(attributes.empty() ? name : name + " " + attributes);
    }
    std::string lastCrashRecord() const override { return lastCrash; }

    bool started = false;
    std::vector<std::string> events;  // "name" or "name {attributes}"
    std::string lastCrash;
};

}  // namespace kit
