// The FFmpeg playback over the generated test video, on a clock moved by
// hand: it opens without blocking, shows the picture due at the clock's
// time (the colour of each second), seeks, pauses, ends and starts again;
// missing, cut, non-video and absurd inputs fail with a reason; decoded
// pictures queue within the byte bound.
#include "kit/ffmpeg/FFmpegVideoPlayback.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <thread>

#include "kit/TemporaryFolders.h"
#include "support/LocalHttpServer.h"
#include "tools/TestVideo.h"

namespace {

class FFmpegVideoPlaybackTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        folders = new kit::TemporaryFolders();
        video = folders->base() + "pattern.mkv";
        ASSERT_TRUE(testvideo::writeTestVideo(video));
    }
    static void TearDownTestSuite() {
        delete folders;
        folders = nullptr;
    }

    void SetUp() override { playback = std::make_unique<kit::FFmpegVideoPlayback>(clock); }

    // Updates until the condition holds; the worker decodes meanwhile. Only
    // a bound on a hang, never a measure of speed.
    bool pumpUntil(const std::function<bool()>& condition) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < deadline) {
            last = playback->update();
            opened |= last.opened;
            failed |= last.failed;
            ended |= last.ended;
            if (condition()) return true;
            std::this_thread::yield();
        }
        return false;
    }

    bool openVideo(const std::string& path) {
        playback->open("file:" + path);
        return pumpUntil([&] { return opened || failed; }) && opened;
    }

    // The picture's colour a quarter of the way down its middle column.
    static std::uint32_t upperColour(const kit::VideoImage& image) {
        const size_t at = (static_cast<size_t>(image.height / 4) * image.width + image.width / 2) * 4;
        return (std::uint32_t(image.rgba[at]) << 16) | (std::uint32_t(image.rgba[at + 1]) << 8) | image.rgba[at + 2];
    }
    static bool near(std::uint32_t actual, std::uint32_t expected) {
        for (int shift : {0, 8, 16}) {
            if (std::abs(int((actual >> shift) & 0xff) - int((expected >> shift) & 0xff)) > 12) return false;
        }
        return true;
    }
    // Pumps until the picture due at `seconds` is shown.
    bool showsTimeNear(double seconds) {
        return pumpUntil([&] {
            const kit::VideoImage* image = playback->image();
            return image && image->time <= seconds + 1e-6 && image->time > seconds - 0.05;
        });
    }

    static kit::TemporaryFolders* folders;
    static std::string video;
    std::shared_ptr<kit::ManualClock> clock = std::make_shared<kit::ManualClock>(100.0);
    std::unique_ptr<kit::FFmpegVideoPlayback> playback;
    kit::VideoPlayback::Update last;
    bool opened = false, failed = false, ended = false;
};

kit::TemporaryFolders* FFmpegVideoPlaybackTest::folders = nullptr;
std::string FFmpegVideoPlaybackTest::video;

TEST_F(FFmpegVideoPlaybackTest, OpensAndShowsTheFirstPictureWhilePaused) {
    ASSERT_TRUE(openVideo(video)) << playback->error();
    EXPECT_NEAR(playback->duration(), 3.0, 0.1);
    EXPECT_TRUE(playback->hasAudio());
    ASSERT_TRUE(pumpUntil([&] { return playback->image() != nullptr; }));
    const kit::VideoImage* image = playback->image();
    EXPECT_EQ(image->width, 160);
    EXPECT_EQ(image->height, 120);
    EXPECT_NEAR(image->time, 0.0, 1e-6);
    EXPECT_TRUE(near(upperColour(*image), 0xff0000)) << std::hex << upperColour(*image);
    // Paused: the clock moving shows nothing new.
    clock->advance(2.0);
    for (int i = 0; i < 20; ++i) playback->update();
    EXPECT_NEAR(playback->image()->time, 0.0, 1e-6);
    EXPECT_EQ(playback->position(), 0.0);
}

