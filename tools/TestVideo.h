// The test video, made with FFmpeg's encoders rather than downloaded: a few
// seconds of a picture whose upper half is one colour per whole second (red,
// green, blue, yellow, ...) over a white bar sweeping across the lower half,
// with a 440 Hz tone. MPEG-4 pictures and 16-bit PCM sound in Matroska.
// Shared by mosaic-make-video and the video tests (which make it at run time).
#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libswscale/swscale.h>
}

namespace testvideo {

// Encodes a synthetic clip straight to disk: pictures are painted as RGB and converted to YUV
// 4:2:0, the tone is computed sample by sample, and both go through encoders into one muxer.
// writeTestVideo drives it all. It sets up the streams first, since the header describes them,
// then feeds whichever stream is behind, then flushes the encoders and writes the trailer. The
// helpers in detail open a stream and move encoded packets into the file. Timestamps are plain
// picture and sample counts until a packet is written.
struct Options {
    int width = 160;
    int height = 120;
    int fps = 25;
    double seconds = 3.0;
    int sampleRate = 22050;
    bool sound = true;
    bool pictures = true;  // false: a sound-only file
};

// The colour of the upper half during a second: the same six colours, in the
// same order, as kit::NullVideoPlayback's pictures.
inline void colourOfSecond(int second, std::uint8_t rgb[3]) {
    static const std::uint8_t colours[6][3] = {{255, 0, 0},   {0, 255, 0},   {0, 0, 255},
                                               {255, 255, 0}, {0, 255, 255}, {255, 0, 255}};
    // The table repeats after six seconds: second 7 gives 7 % 6 = 1, green. The second must not be
    // negative, as % would then give a negative index.
    const std::uint8_t* c = colours[second % 6];
    rgb[0] = c[0];
    rgb[1] = c[1];
    rgb[2] = c[2];
}

namespace detail {

// Owns the encoder context only; the AVStream belongs to the format context and is freed with it.
// An unused stream keeps a null codec, which avcodec_free_context accepts.
struct Stream {
    AVStream* stream = nullptr;
    AVCodecContext* codec = nullptr;
    ~Stream() { avcodec_free_context(&codec); }
};

// Hands one frame to the encoder and writes out whatever packets are ready. A null frame starts
// the flush, after which the encoder takes no more frames.
inline bool send(AVFormatContext* out, Stream& s, AVFrame* frame, AVPacket* packet) {
    if (avcodec_send_frame(s.codec, frame) < 0) return false;
    for (;;) {
        int result = avcodec_receive_packet(s.codec, packet);
        // EAGAIN means the encoder wants another frame, EOF that a flush is complete; both are
        // normal ends.
        if (result == AVERROR(EAGAIN) || result == AVERROR_EOF) return true;
        if (result < 0) return false;
        // The muxer may replace the stream's time base when the header is written, so it is read
        // afresh for the packet. With a millisecond base, picture 1 at 25 fps becomes 40.
        av_packet_rescale_ts(packet, s.codec->time_base, s.stream->time_base);
        packet->stream_index = s.stream->index;
        // This call takes over the packet's data and leaves it blank, ready for the next receive.
        if (av_interleaved_write_frame(out, packet) < 0) return false;
    }
}

inline bool openStream(AVFormatContext* out, Stream& s, const AVCodec* codec) {
    s.stream = avformat_new_stream(out, nullptr);
    if (!s.stream) return false;
    // Must be set before avcodec_open2, which then puts the codec headers in extradata instead of
    // in the packets.
    if (out->oformat->flags & AVFMT_GLOBALHEADER) s.codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (avcodec_open2(s.codec, codec, nullptr) < 0) return false;
    // Copied after opening, because opening fills in fields such as extradata.
    if (avcodec_parameters_from_context(s.stream->codecpar, s.codec) < 0) return false;
    s.stream->time_base = s.codec->time_base;
    return true;
}

}  // namespace detail

// False when FFmpeg lacks an encoder or the file cannot be written.
inline bool writeTestVideo(const std::string& path, const Options& o = Options()) {
    AVFormatContext* out = nullptr;
    if (avformat_alloc_output_context2(&out, nullptr, "matroska", path.c_str()) < 0 || !out) return false;
    detail::Stream video, audio;
    AVFrame* frame = av_frame_alloc();
    AVPacket* packet = av_packet_alloc();
    SwsContext* sws = nullptr;
    bool ok = false;
    // Runs once; a break jumps to the shared cleanup below with ok still false.
    do {
        const AVCodec* mpeg4 = avcodec_find_encoder(AV_CODEC_ID_MPEG4);
        if (!mpeg4 || !frame || !packet) break;
        if (o.pictures) {
            video.codec = avcodec_alloc_context3(mpeg4);
            video.codec->width = o.width;
            video.codec->height = o.height;
            video.codec->time_base = AVRational{1, o.fps};
            video.codec->framerate = AVRational{o.fps, 1};
            video.codec->pix_fmt = AV_PIX_FMT_YUV420P;
            video.codec->gop_size = o.fps / 2;
            video.codec->max_b_frames = 0;
            // A fixed fine quantiser: flat colours come back within a few levels.
            video.codec->flags |= AV_CODEC_FLAG_QSCALE;
            video.codec->global_quality = FF_QP2LAMBDA * 3;
            if (!detail::openStream(out, video, mpeg4)) break;
        }

        if (o.sound) {
            const AVCodec* pcm = avcodec_find_encoder(AV_CODEC_ID_PCM_S16LE);
            if (!pcm) break;
            audio.codec = avcodec_alloc_context3(pcm);
            audio.codec->sample_fmt = AV_SAMPLE_FMT_S16;
            audio.codec->sample_rate = o.sampleRate;
            av_channel_layout_default(&audio.codec->ch_layout, 1);
            audio.codec->time_base = AVRational{1, o.sampleRate};
            if (!detail::openStream(out, audio, pcm)) break;
        }
        if (avio_open(&out->pb, path.c_str(), AVIO_FLAG_WRITE) < 0) break;
        if (avformat_write_header(out, nullptr) < 0) break;

        sws = sws_getContext(o.width, o.height, AV_PIX_FMT_RGB24, o.width, o.height, AV_PIX_FMT_YUV420P,
                             SWS_BILINEAR, nullptr, nullptr, nullptr);
        if (!sws) break;
        std::vector<std::uint8_t> rgb(static_cast<size_t>(o.width) * o.height * 3);
        // The defaults give 3.0 * 25 = 75 pictures and 66150 samples. Zero pictures leaves the
        // loop to the sound alone.
        const int pictures = o.pictures ? static_cast<int>(std::lround(o.seconds * o.fps)) : 0;
        const long samples = std::lround(o.seconds * o.sampleRate);
        const int chunk = 1024;
        int picture = 0;
        long sample = 0;
        bool failed = false;
        while (!failed && (picture < pictures || (o.sound && sample < samples))) {
            // Whichever stream is behind goes next, so the file interleaves.
            const bool pictureNext =
                picture < pictures &&
                (!o.sound || sample >= samples ||
                 av_compare_ts(picture, AVRational{1, o.fps}, sample, audio.codec->time_base) <= 0);
            // One frame serves both streams, so the last buffer and fields are dropped before
            // av_frame_get_buffer allocates from the new ones.
            av_frame_unref(frame);
            if (pictureNext) {
                std::uint8_t top[3];
                colourOfSecond(picture / o.fps, top);
                // The bar moves 4 pixels per picture and wraps at the width: at 160 wide, picture
                // 45 starts at 180 % 160 = 20.
                const int barLeft = (picture * 4) % o.width;
                for (int y = 0; y < o.height; ++y) {
                    for (int x = 0; x < o.width; ++x) {
                        std::uint8_t* p = &rgb[(static_cast<size_t>(y) * o.width + x) * 3];
                        const bool bar = y >= o.height / 2 && x >= barLeft && x < barLeft + o.width / 10;
                        const std::uint8_t grey = y >= o.height / 2 ? 40 : 0;
                        for (int c = 0; c < 3; ++c) p[c] = y < o.height / 2 ? top[c] : (bar ? 255 : grey);
                    }
                }
                frame->format = AV_PIX_FMT_YUV420P;
                frame->width = o.width;
                frame->height = o.height;
                if (av_frame_get_buffer(frame, 0) < 0) break;
                const std::uint8_t* src[1] = {rgb.data()};
                const int stride[1] = {o.width * 3};
                sws_scale(sws, src, stride, 0, o.height, frame->data, frame->linesize);
                frame->pts = picture++;
                failed = !detail::send(out, video, frame, packet);
            } else {
                // The last chunk may be short: 66150 samples make 64 full chunks and one of 614.
                const int n = static_cast<int>(std::min<long>(chunk, samples - sample));
                frame->format = AV_SAMPLE_FMT_S16;
                frame->sample_rate = o.sampleRate;
                frame->nb_samples = n;
                av_channel_layout_default(&frame->ch_layout, 1);
                if (av_frame_get_buffer(frame, 0) < 0) break;
                auto* pcm = reinterpret_cast<std::int16_t*>(frame->data[0]);
                for (int i = 0; i < n; ++i) {
                    // Time counts from the start of the file, not of the chunk, so the sine runs
                    // on without a click at chunk borders.
                    const double t = double(sample + i) / o.sampleRate;
                    pcm[i] = static_cast<std::int16_t>(std::lround(12000.0 * std::sin(2.0 * M_PI * 440.0 * t)));
                }
                frame->pts = sample;
                sample += n;
                failed = !detail::send(out, audio, frame, packet);
            }
        }
        if (failed || picture < pictures) break;
        if (o.pictures && !detail::send(out, video, nullptr, packet)) break;
        if (o.sound && !detail::send(out, audio, nullptr, packet)) break;
        // The trailer comes after both flushes, when the last packets have been handed over.
        ok = av_write_trailer(out) >= 0;
    } while (false);
    sws_freeContext(sws);
    av_packet_free(&packet);
    av_frame_free(&frame);
    // avformat_free_context does not close the file, so it is closed first; pb is null if it was
    // never opened.
    if (out->pb) avio_closep(&out->pb);
    avformat_free_context(out);
    return ok;
}

}  // namespace testvideo
