/*
 * Implements the built-in functions that create, change, copy, destroy, count and find instances,
 * (de)activate them, answer collision queries, move an instance and request room changes, then
 * registers them through one table. Most queries walk candidates through FirstCandidate with a
 * predicate lambda: returning false keeps walking (counting, gathering, nearest), and returning
 * true stops at that instance. Tests at another spot move self temporarily with SetPosition and
 * restore it afterwards. Room and game functions only record a request in world.roomChangeRequest
 * rather than switching rooms here. Each FN reads its arguments from `a` by position and writes
 * its result into `r`.
 */
#include "run/Function_Interaction.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "code/Code_Error.h"
#include "code/Code_Function.h"
#include "code/Instance_Class.h"
#include "code/Variable_Main.h"
#include "run/Event_Main.h"
#include "run/Instance_Main.h"
#include "run/Instance_Shape.h"
#include "run/Run_Context.h"
#include "run/Run_Main.h"

namespace {


// Whether an instance of the active or deactivated list is chosen by `obj` of the
// (de)activation functions: -1 self, -2 other, -3 all, an object and its descendants, or
// an instance id.
bool Chosen(const RRun& g, const CInstance* inst, CInstance* self, CInstance* other, int32_t obj) {
    // The special selectors are checked first. kSelf and kOther compare by pointer.
    switch (obj) {
        case kSelf: return inst == self;
        case kOther: return inst == other;
        case kAll: return true;
        default: break;
    }
    // Values at or above kFirstUserVariable are taken as instance ids, checked before the object
    // range.
    if (obj >= kFirstUserVariable) return inst->id == obj;
    // A non-negative value is an object index: the instance matches its own object or one that has
    // obj as an ancestor. Any other negative value chooses nothing.
    return obj >= 0 && (inst->objectIndex == obj || g.resources.ObjectList().IsAncestor(obj, inst->objectIndex));
}

// Whether the instance has a sprite or mask, and so a bounding box of its own.
bool HasBox(const RRun& g, const CInstance* i) {
    // A non-negative maskIndex takes precedence over the sprite, and only that one index is
    // checked for existence.
    return ResourceExists(g.resources, kSprites, i->maskIndex >= 0 ? i->maskIndex : i->spriteIndex);
}

// Outside the region (left, top, width, height): by the bounding box when the instance
// has a sprite or mask, else by its position.
bool OutsideRegion(const RRun& g, const CInstance* i, double left, double top, double width, double height) {
    // The box is outside only when it lies wholly beyond one edge, so a box touching or straddling
    // the region counts as inside. For example, with left 0 and width 100, bboxLeft 100 is not
    // outside but 101 is.
    if (HasBox(g, i))
        return i->bboxRight < left || i->bboxLeft > left + width || i->bboxBottom < top || i->bboxTop > top + height;
    // Without a box, the point (x, y) is compared with inclusive edges.
    return i->x < left || i->x > left + width || i->y < top || i->y > top + height;
}

// Marks every chosen active instance, then calls ApplyActivation once, after all marks are set.
template <class F>
void Deactivate(RRun& g, CInstance* self, bool notMe, F&& chosen) {
    for (CInstance* inst : g.world.instances)
        if (chosen(inst)) inst->deactivateMark = true;
    // With notMe, self's mark is cleared after the loop, so self stays active even when the
    // predicate chose it.
    if (notMe && self) self->deactivateMark = false;
    ApplyActivation(g);
}

// Only world.deactivated is walked, so active instances keep their marks; ApplyActivation runs
// once after the loop.
template <class F>
void Activate(RRun& g, F&& chosen) {
    for (CInstance* inst : g.world.deactivated)
        if (chosen(inst)) inst->deactivateMark = false;
    ApplyActivation(g);
}

}  // namespace

// The object is checked before anything is added, so an unknown index adds no instance. The error
// is non-fatal and the caller gets null.
CInstance* CreateInstance(RRun& run, int32_t object, double x, double y) {
    if (!run.resources.ObjectList().Get(object)) {
        RuntimeError(run.language, "Creating instance for non-existing object: " + std::to_string(object), false);
        return nullptr;
    }
    // The Create event runs with the new instance as both self and other, after AddInstance has
    // placed it.
    CInstance* inst = AddInstance(run, object, x, y);
    PerformEvent(run, inst, inst, kEventCreate, 0);
    return inst;
}

// A null self does nothing. The Destroy event runs while the instance is still unmarked, and the
// mark then hides it from FirstCandidate.
void DestroyInstance(RRun& run, CInstance* self) {
    if (!self) return;
    PerformEvent(run, self, self, kEventDestroy, 0);
    self->marked = true;
}

