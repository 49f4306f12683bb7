// Particle systems: the update step in its order, emission, the chance rule, the caps,
// colours and alphas over life, and the effects.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "TestSupport.h"
#include "library/Degree_Trig.h"
#include "library/Particle_Effect.h"
#include "library/Particle_Main.h"
#include "platform/Platform_System.h"

namespace {

// This harness drives the particle built-ins by name, as game code would call them, on a fresh
// test game.
struct RParticleGame : RTestGame {
    RLanguage& l = game.language;
    RParticles& p = game.particles;
    RValue Call(const char* name, std::vector<RValue> args = {}) { return CallBuiltin(l, name, args); }
    // Num returns only the real part of the result, as the number the built-in answers.
    double Num(const char* name, std::vector<RValue> args = {}) { return Call(name, std::move(args)).real; }
    // A fixed seed makes every random draw repeat from run to run; the tests that build two games
    // and compare their particles bit for bit depend on this.
    RParticleGame() { game.random.seed = 12345; }
    // This returns a reference to the system's live particle list, so a test that reads it after
    // later updates sees the new state.
    std::vector<RParticle>& Particles(int32_t system) { return p.systems[system].particles; }
    // A type that stands still and lives `life` steps.
    int32_t StillType(int32_t life) {
        const double t = Num("part_type_create");
        // Setting the life minimum and maximum to the same value leaves no random spread, so the
        // particle dies exactly when its age reaches life.
        Call("part_type_life", {t, double(life), double(life)});
        return static_cast<int32_t>(t);
    }
};

}  // namespace

TEST(Particles, RangesAndWaves) {
    RRandom r{7};
    // When the maximum is below the minimum, the result is the minimum and no draw is made.
    EXPECT_EQ(RandomInRange(r, kDistrLinear, 0.4, 0.3), 0.4);
    EXPECT_EQ(r.seed, 7u);  // nothing drawn when max <= min
    // Each of the distributions 0, 1 and 2 keeps its values in the half-open range from 2 to 5.
    for (int d = 0; d < 3; ++d)
        for (int k = 0; k < 200; ++k) {
            const double v = RandomInRange(r, d, 2, 5);
            EXPECT_TRUE(v >= 2 && v < 5) << d << " " << v;
        }
    // Each row is {step, period, expected}; the wave climbs from -1 at step 0 to 0 at one period
    // and 1 at two periods, then falls to 0 at three. For example, step 3 of period 6 is halfway
    // from -1 to 0, which gives -0.5, and step 8 of period 4 is at two periods, which gives 1.
    const double waves[][3] = {{0, 6, -1}, {6, 6, 0}, {12, 6, 1}, {18, 6, 0}, {3, 6, -0.5}, {10, 5, 1}, {8, 4, 1}};
    for (const auto& w : waves) EXPECT_DOUBLE_EQ(TriangleWave(int32_t(w[0]), int32_t(w[1])), w[2]);
}

