/*
 * Drives one video for its widget: setURL opens a playback and puts the player view over the game,
 * and the play, pause and stop calls move _state and report each change to the widget. Taps on the
 * view's controls come back through callbacks into the same calls. Once a frame, update() polls
 * the playback, hands new pictures and progress to the view and turns the end of the video into
 * videoFinished(). Until setURL has made a playback, the transport calls do nothing.
 */
#include "ui/UIVideoViewWrapperIos.h"

#include <cmath>

#include "core/Director.h"
#include "core/EventDispatcher.h"
#include "core/EventListenerCustom.h"
#include "core/Log.h"
#include "kit/VideoPlayback.h"
#include "ui/VideoPlayer.h"
#include "ui/VideoPlayerView.h"

namespace mosaic {

UIVideoViewWrapperIos::UIVideoViewWrapperIos(experimental::ui::VideoPlayer* videoPlayer)
    : _videoPlayer(videoPlayer) {
    setPlayerController(ui::VideoPlayerView::create());
    EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher();
    if (dispatcher) {
        _afterUpdate = dispatcher->addCustomEventListener(Director::EVENT_AFTER_UPDATE,
                                                          [this](EventCustom*) { update(); });
        // Retained because the destructor needs the pointer to unregister the listener, whose
        // callback captures this.
        _afterUpdate->retain();
    }
}

UIVideoViewWrapperIos::~UIVideoViewWrapperIos() {
    // No event may reach a widget that is going away.
    _videoPlayer = nullptr;
    // Stops the playback without a report, since the widget pointer is already null.
    clean();
    if (_afterUpdate) {
        if (EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher()) {
            dispatcher->removeEventListener(_afterUpdate);
        }
        _afterUpdate->release();
    }
    setPlayerController(nullptr);
}

// The new view is retained before the old one is released. The old view's callbacks capture this,
// so they are cleared in case someone else still holds the view.
void UIVideoViewWrapperIos::setPlayerController(ui::VideoPlayerView* controller) {
    if (controller == _playerController) return;
    if (controller) controller->retain();
    if (_playerController) {
        _playerController->removeFromSuperview();
        _playerController->onPlayPauseTapped = nullptr;
        _playerController->onSeekTapped = nullptr;
        _playerController->release();
    }
    _playerController = controller;
    if (!_playerController) return;
    _playerController->onPlayPauseTapped = [this] {
        if (_state == STATE_PLAYING) {
            pause();
        } else if (_state == STATE_PAUSED) {
            resume();
        } else {
            // Reached from the initial, stopped and completed states.
            play();
        }
    };
    _playerController->onSeekTapped = [this](float fraction) {
        // The fraction is a share of the whole length: 0.25 of an 80 second video seeks to 20
        // seconds. A duration of zero ignores the tap.
        if (_player && _player->duration() > 0.0) _player->seek(fraction * _player->duration());
    };
}

void UIVideoViewWrapperIos::report(int event) {
    if (_videoPlayer) _videoPlayer->onPlayEvent(event);
}

void UIVideoViewWrapperIos::setURL(int source, const std::string& path) {
    // Must come before the reset: stop() needs the old playback to halt it and report the stop.
    clean();
    _player.reset();
    _url = path;
    _state = STATE_INITIAL;
    std::string address;
    // rfind with position 0 can match only at the start, so these are prefix tests. A file path
    // such as movie.mp4 becomes file:movie.mp4.
    if (source == SOURCE_URL) {
        // Only web addresses: the decoder also knows schemes that read pipes,
        // other files or several files at once.
        if (path.rfind("http://", 0) != 0 && path.rfind("https://", 0) != 0) {
            log("UIVideoViewWrapperIos::setURL error: not an http(s) address: %s\n", path.c_str());
            report(EVENT_FAILED);
            return;
        }
        address = path;
    } else {
        // A file path is never read as an address or a protocol prefix.
        address = path.rfind("file:", 0) == 0 ? path : "file:" + path;
    }
    _player = kit::currentVideoBackend()->createPlayback();
    if (!_player) {
        log("UIVideoViewWrapperIos::setURL error: no video playback for %s\n", path.c_str());
        report(EVENT_FAILED);
        return;
    }
    _player->open(address);
    // The stored settings are applied again, so options chosen before the video was set still
    // hold.
    setRepeatEnabled(_repeatEnabled);
    setKeepRatioEnabled(_keepRatioEnabled);
    setUserInteractionEnabled(_userInteractionEnabled);
    showPlaybackControls(_showPlaybackControls);
    if (_playerController) _playerController->addToGLView();
    // Needs the new playback in place, as registering without one has no effect.
    registerPlayerEventListener();
}

void UIVideoViewWrapperIos::setFrame(int left, int top, int width, int height) {
    _left = left;
    _top = top;
    _width = width;
    _height = height;
    if (_playerController) {
        _playerController->setFrame(Rect(float(left), float(top), float(width), float(height)));
    }
}

void UIVideoViewWrapperIos::play() {
    if (!_player || _state == STATE_PLAYING) return;
    _player->play();
    // Set before the report, so that a widget asking for the state while it handles the event
    // reads the new one.
    _state = STATE_PLAYING;
    report(EVENT_PLAYING);
}

void UIVideoViewWrapperIos::pause() {
    if (!_player || _state != STATE_PLAYING) return;
    _player->pause();
    _state = STATE_PAUSED;
    report(EVENT_PAUSED);
}

void UIVideoViewWrapperIos::resume() {
    if (!_player || _state != STATE_PAUSED) return;
    // Resuming is reported as EVENT_PLAYING, as a first start is.
    play();
}

void UIVideoViewWrapperIos::stop() {
    // Only the stopped state is refused, so a video that was never started, or has completed, also
    // reports a stop.
    if (!_player || _state == STATE_STOPPED) return;
    _player->seek(0.0);
    _player->pause();
    _state = STATE_STOPPED;
    report(EVENT_STOPPED);
}

// Negative times go to the start: -3.5 seeks to 0, 12.7 to 12. The play state stays as it is.
void UIVideoViewWrapperIos::seekTo(float seconds) {
    if (!_player) return;
    // Whole seconds: the fraction is dropped.
    _player->seek(std::floor(std::max(0.0f, seconds)));
}

void UIVideoViewWrapperIos::setVisible(bool visible) {
    // Hides the view only; the playback and its state go on.
    if (_playerController) _playerController->setHidden(!visible);
}

void UIVideoViewWrapperIos::setKeepRatioEnabled(bool enabled) {
    _keepRatioEnabled = enabled;
    if (_playerController) _playerController->setKeepRatio(enabled);
}

void UIVideoViewWrapperIos::setRepeatEnabled(bool enabled) {
    // The playback always pauses at its end; with repeat on, videoFinished
    // starts it again, which is what letting it run on and seeking back does.
    _repeatEnabled = enabled;
}

void UIVideoViewWrapperIos::showPlaybackControls(bool show) {
    _showPlaybackControls = show;
    if (_playerController) _playerController->setShowsPlaybackControls(show);
}

void UIVideoViewWrapperIos::setUserInteractionEnabled(bool enabled) {
    _userInteractionEnabled = enabled;
    if (_playerController) _playerController->setUserInteractionEnabled(enabled);
}

// The flag decides whether update() passes the end of the video on to videoFinished().
void UIVideoViewWrapperIos::registerPlayerEventListener() {
    if (_player) _endListenerRegistered = true;
}

void UIVideoViewWrapperIos::removePlayerEventListener() {
    if (_player) _endListenerRegistered = false;
}

void UIVideoViewWrapperIos::videoFinished() {
    if (!_videoPlayer) return;
    // Completed before the listener hears it, so that what it asks for (play
    // again, stop, another video) is carried out; repeat goes on only when
    // it left the completed video alone.
    _state = STATE_COMPLETED;
    report(EVENT_COMPLETED);
    // If the listener called play, the state is now playing; if it set another video, it is no
    // longer completed. Either way the rewind is skipped.
    if (_repeatEnabled && _player && _state == STATE_COMPLETED) {
        _player->seek(0.0);
        play();
    }
}

// The playback object and the view stay owned; setURL or the destructor lets them go.
void UIVideoViewWrapperIos::clean() {
    stop();
    removePlayerEventListener();
    if (_playerController) _playerController->removeFromSuperview();
}

void UIVideoViewWrapperIos::update() {
    if (!_player) return;
    const kit::VideoPlayback::Update news = _player->update();
    if (news.failed) {
        log("UIVideoViewWrapperIos::setURL error: %s\n", _player->error().c_str());
        report(EVENT_FAILED);
    }
    if (news.newImage && _player->image() && _playerController) _playerController->showImage(*_player->image());
    if (news.ended && _endListenerRegistered) videoFinished();
    // The playback is checked again because a listener that heard of the end may have called
    // setURL, which leaves none when it fails.
    if (_playerController && _player) {
        _playerController->setProgress(float(_player->position()), float(_player->duration()),
                                       _player->isPlaying());
    }
}

}  // namespace mosaic
