// The video player's view: what a native player view is on the device, drawn
// by the engine over the game. It shows the playback's picture inside its
// frame (fitted with the aspect ratio kept, or filling and cropped) and a
// small control bar (play/pause button and a progress track) that takes taps
// when user interaction is on. Not part of the scene graph: once added to the
// GL view it draws itself after the running scene. Engine thread only.
#pragma once

#include <functional>

#include "core/Geometry.h"
#include "core/Node.h"

namespace kit {
struct VideoImage;
}

namespace mosaic {

class DrawNode;
class EventListenerCustom;
class EventListenerTouchOneByOne;
class Sprite;
class Texture2D;

namespace ui {

class VideoPlayerView : public Node {
public:
    static VideoPlayerView* create();
    ~VideoPlayerView() override;

    // View coordinates (points, origin at the top left of the GL view) to
    // design coordinates (origin at the bottom left), and back.
    static Rect viewToDesign(const Rect& viewFrame);
    static Rect designToView(const Rect& designRect);

    // The frame in view coordinates.
    void setFrame(const Rect& viewFrame);
    const Rect& getFrame() const { return _viewFrame; }

    void showImage(const kit::VideoImage& image);
    bool hasImage() const { return _texture != nullptr; }
    void setKeepRatio(bool keepRatio);
    bool isKeepRatio() const { return _keepRatio; }
    void setShowsPlaybackControls(bool shows);
    bool showsPlaybackControls() const { return _showsControls; }
    void setUserInteractionEnabled(bool enabled) { _userInteraction = enabled; }
    bool isUserInteractionEnabled() const { return _userInteraction; }
    void setHidden(bool hidden) { _hidden = hidden; }
    bool isHidden() const { return _hidden; }

    // What the control bar shows.
    void setProgress(float position, float duration, bool playing);

    // Over the game or not: only an added view draws and takes touches.
    void addToGLView();
    void removeFromSuperview();
    bool isInGLView() const { return _afterVisit != nullptr; }

    // Taps on the control bar: the button, and the track at a fraction of it.
    std::function<void()> onPlayPauseTapped;
    std::function<void(float fraction)> onSeekTapped;

    // The bar's height in design units for the present frame.
    float barHeight() const;
    // The button's and the track's rectangles, in design coordinates.
    Rect buttonRect() const;
    Rect trackRect() const;

    bool init() override;

private:
    void layoutPicture();
    void drawControls();
    void drawOverGame();
    bool takesTouchAt(const Vec2& point) const;

    Rect _viewFrame;
    Rect _designRect;
    bool _keepRatio = false;
    bool _showsControls = true;
    bool _userInteraction = true;
    bool _hidden = false;
    float _position = 0.0f;
    float _duration = 0.0f;
    bool _playing = false;
    Texture2D* _texture = nullptr;
    Sprite* _picture = nullptr;
    DrawNode* _bar = nullptr;
    EventListenerCustom* _afterVisit = nullptr;
    EventListenerTouchOneByOne* _touches = nullptr;
};

}  // namespace ui
}  // namespace mosaic