TEST(Particles, LifeDeathAndStepParticles) {
    RParticleGame t;
    const double s = t.Num("part_system_create");
    const int32_t a = t.StillType(3), b = t.StillType(10), zero = t.StillType(0);
    // This makes 2 particles of a and, on the next line, 1 of zero, so the count is 3.
    t.Call("part_particles_create", {s, 10.0, 20.0, double(a), 2.0});
    t.Call("part_particles_create", {s, 10.0, 20.0, double(zero), 1.0});
    EXPECT_EQ(t.Num("part_particles_count", {s}), 3);
    t.Call("part_system_update", {s});
    EXPECT_EQ(t.Num("part_particles_count", {s}), 2);  // life 0 dies in the first update
    // Each particle of a that dies now leaves 3 particles of b.
    t.Call("part_type_death", {double(a), 3.0, double(b)});
    // b gets speed 2 with the default direction, which moves it along +x, as the x check below
    // shows.
    t.Call("part_type_speed", {double(b), 2.0, 2.0, 0.0, 0.0});
    t.Call("part_system_update", {s});
    t.Call("part_system_update", {s});  // age 3: both die, each leaving 3 of b
    const auto& list = t.Particles(int32_t(s));
    // 6 is the 2 dying particles of a times 3 each.
    ASSERT_EQ(list.size(), 6u);
    for (const RParticle& q : list) {
        EXPECT_EQ(q.type, b);
        EXPECT_EQ(q.age, 0);  // not aged in the pass that made them
        // The particles started at x 10 and moved 2 at speed 2, which gives 12.
        EXPECT_DOUBLE_EQ(q.x, 12);  // but moved in it
    }
    // A step type with number 1: one new particle per live particle per step.
    t.Call("part_type_step", {double(b), 1.0, double(a)});
    t.Call("part_system_update", {s});
    // The 6 particles of b each made 1 of a, which gives 12.
    EXPECT_EQ(t.Num("part_particles_count", {s}), 12);
    // Creating with 0 or a negative number makes nothing; a huge number is capped.
    t.Call("part_particles_clear", {s});
    t.Call("part_particles_create", {s, 0.0, 0.0, double(b), 0.0});
    t.Call("part_particles_create", {s, 0.0, 0.0, double(b), -3.0});
    // Type 99 was never created, so this adds nothing either.
    t.Call("part_particles_create", {s, 0.0, 0.0, 99.0, 5.0});
    EXPECT_EQ(t.Num("part_particles_count", {s}), 0);
    t.Call("part_particles_create", {s, 0.0, 0.0, double(b), 1e9});
    // A request for 1e9 particles is cut down to kMaxParticlesPerCall.
    EXPECT_EQ(t.Num("part_particles_count", {s}), double(kMaxParticlesPerCall));
}

TEST(Particles, MotionGravityDeflectorsAttractors) {
    RParticleGame t;
    const double s = t.Num("part_system_create");
    const int32_t a = t.StillType(100);
    // Gravity 1 toward 270 moves the particle to a larger y, so 270 points down the screen here.
    t.Call("part_type_gravity", {double(a), 1.0, 270.0});
    t.Call("part_particles_create", {s, 50.0, 50.0, double(a), 1.0});
    t.Call("part_system_update", {s});
    RParticle q = t.Particles(int32_t(s))[0];
    // The speed goes from 0 to 1 and y from 50 to 51 in one update, so gravity is applied before
    // the move in the same step.
    EXPECT_NEAR(q.speed, 1, 1e-12);
    EXPECT_NEAR(q.direction, 270, 1e-9);
    EXPECT_NEAR(q.y, 51, 1e-9);
    EXPECT_NEAR(q.x, 50, 1e-9);
    // Deflectors: horizontal turns 30 into 150, vertical 30 into 330; the step is mirrored.
    for (int kind = 0; kind < 2; ++kind) {
        const double s2 = t.Num("part_system_create");
        const int32_t m = t.StillType(100);
        t.Call("part_type_speed", {double(m), 2.0, 2.0, 0.0, 0.0});
        t.Call("part_type_direction", {double(m), 30.0, 30.0, 0.0, 0.0});
        const double d = t.Num("part_deflector_create", {s2});
        t.Call("part_deflector_region", {s2, d, 0.0, 100.0, 0.0, 100.0});
        t.Call("part_deflector_kind", {s2, d, double(kind)});
        // A friction of 0.5 takes the speed from 2 to 1.5, so friction is subtracted from the
        // speed, not multiplied into it.
        t.Call("part_deflector_friction", {s2, d, 0.5});
        t.Call("part_particles_create", {s2, 50.0, 50.0, double(m), 1.0});
        t.Call("part_system_update", {s2});
        const RParticle& r = t.Particles(int32_t(s2))[0];
        EXPECT_NEAR(r.direction, kind == 1 ? 150 : 330, 1e-9);
        EXPECT_NEAR(r.speed, 1.5, 1e-12);
        // At direction 30 the step would add 2cos30 to x and take 1 from y; the deflector mirrors
        // it, so kind 1 moves x back by 2cos30 and kind 0 moves y down by 1 instead of up.
        if (kind == 1) EXPECT_NEAR(r.x, 50 - 2 * std::cos(M_PI / 6), 1e-9);
        else EXPECT_NEAR(r.y, 50 + 2 * std::sin(M_PI / 6), 1e-9);
    }
    // A non-additive attractor moves without changing speed or direction.
    const double s3 = t.Num("part_system_create");
    const int32_t m = t.StillType(100);
    const double at = t.Num("part_attractor_create", {s3});
    t.Call("part_attractor_position", {s3, at, 100.0, 0.0});
    // The particle is 100 from the attractor, inside the 200 range, and with these settings it
    // moves the full strength of 2 toward it.
    t.Call("part_attractor_force", {s3, at, 2.0, 200.0, 0.0, 0.0});
    t.Call("part_particles_create", {s3, 0.0, 0.0, double(m), 1.0});
    t.Call("part_system_update", {s3});
    const RParticle& r = t.Particles(int32_t(s3))[0];
    EXPECT_NEAR(r.x, 2, 1e-12);
    EXPECT_EQ(r.speed, 0);
    // Setting the last value to 1 makes the attractor additive: its pull goes into speed and
    // direction, so the speed becomes 2.
    t.Call("part_attractor_force", {s3, at, 2.0, 200.0, 0.0, 1.0});
    t.Call("part_system_update", {s3});
    EXPECT_NEAR(t.Particles(int32_t(s3))[0].speed, 2, 1e-12);  // an additive one bends the course
}

