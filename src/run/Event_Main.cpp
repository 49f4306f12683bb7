/*
 * Finds and runs object events, timeline moments and triggers, and registers the game functions
 * that perform events. BuildDispatch records, per event type and number, which objects have that
 * event and which object pairs have a collision event, so the step walks only those. Each perform
 * saves and restores the current event type, number, defining object and action index, which
 * event_inherited reads to reach the parent's version. Every walk over instances skips marked ones
 * and stops once a room change is pending.
 */
#include "run/Event_Main.h"

#include "code/Code_Error.h"
#include "code/Code_Exec.h"
#include "code/Code_Function.h"
#include "code/Code_Main.h"
#include "run/Action_Main.h"
#include "run/Run_Context.h"

namespace {

// The highest number each type's dispatch list covers; keys above 128 raise no events.
int32_t MaxNumber(const RRun& g, int type) {
    static const int32_t kMax[kEventTypes] = {0, 0, 12, 16, -1, 128, 128, 128, 0, 128, 128, -1};
    // With no triggers the maximum is -1, so the trigger type gets no list, as do the types with
    // -1 in the table.
    return type == kEventTrigger ? static_cast<int32_t>(g.resources.triggers.size()) - 1 : kMax[type];
}

// The saved current-event state, restored when the perform ends.
struct REventScope {
    RRun& g;
    int32_t type, number, object, action;
    REventScope(RRun& run, int32_t t, int32_t n, int32_t o)
        : g(run), type(run.language.eventType), number(run.language.eventNumber), object(run.language.eventObject), action(run.language.eventAction) {
        // The action index starts at 0 for the new event; the runner sets it as actions run.
        g.language.eventType = t, g.language.eventNumber = n, g.language.eventObject = o, g.language.eventAction = 0;
    }
    // Restoring in the destructor gives the outer event its state back after nested performs,
    // however the run ends.
    ~REventScope() { g.language.eventType = type, g.language.eventNumber = number, g.language.eventObject = object, g.language.eventAction = action; }
};

}  // namespace

const std::vector<int32_t>& RDispatch::List(int type, int32_t number) const {
    static const std::vector<int32_t> kNone;
    // Any type or number outside the built lists yields one shared empty list.
    if (type < 0 || type >= kEventTypes || number < 0 || number >= static_cast<int32_t>(lists[type].size())) return kNone;
    return lists[type][number];
}

void BuildDispatch(RRun& run) {
    RDispatch& d = run.world.dispatch;
    const int32_t count = static_cast<int32_t>(run.resources.objects.size());
    for (int type = 0; type < kEventTypes; ++type) {
        const int32_t max = MaxNumber(run, type);
        // Each type gets max + 1 lists, for numbers 0..max, each holding object indices in
        // ascending order.
        d.lists[type].assign(max >= 0 ? max + 1 : 0, {});
        for (int32_t n = 0; n <= max; ++n)
            for (int32_t o = 0; o < count; ++o)
                if (FindEvent(run, o, type, n)) d.lists[type][n].push_back(o);
    }
    d.collisionPairs.clear();
    // Each unordered pair appears once with i <= j, when both objects exist and either has a
    // collision event with the other; i == j covers instances of one object meeting each other.
    for (int32_t i = 0; i < count; ++i)
        for (int32_t j = i; j < count; ++j)
            if (run.resources.ObjectList().Get(i) && run.resources.ObjectList().Get(j) &&
                (FindEvent(run, i, kEventCollision, j) || FindEvent(run, j, kEventCollision, i)))
                d.collisionPairs.emplace_back(i, j);
}

const CEvent* FindEvent(const RRun& run, int32_t object, int type, int32_t number, int32_t* defining) {
    return run.resources.ObjectList().FindEvent(object, type, number, defining);
}

void PerformEventOfObject(RRun& run, CInstance* self, CInstance* other, int32_t object, int type, int32_t number) {
    // Nothing runs once the game is stopping.
    if (ChangePending(run.world) || run.language.stopping) return;
    int32_t defining = -1;
    const CEvent* e = FindEvent(run, object, type, number, &defining);
    if (!e) return;
    // The object that defines the event becomes the current event object, which is what
    // event_inherited climbs from.
    REventScope scope(run, type, number, defining);
    ++e->running.count;  // the event lives on while it runs, even when deleted (retired)
    RunActionList(run, self, other, const_cast<CEvent*>(e)->actions);
    --e->running.count;
}

void PerformEvent(RRun& run, CInstance* self, CInstance* other, int type, int32_t number) {
    // A null self performs nothing.
    if (!self || ChangePending(run.world)) return;
    PerformEventOfObject(run, self, other, self->objectIndex, type, number);
}

void PerformEventForAll(RRun& run, int type, int32_t number) {
    // Walks the world's instance list in order with each instance as both self and other,
    // re-reading its size every time.
    for (size_t k = 0; k < run.world.instances.size() && !ChangePending(run.world); ++k) {
        CInstance* inst = run.world.instances[k];
        if (!inst->marked) PerformEvent(run, inst, inst, type, number);
    }
}

