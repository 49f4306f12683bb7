// Performing events: lookup through parents, the current-event state, the dispatch lists
// that let the step reach only objects with an event, and triggers.
#pragma once

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

class CEvent;
class CInstance;
struct RRun;
struct RLanguage;


struct RDispatch {
    // Per type and number: the objects, ascending, that have the event or inherit it.
    std::array<std::vector<std::vector<int32_t>>, 12> lists;
    // Object pairs (i <= j) of which one has a collision event with the other.
    std::vector<std::pair<int32_t, int32_t>> collisionPairs;
    const std::vector<int32_t>& List(int type, int32_t number) const;
};

// Builds the dispatch lists from the objects (at game start and after objects change).
void BuildDispatch(RRun& run);

// The event of `object` or an ancestor; `defining` receives the object that has it.
const CEvent* FindEvent(const RRun& run, int32_t object, int type, int32_t number, int32_t* defining = nullptr);
void PerformEvent(RRun& run, CInstance* self, CInstance* other, int type, int32_t number);
void PerformEventOfObject(RRun& run, CInstance* self, CInstance* other, int32_t object, int type, int32_t number);
void PerformEventForAll(RRun& run, int type, int32_t number);
void PerformEventForListed(RRun& run, int type, int32_t number);
void RunTimelineMoment(RRun& run, CInstance* self, CInstance* other, int32_t timeline, int32_t moment);
// Tests the triggers of a moment of the step (0 step, 1 begin, 2 end) for their instances.
void RunTriggers(RRun& run, int32_t moment);

void RegisterEventFunctions(RLanguage& language, RRun& run);
