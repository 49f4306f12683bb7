// Small video files written by the tests themselves: frames of solid colours and, when asked,
// a sound track holding a sine tone.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct RTestVideo {
    int32_t width = 32, height = 24, fps = 10;
    std::vector<uint32_t> colors;  // one a frame, 0xRRGGBB
    double soundSeconds = 0;       // 0: no sound track
    int32_t soundRate = 22050;     // mono
    double toneHz = 440;
    double toneLevel = 0.5;        // of full scale
};

// Writes the video as a NUT file (raw pictures, 16-bit PCM); false with the reason.
bool WriteTestVideo(const std::string& path, const RTestVideo& video, std::string& error);
