/*
 * Stores an event's actions as version, count and then each action, and adds code actions made at
 * run time.
 */
#include "resources/Event_Class.h"

#include "data/Support_Stream.h"

bool CEvent::LoadRecord(CStream& s, const RRecordContext& context) {
    // The list is cleared first, so a record of another version leaves the event empty while the
    // load still reports true.
    actions.clear();
    if (s.ReadInt() != kVersion) return true;
    const int32_t n = s.ReadInt();
    s.CheckCount(n, 4);
    actions.resize(static_cast<size_t>(n));
    for (CAction& a : actions) a.LoadRecord(s, context);
    return true;
}

void CEvent::WriteRecord(CStream& s) const {
    s.WriteInt(kVersion);
    s.WriteInt(static_cast<int32_t>(actions.size()));
    for (const CAction& a : actions) a.WriteRecord(s);
}

void CEvent::AddCodeAction(const std::string& text) {
    CAction a;
    a.kind = kActionCode;
    a.executionType = 2;
    a.argumentValues = {text};
    actions.push_back(std::move(a));
}