TEST(Particles, ChangerBeforeDestroyer) {
    RParticleGame t;
    const double s = t.Num("part_system_create");
    const int32_t a = t.StillType(100), b = t.StillType(50);
    t.Call("part_type_color1", {double(b), 255.0});
    const double c = t.Num("part_changer_create", {s});
    // With shape 1 the region is the ellipse inscribed in the 100 by 100 box; the corner point
    // (2,2) gives 0.9216 + 0.9216 = 1.84 after normalising, which is more than 1, so it lies
    // outside.
    t.Call("part_changer_region", {s, c, 0.0, 100.0, 0.0, 100.0, 1.0});
    // The changer turns particles of a into b.
    t.Call("part_changer_types", {s, c, double(a), double(b)});
    t.Call("part_particles_create", {s, 50.0, 50.0, double(a), 1.0});  // inside the ellipse
    t.Call("part_particles_create", {s, 2.0, 2.0, double(a), 1.0});    // in a corner: outside it
    t.Call("part_system_update", {s});
    auto& list = t.Particles(int32_t(s));
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].type, b);
    // The particle is replaced whole: it takes b's life of 50 and b's colour of 255, keeping none
    // of a's.
    EXPECT_EQ(list[0].life, 50);  // changed whole: a fresh particle of b
    EXPECT_EQ(list[0].color, 255);
    EXPECT_EQ(list[1].type, a);
    // A destroyer with the line shape removes nothing; with the ellipse the middle only.
    const double d = t.Num("part_destroyer_create", {s});
    // Shape 3 is the one the comment above calls the line; with it, neither particle is removed.
    t.Call("part_destroyer_region", {s, d, 0.0, 100.0, 0.0, 100.0, 3.0});
    t.Call("part_system_update", {s});
    EXPECT_EQ(list.size(), 2u);
    t.Call("part_destroyer_region", {s, d, 0.0, 100.0, 0.0, 100.0, 1.0});
    t.Call("part_particles_create", {s, 50.0, 50.0, double(a), 1.0});
    // The new particle of a is turned into b by the changer and is then removed by the destroyer
    // in the same update, so changers run before destroyers.
    t.Call("part_system_update", {s});  // changed to b, then destroyed in the same update
    ASSERT_EQ(list.size(), 1u);
    // Only the corner particle outside the ellipse is left.
    EXPECT_EQ(list[0].x, 2);
}

