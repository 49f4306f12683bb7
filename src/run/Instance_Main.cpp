/*
 * Owns the running room's instances. It creates them on the heap, keeps them in world.instances,
 * indexes them by object, moves them between the active and deactivated lists and frees them. The
 * by-object lists hold raw pointers to the same instances, so removal and activation finish with
 * RebuildObjectLists, which also bumps listsVersion. Destruction is deferred: a marked instance is
 * deleted only by RemoveMarked, or when whole lists are freed. The second half is the table of
 * built-in instance variables. Setters whose field has derived state go through instance
 * operations rather than writing the field directly.
 */
#include "run/Instance_Main.h"

#include <algorithm>
#include <cmath>

#include "code/Code_Error.h"
#include "code/Instance_Class.h"
#include "code/Variable_BuiltIn.h"
#include "run/Instance_Shape.h"
#include "run/Run_Context.h"

namespace {

// Both by-object tables first grow to the current object count. An instance whose object index is
// out of range is then left out of both.
void EnterInLists(RRun& run, CInstance* inst) {
    const RObjectList objects = run.resources.ObjectList();
    const int32_t count = static_cast<int32_t>(run.resources.objects.size());
    if (static_cast<int32_t>(run.world.instancesByObject.size()) < count) {
        run.world.instancesByObject.resize(count);
        run.world.instancesByObjectExact.resize(count);
    }
    if (inst->objectIndex < 0 || inst->objectIndex >= count) return;
    // The exact list has the instance under its own object only; the other list also has it under
    // every ancestor, so a query for a parent finds its children.
    run.world.instancesByObjectExact[inst->objectIndex].push_back(inst);
    // Under its own object and every ancestor; a damaged chain ends after `count` steps.
    int32_t o = inst->objectIndex;
    // The step cap stops a cyclic parent chain: with 3 objects and 0 → 1 → 0, at most 4 entries
    // are added.
    for (int32_t steps = 0; o >= 0 && o < count && steps <= count; ++steps) {
        run.world.instancesByObject[o].push_back(inst);
        const CObject* obj = objects.Get(o);
        o = obj ? obj->parent : -1;
    }
}

}  // namespace

// The instance is fully set up before it is listed, so EnterInLists sees its final object index.
// The pointer then belongs to world.instances.
CInstance* AddInstanceWithId(RRun& run, int32_t object, double x, double y, int32_t id) {
    auto* inst = new CInstance();
    SetUpInstance(run, *inst, object, x, y, id);
    run.world.instances.push_back(inst);
    EnterInLists(run, inst);
    return inst;
}

CInstance* AddInstance(RRun& run, int32_t object, double x, double y) {
    int32_t id = 0;
    // Ids come from lastInstanceId through NextId; running out reports a runtime error.
    if (!NextId(run.resources.lastInstanceId, id)) RuntimeError(run.language, "No instance ids are left.", true);
    return AddInstanceWithId(run, object, x, y, id);
}

// Marked instances are deleted and erased in one pass. The lists are rebuilt only when something
// went, because their pointers to deleted instances would dangle. Only the active list is scanned.
void RemoveMarked(RRun& run) {
    const size_t before = run.world.instances.size();
    std::erase_if(run.world.instances, [](CInstance* inst) {
        if (!inst->marked) return false;
        delete inst;
        return true;
    });
    if (run.world.instances.size() != before) RebuildObjectLists(run);
}

// deactivateMark is the wanted state: a deactivated instance with it cleared comes back, and an
// active one with it set leaves. When nothing moves, the function returns without a rebuild.
void ApplyActivation(RRun& run) {
    const bool activate = std::any_of(run.world.deactivated.begin(), run.world.deactivated.end(),
                                      [](CInstance* i) { return !i->deactivateMark; });
    const bool deactivate = std::any_of(run.world.instances.begin(), run.world.instances.end(),
                                        [](CInstance* i) { return i->deactivateMark; });
    if (!activate && !deactivate) return;
    std::vector<CInstance*> stay;
    // Returning instances are appended to the active list before it is split. Their mark is clear,
    // so they stay active, and both moves keep the lists' relative order.
    for (CInstance* i : run.world.deactivated) (i->deactivateMark ? stay : run.world.instances).push_back(i);
    run.world.deactivated.swap(stay);
    std::vector<CInstance*> active;
    for (CInstance* i : run.world.instances) (i->deactivateMark ? run.world.deactivated : active).push_back(i);
    run.world.instances.swap(active);
    RebuildObjectLists(run);
}

