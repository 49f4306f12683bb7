#include "run/Function_Interaction.h"

#include <string>
#include <vector>

#include "code/Code_Error.h"
#include "code/Code_Function.h"
#include "code/Variable_Main.h"
#include "run/Event_Main.h"
#include "run/Instance_Class.h"
#include "run/Instance_Main.h"
#include "run/Run_Global.h"
#include "run/Run_Main.h"

namespace {

constexpr int32_t kFirstInstanceId = 100000;

// The first candidate of `obj` (-3 all, an instance id, or an object and its
// descendants), not marked for removal, for which `f` holds; null when none does. The
// list is walked by position, so instances created by `f` are visited too.
template <class F>
CInstance* FirstCandidate(RGame& g, int32_t obj, F&& f) {
    if (obj >= kFirstInstanceId) {
        CInstance* inst = FindInstance(g, obj);
        return inst && f(inst) ? inst : nullptr;
    }
    const std::vector<CInstance*>* list = nullptr;
    if (obj == kAll) list = &g.instances;
    else if (obj >= 0 && obj < static_cast<int32_t>(g.instancesByObject.size())) list = &g.instancesByObject[obj];
    if (!list) return nullptr;
    for (size_t k = 0; k < list->size(); ++k) {
        CInstance* inst = (*list)[k];
        if (!inst->marked && f(inst)) return inst;
    }
    return nullptr;
}

// Whether an instance of the active or deactivated list is chosen by `obj` of the
// (de)activation functions: -1 self, -2 other, -3 all, an object and its descendants, or
// an instance id.
bool Chosen(const RGame& g, const CInstance* inst, CInstance* self, CInstance* other, int32_t obj) {
    switch (obj) {
        case kSelf: return inst == self;
        case kOther: return inst == other;
        case kAll: return true;
        default: break;
    }
    if (obj >= kFirstInstanceId) return inst->id == obj;
    return obj >= 0 && (inst->objectIndex == obj || g.ObjectList().IsAncestor(obj, inst->objectIndex));
}

// Outside the region (left, top, width, height): by the bounding box when the instance
// has a sprite or mask, else by its position.
bool OutsideRegion(const RGame& g, const CInstance* i, double left, double top, double width, double height) {
    const bool hasMask = i->maskIndex >= 0 ? ResourceExists(g, kSprites, i->maskIndex)
                                           : ResourceExists(g, kSprites, i->spriteIndex);
    if (hasMask)
        return i->bboxRight < left || i->bboxLeft > left + width || i->bboxBottom < top || i->bboxTop > top + height;
    return i->x < left || i->x > left + width || i->y < top || i->y > top + height;
}

template <class F>
void Deactivate(RGame& g, CInstance* self, bool notMe, F&& chosen) {
    for (CInstance* inst : g.instances)
        if (chosen(inst)) inst->deactivateMark = true;
    if (notMe && self) self->deactivateMark = false;
    ApplyActivation(g);
}

template <class F>
void Activate(RGame& g, F&& chosen) {
    for (CInstance* inst : g.deactivated)
        if (chosen(inst)) inst->deactivateMark = false;
    ApplyActivation(g);
}

bool Truth(const RValue& v) { return v.real >= 0.5; }

// --- instances -------------------------------------------------------------------------

void FnInstanceCreate(RGame& g, CInstance*, CInstance*, int32_t, RValue& r, RValue* args) {
    if (CInstance* inst = CreateInstance(g, RoundToInt(args[2].real), args[0].real, args[1].real))
        r.SetReal(inst->id);
}
void FnInstanceDestroy(RGame& g, CInstance* self, CInstance*, int32_t, RValue&, RValue*) { DestroyInstance(g, self); }
void FnInstanceChange(RGame& g, CInstance* self, CInstance*, int32_t, RValue&, RValue* args) {
    ChangeInstance(g, self, RoundToInt(args[0].real), Truth(args[1]));
}
void FnInstanceCopy(RGame& g, CInstance* self, CInstance*, int32_t, RValue& r, RValue* args) {
    if (CInstance* inst = CopyInstance(g, self, Truth(args[0]))) r.SetReal(inst->id);
}
void FnInstanceSprite(RGame& g, CInstance* self, CInstance*, int32_t, RValue&, RValue* args) {
    SetInstanceSprite(g, self, RoundToInt(args[0].real));
}
void FnInstanceNumber(RGame& g, CInstance*, CInstance*, int32_t, RValue& r, RValue* args) {
    r.SetReal(CountInstances(g, RoundToInt(args[0].real)));
}
void FnInstanceFind(RGame& g, CInstance*, CInstance*, int32_t, RValue& r, RValue* args) {
    CInstance* inst = FindNthInstance(g, RoundToInt(args[0].real), RoundToInt(args[1].real));
    r.SetReal(inst ? inst->id : kNoone);
}
void FnInstanceExists(RGame& g, CInstance*, CInstance*, int32_t, RValue& r, RValue* args) {
    r.SetReal(FirstCandidate(g, RoundToInt(args[0].real), [](CInstance*) { return true; }) ? 1 : 0);
}

void FnDeactivateAll(RGame& g, CInstance* self, CInstance*, int32_t, RValue&, RValue* args) {
    Deactivate(g, self, Truth(args[0]), [](CInstance*) { return true; });
}
void FnDeactivateObject(RGame& g, CInstance* self, CInstance* other, int32_t, RValue&, RValue* args) {
    const int32_t obj = RoundToInt(args[0].real);
    Deactivate(g, self, false, [&](CInstance* i) { return Chosen(g, i, self, other, obj); });
}
void FnDeactivateRegion(RGame& g, CInstance* self, CInstance*, int32_t, RValue&, RValue* args) {
    const bool inside = Truth(args[4]);
    Deactivate(g, self, Truth(args[5]), [&](CInstance* i) {
        return OutsideRegion(g, i, args[0].real, args[1].real, args[2].real, args[3].real) != inside;
    });
}
void FnActivateAll(RGame& g, CInstance*, CInstance*, int32_t, RValue&, RValue*) {
    Activate(g, [](CInstance*) { return true; });
}
void FnActivateObject(RGame& g, CInstance* self, CInstance* other, int32_t, RValue&, RValue* args) {
    const int32_t obj = RoundToInt(args[0].real);
    Activate(g, [&](CInstance* i) { return Chosen(g, i, self, other, obj); });
}
void FnActivateRegion(RGame& g, CInstance*, CInstance*, int32_t, RValue&, RValue* args) {
    const bool inside = Truth(args[4]);
    Activate(g, [&](CInstance* i) {
        return OutsideRegion(g, i, args[0].real, args[1].real, args[2].real, args[3].real) != inside;
    });
}

// --- rooms and the game ----------------------------------------------------------------

void FnGameEnd(RGame& g, CInstance*, CInstance*, int32_t, RValue&, RValue*) { g.roomChangeRequest = kRequestEnd; }
void FnGameRestart(RGame& g, CInstance*, CInstance*, int32_t, RValue&, RValue*) {
    g.roomChangeRequest = kRequestRestart;
}
void FnRoomGoto(RGame& g, CInstance*, CInstance*, int32_t, RValue&, RValue* args) { GotoRoom(g, RoundToInt(args[0].real)); }
void FnRoomRestart(RGame& g, CInstance*, CInstance*, int32_t, RValue&, RValue*) { GotoRoom(g, g.room); }
void FnRoomGotoNext(RGame& g, CInstance*, CInstance*, int32_t, RValue&, RValue*) {
    if (g.room == RoomLast(g.roomOrder)) {
        RuntimeError(g, "Moving to next room after the last room.", true);
        g.roomChangeRequest = kRequestFatalEnd;
        return;
    }
    GotoRoom(g, RoomNext(g.roomOrder, g.room));
}
void FnRoomGotoPrevious(RGame& g, CInstance*, CInstance*, int32_t, RValue&, RValue*) {
    if (g.room == RoomFirst(g.roomOrder)) {
        RuntimeError(g, "Moving to previous room before the first room.", true);
        g.roomChangeRequest = kRequestFatalEnd;
        return;
    }
    GotoRoom(g, RoomPrevious(g.roomOrder, g.room));
}
void FnRoomNext(RGame& g, CInstance*, CInstance*, int32_t, RValue& r, RValue* args) {
    r.SetReal(RoomNext(g.roomOrder, RoundToInt(args[0].real)));
}
void FnRoomPrevious(RGame& g, CInstance*, CInstance*, int32_t, RValue& r, RValue* args) {
    r.SetReal(RoomPrevious(g.roomOrder, RoundToInt(args[0].real)));
}

}  // namespace