// The object is validated before self, so a bad object is reported even when self is null or
// already marked.
void ChangeInstance(RRun& run, CInstance* self, int32_t object, bool perform) {
    if (!run.resources.ObjectList().Get(object)) {
        RuntimeError(run.language, "Asking to change into non-existing object: " + std::to_string(object), false);
        return;
    }
    if (!self || self->marked) return;
    // With perform, Destroy runs on the old instance before the replacement exists.
    if (perform) PerformEvent(run, self, self, kEventDestroy, 0);
    // The replacement starts at self's position. SetObject comes after Assign, so the object set
    // last is `object`.
    CInstance* inst = AddInstance(run, object, self->x, self->y);
    inst->Assign(*self);
    SetObject(run, *inst, object);
    // The old instance is marked before Create runs for the new one, so FirstCandidate calls made
    // from that Create event skip it.
    self->marked = true;
    if (perform) PerformEvent(run, inst, inst, kEventCreate, 0);
}

// Self is kept. The id that AddInstance gave is saved before Assign and restored after it, so the
// copy keeps its own id.
CInstance* CopyInstance(RRun& run, CInstance* self, bool perform) {
    if (!self || self->marked) return nullptr;
    CInstance* inst = AddInstance(run, self->objectIndex, self->x, self->y);
    const int32_t id = inst->id;
    inst->Assign(*self);
    inst->id = id;
    if (perform) PerformEvent(run, inst, inst, kEventCreate, 0);
    return inst;
}

// The index must pass ResourceExists and fall inside resources.sprites; otherwise the error is
// reported and nothing changes. A null self with a valid sprite does nothing.
void SetInstanceSprite(RRun& run, CInstance* self, int32_t sprite) {
    if (!ResourceExists(run.resources, kSprites, sprite) || sprite >= static_cast<int32_t>(run.resources.sprites.size())) {
        RuntimeError(run.language, "Setting instance to non-existing sprite: " + std::to_string(sprite), false);
        return;
    }
    if (self) SetSprite(run, *self, sprite);
}

// The predicate counts and returns false, so every unmarked candidate is visited. For example,
// three instances of obj with one marked gives 2.
int32_t CountInstances(RRun& run, int32_t obj) {
    int32_t n = 0;
    FirstCandidate(run, obj, [&](CInstance*) { return ++n, false; });
    return n;
}

// n counts down once per candidate. With n = 1, the first candidate sees 1 (false, n becomes 0)
// and the second sees 0 and is returned. Negative n is refused before any walk.
CInstance* FindNthInstance(RRun& run, int32_t obj, int32_t n) {
    if (n < 0) return nullptr;
    return FirstCandidate(run, obj, [&](CInstance*) { return n-- == 0; });
}

namespace {

// `f()` with self moved to (x, y); self is put back afterwards.
template <class F>
auto AtPosition(RRun& run, CInstance* self, double x, double y, F&& f) {
    // The result is taken before the restore, so f sees self only at (x, y).
    const double ox = self->x, oy = self->y;
    SetPosition(run, *self, x, y);
    auto result = f();
    SetPosition(run, *self, ox, oy);
    return result;
}

// The first instance of the room (list order) that meets self at (x, y) and passes `f`.
template <class F>
CInstance* FirstMet(RRun& run, CInstance* self, double x, double y, F&& pass) {
    // All unmarked instances are candidates. Because of &&, the cheap `pass` filter runs before
    // InstanceTest, which is called with precise true.
    return AtPosition(run, self, x, y, [&] {
        return FirstCandidate(run, kAll, [&](CInstance* i) { return pass(i) && InstanceTest(run, *self, *i, true); });
    });
}

}  // namespace

// A null self counts as free. Otherwise the place is free when FirstMet finds no solid instance
// there.
bool PlaceFree(RRun& run, CInstance* self, double x, double y) {
    return !self || !FirstMet(run, self, x, y, [](CInstance* i) { return i->solid; });
}

// Same as PlaceFree, except that any instance blocks.
bool PlaceEmpty(RRun& run, CInstance* self, double x, double y) {
    return !self || !FirstMet(run, self, x, y, [](CInstance*) { return true; });
}

// Like FirstMet, but candidates come from obj and there is no filter. A null self gives null.
CInstance* InstancePlace(RRun& run, CInstance* self, double x, double y, int32_t obj) {
    if (!self) return nullptr;
    return AtPosition(run, self, x, y, [&] {
        return FirstCandidate(run, obj, [&](CInstance* i) { return InstanceTest(run, *self, *i, true); });
    });
}

