/*
 * Plays a video with one worker thread that decodes ahead and an engine thread that shows and
 * sounds what is due. open() starts a Worker, which fills the picture and sound queues of Shared;
 * update() empties them by the clock and wakes the worker when there is room again. Each seek
 * raises a serial that marks what was decoded before it as stale, so neither thread waits for the
 * other to finish. The worker reports failure and the end of the stream through Shared too, and
 * update() turns these into its results. Shared is replaced on each open, after the old worker was
 * joined.
 */
#include "kit/ffmpeg/FFmpegVideoPlayback.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
#include <libavutil/imgutils.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace kit {

namespace {

// How far the worker decodes sound ahead of what plays.
constexpr double kMaxQueuedSound = 2.0;
// Sound goes out as 16-bit stereo at one rate whatever the file has.
constexpr int kSoundRate = 44100;
// Together these bound how much sound OpenAL holds: with 1024 stereo frames in each, 16 buffers
// are about 0.37 seconds.
constexpr int kSoundBuffers = 16;

// One decoded frame's sound after resampling; time is its start in seconds from the start of the
// media, and serial the seek it was decoded for.
struct AudioChunk {
    int serial = 0;
    double time = 0.0;
    std::vector<std::int16_t> samples;  // interleaved stereo
};

struct Picture {
    int serial = 0;
    VideoImage image;
};

std::string errorText(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {0};
    av_strerror(code, text, sizeof(text));
    return text;
}

void logLine(const std::string& line) {
    std::fprintf(stdout, "FFmpegVideoPlayback: %s\n", line.c_str());
    std::fflush(stdout);
}

// --- OpenAL: the current context, or one opened here when there is none ---

std::mutex s_alMutex;
// The device and the context are either both set or both null: when the context cannot be made,
// the device is closed again, so a later call starts afresh.
ALCdevice* s_device = nullptr;
ALCcontext* s_context = nullptr;
int s_users = 0;

// True when a context is current; *owned tells whether this back end opened it.
bool acquireAudio(bool* owned) {
    std::lock_guard<std::mutex> lock(s_alMutex);
    *owned = false;
    if (alcGetCurrentContext()) return true;
    if (!s_context) {
        s_device = alcOpenDevice(nullptr);
        if (!s_device) return false;
        s_context = alcCreateContext(s_device, nullptr);
        if (!s_context) {
            alcCloseDevice(s_device);
            s_device = nullptr;
            return false;
        }
    }
    alcMakeContextCurrent(s_context);
    ++s_users;
    *owned = true;
    return true;
}

void releaseAudio() {
    std::lock_guard<std::mutex> lock(s_alMutex);
    if (--s_users > 0 || !s_context) return;
    // A context has to stop being current before it is destroyed, and it must be destroyed before
    // its device is closed.
    if (alcGetCurrentContext() == s_context) alcMakeContextCurrent(nullptr);
    alcDestroyContext(s_context);
    alcCloseDevice(s_device);
    s_context = nullptr;
    s_device = nullptr;
}

}  // namespace

// What both threads touch. Every field is read and written with the mutex held, except quit, which
// is atomic because FFmpeg's interrupt callback reads it without the lock.
struct FFmpegVideoPlayback::Shared {
    std::mutex mutex;
    std::condition_variable wake;
    std::atomic<bool> quit{false};

    // Leaves Opening once, for Open or Failed. Until it is Open, duration and hasAudio are not yet
    // meaningful.
    enum class Status { Opening, Open, Failed } status = Status::Opening;
    std::string error;
    double duration = 0.0;
    bool hasAudio = false;

    bool seekRequested = false;
    double seekTarget = 0.0;
    // Written by the engine thread at each seek. The worker compares it with its own copy before
    // it queues anything, and a difference means its data is from before the seek.
    int serial = 0;

    std::deque<Picture> pictures;
    // Must change together with the queue under the same lock, since the worker decides by it
    // whether another picture fits.
    size_t pictureBytes = 0;  // of the queued pictures
    size_t peakPictureBytes = 0;
    std::deque<AudioChunk> sound;
    // The summed length of the queued chunks; the worker reads no further packets while it is at
    // or above kMaxQueuedSound.
    double soundSeconds = 0.0;

