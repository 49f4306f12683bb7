// CObject: an object's properties and its events, as stored.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "data/Slot_List.h"
#include "resources/Event_Class.h"

class CStream;
struct RRecordContext;

constexpr int kEventTypes = 12;
enum EEventType {
    kEventCreate = 0, kEventDestroy = 1, kEventAlarm = 2, kEventStep = 3, kEventCollision = 4,
    kEventKeyboard = 5, kEventMouse = 6, kEventOther = 7, kEventDraw = 8, kEventKeyPress = 9,
    kEventKeyRelease = 10, kEventTrigger = 11
};

class CObject {
public:
    int32_t sprite = -1;
    bool solid = false;
    bool visible = true;
    int32_t depth = 0;
    bool persistent = false;
    int32_t parent = -1;
    int32_t mask = -1;
    // One dense list per event type, indexed by event number.
    std::array<std::vector<CEvent>, kEventTypes> events;

    static constexpr int32_t kVersion = 430;
    static constexpr int32_t kMaxEventNumber = 1 << 20;
    bool LoadRecord(CStream& s, const RRecordContext& context);
    void WriteRecord(CStream& s) const;
    void Clear() { *this = CObject(); }

    // The event (type, number), created with every missing lower number.
    CEvent& Event(int type, int32_t number);
    // The event when it is present (has actions), else null.
    const CEvent* PresentEvent(int type, int32_t number) const;
    bool HasEventType(int type) const;
    bool operator==(const CObject&) const = default;
};

// The objects of a game with their slots: what inheritance walks.
struct RObjectList {
    const TSlotList<CObject>& objects;
    const std::vector<bool>& exists;
    const CObject* Get(int32_t i) const {
        return i >= 0 && i < static_cast<int32_t>(objects.size()) && exists[i] ? &objects[i] : nullptr;
    }
    // The present event (type, number) of `object` or its nearest ancestor; for a
    // collision with an object, also through that object's ancestors. Null when none.
    // `defining`, when given, receives the object whose list holds the event.
    const CEvent* FindEvent(int32_t object, int type, int32_t number, int32_t* defining = nullptr) const;
    // Whether the object or an ancestor has any present event of the type.
    bool HasEventType(int32_t object, int type) const;
    // Whether `ancestor` is on the parent chain of `object` (the object itself is not).
    bool IsAncestor(int32_t ancestor, int32_t object) const;
};
