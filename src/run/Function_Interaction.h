// Built-in functions on the room's instances: creating, changing, copying, destroying,
// counting and finding them, (de)activation; collision queries and the motions that resolve
// them; and the room and game requests.
#pragma once

struct RRun;
struct RLanguage;

#include <cstdint>
#include <vector>

#include "code/Instance_Class.h"
#include "code/Variable_Main.h"
#include "run/Run_Context.h"

// The first candidate of `obj` (-3 all, an instance id, or an object and its
// descendants), not marked for removal, for which `f` holds; null when none does. The
// list is walked by position, so instances created by `f` are visited too.
template <class F>
CInstance* FirstCandidate(RRun& g, int32_t obj, F&& f) {
    if (obj >= kFirstUserVariable) {
        CInstance* inst = FindInstance(g.language, obj);
        return inst && f(inst) ? inst : nullptr;
    }
    const std::vector<CInstance*>* list = nullptr;
    if (obj == kAll) list = &g.world.instances;
    else if (obj >= 0 && obj < static_cast<int32_t>(g.world.instancesByObject.size())) list = &g.world.instancesByObject[obj];
    if (!list) return nullptr;
    for (size_t k = 0; k < list->size(); ++k) {
        CInstance* inst = (*list)[k];
        if (!inst->marked && f(inst)) return inst;
    }
    return nullptr;
}

// instance_create: a new instance and its Create event; null (after the error) when the
// object does not exist.
CInstance* CreateInstance(RRun& run, int32_t object, double x, double y);
// instance_destroy of `self`: its Destroy event, then the removal mark.
void DestroyInstance(RRun& run, CInstance* self);
// instance_change: `self` becomes an instance of `object`, keeping its id and variables.
void ChangeInstance(RRun& run, CInstance* self, int32_t object, bool perform);
// instance_copy: a copy of `self` with a new id; returns it.
CInstance* CopyInstance(RRun& run, CInstance* self, bool perform);
// instance_sprite and the sprite action: reports a sprite that does not exist.
void SetInstanceSprite(RRun& run, CInstance* self, int32_t sprite);
// instance_number: the candidates of `obj` (-3 all, an id, or an object and its
// descendants) not marked for removal.
int32_t CountInstances(RRun& run, int32_t obj);
// The n-th such candidate (from 0), or null.
CInstance* FindNthInstance(RRun& run, int32_t obj, int32_t n);

// Collision queries with `self` moved to (x, y) and put back afterwards (precise tests):
// no solid instance met, no instance met, and the first candidate of `obj` met (null when
// none).
bool PlaceFree(RRun& run, CInstance* self, double x, double y);
bool PlaceEmpty(RRun& run, CInstance* self, double x, double y);
CInstance* InstancePlace(RRun& run, CInstance* self, double x, double y, int32_t obj);
// The first candidate of `obj` whose mask holds the point (x, y), or null.
CInstance* InstancePosition(RRun& run, double x, double y, int32_t obj);
// position_destroy and position_change: every instance whose mask holds the point is
// destroyed or changed into `object`.
void PositionDestroy(RRun& run, double x, double y);
void PositionChange(RRun& run, double x, double y, int32_t object, bool perform);

// Motion of `self`. `all` tests against every instance (place_empty), otherwise against
// solid ones (place_free).
//
// move_contact_solid / _all: up to Round(maxdist) one-pixel steps (1000 when maxdist is not
// above 0) in direction `dir`, stopping before the first step that would meet something;
// nothing when the instance already meets something.
void MoveContact(RRun& run, CInstance& self, double dir, double maxdist, bool all);
// move_outside_solid / _all: while it meets something, up to as many steps as above.
void MoveOutside(RRun& run, CInstance& self, double dir, double maxdist, bool all);
// move_contact (dir): contact against solid instances when free, else out of them.
void MoveContactOrOutside(RRun& run, CInstance& self, double dir);
// move_bounce_solid / _all: back to the previous position when stuck, then a new direction
// found by trying directions 10 degrees apart (precise) or by reversing the speed
// components that would meet something.
void MoveBounce(RRun& run, CInstance& self, bool precise, bool all);
// move_snap: each coordinate to the nearest multiple of its snap (snaps not above 0 leave
// it).
void MoveSnap(RRun& run, CInstance& self, double hsnap, double vsnap);
// place_snapped: each coordinate within 0.001 of a multiple of its snap.
bool PlaceSnapped(const CInstance& self, double hsnap, double vsnap);
// move_wrap: out by more than `margin` on one side of the room, in again on the other.
void MoveWrap(RRun& run, CInstance& self, bool hor, bool vert, double margin);
// move_random and the move-random action: a free random position inside the room, its
// coordinates floored to their snaps (at least 1); stays when 100 tries find none.
void MoveRandom(RRun& run, CInstance& self, double hsnap, double vsnap);
// move_towards_point: the motion aims at (x, y) with speed `speed`.
void MoveTowardsPoint(CInstance& self, double x, double y, double speed);

// room_goto: requests the room, or reports a room that does not exist (fatal).
void GotoRoom(RRun& run, int32_t room);
// room_goto_next / room_goto_previous: the neighbour in the room order; a fatal error past
// either end.
void GotoNextRoom(RRun& run);
void GotoPreviousRoom(RRun& run);

void RegisterInteractionFunctions(RLanguage& language, RRun& run);
