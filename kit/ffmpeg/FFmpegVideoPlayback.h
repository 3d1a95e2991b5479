// The real video back end: FFmpeg (libavformat, libavcodec, libswscale,
// libswresample) opens and decodes on a worker thread of each playback; the
// engine thread takes the pictures that are due by the playback's clock in
// update(), and feeds the decoded sound to an OpenAL Soft streaming source
// there too (the current OpenAL context, or one this back end opens on the
// default device when there is none). In a library of its own (kit_ffmpeg)
// so that only programs that play videos link FFmpeg.
// Engine thread only, except the worker, which shares nothing but the
// queues behind the mutex.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "kit/Clock.h"
#include "kit/VideoPlayback.h"

namespace kit {

class FFmpegVideoPlayback : public VideoPlayback {
public:
    // Pictures larger than this either way are refused.
    static constexpr int MAX_SIDE = 8192;
    // How many decoded pictures, and how many bytes of them, the worker
    // queues ahead of the picture on screen. One picture is always let in,
    // so the largest video still plays, within about its picture size times
    // a few (the queue, the picture shown, the one being decoded).
    static constexpr size_t MAX_QUEUED_PICTURES = 12;
    static constexpr size_t MAX_QUEUED_PICTURE_BYTES = size_t(64) << 20;
    static bool pictureFitsQueue(size_t queuedPictures, size_t queuedBytes, size_t pictureBytes);

    // clock: what the playback's position follows (the installed clock when null).
    explicit FFmpegVideoPlayback(std::shared_ptr<Clock> clock = nullptr);
    ~FFmpegVideoPlayback() override;

    void open(const std::string& url) override;
    void play() override;
    void pause() override;
    void seek(double seconds) override;
    bool isPlaying() const override { return _playing; }
    double position() const override;
    double duration() const override { return _duration; }
    Update update() override;
    const VideoImage* image() const override { return _hasImage ? &_image : nullptr; }
    std::string error() const override { return _error; }

    bool hasAudio() const { return _hasAudio; }
    // Sound samples handed to OpenAL so far (stereo frames).
    long long samplesQueued() const { return _samplesQueued; }
    // The most bytes of decoded pictures the queue has held since open.
    size_t peakQueuedPictureBytes() const;

    struct Shared;  // between the engine thread and the worker

private:
    // With the worker's mutex held.
    void stopWorker();
    void clearAudio();
    // Unqueues the buffers the source has played into the free list; how many.
    int reclaimPlayedBuffers();
    void feedAudio(Shared& shared);
    void startAudio();

    std::shared_ptr<Clock> _clock;
    std::shared_ptr<Shared> _shared;
    std::thread _worker;
    std::string _url;
    std::string _error;

    bool _opened = false;
    bool _failed = false;
    bool _playing = false;
    double _duration = 0.0;
    double _base = 0.0;       // position when the clock was last read into it
    double _baseTime = 0.0;   // the clock's time then
    int _serial = 0;          // seeks so far; older pictures and sound are stale
    bool _hasAudio = false;

    VideoImage _image;
    bool _hasImage = false;

    // OpenAL.
    unsigned _source = 0;
    std::vector<unsigned> _freeBuffers;
    int _buffersQueued = 0;
    long long _samplesQueued = 0;
    bool _audioDevice = false;
};

class FFmpegVideoBackend : public VideoBackend {
public:
    explicit FFmpegVideoBackend(std::shared_ptr<Clock> clock = nullptr) : _clock(std::move(clock)) {}
    std::unique_ptr<VideoPlayback> createPlayback() override {
        return std::make_unique<FFmpegVideoPlayback>(_clock);
    }

private:
    std::shared_ptr<Clock> _clock;
};

}  // namespace kit
