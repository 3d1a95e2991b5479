// Whole-file loaders over the platform layer's sound-file reader.
#include "audio/ios/SDAudioFileLoaders.h"

#include <strings.h>

#include <cstdint>
#include <cstdlib>
#include <limits>

#include "core/Log.h"
#include "kit/AudioFileReader.h"

namespace mosaic {

namespace {

// Reads every frame as 16-bit samples into a zeroed block of exactly
// frames x channels samples. Null on a read error or a file too large for
// one OpenAL buffer.
std::int16_t* readWhole(kit::AudioFileReader& reader, size_t* outBytes) {
    const std::int64_t frames = reader.frames();
    const std::int64_t bytes = frames * reader.channels() * 2;
    if (frames <= 0 || bytes > std::numeric_limits<ALsizei>::max()) return nullptr;
    auto* block = static_cast<std::int16_t*>(std::calloc(static_cast<size_t>(bytes), 1));
    if (!block) return nullptr;
    std::int64_t done = 0;
    while (done < frames) {
        std::int64_t read = reader.readFrames(block + done * reader.channels(), frames - done);
        if (read < 0) {
            std::free(block);
            return nullptr;
        }
        if (read == 0) break;
        done += read;
    }
    *outBytes = static_cast<size_t>(bytes);
    return block;
}

bool openForLoad(kit::AudioFileReader& reader, const std::string& path, const char* operation) {
    if (!reader.open(path)) {
        mosaic::log("%s: cannot open %s: %s", operation, path.c_str(), reader.errorText().c_str());
        return false;
    }
    if (reader.channels() > 2) {
        mosaic::log("%s: %s has more than two channels", operation, path.c_str());
        return false;
    }
    return true;
}

bool hasWaveExtension(const std::string& path) {
    size_t slash = path.find_last_of('/');
    size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return true;
    return strcasecmp(path.c_str() + dot + 1, "wav") == 0;
}

}  // namespace

void* SDLoadAudioFileData(const std::string& path, ALsizei* outDataSize, ALenum* outDataFormat,
                          ALsizei* outSampleRate) {
    if (hasWaveExtension(path)) {
        return SDLoadWaveFileData(path, outDataSize, outDataFormat, outSampleRate);
    }
    return SDLoadConvertedFileData(path, outDataSize, outDataFormat, outSampleRate);
}

void* SDLoadWaveFileData(const std::string& path, ALsizei* outDataSize, ALenum* outDataFormat,
                         ALsizei* outSampleRate) {
    kit::AudioFileReader reader;
    if (!openForLoad(reader, path, "SDLoadWaveFileData")) return nullptr;
    if (!reader.isUncompressedContainer() || reader.isBigEndian() ||
        (reader.pcmBits() != 8 && reader.pcmBits() != 16)) {
        mosaic::log("SDLoadWaveFileData: %s is not 8- or 16-bit little-endian PCM", path.c_str());
        return nullptr;
    }
    size_t bytes = 0;
    std::int16_t* samples = readWhole(reader, &bytes);
    if (!samples) {
        mosaic::log("SDLoadWaveFileData: cannot read %s", path.c_str());
        return nullptr;
    }
    const bool stereo = reader.channels() > 1;
    if (reader.pcmBits() == 8) {
        // Back to the file's own unsigned 8-bit samples (the reader widened
        // them by shifting left 8).
        size_t count = bytes / 2;
        auto* narrow = static_cast<std::uint8_t*>(std::malloc(count ? count : 1));
        if (!narrow) {
            std::free(samples);
            return nullptr;
        }
        for (size_t i = 0; i < count; ++i) {
            narrow[i] = static_cast<std::uint8_t>((samples[i] >> 8) + 128);
        }
        std::free(samples);
        *outDataSize = static_cast<ALsizei>(count);
        *outDataFormat = stereo ? AL_FORMAT_STEREO8 : AL_FORMAT_MONO8;
        *outSampleRate = reader.sampleRate();
        return narrow;
    }
    *outDataSize = static_cast<ALsizei>(bytes);
    *outDataFormat = stereo ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16;
    *outSampleRate = reader.sampleRate();
    return samples;
}

void* SDLoadConvertedFileData(const std::string& path, ALsizei* outDataSize,
                              ALenum* outDataFormat, ALsizei* outSampleRate) {
    kit::AudioFileReader reader;
    if (!openForLoad(reader, path, "SDLoadConvertedFileData")) return nullptr;
    size_t bytes = 0;
    std::int16_t* samples = readWhole(reader, &bytes);
    if (!samples) {
        mosaic::log("SDLoadConvertedFileData: cannot read %s", path.c_str());
        return nullptr;
    }
    *outDataSize = static_cast<ALsizei>(bytes);
    *outDataFormat = reader.channels() > 1 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16;
    *outSampleRate = reader.sampleRate();
    return samples;
}

}  // namespace mosaic
