// The video player widget and its platform side over the null playback with
// a hand-moved clock: the play-state table, the end of the video with and
// without repeat and a listener replaying or stopping it, whole-second
// seeks, failures, the frame handed to the platform view, and a wrapper going
// away without reporting.
#include "ui/VideoPlayer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "kit/VideoPlayback.h"
#include "ui/UIVideoViewWrapperIos.h"
#include "ui/VideoPlayerView.h"
#include "ui/WidgetTestSupport.h"

using namespace mosaic;
using experimental::ui::VideoPlayer;

namespace {

// Holds one player on the scene, over a back end the tests can inspect. A listener turns each
// event into a word, so a test can compare a whole sequence of events as one string.
class VideoPlayerTest : public widgettest::WidgetSceneTest {
protected:
    void SetUp() override {
        WidgetSceneTest::SetUp();
        backend = std::make_shared<kit::NullVideoBackend>();
        // Installed before a test can set a media, because an open with no back end fails at once.
        kit::installVideoBackend(backend);
        player = VideoPlayer::create();
        player->setContentSize(Size(300.0f, 150.0f));
        player->setAnchorPoint(Vec2::ZERO);
        player->setPosition(Vec2(100.0f, 200.0f));
        player->addEventListener([this](Ref*, VideoPlayer::EventType type) {
            // Indexed by the event's numeric value, so the order here must match the order of
            // EventType: value 3 reads as "completed".
            static const char* names[] = {"playing", "paused", "stopped", "completed", "failed"};
            events.push_back(names[static_cast<int>(type)]);
        });
        scene->addChild(player);
    }
    void TearDown() override {
        WidgetSceneTest::TearDown();
        // The fixture's own shared_ptr keeps the back end alive through the base teardown and this
        // removal.
        kit::installVideoBackend(nullptr);
    }

    // The newest open playback, or null when none is open. A new media replaces the playback, so
    // fetch it again after each change instead of keeping the pointer.
    kit::NullVideoPlayback* playback() {
        return backend->playbacks.empty() ? nullptr : backend->playbacks.back();
    }
    int state() const { return player->getWrapper()->getState(); }
    // Moves the video clock first and then runs a frame, so an end reached by the step is reported
    // within the same call. The director's own delta is fixed and does not count towards the
    // video's position.
    void frame(double seconds = 0.0) {
        backend->advance(seconds);
        director->runFrameWithDelta(1.0f / 60.0f);
    }
    // Joins the events with spaces and empties the list, so each check covers only what happened
    // since the one before.
    std::string takeEvents() {
        std::string text = testsupport::joined(events);
        events.clear();
        return text;
    }

