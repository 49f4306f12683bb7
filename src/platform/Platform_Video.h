// Video files through FFmpeg: opened, their size and frame rate, and their frames decoded
// one after the other into 32-bit pictures (0xAARRGGBB, rows top to bottom).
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
    double FramesPerSecond() const;  // 25 when the file does not say
    // The next frame; false at the end of the video.
    bool NextFrame(std::vector<uint32_t>& pixels);
    // Back to the first frame.
    bool Rewind();

private:
    struct RImpl;
    std::unique_ptr<RImpl> impl_;
};

}  // namespace Platform