TEST(Particles, EmittersShapesAndChance) {
    RParticleGame t;
    const double s = t.Num("part_system_create");
    const int32_t a = t.StillType(100);
    const double e = t.Num("part_emitter_create", {s});
    // Shape 1 makes an ellipse with semi-axes 50 and 25 centred at (50,25), and each point is
    // checked against it below.
    t.Call("part_emitter_region", {s, e, 0.0, 100.0, 0.0, 50.0, 1.0, 0.0});
    t.Call("part_emitter_burst", {s, e, double(a), 500.0});
    for (const RParticle& q : t.Particles(int32_t(s))) {
        const double nx = (q.x - 50) / 50, ny = (q.y - 25) / 25;
        EXPECT_LE(nx * nx + ny * ny, 1.0 + 1e-9);
    }
    t.Call("part_particles_clear", {s});
    // Shape 3 is a line from (0,0) to (100,50), so every point satisfies y = x/2; this uses
    // distribution 2.
    t.Call("part_emitter_region", {s, e, 0.0, 100.0, 0.0, 50.0, 3.0, 2.0});
    t.Call("part_emitter_burst", {s, e, double(a), 200.0});
    for (const RParticle& q : t.Particles(int32_t(s))) EXPECT_NEAR(q.y, q.x / 2, 1e-9);
    t.Call("part_particles_clear", {s});
    // A negative number is a chance of 1 in that many per call, so -1 always makes exactly 1
    // particle.
    for (int k = 0; k < 20; ++k) t.Call("part_emitter_burst", {s, e, double(a), -1.0});
    EXPECT_EQ(t.Num("part_particles_count", {s}), 20);  // a chance of 1 in 1
    // A stream of -4: about one step in four.
    t.Call("part_particles_clear", {s});
    t.Call("part_emitter_stream", {s, e, double(a), -4.0});
    for (int k = 0; k < 400; ++k) t.Call("part_system_update", {s});
    const double n = t.Num("part_particles_count", {s});  // life 100: the last 100 steps
    // With a chance of 1 in 4 and a life of 100, only about 25 particles are alive at the end; the
    // bounds from 10 to 45 allow for random spread.
    EXPECT_GT(n, 10);
    EXPECT_LT(n, 45);
}

TEST(Particles, ColoursAndAlphasOverLife) {
    RParticleGame t;
    const double s = t.Num("part_system_create");
    const int32_t a = t.StillType(10);
    // The colour goes from 255 (the low byte only) to 16711680 (0xFF0000, the byte at bit 16
    // only), so at age 5 of 10 each of those two bytes is halfway, 128.
    t.Call("part_type_color2", {double(a), 255.0, 16711680.0});
    // Alpha falls in a straight line from 1 to 0, so it is 0.5 at half life.
    t.Call("part_type_alpha2", {double(a), 1.0, 0.0});
    t.Call("part_particles_create", {s, 0.0, 0.0, double(a), 1.0});
    for (int k = 0; k < 5; ++k) t.Call("part_system_update", {s});
    const RParticle& q = t.Particles(int32_t(s))[0];
    EXPECT_EQ(q.color & 255, 128);  // purple at half life
    EXPECT_EQ(q.color >> 16 & 255, 128);
    EXPECT_DOUBLE_EQ(q.alpha, 0.5);
    // Sizes: max below min gives min.
    t.Call("part_type_size", {double(a), 0.4, 0.3, 0.0, 0.0});
    t.Call("part_particles_create", {s, 0.0, 0.0, double(a), 3.0});
    // With the maximum below the minimum, each particle takes the minimum size of 0.4.
    EXPECT_EQ(t.Particles(int32_t(s)).back().size, 0.4);
    // A destroyed type's slot comes back with every default.
    t.Call("part_type_blend", {double(a), 1.0});
    t.Call("part_type_destroy", {double(a)});
    EXPECT_EQ(t.Num("part_type_exists", {double(a)}), 0);
    // The freed slot is reused, so a new type gets the same id a.
    EXPECT_EQ(t.Num("part_type_create"), a);
    EXPECT_FALSE(t.p.types[a].additive);
    // Invalid ids do nothing and answer 0.
    EXPECT_EQ(t.Num("part_particles_count", {77.0}), 0);
    t.Call("part_emitter_burst", {s, 9.0, double(a), 5.0});
    t.Call("part_system_update", {-1.0});
}