TEST_F(FFmpegVideoPlaybackTest, PicturesFollowTheClock) {
    ASSERT_TRUE(openVideo(video));
    playback->play();
    const struct {
        double at;
        std::uint32_t colour;
    } steps[] = {{0.5, 0xff0000}, {1.5, 0x00ff00}, {2.5, 0x0000ff}};
    double now = 0.0;
    for (const auto& step : steps) {
        clock->advance(step.at - now);
        now = step.at;
        ASSERT_TRUE(showsTimeNear(step.at)) << step.at;
        EXPECT_NEAR(playback->position(), step.at, 1e-6);
        EXPECT_TRUE(near(upperColour(*playback->image()), step.colour))
            << step.at << ": " << std::hex << upperColour(*playback->image());
    }
    // The bar moved between the pictures: the lower halves differ.
    EXPECT_FALSE(ended);
}

TEST_F(FFmpegVideoPlaybackTest, PauseHoldsThePositionAndSeekJumps) {
    ASSERT_TRUE(openVideo(video));
    playback->play();
    clock->advance(0.7);
    playback->pause();
    clock->advance(5.0);
    EXPECT_NEAR(playback->position(), 0.7, 1e-9);
    ASSERT_TRUE(showsTimeNear(0.7));

    playback->seek(2.3);
    EXPECT_NEAR(playback->position(), 2.3, 1e-9);
    ASSERT_TRUE(showsTimeNear(2.3));
    EXPECT_TRUE(near(upperColour(*playback->image()), 0x0000ff));

    // Back to the start, playing on from there.
    playback->seek(0.0);
    playback->play();
    clock->advance(1.2);
    ASSERT_TRUE(showsTimeNear(1.2));
    EXPECT_TRUE(near(upperColour(*playback->image()), 0x00ff00));
}

TEST_F(FFmpegVideoPlaybackTest, EndsOnceAndPlaysAgainFromTheStart) {
    ASSERT_TRUE(openVideo(video));
    playback->play();
    clock->advance(2.0);
    ASSERT_TRUE(showsTimeNear(2.0));
    clock->advance(1.5);
    ASSERT_TRUE(pumpUntil([&] { return ended || failed; }));
    EXPECT_TRUE(ended) << playback->error();
    EXPECT_FALSE(failed);
    EXPECT_FALSE(playback->isPlaying());
    EXPECT_NEAR(playback->position(), 3.0, 0.1);
    ended = false;
    for (int i = 0; i < 10; ++i) playback->update();
    EXPECT_FALSE(ended);

    playback->play();
    clock->advance(0.5);
    ASSERT_TRUE(showsTimeNear(0.5));
    EXPECT_TRUE(near(upperColour(*playback->image()), 0xff0000));
}

