// The test video's tone really reaches OpenAL Soft: with its wave-file
// output, the mix written while the video plays holds sound, and none is
// written before playing starts.
#include "kit/ffmpeg/FFmpegVideoPlayback.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <thread>
#include <vector>

#include "kit/TemporaryFolders.h"
#include "tools/TestVideo.h"

namespace {

// The largest sample OpenAL Soft has written to its wave file so far (16-bit
// frames after the "data" chunk), or -1 before the header is there.
int mixedPeak(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    size_t offset = 12;
    while (offset + 8 <= bytes.size()) {
        std::uint32_t size;
        std::memcpy(&size, &bytes[offset + 4], 4);
        if (std::memcmp(&bytes[offset], "data", 4) == 0) {
            int peak = 0;
            for (size_t i = offset + 8; i + 1 < bytes.size(); i += 2) {
                std::int16_t sample;
                std::memcpy(&sample, &bytes[i], 2);
                peak = std::max(peak, std::abs(int(sample)));
            }
            return peak;
        }
        offset += 8 + size;
    }
    return -1;
}

TEST(FFmpegVideoSound, TheToneIsMixedWhileTheVideoPlays) {
    kit::TemporaryFolders folders;
    const std::string video = folders.base() + "pattern.mkv";
    ASSERT_TRUE(testvideo::writeTestVideo(video));
    // Per process: OpenAL Soft reads this at its first use, which comes later.
    const std::string wave = std::string(MOSAIC_TEST_OUTPUT_DIR) + "/video-mix-" + std::to_string(getpid()) + ".wav";
    const std::string config = folders.base() + "alsoft.ini";
    std::ofstream(config) << "[general]\ndrivers = wave\nchannels = stereo\nsample-type = int16\n"
                             "frequency = 44100\ndither = false\n[wave]\nfile = "
                          << wave << "\n";
    setenv("ALSOFT_CONF", config.c_str(), 1);
    setenv("ALSOFT_DRIVERS", "wave", 1);

    auto clock = std::make_shared<kit::ManualClock>(0.0);
    auto playback = std::make_unique<kit::FFmpegVideoPlayback>(clock);
    playback->open("file:" + video);
    const auto pumpUntil = [&](const std::function<bool()>& condition) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < deadline) {
            playback->update();
            if (condition()) return true;
            std::this_thread::yield();
        }
        return false;
    };
    // Open and with sound queued, but not playing: the mix stays silent.
    ASSERT_TRUE(pumpUntil([&] { return playback->samplesQueued() > 0; })) << playback->error();
    ASSERT_TRUE(pumpUntil([&] { return mixedPeak(wave) >= 0; }));
    EXPECT_LE(mixedPeak(wave), 2);

    playback->play();
    EXPECT_TRUE(pumpUntil([&] { return mixedPeak(wave) > 3000; })) << "peak " << mixedPeak(wave);
    playback.reset();
    std::remove(wave.c_str());
}

}  // namespace
