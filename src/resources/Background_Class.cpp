/*
 * CBackground holds a TBitmap32 and a texture index, and every operation that replaces or changes
 * the image resets texture to -1. The file loaders build into a local bitmap and assign it only
 * after everything succeeded, so a failed load leaves the background as it was.
 */
#include "resources/Background_Class.h"

#include <exception>

#include "data/Support_Stream.h"
#include "platform/Platform_Image.h"

bool CBackground::LoadFromImageFile(const std::string& path, bool removeBackground, bool smooth) {
    TBitmap32 loaded;
    if (!loaded.LoadFromFile(path)) return false;
    CreateFromBitmap(loaded, removeBackground, smooth);
    return true;
}

bool CBackground::LoadFromBackgroundFile(const std::string& path) {
    CStream s;
    if (!OpenResourceFile(path, kFileMagic, kVersion, s)) return false;
    try {
        s.Skip(7 * 4);  // a bool and six ints of the editor
        TBitmap32 loaded;
        loaded.ReadRecord(s);  // a bitmap of another version stays empty
        loaded.BleedColours();
        image = std::move(loaded);
        texture = -1;
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

void CBackground::CreateFromBitmap(const TBitmap32& bmp, bool removeBackground, bool smooth) {
    image = bmp;
    image.PrepareLoaded(removeBackground, smooth);
    texture = -1;
}

bool CBackground::CreateColour(int32_t w, int32_t h, int32_t colour) {
    // The size is checked before SetSize, so a refused size changes nothing.
    if (!Platform::ImageSizeAllowed(w, h)) return false;
    const uint32_t c = uint32_t(colour);
    image.SetSize(w, h);
    // Moves red from the low byte to bits 16 to 23 and blue the other way, with alpha forced to
    // 255: colour 0x00204080 becomes 0xFF804020.
    image.pixels.assign(image.pixels.size(), 0xFF000000u | (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF));
    texture = -1;
    return true;
}

void CBackground::AlphaFromBackground(const CBackground& other) {
    image.AlphaFrom(other.image);
    texture = -1;
}

void CBackground::Assign(const CBackground& other) {
    image = other.image;
    texture = -1;
}

bool CBackground::LoadRecord(CStream& s) {
    // On a wrong version nothing further is read and the image keeps its previous contents.
    if (s.ReadInt() != kVersion) return false;
    image.ReadRecord(s);  // a bitmap of another version stays empty
    return true;
}

void CBackground::WriteRecord(CStream& s) const {
    s.WriteInt(kVersion);
    image.WriteRecord(s);
}
