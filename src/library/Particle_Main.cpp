#include "library/Particle_Main.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "code/Variable_Class.h"
#include "graphics/Graphics_Device.h"
#include "graphics/Graphics_Draw.h"
#include "graphics/Graphics_Texture.h"
#include "platform/Platform_System.h"
#include "library/Degree_Trig.h"
#include "library/Particle_Shapes.h"
#include "resources/Resource_Tables.h"

namespace {

constexpr double kRadians = M_PI / 180.0;

int32_t Round(double v) { return RoundToInt(v); }

// The number of particles a step, death or emitter number makes: below 0 it is one with a
// chance of 1 in -n.
int64_t ChanceNumber(RRandom& r, int64_t n) {
    if (n >= 0) return n;
    const int32_t range = static_cast<int32_t>(std::min<int64_t>(-n, INT32_MAX));
    return RandomBelow(r, range) == 0 ? 1 : 0;
}

int32_t BirthColor(const RParticleType& t, RRandom& r) {
    switch (t.colorMode) {
        case 3: {
            const int32_t red = Round(RandomInRange(r, kDistrLinear, t.colors[0], t.colors[1]));
            const int32_t green = Round(RandomInRange(r, kDistrLinear, t.colors[2], t.colors[3]));
            const int32_t blue = Round(RandomInRange(r, kDistrLinear, t.colors[4], t.colors[5]));
            return (red & 255) | (green & 255) << 8 | (blue & 255) << 16;
        }
        case 4: {
            const int32_t h = Round(RandomInRange(r, kDistrLinear, t.colors[0], t.colors[1]));
            const int32_t s = Round(RandomInRange(r, kDistrLinear, t.colors[2], t.colors[3]));
            const int32_t v = Round(RandomInRange(r, kDistrLinear, t.colors[4], t.colors[5]));
            return MakeColorHsv(h, s, v);
        }
        case 5: {
            const int64_t c1 = RoundToInt64(t.colors[0]), c2 = RoundToInt64(t.colors[1]);
            return MergeColor(c1, c2, RandomReal(r));
        }
        default: return static_cast<int32_t>(RoundToInt64(t.colors[0]));
    }
}

// One particle of a type at a point, its random values drawn in their fixed order.
RParticle NewParticle(const RParticleType& t, int32_t type, RRandom& r, double x, double y) {
    RParticle p;
    p.type = type;
    p.x = p.xPrevious = x;
    p.y = p.yPrevious = y;
    p.speed = RandomInRange(r, kDistrLinear, t.speedMin, t.speedMax);
    p.direction = RandomInRange(r, kDistrLinear, t.directionMin, t.directionMax);
    p.orientation = RandomInRange(r, kDistrLinear, t.orientationMin, t.orientationMax);
    p.life = Round(RandomInRange(r, kDistrLinear, t.lifeMin, t.lifeMax));
    p.color = BirthColor(t, r);
    p.alpha = t.alpha1;
    p.size = RandomInRange(r, kDistrLinear, t.sizeMin, t.sizeMax);
    p.subimageOffset = t.randomStart ? static_cast<int32_t>(RandomBelow(r, 10000)) : 0;
    p.phase = static_cast<int32_t>(RandomBelow(r, 100000));
    return p;
}

// Room left in a system for `wanted` more particles, within what one call may make.
int64_t Room(const RParticleSystem& s, int64_t wanted) {
    const int64_t left = static_cast<int64_t>(kMaxParticlesPerSystem) - static_cast<int64_t>(s.particles.size());
    return std::max<int64_t>(0, std::min({wanted, kMaxParticlesPerCall, left}));
}

void Append(RParticleCalls& c, RParticleSystem& s, double x, double y, int32_t type, int64_t number) {
    if (number < 1 || !ValidSlot(c.particles.types, type)) return;
    const int64_t n = Room(s, number);
    s.particles.reserve(s.particles.size() + static_cast<size_t>(n));
    const RParticleType& t = c.particles.types[type];
    for (int64_t k = 0; k < n; ++k) s.particles.push_back(NewParticle(t, type, c.random, x, y));
}

// The speed and direction of a vector, whose direction `turn` is -atan2(vy, vx) in degrees
// (a zero vector has direction 0).
void FromVector(double vx, double vy, double turn, double& speed, double& direction) {
    speed = std::sqrt(vx * vx + vy * vy);
    if (vx == 0 && vy == 0) {
        direction = 0;
        return;
    }
    direction = turn;
    if (direction < 0) direction += 360;
    if (direction >= 360) direction -= 360;
}

bool InRegion(const RParticleRegion& g, double x, double y) {
    return x >= g.xmin && x <= g.xmax && y >= g.ymin && y <= g.ymax;
}
bool ValidRegion(const RParticleRegion& g) { return g.xmin < g.xmax && g.ymin < g.ymax; }

// Within the shape over the region, for a point of the closed region.
bool InShape(const RParticleRegion& g, int32_t shape, double x, double y) {
    const double nx = (x - (g.xmin + g.xmax) / 2) * 2 / (g.xmax - g.xmin);
    const double ny = (y - (g.ymin + g.ymax) / 2) * 2 / (g.ymax - g.ymin);
    if (shape == kRegionEllipse) return nx * nx + ny * ny <= 1;
    if (shape == kRegionDiamond) return std::fabs(nx) + std::fabs(ny) <= 1;
    return true;
}

void RemoveDead(std::vector<RParticle>& list) {
    list.erase(std::remove_if(list.begin(), list.end(), [](const RParticle& p) { return !p.alive; }), list.end());
}

// The life step of particle i: it ages, and dies at the end of its life leaving its death
// particles, or else leaves its step particles. New ones are appended (not aged now).
void AgeParticle(RParticleCalls& c, RParticleSystem& s, size_t i) {
    RParticle& p = s.particles[i];
    ++p.age;
    const RParticleType& t = c.particles.types[p.type];
    const bool dies = p.age >= p.life;
    if (dies) p.alive = false;
    const int64_t n = ChanceNumber(c.random, dies ? t.deathNumber : t.stepNumber);
    if (n >= 1) {
        const double x = p.x, y = p.y;  // the append may move the list
        Append(c, s, x, y, dies ? t.deathType : t.stepType, n);
    }
}

// What the motion of each type needs beyond its fields, worked out once an update.
struct RTypeMotion {
    double gravityX = 0, gravityY = 0;
};

std::vector<RTypeMotion> TypeMotions(const std::vector<RParticleType>& types) {
    std::vector<RTypeMotion> m(types.size());
    for (size_t k = 0; k < types.size(); ++k)
        if (types[k].gravityAmount != 0) {
            double sn, cs;
            DegreeTrig::SinCos(types[k].gravityDirection, sn, cs);
            m[k].gravityX = types[k].gravityAmount * cs, m[k].gravityY = types[k].gravityAmount * sn;
        }
    return m;
}

// TriangleWave(n % (4 q), q), looked up: the same doubles without a division and a branch
// that goes either way at random.
template <int32_t Q>
struct RWaveTable {
    double v[4 * Q] = {};
    constexpr RWaveTable() {
        for (int32_t k = 0; k < 4 * Q; ++k) {
            double t = static_cast<double>(k) / Q;
            if (t > 2) t = 4 - t;
            v[k] = t - 1;
        }
    }
};
template <int32_t Q>
double Wave(int64_t n) {
    static constexpr RWaveTable<Q> table;
    const int64_t k = n % (4 * Q);
    return k >= 0 ? table.v[k] : TriangleWave(static_cast<int32_t>(k), Q);
}

// A batch of particles in the motion step: what the step works out for them, an array for
// each quantity, so that the turns and arc tangents of the whole batch run on vectors.
constexpr size_t kMovingBatch = 64;
struct RMovingBatch {
    RParticle* particles[kMovingBatch];
    const RParticleType* types[kMovingBatch];
    const RTypeMotion* motions[kMovingBatch];
    double direction[kMovingBatch], sn[kMovingBatch], cs[kMovingBatch];
    double vx[kMovingBatch], vy[kMovingBatch], ox[kMovingBatch], oy[kMovingBatch], angle[kMovingBatch];
    size_t size = 0;
};

// Moves a batch of particles: each particle's arithmetic is the same as when moved alone,
// in stages over the whole batch.
void MoveParticles(const std::vector<RParticleAttractor>& attractors, RMovingBatch& b) {
    const size_t n = b.size;
    bool anyVector = !attractors.empty();
    for (size_t k = 0; k < n; ++k) {
        RParticle& p = *b.particles[k];
        const RParticleType& t = *b.types[k];
        p.xPrevious = p.x, p.yPrevious = p.y;
        p.speed += t.speedIncrease;
        if (p.speed < 0) p.speed = 0;
        p.direction += t.directionIncrease;
        p.orientation += t.orientationIncrease;
        b.direction[k] = p.direction;
        b.ox[k] = b.oy[k] = 0;
        anyVector |= t.gravityAmount != 0;
    }
    // Under gravity or an attractor the motion goes through a vector and back.
    if (anyVector) {
        DegreeTrig::SinCosMany(b.direction, b.sn, b.cs, n);
        for (size_t k = 0; k < n; ++k) {
            const RParticle& p = *b.particles[k];
            b.vx[k] = p.speed * b.cs[k], b.vy[k] = -p.speed * b.sn[k];
            if (b.types[k]->gravityAmount != 0) b.vx[k] += b.motions[k]->gravityX, b.vy[k] -= b.motions[k]->gravityY;
        }
        for (const RParticleAttractor& a : attractors) {
            if (!a.inUse || a.force == 0 || a.distance == 0) continue;
            for (size_t k = 0; k < n; ++k) {
                const RParticle& p = *b.particles[k];
                const double dx = a.x - p.x, dy = a.y - p.y;
                const double dist = std::sqrt(dx * dx + dy * dy);
                if (!(dist <= a.distance) || dist == 0) continue;
                double fx = a.force * dx / dist, fy = a.force * dy / dist;
                if (a.kind == 1) {
                    const double f = (a.distance - dist) / a.distance;
                    fx *= f, fy *= f;
                } else if (a.kind == 2) {
                    const double f = (a.distance - dist) / a.distance;
                    fx *= f * f, fy *= f * f;
                }
                if (a.additive) b.vx[k] += fx, b.vy[k] += fy;
                else b.ox[k] += fx, b.oy[k] += fy;
            }
        }
        DegreeTrig::Atan2Many(b.vy, b.vx, b.angle, n);
        for (size_t k = 0; k < n; ++k) {
            RParticle& p = *b.particles[k];
            if (!attractors.empty() || b.types[k]->gravityAmount != 0)
                FromVector(b.vx[k], b.vy[k], -b.angle[k], p.speed, p.direction);
        }
    }
    // The step along the motion, with its wiggles.
    for (size_t k = 0; k < n; ++k) {
        const RParticle& p = *b.particles[k];
        const RParticleType& t = *b.types[k];
        const double w1 = Wave<6>(p.age + 3 * int64_t{p.phase});
        const double w2 = Wave<5>(p.age + 4 * int64_t{p.phase});
        b.vx[k] = p.speed + t.speedWiggle * w2;  // the speed of the step
        b.direction[k] = p.direction + t.directionWiggle * w1;
    }
    DegreeTrig::SinCosMany(b.direction, b.sn, b.cs, n);
    for (size_t k = 0; k < n; ++k) {
        RParticle& p = *b.particles[k];
        const double speed = b.vx[k];
        if (speed != 0 || !std::isfinite(b.direction[k])) {
            p.x += speed * b.cs[k] + b.ox[k];
            p.y += -speed * b.sn[k] + b.oy[k];
        } else {
            p.x += b.ox[k], p.y += b.oy[k];  // a zero step: the same sums without the turn
        }
    }
}

// Moves the living particles of [begin, end), a batch at a time, and hands each moved one
// to `then`.
// With `age`, each is aged first (for types that leave no particles on a step or at death).
template <typename Then>
void MoveRange(const std::vector<RParticleType>& types, const std::vector<RTypeMotion>& motions, RParticleSystem& s,
               size_t begin, size_t end, bool age, Then then) {
    RMovingBatch batch;
    const auto flush = [&] {
        MoveParticles(s.attractors, batch);
        for (size_t k = 0; k < batch.size; ++k) then(*batch.particles[k]);
        batch.size = 0;
    };
    for (size_t i = begin; i < end; ++i) {
        RParticle& p = s.particles[i];
        if (age && ++p.age >= p.life) p.alive = false;
        if (!p.alive) continue;
        const size_t k = batch.size++;
        batch.particles[k] = &p, batch.types[k] = &types[p.type], batch.motions[k] = &motions[p.type];
        if (batch.size == kMovingBatch) flush();
    }
    if (batch.size) flush();
}

void DeflectParticle(const std::vector<RParticleDeflector>& deflectors, RParticle& p) {
    for (const RParticleDeflector& d : deflectors) {
        if (!d.inUse || !ValidRegion(d.region) || !InRegion(d.region, p.x, p.y)) continue;
        if (d.kind == 1) {
            p.direction = 180 - p.direction;
            if (p.direction < 0) p.direction += 360;
            p.x = 2 * p.xPrevious - p.x;
        } else {
            p.direction = 360 - p.direction;
            p.y = 2 * p.yPrevious - p.y;
        }
        p.speed -= d.friction;
        if (p.speed < 0) p.speed = 0;
    }
}

bool Destroyed(const std::vector<RParticleDestroyer>& destroyers, const RParticle& p) {
    for (const RParticleDestroyer& d : destroyers)
        if (d.inUse && ValidRegion(d.region) && d.shape >= 0 && d.shape <= 2 && InRegion(d.region, p.x, p.y) &&
            InShape(d.region, d.shape, p.x, p.y))
            return true;
    return false;
}

void ChangerPass(RParticleCalls& c, RParticleSystem& s) {
    for (const RParticleChanger& ch : s.changers) {
        if (!ch.inUse || !ValidRegion(ch.region) || !ValidSlot(c.particles.types, ch.typeTo)) continue;
        const int32_t shape = ch.shape == kRegionEllipse || ch.shape == kRegionDiamond ? ch.shape : kRegionRectangle;
        for (RParticle& p : s.particles) {
            if (p.type != ch.typeFrom || !InRegion(ch.region, p.x, p.y) || !InShape(ch.region, shape, p.x, p.y)) continue;
            const RParticle f = NewParticle(c.particles.types[ch.typeTo], ch.typeTo, c.random, p.x, p.y);
            p.type = ch.typeTo;
            if (ch.kind == 0) {
                p = f;
            } else if (ch.kind == 1) {
                p.color = f.color, p.alpha = f.alpha, p.size = f.size;
                p.subimageOffset = f.subimageOffset, p.orientation = f.orientation;
            } else {
                p.speed = f.speed, p.direction = f.direction;
            }
        }
    }
}

void AppearParticle(const RParticleType& t, RRandom& random, RParticle& p) {
    p.size += t.sizeIncrease;
    if (p.size < 0) p.size = 0;
    // The share of its life gone, twice: 2 age / life is exactly twice age / life.
    const double twice = p.life < 1 ? 1.0 : 2 * (static_cast<double>(p.age) / p.life);
    if (p.age < 1 || p.life < 1) {
        p.color = BirthColor(t, random);
    } else if (t.colorMode == 1) {
        const double k = std::min(1.0, twice / 2);
        p.color = MergeColor(RoundToInt64(t.colors[0]), RoundToInt64(t.colors[1]), k);
    } else if (t.colorMode == 2) {
        // The first half of life from the first colour to the second, the rest on to the
        // third; picked by index rather than by a branch that goes either way.
        const double k = std::min(2.0, twice);
        const int late = k >= 1;
        p.color = MergeColor(RoundToInt64(t.colors[late]), RoundToInt64(t.colors[late + 1]), k - late);
    }
    const double k = twice;
    const double early = (1 - k) * t.alpha1 + k * t.alpha2, late = (2 - k) * t.alpha2 + (k - 1) * t.alpha3;
    p.alpha = k >= 1 ? late : early;
}

// A processor's share of a system is at least this many particles: systems of fewer than
// two shares are moved on the calling thread alone.
constexpr size_t kParallelShare = 2048;

// Moves (and deflects) each living particle; no random number is drawn, so the particles
// are shared out among the processors.
void MovePass(const std::vector<RParticleType>& types, const std::vector<RTypeMotion>& motions, RParticleSystem& s,
              size_t count) {
    const bool deflect = !s.deflectors.empty();
    Platform::ParallelFor(count, kParallelShare, [&](size_t begin, size_t end) {
        MoveRange(types, motions, s, begin, end, false, [&](RParticle& p) {
            if (deflect) DeflectParticle(s.deflectors, p);
        });
    });
}

// The update in its passes: life, motion, deflectors, changers, destroyers, appearance.
void UpdateInPasses(RParticleCalls& c, RParticleSystem& s) {
    const size_t n = s.particles.size();
    for (size_t i = 0; i < n; ++i) AgeParticle(c, s, i);
    RemoveDead(s.particles);
    const std::vector<RParticleType>& types = c.particles.types;
    MovePass(types, TypeMotions(types), s, s.particles.size());
    ChangerPass(c, s);
    if (!s.destroyers.empty()) {
        for (RParticle& p : s.particles)
            if (Destroyed(s.destroyers, p)) p.alive = false;
        RemoveDead(s.particles);
    }
    for (RParticle& p : s.particles) AppearParticle(types[p.type], c.random, p);
}

// The same update for a system without changers, with the same random numbers in the same
// order: the life step draws for each particle in list order before anything else draws,
// and appearance draws only for the particles born in this update, which stand after all
// the others. So the particles from before the update are moved, tested and given their
// look in one pass shared out among the processors, and only the newborn on this thread.
void UpdateWithoutChangers(RParticleCalls& c, RParticleSystem& s) {
    const size_t n = s.particles.size();
    const std::vector<RParticleType>& types = c.particles.types;
    // The life step draws and leaves particles only for types with step or death particles;
    // without them it is ageing alone, done in the shared pass.
    const bool births = std::any_of(types.begin(), types.end(),
                                    [](const RParticleType& t) { return t.stepNumber != 0 || t.deathNumber != 0; });
    if (births)
        for (size_t i = 0; i < n; ++i) AgeParticle(c, s, i);
    const std::vector<RTypeMotion> motions = TypeMotions(types);
    const bool deflect = !s.deflectors.empty(), destroy = !s.destroyers.empty();
    // Deflected and tested after the move; false when destroyed.
    const auto test = [&](RParticle& p) {
        if (deflect) DeflectParticle(s.deflectors, p);
        if (destroy && Destroyed(s.destroyers, p)) p.alive = false;
        return p.alive;
    };
    // Only a particle whose age or life a saved game left below 1 would draw: those are
    // given their look afterwards, in order.
    std::atomic<bool> drawing{false};
    Platform::ParallelFor(n, kParallelShare, [&](size_t begin, size_t end) {
        MoveRange(types, motions, s, begin, end, !births, [&](RParticle& p) {
            if (!test(p)) return;
            if (p.age < 1 || p.life < 1) drawing.store(true, std::memory_order_relaxed);
            else AppearParticle(types[p.type], c.random, p);
        });
    });
    if (drawing)
        for (size_t i = 0; i < n; ++i) {
            RParticle& p = s.particles[i];
            if (p.alive && (p.age < 1 || p.life < 1)) AppearParticle(types[p.type], c.random, p);
        }
    MoveRange(types, motions, s, n, s.particles.size(), false, [&](RParticle& p) {
        if (test(p)) AppearParticle(types[p.type], c.random, p);
    });
    RemoveDead(s.particles);
}

void MakeShapes(RParticleCalls& c) {
    if (!c.particles.shapes.empty()) return;
    const std::vector<TBitmap32> pictures = ParticleShapePictures();
    c.particles.shapes.resize(kParticleShapes);
    for (int32_t i = 0; i < kParticleShapes; ++i) {
        CSprite& s = c.particles.shapes[i];
        s.CreateFromBitmap(pictures[0], false, false, 32, 32);
        s.images[0].AlphaFrom(pictures[i + 1]);
        CreateSpriteTextures(c.graphics, s);
    }
}

}  // namespace