// Types, systems and each kind of a system's elements: a new one takes the lowest free slot
// (found without a scan), else the next past the end; a list emptied whole starts again at 0.
TEST(Particles, NewOnesTakeTheLowestFreeSlot) {
    RParticleGame t;
    const double s = t.Num("part_system_create");
    const struct {
        const char *create, *destroy;
        bool ofSystem;
    } kKinds[] = {{"part_type_create", "part_type_destroy", false},
                  {"part_system_create", "part_system_destroy", false},
                  {"part_emitter_create", "part_emitter_destroy", true},
                  {"part_attractor_create", "part_attractor_destroy", true},
                  {"part_destroyer_create", "part_destroyer_destroy", true},
                  {"part_deflector_create", "part_deflector_destroy", true},
                  {"part_changer_create", "part_changer_destroy", true}};
    for (const auto& k : kKinds) {
        SCOPED_TRACE(k.create);
        // Each kind is created and destroyed through the same calls, with the system id put first
        // for kinds that belong to a system.
        auto make = [&] { return k.ofSystem ? t.Num(k.create, {s}) : t.Num(k.create); };
        auto drop = [&](double id) { k.ofSystem ? t.Call(k.destroy, {s, id}) : t.Call(k.destroy, {id}); };
        const double first = make();
        // Ten creations in a row take ten consecutive ids.
        for (int i = 1; i < 10; ++i) EXPECT_EQ(make(), first + i);
        // This drops 7, 2 and 5; dropping 2 a second time and dropping the never-made 40 must
        // change nothing.
        for (double id : {first + 7, first + 2, first + 5, first + 2, first + 40}) drop(id);
        // The freed ids come back lowest first (2, 5, 7), and after that new ids continue past the
        // end at first + 10 and first + 11.
        for (double id : {first + 2, first + 5, first + 7, first + 10, first + 11}) EXPECT_EQ(make(), id);
    }
    // Emitter 3 is freed before all emitters are destroyed; after destroy_all the ids still start
    // again at 0 and 1, not at the freed 3.
    t.Call("part_emitter_destroy", {s, 3.0});
    t.Call("part_emitter_destroy_all", {s});
    EXPECT_EQ(t.Num("part_emitter_create", {s}), 0);
    EXPECT_EQ(t.Num("part_emitter_create", {s}), 1);
}

TEST(Particles, Effects) {
    RParticleGame t;
    // The arguments run kind, x, y, size and colour; the first effect call creates both effect
    // systems and the 35 effect types, even though kind 12 adds nothing to the above system.
    t.Call("effect_create_above", {12.0, 0.0, 0.0, 1.0, 0.0});
    ASSERT_TRUE(ValidSlot(t.p.systems, t.p.aboveSystem));
    ASSERT_TRUE(ValidSlot(t.p.systems, t.p.belowSystem));
    EXPECT_EQ(t.p.systems[t.p.aboveSystem].depth, -100000);
    EXPECT_EQ(t.p.systems[t.p.belowSystem].depth, 100000);
    EXPECT_EQ(t.p.effectTypes.size(), 35u);
    EXPECT_TRUE(t.p.systems[t.p.aboveSystem].particles.empty());
    t.Call("effect_create_below", {0.0, 10.0, 10.0, 0.0, 255.0});
    // Kind 0 adds 20 particles and one more whose colour is 0, although colour 255 was passed.
    EXPECT_EQ(t.p.systems[t.p.belowSystem].particles.size(), 21u);  // 20 and the black one
    EXPECT_EQ(t.p.systems[t.p.belowSystem].particles.back().color, 0);
    // Faster than 30 steps a second: lives stretch by the time factor.
    t.p.roomSpeed = 60, t.p.fps = 60;
    t.Call("effect_create_above", {3.0, 0.0, 0.0, 0.0, 255.0});
    const auto& fw = t.p.systems[t.p.aboveSystem].particles;
    ASSERT_EQ(fw.size(), 75u);
    // At 60 steps a second, the 75 particles of kind 3 all get lives from 30 to 50.
    for (const RParticle& q : fw) EXPECT_TRUE(q.life >= 30 && q.life <= 50) << q.life;
    t.Call("effect_clear");
    // effect_clear empties both effect systems; fw still refers to the above system's live list.
    EXPECT_TRUE(fw.empty());
    EXPECT_TRUE(t.p.systems[t.p.belowSystem].particles.empty());
    // An effect system destroyed by game code is made again.
    t.Call("part_system_destroy", {double(t.p.aboveSystem)});
    // After the above system is destroyed, the next effect call builds it again, so it holds only
    // the new particle.
    t.Call("effect_create_above", {1.0, 0.0, 0.0, 1.0, 0.0});
    EXPECT_EQ(t.p.systems[t.p.aboveSystem].particles.size(), 1u);
}

