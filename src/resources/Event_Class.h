// CEvent: the actions an object, or a moment of a time line, runs for one event.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "resources/Action_Class.h"

class CStream;
struct RRecordContext;

// The event type of a time line moment, in the running event (error headers, event_type).
constexpr int32_t kTimelineEventType = 100000;

class CEvent {
public:
    std::vector<CAction> actions;  // in execution order

    // An event counts as present only when it has actions.
    bool Present() const { return !actions.empty(); }

    static constexpr int32_t kVersion = 400;
    // A wrong version leaves the event empty and reads nothing more.
    bool LoadRecord(CStream& s, const RRecordContext& context);
    void WriteRecord(CStream& s) const;
    // Appends a piece-of-code action running `text` (events added by game code).
    void AddCodeAction(const std::string& text);
    void Clear() { actions.clear(); }
    bool operator==(const CEvent&) const = default;
};
