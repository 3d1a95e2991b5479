// libsndfile back end of kit::AudioFileWriter.
#include "kit/AudioFileWriter.h"

#include <sndfile.h>

namespace kit {

namespace {

int formatFor(AudioFileType type) {
    switch (type) {
        case AudioFileType::Wav: return SF_FORMAT_WAV | SF_FORMAT_PCM_16;
        case AudioFileType::Flac: return SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
        case AudioFileType::Ogg: return SF_FORMAT_OGG | SF_FORMAT_VORBIS;
        case AudioFileType::Mp3: return SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III;
    }
    // Reached only by a value outside the enumerators; 0 names no format, so the check in open()
    // turns it down.
    return 0;
}

}  // namespace

AudioFileWriter::~AudioFileWriter() { close(); }

bool AudioFileWriter::open(const std::string& path, AudioFileType type, int channels,
                           int sampleRate) {
    // A writer can be reused: any earlier file is finished before its handle is overwritten. If
    // this open then fails, _file stays null and write() returns false.
    close();
    SF_INFO info{};
    info.channels = channels;
    info.samplerate = sampleRate;
    info.format = formatFor(type);
    // Checked before sf_open, which creates or truncates the file, so a refused format leaves
    // whatever is at the path untouched.
    if (channels <= 0 || sampleRate <= 0 || !sf_format_check(&info)) {
        _errorText = "unsupported channel count, sample rate or format";
        return false;
    }
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file) {
        // A failed open gives no handle to ask, so the library's error is read through null.
        _errorText = sf_strerror(nullptr);
        return false;
    }
    _file = file;
    _channels = channels;
    _errorText.clear();
    return true;
}

bool AudioFileWriter::write(const std::int16_t* frames, std::int64_t count) {
    if (!_file || !frames || count < 0) return false;
    SNDFILE* file = static_cast<SNDFILE*>(_file);
    // Counted in frames, not samples: with 2 channels, a count of 100 reads 200 values from
    // frames.
    if (sf_writef_short(file, frames, count) != count) {
        _errorText = sf_strerror(file);
        return false;
    }
    return true;
}

bool AudioFileWriter::close() {
    if (!_file) return true;
    int result = sf_close(static_cast<SNDFILE*>(_file));
    // Dropped even when closing failed, because the handle is gone either way; a later close(), or
    // the destructor's, then does nothing.
    _file = nullptr;
    if (result != 0) {
        _errorText = sf_error_number(result);
        return false;
    }
    return true;
}

bool writeAudioFile(const std::string& path, AudioFileType type, int channels, int sampleRate,
                    const std::int16_t* frames, std::int64_t count) {
    AudioFileWriter writer;
    return writer.open(path, type, channels, sampleRate) && writer.write(frames, count) &&
           writer.close();
}

}  // namespace kit