    std::shared_ptr<kit::NullVideoBackend> backend;
    VideoPlayer* player = nullptr;
    std::vector<std::string> events;
};

TEST_F(VideoPlayerTest, StateTableOfPlayPauseResumeStop) {
    player->setFileName("clip.mkv");
    frame();
    ASSERT_NE(playback(), nullptr);
    EXPECT_EQ(playback()->url(), "file:clip.mkv");
    EXPECT_EQ(state(), UIVideoViewWrapperIos::STATE_INITIAL);

    struct Step {
        const char* what;
        void (*call)(VideoPlayer*);
        int state;
        const char* events;
        bool playing;
    };
    // The rows form one sequence: each starts in the state the row above left, so reordering them
    // changes the expected results. The states are 0 initial, 1 paused, 2 stopped and 3 playing.
    // An empty events string means that the call was ignored in that state.
    const Step steps[] = {
        {"resume before any pause", [](VideoPlayer* p) { p->resumeVideo(); }, 0, "", false},
        {"pause before playing", [](VideoPlayer* p) { p->pauseVideo(); }, 0, "", false},
        {"play", [](VideoPlayer* p) { p->play(); }, 3, "playing", true},
        {"play while playing", [](VideoPlayer* p) { p->play(); }, 3, "", true},
        {"pause", [](VideoPlayer* p) { p->pauseVideo(); }, 1, "paused", false},
        {"pause while paused", [](VideoPlayer* p) { p->pauseVideo(); }, 1, "", false},
        {"resume", [](VideoPlayer* p) { p->resumeVideo(); }, 3, "playing", true},
        {"stop", [](VideoPlayer* p) { p->stop(); }, 2, "stopped", false},
        {"stop while stopped", [](VideoPlayer* p) { p->stop(); }, 2, "", false},
        {"pause while stopped", [](VideoPlayer* p) { p->pauseVideo(); }, 2, "", false},
        {"resume while stopped", [](VideoPlayer* p) { p->resumeVideo(); }, 2, "", false},
        {"play after stop", [](VideoPlayer* p) { p->play(); }, 3, "playing", true},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.call(player);
        EXPECT_EQ(state(), step.state);
        EXPECT_EQ(takeEvents(), step.events);
        // The playback and the widget are asked separately, so the two sides cannot drift apart
        // unnoticed.
        EXPECT_EQ(playback()->isPlaying(), step.playing);
        EXPECT_EQ(player->isPlaying(), step.playing);
    }
    // Stopping went back to the start.
    ASSERT_FALSE(playback()->seeks.empty());
    // The last row played again after the stop, so this also shows that playing adds no seek to
    // another place.
    EXPECT_EQ(playback()->seeks.back(), 0.0);
}

TEST_F(VideoPlayerTest, TheClockMovesOnlyWhilePlaying) {
    player->setFileName("clip.mkv");
    frame();
    player->play();
    frame(1.25);
    EXPECT_DOUBLE_EQ(playback()->position(), 1.25);
    player->pauseVideo();
    // A whole second passes while paused and adds nothing, so the next half second leads from 1.25
    // to 1.75.
    frame(1.0);
    EXPECT_DOUBLE_EQ(playback()->position(), 1.25);
    player->resumeVideo();
    frame(0.5);
    EXPECT_DOUBLE_EQ(playback()->position(), 1.75);
}

TEST_F(VideoPlayerTest, EndReportsCompletedAndStaysThereWithoutRepeat) {
    player->setFileName("clip.mkv");
    frame();
    player->play();
    takeEvents();
    // The null video lasts 3 seconds: 2.0 falls short of the end, and the next 1.5 would reach 3.5
    // and so crosses it.
    frame(2.0);
    EXPECT_EQ(takeEvents(), "");
    frame(1.5);
    EXPECT_EQ(takeEvents(), "completed");
    EXPECT_EQ(state(), UIVideoViewWrapperIos::STATE_COMPLETED);
    EXPECT_FALSE(playback()->isPlaying());
    // More time after the end must not report completion a second time.
    frame(1.0);
    EXPECT_EQ(takeEvents(), "");
    // Playing a completed video starts it again.
    player->play();
    EXPECT_EQ(takeEvents(), "playing");
    EXPECT_EQ(state(), UIVideoViewWrapperIos::STATE_PLAYING);
    frame(0.5);
    // Counted from 0 and not from the old end at 3.0, which shows that play went back to the
    // start.
    EXPECT_DOUBLE_EQ(playback()->position(), 0.5);
}

TEST_F(VideoPlayerTest, RepeatReportsCompletedThenPlayingFromTheStart) {
    player->setLooping(true);
    player->setFileName("clip.mkv");
    frame();
    player->play();
    takeEvents();
    // Lands exactly on the end, which already counts as reached.
    frame(3.0);
    EXPECT_EQ(takeEvents(), "completed playing");
    EXPECT_EQ(state(), UIVideoViewWrapperIos::STATE_PLAYING);
    EXPECT_TRUE(playback()->isPlaying());
    EXPECT_DOUBLE_EQ(playback()->position(), 0.0);
    // A second full lap shows that the repeat is not used up by the first one.
    frame(3.0);
    EXPECT_EQ(takeEvents(), "completed playing");
}

// A listener that hears "completed" sees the video completed, and what it
// asks for then stands: play starts the video again from the start (with or
// without repeat), stop keeps it stopped even with repeat on.
TEST_F(VideoPlayerTest, ListenerHearingCompletedCanReplayOrStopTheVideo) {
    const struct {
        const char* what;
        bool repeat;
        void (*onCompleted)(VideoPlayer*);
        const char* events;
        int state;
        bool playing;
    } cases[] = {
        {"play, no repeat", false, [](VideoPlayer* p) { p->play(); }, "completed playing", 3, true},
        {"play, repeat", true, [](VideoPlayer* p) { p->play(); }, "completed playing", 3, true},
        {"stop, repeat", true, [](VideoPlayer* p) { p->stop(); }, "completed stopped", 2, false},
        {"nothing, no repeat", false, [](VideoPlayer*) {}, "completed", 4, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        player->setLooping(c.repeat);
        player->setFileName("clip.mkv");
        frame();
        int stateHeard = -1;
        // Takes the place of the fixture's listener; if both stayed, each event would be logged
        // twice.
        player->addEventListener([&](Ref*, VideoPlayer::EventType type) {
            static const char* names[] = {"playing", "paused", "stopped", "completed", "failed"};
            events.push_back(names[static_cast<int>(type)]);
            // A case that ends playing sends "stopped" to this listener when the next pass sets
            // its file, after stateHeard has gone out of scope, so other events must return here.
            if (type != VideoPlayer::EventType::COMPLETED) return;
            stateHeard = state();
            c.onCompleted(player);
        });
        player->play();
        // Drops the "playing" of this start and a "stopped" left from the previous case.
        takeEvents();

        frame(3.5);
        EXPECT_EQ(stateHeard, UIVideoViewWrapperIos::STATE_COMPLETED);
        // With repeat on, a replay by the listener gives one "playing", not two, and a stop gives
        // none.
        EXPECT_EQ(takeEvents(), c.events);
        EXPECT_EQ(state(), c.state);
        EXPECT_EQ(playback()->isPlaying(), c.playing);
        EXPECT_EQ(player->isPlaying(), c.playing);
        frame(0.5);
        // Playing again gives 0.5, so the half second by which the 3.5 step overshot the end is
        // not carried over. A stopped video rests at 0 and a completed one at its end, 3.0.
        EXPECT_DOUBLE_EQ(playback()->position(), c.playing ? 0.5 : c.state == 2 ? 0.0 : 3.0);
    }
}

TEST_F(VideoPlayerTest, SeekDropsTheFraction) {
    player->setFileName("clip.mkv");
    frame();
    const struct {
        float asked;
        double sought;
    } cases[] = {{2.9f, 2.0}, {0.4f, 0.0}, {1.0f, 1.0}, {-3.5f, 0.0}};
    for (const auto& c : cases) {
        player->seekTo(c.asked);
        EXPECT_EQ(playback()->seeks.back(), c.sought) << c.asked;
    }
    EXPECT_EQ(takeEvents(), "");
}

TEST_F(VideoPlayerTest, CallsWithoutAMediaDoNothing) {
    player->play();
    player->pauseVideo();
    player->stop();
    player->seekTo(1.0f);
    EXPECT_EQ(takeEvents(), "");
    // The wrapper exists before a media is set, so its state can be read here while playback()
    // would be null.
    EXPECT_EQ(state(), UIVideoViewWrapperIos::STATE_INITIAL);
}

TEST_F(VideoPlayerTest, FailuresAreReportedWithALogLine) {
    // The set is matched against the address with its "file:" prefix, not against the bare file
    // name.
    backend->failing.insert("file:missing.mkv");
    testing::internal::CaptureStdout();
    player->setFileName("missing.mkv");
    frame();
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(takeEvents(), "failed");
    EXPECT_NE(out.find("UIVideoViewWrapperIos::setURL error: cannot open file:missing.mkv"), std::string::npos)
        << out;

    // Addresses other than web addresses never reach the decoder.
    player->stop();
    takeEvents();
    for (const char* address : {"pipe:0", "concat:a.mkv|b.mkv", "file:///etc/passwd", "ftp://host/a.mkv"}) {
        testing::internal::CaptureStdout();
        player->setURL(address);
        out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(takeEvents(), "failed") << address;
        EXPECT_NE(out.find("not an http(s) address"), std::string::npos) << out;
    }
    // Neither the failed open nor the refused addresses leave a playback behind.
    EXPECT_TRUE(backend->playbacks.empty());

    // Earlier failures do not stick: the same player opens the next acceptable address.
    player->setURL("https://example.invalid/clip.mkv");
    EXPECT_EQ(playback()->url(), "https://example.invalid/clip.mkv");
}

TEST_F(VideoPlayerTest, WithoutABackEndEveryOpenFails) {
    // The player was created while a back end was installed, so this shows that the back end is
    // looked up on opening, not on creation.
    kit::installVideoBackend(nullptr);
    testing::internal::CaptureStdout();
    player->setFileName("clip.mkv");
    frame();
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(takeEvents(), "failed");
    EXPECT_NE(out.find("no video back end installed"), std::string::npos) << out;
}

TEST_F(VideoPlayerTest, FrameFollowsTheWidgetInViewCoordinates) {
    player->setFileName("clip.mkv");
    frame();
    UIVideoViewWrapperIos* wrapper = player->getWrapper();
    // 800 x 1280 design = view points: the top is measured from the top.
    EXPECT_EQ(wrapper->left(), 100);
    // The widget's upper edge is at 200 + 150 = 350 from the bottom, which is 930 from the top.
    EXPECT_EQ(wrapper->top(), 1280 - 350);
    EXPECT_EQ(wrapper->width(), 300);
    EXPECT_EQ(wrapper->height(), 150);
    // The bounding box stays in design coordinates, measured from the bottom, so its y is 200
    // where top() is 930.
    const Rect design = wrapper->playerController()->getBoundingBox();
    EXPECT_FLOAT_EQ(design.origin.x, 100.0f);
    EXPECT_FLOAT_EQ(design.origin.y, 200.0f);

    player->setPosition(Vec2(10.0f, 20.0f));
    player->setScale(2.0f);
    frame();
    EXPECT_EQ(wrapper->left(), 10);
    // With the anchor at the lower left corner, scaling grows the widget up and to the right: 300
    // high from y 20, so the top is at 960.
    EXPECT_EQ(wrapper->top(), 1280 - 20 - 300);
    EXPECT_EQ(wrapper->width(), 600);
    EXPECT_EQ(wrapper->height(), 300);
}

TEST_F(VideoPlayerTest, SettingsReachTheViewAndSurviveANewMedia) {
    // Set before there is a media, so the settings must be kept until the view is checked below.
    player->setKeepAspectRatioEnabled(true);
    player->setStyle(VideoPlayer::StyleType::NONE);
    player->setUserInputEnabled(false);
    player->setFileName("a.mkv");
    ui::VideoPlayerView* view = player->getWrapper()->playerController();
    EXPECT_TRUE(view->isKeepRatio());
    EXPECT_FALSE(view->showsPlaybackControls());
    EXPECT_FALSE(view->isUserInteractionEnabled());
    EXPECT_TRUE(view->isInGLView());
    player->setFileName("b.mkv");
    // Read through the pointer taken before the second file was set, so the view must outlive a
    // change of media.
    EXPECT_TRUE(view->isKeepRatio());
    EXPECT_FALSE(view->showsPlaybackControls());
    EXPECT_FALSE(player->isFullScreenEnabled());

    player->setVisible(false);
    EXPECT_TRUE(view->isHidden());
    player->setVisible(true);
    EXPECT_FALSE(view->isHidden());
    player->removeFromParent();
    EXPECT_TRUE(view->isHidden());
}

TEST_F(VideoPlayerTest, ANewMediaStopsThePreviousOne) {
    player->setFileName("a.mkv");
    frame();
    player->play();
    takeEvents();
    player->setFileName("b.mkv");
    // No frame has run since the new file was set, so stopping the old video, dropping its
    // playback and opening the new one all happen inside setFileName.
    EXPECT_EQ(takeEvents(), "stopped");
    EXPECT_EQ(state(), UIVideoViewWrapperIos::STATE_INITIAL);
    EXPECT_EQ(backend->playbacks.size(), 1u);
    EXPECT_EQ(playback()->url(), "file:b.mkv");
}

TEST_F(VideoPlayerTest, TheWidgetGoingAwayReportsNothing) {
    player->setFileName("clip.mkv");
    frame();
    player->play();
    takeEvents();
    player->removeFromParent();
    // Releases a reference the pool may still hold, so the player is destroyed here. The player
    // pointer, and state() with it, must not be used after this.
    AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
    EXPECT_TRUE(backend->playbacks.empty());
    EXPECT_EQ(takeEvents(), "");
    // Runs well past the video's 3 seconds to show that the clock and the director go on without
    // the player.
    frame(5.0);
}

TEST_F(VideoPlayerTest, ControlBarTapsPauseResumeAndSeek) {
    player->setFileName("clip.mkv");
    frame();
    player->play();
    takeEvents();
    ui::VideoPlayerView* view = player->getWrapper()->playerController();
    const Rect button = view->buttonRect();
    const Vec2 tap(button.getMidX(), button.getMidY());
    begin(tap.x, tap.y);
    end(tap.x, tap.y);
    EXPECT_EQ(takeEvents(), "paused");
    // The same button both pauses and resumes, depending on the state.
    begin(tap.x, tap.y);
    end(tap.x, tap.y);
    EXPECT_EQ(takeEvents(), "playing");

    const Rect track = view->trackRect();
    const Vec2 half(track.origin.x + track.size.width * 0.5f, track.getMidY());
    begin(half.x, half.y);
    end(half.x, half.y);
    // Half of the 3 seconds. A tap on the track keeps the fraction, unlike seekTo, which would go
    // to 1; the tolerance allows for the tap's position being inexact.
    EXPECT_NEAR(playback()->seeks.back(), 1.5, 0.02);

    // Without user interaction the view takes no touches.
    player->setUserInputEnabled(false);
    // The video is playing, so this tap would report "paused" if the view still took it.
    begin(tap.x, tap.y);
    end(tap.x, tap.y);
    EXPECT_EQ(takeEvents(), "");
}

}  // namespace
