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
    // How many runs of these actions are under way (events and moments run nested): while
    // any is, game code that changes the list changes a copy (the run keeps the old one).
    // A copy of the event is not running.
    struct RRunning {
        int32_t count = 0;
        RRunning() = default;
        RRunning(const RRunning&) {}
        RRunning& operator=(const RRunning&) { return *this; }
        bool operator==(const RRunning&) const { return true; }  // not part of what the event is
    };
    mutable RRunning running;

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
