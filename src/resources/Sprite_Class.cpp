/*
 * Makes sprite images from picture files, GIF animations, sprite files, single bitmaps and other
 * sprites, and keeps masks, bounding box and texture slots in step with the images. Most changes
 * of images go through ImagesChanged, which marks every texture as -1 and then rebuilds masks and
 * box through BuildMasks and ComputeBoundingBox. The file loads fill a local value and replace the
 * sprite only once everything has been read. LoadRecord and WriteRecord store the masks themselves
 * instead of building them again.
 */
#include "resources/Sprite_Class.h"

#include <strings.h>

#include <algorithm>
#include <exception>

#include "data/Support_Stream.h"
#include "platform/Platform_File.h"
#include "platform/Platform_Image.h"

namespace {

bool HasGifExtension(const std::string& path) {
    // The length test keeps the pointer inside the string; the comparison ignores case, so ".GIF"
    // matches too.
    return path.size() >= 4 && strcasecmp(path.c_str() + path.size() - 4, ".gif") == 0;
}

// Every frame of an animated GIF as the canvas shows it right after the frame is drawn.
// The canvas starts filled with red 64, green 128, blue 0 and is filled again after every
// frame whose disposal method is not 1 (do not dispose).
bool GifImages(const std::string& path, std::vector<TBitmap32>& out) {
    std::vector<uint8_t> bytes;
    Platform::RGifAnimation anim;
    if (!Platform::ReadFile(path, bytes) || !Platform::DecodeGif(bytes.data(), bytes.size(), anim)) return false;
    // The colour is opaque and packed the same way as the pixels written below, with alpha in the
    // top byte, then red, green and blue.
    constexpr uint32_t kCanvasColour = 0xFF408000u;
    TBitmap32 canvas(anim.width, anim.height);
    canvas.pixels.assign(canvas.pixels.size(), kCanvasColour);
    for (const Platform::RGifFrame& f : anim.frames) {
        // Frames may reach past the canvas or start at negative positions; only the part over the
        // canvas is drawn.
        const int x0 = std::max(f.left, 0), x1 = std::min(f.left + f.width, canvas.width);
        for (int y = std::max(f.top, 0); y < std::min(f.top + f.height, canvas.height); ++y) {
            for (int x = x0; x < x1; ++x) {
                // The frame's pixels are 4 bytes each, stored row by row from the frame's own
                // corner. For a frame at left 10, top 5, width 20, canvas pixel (12, 7) is at byte
                // ((2 * 20) + 2) * 4 = 168.
                const uint8_t* p = &f.rgba[(size_t(y - f.top) * f.width + (x - f.left)) * 4];
                // Only pixels with alpha 0 let the canvas show through; any other alpha is drawn
                // fully opaque.
                if (p[3]) canvas.Pixel(x, y) = 0xFF000000u | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
            }
        }
        // The copy is taken before disposal, so each image shows its own frame.
        out.push_back(canvas);
        if (f.disposal != 1) canvas.pixels.assign(canvas.pixels.size(), kCanvasColour);
    }
    return true;
}

// The picture cut into n images of equal width; n is kept between 1 and the picture's width
// so that no image is empty.
bool StripImages(const std::string& path, int32_t n, std::vector<TBitmap32>& out) {
    TBitmap32 picture;
    if (!picture.LoadFromFile(path)) return false;
    // For example, n = 3 on a picture 100 wide gives images 33 wide, and column 99 is not used; n
    // = 0 becomes 1.
    n = std::clamp(n, 1, picture.width);
    const int w = picture.width / n;
    out.assign(static_cast<size_t>(n), TBitmap32(w, picture.height));
    for (int i = 0; i < n; ++i)
        for (int y = 0; y < picture.height; ++y)
            std::copy_n(&picture.Pixel(i * w, y), w, &out[i].Pixel(0, y));
    return true;
}

}  // namespace