    // The stream of the present serial ran out: at endTime, and whether it
    // stopped short of what the file claims (a cut or damaged file).
    bool eof = false;
    double endTime = 0.0;
    // Why the stream stopped early; empty for a proper end. update() reports a failure instead of
    // an end when it is set.
    std::string shortBy;
};

// --- The worker ---

namespace {

// FFmpeg polls this during blocking input and gives up on a nonzero result, so that stopWorker's
// join need not wait for a slow network.
int interrupted(void* opaque) {
    return static_cast<FFmpegVideoPlayback::Shared*>(opaque)->quit.load() ? 1 : 0;
}

// Everything FFmpeg gives the worker, freed whatever way it leaves.
struct Decoder {
    AVFormatContext* format = nullptr;
    AVCodecContext* video = nullptr;
    AVCodecContext* audio = nullptr;
    SwsContext* scaler = nullptr;
    SwrContext* resampler = nullptr;
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    int videoIndex = -1;
    int audioIndex = -1;
    // Seconds per timestamp unit of each stream; start is the media's first time in seconds,
    // subtracted so that positions begin at 0.
    double videoBase = 0.0;
    double audioBase = 0.0;
    double start = 0.0;
    double frameDuration = 1.0 / 25.0;

    // Each of these calls accepts a null pointer, so this also cleans up after an opening that
    // stopped halfway.
    ~Decoder() {
        av_frame_free(&frame);
        av_packet_free(&packet);
        swr_free(&resampler);
        sws_freeContext(scaler);
        avcodec_free_context(&audio);
        avcodec_free_context(&video);
        avformat_close_input(&format);
    }
};

// Returns an opened decoder that the caller must free, or null when there is no decoder or it
// cannot be set up. Freeing is fine even when the allocation itself failed, as a null context is
// accepted.
AVCodecContext* openCodec(AVStream* stream) {
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!codec) return nullptr;
    AVCodecContext* context = avcodec_alloc_context3(codec);
    if (!context || avcodec_parameters_to_context(context, stream->codecpar) < 0 ||
        avcodec_open2(context, codec, nullptr) < 0) {
        avcodec_free_context(&context);
        return nullptr;
    }
    return context;
}

// The decoding side, living entirely on its own thread. Its members need no lock because the
// engine thread never sees this object, only the Shared it holds.
class Worker {
public:
    Worker(std::shared_ptr<FFmpegVideoPlayback::Shared> shared, std::string url)
        : _s(std::move(shared)), _url(std::move(url)) {}

    // Waits until there is something to do, then handles a seek or reads one packet. At the end of
    // the file it does not return but sleeps with ended set, because a later seek can start it
    // again; only quit or a failed opening ends the loop.
    void run() {
        if (!openMedia()) return;
        bool ended = false;
        double target = -1.0;  // after a seek: what comes before it is dropped
        for (;;) {
            {
                std::unique_lock<std::mutex> lock(_s->mutex);
                // The size used here is the one from the stream's header; receivePictures waits
                // again with the real size, since one packet can give several pictures. Seek and
                // quit must be in the condition too, or a full queue would keep the worker asleep.
                _s->wake.wait(lock, [&] {
                    return _s->quit || _s->seekRequested ||
                           (!ended && roomForPicture(_pictureBytes) && _s->soundSeconds < kMaxQueuedSound);
                });
                if (_s->quit) return;
                if (_s->seekRequested) {
                    _s->seekRequested = false;
                    // From here on the worker's output counts as belonging to the new seek.
                    // Several seeks made before it woke are answered by one, to the last target.
                    _serial = _s->serial;
                    target = _s->seekTarget;
                    // Seeking can take long on a network stream, and update() needs this mutex on
                    // the engine thread.
                    lock.unlock();
                    seekTo(target);
                    ended = false;
                    continue;
                }
            }
            int result = av_read_frame(_d.format, _d.packet);
            if (result < 0) {
                // An interrupted read also returns an error, which must not be taken for a damaged
                // file.
                if (_s->quit) return;
                drain(target);
                finish(result == AVERROR_EOF ? "" : "read error: " + errorText(result));
                ended = true;
                continue;
            }
            if (_d.packet->stream_index == _d.videoIndex) {
                if (avcodec_send_packet(_d.video, _d.packet) >= 0) receivePictures(target);
            } else if (_d.packet->stream_index == _d.audioIndex && _d.audio) {
                if (avcodec_send_packet(_d.audio, _d.packet) >= 0) receiveSound(target);
            }
            // Also reached for packets of other streams, which are read and dropped here.
            av_packet_unref(_d.packet);
        }
    }

private:
    // Always returns false, so that openMedia can record the reason and leave in one statement.
    bool fail(const std::string& why) {
        std::lock_guard<std::mutex> lock(_s->mutex);
        _s->status = FFmpegVideoPlayback::Shared::Status::Failed;
        _s->error = why;
        return false;
    }

