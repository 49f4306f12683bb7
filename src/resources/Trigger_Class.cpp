/*
 * Reads and writes a trigger record through one field list, so loading and writing visit the same
 * fields in the same order.
 */
#include "resources/Trigger_Class.h"

#include "code/Code_Main.h"
#include "data/Support_Stream.h"

// Defined here, where CCode is a complete type, because destroying the unique_ptr member needs it.
CTrigger::CTrigger() = default;
CTrigger::~CTrigger() = default;
CTrigger::CTrigger(CTrigger&&) noexcept = default;
CTrigger& CTrigger::operator=(CTrigger&&) noexcept = default;

namespace {

// The field list of the record (see CStreamReader).
template <typename V>
bool TriggerFields(V& v, CTrigger& t) {
    // The version comes first; when Expect fails, no other field is visited.
    if (!v.Expect(CTrigger::kVersion)) return false;
    v.String(t.name);
    v.String(t.condition);
    v.Int(t.moment);
    v.String(t.constantName);
    return true;
}

}  // namespace

bool CTrigger::LoadRecord(CStream& s) {
    CStreamReader reader(s);
    return TriggerFields(reader, *this);
}

void CTrigger::WriteRecord(CStream& s) const {
    CStreamWriter writer(s);
    TriggerFields(writer, const_cast<CTrigger&>(*this));
}
