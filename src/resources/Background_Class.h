// CBackground: one image, drawn behind or in front of a room, and the ways game code makes
// and changes backgrounds while the game runs.
#pragma once

#include <cstdint>
#include <string>

#include "resources/BM32_Bitmap.h"

class CStream;

class CBackground {
public:
    TBitmap32 image;
    int32_t texture = -1;

    int32_t Width() const { return image.width; }
    int32_t Height() const { return image.height; }
    void Clear() { *this = CBackground(); }

    // Run-time loads; on failure they return false and leave the background unchanged.
    // Paths are host paths.
    bool LoadFromImageFile(const std::string& path, bool removeBackground, bool smooth);
    // The background file form: version, settings that are skipped, the image.
    bool LoadFromBackgroundFile(const std::string& path);
    static constexpr int32_t kFileMagic = 1234321;

    // The image after the loaded-picture treatment.
    void CreateFromBitmap(const TBitmap32& bmp, bool removeBackground, bool smooth);
    // w × h pixels of the colour (red in the low byte), opaque. False (unchanged) for a
    // size below 1 or beyond the image limits.
    bool CreateColour(int32_t w, int32_t h, int32_t colour);
    void AlphaFromBackground(const CBackground& other);
    void Assign(const CBackground& other);

    static constexpr int32_t kVersion = 710;
    bool LoadRecord(CStream& s);
    void WriteRecord(CStream& s) const;
};
