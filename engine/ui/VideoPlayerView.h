// The video player's view: what a native player view is on the device, drawn
// by the engine over the game. It shows the playback's picture inside its
// frame (fitted with the aspect ratio kept, or filling and cropped) and a
// small control bar (play/pause button and a progress track) that takes taps
// when user interaction is on, while it is over the game. Engine thread only.
#pragma once

#include <functional>

#include "core/Geometry.h"
#include "ui/MoUIView.h"

namespace kit {
struct VideoImage;
}

namespace mosaic {

class DrawNode;
class EventListenerTouchOneByOne;
class Sprite;
class Texture2D;

namespace ui {

class VideoPlayerView : public MoUIView {
public:
    static VideoPlayerView* create();
    ~VideoPlayerView() override;

    void showImage(const kit::VideoImage& image);
    bool hasImage() const { return _texture != nullptr; }
    void setKeepRatio(bool keepRatio);
    bool isKeepRatio() const { return _keepRatio; }
    void setShowsPlaybackControls(bool shows);
    bool showsPlaybackControls() const { return _showsControls; }
    void setUserInteractionEnabled(bool enabled) { _userInteraction = enabled; }
    bool isUserInteractionEnabled() const { return _userInteraction; }
    // What the control bar shows.
    void setProgress(float position, float duration, bool playing);

    // Taps on the control bar: the button, and the track at a fraction of it.
    std::function<void()> onPlayPauseTapped;
    std::function<void(float fraction)> onSeekTapped;

    // The bar's height in design units for the present frame.
    float barHeight() const;
    // The button's and the track's rectangles, in design coordinates.
    Rect buttonRect() const;
    Rect trackRect() const;

    bool init() override;

protected:
    void frameChanged() override;
    void didMoveToGLView() override;
    void willLeaveGLView() override;

private:
    void layoutPicture();
    void drawControls();
    bool takesTouchAt(const Vec2& point) const;

    bool _keepRatio = false;
    bool _showsControls = true;
    bool _userInteraction = true;
    float _position = 0.0f;
    float _duration = 0.0f;
    bool _playing = false;
    Texture2D* _texture = nullptr;
    Sprite* _picture = nullptr;
    DrawNode* _bar = nullptr;
    EventListenerTouchOneByOne* _touches = nullptr;
};

}  // namespace ui
}  // namespace mosaic
