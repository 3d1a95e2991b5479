// Formats one audio diagnostic line and writes it with a single call, so lines
// from different threads never interleave.
#include "audio/ios/AudioLog.h"

#include <cstdarg>
#include <cstdio>
#include <string>

namespace mosaic {
namespace experimental {

void audioLog(char level, const char* tag, int line, const char* format, ...) {
    char prefix[128];
    std::snprintf(prefix, sizeof prefix, "%c/%s (%d): ", level, tag, line);
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string text(prefix);
    if (length > 0) {
        std::string message(static_cast<size_t>(length) + 1, '\0');
        std::vsnprintf(&message[0], message.size(), format, args);
        message.resize(static_cast<size_t>(length));
        text += message;
    }
    va_end(args);
    text += '\n';
    std::fputs(text.c_str(), stdout);
    std::fflush(stdout);
}

}  // namespace experimental
}  // namespace mosaic
