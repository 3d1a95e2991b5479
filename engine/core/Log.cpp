// mosaic::log: formats into a buffer that grows until the whole message fits.
#include "core/Log.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/Console.h"

namespace mosaic {

namespace {

constexpr int kFirstBufferSize = 16384;
// A formatter that keeps failing (a broken format, a wide character it cannot
// convert) must not make the log loop for ever.
constexpr int kMaxFormatAttempts = 8;

}  // namespace

void log(const char* format, ...) {
    int size = kFirstBufferSize;
    char* buffer = nullptr;
    int length = -1;
    for (int attempt = 0; attempt < kMaxFormatAttempts; ++attempt) {
        char* grown = static_cast<char*>(std::realloc(buffer, static_cast<size_t>(size)));
        if (!grown) {
            std::free(buffer);
            return;
        }
        buffer = grown;
        va_list args;
        va_start(args, format);
        // One byte stays free for the newline; vsnprintf keeps one for the
        // terminator.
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
    if (length < 0 || length > size - 2) {
        std::free(buffer);
        return;
    }
    buffer[length] = '\n';
    buffer[length + 1] = '\0';
    std::fputs(buffer, stdout);
    std::fflush(stdout);
    // Once the director has made its console, the line also goes there.
    Console::forwardLogLine(buffer);
    std::free(buffer);
}

}  // namespace mosaic
