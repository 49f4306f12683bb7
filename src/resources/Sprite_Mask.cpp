#include "resources/Sprite_Mask.h"

#include "data/Support_Stream.h"

bool TMask::ReadRecord(CStream& s) {
    if (s.ReadInt() != kVersion) return false;
    width = s.ReadInt();
    height = s.ReadInt();
    // The box is stored as left, right, bottom, top.
    left = s.ReadInt();
    right = s.ReadInt();
    bottom = s.ReadInt();
    top = s.ReadInt();
    bits.clear();
    if (width < 1 || height < 1) {
        width = height = 0;
        return true;
    }
    const int64_t n = int64_t(width) * height;
    s.CheckCount(n, 4);
    bits.resize(static_cast<size_t>(n));
    for (uint8_t& b : bits) b = s.ReadBool() ? 1 : 0;
    return true;
}

void TMask::WriteRecord(CStream& s) const {
    s.WriteInt(kVersion);
    s.WriteInt(width);
    s.WriteInt(height);
    s.WriteInt(left);
    s.WriteInt(right);
    s.WriteInt(bottom);
    s.WriteInt(top);
    for (uint8_t b : bits) s.WriteBool(b != 0);
}