    // Opens the file and the decoders and publishes the result. The status becomes Open last,
    // under the lock, so the engine thread never sees a half-filled duration or hasAudio.
    bool openMedia() {
        if (!_d.packet || !_d.frame) return fail("out of memory");
        _d.format = avformat_alloc_context();
        if (!_d.format) return fail("out of memory");
        // Set before the opening, because connecting and probing can already block.
        _d.format->interrupt_callback.callback = interrupted;
        _d.format->interrupt_callback.opaque = _s.get();
        AVDictionary* options = nullptr;
        // Never another protocol than these, whatever a playlist names, and no
        // network read may hang the worker for ever.
        av_dict_set(&options, "protocol_whitelist", "file,http,https,tcp,tls", 0);
        // In microseconds, so 15 seconds.
        av_dict_set(&options, "rw_timeout", "15000000", 0);
        int result = avformat_open_input(&_d.format, _url.c_str(), nullptr, &options);
        av_dict_free(&options);
        if (result < 0) return fail("cannot open " + _url + ": " + errorText(result));
        if ((result = avformat_find_stream_info(_d.format, nullptr)) < 0) {
            return fail("cannot read " + _url + ": " + errorText(result));
        }
        _d.videoIndex = av_find_best_stream(_d.format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        // Cover art in a music file also counts as a video stream, so it is told apart by its
        // disposition and refused.
        if (_d.videoIndex < 0 ||
            (_d.format->streams[_d.videoIndex]->disposition & AV_DISPOSITION_ATTACHED_PIC)) {
            return fail("no video stream in " + _url);
        }
        AVStream* video = _d.format->streams[_d.videoIndex];
        const int w = video->codecpar->width;
        const int h = video->codecpar->height;
        // Checked before a decoder is opened. convert checks each frame again, as the size can
        // change within a stream.
        if (w <= 0 || h <= 0 || w > FFmpegVideoPlayback::MAX_SIDE || h > FFmpegVideoPlayback::MAX_SIDE) {
            return fail("picture size " + std::to_string(w) + " x " + std::to_string(h) + " refused in " + _url);
        }
        _pictureBytes = rgbaBytes(w, h);
        _d.video = openCodec(video);
        if (!_d.video) return fail("no decoder for the video of " + _url);
        _d.videoBase = av_q2d(video->time_base);
        // An unknown rate has a zero here, and dividing by it must be avoided; the default of 1/25
        // second then stays. A rate of 30000/1001 gives about 0.0334.
        if (video->avg_frame_rate.num > 0 && video->avg_frame_rate.den > 0) {
            _d.frameDuration = 1.0 / av_q2d(video->avg_frame_rate);
        }
        _d.start = _d.format->start_time != AV_NOPTS_VALUE ? double(_d.format->start_time) / AV_TIME_BASE : 0.0;

        // Passing the video stream makes FFmpeg prefer sound that belongs to the same programme in
        // a file with several.
        _d.audioIndex = av_find_best_stream(_d.format, AVMEDIA_TYPE_AUDIO, -1, _d.videoIndex, nullptr, 0);
        if (_d.audioIndex >= 0) openSound();

        std::lock_guard<std::mutex> lock(_s->mutex);
        _s->status = FFmpegVideoPlayback::Shared::Status::Open;
        _s->duration = _d.format->duration > 0 ? double(_d.format->duration) / AV_TIME_BASE : 0.0;
        _s->hasAudio = _d.audio != nullptr;
        _duration = _s->duration;
        return true;
    }

    // A file whose sound cannot be decoded still shows its pictures.
    void openSound() {
        AVStream* stream = _d.format->streams[_d.audioIndex];
        _d.audio = openCodec(stream);
        if (!_d.audio) {
            logLine("no decoder for the sound of " + _url + "; playing without sound");
            return;
        }
        _d.audioBase = av_q2d(stream->time_base);
        AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
        // The resampler needs a layout to convert from, so sound that does not say its channel
        // count is taken as mono.
        if (_d.audio->ch_layout.nb_channels <= 0) av_channel_layout_default(&_d.audio->ch_layout, 1);
        if (swr_alloc_set_opts2(&_d.resampler, &stereo, AV_SAMPLE_FMT_S16, kSoundRate, &_d.audio->ch_layout,
                                _d.audio->sample_fmt, _d.audio->sample_rate, 0, nullptr) < 0 ||
            swr_init(_d.resampler) < 0) {
            logLine("cannot convert the sound of " + _url + "; playing without sound");
            // This also sets the pointer to null, which is how run, seekTo and drain know that
            // there is no sound.
            avcodec_free_context(&_d.audio);
        }
    }

    // Lands at or before the target, since the target is also the upper limit given to FFmpeg;
    // decoding then runs forward and what ends before the target is dropped. With a start of 1.4,
    // a seek to 10 asks for 11400000 in units of AV_TIME_BASE. When that fails it tries to go back
    // to the beginning.
    void seekTo(double seconds) {
        const int64_t at = static_cast<int64_t>((seconds + _d.start) * AV_TIME_BASE);
        if (avformat_seek_file(_d.format, -1, INT64_MIN, at, at, 0) < 0) {
            avformat_seek_file(_d.format, -1, INT64_MIN, 0, 0, 0);
        }
        // The decoders still hold frames and references from the old place, which would otherwise
        // come out first.
        avcodec_flush_buffers(_d.video);
        if (_d.audio) {
            avcodec_flush_buffers(_d.audio);
            // Initialising again discards the samples the resampler has buffered from before the
            // seek.
            swr_init(_d.resampler);
        }
        // finish must measure how far this run got, not an earlier one that may have gone further.
        _lastEnd = 0.0;
    }

    // Seconds from the start of the media, or -1 when the frame has no timestamp. With a base of
    // 1/90000 and a start of 1.4, a timestamp of 216000 gives 2.4 - 1.4 = 1.0.
    double timeOf(const AVFrame* frame, double base) const {
        int64_t ts = frame->best_effort_timestamp;
        if (ts == AV_NOPTS_VALUE) ts = frame->pts;
        return ts == AV_NOPTS_VALUE ? -1.0 : ts * base - _d.start;
    }

    void receivePictures(double target) {
        while (avcodec_receive_frame(_d.video, _d.frame) >= 0) {
            double time = timeOf(_d.frame, _d.videoBase);
            // A picture without a usable time follows directly on the one before it.
            if (time < 0.0) time = _nextPicture;
            _nextPicture = time + _d.frameDuration;
            // Taken before anything is dropped, so the end is right even when a seek lands behind
            // the last picture. Frames can also come with uneven times, hence the maximum.
            _lastEnd = std::max(_lastEnd, _nextPicture);
            ++_pictures;
            // Pictures wholly before a seek's target are never shown.
            if (time + _d.frameDuration <= target) {
                av_frame_unref(_d.frame);
                continue;
            }
            // Decoded into the queue only when it fits: the picture is not
            // even converted before.
            if (!waitForRoom(rgbaBytes(_d.frame->width, _d.frame->height))) {
                av_frame_unref(_d.frame);
                // The frames left in the decoder are not lost by mistake: the worker is about to
                // stop, or to seek, which flushes them.
                return;
            }
            Picture picture;
            picture.serial = _serial;
            if (convert(_d.frame, time, &picture.image)) {
                std::lock_guard<std::mutex> lock(_s->mutex);
                // A seek may have come during the conversion, after waitForRoom let go of the
                // lock. The queue was then cleared for the new serial, and this picture must not
                // enter it.
                if (_s->serial == _serial) {
                    _s->pictureBytes += picture.image.rgba.size();
                    _s->peakPictureBytes = std::max(_s->peakPictureBytes, _s->pictureBytes);
                    _s->pictures.push_back(std::move(picture));
                }
            }
            av_frame_unref(_d.frame);
        }
    }

    static size_t rgbaBytes(int w, int h) { return w > 0 && h > 0 ? static_cast<size_t>(w) * h * 4 : 0; }

    // With the mutex held.
    bool roomForPicture(size_t bytes) const {
        return FFmpegVideoPlayback::pictureFitsQueue(_s->pictures.size(), _s->pictureBytes, bytes);
    }

    // Until the queue takes a picture of that size; false when the worker
    // must stop or seek instead (the frames still in the decoder are stale).
    bool waitForRoom(size_t bytes) {
        std::unique_lock<std::mutex> lock(_s->mutex);
        _s->wake.wait(lock, [&] { return _s->quit || _s->seekRequested || roomForPicture(bytes); });
        return !_s->quit && !_s->seekRequested;
    }

    bool convert(const AVFrame* frame, double time, VideoImage* out) {
        const int w = frame->width;
        const int h = frame->height;
        if (w <= 0 || h <= 0 || w > FFmpegVideoPlayback::MAX_SIDE || h > FFmpegVideoPlayback::MAX_SIDE) return false;
        // Keeps the scaler while size and format stay the same and makes a new one when they
        // change, so a stream may switch size midway.
        _d.scaler = sws_getCachedContext(_d.scaler, w, h, static_cast<AVPixelFormat>(frame->format), w, h,
                                         AV_PIX_FMT_RGBA, SWS_BILINEAR, nullptr, nullptr, nullptr);
        if (!_d.scaler) return false;
        out->width = w;
        out->height = h;
        out->time = time;
        out->rgba.resize(static_cast<size_t>(w) * h * 4);
        // RGBA is a single plane, written without padding between rows: each row takes exactly w *
        // 4 bytes.
        uint8_t* planes[4] = {out->rgba.data(), nullptr, nullptr, nullptr};
        int strides[4] = {w * 4, 0, 0, 0};
        return sws_scale(_d.scaler, frame->data, frame->linesize, 0, h, planes, strides) == h;
    }

    void receiveSound(double target) {
        while (avcodec_receive_frame(_d.audio, _d.frame) >= 0) {
            double time = timeOf(_d.frame, _d.audioBase);
            // An upper bound that includes what the resampler holds back, so the buffer is made
            // large enough first and cut to the real count afterwards.
            const int room = swr_get_out_samples(_d.resampler, _d.frame->nb_samples);
            if (room <= 0) {
                av_frame_unref(_d.frame);
                continue;
            }
            AudioChunk chunk;
            chunk.serial = _serial;
            chunk.samples.resize(static_cast<size_t>(room) * 2);
            uint8_t* out[1] = {reinterpret_cast<uint8_t*>(chunk.samples.data())};
            const int got = swr_convert(_d.resampler, out, room, const_cast<const uint8_t**>(_d.frame->extended_data),
                                        _d.frame->nb_samples);
            av_frame_unref(_d.frame);
            if (got <= 0) continue;
            chunk.samples.resize(static_cast<size_t>(got) * 2);
            const double seconds = double(got) / kSoundRate;
            chunk.time = time >= 0.0 ? time : _nextSound;
            // Where sound without a timestamp will be placed, directly behind this chunk.
            _nextSound = chunk.time + seconds;
            _lastEnd = std::max(_lastEnd, _nextSound);
            // A chunk that straddles the target is kept whole. Without a seek the target is -1 and
            // nothing is dropped.
            if (chunk.time + seconds <= target) continue;
            std::lock_guard<std::mutex> lock(_s->mutex);
            if (_s->serial != _serial) continue;
            _s->soundSeconds += seconds;
            _s->sound.push_back(std::move(chunk));
        }
    }

    // The decoders' last pictures and sound, once the file has no more.
    void drain(double target) {
        // A null packet tells the decoder that no more input comes, so it gives out the frames it
        // kept back for reordering.
        if (avcodec_send_packet(_d.video, nullptr) >= 0) receivePictures(target);
        if (_d.audio && avcodec_send_packet(_d.audio, nullptr) >= 0) receiveSound(target);
        // After being drained a decoder takes no new packets until it is flushed, and a seek may
        // still follow.
        avcodec_flush_buffers(_d.video);
        if (_d.audio) avcodec_flush_buffers(_d.audio);
    }

    void finish(const std::string& readError) {
        std::lock_guard<std::mutex> lock(_s->mutex);
        // When a seek arrived during draining, this end belongs to the old place; setting eof
        // would end the new run before it began.
        if (_s->serial != _serial) return;
        _s->eof = true;
        _s->endTime = _lastEnd;
        // A file that stops well before the length its header gives, or with
        // a read error, was cut or damaged: that is a failure, not an end.
        if (!readError.empty()) {
            _s->shortBy = readError;
        } else if (_pictures == 0) {
            // Counted since opening and not reset by a seek.
            _s->shortBy = "no picture could be decoded";
        } else if (_duration > 0.0 && _lastEnd < _duration - std::max(0.5, 0.1 * _duration)) {
            // The allowance is a tenth of the length, but at least half a second: a 60 second file
            // may end at 54, a 3 second file at 2.5.
            char text[128];
            std::snprintf(text, sizeof(text), "the file ends at %.2f s of %.2f s", _lastEnd, _duration);
            _s->shortBy = text;
        }
    }

    std::shared_ptr<FFmpegVideoPlayback::Shared> _s;
    std::string _url;
    // Declared after _s and therefore destroyed before it, so the pointer given to the interrupt
    // callback stays valid while the file is closed.
    Decoder _d;
    int _serial = 0;
    double _duration = 0.0;
    double _lastEnd = 0.0;
    double _nextPicture = 0.0;
    double _nextSound = 0.0;
    long _pictures = 0;
    size_t _pictureBytes = 0;  // of one picture of the stream's size
};

}  // namespace

