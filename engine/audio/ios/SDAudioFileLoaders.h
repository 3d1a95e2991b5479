// Whole-file decoding for the older sound stack: a sound file into one PCM
// block for an OpenAL buffer. Any thread (the asynchronous loader uses them).
#pragma once

#include <AL/al.h>

#include <string>

namespace mosaic {

// The returned block is malloc'ed (free it), or null on any refusal or read
// error; size, OpenAL format and sample rate are set on success.
void* SDLoadAudioFileData(const std::string& path, ALsizei* outDataSize, ALenum* outDataFormat,
                          ALsizei* outSampleRate);
// Plain 8- or 16-bit little-endian PCM, mono or stereo, as stored.
void* SDLoadWaveFileData(const std::string& path, ALsizei* outDataSize, ALenum* outDataFormat,
                         ALsizei* outSampleRate);
// Any readable format, converted to 16-bit PCM.
void* SDLoadConvertedFileData(const std::string& path, ALsizei* outDataSize,
                              ALenum* outDataFormat, ALsizei* outSampleRate);

}  // namespace mosaic
