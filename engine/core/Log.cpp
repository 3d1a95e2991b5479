// mosaic::log: formats on the stack, or into a buffer that grows until the
// whole message fits.
#include "core/Log.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/Console.h"

namespace mosaic {

namespace {

// Most lines fit here, so that a line needs no heap: one saying that an
// operation found no memory is written when there is none left.
constexpr int kLineOnStack = 1024;
constexpr int kFirstBufferSize = 16384;
// A formatter that keeps failing (a broken format, a wide character it cannot
// convert) must not make the log loop for ever.
constexpr int kMaxFormatAttempts = 8;

// The formatted text in buffer, length bytes with room for two more.
void writeLine(char* buffer, int length) {
    buffer[length] = '\n';
    buffer[length + 1] = '\0';
    std::fputs(buffer, stdout);
    std::fflush(stdout);
    // Once the director has made its console, the line also goes there.
    Console::forwardLogLine(buffer);
}

}  // namespace

void log(const char* format, ...) {
    char line[kLineOnStack];
    va_list args;
    va_start(args, format);
    // One byte stays free for the newline; vsnprintf keeps one for the
    // terminator.
    int length = std::vsnprintf(line, sizeof line - 1, format, args);
    va_end(args);
    if (length >= 0 && length <= kLineOnStack - 2) {
        writeLine(line, length);
        return;
    }
    int size = length < 0 ? kFirstBufferSize : length + 2;
    char* buffer = nullptr;
    for (int attempt = 0; attempt < kMaxFormatAttempts; ++attempt) {
        char* grown = static_cast<char*>(std::realloc(buffer, static_cast<size_t>(size)));
        if (!grown) {
            std::free(buffer);
            return;
        }
        buffer = grown;
        va_start(args, format);
        length = std::vsnprintf(buffer, static_cast<size_t>(size - 1), format, args);
        va_end(args);
        if (length < 0) {
            size *= 2;
            continue;
        }
        if (length > size - 2) {
            // Cut short: make room for the whole text, the newline and the
            // terminator, and format again.
            size = length + 2;
            continue;
        }
        break;
    }
    if (length >= 0 && length <= size - 2) writeLine(buffer, length);
    std::free(buffer);
}

}  // namespace mosaic
