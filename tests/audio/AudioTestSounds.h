// Sound files the audio tests write for themselves, and a helper that pumps
// the engine-thread scheduler until a condition holds. Header-only: each test
// program includes it once.
#pragma once

#include <AL/al.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "core/Director.h"
#include "core/Scheduler.h"
#include "kit/AudioFileWriter.h"

namespace audiotest {

inline std::string outputFolder() { return std::string(MOSAIC_TEST_OUTPUT_DIR); }

// A tone at three quarters of full scale.
inline std::vector<std::int16_t> tone(int channels, int rate, int frames, double hz = 440.0) {
    std::vector<std::int16_t> samples(static_cast<size_t>(frames) * channels);
    for (int frame = 0; frame < frames; ++frame) {
        auto value = static_cast<std::int16_t>(24000.0 * std::sin(2.0 * M_PI * hz * frame / rate));
        for (int channel = 0; channel < channels; ++channel) {
            samples[static_cast<size_t>(frame) * channels + channel] = value;
        }
    }
    return samples;
}

// Test processes run in parallel and write the same files: each writes its
// own temporary file and renames it into place, so a reader never sees a
// half-written one.
inline std::string temporaryFor(const std::string& path) {
    return path + ".tmp" + std::to_string(getpid());
}

// Writes a tone file under the test output folder and returns its path.
inline std::string writeTone(const std::string& name, kit::AudioFileType type, int channels,
                             int rate, double seconds) {
    std::string path = outputFolder() + "/" + name;
    std::string temporary = temporaryFor(path);
    int frames = static_cast<int>(rate * seconds);
    std::vector<std::int16_t> samples = tone(channels, rate, frames);
    // libsndfile picks the container from the type, not the name.
    EXPECT_TRUE(kit::writeAudioFile(temporary, type, channels, rate, samples.data(), frames))
        << path;
    EXPECT_EQ(std::rename(temporary.c_str(), path.c_str()), 0) << path;
    return path;
}

inline std::string writeGarbage(const std::string& name) {
    std::string path = outputFolder() + "/" + name;
    std::string temporary = temporaryFor(path);
    FILE* file = std::fopen(temporary.c_str(), "wb");
    EXPECT_NE(file, nullptr);
    if (file) {
        for (int i = 0; i < 8192; ++i) std::fputc((i * 7919 + 13) & 0xFF, file);
        std::fclose(file);
    }
    EXPECT_EQ(std::rename(temporary.c_str(), path.c_str()), 0) << path;
    return path;
}

inline mosaic::Scheduler* scheduler() {
    return mosaic::Director::getInstance()->getScheduler();
}

// Ticks the scheduler (as frames would, 0.05 s each) until the condition
// holds. Real time passes only because OpenAL mixes and the workers decode in
// real time; the timeout is generous so slow sanitizer builds still pass.
inline bool pumpUntil(const std::function<bool()>& condition, double timeoutSeconds = 20.0) {
    auto deadline = std::chrono::steady_clock::now() +
                    std::chrono::duration<double>(timeoutSeconds);
    for (;;) {
        scheduler()->update(0.05f);
        if (condition()) return true;
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

inline ALint sourceState(ALuint source) {
    ALint state = 0;
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    return state;
}

}  // namespace audiotest
