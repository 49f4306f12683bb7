#include "resources/Sound_Class.h"

#include "data/Support_Stream.h"

bool CSound::LoadRecord(CStream& s) {
    if (s.ReadInt() != kVersion) return false;
    kind = s.ReadInt();
    fileType = s.ReadString();
    fileName = s.ReadString();
    data.reset();
    if (s.ReadBool()) data = s.ReadBlock().Bytes();
    effects = s.ReadInt();
    volume = s.ReadReal();
    pan = s.ReadReal();
    preload = s.ReadBool();
    return true;
}

void CSound::WriteRecord(CStream& s) const {
    s.WriteInt(kVersion);
    s.WriteInt(kind);
    s.WriteString(fileType);
    s.WriteString(fileName);
    s.WriteBool(data.has_value());
    if (data) s.WriteBlock(CStream(*data));
    s.WriteInt(effects);
    s.WriteReal(volume);
    s.WriteReal(pan);
    s.WriteBool(preload);
}
