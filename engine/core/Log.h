// The engine's printf-style log: one formatted line to standard output per
// call, also handed to the debug console once one exists. Safe from any
// thread (one fputs per line).
#pragma once

namespace mosaic {

#if defined(__GNUC__)
#define MOSAIC_FORMAT_PRINTF(f, a) __attribute__((format(printf, f, a)))
#else
#define MOSAIC_FORMAT_PRINTF(f, a)
#endif

void log(const char* format, ...) MOSAIC_FORMAT_PRINTF(1, 2);

}  // namespace mosaic
