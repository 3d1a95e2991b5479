// The sound-file reader and its sibling writer, over every format the game
// may ship.
#include "kit/AudioFileReader.h"
#include "kit/AudioFileWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Writes generated 16-bit sound to disk through the kit's writer, then opens the files with
// AudioFileReader and checks shape, samples and seeking. The parameterized test runs once per
// FormatCase, whose lossless flag chooses between exact comparison and a tolerance for length and
// loudness. The remaining tests feed the reader and writer input they must refuse. The files share
// one output folder and are not deleted here, so tests that must not disturb each other need
// different names.
std::string outputPath(const std::string& name) {
    return std::string(MOSAIC_TEST_OUTPUT_DIR) + "/kit_reader_" + name;
}

// A sine with a different pitch per channel, at three quarters of full scale.
std::vector<std::int16_t> sine(int channels, int rate, int frames) {
    std::vector<std::int16_t> samples(static_cast<size_t>(frames) * channels);
    for (int frame = 0; frame < frames; ++frame) {
        for (int channel = 0; channel < channels; ++channel) {
            double hz = 440.0 * (channel + 1);
            // Samples are interleaved: in stereo, frame 3 of channel 1 goes to index 3 * 2 + 1 = 7
            // and belongs to the 880 Hz tone. Different pitches make swapped channels show up in
            // the exact comparison.
            samples[static_cast<size_t>(frame) * channels + channel] = static_cast<std::int16_t>(
                24000.0 * std::sin(2.0 * M_PI * hz * frame / rate));
        }
    }
    return samples;
}

// The count is in samples, not frames. Each product is taken in double, so large samples cannot
// overflow, and a count of zero gives 0 instead of a division by zero.
double rms(const std::int16_t* samples, size_t count) {
    double sum = 0;
    for (size_t i = 0; i < count; ++i) sum += double(samples[i]) * samples[i];
    return count ? std::sqrt(sum / count) : 0.0;
}