// --- The engine thread ---

bool FFmpegVideoPlayback::pictureFitsQueue(size_t queuedPictures, size_t queuedBytes, size_t pictureBytes) {
    // An empty queue takes a picture of whatever size, or a large video would never start.
    // Otherwise both limits hold: 1920 x 1080 takes 8294400 bytes, so eight fit in 64 MiB and the
    // ninth waits, while small pictures stop at twelve.
    if (queuedPictures == 0) return true;
    return queuedPictures < MAX_QUEUED_PICTURES && queuedBytes + pictureBytes <= MAX_QUEUED_PICTURE_BYTES;
}

size_t FFmpegVideoPlayback::peakQueuedPictureBytes() const {
    if (!_shared) return 0;
    std::lock_guard<std::mutex> lock(_shared->mutex);
    return _shared->peakPictureBytes;
}

FFmpegVideoPlayback::FFmpegVideoPlayback(std::shared_ptr<Clock> clock)
    : _clock(clock ? std::move(clock) : currentClock()) {}

// The source is deleted before the buffers because OpenAL does not delete a buffer that is still
// attached, and both go while the context they belong to still exists.
FFmpegVideoPlayback::~FFmpegVideoPlayback() {
    stopWorker();
    clearAudio();
    if (_source) {
        alDeleteSources(1, &_source);
        alDeleteBuffers(static_cast<ALsizei>(_freeBuffers.size()), _freeBuffers.data());
    }
    if (_audioDevice) releaseAudio();
}