void RebuildObjectLists(RRun& run) {
    // The tables are cleared, not resized, so their sizes stay. The version increases on every
    // rebuild.
    ++run.world.listsVersion;
    for (auto& l : run.world.instancesByObject) l.clear();
    for (auto& l : run.world.instancesByObjectExact) l.clear();
    for (CInstance* inst : run.world.instances) EnterInLists(run, inst);
}

// Frees the active and deactivated instances of the current room. The rebuild leaves every
// by-object list empty.
void FreeRoomInstances(RRun& run) {
    for (CInstance* i : run.world.instances) delete i;
    for (CInstance* i : run.world.deactivated) delete i;
    run.world.instances.clear();
    run.world.deactivated.clear();
    RebuildObjectLists(run);
}

// Entries may be null. These instances are not in the by-object lists, so no rebuild is needed.
void FreeRunRooms(RRun& run) {
    for (auto& r : run.world.runRooms) {
        if (!r) continue;
        for (CInstance* i : r->instances) delete i;
        for (CInstance* i : r->deactivated) delete i;
    }
    run.world.runRooms.clear();
}

void FreeAllInstances(RRun& run) {
    FreeRoomInstances(run);
    FreeRunRooms(run);
    // The carried instances are freed last, only here.
    for (CInstance* i : run.world.carried) delete i;
    run.world.carried.clear();
}

// ---------------------------------------------------------------------------------------
// Built-in variables of instances. Code run without an instance (none in the room) reads
// 0 and writes nothing.

namespace {

using TRealField = double CInstance::*;
using TIntField = int32_t CInstance::*;
using TBoolField = bool CInstance::*;

// Getter and setter templates bound to a member pointer at compile time: one instantiation per
// field in the table below.
template <TRealField F>
bool GetReal(RRun&, CInstance* i, int32_t, RValue& r) {
    r.SetReal(i ? i->*F : 0);
    return true;
}
template <TRealField F>
bool SetReal(RRun&, CInstance* i, int32_t, const RValue& v) {
    if (i) i->*F = v.real;
    return true;
}
template <TIntField F>
bool GetInt(RRun&, CInstance* i, int32_t, RValue& r) {
    r.SetReal(i ? i->*F : 0);
    return true;
}
template <TIntField F>
bool SetInt(RRun&, CInstance* i, int32_t, const RValue& v) {
    // Integer fields store the value rounded by RoundToInt.
    if (i) i->*F = RoundToInt(v.real);
    return true;
}
template <TBoolField F>
bool GetBool(RRun&, CInstance* i, int32_t, RValue& r) {
    r.SetReal(i && i->*F ? 1 : 0);
    return true;
}
// Stored true when the value rounded is at least 1 (0.5 is false, 0.51 true).
template <TBoolField F>
bool SetBool(RRun&, CInstance* i, int32_t, const RValue& v) {
    if (i) i->*F = RoundToInt64(v.real) >= 1;
    return true;
}
// A setter through one of the instance's operations.
template <void (*Op)(RRun&, CInstance&, double)>
bool SetVia(RRun& g, CInstance* i, int32_t, const RValue& v) {
    if (i) Op(g, *i, v.real);
    return true;
}

void OpX(RRun& g, CInstance& i, double v) { SetPosition(g, i, v, i.y); }
void OpY(RRun& g, CInstance& i, double v) { SetPosition(g, i, i.x, v); }
void OpHspeed(RRun&, CInstance& i, double v) { i.SetHspeed(v); }
void OpVspeed(RRun&, CInstance& i, double v) { i.SetVspeed(v); }
void OpSpeed(RRun&, CInstance& i, double v) { i.SetSpeed(v); }
void OpDirection(RRun&, CInstance& i, double v) { i.SetDirection(v); }
void OpXscale(RRun& g, CInstance& i, double v) { SetXscale(g, i, v); }
void OpYscale(RRun& g, CInstance& i, double v) { SetYscale(g, i, v); }
void OpAngle(RRun& g, CInstance& i, double v) { SetAngle(g, i, v); }
void OpSprite(RRun& g, CInstance& i, double v) { SetSprite(g, i, RoundToInt(v)); }
void OpMask(RRun& g, CInstance& i, double v) { SetMask(g, i, RoundToInt(v)); }
// Path positions are clamped to [0, 1]: 1.5 is stored as 1 and -0.2 as 0.
void OpPathPosition(RRun&, CInstance& i, double v) { i.pathPosition = std::clamp(v, 0.0, 1.0); }
void OpPathPositionPrevious(RRun&, CInstance& i, double v) { i.pathPositionPrevious = std::clamp(v, 0.0, 1.0); }

bool GetAlarm(RRun&, CInstance* i, int32_t index, RValue& r) {
    // An out-of-range index reads alarm 0: alarm[20] reads alarm[0]. SetAlarm ignores writes out
    // of range.
    r.SetReal(i ? i->GetAlarm(index >= 0 && index < kAlarmCount ? index : 0) : 0);
    return true;
}
bool SetAlarm(RRun&, CInstance* i, int32_t index, const RValue& v) {
    if (i) i->SetAlarm(index, RoundToInt(v.real));
    return true;
}

// image_single is derived: image_index while image_speed is 0, else -1.
bool GetImageSingle(RRun&, CInstance* i, int32_t, RValue& r) {
    r.SetReal(i && i->imageSpeed == 0 ? i->imageIndex : -1);
    return true;
}
// A negative value restarts animation at speed 1, keeping the index. Any other value freezes the
// animation at that frame.
bool SetImageSingle(RRun&, CInstance* i, int32_t, const RValue& v) {
    if (!i) return true;
    if (v.real < 0) {
        i->imageSpeed = 1;
    } else {
        i->imageIndex = v.real;
        i->imageSpeed = 0;
    }
    return true;
}

// Which picks width, height, x offset or y offset (0 to 3), each scaled by the matching image
// scale: a 32-wide sprite at xscale -2 gives -64. With no sprite, or no instance, the value is 0.
template <int Which>
bool GetSpriteMeasure(RRun& g, CInstance* i, int32_t, RValue& r) {
    const CSprite* s = i ? InstanceSprite(g, *i) : nullptr;
    double v = 0;
    if (s) {
        if constexpr (Which == 0) v = s->Width() * i->imageXscale;
        else if constexpr (Which == 1) v = s->Height() * i->imageYscale;
        else if constexpr (Which == 2) v = s->xOrigin * i->imageXscale;
        else v = s->yOrigin * i->imageYscale;
    }
    r.SetReal(v);
    return true;
}

bool GetImageNumber(RRun& g, CInstance* i, int32_t, RValue& r) {
    r.SetReal(i ? ImageNumber(g, *i) : 0);
    return true;
}

}  // namespace

