/*
 * Reads and writes a script record through one field list shared by the stream reader and writer,
 * so loading and saving keep the same order: the kVersion check, then the code text. The compiled
 * code is not part of the record.
 */
#include "code/Script_Class.h"

#include "code/Code_Main.h"
#include "data/Support_Stream.h"

CScript::CScript() = default;
CScript::~CScript() = default;
CScript::CScript(CScript&&) noexcept = default;
CScript& CScript::operator=(CScript&&) noexcept = default;

namespace {

// The field list of the record (see CStreamReader).
template <typename V>
bool ScriptFields(V& v, CScript& s) {
    if (!v.Expect(CScript::kVersion)) return false;
    v.String(s.text);
    return true;
}

}  // namespace

bool CScript::LoadRecord(CStream& s) {
    CStreamReader reader(s);
    return ScriptFields(reader, *this);
}

void CScript::WriteRecord(CStream& s) const {
    CStreamWriter writer(s);
    ScriptFields(writer, const_cast<CScript&>(*this));
}
