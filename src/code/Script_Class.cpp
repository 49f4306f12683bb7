#include "code/Script_Class.h"

#include "code/Code_Main.h"
#include "data/Support_Stream.h"

CScript::CScript() = default;
CScript::~CScript() = default;
CScript::CScript(CScript&&) noexcept = default;
CScript& CScript::operator=(CScript&&) noexcept = default;

bool CScript::LoadRecord(CStream& s) {
    if (s.ReadInt() != kVersion) return false;
    text = s.ReadString();
    return true;
}

void CScript::WriteRecord(CStream& s) const {
    s.WriteInt(kVersion);
    s.WriteString(text);
}
