// CSprite: a sprite's images, origin, collision masks and bounding box, and the ways game
// code makes and changes sprites while the game runs.
#pragma once

#include <cstdint>
#include <string>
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
    std::vector<int32_t> textures;  // one per image; -1 when there is none

    int32_t ImageCount() const { return static_cast<int32_t>(images.size()); }
    int32_t Width() const { return images.empty() ? 1 : images[0].width; }
    int32_t Height() const { return images.empty() ? 1 : images[0].height; }
    // The image an index chooses: the index modulo the count, in 0 to count-1.
    int32_t ImageIndex(int64_t i) const;
    // The texture of the image index i chooses; -1 without images.
    int32_t Texture(int64_t i) const;
    // Frees images, masks and textures; origin, box and flag back to their defaults.
    void Clear();

    // Replaces the masks: one per image when `separate`, else one shared by all images
    // (made from the first, the others merged into it); then the bounding box. The manual
    // box is left, top, right, bottom. Without images there is no mask and the box is 0.
    void BuildMasks(bool separate, int32_t boxKind, int32_t left, int32_t top, int32_t right, int32_t bottom,
                    int32_t shape, int32_t tolerance);
    void BuildMasks(bool separate, const RMaskParams& p);
    void ComputeBoundingBox();

    // Run-time loads; on failure (missing file, wrong magic or version, damaged data) they
    // return false and leave the sprite unchanged. Paths are host paths.
    //
    // A picture cut into `imageCount` images side by side (at most one per column), or
    // every frame of a ".gif" file as it shows on the animation's canvas.
    bool LoadFromImageFile(const std::string& path, int32_t imageCount, bool removeBackground, bool smooth,
                           int32_t xOrig, int32_t yOrig);
    // The sprite file form: origin, images and mask parameters.
    bool LoadFromSpriteFile(const std::string& path);
    static constexpr int32_t kFileMagic = 1234321;

    // The sprite becomes this one image (after the loaded-picture treatment) with the
    // origin given and one automatic precise mask.
    void CreateFromBitmap(const TBitmap32& image, bool removeBackground, bool smooth, int32_t xOrig, int32_t yOrig);
    // Appends the image, resized to the first image's size; masks rebuilt automatic and
    // precise, keeping the separate-masks flag.
    void AddBitmap(const TBitmap32& image, bool removeBackground, bool smooth);
    // Appends copies of the other sprite's images resized to this sprite's size; masks
    // rebuilt as by AddBitmap.
    void Merge(const CSprite& other);
    // Image i takes its alpha from image i mod count of the other sprite; the masks stay.
    void AlphaFromSprite(const CSprite& other);
    // A copy of the other sprite with textures of its own.
    void Assign(const CSprite& other);

    static constexpr int32_t kVersion = 800;
    bool LoadRecord(CStream& s);
    void WriteRecord(CStream& s) const;

private:
    // After the images changed: textures to be made again, masks automatic and precise.
    void ImagesChanged(bool separate);
};
