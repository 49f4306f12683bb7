// TMask: the collision mask of one sprite image.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class CStream;

struct TMask {
    int32_t width = 0, height = 0;
    std::vector<uint8_t> bits;  // one per pixel, row by row
    int32_t left = 0, top = 0, right = 0, bottom = 0;  // inclusive; outside it every bit is false

    bool Bit(int32_t x, int32_t y) const {
        return x >= 0 && y >= 0 && x < width && y < height && bits[static_cast<size_t>(y) * width + x];
    }

    static constexpr int32_t kVersion = 800;
    bool ReadRecord(CStream& s);
    void WriteRecord(CStream& s) const;
};