int32_t CSprite::ImageIndex(int64_t i) const {
    const int64_t n = ImageCount();
    // Without images the index is 0, which also avoids a modulo by zero.
    if (n == 0) return 0;
    int64_t m = i % n;
    // The % operator keeps the sign of i, so i = -1 with 4 images gives -1, and then 3.
    if (m < 0) m += n;
    return static_cast<int32_t>(m);
}

int32_t CSprite::Texture(int64_t i) const {
    const size_t k = static_cast<size_t>(ImageIndex(i));
    // The texture list may be shorter than the image list; such images report -1.
    return k < textures.size() ? textures[k] : -1;
}

void CSprite::Clear() { *this = CSprite(); }

void CSprite::BuildMasks(bool separate, int32_t boxKind, int32_t l, int32_t t, int32_t r, int32_t b, int32_t shape,
                         int32_t tolerance) {
    BuildMasks(separate, RMaskParams{boxKind, l, t, r, b, shape, tolerance});
}

void CSprite::BuildMasks(bool separate, const RMaskParams& p) {
    masks.clear();
    separateMasks = separate;
    if (!images.empty()) {
        // With a shared mask only index 0 is made; the loop below merges the other images into it.
        masks.resize(separate ? images.size() : 1);
        for (size_t i = 0; i < masks.size(); ++i) masks[i].Make(&images[i], p);
        if (!separate)
            for (size_t i = 1; i < images.size(); ++i) masks[0].Merge(images[i], p);
    }
    ComputeBoundingBox();
}

void CSprite::ComputeBoundingBox() {
    if (images.empty() || masks.empty()) {
        left = top = right = bottom = 0;
        return;
    }
    if (!separateMasks) {
        left = masks[0].left, top = masks[0].top, right = masks[0].right, bottom = masks[0].bottom;
        return;
    }
    // The box starts at opposite extremes, so the first mask sets it and later masks can only
    // widen it.
    left = Width() - 1, top = Height() - 1, right = 0, bottom = 0;
    for (const TMask& m : masks) {
        left = std::min(left, m.left), top = std::min(top, m.top);
        right = std::max(right, m.right), bottom = std::max(bottom, m.bottom);
    }
}

void CSprite::ImagesChanged(bool separate) {
    textures.assign(images.size(), -1);
    BuildMasks(separate, RMaskParams{});
}

bool CSprite::LoadFromImageFile(const std::string& path, int32_t imageCount, bool removeBackground, bool smooth,
                                int32_t xOrig, int32_t yOrig) {
    std::vector<TBitmap32> loaded;
    // For a GIF file, imageCount is ignored; every frame becomes an image.
    if (!(HasGifExtension(path) ? GifImages(path, loaded) : StripImages(path, imageCount, loaded))) return false;
    for (TBitmap32& b : loaded) b.PrepareLoaded(removeBackground, smooth);
    // The images are replaced only after every one has loaded, so a failed load leaves the sprite
    // as it was.
    images = std::move(loaded);
    xOrigin = xOrig, yOrigin = yOrig;
    ImagesChanged(false);
    return true;
}

bool CSprite::LoadFromSpriteFile(const std::string& path) {
    CStream s;
    if (!OpenResourceFile(path, kFileMagic, kVersion, s)) return false;
    try {
        // Reading into a local sprite and moving it in at the end means an exception thrown by any
        // read leaves this sprite unchanged.
        CSprite loaded;
        loaded.xOrigin = s.ReadInt();
        loaded.yOrigin = s.ReadInt();
        const int32_t n = s.ReadInt();
        s.CheckCount(n, 12);
        loaded.images.resize(static_cast<size_t>(n));
        for (TBitmap32& b : loaded.images) {
            b.ReadRecord(s);  // a bitmap of another version stays empty; the file goes on
            b.BleedColours();
        }
        RMaskParams p;
        p.shape = s.ReadInt();
        p.tolerance = s.ReadInt();
        const bool separate = s.ReadBool();
        p.boxKind = s.ReadInt();
        // The manual box is stored left, right, bottom, top.
        p.left = s.ReadInt();
        p.right = s.ReadInt();
        p.bottom = s.ReadInt();
        p.top = s.ReadInt();
        loaded.textures.assign(loaded.images.size(), -1);
        loaded.BuildMasks(separate, p);
        *this = std::move(loaded);
        return true;
    } catch (const std::exception&) {
        // Any standard exception from the reads makes the load fail.
        return false;
    }
}

