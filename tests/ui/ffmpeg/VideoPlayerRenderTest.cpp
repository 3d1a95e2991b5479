// The video player widget over the real FFmpeg playback, drawn headless: the
// generated video's pictures appear at the widget's place and change with
// the (hand-moved) clock, fitted or filling the frame, with the control bar
// along the frame's bottom and nothing drawn outside the frame.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "kit/ffmpeg/FFmpegVideoPlayback.h"
#include "renderer/SpriteTestSupport.h"
#include "tools/TestVideo.h"
#include "ui/UIVideoViewWrapperIos.h"
#include "ui/VideoPlayer.h"
#include "ui/VideoPlayerView.h"

using namespace mosaic;
using experimental::ui::VideoPlayer;
using testsupport::Rgba;

namespace {

const Rgba kBlack{0, 0, 0, 255};
const Rgba kRed{255, 0, 0, 255};
const Rgba kGreen{0, 255, 0, 255};
const Rgba kBlue{0, 0, 255, 255};
// The codec's rounding of flat colours and the texture's filtering.
constexpr int kTolerance = 16;

class VideoPlayerRender : public spritetest::SpriteTest {
protected:
    void SetUp() override {
        SpriteTest::SetUp();
        if (IsSkipped()) return;
        video = path("pattern.mkv");
        ASSERT_TRUE(testvideo::writeTestVideo(video));
        kit::installVideoBackend(std::make_shared<kit::FFmpegVideoBackend>(clock));
    }
    void TearDown() override {
        SpriteTest::TearDown();
        kit::installVideoBackend(nullptr);
    }

    VideoPlayer* addPlayer(const Rect& rect) {
        VideoPlayer* player = VideoPlayer::create();
        player->setAnchorPoint(Vec2::ZERO);
        player->setPosition(rect.origin);
        player->setContentSize(rect.size);
        player->addEventListener([this](Ref*, VideoPlayer::EventType type) { events.push_back(int(type)); });
        scene->addChild(player);
        return player;
    }

    // Draws frames until the picture of `seconds` is on screen; the worker
    // decodes meanwhile. The deadline only bounds a hang.
    bool drawUntilShowing(VideoPlayer* player, double seconds) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < deadline) {
            drawFrame();
            kit::VideoPlayback* playback = player->getWrapper()->player();
            const kit::VideoImage* image = playback ? playback->image() : nullptr;
            if (image && image->time <= seconds + 1e-6 && image->time > seconds - 0.05) {
                drawFrame();  // the picture taken in this frame's update is drawn in it
                return true;
            }
            std::this_thread::yield();
        }
        return false;
    }

    std::shared_ptr<kit::ManualClock> clock = std::make_shared<kit::ManualClock>(10.0);
    std::string video;
    std::vector<int> events;
};

TEST_F(VideoPlayerRender, PicturesChangeOverTimeAtTheWidgetsPlace) {
    VideoPlayer* player = addPlayer(Rect(28.0f, 53.0f, 200.0f, 150.0f));
    player->setFileName(video);
    player->play();
    // The clock runs from when the video is open.
    ASSERT_TRUE(drawUntilShowing(player, 0.0));
    // Inside the frame's upper half, above the bar; and outside the frame.
    const int x = 128, y = 53 + 150 * 3 / 4;
    const struct {
        double at;
        Rgba colour;
    } steps[] = {{0.5, kRed}, {1.5, kGreen}, {2.5, kBlue}};
    double now = 0.0;
    for (const auto& step : steps) {
        SCOPED_TRACE(step.at);
        clock->advance(step.at - now);
        now = step.at;
        ASSERT_TRUE(drawUntilShowing(player, step.at));
        expectPixel(x, y, step.colour, kTolerance);
        expectPixel(20, 20, kBlack);
        expectPixel(240, 230, kBlack);
        expectPixel(x, 53 + 150 + 5, kBlack);
    }
    // The control bar's dark band at the frame's bottom, over the grey.
    const Rgba bar = testsupport::readPixel(200, 53 + 2);
    EXPECT_LT(bar.r, 40) << bar;
    EXPECT_EQ(events, std::vector<int>{0});
}

TEST_F(VideoPlayerRender, FitKeepsTheRatioAndFillCrops) {
    // A 4:3 picture in a 2:1 frame: fitted it is 133 wide and centred.
    VideoPlayer* player = addPlayer(Rect(28.0f, 78.0f, 200.0f, 100.0f));
    player->setStyle(VideoPlayer::StyleType::NONE);
    player->setKeepAspectRatioEnabled(true);
    player->setFileName(video);
    ASSERT_TRUE(drawUntilShowing(player, 0.0));
    const int y = 78 + 85;
    expectPixel(128, y, kRed, kTolerance);
    expectPixel(28 + 15, y, kBlack);
    expectPixel(228 - 15, y, kBlack);

    player->setKeepAspectRatioEnabled(false);
    drawFrame();
    expectPixel(28 + 15, y, kRed, kTolerance);
    expectPixel(228 - 15, y, kRed, kTolerance);
    expectPixel(20, y, kBlack);
    expectPixel(236, y, kBlack);
}

TEST_F(VideoPlayerRender, ACutFileReportsFailure) {
    const std::string cut = path("cut.mkv");
    {
        std::ifstream in(video, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::ofstream(cut, std::ios::binary) << bytes.substr(0, bytes.size() / 3);
    }
    VideoPlayer* player = addPlayer(Rect(28.0f, 53.0f, 200.0f, 150.0f));
    player->setFileName(cut);
    player->play();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (events.size() < 2 && std::chrono::steady_clock::now() < deadline) {
        clock->advance(0.1);
        drawFrame();
    }
    EXPECT_EQ(events, (std::vector<int>{0, int(VideoPlayer::EventType::FAILED)}));
    EXPECT_FALSE(player->isPlaying());
}

}  // namespace
