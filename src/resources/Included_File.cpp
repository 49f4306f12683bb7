/*
 * Loads and writes one included file's record with a single field list for both directions. The
 * record's version is checked before anything else.
 */
#include "resources/Included_File.h"

#include "data/Support_Stream.h"

namespace {

// The field list of the record (see CStreamReader).
template <typename V>
bool DataFileFields(V& v, CDataFile& f) {
    if (!v.Expect(CDataFile::kVersion)) return false;
    v.String(f.fileName);
    v.String(f.sourcePath);
    v.Bool(f.dataPresent);
    v.Int(f.size);
    v.Bool(f.dataStored);
    // The bytes are in the stream only when both flags are set. Otherwise a load clears the data,
    // because LoadRecord does not reset the rest of the record.
    if (f.dataPresent && f.dataStored) v.Block(f.data);
    else if constexpr (V::kReads) f.data.clear();
    v.Int(f.exportKind);
    v.String(f.exportFolder);
    v.Bool(f.overwrite);
    v.Bool(f.freeAfterExport);
    v.Bool(f.removeAtEnd);
    return true;
}

}  // namespace

bool CDataFile::LoadRecord(CStream& s) {
    CStreamReader reader(s);
    return DataFileFields(reader, *this);
}

void CDataFile::WriteRecord(CStream& s) const {
    CStreamWriter writer(s);
    DataFileFields(writer, const_cast<CDataFile&>(*this));
}
