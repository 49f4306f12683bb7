// Particle systems: types that say how a particle looks, moves and changes over its life;
// systems holding live particles with the emitters, attractors, destroyers, deflectors and
// changers that act on them; the update step and the drawing of a system. Random values
// come from the game's generator in a fixed order, so a scene is the same on every run.
#pragma once

#include <cstdint>
#include <set>
#include <vector>

#include "library/Function_Math.h"
#include "resources/Sprite_Class.h"

struct RGraphics;
struct RLanguage;
struct RResources;

struct RParticleType {
    bool inUse = false;
    int32_t sprite = -1;
    bool animate = true, stretch = false, randomStart = false;
    int32_t shape = 0;
    double sizeMin = 1, sizeMax = 1, sizeIncrease = 0, sizeWiggle = 0;
    double xScale = 1, yScale = 1;
    int32_t lifeMin = 100, lifeMax = 100;
    int32_t deathType = 0, deathNumber = 0, stepType = 0, stepNumber = 0;
    double speedMin = 0, speedMax = 0, speedIncrease = 0, speedWiggle = 0;
    double directionMin = 0, directionMax = 0, directionIncrease = 0, directionWiggle = 0;
    double gravityAmount = 0, gravityDirection = 270;
    double orientationMin = 0, orientationMax = 0, orientationIncrease = 0, orientationWiggle = 0;
    bool orientationRelative = false;
    int32_t colorMode = 0;  // 0 one, 1 two over life, 2 three over life, 3 RGB, 4 HSV, 5 mix
    double colors[6] = {16777215, 16777215, 16777215, 0, 0, 0};
    double alpha1 = 1, alpha2 = 1, alpha3 = 1;
    bool additive = false;
};

struct RParticle {
    int32_t type = 0;
    int32_t age = 0, life = 0;
    double x = 0, y = 0, xPrevious = 0, yPrevious = 0;
    double speed = 0, direction = 0, orientation = 0;
    double alpha = 1, size = 1;
    int32_t color = 0;
    int32_t subimageOffset = 0, phase = 0;
    bool alive = true;
};

struct RParticleRegion {
    double xmin = 0, xmax = 0, ymin = 0, ymax = 0;
};

// Element shapes and kinds, as game code numbers them.
enum : int32_t { kRegionRectangle = 0, kRegionEllipse = 1, kRegionDiamond = 2, kRegionLine = 3 };
enum : int32_t { kDistrLinear = 0, kDistrGaussian = 1, kDistrInvGaussian = 2 };

struct RParticleEmitter {
    bool inUse = false;
    int32_t number = 0;  // the stream: emitted every update
    RParticleRegion region;
    int32_t distribution = 0, shape = 0, type = 0;
};
struct RParticleAttractor {
    bool inUse = false;
    double x = 0, y = 0, force = 0, distance = 0;
    int32_t kind = 0;  // 0 constant, 1 linear, 2 quadratic
    bool additive = true;
};
struct RParticleDestroyer {
    bool inUse = false;
    RParticleRegion region;
    int32_t shape = 0;
};
struct RParticleDeflector {
    bool inUse = false;
    RParticleRegion region;
    int32_t kind = 0;  // 0 vertical, 1 horizontal
    double friction = 0;
};
struct RParticleChanger {
    bool inUse = false;
    RParticleRegion region;
    int32_t shape = 0;
    int32_t typeFrom = -1, typeTo = -1;
    int32_t kind = 0;  // 0 all, 1 shape, 2 motion
};

// The free slots of a slot table below its end, lowest first, so that creation takes the
// lowest without a scan. Every slot freed below the end is in it; an entry whose slot is
// gone since (the table was emptied) is passed over.
using RFreeSlots = std::set<int32_t>;

struct RParticleSystem {
    bool inUse = false;
    std::vector<RParticle> particles;
    std::vector<RParticleEmitter> emitters;
    std::vector<RParticleAttractor> attractors;
    std::vector<RParticleDestroyer> destroyers;
    std::vector<RParticleDeflector> deflectors;
    std::vector<RParticleChanger> changers;
    RFreeSlots freeEmitters, freeAttractors, freeDestroyers, freeDeflectors, freeChangers;
    bool oldToNew = true;
    double depth = 0;
    double x = 0, y = 0;
    bool automaticUpdate = true, automaticDraw = true;
};

