/*
 * Writes test videos with FFmpeg's libraries: a NUT container with a raw BGRA picture stream and,
 * when soundSeconds is above zero, a mono 16-bit PCM stream carrying a sine tone. RWriter owns
 * each FFmpeg object it holds and frees them in its destructor, so every early return from
 * WriteTestVideo releases what was made so far. The steps run in a fixed order: muxer, then the
 * encoders are opened and their parameters copied to the streams, then the file is opened and the
 * header written. Sound frames come next, then pictures, each encoder is flushed with a null
 * frame, and the trailer is written last.
 */
#include "TestVideo.h"

#include <cmath>
#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
}

namespace {

struct RWriter {
    AVFormatContext* format = nullptr;
    AVCodecContext* picture = nullptr;
    AVCodecContext* sound = nullptr;
    AVStream* pictureStream = nullptr;
    AVStream* soundStream = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    // The FFmpeg free functions accept null pointers, so a writer that failed partway frees
    // cleanly. The I/O context is closed only if avio_open created it.
    ~RWriter() {
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&picture);
        avcodec_free_context(&sound);
        if (format && format->pb) avio_closep(&format->pb);
        avformat_free_context(format);
    }

    // The new stream belongs to format; the caller keeps only the codec context it returns.
    AVCodecContext* Encoder(AVCodecID id, AVStream*& stream) {
        const AVCodec* codec = avcodec_find_encoder(id);
        if (!codec) return nullptr;
        stream = avformat_new_stream(format, nullptr);
        return stream ? avcodec_alloc_context3(codec) : nullptr;
    }

    // Sends a frame (nullptr: the end) and writes the packets that come out.
    bool Encode(AVCodecContext* codec, AVStream* stream, AVFrame* f) {
        // The loop ends when receive asks for more input or reports the end after a flush. Packets
        // leave the encoder in its time base and are rescaled to the stream's.
        if (avcodec_send_frame(codec, f) < 0) return false;
        while (avcodec_receive_packet(codec, packet) == 0) {
            av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
            packet->stream_index = stream->index;
            if (av_interleaved_write_frame(format, packet) < 0) return false;
        }
        return true;
    }
};

}  // namespace

