// Particles at scale: 50,000 live particles of three types (a plain disk, an additive
// flare with gravity, a stretched spark whose colour changes over its life) in one system
// with an attractor and a destroyer. First the update step alone, per particle; then the
// update with the drawing of the system and the present of the frame, as steps a second,
// off screen on this machine's renderer. The update is timed on all processors and on one.
// Particles live 60 to 120 steps; the system is topped up to 50,000 each step by a burst
// over the whole screen, so the scene is steady.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "code/Code_Function.h"
#include "game/Game_State.h"
#include "graphics/Graphics_Device.h"
#include "library/Particle_Main.h"
#include "platform/Platform_Device.h"
#include "platform/Platform_System.h"
#include "platform/Platform_Window.h"

namespace {

constexpr int kParticles = 50000;
constexpr int kUpdateSteps = 200, kDrawSteps = 40;

double Milliseconds(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

struct RScene {
    RGame game;
    int32_t system = -1;
    int32_t types[3] = {};
    double Call(const char* name, std::vector<RValue> args = {}) {
        const int32_t id = game.language.functions.Find(name);
        RValue result;
        args.resize(kMaxArguments);
        game.language.functions.Call(id, nullptr, nullptr, 0, result, args.data());
        return result.real;
    }
    int32_t emitter = -1;
    // New particles over the whole screen for those that died: a steady scene.
    void TopUp() {
        const int64_t missing = kParticles - static_cast<int64_t>(game.particles.systems[system].particles.size());
        for (int k = 0; k < 3 && missing > 0; ++k)
            Call("part_emitter_burst", {double(system), double(emitter), double(types[k]), double((missing + k) / 3)});
    }
};

void SetUp(RScene& s) {
    RGame& g = s.game;
    g.graphics.headless = true;
    g.graphics.window = std::make_unique<Platform::CWindow>();
    if (!Platform::VideoStart(true) || !g.graphics.window->Create("bench", 640, 480, false) ||
        !DeviceInitialise(g.graphics, 640, 480, false)) {
        std::fprintf(stderr, "no drawing device\n");
        std::exit(1);
    }
    g.random.seed = 1;
    s.system = static_cast<int32_t>(s.Call("part_system_create"));
    const double sys = s.system;
    for (int k = 0; k < 3; ++k) {
        const double t = s.types[k] = static_cast<int32_t>(s.Call("part_type_create"));
        s.Call("part_type_life", {t, 60.0, 120.0});
        s.Call("part_type_speed", {t, 0.5, 3.0, 0.0, 0.2});
        s.Call("part_type_direction", {t, 0.0, 360.0, 0.5, 5.0});
        s.Call("part_type_size", {t, 0.05, 0.2, 0.0, 0.02});
    }
    s.Call("part_type_shape", {double(s.types[0]), 1.0});
    s.Call("part_type_shape", {double(s.types[1]), 8.0});
    s.Call("part_type_blend", {double(s.types[1]), 1.0});
    s.Call("part_type_gravity", {double(s.types[1]), 0.05, 270.0});
    s.Call("part_type_shape", {double(s.types[2]), 9.0});
    s.Call("part_type_color2", {double(s.types[2]), 255.0, 16711680.0});
    s.Call("part_type_orientation", {double(s.types[2]), 0.0, 360.0, 2.0, 0.0, 1.0});
    const double a = s.Call("part_attractor_create", {sys});
    s.Call("part_attractor_position", {sys, a, 320.0, 240.0});
    s.Call("part_attractor_force", {sys, a, 0.3, 400.0, 1.0, 1.0});
    const double d = s.Call("part_destroyer_create", {sys});
    s.Call("part_destroyer_region", {sys, d, 300.0, 340.0, 220.0, 260.0, 1.0});
    s.Call("part_system_automatic_update", {sys, 0.0});
    s.emitter = static_cast<int32_t>(s.Call("part_emitter_create", {sys}));
    s.Call("part_emitter_region", {sys, double(s.emitter), 0.0, 640.0, 0.0, 480.0, 0.0, 0.0});
    s.TopUp();
    for (int step = 0; step < 120; ++step) {  // into the steady state
        UpdateParticleSystem(s.game.particleCalls, s.system);
        s.TopUp();
    }
}

}  // namespace

int main() {
    RScene s;
    SetUp(s);
    RParticleCalls& calls = s.game.particleCalls;
    // Update alone (the top-up is outside the timing): nanoseconds a particle.
    const auto timeUpdates = [&] {
        double ms = 0;
        int64_t updated = 0;
        for (int step = 0; step < kUpdateSteps; ++step) {
            s.TopUp();
            updated += static_cast<int64_t>(s.game.particles.systems[s.system].particles.size());
            const auto t0 = std::chrono::steady_clock::now();
            UpdateParticleSystem(calls, s.system);
            ms += Milliseconds(t0);
        }
        return ms * 1e6 / static_cast<double>(updated);
    };
    const double updateNs = timeUpdates();
    Platform::LimitParallelThreads(1);
    const double oneThreadNs = timeUpdates();
    Platform::LimitParallelThreads(0);
    // The same without the attractor: only the flares (gravity) turn their motion into a
    // vector and back.
    s.Call("part_attractor_destroy_all", {double(s.system)});
    const double plainNs = timeUpdates();
    const double a = s.Call("part_attractor_create", {double(s.system)});
    s.Call("part_attractor_position", {double(s.system), a, 320.0, 240.0});
    s.Call("part_attractor_force", {double(s.system), a, 0.3, 400.0, 1.0, 1.0});
    for (int step = 0; step < 120; ++step) {
        s.TopUp();
        UpdateParticleSystem(calls, s.system);
    }
    // Update, drawing and present, as a step of a game.
    RGraphics& g = s.game.graphics;
    uint32_t pixel = 0;
    double queueMs = 0;
    const auto t0 = std::chrono::steady_clock::now();
    for (int step = 0; step < kDrawSteps; ++step) {
        s.TopUp();
        UpdateParticleSystem(calls, s.system);
        ClearTarget(g, 0);
        const auto q0 = std::chrono::steady_clock::now();
        DrawParticleSystem(calls, s.system);
        queueMs += Milliseconds(q0);
        EndSceneAndPresent(g);
        BeginScene(g);
        g.device->ReadPixels(0, 0, 1, 1, &pixel);
    }
    const double drawMs = Milliseconds(t0);
    std::printf("particles: building the quads %.1f ms a step\n", queueMs / kDrawSteps);
    std::printf("particles: update on one thread %.1f ns a particle (of %zu threads)\n", oneThreadNs,
                Platform::ParallelThreads());
    std::printf("particles: update without the attractor %.1f ns a particle\n", plainNs);
    std::printf("particles: update %.1f ns a particle; update, drawing and present of %d particles: %.1f steps a second "
                "(%.1f ms a step, %lld draw calls)\n",
                updateNs, kParticles, kDrawSteps * 1000.0 / drawMs, drawMs / kDrawSteps,
                static_cast<long long>(g.device->DrawCalls()));
    return 0;
}
