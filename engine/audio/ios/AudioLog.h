// The audio back end's diagnostic lines: "L/Tag (line): message" on standard
// output, one line per call (level E, W, I or D). Safe from any thread; the
// back end logs from worker, streaming and library threads.
#pragma once

namespace mosaic {
namespace experimental {

#if defined(__GNUC__)
__attribute__((format(printf, 4, 5)))
#endif
void audioLog(char level, const char* tag, int line, const char* format, ...);

}  // namespace experimental
}  // namespace mosaic

// Each source file defines AUDIO_LOG_TAG before using these.
#define ALOGE(...) ::mosaic::experimental::audioLog('E', AUDIO_LOG_TAG, __LINE__, __VA_ARGS__)
#define ALOGW(...) ::mosaic::experimental::audioLog('W', AUDIO_LOG_TAG, __LINE__, __VA_ARGS__)
#define ALOGI(...) ::mosaic::experimental::audioLog('I', AUDIO_LOG_TAG, __LINE__, __VA_ARGS__)
#define ALOGD(...) ::mosaic::experimental::audioLog('D', AUDIO_LOG_TAG, __LINE__, __VA_ARGS__)

// Logs "(condition) failed, message: ..." and leaves the enclosing
// do { ... } while (false) block when the condition holds.
#define BREAK_IF_ERR_LOG(condition, ...)                                        \
    if (!!(condition)) {                                                        \
        ALOGE("(" #condition ") failed, message: " __VA_ARGS__);                \
        break;                                                                  \
    }
