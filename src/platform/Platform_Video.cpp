#include "platform/Platform_Video.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

namespace Platform {

struct CVideo::RImpl {
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    SwsContext* scale = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    int stream = -1;
    bool draining = false;
    ~RImpl() {
        sws_freeContext(scale);
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&codec);
        avformat_close_input(&format);
    }
};

CVideo::CVideo() = default;
CVideo::~CVideo() = default;

bool CVideo::Open(const std::string& path, std::string& error) {
    av_log_set_level(AV_LOG_QUIET);  // failures are told by the caller, in its own words
    impl_ = std::make_unique<RImpl>();
    RImpl& v = *impl_;
    char text[256];
    int rc = avformat_open_input(&v.format, path.c_str(), nullptr, nullptr);
    if (rc >= 0) rc = avformat_find_stream_info(v.format, nullptr);
    if (rc < 0) {
        av_strerror(rc, text, sizeof text);
        error = text;
        impl_.reset();
        return false;
    }
    const AVCodec* decoder = nullptr;
    v.stream = av_find_best_stream(v.format, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
    if (v.stream < 0 || !decoder) {
        error = "no video stream that can be decoded";
        impl_.reset();
        return false;
    }
    v.codec = avcodec_alloc_context3(decoder);
    if (!v.codec || avcodec_parameters_to_context(v.codec, v.format->streams[v.stream]->codecpar) < 0 ||
        avcodec_open2(v.codec, decoder, nullptr) < 0 || v.codec->width <= 0 || v.codec->height <= 0) {
        error = "the video cannot be decoded";
        impl_.reset();
        return false;
    }
    v.frame = av_frame_alloc();
    v.packet = av_packet_alloc();
    return true;
}

int32_t CVideo::Width() const { return impl_ ? impl_->codec->width : 0; }
int32_t CVideo::Height() const { return impl_ ? impl_->codec->height : 0; }

double CVideo::FramesPerSecond() const {
    if (!impl_) return 25;
    const AVRational r = impl_->format->streams[impl_->stream]->avg_frame_rate;
    return r.num > 0 && r.den > 0 ? av_q2d(r) : 25;
}

bool CVideo::NextFrame(std::vector<uint32_t>& pixels) {
    if (!impl_) return false;
    RImpl& v = *impl_;
    for (;;) {
        const int got = avcodec_receive_frame(v.codec, v.frame);
        if (got == 0) break;
        if (got == AVERROR_EOF || (got != AVERROR(EAGAIN))) return false;
        if (v.draining) return false;
        const int read = av_read_frame(v.format, v.packet);
        if (read < 0) {
            v.draining = true;
            avcodec_send_packet(v.codec, nullptr);
            continue;
        }
        if (v.packet->stream_index == v.stream) avcodec_send_packet(v.codec, v.packet);
        av_packet_unref(v.packet);
    }
    const int w = v.frame->width, h = v.frame->height;
    v.scale = sws_getCachedContext(v.scale, w, h, static_cast<AVPixelFormat>(v.frame->format), w, h, AV_PIX_FMT_BGRA,
                                   SWS_POINT, nullptr, nullptr, nullptr);
    if (!v.scale) return false;
    pixels.assign(static_cast<size_t>(w) * h, 0);
    uint8_t* planes[4] = {reinterpret_cast<uint8_t*>(pixels.data()), nullptr, nullptr, nullptr};
    int strides[4] = {w * 4, 0, 0, 0};
    sws_scale(v.scale, v.frame->data, v.frame->linesize, 0, h, planes, strides);
    for (uint32_t& p : pixels) p |= 0xFF000000u;
    av_frame_unref(v.frame);
    return true;
}

bool CVideo::Rewind() {
    if (!impl_) return false;
    RImpl& v = *impl_;
    v.draining = false;
    avcodec_flush_buffers(v.codec);
    return av_seek_frame(v.format, v.stream, 0, AVSEEK_FLAG_BACKWARD) >= 0;
}

}  // namespace Platform