CInstance* CreateInstance(RGame& game, int32_t object, double x, double y) {
    if (!game.ObjectList().Get(object)) {
        RuntimeError(game, "Creating instance for non-existing object: " + std::to_string(object), false);
        return nullptr;
    }
    CInstance* inst = AddInstance(game, object, x, y);
    PerformEvent(game, inst, inst, kEventCreate, 0);
    return inst;
}

void DestroyInstance(RGame& game, CInstance* self) {
    if (!self) return;
    PerformEvent(game, self, self, kEventDestroy, 0);
    self->marked = true;
}

void ChangeInstance(RGame& game, CInstance* self, int32_t object, bool perform) {
    if (!game.ObjectList().Get(object)) {
        RuntimeError(game, "Asking to change into non-existing object: " + std::to_string(object), false);
        return;
    }
    if (!self || self->marked) return;
    if (perform) PerformEvent(game, self, self, kEventDestroy, 0);
    CInstance* inst = AddInstance(game, object, self->x, self->y);
    inst->Assign(*self);
    inst->SetObject(game, object);
    self->marked = true;
    if (perform) PerformEvent(game, inst, inst, kEventCreate, 0);
}

CInstance* CopyInstance(RGame& game, CInstance* self, bool perform) {
    if (!self || self->marked) return nullptr;
    CInstance* inst = AddInstance(game, self->objectIndex, self->x, self->y);
    const int32_t id = inst->id;
    inst->Assign(*self);
    inst->id = id;
    if (perform) PerformEvent(game, inst, inst, kEventCreate, 0);
    return inst;
}

