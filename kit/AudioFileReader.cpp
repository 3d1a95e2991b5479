// libsndfile back end of kit::AudioFileReader.
#include "kit/AudioFileReader.h"

#include <sndfile.h>

namespace kit {

AudioFileReader::~AudioFileReader() { close(); }

bool AudioFileReader::open(const std::string& path) {
    // Dropping the old file first means a failed open leaves the reader closed with zeroed
    // properties, not still on the previous file.
    close();
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file) {
        // There is no handle after a failed sf_open, so libsndfile gives the reason through a null
        // one.
        _errorCode = sf_error(nullptr);
        _errorText = sf_strerror(nullptr);
        // Keeps a failed open from reporting 0, the code a successful one sets.
        if (_errorCode == 0) _errorCode = SF_ERR_UNRECOGNISED_FORMAT;
        return false;
    }
    if (info.channels <= 0 || info.samplerate <= 0 || info.frames < 0) {
        sf_close(file);
        _errorCode = SF_ERR_MALFORMED_FILE;
        _errorText = "invalid channel count, sample rate or length";
        return false;
    }
    _file = file;
    switch (info.format & SF_FORMAT_SUBMASK) {
        case SF_FORMAT_PCM_S8:
        case SF_FORMAT_PCM_U8: _pcmBits = 8; break;
        case SF_FORMAT_PCM_16: _pcmBits = 16; break;
        case SF_FORMAT_PCM_24: _pcmBits = 24; break;
        case SF_FORMAT_PCM_32: _pcmBits = 32; break;
        default: _pcmBits = 0; break;
    }
    const int major = info.format & SF_FORMAT_TYPEMASK;
    const int endian = info.format & SF_FORMAT_ENDMASK;
    // SF_ENDIAN_FILE means the container's own byte order, which is big-endian for AIFF; an AIFF
    // marked SF_ENDIAN_LITTLE gives false.
    _bigEndian = endian == SF_ENDIAN_BIG || (endian == SF_ENDIAN_FILE && major == SF_FORMAT_AIFF);
    _uncompressed = major == SF_FORMAT_WAV || major == SF_FORMAT_AIFF || major == SF_FORMAT_W64 ||
                    major == SF_FORMAT_RF64 || major == SF_FORMAT_AU;
    _frames = info.frames;
    _channels = info.channels;
    _sampleRate = info.samplerate;
    _errorCode = 0;
    _errorText.clear();
    return true;
}

// The last error's code and text are left alone, so they can still be read after closing.
void AudioFileReader::close() {
    if (_file) sf_close(static_cast<SNDFILE*>(_file));
    _file = nullptr;
    _frames = 0;
    _channels = 0;
    _sampleRate = 0;
    _pcmBits = 0;
    _bigEndian = false;
    _uncompressed = false;
}

// Counts are in frames, so the destination needs room for count times the channels: 1024 stereo
// frames fill 2048 samples.
std::int64_t AudioFileReader::readFrames(std::int16_t* destination, std::int64_t count) {
    if (count == 0) return 0;
    if (!_file || !destination || count < 0) return -1;
    SNDFILE* file = static_cast<SNDFILE*>(_file);
    sf_count_t read = sf_readf_short(file, destination, count);
    // Zero frames without an error is the end of the file and is returned as 0, not -1.
    if (read < 0 || (read == 0 && sf_error(file) != SF_ERR_NO_ERROR)) {
        recordError();
        return -1;
    }
    return read;
}

bool AudioFileReader::seek(std::int64_t frame) {
    if (!_file || frame < 0) return false;
    if (sf_seek(static_cast<SNDFILE*>(_file), frame, SEEK_SET) < 0) {
        recordError();
        return false;
    }
    return true;
}

// Needs an open file: readFrames and seek check _file before they get here.
void AudioFileReader::recordError() {
    SNDFILE* file = static_cast<SNDFILE*>(_file);
    _errorCode = sf_error(file);
    _errorText = sf_strerror(file);
}

}  // namespace kit
