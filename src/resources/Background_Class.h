// CBackground: one image, drawn behind or in front of a room.
#pragma once

#include <cstdint>

#include "resources/BM32_Bitmap.h"

class CStream;

class CBackground {
public:
    TBitmap32 image;
    int32_t texture = -1;

    int32_t Width() const { return image.width; }
    int32_t Height() const { return image.height; }

    static constexpr int32_t kVersion = 710;
    bool LoadRecord(CStream& s);
    void WriteRecord(CStream& s) const;
};
