/*
 * Loads and saves a sound record through one field list that both the reader and the writer walk,
 * so they keep the same order; loading returns false when the stored version differs from
 * kVersion.
 */
#include "resources/Sound_Class.h"

#include "data/Support_Stream.h"

namespace {

// The field list of the record (see CStreamReader).
template <typename V>
bool SoundFields(V& v, CSound& s) {
    if (!v.Expect(CSound::kVersion)) return false;
    v.Int(s.kind);
    v.String(s.fileType);
    v.String(s.fileName);
    v.OptionalBlock(s.data);
    v.Int(s.effects);
    v.Real(s.volume);
    v.Real(s.pan);
    v.Bool(s.preload);
    return true;
}

}  // namespace

bool CSound::LoadRecord(CStream& s) {
    CStreamReader reader(s);
    return SoundFields(reader, *this);
}

void CSound::WriteRecord(CStream& s) const {
    CStreamWriter writer(s);
    SoundFields(writer, const_cast<CSound&>(*this));
}