// The one-walk update of a system without changers draws and computes exactly what the
// update in passes does: the same scene with an inert changer (forcing the passes) ends the same.
TEST(Particles, OneWalkEqualsPasses) {
    std::vector<RParticle> results[2];
    for (int run = 0; run < 2; ++run) {
        RParticleGame t;
        const double s = t.Num("part_system_create");
        const double a = t.Num("part_type_create"), b = t.Num("part_type_create"), c = t.Num("part_type_create");
        t.Call("part_type_life", {a, 5.0, 30.0});
        t.Call("part_type_speed", {a, 1.0, 4.0, -0.05, 0.3});
        t.Call("part_type_direction", {a, 0.0, 360.0, 1.0, 10.0});
        t.Call("part_type_color_hsv", {a, 0.0, 255.0, 100.0, 255.0, 200.0, 255.0});
        // A step number of -3 makes one particle of b with a chance of 1 in 3 per step.
        t.Call("part_type_step", {a, -3.0, b});
        t.Call("part_type_death", {a, 2.0, c});
        t.Call("part_type_life", {b, 1.0, 8.0});
        t.Call("part_type_color_rgb", {b, 0.0, 255.0, 0.0, 255.0, 0.0, 255.0});
        t.Call("part_type_gravity", {b, 0.3, 250.0});
        t.Call("part_type_life", {c, 2.0, 6.0});
        t.Call("part_type_color_mix", {c, 255.0, 65280.0});
        t.Call("part_type_size", {c, 0.5, 1.0, -0.1, 0.0});
        const double e = t.Num("part_emitter_create", {s});
        t.Call("part_emitter_region", {s, e, 0.0, 200.0, 0.0, 200.0, 1.0, 2.0});
        t.Call("part_emitter_stream", {s, e, a, 6.0});
        const double at = t.Num("part_attractor_create", {s});
        t.Call("part_attractor_position", {s, at, 100.0, 100.0});
        t.Call("part_attractor_force", {s, at, 0.5, 80.0, 2.0, 0.0});
        const double d = t.Num("part_deflector_create", {s});
        t.Call("part_deflector_region", {s, d, 0.0, 200.0, 150.0, 200.0});
        const double x = t.Num("part_destroyer_create", {s});
        t.Call("part_destroyer_region", {s, x, 80.0, 120.0, 80.0, 120.0, 2.0});
        // This changer has no region set, so it changes nothing; it only makes the update take the
        // pass-by-pass route.
        if (run == 1) t.Num("part_changer_create", {s});  // an empty region: changes nothing
        for (int k = 0; k < 60; ++k) t.Call("part_system_update", {s});
        results[run] = t.Particles(int32_t(s));
        // A particle built from the final seed is appended, so the comparison also checks that
        // both runs made the same random draws.
        results[run].push_back(RParticle{int32_t(t.game.random.seed)});
    }
    ASSERT_EQ(results[0].size(), results[1].size());
    // More than 50 particles must survive so that the comparison covers real work.
    ASSERT_GT(results[0].size(), 50u);
    for (size_t i = 0; i < results[0].size(); ++i) {
        const RParticle &p = results[0][i], &q = results[1][i];
        ASSERT_TRUE(p.type == q.type && p.age == q.age && p.life == q.life && p.x == q.x && p.y == q.y &&
                    p.speed == q.speed && p.direction == q.direction && p.color == q.color && p.alpha == q.alpha &&
                    p.size == q.size && p.phase == q.phase)
            << "particle " << i;
    }
}