double TriangleWave(int32_t k, int32_t q) {
    double t = static_cast<double>(k) / q;
    if (t > 2) t = 4 - t;
    return t - 1;
}

double RandomInRange(RRandom& r, int32_t distribution, double min, double max) {
    if (max <= min) return min;
    if (distribution != kDistrGaussian && distribution != kDistrInvGaussian) return min + RandomReal(r) * (max - min);
    double g;
    for (;;) {
        g = (RandomReal(r) - 0.5) * 6;
        const double r2 = RandomReal(r);
        if (std::exp(-g * g / 2) > r2) break;
    }
    if (distribution == kDistrGaussian) return min + (max - min) * (g + 3) / 6;
    if (g < 0) g += 6;
    return min + (max - min) * g / 6;
}

int32_t CreateParticleType(RParticles& p) { return TakeSlot(p.types, p.freeTypes); }

int32_t CreateParticleSystem(RParticleCalls& c) {
    MakeShapes(c);
    return TakeSlot(c.particles.systems, c.particles.freeSystems);
}

void ClearParticleSystem(RParticleSystem& s) {
    const bool inUse = s.inUse;
    s = RParticleSystem{};
    s.inUse = inUse;
}

void CreateParticles(RParticleCalls& c, int32_t system, double x, double y, int32_t type, int64_t number,
                     int64_t color) {
    if (!ValidSlot(c.particles.systems, system)) return;
    RParticleSystem& s = c.particles.systems[system];
    const size_t before = s.particles.size();
    Append(c, s, x, y, type, number);
    if (color >= 0)
        for (size_t i = before; i < s.particles.size(); ++i) s.particles[i].color = static_cast<int32_t>(color);
}

