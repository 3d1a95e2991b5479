/*
 * Puts a video into the scene by pairing a widget with a platform view that does the playing.
 * Setters keep a copy of the setting where a getter needs one and pass it on; playback commands
 * are passed on alone. News comes back through onPlayEvent, which updates the playing flag and
 * then tells the listener. The platform view follows the widget through draw, which places it, and
 * through onEnter, onExit and setVisible, which show it only while the widget is running.
 */
#include "ui/VideoPlayer.h"

#include <cmath>

#include "ui/Callout.h"
#include "ui/UIVideoViewWrapperIos.h"
#include "ui/VideoPlayerView.h"

namespace mosaic {
namespace experimental {
namespace ui {

VideoPlayer* VideoPlayer::create() {
    auto* player = new (std::nothrow) VideoPlayer();
    if (player && player->init()) {
        player->autorelease();
        return player;
    }
    delete player;
    return nullptr;
}

bool VideoPlayer::init() {
    if (!Widget::init()) return false;
    // The other methods use _videoView without a null check, so init must succeed before any of
    // them runs; create() sees to that by never returning a player whose init failed.
    _videoView = new UIVideoViewWrapperIos(this);
    return true;
}

VideoPlayer::~VideoPlayer() { delete _videoView; }

void VideoPlayer::setFileName(const std::string& fileName) {
    _fileName = fileName;
    // A player has one source at a time, so setting a file clears the address, and setURL does the
    // reverse.
    _url.clear();
    _isPlaying = false;
    _videoView->setURL(UIVideoViewWrapperIos::SOURCE_FILE, fileName);
}

void VideoPlayer::setURL(const std::string& url) {
    _url = url;
    _fileName.clear();
    _isPlaying = false;
    _videoView->setURL(UIVideoViewWrapperIos::SOURCE_URL, url);
}

// These do not touch _isPlaying: isPlaying() changes when the matching event arrives, not when the
// command is given.
void VideoPlayer::play() { _videoView->play(); }
void VideoPlayer::stop() { _videoView->stop(); }
void VideoPlayer::seekTo(float seconds) { _videoView->seekTo(seconds); }
void VideoPlayer::pauseVideo() { _videoView->pause(); }
void VideoPlayer::resumeVideo() { _videoView->resume(); }

void VideoPlayer::setLooping(bool looping) {
    _isLooping = looping;
    _videoView->setRepeatEnabled(looping);
}

void VideoPlayer::setUserInputEnabled(bool enabled) {
    _isUserInputEnabled = enabled;
    _videoView->setUserInteractionEnabled(enabled);
}

void VideoPlayer::setStyle(StyleType style) {
    _style = style;
    _videoView->showPlaybackControls(style == StyleType::DEFAULT);
}

void VideoPlayer::setKeepAspectRatioEnabled(bool enable) {
    _keepAspectRatioEnabled = enable;
    _videoView->setKeepRatioEnabled(enable);
}

void VideoPlayer::setFullScreenEnabled(bool enabled) { _videoView->setFullScreenEnabled(enabled); }
bool VideoPlayer::isFullScreenEnabled() const { return _videoView->isFullScreenEnabled(); }

void VideoPlayer::onPlayEvent(int event) {
    // The flag is updated before the listener is called, so a listener that asks isPlaying() gets
    // the new state. A value outside the enum leaves the flag alone but is still passed on.
    switch (static_cast<EventType>(event)) {
        case EventType::PLAYING: _isPlaying = true; break;
        case EventType::PAUSED:
        case EventType::STOPPED:
        case EventType::COMPLETED:
        case EventType::FAILED: _isPlaying = false; break;
    }
    // The listener may drop the player, and with it the platform side that
    // reported the event and goes on with its own state afterwards.
    mosaic::ui::callOut(this, _eventCallback, this, static_cast<EventType>(event));
}

void VideoPlayer::setVisible(bool visible) {
    Widget::setVisible(visible);
    // Before the widget enters a scene, true is held back here and onEnter applies it later.
    _videoView->setVisible(visible && isRunning());
}

void VideoPlayer::onEnter() {
    Widget::onEnter();
    _videoView->setVisible(isVisible());
}

void VideoPlayer::onExit() {
    Widget::onExit();
    _videoView->setVisible(false);
}

// The platform view is placed in view coordinates; the widget's on-screen
// rectangle is recomputed each draw and handed over only when it moved.
void VideoPlayer::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    Widget::draw(renderer, transform, flags);
    const Rect frame = mosaic::ui::MoUIView::nodeToView(getContentSize(), transform);
    // Rounding to whole units keeps tiny movements from reaching the platform view: a left edge
    // going from 10.1 to 10.4 stays 10 and sets no frame.
    const int left = static_cast<int>(std::lround(frame.origin.x));
    const int top = static_cast<int>(std::lround(frame.origin.y));
    const int width = static_cast<int>(std::lround(frame.size.width));
    const int height = static_cast<int>(std::lround(frame.size.height));
    if (left != _videoView->left() || top != _videoView->top() || width != _videoView->width() ||
        height != _videoView->height()) {
        _videoView->setFrame(left, top, width, height);
    }
}

}  // namespace ui
}  // namespace experimental
}  // namespace mosaic
