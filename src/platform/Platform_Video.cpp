#include "platform/Platform_Video.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cstring>

namespace Platform {

namespace {

// A file opened for the decoding of its best stream of one kind.
struct RDecoder {
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    int stream = -1;
    bool draining = false;  // the file has no packets left; the decoder gives back what it holds
    RDecoder() = default;
    RDecoder(const RDecoder&) = delete;
    RDecoder& operator=(const RDecoder&) = delete;
    ~RDecoder() {
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&codec);
        avformat_close_input(&format);
    }

    // False with the reason.
    bool Open(const std::string& path, AVMediaType type, std::string& error) {
        av_log_set_level(AV_LOG_QUIET);  // failures are told by the caller, in its own words
        char text[256];
        int rc = avformat_open_input(&format, path.c_str(), nullptr, nullptr);
        if (rc >= 0) rc = avformat_find_stream_info(format, nullptr);
        if (rc < 0) {
            av_strerror(rc, text, sizeof text);
            error = text;
            return false;
        }
        const bool video = type == AVMEDIA_TYPE_VIDEO;
        const AVCodec* decoder = nullptr;
        stream = av_find_best_stream(format, type, -1, -1, &decoder, 0);
        if (stream < 0 || !decoder) {
            error = video ? "no video stream that can be decoded" : "no sound track that can be decoded";
            return false;
        }
        codec = avcodec_alloc_context3(decoder);
        if (!codec || avcodec_parameters_to_context(codec, format->streams[stream]->codecpar) < 0 ||
            avcodec_open2(codec, decoder, nullptr) < 0) {
            error = video ? "the video cannot be decoded" : "the sound track cannot be decoded";
            return false;
        }
        frame = av_frame_alloc();
        packet = av_packet_alloc();
        return frame && packet;
    }

    // The next decoded frame into `frame`; false at the end of the stream.
    bool Receive() {
        for (;;) {
            const int got = avcodec_receive_frame(codec, frame);
            if (got == 0) return true;
            if (got != AVERROR(EAGAIN) || draining) return false;
            if (av_read_frame(format, packet) < 0) {
                draining = true;
                avcodec_send_packet(codec, nullptr);
                continue;
            }
            if (packet->stream_index == stream) avcodec_send_packet(codec, packet);
            av_packet_unref(packet);
        }
    }

    // Back to the start of the file, the decoder emptied.
    bool SeekToStart() {
        draining = false;
        avcodec_flush_buffers(codec);
        return av_seek_frame(format, stream, 0, AVSEEK_FLAG_BACKWARD) >= 0;
    }
};

}  // namespace

struct CVideo::RImpl {
    RDecoder d;
    SwsContext* scale = nullptr;
    ~RImpl() { sws_freeContext(scale); }
};

CVideo::CVideo() = default;
CVideo::~CVideo() = default;

bool CVideo::Open(const std::string& path, std::string& error) {
    impl_ = std::make_unique<RImpl>();
    RImpl& v = *impl_;
    const bool opened = v.d.Open(path, AVMEDIA_TYPE_VIDEO, error);
    if (opened && v.d.codec->width > 0 && v.d.codec->height > 0) return true;
    if (opened) error = "the video cannot be decoded";
    impl_.reset();
    return false;
}

int32_t CVideo::Width() const { return impl_ ? impl_->d.codec->width : 0; }
int32_t CVideo::Height() const { return impl_ ? impl_->d.codec->height : 0; }

double CVideo::FramesPerSecond() const {
    if (!impl_) return 25;
    const AVStream* stream = impl_->d.format->streams[impl_->d.stream];
    // A rate beyond a thousand frames a second is a damaged header, not a video.
    for (const AVRational r : {stream->avg_frame_rate, stream->r_frame_rate})
        if (r.num > 0 && r.den > 0 && av_q2d(r) <= 1000) return av_q2d(r);
    return 25;
}

bool CVideo::NextFrame(std::vector<uint32_t>& pixels) {
    if (!impl_) return false;
    RImpl& v = *impl_;
    if (!v.d.Receive()) return false;
    AVFrame* frame = v.d.frame;
    const int w = frame->width, h = frame->height;
    v.scale = sws_getCachedContext(v.scale, w, h, static_cast<AVPixelFormat>(frame->format), w, h, AV_PIX_FMT_BGRA,
                                   SWS_POINT, nullptr, nullptr, nullptr);
    if (!v.scale) return false;
    pixels.assign(static_cast<size_t>(w) * h, 0);
    uint8_t* planes[4] = {reinterpret_cast<uint8_t*>(pixels.data()), nullptr, nullptr, nullptr};
    int strides[4] = {w * 4, 0, 0, 0};
    sws_scale(v.scale, frame->data, frame->linesize, 0, h, planes, strides);
    for (uint32_t& p : pixels) p |= 0xFF000000u;
    av_frame_unref(frame);
    return true;
}

