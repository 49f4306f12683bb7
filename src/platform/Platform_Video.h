// Video files through FFmpeg: opened, their size and frame rate, and their frames decoded
// one after the other into 32-bit pictures (0xAARRGGBB, rows top to bottom); their sound
// track decoded apart, as 16-bit stereo at the rate the mixer asks for.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Platform {

class CVideo {
public:
    CVideo();
    ~CVideo();
    CVideo(const CVideo&) = delete;
    CVideo& operator=(const CVideo&) = delete;

    // False with the reason when the file cannot be opened or has no video it can decode.
    bool Open(const std::string& path, std::string& error);
    int32_t Width() const;
    int32_t Height() const;
    double FramesPerSecond() const;  // 25 when the file does not say, or claims over 1000
    // Its length in seconds, from its frames; call it before the first frame.
    double Seconds();
    // The next frame; false at the end of the video.
    bool NextFrame(std::vector<uint32_t>& pixels);
    // Back to the first frame.
    bool Rewind();

private:
    struct RImpl;
    std::unique_ptr<RImpl> impl_;
};

// The sound track of a video file, read from the file on its own so that it can be decoded
// ahead of the pictures.
class CVideoSound {
public:
    CVideoSound();
    ~CVideoSound();
    CVideoSound(const CVideoSound&) = delete;
    CVideoSound& operator=(const CVideoSound&) = delete;

    // False with the reason when the file has no sound track that can be decoded; its
    // samples come converted to 16-bit stereo at `rate` frames a second.
    bool Open(const std::string& path, int32_t rate, std::string& error);
    // Up to `frames` next frames; fewer, down to 0, at the end of the sound.
    int32_t Read(int16_t* stereo, int32_t frames);
    // Back to the start.
    bool Rewind();

private:
    struct RImpl;
    std::unique_ptr<RImpl> impl_;
};

}  // namespace Platform
