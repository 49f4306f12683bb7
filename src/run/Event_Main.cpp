#include "run/Event_Main.h"

#include "code/Code_Error.h"
#include "code/Code_Exec.h"
#include "code/Code_Function.h"
#include "code/Code_Main.h"
#include "run/Action_Main.h"
#include "run/Run_Global.h"

namespace {

// The highest number each type's dispatch list covers; keys above 128 raise no events.
int32_t MaxNumber(const RGame& g, int type) {
    static const int32_t kMax[kEventTypes] = {0, 0, 12, 16, -1, 128, 128, 128, 0, 128, 128, -1};
    return type == kEventTrigger ? static_cast<int32_t>(g.resources.triggers.size()) - 1 : kMax[type];
}

// The saved current-event state, restored when the perform ends.
struct REventScope {
    RGame& g;
    int32_t type, number, object, action;
    REventScope(RGame& game, int32_t t, int32_t n, int32_t o)
        : g(game), type(game.language.eventType), number(game.language.eventNumber), object(game.language.eventObject), action(game.language.eventAction) {
        g.language.eventType = t, g.language.eventNumber = n, g.language.eventObject = o, g.language.eventAction = 0;
    }
    ~REventScope() { g.language.eventType = type, g.language.eventNumber = number, g.language.eventObject = object, g.language.eventAction = action; }
};

}  // namespace

const std::vector<int32_t>& RDispatch::List(int type, int32_t number) const {
    static const std::vector<int32_t> kNone;
    if (type < 0 || type >= kEventTypes || number < 0 || number >= static_cast<int32_t>(lists[type].size())) return kNone;
    return lists[type][number];
}

void BuildDispatch(RGame& game) {
    RDispatch& d = game.world.dispatch;
    const int32_t count = static_cast<int32_t>(game.resources.objects.size());
    for (int type = 0; type < kEventTypes; ++type) {
        const int32_t max = MaxNumber(game, type);
        d.lists[type].assign(max >= 0 ? max + 1 : 0, {});
        for (int32_t n = 0; n <= max; ++n)
            for (int32_t o = 0; o < count; ++o)
                if (FindEvent(game, o, type, n)) d.lists[type][n].push_back(o);
    }
    d.collisionPairs.clear();
    for (int32_t i = 0; i < count; ++i)
        for (int32_t j = i; j < count; ++j)
            if (game.resources.ObjectList().Get(i) && game.resources.ObjectList().Get(j) &&
                (FindEvent(game, i, kEventCollision, j) || FindEvent(game, j, kEventCollision, i)))
                d.collisionPairs.emplace_back(i, j);
}

const CEvent* FindEvent(const RGame& game, int32_t object, int type, int32_t number, int32_t* defining) {
    return game.resources.ObjectList().FindEvent(object, type, number, defining);
}

void PerformEventOfObject(RGame& game, CInstance* self, CInstance* other, int32_t object, int type, int32_t number) {
    if (ChangePending(game.world)) return;
    int32_t defining = -1;
    const CEvent* e = FindEvent(game, object, type, number, &defining);
    if (!e) return;
    REventScope scope(game, type, number, defining);
    RunActionList(game, self, other, const_cast<CEvent*>(e)->actions);
}

void PerformEvent(RGame& game, CInstance* self, CInstance* other, int type, int32_t number) {
    if (!self || ChangePending(game.world)) return;
    PerformEventOfObject(game, self, other, self->objectIndex, type, number);
}

void PerformEventForAll(RGame& game, int type, int32_t number) {
    for (size_t k = 0; k < game.world.instances.size() && !ChangePending(game.world); ++k) {
        CInstance* inst = game.world.instances[k];
        if (!inst->marked) PerformEvent(game, inst, inst, type, number);
    }
}

void PerformEventForListed(RGame& game, int type, int32_t number) {
    for (int32_t object : game.world.dispatch.List(type, number)) {
        if (object >= static_cast<int32_t>(game.world.instancesByObjectExact.size())) continue;
        auto& list = game.world.instancesByObjectExact[object];
        for (size_t k = 0; k < list.size() && !ChangePending(game.world); ++k)
            if (!list[k]->marked) PerformEvent(game, list[k], list[k], type, number);
    }
}

void RunTimelineMoment(RGame& game, CInstance* self, CInstance* other, int32_t timeline, int32_t moment) {
    if (!ResourceExists(game.resources, kTimeLines, timeline) || timeline >= static_cast<int32_t>(game.resources.timeLines.size())) return;
    CTimeLine& t = game.resources.timeLines[timeline];
    if (moment < 0 || moment >= static_cast<int32_t>(t.moments.size())) return;
    REventScope scope(game, kTimelineEventType, moment, timeline);
    RunActionList(game, self, other, t.moments[moment].event.actions);
}

void RunTriggers(RGame& game, int32_t moment) {
    for (int32_t t = 0; t < static_cast<int32_t>(game.resources.triggers.size()); ++t) {
        const CTrigger& trigger = game.resources.triggers[t];
        if (!trigger.code || trigger.moment != moment) continue;
        for (int32_t object : game.world.dispatch.List(kEventTrigger, t)) {
            if (object >= static_cast<int32_t>(game.world.instancesByObjectExact.size())) continue;
            auto& list = game.world.instancesByObjectExact[object];
            for (size_t k = 0; k < list.size() && !ChangePending(game.world); ++k) {
                CInstance* inst = list[k];
                if (inst->marked) continue;
                RValue result;
                if (!Execute(game.language, inst, inst, *trigger.code, result)) {
                    RuntimeError(game.language, "ERROR in trigger " + trigger.name + " \r" + game.language.recordedMessage, false);
                    ClearRecordedError(game.language);
                    continue;
                }
                if (!result.IsString() && result.real >= 0.5) PerformEvent(game, inst, inst, kEventTrigger, t);
            }
        }
    }
}

// ---------------------------------------------------------------------------------------

namespace {

void FnEventPerform(RGame& g, CInstance* self, CInstance* other, int32_t, RValue&, RValue* args) {
    PerformEvent(g, self, other, RoundToInt(args[0].real), RoundToInt(args[1].real));
}
void FnEventPerformObject(RGame& g, CInstance* self, CInstance* other, int32_t, RValue&, RValue* args) {
    PerformEventOfObject(g, self, other, RoundToInt(args[0].real), RoundToInt(args[1].real), RoundToInt(args[2].real));
}
void FnEventUser(RGame& g, CInstance* self, CInstance* other, int32_t, RValue&, RValue* args) {
    PerformEvent(g, self, other, kEventOther, RoundToInt(args[0].real) + 10);
}
void FnEventInherited(RGame& g, CInstance* self, CInstance* other, int32_t, RValue&, RValue*) {
    const CObject* defining = g.resources.ObjectList().Get(g.language.eventObject);
    if (g.language.eventType == kTimelineEventType || !defining || !g.resources.ObjectList().Get(defining->parent)) return;
    PerformEventOfObject(g, self, other, defining->parent, g.language.eventType, g.language.eventNumber);
}

}  // namespace

namespace {

const RFunctionDefinition<RGame> kFunctions[] = {
    {"event_perform", Fn<FnEventPerform>, 2},
    {"event_perform_object", Fn<FnEventPerformObject>, 3},
    {"event_user", Fn<FnEventUser>, 1},
    {"event_inherited", Fn<FnEventInherited>, 0},
    {"action_inherited", Fn<FnEventInherited>, 0},
};

}  // namespace

void RegisterEventFunctions(RLanguage& language, RGame& game) {
    RegisterFunctions(language.functions, game, kFunctions);
}