// Takes the mutex itself, so it must be called without it. Does nothing when no worker was
// started.
void FFmpegVideoPlayback::stopWorker() {
    if (_shared) {
        {
            // Under the lock: set between the worker's check and its wait,
            // the flag and its wake-up would be lost and the join would hang.
            std::lock_guard<std::mutex> lock(_shared->mutex);
            _shared->quit = true;
        }
        _shared->wake.notify_all();
    }
    if (_worker.joinable()) _worker.join();
    _shared.reset();
}

// Starts over with a fresh Shared and returns at once; success or failure shows up in a later
// update(). The serial returns to 0 to match the new Shared and Worker.
void FFmpegVideoPlayback::open(const std::string& url) {
    stopWorker();
    clearAudio();
    _url = url;
    _error.clear();
    _opened = _failed = _playing = _hasAudio = _hasImage = false;
    _duration = _base = 0.0;
    _serial = 0;
    _image = VideoImage();
    _shared = std::make_shared<Shared>();
    auto shared = _shared;
    // Captures copies and not this object, so the thread holds its own reference to Shared.
    _worker = std::thread([shared, url] { Worker(shared, url).run(); });
}

// The position is computed and not counted: _base plus the clock time passed since _baseTime. It
// stands still while paused and until the media is open. A clock that steps back cannot move it
// below _base.
double FFmpegVideoPlayback::position() const {
    if (!_playing || !_opened) return _base;
    return _base + std::max(0.0, _clock->now() - _baseTime);
}