// Nothing moves here: each candidate is tested against the point with precise true.
CInstance* InstancePosition(RRun& run, double x, double y, int32_t obj) {
    return FirstCandidate(run, obj, [&](CInstance* i) { return PointTest(run, *i, true, x, y); });
}

namespace {

// Every instance whose mask holds the point, gathered before `act` runs on each, so the
// instances that the events create or change are not visited; those destroyed meanwhile
// are skipped.
template <class F>
void EachAtPosition(RRun& run, double x, double y, F&& act) {
    std::vector<CInstance*> found;
    FirstCandidate(run, kAll, [&](CInstance* i) {
        if (PointTest(run, *i, true, x, y)) found.push_back(i);
        return false;
    });
    // marked is checked again at act time because an earlier act, such as a Destroy event, may
    // have marked an instance found later.
    for (CInstance* i : found)
        if (!i->marked) act(i);
}

constexpr double kPi = 3.14159265358979323846;

// cos and sin of degrees, exactly 0 at the multiples of 90 so that straight moves keep
// whole coordinates.
double CosDeg(double d) {
    // For d = 90, cos gives about 6e-17, below 1e-12, so it becomes 0 and a move straight up
    // changes only y.
    const double v = std::cos(d * kPi / 180);
    return std::fabs(v) < 1e-12 ? 0 : v;
}
double SinDeg(double d) {
    const double v = std::sin(d * kPi / 180);
    return std::fabs(v) < 1e-12 ? 0 : v;
}

// `all` picks the blocking rule: PlaceEmpty (any instance) or PlaceFree (solid only).
bool FreeAt(RRun& run, CInstance& self, double x, double y, bool all) {
    return all ? PlaceEmpty(run, &self, x, y) : PlaceFree(run, &self, x, y);
}

// The number of one-pixel steps of the contact and outside motions.
int64_t StepCount(double maxdist) { return maxdist > 0 ? RoundToInt64(maxdist) : 1000; }

struct RSize {
    double w, h;
};
// Without a current room the size is 0 by 0, which MoveWrap and MoveRandom then use as their
// bounds.
RSize RoomSize(RRun& run) {
    const CRoom* room = CurrentRoom(run.world);
    return room ? RSize{double(room->width), double(room->height)} : RSize{0, 0};
}

}  // namespace

// Each gathered instance goes through DestroyInstance, so each gets its Destroy event.
void PositionDestroy(RRun& run, double x, double y) {
    EachAtPosition(run, x, y, [&](CInstance* i) { DestroyInstance(run, i); });
}

// ChangeInstance validates object for every found instance, so a bad object is reported once per
// instance at the point, and not at all when none is there.
void PositionChange(RRun& run, double x, double y, int32_t object, bool perform) {
    EachAtPosition(run, x, y, [&](CInstance* i) { ChangeInstance(run, i, object, perform); });
}

// When already blocked at the start, nothing moves. y is negated, so 90 degrees moves toward
// smaller y. Each spot is tested before stepping, so the instance stops just short of the
// obstacle; maxdist 3.4 rounds to 3 steps.
void MoveContact(RRun& run, CInstance& self, double dir, double maxdist, bool all) {
    if (!FreeAt(run, self, self.x, self.y, all)) return;
    const double dx = CosDeg(dir), dy = -SinDeg(dir);
    for (int64_t n = StepCount(maxdist); n > 0 && FreeAt(run, self, self.x + dx, self.y + dy, all); --n)
        SetPosition(run, self, self.x + dx, self.y + dy);
}

// There is no start check: the loop condition stops at once when the current spot is free, so a
// free instance does not move. Each step moves first and is tested at the next pass.
void MoveOutside(RRun& run, CInstance& self, double dir, double maxdist, bool all) {
    const double dx = CosDeg(dir), dy = -SinDeg(dir);
    for (int64_t n = StepCount(maxdist); n > 0 && !FreeAt(run, self, self.x, self.y, all); --n)
        SetPosition(run, self, self.x + dx, self.y + dy);
}

// Uses only the solid rule, and maxdist -1 makes StepCount give 1000 steps.
void MoveContactOrOutside(RRun& run, CInstance& self, double dir) {
    if (PlaceFree(run, &self, self.x, self.y)) MoveContact(run, self, dir, -1, false);
    else MoveOutside(run, self, dir, -1, false);
}

