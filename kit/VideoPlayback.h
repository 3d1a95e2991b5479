// Video playback for the engine's video views: the stand-in for the
// platform's native media player. A VideoBackend makes VideoPlaybacks; a
// playback opens a file path or an http(s) address without blocking, plays
// against a clock, and hands the engine the picture due now as RGBA pixels.
// The real back end (kit/ffmpeg) decodes with FFmpeg on a worker thread and
// plays the sound through OpenAL Soft; the null one here runs on a clock
// moved by hand. Engine thread only (the FFmpeg worker is its own business).
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace kit {

// One decoded picture: straight RGBA, top row first.
struct VideoImage {
    int width = 0;
    int height = 0;
    double time = 0.0;  // presentation time in seconds
    std::vector<std::uint8_t> rgba;
};

class VideoPlayback {
public:
    // What happened since the previous update().
    struct Update {
        bool opened = false;    // the media is open: duration and size known
        bool newImage = false;  // image() changed
        bool ended = false;     // playing reached the end; the playback paused there
        bool failed = false;    // opening or decoding failed; see error()
    };

    virtual ~VideoPlayback() = default;

    // Starts opening; the outcome arrives through update(). Calls made
    // before it is open are remembered and applied once it is.
    virtual void open(const std::string& url) = 0;
    virtual void play() = 0;
    virtual void pause() = 0;
    // Keeps playing or paused; clamped to [0, duration].
    virtual void seek(double seconds) = 0;
    virtual bool isPlaying() const = 0;
    virtual double position() const = 0;
    // 0 until known.
    virtual double duration() const = 0;
    // Once a frame: catches up with the clock.
    virtual Update update() = 0;
    // The picture due now; null before the first one.
    virtual const VideoImage* image() const = 0;
    // Why it failed ("" while it has not).
    virtual std::string error() const = 0;
};

class VideoBackend {
public:
    virtual ~VideoBackend() = default;
    virtual std::unique_ptr<VideoPlayback> createPlayback() = 0;
};

// --- Null back end, for tests ---

class NullVideoBackend;

// Opens at the first update(); plays on a clock moved with advance(). Its
// picture is a small image whose colour changes once per whole second, so a
// drawing test can see time pass.
class NullVideoPlayback : public VideoPlayback {
public:
    explicit NullVideoPlayback(NullVideoBackend* backend);
    ~NullVideoPlayback() override;

    void open(const std::string& url) override;
    void play() override;
    void pause() override;
    void seek(double seconds) override;
    bool isPlaying() const override { return _playing; }
    double position() const override { return _position; }
    double duration() const override { return _open ? _duration : 0.0; }
    Update update() override;
    const VideoImage* image() const override { return _image.rgba.empty() ? nullptr : &_image; }
    std::string error() const override { return _error; }

    // Moves the clock: a playing playback goes forward, up to its end.
    void advance(double seconds);
    const std::string& url() const { return _url; }
    // Every seek asked for, in order.
    std::vector<double> seeks;

    // The colour of the picture at a time: one of six, by whole second.
    static std::uint32_t colourAt(double seconds);

private:
    void refreshImage();

    NullVideoBackend* _backend;
    std::string _url;
    std::string _error;
    bool _opening = false;
    bool _open = false;
    bool _playing = false;
    bool _ended = false;
    bool _failed = false;
    double _duration = 0.0;
    double _position = 0.0;
    long _shownSecond = -1;
    VideoImage _image;
};

class NullVideoBackend : public VideoBackend {
public:
    std::unique_ptr<VideoPlayback> createPlayback() override;
    // Moves every live playback's clock.
    void advance(double seconds);

    // What every playback opened from now on will be like.
    double duration = 3.0;
    int width = 8;
    int height = 6;
    // Addresses that fail to open.
    std::set<std::string> failing;
    // False: every address fails, as where no back end is installed.
    bool available = true;
    // The playbacks alive now, oldest first.
    std::vector<NullVideoPlayback*> playbacks;
};

// The installed back end. Until one is installed it is an unavailable null
// back end that fails every open (programs install the FFmpeg one).
std::shared_ptr<VideoBackend> currentVideoBackend();
// nullptr puts the unavailable one back.
void installVideoBackend(std::shared_ptr<VideoBackend> backend);

}  // namespace kit
