// CTimeLine: moments, sorted by position, each with the actions it runs.
#pragma once

#include <cstdint>
#include <vector>

#include "resources/Event_Class.h"

class CStream;
struct RRecordContext;

struct RMoment {
    int32_t position = 0;  // in steps
    CEvent event;
    bool operator==(const RMoment&) const = default;
};

class CTimeLine {
public:
    std::vector<RMoment> moments;  // ascending positions

    static constexpr int32_t kVersion = 500;
    bool LoadRecord(CStream& s, const RRecordContext& context);
    void WriteRecord(CStream& s) const;

    // The moment at a position, created in sorted order when missing.
    CEvent& MomentAt(int32_t position);
    void AddAction(int32_t position, const CAction& action) { MomentAt(position).actions.push_back(action); }
    void ClearMoment(int32_t position);
    void Clear() { moments.clear(); }
    // The first moment at or after `position` (the count when all are before; -1 when empty).
    int32_t FirstAtOrAfter(double position) const;
    // The last moment at or before `position`, or -1.
    int32_t LastAtOrBefore(double position) const;
    bool operator==(const CTimeLine&) const = default;
};