void CSprite::CreateFromBitmap(const TBitmap32& image, bool removeBackground, bool smooth, int32_t xOrig,
                               int32_t yOrig) {
    images.assign(1, image);
    images[0].PrepareLoaded(removeBackground, smooth);
    xOrigin = xOrig, yOrigin = yOrig;
    ImagesChanged(false);
}

void CSprite::AddBitmap(const TBitmap32& image, bool removeBackground, bool smooth) {
    TBitmap32 added = image;
    added.PrepareLoaded(removeBackground, smooth);
    // Without a first image there is no size to fit, and the image keeps its own.
    images.push_back(images.empty() ? std::move(added) : added.Resized(Width(), Height(), 1));
    ImagesChanged(separateMasks);
}

void CSprite::Merge(const CSprite& other) {
    const std::vector<TBitmap32> added = other.images;  // the other may be this sprite
    const int32_t w = Width(), h = Height();
    // Without images, w and h are 1, so the flag keeps the added images at their own sizes instead
    // of resizing them to 1 by 1.
    const bool fit = !images.empty();
    for (const TBitmap32& b : added) images.push_back(fit ? b.Resized(w, h, 1) : b);
    ImagesChanged(separateMasks);
}

void CSprite::AlphaFromSprite(const CSprite& other) {
    if (other.images.empty()) return;
    const std::vector<TBitmap32> source = other.images;  // the other may be this sprite
    // For example, with 5 images here and 2 in the other sprite, image 4 takes its alpha from
    // image 0. The textures are marked to be made again; the masks are left alone.
    for (size_t i = 0; i < images.size(); ++i) images[i].AlphaFrom(source[i % source.size()]);
    textures.assign(images.size(), -1);
}

void CSprite::Assign(const CSprite& other) {
    // Assigning a sprite to itself returns early and keeps its textures.
    if (&other == this) return;
    *this = other;
    textures.assign(images.size(), -1);
}

bool CSprite::LoadRecord(CStream& s) {
    if (s.ReadInt() != kVersion) return false;
    xOrigin = s.ReadInt();
    yOrigin = s.ReadInt();
    const int32_t n = s.ReadInt();
    s.CheckCount(n, 12);
    images.assign(static_cast<size_t>(n), TBitmap32());
    for (TBitmap32& b : images) b.ReadRecord(s);  // a bitmap of another version stays empty
    separateMasks = s.ReadBool();
    masks.clear();
    // No masks are stored without images; with images there is one per image when the flag is set,
    // else one.
    if (n >= 1) {
        masks.resize(separateMasks ? static_cast<size_t>(n) : 1);
        for (TMask& m : masks)
            if (!m.ReadRecord(s)) return false;
    }
    textures.assign(static_cast<size_t>(n), -1);
    // The box is not stored; it is computed from the masks just read.
    ComputeBoundingBox();
    return true;
}

void CSprite::WriteRecord(CStream& s) const {
    s.WriteInt(kVersion);
    s.WriteInt(xOrigin);
    s.WriteInt(yOrigin);
    s.WriteInt(ImageCount());
    for (const TBitmap32& b : images) b.WriteRecord(s);
    s.WriteBool(separateMasks);
    // The mask count is not written; LoadRecord derives it from the image count and the flag,
    // which matches what BuildMasks leaves.
    for (const TMask& m : masks) m.WriteRecord(s);
}