namespace {

// Counts only the active instances; deactivated ones are not included.
bool GetInstanceCount(RRun& g, CInstance*, int32_t, RValue& r) {
    r.SetReal(static_cast<double>(g.world.instances.size()));
    return true;
}
// Indexed by position in the active list, so the id at a position can change after removal or
// activation. An index out of range gives -4.
bool GetInstanceId(RRun& g, CInstance*, int32_t i, RValue& r) {
    const auto& list = g.world.instances;
    r.SetReal(i >= 0 && i < static_cast<int32_t>(list.size()) ? list[i]->id : -4);
    return true;
}

// Entries with an empty setter are read-only: instance_count, instance_id, the bbox edges,
// object_index, id, path_index, image_number and the sprite measures.
const RVariableDefinition<RRun> kInstanceVariables[] = {
    {"instance_count", Getter<GetInstanceCount>, {}},
    {"instance_id", Getter<GetInstanceId>, {}},
    {"x", Getter<GetReal<&CInstance::x>>, Setter<SetVia<OpX>>},
    {"y", Getter<GetReal<&CInstance::y>>, Setter<SetVia<OpY>>},
    {"xstart", Getter<GetReal<&CInstance::xstart>>, Setter<SetReal<&CInstance::xstart>>},
    {"ystart", Getter<GetReal<&CInstance::ystart>>, Setter<SetReal<&CInstance::ystart>>},
    {"xprevious", Getter<GetReal<&CInstance::xprevious>>, Setter<SetReal<&CInstance::xprevious>>},
    {"yprevious", Getter<GetReal<&CInstance::yprevious>>, Setter<SetReal<&CInstance::yprevious>>},
    {"direction", Getter<GetReal<&CInstance::direction>>, Setter<SetVia<OpDirection>>},
    {"speed", Getter<GetReal<&CInstance::speed>>, Setter<SetVia<OpSpeed>>},
    {"friction", Getter<GetReal<&CInstance::friction>>, Setter<SetReal<&CInstance::friction>>},
    {"gravity", Getter<GetReal<&CInstance::gravity>>, Setter<SetReal<&CInstance::gravity>>},
    {"gravity_direction", Getter<GetReal<&CInstance::gravityDirection>>, Setter<SetReal<&CInstance::gravityDirection>>},
    {"hspeed", Getter<GetReal<&CInstance::hspeed>>, Setter<SetVia<OpHspeed>>},
    {"vspeed", Getter<GetReal<&CInstance::vspeed>>, Setter<SetVia<OpVspeed>>},
    {"bbox_left", Getter<GetInt<&CInstance::bboxLeft>>, {}},
    {"bbox_right", Getter<GetInt<&CInstance::bboxRight>>, {}},
    {"bbox_top", Getter<GetInt<&CInstance::bboxTop>>, {}},
    {"bbox_bottom", Getter<GetInt<&CInstance::bboxBottom>>, {}},
    {"visible", Getter<GetBool<&CInstance::visible>>, Setter<SetBool<&CInstance::visible>>},
    {"solid", Getter<GetBool<&CInstance::solid>>, Setter<SetBool<&CInstance::solid>>},
    {"persistent", Getter<GetBool<&CInstance::persistent>>, Setter<SetBool<&CInstance::persistent>>},
    {"object_index", Getter<GetInt<&CInstance::objectIndex>>, {}},
    {"id", Getter<GetInt<&CInstance::id>>, {}},
    {"alarm", Getter<GetAlarm>, Setter<SetAlarm>},
    {"sprite_index", Getter<GetInt<&CInstance::spriteIndex>>, Setter<SetVia<OpSprite>>},
    {"mask_index", Getter<GetInt<&CInstance::maskIndex>>, Setter<SetVia<OpMask>>},
    {"image_index", Getter<GetReal<&CInstance::imageIndex>>, Setter<SetReal<&CInstance::imageIndex>>},
    {"image_speed", Getter<GetReal<&CInstance::imageSpeed>>, Setter<SetReal<&CInstance::imageSpeed>>},
    {"image_xscale", Getter<GetReal<&CInstance::imageXscale>>, Setter<SetVia<OpXscale>>},
    {"image_yscale", Getter<GetReal<&CInstance::imageYscale>>, Setter<SetVia<OpYscale>>},
    {"image_angle", Getter<GetReal<&CInstance::imageAngle>>, Setter<SetVia<OpAngle>>},
    {"image_alpha", Getter<GetReal<&CInstance::imageAlpha>>, Setter<SetReal<&CInstance::imageAlpha>>},
    {"image_blend", Getter<GetInt<&CInstance::imageBlend>>, Setter<SetInt<&CInstance::imageBlend>>},
    {"image_single", Getter<GetImageSingle>, Setter<SetImageSingle>},
    {"image_number", Getter<GetImageNumber>, {}},
    {"sprite_width", Getter<GetSpriteMeasure<0>>, {}},
    {"sprite_height", Getter<GetSpriteMeasure<1>>, {}},
    {"sprite_xoffset", Getter<GetSpriteMeasure<2>>, {}},
    {"sprite_yoffset", Getter<GetSpriteMeasure<3>>, {}},
    {"depth", Getter<GetReal<&CInstance::depth>>, Setter<SetReal<&CInstance::depth>>},
    {"path_index", Getter<GetInt<&CInstance::pathIndex>>, {}},
    {"path_position", Getter<GetReal<&CInstance::pathPosition>>, Setter<SetVia<OpPathPosition>>},
    {"path_positionprevious", Getter<GetReal<&CInstance::pathPositionPrevious>>, Setter<SetVia<OpPathPositionPrevious>>},
    {"path_speed", Getter<GetReal<&CInstance::pathSpeed>>, Setter<SetReal<&CInstance::pathSpeed>>},
    {"path_scale", Getter<GetReal<&CInstance::pathScale>>, Setter<SetReal<&CInstance::pathScale>>},
    {"path_orientation", Getter<GetReal<&CInstance::pathOrientation>>, Setter<SetReal<&CInstance::pathOrientation>>},
    {"path_endaction", Getter<GetInt<&CInstance::pathEndAction>>, Setter<SetInt<&CInstance::pathEndAction>>},
    {"timeline_index", Getter<GetInt<&CInstance::timelineIndex>>, Setter<SetInt<&CInstance::timelineIndex>>},
    {"timeline_position", Getter<GetReal<&CInstance::timelinePosition>>, Setter<SetReal<&CInstance::timelinePosition>>},
    {"timeline_speed", Getter<GetReal<&CInstance::timelineSpeed>>, Setter<SetReal<&CInstance::timelineSpeed>>},
    {"timeline_running", Getter<GetBool<&CInstance::timelineRunning>>, Setter<SetBool<&CInstance::timelineRunning>>},
    {"timeline_loop", Getter<GetBool<&CInstance::timelineLoop>>, Setter<SetBool<&CInstance::timelineLoop>>},
};

}  // namespace

// Registers every entry of the table in the language's variables, bound to this run.
void RegisterInstanceVariables(RLanguage& language, RRun& run) {
    RegisterVariables(language.variables, run, kInstanceVariables);
}