// The turns of the motion step: close to the exact values, multiples of 90 exact, and the
// batch forms (on vectors where the processor has them) give the same bits as one at a time.
TEST(Particles, DegreeTurns) {
    const long double pi = 3.141592653589793238462643383279502884L;
    // This measures the error of v in units in the last place of the exact value: the error is
    // divided by the gap from |e| to the next larger double.
    const auto ulps = [](double v, long double exact) {
        const double e = static_cast<double>(exact);
        return static_cast<double>(std::fabs(static_cast<long double>(v) - exact)) /
               (std::nextafter(std::fabs(e), INFINITY) - std::fabs(e));
    };
    std::vector<double> angles, ys, xs;
    // This gives 8001 angles spread over about ±1480 degrees; the small extra offsets keep them
    // off the 0.37-degree grid.
    for (int k = -4000; k <= 4000; ++k) angles.push_back(k * 0.37 + 0.001 * (k % 7));
    for (int k = 0; k < 8001; ++k) ys.push_back(std::sin(k * 0.7) * (k % 5 + 1)), xs.push_back(std::cos(k * 1.3) * (k % 3 + 0.5));
    // The appended angles cover a huge value, NaN, infinity and exact multiples of 90.
    angles.insert(angles.end(), {1e300, NAN, INFINITY, -720, 450});
    // These pairs test atan2 with positive and negative zero, 0 over 0, an infinite y and a NaN y.
    ys.insert(ys.end(), {0.0, -0.0, 1.0, INFINITY, NAN}), xs.insert(xs.end(), {0.0, -2.0, 0.0, 1.0, 1.0});
    std::vector<double> s(angles.size()), c(angles.size()), a(ys.size());
    DegreeTrig::SinCosMany(angles.data(), s.data(), c.data(), angles.size());
    DegreeTrig::Atan2Many(ys.data(), xs.data(), a.data(), ys.size());
    for (size_t i = 0; i < angles.size(); ++i) {
        double one, other;
        DegreeTrig::SinCos(angles[i], one, other);
        // Comparing the raw 8 bytes also catches a sign of zero or a NaN that differs between the
        // batch form and the single form.
        ASSERT_EQ(std::memcmp(&one, &s[i], 8) | std::memcmp(&other, &c[i], 8), 0) << angles[i];
        // The comparison is false for NaN, so huge, infinite and NaN angles skip the accuracy
        // check.
        if (!(std::fabs(angles[i]) < 1e15)) continue;
        // The exact reduction in degrees first: long double pi is not exact either.
        const long double q = std::roundl(angles[i] / 90.0L), r = (angles[i] - 90 * q) * pi / 180;
        // The &3 gives q modulo 4 even for negative values; for example, q = -1 gives 3.
        const int quadrant = static_cast<int>(static_cast<long long>(q) & 3);
        const long double sr = std::sin(r), cr = std::cos(r);
        // For an angle of 90q + r, quadrant 1 gives sin = cos r and cos = -sin r; the other
        // quadrants follow the same turn.
        const long double es[4] = {sr, cr, -sr, -cr}, ec[4] = {cr, -sr, -cr, sr};
        // Values within 1e-12 of zero are skipped because their relative error in last-place units
        // would blow up.
        if (std::fabs(es[quadrant]) > 1e-12) EXPECT_LE(ulps(one, es[quadrant]), 2) << angles[i];
        if (std::fabs(ec[quadrant]) > 1e-12) EXPECT_LE(ulps(other, ec[quadrant]), 2) << angles[i];
    }
    for (size_t i = 0; i < ys.size(); ++i) {
        const double one = DegreeTrig::Atan2(ys[i], xs[i]);
        ASSERT_EQ(std::memcmp(&one, &a[i], 8), 0) << ys[i] << " " << xs[i];
        const long double exact = std::atan2(static_cast<long double>(ys[i]), static_cast<long double>(xs[i])) * 180 / pi;
        if (std::isfinite(ys[i]) && std::fabs(exact) > 1e-9) EXPECT_LE(ulps(one, exact), 3) << ys[i] << " " << xs[i];
    }
    double sn, cs;
    for (const double turn : {0.0, 90.0, 180.0, 270.0, -90.0, 3600.0}) {
        DegreeTrig::SinCos(turn, sn, cs);
        // At an exact multiple of 90, such as 3600 = 40 × 90, one result must be exactly 0 and the
        // other exactly ±1.
        EXPECT_EQ(std::fabs(sn) + std::fabs(cs), 1) << turn;  // one is exactly 0, the other 1
    }
    EXPECT_EQ(DegreeTrig::Atan2(0, -1), 180);
    // The sign of a zero y decides between +180 and -180.
    EXPECT_EQ(DegreeTrig::Atan2(-0.0, -1), -180);
    EXPECT_EQ(DegreeTrig::Atan2(-1, 0), -90);
    // Index size - 4 is the NaN among the five appended angles, so its sine is NaN.
    EXPECT_TRUE(std::isnan(s[angles.size() - 4]));
}

