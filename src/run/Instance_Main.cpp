#include "run/Instance_Main.h"

#include <algorithm>
#include <cmath>

#include "code/Variable_BuiltIn.h"
#include "run/Instance_Class.h"
#include "run/Run_Global.h"

namespace {

void EnterInLists(RGame& game, CInstance* inst) {
    const RObjectList objects = game.resources.ObjectList();
    const int32_t count = static_cast<int32_t>(game.resources.objects.size());
    if (static_cast<int32_t>(game.world.instancesByObject.size()) < count) {
        game.world.instancesByObject.resize(count);
        game.world.instancesByObjectExact.resize(count);
    }
    if (inst->objectIndex < 0 || inst->objectIndex >= count) return;
    game.world.instancesByObjectExact[inst->objectIndex].push_back(inst);
    // Under its own object and every ancestor; a damaged chain ends after `count` steps.
    int32_t o = inst->objectIndex;
    for (int32_t steps = 0; o >= 0 && o < count && steps <= count; ++steps) {
        game.world.instancesByObject[o].push_back(inst);
        const CObject* obj = objects.Get(o);
        o = obj ? obj->parent : -1;
    }
}

}  // namespace

CInstance* AddInstanceWithId(RGame& game, int32_t object, double x, double y, int32_t id) {
    auto* inst = new CInstance();
    inst->Create(game, object, x, y, id);
    game.world.instances.push_back(inst);
    EnterInLists(game, inst);
    return inst;
}

CInstance* AddInstance(RGame& game, int32_t object, double x, double y) {
    return AddInstanceWithId(game, object, x, y, ++game.resources.lastInstanceId);
}

void RemoveMarked(RGame& game) {
    const size_t before = game.world.instances.size();
    std::erase_if(game.world.instances, [](CInstance* inst) {
        if (!inst->marked) return false;
        delete inst;
        return true;
    });
    if (game.world.instances.size() != before) RebuildObjectLists(game);
}

void ApplyActivation(RGame& game) {
    const bool activate = std::any_of(game.world.deactivated.begin(), game.world.deactivated.end(),
                                      [](CInstance* i) { return !i->deactivateMark; });
    const bool deactivate = std::any_of(game.world.instances.begin(), game.world.instances.end(),
                                        [](CInstance* i) { return i->deactivateMark; });
    if (!activate && !deactivate) return;
    std::vector<CInstance*> stay;
    for (CInstance* i : game.world.deactivated) (i->deactivateMark ? stay : game.world.instances).push_back(i);
    game.world.deactivated.swap(stay);
    std::vector<CInstance*> active;
    for (CInstance* i : game.world.instances) (i->deactivateMark ? game.world.deactivated : active).push_back(i);
    game.world.instances.swap(active);
    RebuildObjectLists(game);
}

void RebuildObjectLists(RGame& game) {
    ++game.world.listsVersion;
    for (auto& l : game.world.instancesByObject) l.clear();
    for (auto& l : game.world.instancesByObjectExact) l.clear();
    for (CInstance* inst : game.world.instances) EnterInLists(game, inst);
}

void FreeRoomInstances(RGame& game) {
    for (CInstance* i : game.world.instances) delete i;
    for (CInstance* i : game.world.deactivated) delete i;
    game.world.instances.clear();
    game.world.deactivated.clear();
    RebuildObjectLists(game);
}

void FreeRunRooms(RGame& game) {
    for (auto& r : game.world.runRooms) {
        if (!r) continue;
        for (CInstance* i : r->instances) delete i;
        for (CInstance* i : r->deactivated) delete i;
    }
    game.world.runRooms.clear();
}

void FreeAllInstances(RGame& game) {
    FreeRoomInstances(game);
    FreeRunRooms(game);
    for (CInstance* i : game.world.carried) delete i;
    game.world.carried.clear();
}

// ---------------------------------------------------------------------------------------
// Built-in variables of instances. Code run without an instance (none in the room) reads
// 0 and writes nothing.

