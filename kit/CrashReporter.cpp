// The crash reporter: the ring of usage events the analytics helper fills,
// and the handlers that write a record from it when the program dies.
#include "kit/CrashReporter.h"

#include <cxxabi.h>
#include <execinfo.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <exception>
#include <typeinfo>

#include "kit/PathNames.h"
#include "kit/WholeFile.h"

namespace kit {

namespace {

struct FatalSignal {
    int number;
    const char* name;
};
constexpr FatalSignal kFatalSignals[] = {
    {SIGSEGV, "SIGSEGV"}, {SIGBUS, "SIGBUS"}, {SIGFPE, "SIGFPE"}, {SIGILL, "SIGILL"}, {SIGABRT, "SIGABRT"},
};
constexpr size_t kFatalSignalCount = sizeof kFatalSignals / sizeof kFatalSignals[0];

// What the handlers use, all of it made at start: a handler may not
// allocate, format or take a lock.
struct HandlerState {
    std::atomic<const FileCrashReporter*> reporter{nullptr};
    char crashFolder[PATH_MAX] = {};
    char recordPath[PATH_MAX] = {};
    char recordName[64] = {};
    char markerPath[PATH_MAX] = {};
    struct sigaction previous[kFatalSignalCount] = {};
    std::terminate_handler previousTerminate = nullptr;
    stack_t previousStack = {};
    // The uncaught exception's type and text, noted before it aborts.
    char exception[512] = {};
    std::atomic<bool> dying{false};
};
HandlerState s_state;

// A stack overflow leaves no stack for the handler: it runs on this one.
alignas(64) char s_alternateStack[64 * 1024];

// Text gathered in a fixed buffer and written with write(2): no stdio, no
// locale, no allocation.
class SafeWriter {
public:
    explicit SafeWriter(int fd) : _fd(fd) {}
    ~SafeWriter() { flush(); }
    SafeWriter(const SafeWriter&) = delete;
    SafeWriter& operator=(const SafeWriter&) = delete;

