/*
 * Builds the built-in particle effects on top of the particle systems and types. CreateEffect
 * makes sure two effect systems exist, one at depth 100000 and one at -100000, and on first use
 * reserves one particle type for each effect slot. A CEffect, holding the calls, the time factor
 * and the chosen system, then rewrites the slot's type for the requested kind and size and emits
 * particles with it. Speeds, growth and gravity are multiplied by the time factor and lives
 * divided by it.
 */
#include "library/Particle_Effect.h"

#include <algorithm>

#include "code/Variable_Class.h"

namespace {

// The effects' types, in the order they are made.
enum : int32_t {
    // The values index effectTypes. Each explosion's B type follows its A type because Explosion
    // reaches it as a + 1, and the three sizes of each effect are consecutive so the size index k
    // is added to the first.
    kExplosionA1, kExplosionB1, kExplosionA2, kExplosionB2, kExplosionA3, kExplosionB3,
    kRing1, kRing2, kRing3, kEllipse1, kEllipse2, kEllipse3, kFirework1, kFirework2, kFirework3,
    kSmoke1, kSmoke2, kSmoke3, kSmokeUp1, kSmokeUp2, kSmokeUp3, kStar1, kStar2, kStar3,
    kSpark1, kSpark2, kSpark3, kFlare1, kFlare2, kFlare3, kCloud1, kCloud2, kCloud3, kRain, kSnow,
    kEffectTypeCount
};

int32_t Round(double v) { return RoundToInt(v); }

// The time factor: effects keep their real-time length when the game runs faster than 30
// steps a second.
double TimeFactor(const RParticles& p) {
    // With room speed 60 and fps 60 the ratio 1 is below 1.2, giving 30/60 = 0.5. With room speed
    // 60 and fps 40 the ratio 1.5 gives 30/40 = 0.75. A room speed of 30 or less gives 1.
    if (p.roomSpeed <= 30 || p.fps <= 30) return 1;
    if (static_cast<double>(p.roomSpeed) / p.fps < 1.2) return 30.0 / p.roomSpeed;
    return 30.0 / p.fps;
}

struct CEffect {
    RParticleCalls& c;
    double f;
    int32_t system;
    // Maps an effect slot to its particle type through the ids reserved in effectTypes.
    RParticleType& Type(int32_t k) { return c.particles.types[c.particles.effectTypes[k]]; }
    int32_t Id(int32_t k) const { return c.particles.effectTypes[k]; }
    void Create(int32_t k, double x, double y, int64_t number, int32_t color) {
        CreateParticles(c, system, x, y, Id(k), number, color);
    }
    void Size(RParticleType& t, double min, double max, double increase) {
        t.sizeMin = min, t.sizeMax = max, t.sizeIncrease = increase, t.sizeWiggle = 0;
    }
    void Speed(RParticleType& t, double min, double max, double increase) {
        t.speedMin = min, t.speedMax = max, t.speedIncrease = increase, t.speedWiggle = 0;
    }
    static void Direction(RParticleType& t, double min, double max) {
        t.directionMin = min, t.directionMax = max, t.directionIncrease = 0, t.directionWiggle = 0;
    }
    static void Orientation(RParticleType& t, double min, double max, bool relative = false) {
        t.orientationMin = min, t.orientationMax = max, t.orientationIncrease = 0, t.orientationWiggle = 0;
        t.orientationRelative = relative;
    }
    // Lives are divided by the factor: at f = 0.5, a life of 10 becomes 20 steps.
    void Life(RParticleType& t, double a, double b) const { t.lifeMin = Round(a / f), t.lifeMax = Round(b / f); }
    // The middle alpha is the average: 0.6 to 0 passes through 0.3.
    static void Alpha2(RParticleType& t, double a, double b) { t.alpha1 = a, t.alpha2 = (a + b) / 2, t.alpha3 = b; }

    void Explosion(int32_t size, double x, double y, int32_t color) {
        // Size 0 is small, 2 is large, and any other value, 5 included, is medium.
        const int32_t a = size == 0 ? kExplosionA1 : size == 2 ? kExplosionA3 : kExplosionA2;
        const double sizes[3] = {0.1, 0.3, 0.4}, incA[3] = {0.05, 0.1, 0.2}, incB[3] = {0.1, 0.2, 0.4};
        const double speed[3] = {2, 4, 7}, speedInc[3] = {-0.1, -0.18, -0.2};
        const double lifeA[3][2] = {{10, 15}, {12, 17}, {15, 20}}, lifeB[3] = {15, 17, 20};
        const int32_t k = size == 0 ? 0 : size == 2 ? 2 : 1;
        RParticleType& ta = Type(a);
        ta.shape = 10;
        Size(ta, sizes[k], sizes[k], incA[k] * f);
        Orientation(ta, 0, 360);
        Direction(ta, 0, 360);
        Speed(ta, speed[k] * f, speed[k] * f, speedInc[k] * f);
        Alpha2(ta, 0.6, 0);
        Life(ta, lifeA[k][0], lifeA[k][1]);
        RParticleType& tb = Type(a + 1);
        tb.shape = 10;
        Size(tb, sizes[k], sizes[k], incB[k] * f);
        Orientation(tb, 0, 360);
        Alpha2(tb, 0.8, 0);
        Life(tb, lifeB[k], lifeB[k]);
        // Twenty A particles fly out in every direction, slowing down, while one B particle grows
        // at the centre, drawn with color 0.
        Create(a, x, y, 20, color);
        Create(a + 1, x, y, 1, 0);
    }