namespace {

using TRealField = double CInstance::*;
using TIntField = int32_t CInstance::*;
using TBoolField = bool CInstance::*;

template <TRealField F>
bool GetReal(RGame&, CInstance* i, int32_t, RValue& r) {
    r.SetReal(i ? i->*F : 0);
    return true;
}
template <TRealField F>
bool SetReal(RGame&, CInstance* i, int32_t, const RValue& v) {
    if (i) i->*F = v.real;
    return true;
}
template <TIntField F>
bool GetInt(RGame&, CInstance* i, int32_t, RValue& r) {
    r.SetReal(i ? i->*F : 0);
    return true;
}
template <TIntField F>
bool SetInt(RGame&, CInstance* i, int32_t, const RValue& v) {
    if (i) i->*F = RoundToInt(v.real);
    return true;
}
template <TBoolField F>
bool GetBool(RGame&, CInstance* i, int32_t, RValue& r) {
    r.SetReal(i && i->*F ? 1 : 0);
    return true;
}
// Stored true when the value rounded is at least 1 (0.5 is false, 0.51 true).
template <TBoolField F>
bool SetBool(RGame&, CInstance* i, int32_t, const RValue& v) {
    if (i) i->*F = RoundToInt64(v.real) >= 1;
    return true;
}
// A setter through one of the instance's operations.
template <void (*Op)(RGame&, CInstance&, double)>
bool SetVia(RGame& g, CInstance* i, int32_t, const RValue& v) {
    if (i) Op(g, *i, v.real);
    return true;
}

void OpX(RGame& g, CInstance& i, double v) { i.SetPosition(g, v, i.y); }
void OpY(RGame& g, CInstance& i, double v) { i.SetPosition(g, i.x, v); }
void OpHspeed(RGame&, CInstance& i, double v) { i.SetHspeed(v); }
void OpVspeed(RGame&, CInstance& i, double v) { i.SetVspeed(v); }
void OpSpeed(RGame&, CInstance& i, double v) { i.SetSpeed(v); }
void OpDirection(RGame&, CInstance& i, double v) { i.SetDirection(v); }
void OpXscale(RGame& g, CInstance& i, double v) { i.SetXscale(g, v); }
void OpYscale(RGame& g, CInstance& i, double v) { i.SetYscale(g, v); }
void OpAngle(RGame& g, CInstance& i, double v) { i.SetAngle(g, v); }
void OpSprite(RGame& g, CInstance& i, double v) { i.SetSprite(g, RoundToInt(v)); }
void OpMask(RGame& g, CInstance& i, double v) { i.SetMask(g, RoundToInt(v)); }
void OpPathPosition(RGame&, CInstance& i, double v) { i.pathPosition = std::clamp(v, 0.0, 1.0); }
void OpPathPositionPrevious(RGame&, CInstance& i, double v) { i.pathPositionPrevious = std::clamp(v, 0.0, 1.0); }

bool GetAlarm(RGame&, CInstance* i, int32_t index, RValue& r) {
    r.SetReal(i ? i->GetAlarm(index >= 0 && index < kAlarmCount ? index : 0) : 0);
    return true;
}
bool SetAlarm(RGame&, CInstance* i, int32_t index, const RValue& v) {
    if (i) i->SetAlarm(index, RoundToInt(v.real));
    return true;
}

bool GetImageSingle(RGame&, CInstance* i, int32_t, RValue& r) {
    r.SetReal(i && i->imageSpeed == 0 ? i->imageIndex : -1);
    return true;
}
bool SetImageSingle(RGame&, CInstance* i, int32_t, const RValue& v) {
    if (!i) return true;
    if (v.real < 0) {
        i->imageSpeed = 1;
    } else {
        i->imageIndex = v.real;
        i->imageSpeed = 0;
    }
    return true;
}

template <int Which>
bool GetSpriteMeasure(RGame& g, CInstance* i, int32_t, RValue& r) {
    const CSprite* s = i ? i->Sprite(g) : nullptr;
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

bool GetImageNumber(RGame& g, CInstance* i, int32_t, RValue& r) {
    r.SetReal(i ? i->ImageNumber(g) : 0);
    return true;
}

}  // namespace

void RegisterInstanceVariables() {
    struct RReal {
        const char* name;
        TVariableGetter get;
        TVariableSetter set;
    };
    const RReal vars[] = {
        {"x", GetReal<&CInstance::x>, SetVia<OpX>},
        {"y", GetReal<&CInstance::y>, SetVia<OpY>},
        {"xstart", GetReal<&CInstance::xstart>, SetReal<&CInstance::xstart>},
        {"ystart", GetReal<&CInstance::ystart>, SetReal<&CInstance::ystart>},
        {"xprevious", GetReal<&CInstance::xprevious>, SetReal<&CInstance::xprevious>},
        {"yprevious", GetReal<&CInstance::yprevious>, SetReal<&CInstance::yprevious>},
        {"direction", GetReal<&CInstance::direction>, SetVia<OpDirection>},
        {"speed", GetReal<&CInstance::speed>, SetVia<OpSpeed>},
        {"friction", GetReal<&CInstance::friction>, SetReal<&CInstance::friction>},
        {"gravity", GetReal<&CInstance::gravity>, SetReal<&CInstance::gravity>},
        {"gravity_direction", GetReal<&CInstance::gravityDirection>, SetReal<&CInstance::gravityDirection>},
        {"hspeed", GetReal<&CInstance::hspeed>, SetVia<OpHspeed>},
        {"vspeed", GetReal<&CInstance::vspeed>, SetVia<OpVspeed>},
        {"bbox_left", GetInt<&CInstance::bboxLeft>, nullptr},
        {"bbox_right", GetInt<&CInstance::bboxRight>, nullptr},
        {"bbox_top", GetInt<&CInstance::bboxTop>, nullptr},
        {"bbox_bottom", GetInt<&CInstance::bboxBottom>, nullptr},
        {"visible", GetBool<&CInstance::visible>, SetBool<&CInstance::visible>},
        {"solid", GetBool<&CInstance::solid>, SetBool<&CInstance::solid>},
        {"persistent", GetBool<&CInstance::persistent>, SetBool<&CInstance::persistent>},
        {"object_index", GetInt<&CInstance::objectIndex>, nullptr},
        {"id", GetInt<&CInstance::id>, nullptr},
        {"alarm", GetAlarm, SetAlarm},
        {"sprite_index", GetInt<&CInstance::spriteIndex>, SetVia<OpSprite>},
        {"mask_index", GetInt<&CInstance::maskIndex>, SetVia<OpMask>},
        {"image_index", GetReal<&CInstance::imageIndex>, SetReal<&CInstance::imageIndex>},
        {"image_speed", GetReal<&CInstance::imageSpeed>, SetReal<&CInstance::imageSpeed>},
        {"image_xscale", GetReal<&CInstance::imageXscale>, SetVia<OpXscale>},
        {"image_yscale", GetReal<&CInstance::imageYscale>, SetVia<OpYscale>},
        {"image_angle", GetReal<&CInstance::imageAngle>, SetVia<OpAngle>},
        {"image_alpha", GetReal<&CInstance::imageAlpha>, SetReal<&CInstance::imageAlpha>},
        {"image_blend", GetInt<&CInstance::imageBlend>, SetInt<&CInstance::imageBlend>},
        {"image_single", GetImageSingle, SetImageSingle},
        {"image_number", GetImageNumber, nullptr},
        {"sprite_width", GetSpriteMeasure<0>, nullptr},
        {"sprite_height", GetSpriteMeasure<1>, nullptr},
        {"sprite_xoffset", GetSpriteMeasure<2>, nullptr},
        {"sprite_yoffset", GetSpriteMeasure<3>, nullptr},
        {"depth", GetReal<&CInstance::depth>, SetReal<&CInstance::depth>},
        {"path_index", GetInt<&CInstance::pathIndex>, nullptr},
        {"path_position", GetReal<&CInstance::pathPosition>, SetVia<OpPathPosition>},
        {"path_positionprevious", GetReal<&CInstance::pathPositionPrevious>, SetVia<OpPathPositionPrevious>},
        {"path_speed", GetReal<&CInstance::pathSpeed>, SetReal<&CInstance::pathSpeed>},
        {"path_scale", GetReal<&CInstance::pathScale>, SetReal<&CInstance::pathScale>},
        {"path_orientation", GetReal<&CInstance::pathOrientation>, SetReal<&CInstance::pathOrientation>},
        {"path_endaction", GetInt<&CInstance::pathEndAction>, SetInt<&CInstance::pathEndAction>},
        {"timeline_index", GetInt<&CInstance::timelineIndex>, SetInt<&CInstance::timelineIndex>},
        {"timeline_position", GetReal<&CInstance::timelinePosition>, SetReal<&CInstance::timelinePosition>},
        {"timeline_speed", GetReal<&CInstance::timelineSpeed>, SetReal<&CInstance::timelineSpeed>},
        {"timeline_running", GetBool<&CInstance::timelineRunning>, SetBool<&CInstance::timelineRunning>},
        {"timeline_loop", GetBool<&CInstance::timelineLoop>, SetBool<&CInstance::timelineLoop>},
    };
    for (const RReal& v : vars) RegisterVariable(v.name, v.get, v.set, v.set != nullptr);
}