double CVideo::Seconds() {
    if (!impl_) return 0;
    RDecoder& d = impl_->d;
    // Its frames over its rate: the packets of the stream are counted (read, not decoded),
    // then the file goes back to the start. A container's own length may leave out the last
    // frame's time.
    int64_t frames = 0;
    while (av_read_frame(d.format, d.packet) >= 0) {
        frames += d.packet->stream_index == d.stream;
        av_packet_unref(d.packet);
    }
    d.SeekToStart();
    return static_cast<double>(frames) / FramesPerSecond();
}

bool CVideo::Rewind() { return impl_ && impl_->d.SeekToStart(); }

struct CVideoSound::RImpl {
    RDecoder d;
    SwrContext* resample = nullptr;
    bool flushed = false;          // the converter has given back what it held
    std::vector<int16_t> pending;  // converted frames not yet read, from `taken` on
    size_t taken = 0;
    ~RImpl() { swr_free(&resample); }

    // Converts the next decoded frame (or, at the end, what the converter still holds) into
    // `pending`; false when nothing is left.
    bool Refill() {
        pending.clear(), taken = 0;
        const bool got = d.Receive();
        AVFrame* frame = d.frame;
        if (!got && flushed) return false;
        const int in = got ? frame->nb_samples : 0;
        const int room = swr_get_out_samples(resample, in);
        if (room <= 0) {
            flushed = !got;
            return got;
        }
        pending.resize(static_cast<size_t>(room) * 2);
        uint8_t* out[1] = {reinterpret_cast<uint8_t*>(pending.data())};
        const int n = swr_convert(resample, out, room, got ? const_cast<const uint8_t**>(frame->extended_data) : nullptr, in);
        if (got) av_frame_unref(frame);
        flushed = !got;
        pending.resize(static_cast<size_t>(std::max(n, 0)) * 2);
        return got || n > 0;
    }
};

CVideoSound::CVideoSound() = default;
CVideoSound::~CVideoSound() = default;

bool CVideoSound::Open(const std::string& path, int32_t rate, std::string& error) {
    impl_ = std::make_unique<RImpl>();
    RImpl& v = *impl_;
    if (!v.d.Open(path, AVMEDIA_TYPE_AUDIO, error)) {
        impl_.reset();
        return false;
    }
    const AVCodecContext* codec = v.d.codec;
    AVChannelLayout in{};
    if (codec->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
        av_channel_layout_default(&in, std::max(codec->ch_layout.nb_channels, 1));
    else
        av_channel_layout_copy(&in, &codec->ch_layout);
    AVChannelLayout out = AV_CHANNEL_LAYOUT_STEREO;
    const int rc = swr_alloc_set_opts2(&v.resample, &out, AV_SAMPLE_FMT_S16, rate, &in, codec->sample_fmt,
                                       codec->sample_rate, 0, nullptr);
    av_channel_layout_uninit(&in);
    if (rc < 0 || rate <= 0 || codec->sample_rate <= 0 || swr_init(v.resample) < 0) {
        error = "the sound track cannot be converted";
        impl_.reset();
        return false;
    }
    return true;
}

int32_t CVideoSound::Read(int16_t* stereo, int32_t frames) {
    if (!impl_) return 0;
    RImpl& v = *impl_;
    int32_t done = 0;
    while (done < frames) {
        if (v.taken >= v.pending.size() && !v.Refill()) break;
        const size_t n = std::min<size_t>((v.pending.size() - v.taken) / 2, static_cast<size_t>(frames - done));
        std::memcpy(stereo + static_cast<size_t>(done) * 2, v.pending.data() + v.taken, n * 2 * sizeof(int16_t));
        v.taken += n * 2, done += static_cast<int32_t>(n);
    }
    return done;
}

bool CVideoSound::Rewind() {
    if (!impl_) return false;
    RImpl& v = *impl_;
    v.pending.clear(), v.taken = 0, v.flushed = false;
    // The converter's delay line belongs to the old position: it starts empty again.
    if (swr_init(v.resample) < 0) return false;
    return v.d.SeekToStart();
}

}  // namespace Platform