struct FormatCase {
    // Serves as file extension and as test name suffix, so it must hold only characters GoogleTest
    // accepts in a name.
    const char* name;
    kit::AudioFileType type;
    bool lossless;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// FormatCase; without it a failing case is printed as raw bytes.
void PrintTo(const FormatCase& format, std::ostream* out) { *out << format.name; }

class AudioFileFormats : public testing::TestWithParam<FormatCase> {};

TEST_P(AudioFileFormats, WrittenFileReadsBackWithItsShapeAndSound) {
    const FormatCase& format = GetParam();
    const int channels = 2, rate = 44100, frames = 44100;
    std::vector<std::int16_t> written = sine(channels, rate, frames);
    std::string path = outputPath(std::string("sine.") + format.name);
    ASSERT_TRUE(kit::writeAudioFile(path, format.type, channels, rate, written.data(), frames));

    kit::AudioFileReader reader;
    ASSERT_TRUE(reader.open(path)) << reader.errorText();
    EXPECT_EQ(reader.channels(), channels);
    EXPECT_EQ(reader.sampleRate(), rate);
    if (format.lossless) {
        EXPECT_EQ(reader.frames(), frames);
    } else {
        // Encoders pad to whole blocks.
        EXPECT_GE(reader.frames(), frames - 2048);
        // For 44100 frames written, a lossy file may report from 42052 to 48196.
        EXPECT_LE(reader.frames(), frames + 4096);
    }

    // The spare 1000 frames let a reader that delivers more than it reported be caught: once the
    // buffer is full, want becomes 0 and the assertion ends the test before anything is written
    // past the end.
    const std::int64_t capacity = reader.frames() + 1000;
    std::vector<std::int16_t> read(static_cast<size_t>(capacity) * channels);
    std::int64_t total = 0;
    for (;;) {
        std::int64_t want = std::min<std::int64_t>(1000, capacity - total);
        ASSERT_GT(want, 0) << "more frames than the header reports";
        std::int64_t got = reader.readFrames(read.data() + total * channels, want);
        ASSERT_GE(got, 0) << reader.errorText();
        // Zero marks the end of the sound and a negative result an error, so a short read merely
        // continues the loop.
        if (got == 0) break;
        total += got;
    }
    EXPECT_EQ(total, reader.frames());
    if (format.lossless) {
        // The read buffer is longer than the written one, so the comparison is bounded by the
        // written range.
        EXPECT_TRUE(std::equal(written.begin(), written.end(), read.begin()));
    }
    // A lossy codec keeps roughly the loudness of the middle part.
    size_t middle = static_cast<size_t>(frames / 2) * channels;
    // A tenth of a second holds 44 and 88 whole cycles of the two tones, so the expected value is
    // about 24000 / √2, or 16970, and roughly 8485 to 25455 passes.
    double expected = rms(written.data() + middle, 4410 * channels);
    double actual = rms(read.data() + middle, 4410 * channels);
    EXPECT_GT(actual, expected * 0.5);
    EXPECT_LT(actual, expected * 1.5);

    // Seeking lands on the frame asked for.
    ASSERT_TRUE(reader.seek(frames / 2));
    std::vector<std::int16_t> afterSeek(100 * channels);
    ASSERT_EQ(reader.readFrames(afterSeek.data(), 100), 100);
    if (format.lossless) {
        // Seeking counts frames while middle counts samples: frame 22050 is sample 44100 in
        // stereo. The reader was at its end before, so this also covers seeking backwards.
        EXPECT_TRUE(std::equal(afterSeek.begin(), afterSeek.end(), written.begin() + middle));
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, AudioFileFormats,
                         testing::Values(FormatCase{"wav", kit::AudioFileType::Wav, true},
                                         FormatCase{"flac", kit::AudioFileType::Flac, true},
                                         FormatCase{"ogg", kit::AudioFileType::Ogg, false},
                                         FormatCase{"mp3", kit::AudioFileType::Mp3, false}),
                         [](const testing::TestParamInfo<FormatCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(AudioFileReader, MissingFileIsRefusedWithAReason) {
    kit::AudioFileReader reader;
    EXPECT_FALSE(reader.open(outputPath("does-not-exist.wav")));
    EXPECT_FALSE(reader.isOpen());
    EXPECT_NE(reader.errorCode(), 0);
    EXPECT_FALSE(reader.errorText().empty());
}

TEST(AudioFileReader, GarbageAndTruncatedFilesAreRefused) {
    std::string garbage = outputPath("garbage.wav");
    FILE* file = std::fopen(garbage.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    // A fixed pattern, the same on every run, beginning 00 EF DE CD and so not with a RIFF tag,
    // despite the .wav name.
    for (int i = 0; i < 4096; ++i) std::fputc((i * 7919) & 0xFF, file);
    std::fclose(file);

    // The first bytes of a real WAV header and nothing after them.
    std::vector<std::int16_t> samples = sine(1, 8000, 800);
    std::string whole = outputPath("whole.wav");
    ASSERT_TRUE(kit::writeAudioFile(whole, kit::AudioFileType::Wav, 1, 8000, samples.data(), 800));
    std::string truncated = outputPath("truncated.wav");
    FILE* in = std::fopen(whole.c_str(), "rb");
    FILE* out = std::fopen(truncated.c_str(), "wb");
    ASSERT_TRUE(in && out);
    // In the usual WAV layout 20 bytes cover the RIFF header and the id and size of the first
    // chunk, but none of its contents.
    char header[20];
    ASSERT_EQ(std::fread(header, 1, sizeof header, in), sizeof header);
    std::fwrite(header, 1, sizeof header, out);
    std::fclose(in);
    std::fclose(out);

    for (const std::string& path : {garbage, truncated}) {
        // A new reader for each path keeps the first file's error code from satisfying the check
        // for the second.
        kit::AudioFileReader reader;
        EXPECT_FALSE(reader.open(path)) << path;
        EXPECT_NE(reader.errorCode(), 0) << path;
    }
}

TEST(AudioFileReader, ReadingAClosedReaderFails) {
    kit::AudioFileReader reader;
    std::int16_t buffer[4];
    EXPECT_EQ(reader.readFrames(buffer, 2), -1);
    // Asking for no frames is not an error even on a closed reader, unlike the request for two
    // frames above.
    EXPECT_EQ(reader.readFrames(buffer, 0), 0);
    EXPECT_FALSE(reader.seek(0));
}

TEST(AudioFileWriter, RefusesShapesTheFormatCannotHold) {
    kit::AudioFileWriter writer;
    EXPECT_FALSE(writer.open(outputPath("bad.wav"), kit::AudioFileType::Wav, 0, 44100));
    EXPECT_FALSE(writer.open(outputPath("bad.wav"), kit::AudioFileType::Wav, 2, 0));
    EXPECT_FALSE(writer.errorText().empty());
    // The shape is valid here, so the refusal comes from the folder, which must not exist in the
    // output directory.
    EXPECT_FALSE(writer.open(outputPath("no-folder/x.wav"), kit::AudioFileType::Wav, 1, 8000));
}

}  // namespace