    void Ring(int32_t size, double x, double y, int32_t color, bool ellipse) {
        const int32_t k = size == 0 ? 0 : size == 2 ? 2 : 1;
        const double ringInc[3] = {0.15, 0.25, 0.4}, ellipseInc[3] = {0.2, 0.35, 0.6};
        const double life[3][2] = {{10, 12}, {13, 15}, {18, 20}};
        const int32_t id = (ellipse ? kEllipse1 : kRing1) + k;
        RParticleType& t = Type(id);
        t.shape = 6;
        Alpha2(t, 1, 0);
        // The ring starts at size 0 and only grows by the increase each step; the ellipse halves
        // its height.
        Size(t, 0, 0, (ellipse ? ellipseInc[k] : ringInc[k]) * f);
        Life(t, life[k][0], life[k][1]);
        if (ellipse) t.xScale = 1, t.yScale = 0.5;
        Create(id, x, y, 1, color);
    }

    void Firework(int32_t size, double x, double y, int32_t color) {
        const int32_t k = size == 0 ? 0 : size == 2 ? 2 : 1;
        const double speedMax[3] = {3, 6, 8}, life[3][2] = {{15, 25}, {20, 30}, {30, 40}}, gravity[3] = {0.1, 0.15, 0.17};
        const int64_t count[3] = {75, 150, 250};
        RParticleType& t = Type(kFirework1);
        t.shape = 8;
        Size(t, 0.1, 0.2, 0);
        Speed(t, 0.5 * f, speedMax[k] * f, 0);
        Direction(t, 0, 360);
        Alpha2(t, 1, 0.4);
        Life(t, life[k][0], life[k][1]);
        // Each particle is pulled toward direction 270 by an amount scaled like the speeds.
        t.gravityAmount = gravity[k] * f, t.gravityDirection = 270;
        Create(kFirework1, x, y, count[k], color);
    }

    void Smoke(int32_t size, double x, double y, int32_t color, bool up) {
        const int32_t k = size == 0 ? 0 : size == 2 ? 2 : 1;
        const double sizes[3][2] = {{0.2, 0.4}, {0.4, 0.7}, {0.4, 1.0}}, life[3] = {25, 30, 50};
        const double speeds[3][2] = {{3, 4}, {5, 6}, {6, 7}};
        const int32_t count[3] = {6, 11, 16}, spread[3] = {10, 30, 60};
        const int32_t id = (up ? kSmokeUp1 : kSmoke1) + k;
        RParticleType& t = Type(id);
        t.shape = 10;
        Size(t, sizes[k][0], sizes[k][1], -0.01 * f);
        Alpha2(t, 0.4, 0);
        Life(t, life[k], life[k]);
        // Only the rising kind sets a speed and a direction, straight up at 90.
        if (up) {
            Speed(t, speeds[k][0] * f, speeds[k][1] * f, 0);
            Direction(t, 90, 90);
        }
        for (int32_t n = 0; n < count[k]; ++n) {
            // Spread halves exactly because every spread is even: medium places each puff at x -
            // 15 plus RandomBelow(c.random, 30).
            const double px = x - spread[k] / 2 + RandomBelow(c.random, spread[k]);
            const double py = y - spread[k] / 2 + RandomBelow(c.random, spread[k]);
            Create(id, px, py, 1, color);
        }
    }

    // Stars, sparks and flares share this code; `first` picks the slot group and `shape` the drawn
    // shape.
    void Star(int32_t size, double x, double y, int32_t color, int32_t first, int32_t shape) {
        const int32_t k = size == 0 ? 0 : size == 2 ? 2 : 1;
        const double sizes[3] = {0.4, 0.75, 1.2}, inc[3] = {-0.02, -0.03, -0.04}, life[3] = {20, 25, 30};
        RParticleType& t = Type(first + k);
        t.shape = shape;
        Size(t, sizes[k], sizes[k], inc[k] * f);
        Orientation(t, 0, 360);
        Life(t, life[k], life[k]);
        Create(first + k, x, y, 1, color);
    }