// When stuck at the current position, it returns to xprevious/yprevious, which counts as a hit.
void MoveBounce(RRun& run, CInstance& self, bool precise, bool all) {
    bool hit = false;
    if (!FreeAt(run, self, self.x, self.y, all)) {
        SetPosition(run, self, self.xprevious, self.yprevious);
        hit = true;
    }
    if (precise) {
        // The nearest free direction on each side of the current one, 10 degrees apart; the
        // new direction mirrors the current one about their middle.
        const double b = 10.0 * RoundToInt64(self.direction / 10);
        // A direction is free when one speed-length step along it from the current position is
        // free.
        auto freeTowards = [&](double d) {
            return FreeAt(run, self, self.x + CosDeg(d) * self.speed, self.y - SinDeg(d) * self.speed, all);
        };
        // Walks from b by `step` for at most 35 tries, and each blocked try sets hit. It returns
        // the first free direction, or b + 35 * step when none is free; b itself is never tested.
        auto nearestFree = [&](double step) {
            double d = b;
            for (int k = 0; k < 35; ++k) {
                d += step;
                if (freeTowards(d)) break;
                hit = true;
            }
            return d;
        };
        // For example, b = 50 with 40 and 60 blocked and 30 and 70 free gives d1 = 30 and d2 = 70,
        // so the new direction is 30 + 70 + 180 - 50 = 230.
        const double d1 = nearestFree(-10), d2 = nearestFree(10);
        // The direction changes only when a try was blocked or the start was stuck. The precise
        // path returns before the component rule.
        if (hit) self.SetDirection(d1 + d2 + 180 - b);
        return;
    }
    // Component rule: h tests a horizontal-only move, v a vertical-only move, and d the diagonal
    // one.
    const double hs = self.hspeed, vs = self.vspeed;
    const bool h = !FreeAt(run, self, self.x + hs, self.y, all);
    const bool v = !FreeAt(run, self, self.x, self.y + vs, all);
    const bool d = !FreeAt(run, self, self.x + hs, self.y + vs, all);
    // Both blocked, or only the diagonal blocked (a corner), reverses both components; otherwise
    // only the blocked one flips. For example, hspeed 3 and vspeed 2 with only h blocked gives -3
    // and 2.
    if ((h && v) || (!h && !v && d)) {
        self.SetHspeed(-hs);
        self.SetVspeed(-vs);
    } else if (h) {
        self.SetHspeed(-hs);
    } else if (v) {
        self.SetVspeed(-vs);
    }
}

void MoveSnap(RRun& run, CInstance& self, double hsnap, double vsnap) {
    // Rounds to the nearest multiple: x 37 with hsnap 16 gives 16 * round(2.3125) = 32.
    auto snap = [](double v, double s) { return s > 0 ? s * RoundToInt64(v / s) : v; };
    SetPosition(run, self, snap(self.x, hsnap), snap(self.y, vsnap));
}

bool PlaceSnapped(const CInstance& self, double hsnap, double vsnap) {
    // Snaps not above 0 count as aligned.
    auto aligned = [](double v, double s) { return s <= 0 || std::fabs(v - s * std::round(v / s)) < 0.001; };
    return aligned(self.x, hsnap) && aligned(self.y, vsnap);
}

// Wraps at most once per call. Below -margin adds size + 2 * margin, and above size + margin
// subtracts it. For example, width 640 with margin 0 turns x = -5 into 635.
void MoveWrap(RRun& run, CInstance& self, bool hor, bool vert, double margin) {
    const RSize room = RoomSize(run);
    auto wrap = [&](double v, double size) {
        if (v < -margin) v += size + 2 * margin;
        if (v > size + margin) v -= size + 2 * margin;
        return v;
    };
    SetPosition(run, self, hor ? wrap(self.x, room.w) : self.x, vert ? wrap(self.y, room.h) : self.y);
}

void MoveRandom(RRun& run, CInstance& self, double hsnap, double vsnap) {
    const RSize room = RoomSize(run);
    double xmin = 0, xmax = room.w, ymin = 0, ymax = room.h;
    // Without a box, the range is the room itself.
    if (HasBox(run, &self)) {
        // The range that keeps the bounding box inside the room.
        xmin = RoundToInt64(self.x - self.bboxLeft), xmax = RoundToInt64(room.w + self.x - self.bboxRight);
        // For example, room height 480, y 100, bboxTop 90 and bboxBottom 120 give ymin 10 and ymax
        // 460, so the box stays within 0..480.
        ymin = RoundToInt64(self.y - self.bboxTop), ymax = RoundToInt64(room.h + self.y - self.bboxBottom);
    }
    auto draw = [&](double lo, double hi, double snap) {
        // Uniform in lo..hi; a snap of 1 or more floors to its multiple, so 57.3 with snap 16
        // gives 48.
        const double v = lo + RandomReal(run.random) * (hi - lo);
        return snap >= 1 ? std::floor(v / snap) * snap : v;
    };
    // Makes up to 100 draws; the first one free under the solid rule is applied with SetPosition,
    // and otherwise the instance stays.
    for (int k = 0; k < 100; ++k) {
        const double x = draw(xmin, xmax, hsnap);
        const double y = draw(ymin, ymax, vsnap);
        if (PlaceFree(run, &self, x, y)) return SetPosition(run, self, x, y);
    }
}

