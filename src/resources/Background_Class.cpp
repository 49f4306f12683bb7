#include "resources/Background_Class.h"

#include "data/Support_Stream.h"

bool CBackground::LoadRecord(CStream& s) {
    if (s.ReadInt() != kVersion) return false;
    return image.ReadRecord(s);
}

void CBackground::WriteRecord(CStream& s) const {
    s.WriteInt(kVersion);
    image.WriteRecord(s);
}