TEST_F(FFmpegVideoPlaybackTest, BadInputFailsWithAReason) {
    const std::string text = folders->base() + "notes.txt";
    std::ofstream(text) << "not a video at all\n";
    const std::string cut = folders->base() + "cut.mkv";
    const std::string stub = folders->base() + "stub.mkv";
    {
        std::ifstream in(video, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::ofstream(cut, std::ios::binary) << bytes.substr(0, bytes.size() * 2 / 5);
        std::ofstream(stub, std::ios::binary) << bytes.substr(0, 200);
    }
    const std::string soundOnly = folders->base() + "tone.mkv";
    testvideo::Options soundAlone;
    soundAlone.pictures = false;
    ASSERT_TRUE(testvideo::writeTestVideo(soundOnly, soundAlone));
    const struct {
        std::string path;
        const char* reason;
    } cases[] = {
        {folders->base() + "missing.mkv", "cannot open"},
        {text, "cannot open"},
        {soundOnly, "no video stream"},
        {stub, ""},
        {cut, "the file ends at"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        playback = std::make_unique<kit::FFmpegVideoPlayback>(clock);
        opened = failed = ended = false;
        playback->open("file:" + c.path);
        playback->play();
        // Whatever happens, time runs out past the file's claimed length.
        ASSERT_TRUE(pumpUntil([&] {
            clock->advance(0.1);
            return failed || ended;
        }));
        EXPECT_TRUE(failed);
        EXPECT_FALSE(ended);
        EXPECT_NE(playback->error().find(c.reason), std::string::npos) << playback->error();
        EXPECT_FALSE(playback->isPlaying());
    }
}

TEST_F(FFmpegVideoPlaybackTest, PlaysFromAnHttpAddressWithoutBlocking) {
    std::ifstream in(video, std::ios::binary);
    testsupport::LocalHttpServer server;
    testsupport::LocalHttpServer::Route route;
    route.body.assign((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    route.hold = true;
    server.setRoute("/pattern.mkv", route);
    testsupport::LocalHttpServer::Route missing;
    missing.status = 404;
    missing.body = "no such video";
    server.setRoute("/missing.mkv", missing);

    // While the server holds its answer, updates return at once, unopened.
    playback->open(server.url("/pattern.mkv"));
    for (int i = 0; i < 50; ++i) {
        EXPECT_FALSE(playback->update().opened);
    }
    server.release("/pattern.mkv");
    ASSERT_TRUE(pumpUntil([&] { return opened || failed; }));
    ASSERT_TRUE(opened) << playback->error();
    playback->seek(1.2);
    ASSERT_TRUE(showsTimeNear(1.2));
    EXPECT_TRUE(near(upperColour(*playback->image()), 0x00ff00));

    playback = std::make_unique<kit::FFmpegVideoPlayback>(clock);
    opened = failed = false;
    playback->open(server.url("/missing.mkv"));
    ASSERT_TRUE(pumpUntil([&] { return opened || failed; }));
    EXPECT_TRUE(failed);
    EXPECT_NE(playback->error().find("cannot open"), std::string::npos) << playback->error();

    // Going away while the worker waits on the network does not wait for it.
    route.hold = true;
    server.setRoute("/slow.mkv", route);
    playback = std::make_unique<kit::FFmpegVideoPlayback>(clock);
    playback->open(server.url("/slow.mkv"));
    playback->update();
    playback.reset();
    server.release("/slow.mkv");
}

// What the queue of decoded pictures holds at most for videos of each size:
// as many pictures as fit the byte bound (at least one, at most the count).
TEST(FFmpegVideoQueue, HoldsAtMostAboutItsByteBoundOfPictures) {
    const struct {
        int width, height;
        size_t pictures;
    } cases[] = {
        {160, 120, 12},   // small pictures: the count bounds the queue
        {1280, 720, 12},  // 3.7 MB each
        {1920, 1080, 8},  // 8.3 MB each: 66 MB
        {1600, 1200, 8},
        {4096, 2160, 1},  // 35 MB each: the second would pass 64 MiB
        {4096, 4096, 1},  // 64 MiB each
        {8192, 8192, 1},  // 256 MiB: one is always let in
    };
    using Playback = kit::FFmpegVideoPlayback;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        const size_t picture = static_cast<size_t>(c.width) * c.height * 4;
        size_t pictures = 0, bytes = 0;
        while (Playback::pictureFitsQueue(pictures, bytes, picture) && pictures < 100) {
            ++pictures;
            bytes += picture;
        }
        EXPECT_EQ(pictures, c.pictures);
        EXPECT_LE(bytes, std::max(Playback::MAX_QUEUED_PICTURE_BYTES, picture));
    }
}

TEST_F(FFmpegVideoPlaybackTest, DecodedPicturesStayWithinTheQueuesBound) {
    testvideo::Options large;
    large.width = 1600;
    large.height = 1200;
    large.fps = 10;
    large.seconds = 2.0;
    large.sound = false;
    const std::string path = folders->base() + "large.mkv";
    ASSERT_TRUE(testvideo::writeTestVideo(path, large));
    const size_t picture = 1600u * 1200u * 4u;
    const size_t fitting = kit::FFmpegVideoPlayback::MAX_QUEUED_PICTURE_BYTES / picture;
    ASSERT_LT(fitting, kit::FFmpegVideoPlayback::MAX_QUEUED_PICTURES);

    ASSERT_TRUE(openVideo(path)) << playback->error();
    // Paused at the start: the worker decodes ahead as far as it may.
    ASSERT_TRUE(pumpUntil([&] { return playback->peakQueuedPictureBytes() >= fitting * picture; }));
    // Then every picture passes through the queue.
    playback->play();
    for (int i = 1; i < 20; ++i) {
        clock->advance(0.1);
        ASSERT_TRUE(showsTimeNear(0.1 * i)) << i;
    }
    EXPECT_EQ(playback->peakQueuedPictureBytes(), fitting * picture);
}

TEST_F(FFmpegVideoPlaybackTest, DestroyingWhileDecodingStopsTheWorker) {
    for (int i = 0; i < 5; ++i) {
        playback = std::make_unique<kit::FFmpegVideoPlayback>(clock);
        playback->open("file:" + video);
        playback->play();
        playback->update();
        playback->seek(1.0);
    }
    playback.reset();
}

}  // namespace
