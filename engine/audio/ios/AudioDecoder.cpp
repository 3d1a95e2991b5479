// AudioDecoder over the platform layer's sound-file reader.
#include "audio/ios/AudioDecoder.h"

#include <cstring>

#include "audio/ios/AudioLog.h"

// Wraps the platform reader so that the caches and streaming players get 16-bit PCM counted in
// frames. openFile must succeed first: it checks the format and fills in the sizes that the reads
// depend on, while close resets them, after which reads and seeks are refused. Failures are logged
// and come back as false or 0 rather than being thrown.
#define AUDIO_LOG_TAG "AudioDecoder"

namespace mosaic {
namespace experimental {

AudioDecoder::~AudioDecoder() { close(); }

bool AudioDecoder::openFile(const char* path) {
    bool ok = false;
    do {
        BREAK_IF_ERR_LOG(path == nullptr || strlen(path) == 0, "Invalid path!");
        if (!_reader.open(path)) {
            int status = _reader.errorCode();
            // Logs only when the reader gives an error code; the plain break below covers a failed
            // open that reports none.
            BREAK_IF_ERR_LOG(status != 0, "ExtAudioFileOpenURL FAILED, Error = %d", status);
            break;
        }
        int channels = _reader.channels();
        BREAK_IF_ERR_LOG(channels > 2,
                         "Unsupported Format, channel count is greater than stereo!");
        std::int64_t totalFrames = _reader.frames();
        BREAK_IF_ERR_LOG(totalFrames <= 0,
                         "Total frames is 0, it's an invalid audio file: %s", path);
        // Frame positions are 32-bit here and the all-ones value means
        // "no frame": a longer file cannot be addressed.
        BREAK_IF_ERR_LOG(totalFrames >= static_cast<std::int64_t>(INVALID_FRAME_INDEX),
                         "Total frames exceed the frame index range: %s", path);
        _channelCount = static_cast<std::uint32_t>(channels);
        // Two bytes for each 16-bit sample: 2 for mono, 4 for stereo.
        _bytesPerFrame = 2 * _channelCount;
        _sampleRate = static_cast<std::uint32_t>(_reader.sampleRate());
        _totalFrames = static_cast<std::uint32_t>(totalFrames);
        _isOpened = true;
        ok = true;
    } while (false);
    // A file rejected after the reader opened it is closed here, so a failed open leaves no usable
    // decoder behind.
    if (!ok) close();
    return ok;
}

void AudioDecoder::close() {
    _reader.close();
    _isOpened = false;
    _totalFrames = 0;
    _bytesPerFrame = 0;
    _sampleRate = 0;
    _channelCount = 0;
}

// May deliver fewer frames than asked without being at the end. An error also gives 0, so callers
// cannot tell it from the end of the file.
std::uint32_t AudioDecoder::readFrames(std::uint32_t framesToRead, char* pcmBuf) {
    std::uint32_t framesRead = 0;
    do {
        BREAK_IF_ERR_LOG(!isOpened(), "decoder isn't openned");
        BREAK_IF_ERR_LOG(framesToRead == 0, "frameToRead is 0");
        BREAK_IF_ERR_LOG(framesToRead == INVALID_FRAME_INDEX,
                         "frameToRead is INVALID_FRAME_INDEX");
        BREAK_IF_ERR_LOG(pcmBuf == nullptr, "pcmBuf is nullptr");
        std::int64_t read =
            _reader.readFrames(reinterpret_cast<std::int16_t*>(pcmBuf), framesToRead);
        if (read < 0) {
            ALOGE("AudioDecoder::readFrames: read error %d: %s", _reader.errorCode(),
                  _reader.errorText().c_str());
            break;
        }
        framesRead = static_cast<std::uint32_t>(read);
    } while (false);
    return framesRead;
}

// Repeats short reads until one gives 0. If 2205 stereo frames are wanted and the file ends after
// 2000, the last 205 frames, 820 bytes, are zeroed and 2000 is returned.
std::uint32_t AudioDecoder::readFramesFully(std::uint32_t framesToRead, char* pcmBuf) {
    std::uint32_t framesRead = 0;
    while (framesRead < framesToRead) {
        std::uint32_t read =
            readFrames(framesToRead - framesRead, pcmBuf + framesRead * _bytesPerFrame);
        if (read == 0) break;
        framesRead += read;
    }
    // A null buffer or a closed decoder makes readFrames return 0 and so reaches this point; the
    // extra tests keep memset away from both.
    if (framesRead < framesToRead && pcmBuf != nullptr && _bytesPerFrame > 0) {
        std::memset(pcmBuf + framesRead * _bytesPerFrame, 0,
                    static_cast<size_t>(framesToRead - framesRead) * _bytesPerFrame);
    }
    return framesRead;
}

// The offset is not compared with the total, because AudioCache seeks to exactly the reported end
// to look for frames the header leaves out.
bool AudioDecoder::seekToFrame(std::uint32_t frameOffset) {
    bool ok = false;
    do {
        BREAK_IF_ERR_LOG(!isOpened(), "decoder isn't openned");
        BREAK_IF_ERR_LOG(frameOffset == INVALID_FRAME_INDEX,
                         "frameIndex is INVALID_FRAME_INDEX");
        ok = _reader.seek(frameOffset);
    } while (false);
    return ok;
}

}  // namespace experimental
}  // namespace mosaic