    void Cloud(int32_t size, double x, double y, int32_t color) {
        const int32_t k = size == 0 ? 0 : size == 2 ? 2 : 1;
        const double sizes[3] = {2, 4, 8};
        RParticleType& t = Type(kCloud1 + k);
        t.shape = 10;
        Size(t, sizes[k], sizes[k], 0);
        t.xScale = 1, t.yScale = 0.5;
        // Fades in to 0.3 and out again over a life of 100 steps at f = 1.
        t.alpha1 = 0, t.alpha2 = 0.3, t.alpha3 = 0;
        Life(t, 100, 100);
        Create(kCloud1 + k, x, y, 1, color);
    }

    void Rain(int32_t size, int32_t color) {
        const int32_t k = size == 0 ? 0 : size == 2 ? 2 : 1;
        const int32_t count[3] = {2, 5, 9};
        RParticleType& t = Type(kRain);
        t.shape = 3;
        Size(t, 0.2, 0.3, 0);
        Orientation(t, 0, 0, true);
        Speed(t, 7 * f, 7 * f, 0);
        Direction(t, 260, 260);
        t.alpha1 = t.alpha2 = t.alpha3 = 0.4;
        // The life follows the room height: 480 pixels at f = 1 gives 96 steps. Drops start over
        // 1.2 room widths, 11 to 30 pixels above the top.
        t.lifeMin = t.lifeMax = Round(c.particles.roomHeight * 0.2 / f);
        for (int32_t n = 0; n < count[k]; ++n) {
            const double px = RandomReal(c.random) * 1.2 * c.particles.roomWidth;
            const double py = static_cast<double>(RandomBelow(c.random, 20)) - 30;
            Create(kRain, px, py, 1, color);
        }
    }

    void Snow(int32_t size, int32_t color) {
        const int32_t k = size == 0 ? 0 : size == 2 ? 2 : 1;
        const int32_t count[3] = {1, 3, 7};
        RParticleType& t = Type(kSnow);
        t.shape = 13;
        Size(t, 0.1, 0.25, 0);
        t.alpha1 = t.alpha2 = t.alpha3 = 0.6;
        Orientation(t, 0, 360);
        Speed(t, 2.5 * f, 3 * f, 0);
        // Falls within 240 to 300 degrees, the direction wiggling by 20.
        t.directionMin = 240, t.directionMax = 300, t.directionIncrease = 0, t.directionWiggle = 20;
        // Half the room height: 480 pixels at f = 1 gives a life of 240 steps.
        t.lifeMin = t.lifeMax = Round(c.particles.roomHeight * 0.5 / f);
        for (int32_t n = 0; n < count[k]; ++n) {
            const double px = RandomReal(c.random) * 1.2 * c.particles.roomWidth - 60;
            const double py = static_cast<double>(RandomBelow(c.random, 20)) - 30;
            Create(kSnow, px, py, 1, color);
        }
    }
};

// The effect system of a side, made anew when it does not exist.
int32_t EffectSystem(RParticleCalls& c, int32_t& id, double depth) {
    // A system the game has destroyed is made again, and its new id is written back through `id`;
    // the depth is set only on creation.
    if (!ValidSlot(c.particles.systems, id)) {
        id = CreateParticleSystem(c);
        c.particles.systems[id].depth = depth;
    }
    return id;
}

}  // namespace

void CreateEffect(RParticleCalls& c, bool above, int32_t kind, double x, double y, int32_t size, int32_t color) {
    RParticles& p = c.particles;
    // Both systems and all types are set up before the kind check, so even an unknown kind creates
    // them.
    EffectSystem(c, p.belowSystem, 100000);
    EffectSystem(c, p.aboveSystem, -100000);
    // Filled once with one type per slot (35), in enum order, so the enum values index it.
    if (p.effectTypes.empty())
        for (int32_t k = 0; k < kEffectTypeCount; ++k) p.effectTypes.push_back(CreateParticleType(p));
    // Kinds outside 0 to 11 do nothing more.
    if (kind < 0 || kind > 11) return;
    // The factor is taken from the current room speed and fps on each call.
    CEffect e{c, TimeFactor(p), above ? p.aboveSystem : p.belowSystem};
    switch (kind) {
        case 0: e.Explosion(size, x, y, color); break;
        case 1: e.Ring(size, x, y, color, false); break;
        case 2: e.Ring(size, x, y, color, true); break;
        case 3: e.Firework(size, x, y, color); break;
        case 4: e.Smoke(size, x, y, color, false); break;
        case 5: e.Smoke(size, x, y, color, true); break;
        case 6: e.Star(size, x, y, color, kStar1, 4); break;
        case 7: e.Star(size, x, y, color, kSpark1, 9); break;
        case 8: e.Star(size, x, y, color, kFlare1, 8); break;
        case 9: e.Cloud(size, x, y, color); break;
        case 10: e.Rain(size, color); break;
        case 11: e.Snow(size, color); break;
        default: break;
    }
}

void ClearEffects(RParticles& p) {
    // Only the particles are removed; the systems and the reserved types stay for later effects.
    for (int32_t id : {p.belowSystem, p.aboveSystem})
        if (ValidSlot(p.systems, id)) p.systems[id].particles.clear();
}
