#include "resources/Included_File.h"

#include "data/Support_Stream.h"

bool CDataFile::LoadRecord(CStream& s) {
    if (s.ReadInt() != kVersion) return false;
    fileName = s.ReadString();
    sourcePath = s.ReadString();
    dataPresent = s.ReadBool();
    size = s.ReadInt();
    dataStored = s.ReadBool();
    data.clear();
    if (dataPresent && dataStored) data = s.ReadBlock().Bytes();
    exportKind = s.ReadInt();
    exportFolder = s.ReadString();
    overwrite = s.ReadBool();
    freeAfterExport = s.ReadBool();
    removeAtEnd = s.ReadBool();
    return true;
}

void CDataFile::WriteRecord(CStream& s) const {
    s.WriteInt(kVersion);
    s.WriteString(fileName);
    s.WriteString(sourcePath);
    s.WriteBool(dataPresent);
    s.WriteInt(size);
    s.WriteBool(dataStored);
    if (dataPresent && dataStored) s.WriteBlock(CStream(data));
    s.WriteInt(exportKind);
    s.WriteString(exportFolder);
    s.WriteBool(overwrite);
    s.WriteBool(freeAfterExport);
    s.WriteBool(removeAtEnd);
}