void SetInstanceSprite(RGame& game, CInstance* self, int32_t sprite) {
    if (!ResourceExists(game, kSprites, sprite) || sprite >= static_cast<int32_t>(game.sprites.size())) {
        RuntimeError(game, "Setting instance to non-existing sprite: " + std::to_string(sprite), false);
        return;
    }
    if (self) self->SetSprite(game, sprite);
}

int32_t CountInstances(RGame& game, int32_t obj) {
    int32_t n = 0;
    FirstCandidate(game, obj, [&](CInstance*) { return ++n, false; });
    return n;
}

CInstance* FindNthInstance(RGame& game, int32_t obj, int32_t n) {
    if (n < 0) return nullptr;
    return FirstCandidate(game, obj, [&](CInstance*) { return n-- == 0; });
}

namespace {

// `f()` with self moved to (x, y); self is put back afterwards.
template <class F>
auto AtPosition(RGame& game, CInstance* self, double x, double y, F&& f) {
    const double ox = self->x, oy = self->y;
    self->SetPosition(game, x, y);
    auto result = f();
    self->SetPosition(game, ox, oy);
    return result;
}

// The first instance of the room (list order) that meets self at (x, y) and passes `f`.
template <class F>
CInstance* FirstMet(RGame& game, CInstance* self, double x, double y, F&& pass) {
    return AtPosition(game, self, x, y, [&] {
        return FirstCandidate(game, kAll, [&](CInstance* i) { return pass(i) && self->InstanceTest(game, *i, true); });
    });
}

}  // namespace

bool PlaceFree(RGame& game, CInstance* self, double x, double y) {
    return !self || !FirstMet(game, self, x, y, [](CInstance* i) { return i->solid; });
}

bool PlaceEmpty(RGame& game, CInstance* self, double x, double y) {
    return !self || !FirstMet(game, self, x, y, [](CInstance*) { return true; });
}

CInstance* InstancePlace(RGame& game, CInstance* self, double x, double y, int32_t obj) {
    if (!self) return nullptr;
    return AtPosition(game, self, x, y, [&] {
        return FirstCandidate(game, obj, [&](CInstance* i) { return self->InstanceTest(game, *i, true); });
    });
}

void GotoRoom(RGame& g, int32_t room) {
    if (ResourceExists(g, kRooms, room) && room < static_cast<int32_t>(g.rooms.size())) {
        g.roomChangeRequest = room;
        return;
    }
    RuntimeError(g, "Unexisting room number: " + std::to_string(room), true);
    g.roomChangeRequest = kRequestFatalEnd;
}

void RegisterInteractionFunctions() {
    RegisterFunction("instance_create", FnInstanceCreate, 3);
    RegisterFunction("instance_destroy", FnInstanceDestroy, 0);
    RegisterFunction("instance_change", FnInstanceChange, 2);
    RegisterFunction("instance_copy", FnInstanceCopy, 1);
    RegisterFunction("instance_sprite", FnInstanceSprite, 1);
    RegisterFunction("instance_number", FnInstanceNumber, 1);
    RegisterFunction("instance_find", FnInstanceFind, 2);
    RegisterFunction("instance_exists", FnInstanceExists, 1);
    RegisterFunction("instance_deactivate_all", FnDeactivateAll, 1);
    RegisterFunction("instance_deactivate_object", FnDeactivateObject, 1);
    RegisterFunction("instance_deactivate_region", FnDeactivateRegion, 6);
    RegisterFunction("instance_activate_all", FnActivateAll, 0);
    RegisterFunction("instance_activate_object", FnActivateObject, 1);
    RegisterFunction("instance_activate_region", FnActivateRegion, 5);
    RegisterFunction("game_end", FnGameEnd, 0);
    RegisterFunction("game_restart", FnGameRestart, 0);
    RegisterFunction("room_goto", FnRoomGoto, 1);
    RegisterFunction("room_restart", FnRoomRestart, 0);
    RegisterFunction("room_goto_next", FnRoomGotoNext, 0);
    RegisterFunction("room_goto_previous", FnRoomGotoPrevious, 0);
    RegisterFunction("room_next", FnRoomNext, 1);
    RegisterFunction("room_previous", FnRoomPrevious, 1);
}
