#include "resources/Sprite_Class.h"

#include <algorithm>

#include "data/Support_Stream.h"

int32_t CSprite::ImageIndex(int64_t i) const {
    const int64_t n = ImageCount();
    if (n == 0) return 0;
    int64_t m = i % n;
    if (m < 0) m += n;
    return static_cast<int32_t>(m);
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
    left = Width() - 1, top = Height() - 1, right = 0, bottom = 0;
    for (const TMask& m : masks) {
        left = std::min(left, m.left), top = std::min(top, m.top);
        right = std::max(right, m.right), bottom = std::max(bottom, m.bottom);
    }
}

bool CSprite::LoadRecord(CStream& s) {
    if (s.ReadInt() != kVersion) return false;
    xOrigin = s.ReadInt();
    yOrigin = s.ReadInt();
    const int32_t n = s.ReadInt();
    s.CheckCount(n, 12);
    images.assign(static_cast<size_t>(n), TBitmap32());
    for (TBitmap32& b : images)
        if (!b.ReadRecord(s)) return false;
    separateMasks = s.ReadBool();
    masks.clear();
    if (n >= 1) {
        masks.resize(separateMasks ? static_cast<size_t>(n) : 1);
        for (TMask& m : masks)
            if (!m.ReadRecord(s)) return false;
    }
    textures.assign(static_cast<size_t>(n), -1);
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
    for (const TMask& m : masks) m.WriteRecord(s);
}