void EmitParticles(RParticleCalls& c, int32_t system, int32_t emitter, int32_t type, int64_t number) {
    if (!ValidSlot(c.particles.systems, system)) return;
    RParticleSystem& s = c.particles.systems[system];
    if (!ValidSlot(s.emitters, emitter)) return;
    const RParticleEmitter e = s.emitters[emitter];
    number = ChanceNumber(c.random, number);
    if (number < 1 || !ValidSlot(c.particles.types, type)) return;
    const int64_t n = Room(s, number);
    s.particles.reserve(s.particles.size() + static_cast<size_t>(n));
    const RParticleType& t = c.particles.types[type];
    const RParticleRegion& g = e.region;
    for (int64_t k = 0; k < n; ++k) {
        double u, v;
        for (;;) {
            u = RandomInRange(c.random, e.distribution, 0, 1);
            v = RandomInRange(c.random, e.distribution, 0, 1);
            if (e.distribution == kDistrInvGaussian && e.shape != kRegionLine) {
                if (RandomReal(c.random) >= 0.5) v = RandomInRange(c.random, kDistrLinear, 0, 1);
                else u = RandomInRange(c.random, kDistrLinear, 0, 1);
            }
            if (e.shape == kRegionEllipse && (u - 0.5) * (u - 0.5) + (v - 0.5) * (v - 0.5) > 0.25) continue;
            if (e.shape == kRegionDiamond && std::fabs(u - 0.5) + std::fabs(v - 0.5) > 0.5) continue;
            break;
        }
        const double x = g.xmin + u * (g.xmax - g.xmin);
        const double y = g.ymin + (e.shape == kRegionLine ? u : v) * (g.ymax - g.ymin);
        s.particles.push_back(NewParticle(t, type, c.random, x, y));
    }
}