bool WriteTestVideo(const std::string& path, const RTestVideo& v, std::string& error) {
    RWriter w;
    const auto Fail = [&](const char* what) {
        error = what;
        return false;
    };
    // The muxer is chosen by the name "nut", not by the file's extension.
    if (avformat_alloc_output_context2(&w.format, nullptr, "nut", path.c_str()) < 0) return Fail("no NUT muxer");
    w.picture = w.Encoder(AV_CODEC_ID_RAWVIDEO, w.pictureStream);
    if (!w.picture) return Fail("no raw video encoder");
    w.picture->width = v.width, w.picture->height = v.height;
    w.picture->pix_fmt = AV_PIX_FMT_BGRA;
    // A time base of 1/fps makes picture k's timestamp simply k; at 10 fps, picture 3 falls at 0.3
    // s.
    w.picture->time_base = AVRational{1, v.fps};
    w.pictureStream->time_base = w.picture->time_base;
    w.pictureStream->avg_frame_rate = AVRational{v.fps, 1};
    if (avcodec_open2(w.picture, nullptr, nullptr) < 0 ||
        avcodec_parameters_from_context(w.pictureStream->codecpar, w.picture) < 0)
        return Fail("the raw video encoder does not open");
    if (v.soundSeconds > 0) {
        w.sound = w.Encoder(AV_CODEC_ID_PCM_S16LE, w.soundStream);
        if (!w.sound) return Fail("no PCM encoder");
        w.sound->sample_fmt = AV_SAMPLE_FMT_S16;
        w.sound->sample_rate = v.soundRate;
        av_channel_layout_default(&w.sound->ch_layout, 1);
        // A time base of 1/rate makes each sound timestamp a sample index.
        w.sound->time_base = AVRational{1, v.soundRate};
        w.soundStream->time_base = w.sound->time_base;
        if (avcodec_open2(w.sound, nullptr, nullptr) < 0 ||
            avcodec_parameters_from_context(w.soundStream->codecpar, w.sound) < 0)
            return Fail("the PCM encoder does not open");
    }
    // The file is opened only after both streams are configured, because the header is written
    // from their parameters.
    if (avio_open(&w.format->pb, path.c_str(), AVIO_FLAG_WRITE) < 0) return Fail("the file cannot be written");
    if (avformat_write_header(w.format, nullptr) < 0) return Fail("the header cannot be written");
    w.frame = av_frame_alloc();
    w.packet = av_packet_alloc();

    // The sound first, in blocks of 1,024 samples, then the pictures: the muxer interleaves.
    if (w.sound) {
        // The sample count is truncated. For example, 1.5 s at 22050 Hz gives 33075 samples: 32
        // blocks of 1024, then a last block of 307.
        const int64_t total = static_cast<int64_t>(v.soundSeconds * v.soundRate);
        for (int64_t at = 0; at < total; at += 1024) {
            // Unreferencing drops the previous block's buffer and fields, so av_frame_get_buffer
            // allocates fresh memory for the new settings.
            av_frame_unref(w.frame);
            w.frame->format = AV_SAMPLE_FMT_S16;
            w.frame->sample_rate = v.soundRate;
            av_channel_layout_default(&w.frame->ch_layout, 1);
            w.frame->nb_samples = static_cast<int>(std::min<int64_t>(1024, total - at));
            w.frame->pts = at;
            if (av_frame_get_buffer(w.frame, 0) < 0) return Fail("no memory");
            auto* samples = reinterpret_cast<int16_t*>(w.frame->data[0]);
            for (int i = 0; i < w.frame->nb_samples; ++i)
                samples[i] = static_cast<int16_t>(std::lround(
                    32767 * v.toneLevel * std::sin(2 * M_PI * v.toneHz * static_cast<double>(at + i) / v.soundRate)));
            if (!w.Encode(w.sound, w.soundStream, w.frame)) return Fail("the sound cannot be encoded");
        }
        // The null frame flushes the encoder, writing whatever packets it still holds.
        if (!w.Encode(w.sound, w.soundStream, nullptr)) return Fail("the sound cannot be encoded");
    }
    for (size_t k = 0; k < v.colors.size(); ++k) {
        av_frame_unref(w.frame);
        w.frame->format = AV_PIX_FMT_BGRA;
        w.frame->width = v.width, w.frame->height = v.height;
        w.frame->pts = static_cast<int64_t>(k);
        if (av_frame_get_buffer(w.frame, 0) < 0) return Fail("no memory");
        const uint32_t c = v.colors[k];
        // linesize may exceed 4 × width because of padding, so each row is located through
        // linesize. Each 0xRRGGBB colour is spread into B, G, R bytes with alpha 255.
        for (int y = 0; y < v.height; ++y) {
            uint8_t* row = w.frame->data[0] + static_cast<ptrdiff_t>(y) * w.frame->linesize[0];
            for (int x = 0; x < v.width; ++x) {
                row[4 * x + 0] = static_cast<uint8_t>(c & 255);        // blue
                row[4 * x + 1] = static_cast<uint8_t>(c >> 8 & 255);   // green
                row[4 * x + 2] = static_cast<uint8_t>(c >> 16 & 255);  // red
                row[4 * x + 3] = 255;
            }
        }
        if (!w.Encode(w.picture, w.pictureStream, w.frame)) return Fail("a picture cannot be encoded");
    }
    // Pictures are flushed before the trailer, which must come last.
    if (!w.Encode(w.picture, w.pictureStream, nullptr)) return Fail("a picture cannot be encoded");
    if (av_write_trailer(w.format) < 0) return Fail("the trailer cannot be written");
    return true;
}