    SafeWriter& text(const char* text, size_t length) {
        for (size_t i = 0; i < length; ++i) {
            if (_used == sizeof _buffer) flush();
            _buffer[_used++] = text[i];
        }
        return *this;
    }
    SafeWriter& text(const char* text) { return this->text(text, std::strlen(text)); }
    // In the base (10 or 16), at least `width` digits.
    SafeWriter& number(unsigned long long value, unsigned base = 10, int width = 1) {
        char digits[32];
        int count = 0;
        do {
            digits[count++] = "0123456789abcdef"[value % base];
            value /= base;
        } while (value != 0 && count < 32);
        while (count < width && count < 32) digits[count++] = '0';
        while (count > 0) text(&digits[--count], 1);
        return *this;
    }
    // False once a write did not take all it was given (a full disk).
    bool flush() {
        for (size_t done = 0; done < _used;) {
            const ssize_t wrote = ::write(_fd, _buffer + done, _used - done);
            if (wrote < 0 && errno == EINTR) continue;
            if (wrote <= 0) {
                _failed = true;
                break;
            }
            done += static_cast<size_t>(wrote);
        }
        _used = 0;
        return !_failed;
    }

private:
    int _fd;
    char _buffer[512];
    size_t _used = 0;
    bool _failed = false;
};

// A UTC time's calendar parts by arithmetic alone: gmtime takes a lock.
struct CalendarTime {
    long long year;
    unsigned month, day, hour, minute, second;
};

CalendarTime calendarTime(long long seconds) {
    long long days = seconds / 86400;
    long long rest = seconds % 86400;
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    // Days since 1970-01-01 to a date of the proleptic Gregorian calendar,
    // counted in 400-year eras starting on March 1st.
    days += 719468;
    const long long era = (days >= 0 ? days : days - 146096) / 146097;
    const unsigned dayOfEra = static_cast<unsigned>(days - era * 146097);
    const unsigned yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const unsigned shiftedMonth = (5 * dayOfYear + 2) / 153;
    const unsigned day = dayOfYear - (153 * shiftedMonth + 2) / 5 + 1;
    const unsigned month = shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9;
    const long long year = static_cast<long long>(yearOfEra) + era * 400 + (month <= 2 ? 1 : 0);
    return {year, month, day, static_cast<unsigned>(rest / 3600), static_cast<unsigned>(rest % 3600 / 60),
            static_cast<unsigned>(rest % 60)};
}

// The uncaught exception's type and text, when there is one: a terminate
// handler, not a signal handler, may allocate.
void noteUncaughtException(char* out, size_t size) {
    const std::type_info* type = abi::__cxa_current_exception_type();
    if (!type) return;
    int status = -1;
    char* readable = abi::__cxa_demangle(type->name(), nullptr, nullptr, &status);
    const char* typeName = status == 0 && readable ? readable : type->name();
    try {
        throw;
    } catch (const std::exception& exception) {
        std::snprintf(out, size, "%s: %s", typeName, exception.what());
    } catch (...) {
        std::snprintf(out, size, "%s", typeName);
    }
    std::free(readable);
}

}  // namespace

FileCrashReporter::FileCrashReporter(std::string folder, std::string program)
    : _folder(std::move(folder)), _program(std::move(program)) {}

FileCrashReporter::~FileCrashReporter() {
    if (!_started) return;
    for (size_t i = 0; i < kFatalSignalCount; ++i) ::sigaction(kFatalSignals[i].number, &s_state.previous[i], nullptr);
    std::set_terminate(s_state.previousTerminate);
    ::sigaltstack(&s_state.previousStack, nullptr);
    s_state.reporter.store(nullptr);
}

std::string FileCrashReporter::crashFolder() const { return withTrailingSlash(_folder) + "crashes"; }

void FileCrashReporter::takeLastCrash() {
    _lastCrash.clear();
    std::string marker;
    const WholeFileRead read = readWholeFile(markerPath(), 4096, marker);
    if (read == WholeFileRead::OpenFailed && errno == ENOENT) return;
    while (!marker.empty() && (marker.back() == '\n' || marker.back() == '\r')) marker.pop_back();
    const bool named = read == WholeFileRead::Ok && isPlainFileName(marker);
    const std::string record = crashFolder() + "/" + marker;
    struct stat info;
    const bool found = named && ::lstat(record.c_str(), &info) == 0 && S_ISREG(info.st_mode);
    if (found && info.st_size > 0) {
        _lastCrash = record;
    } else {
        // Left by a crash with no room to write (older builds left the
        // record empty), or by a record removed since: nothing to name.
        if (found) ::unlink(record.c_str());
        std::fprintf(stderr, "FileCrashReporter::takeLastCrash: %s names no crash record; cleared\n",
                     markerPath().c_str());
    }
    // Named once: the run after this one did not crash unless it says so.
    ::unlink(markerPath().c_str());
}

void FileCrashReporter::start() {
    if (_started) return;
    const FileCrashReporter* none = nullptr;
    if (!s_state.reporter.compare_exchange_strong(none, this)) {
        std::fprintf(stderr, "FileCrashReporter::start error: another crash reporter is running\n");
        return;
    }
    // The record's name is made now, once: the handler cannot format.
    const CalendarTime now = calendarTime(static_cast<long long>(std::time(nullptr)));
    const int named = std::snprintf(s_state.recordName, sizeof s_state.recordName,
                                    "crash-%04lld%02u%02u-%02u%02u%02u-%ld.txt", now.year, now.month, now.day,
                                    now.hour, now.minute, now.second, static_cast<long>(::getpid()));
    const std::string folder = crashFolder();
    const std::string record = folder + "/" + s_state.recordName;
    const std::string marker = markerPath();
    if (named <= 0 || size_t(named) >= sizeof s_state.recordName || record.size() >= sizeof s_state.recordPath ||
        marker.size() >= sizeof s_state.markerPath) {
        std::fprintf(stderr, "FileCrashReporter::start error: the path %s is too long\n", record.c_str());
        s_state.reporter.store(nullptr);
        return;
    }
    std::memcpy(s_state.crashFolder, folder.c_str(), folder.size() + 1);
    std::memcpy(s_state.recordPath, record.c_str(), record.size() + 1);
    std::memcpy(s_state.markerPath, marker.c_str(), marker.size() + 1);
    s_state.exception[0] = '\0';
    s_state.dying.store(false);

    // The unwinder behind backtrace() is loaded on its first call, which
    // may allocate: that call is made here, never first in a handler.
    void* frame = nullptr;
    ::backtrace(&frame, 1);

    stack_t stack{};
    stack.ss_sp = s_alternateStack;
    stack.ss_size = sizeof s_alternateStack;
    ::sigaltstack(&stack, &s_state.previousStack);

    struct sigaction action {};
    action.sa_sigaction = &FileCrashReporter::onFatalSignal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    // A second fault while the record is written ends the process at once
    // (a blocked fault is fatal) instead of starting a second record.
    sigemptyset(&action.sa_mask);
    for (const FatalSignal& fatal : kFatalSignals) sigaddset(&action.sa_mask, fatal.number);
    for (size_t i = 0; i < kFatalSignalCount; ++i) {
        ::sigaction(kFatalSignals[i].number, &action, &s_state.previous[i]);
    }
    s_state.previousTerminate = std::set_terminate(&FileCrashReporter::onTerminate);
    _started = true;
}

void FileCrashReporter::logEvent(const std::string& name, const std::string& attributes) {
    std::string line = attributes.empty() ? name : name + " " + attributes;
    // One line each in the record.
    std::replace(line.begin(), line.end(), '\n', ' ');
    std::replace(line.begin(), line.end(), '\r', ' ');
    size_t length = std::min(line.size(), kEventBytes - 1);
    // Never inside a UTF-8 character.
    while (length > 0 && length < line.size() && (static_cast<unsigned char>(line[length]) & 0xC0) == 0x80) {
        --length;
    }
    // A crash on another thread while the slot is rewritten reads at worst
    // one torn line, never past the slot.
    Slot& slot = _events[_eventCount.load(std::memory_order_relaxed) % kEvents];
    slot.length.store(0, std::memory_order_release);
    std::memcpy(slot.text, line.data(), length);
    slot.length.store(static_cast<std::uint32_t>(length), std::memory_order_release);
    _eventCount.fetch_add(1, std::memory_order_release);
}

void FileCrashReporter::onTerminate() {
    noteUncaughtException(s_state.exception, sizeof s_state.exception);
    // The usual end of an uncaught exception (its message, then abort): the
    // abort's handler writes the one record, with the exception in it.
    if (s_state.previousTerminate) s_state.previousTerminate();
    std::abort();
}

void FileCrashReporter::onFatalSignal(int signal, siginfo_t* info, void*) {
    const int savedErrno = errno;
    // One record: another thread dying meanwhile waits for this one to end
    // the process.
    if (s_state.dying.exchange(true)) {
        for (;;) ::pause();
    }
    if (const FileCrashReporter* reporter = s_state.reporter.load()) reporter->writeRecord(signal, info);
    // The signal ends the process as it would have without the reporter:
    // the action it had before (the default, in the program) is back, and
    // the signal, raised again, is delivered as this handler returns (a
    // fault would also come again from its instruction).
    for (size_t i = 0; i < kFatalSignalCount; ++i) {
        if (kFatalSignals[i].number == signal) ::sigaction(signal, &s_state.previous[i], nullptr);
    }
    ::raise(signal);
    errno = savedErrno;
}

void FileCrashReporter::writeRecord(int signal, const siginfo_t* info) const {
    ::mkdir(s_state.crashFolder, 0700);
    const int fd = ::open(s_state.recordPath, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return;
    {
        SafeWriter out(fd);
        out.text(_program.c_str(), _program.size()).text(" crashed\n");
        const CalendarTime now = calendarTime(static_cast<long long>(::time(nullptr)));
        out.text("time: ").number(static_cast<unsigned long long>(now.year), 10, 4).text("-").number(now.month, 10, 2);
        out.text("-").number(now.day, 10, 2).text(" ").number(now.hour, 10, 2).text(":").number(now.minute, 10, 2);
        out.text(":").number(now.second, 10, 2).text(" UTC\n");
        out.text("signal: ");
        for (const FatalSignal& fatal : kFatalSignals) {
            if (fatal.number == signal) out.text(fatal.name);
        }
        // A fault the processor raised has the address it was at.
        if (info && info->si_code > 0 && signal != SIGABRT) {
            out.text(" at address 0x").number(reinterpret_cast<std::uintptr_t>(info->si_addr), 16);
        }
        out.text("\n");
        if (s_state.exception[0] != '\0') out.text("exception: ").text(s_state.exception).text("\n");
        out.text("thread: ").number(static_cast<unsigned long long>(::syscall(SYS_gettid))).text("\n");
        out.text("backtrace of the crashing thread:\n");
    }
    void* frames[64];
    ::backtrace_symbols_fd(frames, ::backtrace(frames, 64), fd);
    {
        SafeWriter out(fd);
        out.text("last usage events, oldest first:\n");
        const std::uint64_t count = _eventCount.load(std::memory_order_acquire);
        for (std::uint64_t i = count > kEvents ? count - kEvents : 0; i < count; ++i) {
            const Slot& slot = _events[i % kEvents];
            out.text(slot.text, slot.length.load(std::memory_order_acquire)).text("\n");
        }
    }
    ::fsync(fd);
    // With no room on the disk the file is made but nothing goes into it:
    // an empty record tells nobody anything.
    struct stat written;
    const bool kept = ::fstat(fd, &written) == 0 && written.st_size > 0;
    ::close(fd);
    if (!kept) {
        ::unlink(s_state.recordPath);
        SafeWriter(STDERR_FILENO).text(_program.c_str(), _program.size()).text(
            " crashed; no crash record could be written in ").text(s_state.crashFolder).text("\n");
        return;
    }

    // The next start names the record; whoever watches the error stream
    // sees it now. A marker that did not take its whole line goes: the
    // record is still there for a person to find.
    const int marker = ::open(s_state.markerPath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (marker >= 0) {
        bool whole = false;
        {
            SafeWriter out(marker);
            whole = out.text(s_state.recordName).text("\n").flush();
        }
        whole = ::fsync(marker) == 0 && whole;
        ::close(marker);
        if (!whole) ::unlink(s_state.markerPath);
    }
    SafeWriter(STDERR_FILENO).text(_program.c_str(), _program.size()).text(" crashed; its crash record is ").text(
        s_state.recordPath).text("\n");
}

}  // namespace kit