// A system large enough to be moved on several threads ends exactly as on one.
TEST(Particles, SharedOutUpdateEqualsOneThread) {
    std::vector<RParticle> results[2];
    uint32_t seeds[2] = {};
    for (int run = 0; run < 2; ++run) {
        // Run 0 limits the update to one thread and run 1 passes 0; the same 0 is set again after
        // the loop so later tests are not left limited.
        Platform::LimitParallelThreads(run == 0 ? 1 : 0);
        RParticleGame t;
        const double s = t.Num("part_system_create");
        const double a = t.Num("part_type_create"), b = t.Num("part_type_create");
        t.Call("part_type_life", {a, 20.0, 40.0});
        t.Call("part_type_speed", {a, 0.5, 3.0, 0.01, 0.3});
        t.Call("part_type_direction", {a, 0.0, 360.0, 0.5, 5.0});
        t.Call("part_type_color_mix", {a, 255.0, 65280.0});
        t.Call("part_type_life", {b, 10.0, 30.0});
        t.Call("part_type_gravity", {b, 0.2, 270.0});
        t.Call("part_type_color_rgb", {b, 0.0, 255.0, 0.0, 255.0, 0.0, 255.0});
        const double e = t.Num("part_emitter_create", {s});
        t.Call("part_emitter_region", {s, e, 0.0, 640.0, 0.0, 480.0, 0.0, 0.0});
        // 300 particles of a stream in each step and the loop adds a burst of 100 of b, so the
        // system grows large enough to be split across threads.
        t.Call("part_emitter_stream", {s, e, a, 300.0});
        const double at = t.Num("part_attractor_create", {s});
        t.Call("part_attractor_position", {s, at, 320.0, 240.0});
        t.Call("part_attractor_force", {s, at, 0.3, 300.0, 1.0, 1.0});
        const double x = t.Num("part_destroyer_create", {s});
        t.Call("part_destroyer_region", {s, x, 300.0, 340.0, 220.0, 260.0, 1.0});
        const double d = t.Num("part_deflector_create", {s});
        t.Call("part_deflector_region", {s, d, 0.0, 640.0, 400.0, 480.0});
        for (int k = 0; k < 50; ++k) {
            t.Call("part_emitter_burst", {s, e, b, 100.0});
            t.Call("part_system_update", {s});
        }
        results[run] = t.Particles(int32_t(s));
        seeds[run] = t.game.random.seed;
    }
    Platform::LimitParallelThreads(0);
    // Equal seeds show that both runs used the same number of random draws.
    EXPECT_EQ(seeds[0], seeds[1]);
    ASSERT_EQ(results[0].size(), results[1].size());
    ASSERT_GT(results[0].size(), 5000u);
    for (size_t i = 0; i < results[0].size(); ++i) {
        const RParticle &p = results[0][i], &q = results[1][i];
        // x and y are compared as raw bytes, so even a difference in the last bit fails.
        ASSERT_TRUE(std::memcmp(&p.x, &q.x, 8) == 0 && std::memcmp(&p.y, &q.y, 8) == 0 && p.speed == q.speed &&
                    p.direction == q.direction && p.age == q.age && p.color == q.color && p.alpha == q.alpha)
            << "particle " << i;
    }
}
