// Writes interleaved 16-bit frames to a sound file (WAV, FLAC, Ogg Vorbis or
// MP3): the test back end of the audio file reader, and a tool for making
// sounds. One writer per thread.
#pragma once

#include <cstdint>
#include <string>

namespace kit {

enum class AudioFileType { Wav, Flac, Ogg, Mp3 };

class AudioFileWriter {
public:
    AudioFileWriter() = default;
    ~AudioFileWriter();
    AudioFileWriter(const AudioFileWriter&) = delete;
    AudioFileWriter& operator=(const AudioFileWriter&) = delete;

    // False (with errorText()) when libsndfile cannot make such a file.
    bool open(const std::string& path, AudioFileType type, int channels, int sampleRate);
    // Returns false when fewer than count frames were written.
    bool write(const std::int16_t* frames, std::int64_t count);
    // Finishes the file (headers, encoder flush); false when that failed.
    bool close();

    const std::string& errorText() const { return _errorText; }

private:
    void* _file = nullptr;   // SNDFILE*
    int _channels = 0;
    std::string _errorText;
};

// Writes a whole file at once.
bool writeAudioFile(const std::string& path, AudioFileType type, int channels, int sampleRate,
                    const std::int16_t* frames, std::int64_t count);

}  // namespace kit