void UpdateParticleSystem(RParticleCalls& c, int32_t system) {
    if (!ValidSlot(c.particles.systems, system)) return;
    RParticleSystem& s = c.particles.systems[system];
    if (s.changers.empty()) UpdateWithoutChangers(c, s);
    else UpdateInPasses(c, s);
    for (size_t k = 0; k < s.emitters.size(); ++k) {
        const RParticleEmitter& e = s.emitters[k];
        if (e.inUse && e.number != 0) EmitParticles(c, system, static_cast<int32_t>(k), e.type, e.number);
    }
}

void UpdateAutomaticParticleSystems(RParticleCalls& c) {
    for (size_t i = 0; i < c.particles.systems.size(); ++i)
        if (c.particles.systems[i].inUse && c.particles.systems[i].automaticUpdate)
            UpdateParticleSystem(c, static_cast<int32_t>(i));
}

void DrawParticleSystem(RParticleCalls& c, int32_t system) {
    if (!ValidSlot(c.particles.systems, system)) return;
    const RParticleSystem& s = c.particles.systems[system];
    RGraphics& g = c.graphics;
    const bool interpolation = g.states.interpolation;
    SetInterpolation(g, true);
    bool adding = false;  // additive blending switched on for the particle before
    const size_t n = s.particles.size();
    for (size_t k = 0; k < n; ++k) {
        const RParticle& p = s.particles[s.oldToNew ? k : n - 1 - k];
        if (p.life < 1) continue;
        const RParticleType& t = c.particles.types[p.type];
        const CSprite* sprite = nullptr;
        if (ResourceExists(c.resources, kSprites, t.sprite) && t.sprite < static_cast<int32_t>(c.resources.sprites.size()))
            sprite = &c.resources.sprites[t.sprite];
        else if (t.shape >= 0 && t.shape < static_cast<int32_t>(c.particles.shapes.size()))
            sprite = &c.particles.shapes[t.shape];
        if (!sprite || sprite->ImageCount() == 0) continue;
        int64_t subimage = p.subimageOffset;
        if (t.animate)
            subimage = t.stretch ? static_cast<int64_t>(std::floor(static_cast<double>(sprite->ImageCount()) * p.age / p.life)) +
                                       p.subimageOffset
                                 : static_cast<int64_t>(p.subimageOffset) + p.age;
        double angle = p.orientation;
        if (t.orientationRelative) angle += p.direction;
        angle += t.orientationWiggle * Wave<4>(p.age + 2 * int64_t{p.phase});
        const double scale = p.size + t.sizeWiggle * Wave<4>(p.age + int64_t{p.phase});
        if (t.additive != adding) {
            SetBlendMode(g, t.additive ? 1 : 0);
            adding = t.additive;
        }
        DrawTextureTransformed(g, sprite->Texture(subimage), p.color, sprite->xOrigin, sprite->yOrigin, p.x + s.x,
                               p.y + s.y, scale * t.xScale, scale * t.yScale, angle * kRadians, p.alpha);
    }
    if (adding) SetBlendMode(g, 0);
    SetInterpolation(g, interpolation);
}

double HighestParticleDepthBelow(const RParticles& p, double depth) {
    double best = kNoParticleDepth;
    for (const RParticleSystem& s : p.systems)
        if (s.inUse && s.automaticDraw && s.depth < depth && s.depth > best) best = s.depth;
    return best;
}

void DrawParticleSystemsAtDepth(RParticleCalls& c, double depth) {
    for (size_t i = 0; i < c.particles.systems.size(); ++i) {
        const RParticleSystem& s = c.particles.systems[i];
        if (s.inUse && s.automaticDraw && std::fabs(s.depth - depth) < 0.01) DrawParticleSystem(c, static_cast<int32_t>(i));
    }
}
