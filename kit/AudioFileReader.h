// Reads sound files (WAV, FLAC, Ogg Vorbis, MP3 and the other formats
// libsndfile knows) as interleaved 16-bit frames, for the audio decoders.
// One reader per thread: an object is never shared between threads.
#pragma once

#include <cstdint>
#include <string>

namespace kit {

class AudioFileReader {
public:
    AudioFileReader() = default;
    ~AudioFileReader();
    AudioFileReader(const AudioFileReader&) = delete;
    AudioFileReader& operator=(const AudioFileReader&) = delete;

    // False when the file is missing or not a sound file libsndfile reads;
    // errorCode() and errorText() then say why.
    bool open(const std::string& path);
    void close();
    bool isOpen() const { return _file != nullptr; }

    // What the file's header reports; the real count can differ for
    // compressed formats whose length is an estimate.
    std::int64_t frames() const { return _frames; }
    int channels() const { return _channels; }
    int sampleRate() const { return _sampleRate; }
    // How the samples are stored: integer PCM of 8, 16, 24 or 32 bits, or
    // 0 for anything else (float, compressed).
    int pcmBits() const { return _pcmBits; }
    bool isBigEndian() const { return _bigEndian; }
    // WAV, AIFF and similar containers of plain samples.
    bool isUncompressedContainer() const { return _uncompressed; }

    // Reads up to count frames into destination (count x channels samples).
    // Returns the frames read: 0 at the end of the file, -1 on an error.
    std::int64_t readFrames(std::int16_t* destination, std::int64_t count);
    bool seek(std::int64_t frame);

    int errorCode() const { return _errorCode; }
    const std::string& errorText() const { return _errorText; }

private:
    void recordError();

    void* _file = nullptr;   // SNDFILE*, kept opaque so callers need no libsndfile header
    std::int64_t _frames = 0;
    int _channels = 0;
    int _sampleRate = 0;
    int _pcmBits = 0;
    bool _bigEndian = false;
    bool _uncompressed = false;
    int _errorCode = 0;
    std::string _errorText;
};

}  // namespace kit
