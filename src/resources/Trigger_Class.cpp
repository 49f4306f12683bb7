#include "resources/Trigger_Class.h"

#include "code/Code_Main.h"
#include "data/Support_Stream.h"

CTrigger::CTrigger() = default;
CTrigger::~CTrigger() = default;
CTrigger::CTrigger(CTrigger&&) noexcept = default;
CTrigger& CTrigger::operator=(CTrigger&&) noexcept = default;

bool CTrigger::LoadRecord(CStream& s) {
    if (s.ReadInt() != kVersion) return false;
    name = s.ReadString();
    condition = s.ReadString();
    moment = s.ReadInt();
    constantName = s.ReadString();
    return true;
}

void CTrigger::WriteRecord(CStream& s) const {
    s.WriteInt(kVersion);
    s.WriteString(name);
    s.WriteString(condition);
    s.WriteInt(moment);
    s.WriteString(constantName);
}
