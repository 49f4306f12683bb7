// CSprite: a sprite's images, origin, collision masks and bounding box.
#pragma once

#include <cstdint>
#include <vector>

#include "resources/BM32_Bitmap.h"
#include "resources/Sprite_Mask.h"

class CStream;

class CSprite {
public:
    std::vector<TBitmap32> images;
    int32_t xOrigin = 0, yOrigin = 0;
    int32_t left = 0, top = 0, right = 0, bottom = 0;  // union of the mask boxes
    std::vector<TMask> masks;  // one per image with separate masks, else one
    bool separateMasks = false;
    std::vector<int32_t> textures;

    int32_t ImageCount() const { return static_cast<int32_t>(images.size()); }
    int32_t Width() const { return images.empty() ? 1 : images[0].width; }
    int32_t Height() const { return images.empty() ? 1 : images[0].height; }
    // The image an index chooses: the index modulo the count, in 0 to count-1.
    int32_t ImageIndex(int64_t i) const;
    void ComputeBoundingBox();

    static constexpr int32_t kVersion = 800;
    bool LoadRecord(CStream& s);
    void WriteRecord(CStream& s) const;
};
