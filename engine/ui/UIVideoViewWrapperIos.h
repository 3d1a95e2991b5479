// The platform side of the video player widget: owns the player view and the
// media playback (kit's video back end), lays the view over the game at a
// frame in view coordinates, keeps the play state and reports play events to
// the widget that owns it. Engine thread only; decoding runs on the back
// end's own worker and reaches this class once a frame.
#pragma once

#include <memory>
#include <string>

namespace kit {
class VideoPlayback;
}

namespace mosaic {

class EventListenerCustom;

namespace experimental {
namespace ui {
class VideoPlayer;
}
}  // namespace experimental

namespace ui {
class VideoPlayerView;
}

class UIVideoViewWrapperIos {
public:
    enum State : int { STATE_INITIAL = 0, STATE_PAUSED = 1, STATE_STOPPED = 2, STATE_PLAYING = 3, STATE_COMPLETED = 4 };
    // Play events, as the widget receives them. FAILED is ours: the device's
    // player reports a failed item through its own channel, this one here.
    enum Event : int { EVENT_PLAYING = 0, EVENT_PAUSED = 1, EVENT_STOPPED = 2, EVENT_COMPLETED = 3, EVENT_FAILED = 4 };
    // setURL's source: a file path or a network address.
    enum Source : int { SOURCE_FILE = 0, SOURCE_URL = 1 };

    explicit UIVideoViewWrapperIos(experimental::ui::VideoPlayer* videoPlayer);
    ~UIVideoViewWrapperIos();
    UIVideoViewWrapperIos(const UIVideoViewWrapperIos&) = delete;
    UIVideoViewWrapperIos& operator=(const UIVideoViewWrapperIos&) = delete;

    void setURL(int source, const std::string& path);
    void setFrame(int left, int top, int width, int height);
    void play();
    void pause();
    void resume();
    void stop();
    void seekTo(float seconds);
    void setVisible(bool visible);
    void setKeepRatioEnabled(bool enabled);
    void setRepeatEnabled(bool enabled);
    void showPlaybackControls(bool show);
    void setUserInteractionEnabled(bool enabled);
    void setFullScreenEnabled(bool) {}
    bool isFullScreenEnabled() const { return false; }
    void registerPlayerEventListener();
    void removePlayerEventListener();
    void videoFinished();
    void clean();

    ui::VideoPlayerView* playerController() const { return _playerController; }
    void setPlayerController(ui::VideoPlayerView* controller);

    // Once a frame (the director's after-update event): takes the playback's
    // news: its new picture, its end, its failure.
    void update();

    int getState() const { return _state; }
    bool isKeepRatioEnabled() const { return _keepRatioEnabled; }
    bool isRepeatEnabled() const { return _repeatEnabled; }
    bool isShowingPlaybackControls() const { return _showPlaybackControls; }
    bool isUserInteractionEnabled() const { return _userInteractionEnabled; }
    int left() const { return _left; }
    int top() const { return _top; }
    int width() const { return _width; }
    int height() const { return _height; }
    kit::VideoPlayback* player() const { return _player.get(); }

private:
    void report(int event);

    int _left = 0;
    int _top = 0;
    int _width = 0;
    int _height = 0;
    bool _keepRatioEnabled = false;
    bool _repeatEnabled = false;
    bool _showPlaybackControls = true;
    bool _userInteractionEnabled = true;
    int _state = STATE_INITIAL;
    experimental::ui::VideoPlayer* _videoPlayer = nullptr;
    ui::VideoPlayerView* _playerController = nullptr;
    std::unique_ptr<kit::VideoPlayback> _player;
    std::string _url;
    bool _endListenerRegistered = false;
    EventListenerCustom* _afterUpdate = nullptr;
};

}  // namespace mosaic
