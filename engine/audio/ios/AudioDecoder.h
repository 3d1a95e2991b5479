// Decodes one sound file to interleaved 16-bit PCM at the file's own rate and
// channel count (mono or stereo), for the audio caches and streaming players.
// One decoder per decoding pass or streaming thread; never shared.
#pragma once

#include <cstdint>

#include "kit/AudioFileReader.h"

namespace mosaic {
namespace experimental {

class AudioDecoder {
public:
    static constexpr std::uint32_t INVALID_FRAME_INDEX = UINT32_MAX;

    AudioDecoder() = default;
    ~AudioDecoder();
    AudioDecoder(const AudioDecoder&) = delete;
    AudioDecoder& operator=(const AudioDecoder&) = delete;

    bool openFile(const char* path);
    bool isOpened() const { return _isOpened; }
    void close();

    // Frames read by one read of the file; 0 at the end or on an error.
    std::uint32_t readFrames(std::uint32_t framesToRead, char* pcmBuf);
    // Reads until framesToRead frames are in or the file ends; the frames
    // still missing are zero-filled. Returns the frames actually read.
    std::uint32_t readFramesFully(std::uint32_t framesToRead, char* pcmBuf);
    bool seekToFrame(std::uint32_t frameOffset);

    std::uint32_t getTotalFrames() const { return _totalFrames; }
    std::uint32_t getBytesPerFrame() const { return _bytesPerFrame; }
    std::uint32_t getSampleRate() const { return _sampleRate; }
    std::uint32_t getChannelCount() const { return _channelCount; }

private:
    bool _isOpened = false;
    kit::AudioFileReader _reader;
    std::uint32_t _totalFrames = 0;
    std::uint32_t _bytesPerFrame = 0;
    std::uint32_t _sampleRate = 0;
    std::uint32_t _channelCount = 0;
};

}  // namespace experimental
}  // namespace mosaic