constexpr int32_t kParticleShapes = 14;
// What one call may create at most (a burst, a stream, the step or death particles of one
// particle), and how many particles one system may hold: beyond them nothing more is made.
constexpr int64_t kMaxParticlesPerCall = 100000;
constexpr size_t kMaxParticlesPerSystem = 2000000;

constexpr int32_t kActionSlots = 16;

// Depths below this are never drawn by room drawing; queries answer it when nothing is drawn.
constexpr double kNoParticleDepth = -1000000000.0;

struct RParticles {
    std::vector<RParticleType> types;
    std::vector<RParticleSystem> systems;
    RFreeSlots freeTypes, freeSystems;
    std::vector<CSprite> shapes;  // the built-in shapes, made with the first system
    // The effects: their two systems and 35 types, made with the first effect.
    int32_t belowSystem = -1, aboveSystem = -1;
    std::vector<int32_t> effectTypes;
    // The particle actions work on one system of their own, with types and emitters
    // numbered 0 to 15 by the actions.
    int32_t actionSystem = -1;
    int32_t actionTypes[16] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    int32_t actionEmitters[16] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    // The current room as the effects need it, kept by the run.
    int32_t roomWidth = 640, roomHeight = 480, roomSpeed = 30, fps = 30;
};

// What particle work needs beside the particles: the random generator, and for drawing the
// resources (sprites) and the graphics.
struct RParticleCalls {
    RLanguage& language;
    RParticles& particles;
    RRandom& random;
    RResources& resources;
    RGraphics& graphics;
};

// Slot tables: creation takes the lowest free slot, else grows by one.
template <class T>
int32_t TakeSlot(std::vector<T>& table, RFreeSlots& free) {
    while (!free.empty()) {
        const int32_t i = *free.begin();
        free.erase(free.begin());
        if (i < static_cast<int32_t>(table.size()) && !table[i].inUse) {
            table[i] = T{};
            table[i].inUse = true;
            return i;
        }
    }
    table.emplace_back();
    table.back().inUse = true;
    return static_cast<int32_t>(table.size()) - 1;
}
// Empties a slot, every field back to its default, for the next creation.
template <class T>
void FreeSlot(std::vector<T>& table, RFreeSlots& free, int32_t id) {
    table[id] = T{};
    free.insert(id);
}
template <class T>
bool ValidSlot(const std::vector<T>& table, int64_t id) {
    return id >= 0 && id < static_cast<int64_t>(table.size()) && table[id].inUse;
}

int32_t CreateParticleType(RParticles& p);
int32_t CreateParticleSystem(RParticleCalls& c);
// Every list emptied and the defaults back.
void ClearParticleSystem(RParticleSystem& s);

// Creates `number` particles of a type at a point (nothing when the system or type is not
// valid or the number is below 1); with `color` at least 0 they take that colour.
void CreateParticles(RParticleCalls& c, int32_t system, double x, double y, int32_t type, int64_t number,
                     int64_t color = -1);
// An emitter's burst of `number` particles (below 0: one with a chance of 1 in -number).
void EmitParticles(RParticleCalls& c, int32_t system, int32_t emitter, int32_t type, int64_t number);

// One update step of a system.
void UpdateParticleSystem(RParticleCalls& c, int32_t system);
// Every valid system with automatic update, in index order.
void UpdateAutomaticParticleSystems(RParticleCalls& c);
// Draws a system's particles.
void DrawParticleSystem(RParticleCalls& c, int32_t system);

// Room drawing: the greatest depth below `depth` of a system drawn automatically
// (kNoParticleDepth when none), and every such system at a depth.
double HighestParticleDepthBelow(const RParticles& p, double depth);
void DrawParticleSystemsAtDepth(RParticleCalls& c, double depth);

// The triangle wave of the wiggles: -1 up to 1 and back as k runs through 0 to 4q.
double TriangleWave(int32_t k, int32_t q);
// A random value in [min, max) by a distribution; min, drawing nothing, when max <= min.
double RandomInRange(RRandom& r, int32_t distribution, double min, double max);