void FFmpegVideoPlayback::play() {
    if (_failed || _playing) return;
    if (_opened && _shared) {
        bool atEnd;
        {
            std::lock_guard<std::mutex> lock(_shared->mutex);
            // Holds after update() reported the end, as it sets _base to endTime; playing again
            // then starts from the beginning.
            atEnd = _shared->eof && _base >= _shared->endTime && _shared->pictures.empty();
        }
        // Called after the lock is released, since seek takes the same mutex.
        if (atEnd) seek(0.0);
    }
    _baseTime = _clock->now();
    _playing = true;
    startAudio();
}

void FFmpegVideoPlayback::pause() {
    if (!_playing) return;
    // Must come before _playing is cleared, because position() leaves out the running time once it
    // is false.
    _base = position();
    _playing = false;
    if (_source) alSourcePause(_source);
}

// Moves the position at once and leaves the decoding to the worker. The picture on screen stays
// until one from the new place is due. Before the media is open the duration is still 0, so there
// is no upper limit yet.
void FFmpegVideoPlayback::seek(double seconds) {
    seconds = std::max(0.0, seconds);
    if (_duration > 0.0) seconds = std::min(seconds, _duration);
    _base = seconds;
    _baseTime = _clock->now();
    ++_serial;
    clearAudio();
    if (!_shared) return;
    {
        std::lock_guard<std::mutex> lock(_shared->mutex);
        _shared->seekRequested = true;
        _shared->seekTarget = seconds;
        // The serial, the emptied queues and the cleared end change under one lock, so the worker
        // cannot slip an old picture in between.
        _shared->serial = _serial;
        _shared->pictures.clear();
        _shared->pictureBytes = 0;
        _shared->sound.clear();
        _shared->soundSeconds = 0.0;
        _shared->eof = false;
        _shared->shortBy.clear();
    }
    _shared->wake.notify_all();
}