// The offset to (x, y) sets the motion through both components, and SetSpeed comes last so the
// magnitude is `speed`.
void MoveTowardsPoint(CInstance& self, double x, double y, double speed) {
    self.SetHspeed(x - self.x);
    self.SetVspeed(y - self.y);
    self.SetSpeed(speed);
}

namespace {

// A room request that cannot be met ends the game.
void FatalRoomError(RRun& g, const std::string& message) {
    // The error is fatal (true), and kRequestFatalEnd replaces any request made earlier.
    RuntimeError(g.language, message, true);
    g.world.roomChangeRequest = kRequestFatalEnd;
}

}  // namespace

void GotoRoom(RRun& g, int32_t room) {
    // Both ResourceExists and the size bound must hold before the request is recorded.
    if (ResourceExists(g.resources, kRooms, room) && room < static_cast<int32_t>(g.resources.rooms.size())) g.world.roomChangeRequest = room;
    else FatalRoomError(g, "Unexisting room number: " + std::to_string(room));
}

void GotoNextRoom(RRun& g) {
    // The last room is checked before RoomNext is asked, so moving past the end is fatal.
    if (g.world.room == RoomLast(g.resources.roomOrder)) FatalRoomError(g, "Moving to next room after the last room.");
    else GotoRoom(g, RoomNext(g.resources.roomOrder, g.world.room));
}

void GotoPreviousRoom(RRun& g) {
    // Likewise, the first room is checked before RoomPrevious is asked.
    if (g.world.room == RoomFirst(g.resources.roomOrder)) FatalRoomError(g, "Moving to previous room before the first room.");
    else GotoRoom(g, RoomPrevious(g.resources.roomOrder, g.world.room));
}

// ---------------------------------------------------------------------------------------
// The built-in functions

