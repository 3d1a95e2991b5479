// The video player widget: a rectangle of the scene where a video plays. The
// picture and its controls are drawn by the platform side
// (UIVideoViewWrapperIos) over the game, at the widget's place on screen;
// the widget forwards its calls there and hands play events to its listener.
// Engine thread only.
#pragma once

#include <functional>
#include <string>

#include "ui/Widget.h"

namespace mosaic {

class UIVideoViewWrapperIos;

namespace experimental {
namespace ui {

class VideoPlayer : public mosaic::ui::Widget {
public:
    // FAILED: the file or address could not be opened or decoded.
    enum class EventType : int { PLAYING = 0, PAUSED = 1, STOPPED = 2, COMPLETED = 3, FAILED = 4 };
    // DEFAULT shows the playback controls, NONE hides them.
    enum class StyleType : int { DEFAULT = 0, NONE = 1 };
    using ccVideoPlayerCallback = std::function<void(Ref*, EventType)>;

    static VideoPlayer* create();
    ~VideoPlayer() override;

    void setFileName(const std::string& fileName);
    const std::string& getFileName() const { return _fileName; }
    void setURL(const std::string& url);
    const std::string& getURL() const { return _url; }

    void play();
    void stop();
    void seekTo(float seconds);
    // Named apart from Node::pause/resume, which the node's life cycle calls
    // for its timers and actions.
    void pauseVideo();
    void resumeVideo();
    bool isPlaying() const { return _isPlaying; }

    void setLooping(bool looping);
    bool isLooping() const { return _isLooping; }
    void setUserInputEnabled(bool enabled);
    bool isUserInputEnabled() const { return _isUserInputEnabled; }
    void setStyle(StyleType style);
    StyleType getStyle() const { return _style; }
    void setKeepAspectRatioEnabled(bool enable);
    bool isKeepAspectRatioEnabled() const { return _keepAspectRatioEnabled; }
    void setFullScreenEnabled(bool enabled);
    bool isFullScreenEnabled() const;

    void addEventListener(const ccVideoPlayerCallback& callback) { _eventCallback = callback; }
    // Called by the platform side with one of EventType's values.
    virtual void onPlayEvent(int event);

    void setVisible(bool visible) override;
    void onEnter() override;
    void onExit() override;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;

    UIVideoViewWrapperIos* getWrapper() const { return _videoView; }

protected:
    VideoPlayer() = default;
    bool init() override;

private:
    std::string _fileName;
    std::string _url;
    bool _isPlaying = false;
    bool _isLooping = false;
    bool _isUserInputEnabled = true;
    bool _keepAspectRatioEnabled = false;
    StyleType _style = StyleType::DEFAULT;
    ccVideoPlayerCallback _eventCallback;
    UIVideoViewWrapperIos* _videoView = nullptr;
};

}  // namespace ui
}  // namespace experimental
}  // namespace mosaic