// To be called regularly: it reports the opening, takes due pictures, feeds sound and detects the
// end. A failure is reported once, and later calls return an empty result until open() is called
// again.
VideoPlayback::Update FFmpegVideoPlayback::update() {
    Update result;
    if (!_shared || _failed) return result;
    bool ended = false;
    std::string shortBy;
    {
        std::lock_guard<std::mutex> lock(_shared->mutex);
        if (!_opened) {
            if (_shared->status == Shared::Status::Failed) {
                _failed = true;
                _playing = false;
                _error = _shared->error;
                result.failed = true;
                return result;
            }
            if (_shared->status != Shared::Status::Open) return result;
            _opened = true;
            _duration = _shared->duration;
            _hasAudio = _shared->hasAudio;
            // Time spent opening does not count as playing time, even when play() was called
            // before.
            _baseTime = _clock->now();
            result.opened = true;
            if (_base > 0.0 && _duration > 0.0) _base = std::min(_base, _duration);
        }
        const double now = position();
        auto& pictures = _shared->pictures;
        // Takes every due picture and keeps the last, so a slow caller skips pictures and does not
        // fall behind. At 0.10 with pictures at 0.00, 0.04, 0.08 and 0.12, the one at 0.08 is
        // shown and 0.12 stays queued.
        while (!pictures.empty()) {
            Picture& front = pictures.front();
            const bool current = front.serial == _serial;
            // The first picture shows at once, so a paused video is not blank.
            if (current && front.image.time > now + 1e-6 && _hasImage) break;
            _shared->pictureBytes -= front.image.rgba.size();
            if (current) {
                _image = std::move(front.image);
                _hasImage = true;
                result.newImage = true;
            }
            pictures.pop_front();
        }
        if (_hasAudio) feedAudio(*_shared);
        // All must hold: the worker has finished, the last picture was taken, and the clock has
        // passed that picture's duration or the end of the sound.
        if (_playing && _shared->eof && pictures.empty() && now >= _shared->endTime) {
            ended = true;
            shortBy = _shared->shortBy;
            // The clock may have run past the end; this makes the position stop exactly there.
            _base = _shared->endTime;
        }
    }
    // The worker may be waiting for the room just made in the queues.
    _shared->wake.notify_all();
    if (ended) {
        _playing = false;
        if (!shortBy.empty()) {
            _failed = true;
            _error = "cannot play " + _url + ": " + shortBy;
            result.failed = true;
        } else {
            result.ended = true;
        }
    }
    return result;
}

