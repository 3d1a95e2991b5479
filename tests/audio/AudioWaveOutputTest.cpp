// What OpenAL Soft really mixes: its wave-file output records the mix in real
// time, so a playing sound must show up in the file and a stopped or paused
// one must leave silence behind.
#include "audio/AudioEngine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include "AudioTestSounds.h"

using mosaic::experimental::AudioEngine;
using mosaic::experimental::AudioInstanceState;

namespace {

constexpr int kRate = 44100;
// Frames the mixer may have mixed before an event yet written after it: one
// mixing period plus the writer's stdio buffer, with room to spare.
constexpr long kMargin = 8192;
// Anything beyond this is sound; silence is exactly 0 with dithering off.
constexpr int kSilence = 2;
constexpr int kLoud = 1000;

// The growing wave file OpenAL Soft writes: 16-bit stereo frames after the
// header's "data" chunk id and size. Read incrementally: the tests look at it
// after every tick.
class MixedFile {
public:
    explicit MixedFile(std::string path) : _path(std::move(path)) {}

    // Frames written so far (0 while the header is not there yet).
    long frames() {
        refresh();
        return static_cast<long>(_samples.size() / 2);
    }

    // Largest absolute sample in frames [from, to).
    int peak(long from, long to) {
        refresh();
        int peak = 0;
        long end = std::min<long>(to * 2, static_cast<long>(_samples.size()));
        for (long i = std::max(0L, from * 2); i < end; ++i) {
            peak = std::max(peak, std::abs(static_cast<int>(_samples[static_cast<size_t>(i)])));
        }
        return peak;
    }

private:
    void refresh() {
        std::ifstream in(_path, std::ios::binary);
        if (!in) return;
        if (_dataStart == 0) {
            // Walk the chunks: "RIFF" size "WAVE", then id + size pairs.
            std::vector<char> header(4096);
            in.read(header.data(), static_cast<std::streamsize>(header.size()));
            size_t got = static_cast<size_t>(in.gcount());
            size_t offset = 12;
            while (offset + 8 <= got) {
                std::uint32_t size;
                std::memcpy(&size, &header[offset + 4], 4);
                if (std::memcmp(&header[offset], "data", 4) == 0) {
                    _dataStart = offset + 8;
                    break;
                }
                offset += 8 + size;
            }
            if (_dataStart == 0) return;
            in.clear();
        }
        size_t have = _dataStart + _samples.size() * 2;
        in.seekg(static_cast<std::streamoff>(have));
        std::vector<char> bytes((std::istreambuf_iterator<char>(in)),
                                std::istreambuf_iterator<char>());
        size_t whole = bytes.size() / 4 * 4;  // whole stereo frames only
        size_t old = _samples.size();
        _samples.resize(old + whole / 2);
        if (whole) std::memcpy(&_samples[old], bytes.data(), whole);
    }

    std::string _path;
    size_t _dataStart = 0;
    std::vector<std::int16_t> _samples;
};

class AudioWaveOutputTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        // OpenAL Soft reads its configuration at its first use in the
        // process, which is after this.
        std::string folder = audiotest::outputFolder();
        // Per process: parallel test processes each record their own mix.
        std::string id = std::to_string(getpid());
        wavePath = folder + "/openal-mix-" + id + ".wav";
        std::string config = folder + "/alsoft-wave-" + id + ".ini";
        std::ofstream out(config);
        out << "[general]\n"
               "drivers = wave\n"
               "channels = stereo\n"
               "sample-type = int16\n"
               "frequency = "
            << kRate
            << "\n"
               "dither = false\n"
               "[wave]\n"
               "file = "
            << wavePath << "\n";
        out.close();
        setenv("ALSOFT_CONF", config.c_str(), 1);
        setenv("ALSOFT_DRIVERS", "wave", 1);
        tonePath = audiotest::writeTone("wave_tone.wav", kit::AudioFileType::Wav, 1, 22050, 0.3);
    }

    void SetUp() override {
        ASSERT_TRUE(AudioEngine::ensureInitialised());
        ASSERT_TRUE(waitForFrames(1));
    }
    void TearDown() override { AudioEngine::shutdown(); }
    static void TearDownTestSuite() { std::remove(wavePath.c_str()); }

    bool waitForFrames(long count) {
        return audiotest::pumpUntil([&] { return mix.frames() >= count; });
    }
    // Waits until frames after `from` hold sound.
    bool waitForSound(long from) {
        return audiotest::pumpUntil([&] { return mix.peak(from, mix.frames()) > kLoud; });
    }

    static std::string wavePath, tonePath;
    MixedFile mix{wavePath};
};

std::string AudioWaveOutputTest::wavePath, AudioWaveOutputTest::tonePath;

TEST_F(AudioWaveOutputTest, SoundIsMixedWhilePlayingAndSilenceFollowsItsEnd) {
    long before = mix.frames();
    EXPECT_LE(mix.peak(0, before), kSilence);

    int id = AudioEngine::play(tonePath);
    ASSERT_NE(id, AudioEngine::INVALID_AUDIO_ID);
    ASSERT_TRUE(waitForSound(0));
    ASSERT_TRUE(audiotest::pumpUntil([&] { return !AudioEngine::getInstanceState(id, nullptr); }));
    long stopped = mix.frames();

    ASSERT_TRUE(waitForFrames(stopped + kMargin + kRate / 4));
    EXPECT_GT(mix.peak(0, stopped), kLoud);
    EXPECT_LE(mix.peak(stopped + kMargin, mix.frames()), kSilence);
}

TEST_F(AudioWaveOutputTest, PausedSoundIsSilentAndResumedSoundIsHeardAgain) {
    int id = AudioEngine::play(tonePath, true);
    ASSERT_NE(id, AudioEngine::INVALID_AUDIO_ID);
    ASSERT_TRUE(audiotest::pumpUntil([&] {
        AudioInstanceState state;
        return AudioEngine::getInstanceState(id, &state) && state == AudioInstanceState::Playing;
    }));
    ASSERT_TRUE(waitForSound(0));

    AudioEngine::pauseAll();
    long paused = mix.frames();
    ASSERT_TRUE(waitForFrames(paused + kMargin + kRate / 4));
    EXPECT_LE(mix.peak(paused + kMargin, mix.frames()), kSilence);

    AudioEngine::resumeAll();
    long resumed = mix.frames();
    EXPECT_TRUE(waitForSound(resumed));
}

}  // namespace
