/*
 * Keeps a timeline's moments in a vector sorted by ascending position, reads and writes them as a
 * versioned record, and finds moments by exact position or by nearest index.
 */
#include "resources/TimeLine_Class.h"

#include <algorithm>

#include "data/Support_Stream.h"

bool CTimeLine::LoadRecord(CStream& s, const RRecordContext& context) {
    moments.clear();
    // A version mismatch returns false with the moments already cleared, so a failed load leaves
    // an empty timeline.
    if (s.ReadInt() != kVersion) return false;
    const int32_t n = s.ReadInt();
    s.CheckCount(n, 8);
    moments.resize(static_cast<size_t>(n));
    for (RMoment& m : moments) {
        m.position = s.ReadInt();
        m.event.LoadRecord(s, context);
    }
    return true;
}

void CTimeLine::WriteRecord(CStream& s) const {
    s.WriteInt(kVersion);
    s.WriteInt(static_cast<int32_t>(moments.size()));
    for (const RMoment& m : moments) {
        s.WriteInt(m.position);
        m.event.WriteRecord(s);
    }
}

CEvent& CTimeLine::MomentAt(int32_t position) {
    // The binary search relies on the ascending order, and inserting at the found place keeps that
    // order: for positions 10 and 30, MomentAt(20) inserts between them.
    auto it = std::lower_bound(moments.begin(), moments.end(), position,
                               [](const RMoment& m, int32_t p) { return m.position < p; });
    if (it == moments.end() || it->position != position) it = moments.insert(it, RMoment{position, {}});
    return it->event;
}

void CTimeLine::ClearMoment(int32_t position) {
    std::erase_if(moments, [&](const RMoment& m) { return m.position == position; });
}

// Linear scan comparing integer positions with a real: for positions 10 and 20, 15 gives 1 and 25
// gives 2.
int32_t CTimeLine::FirstAtOrAfter(double position) const {
    if (moments.empty()) return -1;
    for (size_t i = 0; i < moments.size(); ++i)
        if (moments[i].position >= position) return static_cast<int32_t>(i);
    return static_cast<int32_t>(moments.size());
}

// Scans from the end: for positions 10 and 20, 15 gives 0 and 5 gives -1.
int32_t CTimeLine::LastAtOrBefore(double position) const {
    for (size_t i = moments.size(); i-- > 0;)
        if (moments[i].position <= position) return static_cast<int32_t>(i);
    return -1;
}