// Also restarts a source that ran dry, since OpenAL stops it when its queue is played out;
// feedAudio calls this on each update.
void FFmpegVideoPlayback::startAudio() {
    if (!_source || !_playing) return;
    ALint queued = 0;
    alGetSourcei(_source, AL_BUFFERS_QUEUED, &queued);
    ALint state = 0;
    alGetSourcei(_source, AL_SOURCE_STATE, &state);
    if (queued > 0 && state != AL_PLAYING) alSourcePlay(_source);
}

void FFmpegVideoPlayback::clearAudio() {
    if (!_source) return;
    // Only processed buffers can be unqueued, and stopping a playing or paused source marks its
    // whole queue as processed.
    alSourceStop(_source);
    reclaimPlayedBuffers();
    _buffersQueued = 0;
}

int FFmpegVideoPlayback::reclaimPlayedBuffers() {
    ALint processed = 0;
    alGetSourcei(_source, AL_BUFFERS_PROCESSED, &processed);
    for (ALint i = 0; i < processed; ++i) {
        ALuint buffer = 0;
        alSourceUnqueueBuffers(_source, 1, &buffer);
        _freeBuffers.push_back(buffer);
    }
    return processed > 0 ? processed : 0;
}

// Moves sound from the queue into free OpenAL buffers, with the mutex held by update(). The source
// is made on the first call, so a video without sound opens no device. While paused the buffers
// fill up and then the queue, which holds the worker back.
void FFmpegVideoPlayback::feedAudio(Shared& shared) {
    if (!_source) {
        if (!acquireAudio(&_audioDevice)) {
            logLine("no OpenAL device; playing " + _url + " without sound");
            _hasAudio = false;
            return;
        }
        // Clears an older error, so that the check below sees only these calls.
        alGetError();
        alGenSources(1, &_source);
        _freeBuffers.resize(kSoundBuffers);
        alGenBuffers(kSoundBuffers, _freeBuffers.data());
        if (alGetError() != AL_NO_ERROR) {
            logLine("no OpenAL source; playing " + _url + " without sound");
            if (_source) alDeleteSources(1, &_source);
            _source = 0;
            _freeBuffers.clear();
            _hasAudio = false;
            return;
        }
        // Keeps the source at the listener, wherever the program moves it.
        alSourcei(_source, AL_SOURCE_RELATIVE, AL_TRUE);
    }
    _buffersQueued -= reclaimPlayedBuffers();
    while (!_freeBuffers.empty() && !shared.sound.empty()) {
        AudioChunk& chunk = shared.sound.front();
        const double seconds = double(chunk.samples.size() / 2) / kSoundRate;
        if (chunk.serial == _serial) {
            ALuint buffer = _freeBuffers.back();
            _freeBuffers.pop_back();
            // OpenAL copies the samples, so the chunk can be dropped right after.
            alBufferData(buffer, AL_FORMAT_STEREO16, chunk.samples.data(),
                         static_cast<ALsizei>(chunk.samples.size() * sizeof(std::int16_t)), kSoundRate);
            alSourceQueueBuffers(_source, 1, &buffer);
            ++_buffersQueued;
            _samplesQueued += static_cast<long long>(chunk.samples.size() / 2);
        }
        // Takes off the same length receiveSound added, two samples for each stereo frame; the
        // maximum keeps rounding from leaving a negative sum.
        shared.soundSeconds = std::max(0.0, shared.soundSeconds - seconds);
        shared.sound.pop_front();
    }
    startAudio();
}

}  // namespace kit
