/*
 * Binds the part_, effect_ and action_ particle functions of game code to the particle state held
 * in RParticleCalls. Types and systems sit in slot lists in g.particles. Each system keeps its own
 * slot lists of emitters, attractors, destroyers, deflectors and changers. Handlers round their id
 * arguments and, through Type, System or Element, do nothing when an id names no valid slot. The
 * five element kinds share templated create, destroy, exists and clear handlers, chosen by a
 * pointer to the system's list member. The action_ functions work on one shared system whose id is
 * kept in actionSystem. Their numbered types and emitters map through actionTypes and
 * actionEmitters and are made on first use.
 */
#include "library/Function_Particles.h"

#include <algorithm>
#include <type_traits>

#include "code/Code_Function.h"
#include "code/Code_State.h"
#include "code/Instance_Class.h"
#include "code/Variable_Class.h"
#include "library/Particle_Effect.h"
#include "library/Particle_Main.h"
#include "resources/Resource_Tables.h"

namespace {

// Declares a handler with the signature every entry in the table shares. The unnamed int32_t is
// not read by any handler here.
#define FN(name) void name(RParticleCalls& g, CInstance* self, CInstance* other, int32_t, RValue& r, RValue* a)

int32_t Int(const RValue& v) { return RoundToInt(v.real); }
int64_t Int64(const RValue& v) { return RoundToInt64(v.real); }
// A flag is true from 0.5 upward, so 0.5 and 1 are true while 0.49 and negative values are false.
bool Bool(const RValue& v) { return v.real >= 0.5; }

// The id is rounded, and null comes back unless it names a valid slot of the type list. Every
// setter below uses this to ignore bad ids.
RParticleType* Type(RParticleCalls& g, const RValue& id) {
    const int64_t i = Int64(id);
    return ValidSlot(g.particles.types, i) ? &g.particles.types[i] : nullptr;
}
RParticleSystem* System(RParticleCalls& g, const RValue& id) {
    const int64_t i = Int64(id);
    return ValidSlot(g.particles.systems, i) ? &g.particles.systems[i] : nullptr;
}
// An element of a system's list by the system's and the element's ids.
template <class T>
T* Element(RParticleCalls& g, const RValue& system, const RValue& id, std::vector<T> RParticleSystem::*list) {
    // Looks up the system first, so a bad system id gives null before the element id is even read.
    RParticleSystem* s = System(g, system);
    if (!s) return nullptr;
    std::vector<T>& l = s->*list;
    const int64_t i = Int64(id);
    return ValidSlot(l, i) ? &l[i] : nullptr;
}

// --- types -------------------------------------------------------------------------------

FN(F_part_type_create) { r.SetReal(CreateParticleType(g.particles)); }
FN(F_part_type_destroy) {
    // Type checks the id first, so FreeSlot only ever gets an id that names a valid slot.
    if (Type(g, a[0])) FreeSlot(g.particles.types, g.particles.freeTypes, Int(a[0]));
}
FN(F_part_type_exists) { r.SetReal(Type(g, a[0]) ? 1 : 0); }
FN(F_part_type_clear) {
    // The reset restores every field to its default, and inUse is then set again so the id keeps
    // naming this type.
    if (RParticleType* t = Type(g, a[0])) *t = RParticleType{}, t->inUse = true;
}
FN(F_part_type_shape) {
    // Choosing a shape drops any sprite by setting it to -1.
    if (RParticleType* t = Type(g, a[0])) t->shape = Int(a[1]), t->sprite = -1;
}
FN(F_part_type_sprite) {
    if (RParticleType* t = Type(g, a[0]))
        t->sprite = Int(a[1]), t->animate = Bool(a[2]), t->stretch = Bool(a[3]), t->randomStart = Bool(a[4]);
}
FN(F_part_type_size) {
    if (RParticleType* t = Type(g, a[0]))
        t->sizeMin = a[1].real, t->sizeMax = a[2].real, t->sizeIncrease = a[3].real, t->sizeWiggle = a[4].real;
}
FN(F_part_type_scale) {
    if (RParticleType* t = Type(g, a[0])) t->xScale = a[1].real, t->yScale = a[2].real;
}
FN(F_part_type_life) {
    if (RParticleType* t = Type(g, a[0])) t->lifeMin = Int(a[1]), t->lifeMax = Int(a[2]);
}
FN(F_part_type_step) {
    if (RParticleType* t = Type(g, a[0])) t->stepNumber = Int(a[1]), t->stepType = Int(a[2]);
}
FN(F_part_type_death) {
    if (RParticleType* t = Type(g, a[0])) t->deathNumber = Int(a[1]), t->deathType = Int(a[2]);
}
FN(F_part_type_speed) {
    if (RParticleType* t = Type(g, a[0]))
        t->speedMin = a[1].real, t->speedMax = a[2].real, t->speedIncrease = a[3].real, t->speedWiggle = a[4].real;
}
FN(F_part_type_direction) {
    if (RParticleType* t = Type(g, a[0]))
        t->directionMin = a[1].real, t->directionMax = a[2].real, t->directionIncrease = a[3].real,
        t->directionWiggle = a[4].real;
}
FN(F_part_type_orientation) {
    if (RParticleType* t = Type(g, a[0]))
        t->orientationMin = a[1].real, t->orientationMax = a[2].real, t->orientationIncrease = a[3].real,
        t->orientationWiggle = a[4].real, t->orientationRelative = Bool(a[5]);
}
FN(F_part_type_gravity) {
    if (RParticleType* t = Type(g, a[0])) t->gravityAmount = a[1].real, t->gravityDirection = a[2].real;
}
// Colour mode and values: `count` values from the arguments after the type, rounded when asked.
void SetColors(RParticleCalls& g, RValue* a, int32_t mode, int32_t count, bool round) {
    RParticleType* t = Type(g, a[0]);
    if (!t) return;
    t->colorMode = mode;
    for (int32_t k = 0; k < count; ++k) t->colors[k] = round ? Int(a[1 + k]) : a[1 + k].real;
}
FN(F_part_type_color1) { SetColors(g, a, 0, 1, false); }
FN(F_part_type_color2) { SetColors(g, a, 1, 2, false); }
FN(F_part_type_color3) { SetColors(g, a, 2, 3, false); }
// RGB ranges are rounded to integers. The HSV and the plain colours are stored as given.
FN(F_part_type_color_rgb) { SetColors(g, a, 3, 6, true); }
FN(F_part_type_color_hsv) { SetColors(g, a, 4, 6, false); }
FN(F_part_type_color_mix) { SetColors(g, a, 5, 2, false); }
FN(F_part_type_alpha1) {
    // One alpha fills all three stages.
    if (RParticleType* t = Type(g, a[0])) t->alpha1 = t->alpha2 = t->alpha3 = a[1].real;
}
FN(F_part_type_alpha2) {
    // The middle stage is the average of the two, so arguments 0 and 1 give 0, 0.5, 1.
    if (RParticleType* t = Type(g, a[0])) t->alpha1 = a[1].real, t->alpha2 = (a[1].real + a[2].real) / 2, t->alpha3 = a[2].real;
}
FN(F_part_type_alpha3) {
    if (RParticleType* t = Type(g, a[0])) t->alpha1 = a[1].real, t->alpha2 = a[2].real, t->alpha3 = a[3].real;
}
FN(F_part_type_blend) {
    if (RParticleType* t = Type(g, a[0])) t->additive = Bool(a[1]);
}

// --- systems and particles -------------------------------------------------------------

FN(F_part_system_create) { r.SetReal(CreateParticleSystem(g)); }
FN(F_part_system_destroy) {
    // Same check-then-free pattern as part_type_destroy, on the systems list.
    if (System(g, a[0])) FreeSlot(g.particles.systems, g.particles.freeSystems, Int(a[0]));
}
FN(F_part_system_exists) { r.SetReal(System(g, a[0]) ? 1 : 0); }
FN(F_part_system_clear) {
    // ClearParticleSystem works on the whole system, while part_particles_clear below only empties
    // its particles.
    if (RParticleSystem* s = System(g, a[0])) ClearParticleSystem(*s);
}
FN(F_part_system_draw_order) {
    if (RParticleSystem* s = System(g, a[0])) s->oldToNew = Bool(a[1]);
}
FN(F_part_system_depth) {
    if (RParticleSystem* s = System(g, a[0])) s->depth = a[1].real;
}
FN(F_part_system_position) {
    if (RParticleSystem* s = System(g, a[0])) s->x = a[1].real, s->y = a[2].real;
}
FN(F_part_system_automatic_update) {
    if (RParticleSystem* s = System(g, a[0])) s->automaticUpdate = Bool(a[1]);
}
FN(F_part_system_automatic_draw) {
    if (RParticleSystem* s = System(g, a[0])) s->automaticDraw = Bool(a[1]);
}
// Only the rounded id is passed on. Checking it is left to UpdateParticleSystem and
// DrawParticleSystem.
FN(F_part_system_update) { UpdateParticleSystem(g, Int(a[0])); }
FN(F_part_system_drawit) { DrawParticleSystem(g, Int(a[0])); }
FN(F_part_particles_create) { CreateParticles(g, Int(a[0]), a[1].real, a[2].real, Int(a[3]), Int64(a[4])); }
FN(F_part_particles_create_color) {
    // Colour comes before count here, the reverse of their order in the arguments. The colour
    // keeps its low 32 bits, so -1 becomes 4294967295.
    CreateParticles(g, Int(a[0]), a[1].real, a[2].real, Int(a[3]), Int64(a[5]), Int64(a[4]) & 0xFFFFFFFF);
}
FN(F_part_particles_clear) {
    if (RParticleSystem* s = System(g, a[0])) s->particles.clear();
}
FN(F_part_particles_count) {
    // With no such system, r is not set.
    if (RParticleSystem* s = System(g, a[0])) r.SetReal(static_cast<double>(s->particles.size()));
}

// --- elements ----------------------------------------------------------------------------

// The free slots of a system's list of elements of kind T.
template <class T>
RFreeSlots& FreeElements(RParticleSystem& s) {
    // Any type not matched falls through to freeChangers, so a new element kind needs its own
    // branch here.
    if constexpr (std::is_same_v<T, RParticleEmitter>) return s.freeEmitters;
    else if constexpr (std::is_same_v<T, RParticleAttractor>) return s.freeAttractors;
    else if constexpr (std::is_same_v<T, RParticleDestroyer>) return s.freeDestroyers;
    else if constexpr (std::is_same_v<T, RParticleDeflector>) return s.freeDeflectors;
    else return s.freeChangers;
}

template <class T, std::vector<T> RParticleSystem::*List>
void F_ElementCreate(RParticleCalls& g, CInstance*, CInstance*, int32_t, RValue& r, RValue* a) {
    // The result is the slot id TakeSlot gives. With no such system, r is not set.
    if (RParticleSystem* s = System(g, a[0])) r.SetReal(TakeSlot(s->*List, FreeElements<T>(*s)));
}
template <class T, std::vector<T> RParticleSystem::*List>
void F_ElementDestroy(RParticleCalls& g, CInstance*, CInstance*, int32_t, RValue&, RValue* a) {
    RParticleSystem* s = System(g, a[0]);
    // The element id is checked for a valid slot before FreeSlot gets it.
    if (s && ValidSlot(s->*List, Int64(a[1]))) FreeSlot(s->*List, FreeElements<T>(*s), Int(a[1]));
}
template <class T, std::vector<T> RParticleSystem::*List>
void F_ElementDestroyAll(RParticleCalls& g, CInstance*, CInstance*, int32_t, RValue&, RValue* a) {
    if (RParticleSystem* s = System(g, a[0])) (s->*List).clear();
}
template <class T, std::vector<T> RParticleSystem::*List>
void F_ElementExists(RParticleCalls& g, CInstance*, CInstance*, int32_t, RValue& r, RValue* a) {
    r.SetReal(Element(g, a[0], a[1], List) ? 1 : 0);
}
template <class T, std::vector<T> RParticleSystem::*List>
void F_ElementClear(RParticleCalls& g, CInstance*, CInstance*, int32_t, RValue&, RValue* a) {
    // As with types, inUse is set again after the reset so the element id stays valid.
    if (T* e = Element(g, a[0], a[1], List)) *e = T{}, e->inUse = true;
}

// Four consecutive arguments, in order: xmin, xmax, ymin, ymax.
RParticleRegion Region(RValue* a) { return {a[0].real, a[1].real, a[2].real, a[3].real}; }

FN(F_part_emitter_region) {
    // Arguments 2 to 5 are the region, 6 the shape and 7 the distribution.
    if (auto* e = Element(g, a[0], a[1], &RParticleSystem::emitters))
        e->region = Region(a + 2), e->shape = Int(a[6]), e->distribution = Int(a[7]);
}
// System, emitter, type and count go to EmitParticles as rounded numbers, without a check here.
FN(F_part_emitter_burst) { EmitParticles(g, Int(a[0]), Int(a[1]), Int(a[2]), Int64(a[3])); }
FN(F_part_emitter_stream) {
    if (auto* e = Element(g, a[0], a[1], &RParticleSystem::emitters)) e->type = Int(a[2]), e->number = Int(a[3]);
}
FN(F_part_attractor_position) {
    if (auto* e = Element(g, a[0], a[1], &RParticleSystem::attractors)) e->x = a[2].real, e->y = a[3].real;
}
FN(F_part_attractor_force) {
    if (auto* e = Element(g, a[0], a[1], &RParticleSystem::attractors))
        e->force = a[2].real, e->distance = a[3].real, e->kind = Int(a[4]), e->additive = Bool(a[5]);
}
FN(F_part_destroyer_region) {
    if (auto* e = Element(g, a[0], a[1], &RParticleSystem::destroyers)) e->region = Region(a + 2), e->shape = Int(a[6]);
}
FN(F_part_deflector_region) {
    if (auto* e = Element(g, a[0], a[1], &RParticleSystem::deflectors)) e->region = Region(a + 2);
}
FN(F_part_deflector_kind) {
    if (auto* e = Element(g, a[0], a[1], &RParticleSystem::deflectors)) e->kind = Int(a[2]);
}
FN(F_part_deflector_friction) {
    if (auto* e = Element(g, a[0], a[1], &RParticleSystem::deflectors)) e->friction = a[2].real;
}
FN(F_part_changer_region) {
    if (auto* e = Element(g, a[0], a[1], &RParticleSystem::changers)) e->region = Region(a + 2), e->shape = Int(a[6]);
}
FN(F_part_changer_kind) {
    if (auto* e = Element(g, a[0], a[1], &RParticleSystem::changers)) e->kind = Int(a[2]);
}
FN(F_part_changer_types) {
    if (auto* e = Element(g, a[0], a[1], &RParticleSystem::changers)) e->typeFrom = Int(a[2]), e->typeTo = Int(a[3]);
}

// --- effects ---------------------------------------------------------------------------

FN(F_effect_create_below) { CreateEffect(g, false, Int(a[0]), a[1].real, a[2].real, Int(a[3]), Int(a[4])); }
FN(F_effect_create_above) { CreateEffect(g, true, Int(a[0]), a[1].real, a[2].real, Int(a[3]), Int(a[4])); }
FN(F_effect_clear) { ClearEffects(g.particles); }

// --- actions: one system of the actions, with types and emitters numbered by the action --

// The actions' system, made at depth 0 when an action needs it.
int32_t ActionSystem(RParticleCalls& g) {
    RParticles& p = g.particles;
    // When the stored id names no valid system, because one was never made or it has been freed, a
    // new system is made and its id remembered.
    if (!ValidSlot(p.systems, p.actionSystem)) p.actionSystem = CreateParticleSystem(g);
    return p.actionSystem;
}
// The type an action numbers (0 to 15), made when missing.
RParticleType* ActionType(RParticleCalls& g, const RValue& number, bool make = true) {
    const int32_t n = Int(number);
    // Action numbers outside 0 to kActionSlots - 1 give null.
    if (n < 0 || n >= kActionSlots) return nullptr;
    RParticles& p = g.particles;
    int32_t& id = p.actionTypes[n];
    // A missing type is remade and its new id stored back through the reference. With make false,
    // the lookup just fails.
    if (!ValidSlot(p.types, id)) {
        if (!make) return nullptr;
        id = CreateParticleType(p);
    }
    return &p.types[id];
}
int32_t ActionTypeId(RParticleCalls& g, const RValue& number) {
    const int32_t n = Int(number);
    // Gives the real type id behind an action number, or -1 when that type does not exist. It
    // never makes a type.
    return n >= 0 && n < kActionSlots && ValidSlot(g.particles.types, g.particles.actionTypes[n]) ? g.particles.actionTypes[n]
                                                                                                  : -1;
}
// The emitter an action numbers (0 to 15) in the actions' system, made when missing.
RParticleEmitter* ActionEmitter(RParticleCalls& g, const RValue& number, bool make = true) {
    const int32_t n = Int(number);
    if (n < 0 || n >= kActionSlots) return nullptr;
    RParticles& p = g.particles;
    // With make false, this returns before ActionSystem can create a system, so lookup-only
    // callers never make one.
    if (!make && !ValidSlot(p.systems, p.actionSystem)) return nullptr;
    // With make true, ActionSystem makes the system when needed, so the index is valid here.
    RParticleSystem& s = p.systems[ActionSystem(g)];
    int32_t& id = p.actionEmitters[n];
    if (!ValidSlot(s.emitters, id)) {
        if (!make) return nullptr;
        // The emitter's new slot id is stored in actionEmitters through the reference.
        id = TakeSlot(s.emitters, s.freeEmitters);
    }
    return &s.emitters[id];
}

// The position of an action, relative to self's when the action is relative.
void Place(RParticleCalls& g, CInstance* self, double& x, double& y) {
    // Offsets only when the language's argumentRelative is set and there is a self instance. For
    // example, x 10 with self at x 100 gives 110.
    if (g.language.argumentRelative && self) x += self->x, y += self->y;
}

// Makes the actions' system if needed and sets its depth.
FN(F_action_partsyst_create) { g.particles.systems[ActionSystem(g)].depth = a[0].real; }
FN(F_action_partsyst_destroy) {
    RParticles& p = g.particles;
    if (ValidSlot(p.systems, p.actionSystem)) FreeSlot(p.systems, p.freeSystems, p.actionSystem);
    // Reset to -1 even when nothing was freed, so the next action makes a fresh system.
    p.actionSystem = -1;
}
FN(F_action_partsyst_clear) {
    RParticles& p = g.particles;
    if (ValidSlot(p.systems, p.actionSystem)) ClearParticleSystem(p.systems[p.actionSystem]);
}
// Type number, shape, sprite, smallest and largest size, size increase.
FN(F_action_parttype_create) {
    RParticleType* t = ActionType(g, a[0]);
    if (!t) return;
    t->shape = Int(a[1]);
    const int32_t sprite = Int(a[2]);
    // A sprite that is not an existing sprite resource is stored as -1.
    t->sprite = ResourceExists(g.resources, kSprites, sprite) ? sprite : -1;
    // The action leaves animation, stretching, random start and size wiggle at fixed values.
    t->animate = true, t->stretch = false, t->randomStart = false;
    t->sizeMin = a[3].real, t->sizeMax = a[4].real, t->sizeIncrease = a[5].real, t->sizeWiggle = 0;
}
// The older form: type number, shape, smallest and largest size, start and end colour.
FN(F_action_parttype_create_old) {
    RParticleType* t = ActionType(g, a[0]);
    if (!t) return;
    t->shape = Int(a[1]), t->sprite = -1;
    t->sizeMin = a[2].real, t->sizeMax = a[3].real, t->sizeIncrease = 0, t->sizeWiggle = 0;
    // colorMode 1 is the mode part_type_color2 sets, with the two colours rounded.
    t->colorMode = 1, t->colors[0] = Int(a[4]), t->colors[1] = Int(a[5]);
}
// Type number, colour kind (0 mixed, 1 changing), two colours, alpha at birth and death.
FN(F_action_parttype_color) {
    RParticleType* t = ActionType(g, a[0]);
    if (!t) return;
    // Kind 0 gives mode 5, the color_mix mode. Any other kind gives mode 1, the two-colour change.
    t->colorMode = Int(a[1]) == 0 ? 5 : 1;
    t->colors[0] = Int(a[2]), t->colors[1] = Int(a[3]);
    // As in part_type_alpha2, the middle alpha is the average of birth and death.
    t->alpha1 = a[4].real, t->alpha2 = (a[4].real + a[5].real) / 2, t->alpha3 = a[5].real;
}
FN(F_action_parttype_life) {
    if (RParticleType* t = ActionType(g, a[0])) t->lifeMin = Int(a[1]), t->lifeMax = Int(a[2]);
}
// Type number, smallest and largest speed, smallest and largest direction, friction.
FN(F_action_parttype_speed) {
    RParticleType* t = ActionType(g, a[0]);
    if (!t) return;
    // Friction is stored as a negative speed increase, so friction 0.1 gives speedIncrease -0.1.
    t->speedMin = a[1].real, t->speedMax = a[2].real, t->speedIncrease = -a[5].real, t->speedWiggle = 0;
    t->directionMin = a[3].real, t->directionMax = a[4].real, t->directionIncrease = 0, t->directionWiggle = 0;
}
FN(F_action_parttype_gravity) {
    if (RParticleType* t = ActionType(g, a[0])) t->gravityAmount = a[1].real, t->gravityDirection = a[2].real;
}
// Type number, the type made every step and how many, the type made at death and how many.
FN(F_action_parttype_secondary) {
    RParticleType* t = ActionType(g, a[0]);
    if (!t) return;
    // Secondary types are given as action numbers and turned into real type ids. An action type
    // not made yet gives -1, and none is created.
    t->stepType = ActionTypeId(g, a[1]), t->stepNumber = Int(a[2]);
    t->deathType = ActionTypeId(g, a[3]), t->deathNumber = Int(a[4]);
}
// Emitter number, shape, region (xmin, xmax, ymin, ymax).
FN(F_action_partemit_create) {
    RParticleEmitter* e = ActionEmitter(g, a[0]);
    if (!e) return;
    double x1 = a[2].real, x2 = a[3].real, y1 = a[4].real, y2 = a[5].real;
    // Both corners are offset separately, so a relative region moves as a whole with self.
    Place(g, self, x1, y1);
    Place(g, self, x2, y2);
    e->region = {x1, x2, y1, y2}, e->shape = Int(a[1]), e->distribution = kDistrLinear;
}
FN(F_action_partemit_destroy) {
    // Only resets the emitter's fields in place. The slot and its id in actionEmitters are left as
    // they are.
    if (RParticleEmitter* e = ActionEmitter(g, a[0], false)) *e = RParticleEmitter{};
}
// Emitter number, type number, how many.
FN(F_action_partemit_burst) {
    const int32_t n = Int(a[0]);
    // The lookup-only call confirms that the actions' system and emitter n exist, so n is in range
    // and both stored ids are valid when read below.
    if (!ActionEmitter(g, a[0], false)) return;
    EmitParticles(g, g.particles.actionSystem, g.particles.actionEmitters[n], ActionTypeId(g, a[1]), Int64(a[2]));
}
FN(F_action_partemit_stream) {
    if (RParticleEmitter* e = ActionEmitter(g, a[0], false)) e->type = ActionTypeId(g, a[1]), e->number = Int(a[2]);
}
// Kind, position, size, colour, and where: 0 below the instances, 1 above.
FN(F_action_effect) {
    double x = a[1].real, y = a[2].real;
    Place(g, self, x, y);
    // Only 1 places the effect above the instances. Any other value puts it below.
    CreateEffect(g, Int(a[5]) == 1, Int(a[0]), x, y, Int(a[3]), Int(a[4]));
}

#undef FN

using TEmitter = RParticleEmitter;
using TAttractor = RParticleAttractor;
using TDestroyer = RParticleDestroyer;
using TDeflector = RParticleDeflector;
using TChanger = RParticleChanger;
// Pointers to the system's list members, used as template arguments so one set of element handlers
// serves every kind.
constexpr auto kEmitters = &RParticleSystem::emitters;
constexpr auto kAttractors = &RParticleSystem::attractors;
constexpr auto kDestroyers = &RParticleSystem::destroyers;
constexpr auto kDeflectors = &RParticleSystem::deflectors;
constexpr auto kChangers = &RParticleSystem::changers;

// part_type_color and part_type_alpha share the three-value handlers of color3 and alpha3.
const RFunctionDefinition<RParticleCalls> kFunctions[] = {
    {"part_type_create", Fn<F_part_type_create>, 0},
    {"part_type_destroy", Fn<F_part_type_destroy>, 1},
    {"part_type_exists", Fn<F_part_type_exists>, 1},
    {"part_type_clear", Fn<F_part_type_clear>, 1},
    {"part_type_shape", Fn<F_part_type_shape>, 2},
    {"part_type_sprite", Fn<F_part_type_sprite>, 5},
    {"part_type_size", Fn<F_part_type_size>, 5},
    {"part_type_scale", Fn<F_part_type_scale>, 3},
    {"part_type_life", Fn<F_part_type_life>, 3},
    {"part_type_step", Fn<F_part_type_step>, 3},
    {"part_type_death", Fn<F_part_type_death>, 3},
    {"part_type_speed", Fn<F_part_type_speed>, 5},
    {"part_type_direction", Fn<F_part_type_direction>, 5},
    {"part_type_orientation", Fn<F_part_type_orientation>, 6},
    {"part_type_gravity", Fn<F_part_type_gravity>, 3},
    {"part_type_color_mix", Fn<F_part_type_color_mix>, 3},
    {"part_type_color_rgb", Fn<F_part_type_color_rgb>, 7},
    {"part_type_color_hsv", Fn<F_part_type_color_hsv>, 7},
    {"part_type_color1", Fn<F_part_type_color1>, 2},
    {"part_type_color2", Fn<F_part_type_color2>, 3},
    {"part_type_color3", Fn<F_part_type_color3>, 4},
    {"part_type_color", Fn<F_part_type_color3>, 4},
    {"part_type_alpha1", Fn<F_part_type_alpha1>, 2},
    {"part_type_alpha2", Fn<F_part_type_alpha2>, 3},
    {"part_type_alpha3", Fn<F_part_type_alpha3>, 4},
    {"part_type_alpha", Fn<F_part_type_alpha3>, 4},
    {"part_type_blend", Fn<F_part_type_blend>, 2},
    {"part_system_create", Fn<F_part_system_create>, 0},
    {"part_system_destroy", Fn<F_part_system_destroy>, 1},
    {"part_system_exists", Fn<F_part_system_exists>, 1},
    {"part_system_clear", Fn<F_part_system_clear>, 1},
    {"part_system_draw_order", Fn<F_part_system_draw_order>, 2},
    {"part_system_depth", Fn<F_part_system_depth>, 2},
    {"part_system_position", Fn<F_part_system_position>, 3},
    {"part_system_automatic_update", Fn<F_part_system_automatic_update>, 2},
    {"part_system_automatic_draw", Fn<F_part_system_automatic_draw>, 2},
    {"part_system_update", Fn<F_part_system_update>, 1},
    {"part_system_drawit", Fn<F_part_system_drawit>, 1},
    {"part_particles_create", Fn<F_part_particles_create>, 5},
    {"part_particles_create_color", Fn<F_part_particles_create_color>, 6},
    {"part_particles_clear", Fn<F_part_particles_clear>, 1},
    {"part_particles_count", Fn<F_part_particles_count>, 1},
    {"part_emitter_create", Fn<F_ElementCreate<TEmitter, kEmitters>>, 1},
    {"part_emitter_destroy", Fn<F_ElementDestroy<TEmitter, kEmitters>>, 2},
    {"part_emitter_destroy_all", Fn<F_ElementDestroyAll<TEmitter, kEmitters>>, 1},
    {"part_emitter_exists", Fn<F_ElementExists<TEmitter, kEmitters>>, 2},
    {"part_emitter_clear", Fn<F_ElementClear<TEmitter, kEmitters>>, 2},
    {"part_emitter_region", Fn<F_part_emitter_region>, 8},
    {"part_emitter_burst", Fn<F_part_emitter_burst>, 4},
    {"part_emitter_stream", Fn<F_part_emitter_stream>, 4},
    {"part_attractor_create", Fn<F_ElementCreate<TAttractor, kAttractors>>, 1},
    {"part_attractor_destroy", Fn<F_ElementDestroy<TAttractor, kAttractors>>, 2},
    {"part_attractor_destroy_all", Fn<F_ElementDestroyAll<TAttractor, kAttractors>>, 1},
    {"part_attractor_exists", Fn<F_ElementExists<TAttractor, kAttractors>>, 2},
    {"part_attractor_clear", Fn<F_ElementClear<TAttractor, kAttractors>>, 2},
    {"part_attractor_position", Fn<F_part_attractor_position>, 4},
    {"part_attractor_force", Fn<F_part_attractor_force>, 6},
    {"part_destroyer_create", Fn<F_ElementCreate<TDestroyer, kDestroyers>>, 1},
    {"part_destroyer_destroy", Fn<F_ElementDestroy<TDestroyer, kDestroyers>>, 2},
    {"part_destroyer_destroy_all", Fn<F_ElementDestroyAll<TDestroyer, kDestroyers>>, 1},
    {"part_destroyer_exists", Fn<F_ElementExists<TDestroyer, kDestroyers>>, 2},
    {"part_destroyer_clear", Fn<F_ElementClear<TDestroyer, kDestroyers>>, 2},
    {"part_destroyer_region", Fn<F_part_destroyer_region>, 7},
    {"part_deflector_create", Fn<F_ElementCreate<TDeflector, kDeflectors>>, 1},
    {"part_deflector_destroy", Fn<F_ElementDestroy<TDeflector, kDeflectors>>, 2},
    {"part_deflector_destroy_all", Fn<F_ElementDestroyAll<TDeflector, kDeflectors>>, 1},
    {"part_deflector_exists", Fn<F_ElementExists<TDeflector, kDeflectors>>, 2},
    {"part_deflector_clear", Fn<F_ElementClear<TDeflector, kDeflectors>>, 2},
    {"part_deflector_region", Fn<F_part_deflector_region>, 6},
    {"part_deflector_kind", Fn<F_part_deflector_kind>, 3},
    {"part_deflector_friction", Fn<F_part_deflector_friction>, 3},
    {"part_changer_create", Fn<F_ElementCreate<TChanger, kChangers>>, 1},
    {"part_changer_destroy", Fn<F_ElementDestroy<TChanger, kChangers>>, 2},
    {"part_changer_destroy_all", Fn<F_ElementDestroyAll<TChanger, kChangers>>, 1},
    {"part_changer_exists", Fn<F_ElementExists<TChanger, kChangers>>, 2},
    {"part_changer_clear", Fn<F_ElementClear<TChanger, kChangers>>, 2},
    {"part_changer_region", Fn<F_part_changer_region>, 7},
    {"part_changer_kind", Fn<F_part_changer_kind>, 3},
    {"part_changer_types", Fn<F_part_changer_types>, 4},
    {"effect_create_below", Fn<F_effect_create_below>, 5},
    {"effect_create_above", Fn<F_effect_create_above>, 5},
    {"effect_clear", Fn<F_effect_clear>, 0},
    {"action_partsyst_create", Fn<F_action_partsyst_create>, 1},
    {"action_partsyst_destroy", Fn<F_action_partsyst_destroy>, 0},
    {"action_partsyst_clear", Fn<F_action_partsyst_clear>, 0},
    {"action_parttype_create_old", Fn<F_action_parttype_create_old>, 6},
    {"action_parttype_create", Fn<F_action_parttype_create>, 6},
    {"action_parttype_color", Fn<F_action_parttype_color>, 6},
    {"action_parttype_life", Fn<F_action_parttype_life>, 3},
    {"action_parttype_speed", Fn<F_action_parttype_speed>, 6},
    {"action_parttype_gravity", Fn<F_action_parttype_gravity>, 3},
    {"action_parttype_secondary", Fn<F_action_parttype_secondary>, 5},
    {"action_partemit_create", Fn<F_action_partemit_create>, 6},
    {"action_partemit_destroy", Fn<F_action_partemit_destroy>, 1},
    {"action_partemit_burst", Fn<F_action_partemit_burst>, 3},
    {"action_partemit_stream", Fn<F_action_partemit_stream>, 3},
    {"action_effect", Fn<F_action_effect>, 6},
};

}  // namespace

// Hands the whole table to the language's function registry, bound to `calls`.
void RegisterParticleFunctions(RLanguage& language, RParticleCalls& calls) {
    RegisterFunctions(language.functions, calls, kFunctions);
}