void PerformEventForListed(RRun& run, int type, int32_t number) {
    for (int32_t object : run.world.dispatch.List(type, number)) {
        if (object >= static_cast<int32_t>(run.world.instancesByObjectExact.size())) continue;
        auto& list = run.world.instancesByObjectExact[object];
        for (size_t k = 0; k < list.size() && !ChangePending(run.world); ++k)
            if (!list[k]->marked) PerformEvent(run, list[k], list[k], type, number);
    }
}

void RunTimelineMoment(RRun& run, CInstance* self, CInstance* other, int32_t timeline, int32_t moment) {
    // The moment argument is an index into the sorted moments, not a step position; an unknown
    // timeline or an out-of-range index does nothing.
    if (!ResourceExists(run.resources, kTimeLines, timeline) || timeline >= static_cast<int32_t>(run.resources.timeLines.size())) return;
    CTimeLine& t = run.resources.timeLines[timeline];
    if (moment < 0 || moment >= static_cast<int32_t>(t.moments.size())) return;
    // The event number is the moment index and the event object is the timeline.
    REventScope scope(run, kTimelineEventType, moment, timeline);
    CEvent& event = t.moments[moment].event;  // lives on while it runs, even when changed (retired)
    ++event.running.count;
    RunActionList(run, self, other, event.actions);
    --event.running.count;
}

// Runs only the triggers that have compiled code and match the moment; each condition is evaluated
// once per unmarked instance of each object listed for that trigger, with the instance as self and
// other.
void RunTriggers(RRun& run, int32_t moment) {
    for (int32_t t = 0; t < static_cast<int32_t>(run.resources.triggers.size()); ++t) {
        const CTrigger& trigger = run.resources.triggers[t];
        if (!trigger.code || trigger.moment != moment) continue;
        for (int32_t object : run.world.dispatch.List(kEventTrigger, t)) {
            if (object >= static_cast<int32_t>(run.world.instancesByObjectExact.size())) continue;
            auto& list = run.world.instancesByObjectExact[object];
            for (size_t k = 0; k < list.size() && !ChangePending(run.world); ++k) {
                CInstance* inst = list[k];
                if (inst->marked) continue;
                RValue result;
                if (!Execute(run.language, inst, inst, *trigger.code, result)) {
                    // A failed evaluation is reported and that instance is skipped; the walk goes
                    // on.
                    RuntimeError(run.language, "ERROR in trigger " + trigger.name + " \r" + run.language.recordedMessage, false);
                    ClearRecordedError(run.language);
                    continue;
                }
                // A real result of 0.5 or more raises the trigger event; a string never does.
                if (!result.IsString() && result.real >= 0.5) PerformEvent(run, inst, inst, kEventTrigger, t);
            }
        }
    }
}

// ---------------------------------------------------------------------------------------

namespace {

void F_event_perform(RRun& g, CInstance* self, CInstance* other, int32_t, RValue&, RValue* args) {
    // Both arguments are rounded to the event type and number.
    PerformEvent(g, self, other, RoundToInt(args[0].real), RoundToInt(args[1].real));
}
void F_event_perform_object(RRun& g, CInstance* self, CInstance* other, int32_t, RValue&, RValue* args) {
    PerformEventOfObject(g, self, other, RoundToInt(args[0].real), RoundToInt(args[1].real), RoundToInt(args[2].real));
}
void F_event_user(RRun& g, CInstance* self, CInstance* other, int32_t, RValue&, RValue* args) {
    // User event k is Other event k + 10: event_user(2) performs Other 12.
    PerformEvent(g, self, other, kEventOther, RoundToInt(args[0].real) + 10);
}
void F_EventInherited(RRun& g, CInstance* self, CInstance* other, int32_t, RValue&, RValue*) {
    // The parent of the object that defines the running event is performed, not the parent of
    // self's object, so each nested inherited call climbs one level further.
    const CObject* defining = g.resources.ObjectList().Get(g.language.eventObject);
    // Nothing happens inside a timeline moment or when the defining object has no existing parent.
    if (g.language.eventType == kTimelineEventType || !defining || !g.resources.ObjectList().Get(defining->parent)) return;
    PerformEventOfObject(g, self, other, defining->parent, g.language.eventType, g.language.eventNumber);
}

}  // namespace

namespace {

// Each entry gives a function name, its handler and the number of arguments the handler reads;
// both inherited names share one handler.
const RFunctionDefinition<RRun> kFunctions[] = {
    {"event_perform", Fn<F_event_perform>, 2},
    {"event_perform_object", Fn<F_event_perform_object>, 3},
    {"event_user", Fn<F_event_user>, 1},
    {"event_inherited", Fn<F_EventInherited>, 0},
    {"action_inherited", Fn<F_EventInherited>, 0},
};

}  // namespace

// Adds the table's functions to the language, bound to this run.
void RegisterEventFunctions(RLanguage& language, RRun& run) {
    RegisterFunctions(language.functions, run, kFunctions);
}