namespace {

// 0.5 or more is true, so 0.4 is false.
bool Truth(const RValue& v) { return v.real >= 0.5; }
// Index and object arguments are rounded through this.
int32_t Int(const RValue& v) { return RoundToInt(v.real); }
// A null instance yields kNoone.
void SetInstanceResult(RValue& r, const CInstance* inst) { r.SetReal(inst ? inst->id : kNoone); }

// FN gives every built-in the common signature: `a` holds the arguments in call order and `r` the
// result. The int32_t parameter is unnamed.
#define FN(name) void name(RRun& g, CInstance* self, CInstance* other, int32_t, RValue& r, RValue* a)

// --- instances -------------------------------------------------------------------------

FN(F_instance_create) {
    // The arguments are x, y and object; on failure `r` is left as it was.
    if (CInstance* inst = CreateInstance(g, Int(a[2]), a[0].real, a[1].real)) r.SetReal(inst->id);
}
FN(F_instance_destroy) { DestroyInstance(g, self); }
FN(F_instance_change) { ChangeInstance(g, self, Int(a[0]), Truth(a[1])); }
FN(F_instance_copy) {
    // a[0] is perform. A null or marked self leaves `r` unchanged.
    if (CInstance* inst = CopyInstance(g, self, Truth(a[0]))) r.SetReal(inst->id);
}
FN(F_instance_sprite) { SetInstanceSprite(g, self, Int(a[0])); }
FN(F_instance_number) { r.SetReal(CountInstances(g, Int(a[0]))); }
FN(F_instance_find) { SetInstanceResult(r, FindNthInstance(g, Int(a[0]), Int(a[1]))); }
FN(F_instance_exists) {
    // The first candidate stops the walk, so this tests existence among unmarked candidates.
    r.SetReal(FirstCandidate(g, Int(a[0]), [](CInstance*) { return true; }) ? 1 : 0);
}

FN(F_instance_deactivate_all) {
    // a[0] is notme.
    Deactivate(g, self, Truth(a[0]), [](CInstance*) { return true; });
}
FN(F_instance_deactivate_object) {
    const int32_t obj = Int(a[0]);
    Deactivate(g, self, false, [&](CInstance* i) { return Chosen(g, i, self, other, obj); });
}
FN(F_instance_deactivate_region) {
    // a[0..3] give the region, a[4] is inside and a[5] is notme. With inside true, instances not
    // outside the region are chosen; with false, those outside are.
    const bool inside = Truth(a[4]);
    Deactivate(g, self, Truth(a[5]), [&](CInstance* i) {
        return OutsideRegion(g, i, a[0].real, a[1].real, a[2].real, a[3].real) != inside;
    });
}
FN(F_instance_activate_all) {
    Activate(g, [](CInstance*) { return true; });
}
FN(F_instance_activate_object) {
    const int32_t obj = Int(a[0]);
    Activate(g, [&](CInstance* i) { return Chosen(g, i, self, other, obj); });
}
FN(F_instance_activate_region) {
    // The same region selection as deactivation, with no notme argument.
    const bool inside = Truth(a[4]);
    Activate(g, [&](CInstance* i) { return OutsideRegion(g, i, a[0].real, a[1].real, a[2].real, a[3].real) != inside; });
}

// --- collision queries -----------------------------------------------------------------

FN(F_place_free) { r.SetReal(PlaceFree(g, self, a[0].real, a[1].real)); }
FN(F_place_empty) { r.SetReal(PlaceEmpty(g, self, a[0].real, a[1].real)); }
// Only whether InstancePlace found a candidate is returned.
FN(F_place_meeting) { r.SetReal(InstancePlace(g, self, a[0].real, a[1].real, Int(a[2])) != nullptr); }
FN(F_instance_place) { SetInstanceResult(r, InstancePlace(g, self, a[0].real, a[1].real, Int(a[2]))); }
FN(F_instance_position) { SetInstanceResult(r, InstancePosition(g, a[0].real, a[1].real, Int(a[2]))); }
// Uses kAll, so any instance at the point makes it non-empty.
FN(F_position_empty) { r.SetReal(InstancePosition(g, a[0].real, a[1].real, kAll) == nullptr); }
FN(F_position_meeting) { r.SetReal(InstancePosition(g, a[0].real, a[1].real, Int(a[2])) != nullptr); }
FN(F_position_destroy) { PositionDestroy(g, a[0].real, a[1].real); }
FN(F_position_change) { PositionChange(g, a[0].real, a[1].real, Int(a[2]), Truth(a[3])); }

// The shapes of the collision_ functions: a test of one instance against the shape given
// by the leading arguments.
using TShapeTest = bool (*)(const RRun& g, const CInstance& i, bool precise, const RValue* a);
bool PointShape(const RRun& g, const CInstance& i, bool precise, const RValue* a) {
    return PointTest(g, i, precise, a[0].real, a[1].real);
}
bool RectangleShape(const RRun& g, const CInstance& i, bool precise, const RValue* a) {
    return RectangleTest(g, i, precise, a[0].real, a[1].real, a[2].real, a[3].real);
}
bool CircleShape(const RRun& g, const CInstance& i, bool precise, const RValue* a) {
    const double x = a[0].real, y = a[1].real, rad = a[2].real;
    // The circle becomes the ellipse bounded by x ± rad and y ± rad; (10, 20) with rad 5 gives
    // 5,15 to 15,25.
    return EllipseTest(g, i, precise, x - rad, y - rad, x + rad, y + rad);
}
bool EllipseShape(const RRun& g, const CInstance& i, bool precise, const RValue* a) {
    return EllipseTest(g, i, precise, a[0].real, a[1].real, a[2].real, a[3].real);
}
bool LineShape(const RRun& g, const CInstance& i, bool precise, const RValue* a) {
    return LineTest(g, i, precise, a[0].real, a[1].real, a[2].real, a[3].real);
}

// collision_...(shape..., obj, prec, notme): the first candidate whose test holds,
// skipping self when notme is true.
template <TShapeTest Test, int ShapeArguments>
FN(F_Collision) {
    // The object follows the shape arguments, then prec and notme. collision_circle has 3 shape
    // arguments, so obj is a[3], prec a[4] and notme a[5].
    const bool precise = Truth(a[ShapeArguments + 1]), notMe = Truth(a[ShapeArguments + 2]);
    SetInstanceResult(r, FirstCandidate(g, Int(a[ShapeArguments]), [&](CInstance* i) {
                          return !(notMe && i == self) && Test(g, *i, precise, a);
                      }));
}

// instance_nearest and instance_furthest: the candidate whose position is nearest to or
// furthest from (x, y); the first in list order on a tie.
template <bool Furthest>
FN(F_InstanceByDistance) {
    // Squared distances are enough for ordering, and strict comparisons keep the earlier
    // candidate. No candidates leaves best null, giving kNoone.
    CInstance* best = nullptr;
    double bestDistance = 0;
    FirstCandidate(g, Int(a[2]), [&](CInstance* i) {
        const double dx = i->x - a[0].real, dy = i->y - a[1].real, d = dx * dx + dy * dy;
        if (!best || (Furthest ? d > bestDistance : d < bestDistance)) best = i, bestDistance = d;
        return false;
    });
    SetInstanceResult(r, best);
}

// The gap between the pixel spans lo..hi and otherLo..otherHi, 0 when they overlap.
double Gap(double lo, double hi, double otherLo, double otherHi) { return std::max({0.0, lo - otherHi, otherLo - hi}); }

// A null self leaves `r` unchanged. The distance is 0 inside the box; box 0..10 by 0..10 and point
// (13, 14) give gaps 3 and 4, so 5.
FN(F_distance_to_point) {
    if (!self) return;
    const double x = a[0].real, y = a[1].real;
    r.SetReal(std::hypot(Gap(self->bboxLeft, self->bboxRight, x, x), Gap(self->bboxTop, self->bboxBottom, y, y)));
}

FN(F_distance_to_object) {
    // 1000000 is the result when no other candidate exists or self is null. Self is skipped, and
    // overlapping boxes give 0.
    double best = 1000000;
    FirstCandidate(g, Int(a[0]), [&](CInstance* i) {
        if (self && i != self)
            best = std::min(best, std::hypot(Gap(self->bboxLeft, self->bboxRight, i->bboxLeft, i->bboxRight),
                                             Gap(self->bboxTop, self->bboxBottom, i->bboxTop, i->bboxBottom)));
        return false;
    });
    r.SetReal(best);
}

// --- motion ----------------------------------------------------------------------------

// Motion functions act on self; without one they do nothing.
using TMotion = void (*)(RRun& g, CInstance& self, const RValue* a);
// Adapts a TMotion to FN, ignoring `other` and `r`.
template <TMotion F>
FN(F_OnSelf) {
    if (self) F(g, *self, a);
}

void MotionRandom(RRun& g, CInstance& i, const RValue* a) { MoveRandom(g, i, a[0].real, a[1].real); }
void MotionSnap(RRun& g, CInstance& i, const RValue* a) { MoveSnap(g, i, a[0].real, a[1].real); }
// The arguments are hor, vert and margin.
void MotionWrap(RRun& g, CInstance& i, const RValue* a) { MoveWrap(g, i, Truth(a[0]), Truth(a[1]), a[2].real); }
void MotionTowards(RRun&, CInstance& i, const RValue* a) { MoveTowardsPoint(i, a[0].real, a[1].real, a[2].real); }
template <bool All>
void MotionContact(RRun& g, CInstance& i, const RValue* a) { MoveContact(g, i, a[0].real, a[1].real, All); }
template <bool All>
void MotionOutside(RRun& g, CInstance& i, const RValue* a) { MoveOutside(g, i, a[0].real, a[1].real, All); }
void MotionContactOrOutside(RRun& g, CInstance& i, const RValue* a) { MoveContactOrOutside(g, i, a[0].real); }
template <bool All>
void MotionBounce(RRun& g, CInstance& i, const RValue* a) { MoveBounce(g, i, Truth(a[0]), All); }
void MotionSet(RRun&, CInstance& i, const RValue* a) {
    i.SetDirection(a[0].real);
    i.SetSpeed(a[1].real);
}
// a[1] is passed before a[0] to CInstance::MotionAdd.
void MotionAdd(RRun&, CInstance& i, const RValue* a) { i.MotionAdd(a[1].real, a[0].real); }

// A null self gives 0.
FN(F_place_snapped) { r.SetReal(self && PlaceSnapped(*self, a[0].real, a[1].real)); }

// --- rooms and the game ----------------------------------------------------------------

FN(F_game_end) { g.world.roomChangeRequest = kRequestEnd; }
// Like game_end, this only records a request.
FN(F_game_restart) { g.world.roomChangeRequest = kRequestRestart; }
FN(F_room_goto) { GotoRoom(g, Int(a[0])); }
// Asks for the current room again through GotoRoom's checks.
FN(F_room_restart) { GotoRoom(g, g.world.room); }
FN(F_room_goto_next) { GotoNextRoom(g); }
FN(F_room_goto_previous) { GotoPreviousRoom(g); }
// Returns RoomNext's answer directly, with none of the fatal end checks of room_goto_next.
FN(F_room_next) { r.SetReal(RoomNext(g.resources.roomOrder, Int(a[0]))); }
FN(F_room_previous) { r.SetReal(RoomPrevious(g.resources.roomOrder, Int(a[0]))); }
FN(F_sleep) { SleepShowingWindow(Int(a[0])); }

#undef FN


// Each entry gives the name, the function wrapped by Fn, and the argument count, which matches how
// far each FN reads into `a`.
const RFunctionDefinition<RRun> kFunctions[] = {
    {"instance_create", Fn<F_instance_create>, 3},
    {"instance_destroy", Fn<F_instance_destroy>, 0},
    {"instance_change", Fn<F_instance_change>, 2},
    {"instance_copy", Fn<F_instance_copy>, 1},
    {"instance_sprite", Fn<F_instance_sprite>, 1},
    {"instance_number", Fn<F_instance_number>, 1},
    {"instance_find", Fn<F_instance_find>, 2},
    {"instance_exists", Fn<F_instance_exists>, 1},
    {"instance_deactivate_all", Fn<F_instance_deactivate_all>, 1},
    {"instance_deactivate_object", Fn<F_instance_deactivate_object>, 1},
    {"instance_deactivate_region", Fn<F_instance_deactivate_region>, 6},
    {"instance_activate_all", Fn<F_instance_activate_all>, 0},
    {"instance_activate_object", Fn<F_instance_activate_object>, 1},
    {"instance_activate_region", Fn<F_instance_activate_region>, 5},
    {"place_free", Fn<F_place_free>, 2},
    {"place_empty", Fn<F_place_empty>, 2},
    {"place_meeting", Fn<F_place_meeting>, 3},
    {"place_snapped", Fn<F_place_snapped>, 2},
    {"instance_place", Fn<F_instance_place>, 3},
    {"instance_position", Fn<F_instance_position>, 3},
    {"position_empty", Fn<F_position_empty>, 2},
    {"position_meeting", Fn<F_position_meeting>, 3},
    {"position_destroy", Fn<F_position_destroy>, 2},
    {"position_change", Fn<F_position_change>, 4},
    {"collision_point", Fn<F_Collision<PointShape, 2>>, 5},
    {"collision_rectangle", Fn<F_Collision<RectangleShape, 4>>, 7},
    {"collision_circle", Fn<F_Collision<CircleShape, 3>>, 6},
    {"collision_ellipse", Fn<F_Collision<EllipseShape, 4>>, 7},
    {"collision_line", Fn<F_Collision<LineShape, 4>>, 7},
    {"instance_nearest", Fn<F_InstanceByDistance<false>>, 3},
    {"instance_furthest", Fn<F_InstanceByDistance<true>>, 3},
    {"distance_to_point", Fn<F_distance_to_point>, 2},
    {"distance_to_object", Fn<F_distance_to_object>, 1},
    {"move_random", Fn<F_OnSelf<MotionRandom>>, 2},
    {"move_snap", Fn<F_OnSelf<MotionSnap>>, 2},
    {"move_wrap", Fn<F_OnSelf<MotionWrap>>, 3},
    {"move_towards_point", Fn<F_OnSelf<MotionTowards>>, 3},
    {"move_contact", Fn<F_OnSelf<MotionContactOrOutside>>, 1},
    {"move_contact_solid", Fn<F_OnSelf<MotionContact<false>>>, 2},
    {"move_contact_all", Fn<F_OnSelf<MotionContact<true>>>, 2},
    {"move_outside_solid", Fn<F_OnSelf<MotionOutside<false>>>, 2},
    {"move_outside_all", Fn<F_OnSelf<MotionOutside<true>>>, 2},
    {"move_bounce", Fn<F_OnSelf<MotionBounce<false>>>, 1},
    {"move_bounce_solid", Fn<F_OnSelf<MotionBounce<false>>>, 1},
    {"move_bounce_all", Fn<F_OnSelf<MotionBounce<true>>>, 1},
    {"motion_set", Fn<F_OnSelf<MotionSet>>, 2},
    {"motion_add", Fn<F_OnSelf<MotionAdd>>, 2},
    {"game_end", Fn<F_game_end>, 0},
    {"game_restart", Fn<F_game_restart>, 0},
    {"room_goto", Fn<F_room_goto>, 1},
    {"room_restart", Fn<F_room_restart>, 0},
    {"room_goto_next", Fn<F_room_goto_next>, 0},
    {"room_goto_previous", Fn<F_room_goto_previous>, 0},
    {"sleep", Fn<F_sleep>, 1},
    {"room_next", Fn<F_room_next>, 1},
    {"room_previous", Fn<F_room_previous>, 1},
};

}  // namespace

// Adds every kFunctions entry to language.functions, bound to `run`.
void RegisterInteractionFunctions(RLanguage& language, RRun& run) {
    RegisterFunctions(language.functions, run, kFunctions);
}
