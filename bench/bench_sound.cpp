// The cost of sound: 32 sounds playing at once, each through effects (echo and reverb, or
// chorus and flanger, or the equaliser and the compressor), mixed a step at a time as
// headless runs mix them; the figure is the time to mix one step of 1/30 s, as a share of
// the step. Target: under 10% of one core.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

#include "game/Game_State.h"
#include "sound/Function_Sound.h"
#include "sound/Sound_Main.h"

namespace {

constexpr int kPlaying = 32;
constexpr int kSteps = 900;  // 30 s of sound at 30 steps a second

// One second of a mono 16-bit WAV file: a tone with an overtone.
std::vector<uint8_t> Tone(double frequency) {
    const int rate = 44100;
    std::vector<uint8_t> out;
    auto u32 = [&](uint32_t v) {
        for (int k = 0; k < 4; ++k) out.push_back(uint8_t(v >> (8 * k)));
    };
    auto u16 = [&](uint16_t v) { out.push_back(uint8_t(v)), out.push_back(uint8_t(v >> 8)); };
    out.insert(out.end(), {'R', 'I', 'F', 'F'});
    u32(36 + rate * 2);
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    u32(16), u16(1), u16(1), u32(rate), u32(rate * 2), u16(2), u16(16);
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    u32(rate * 2);
    for (int i = 0; i < rate; ++i) {
        const double t = double(i) / rate;
        u16(uint16_t(int16_t(600 * (std::sin(2 * M_PI * frequency * t) + 0.3 * std::sin(6 * M_PI * frequency * t)))));
    }
    return out;
}

}  // namespace

int main() {
    RGame game;
    game.sound.loopback = true;
    game.resources.sounds.resize(kPlaying);
    game.resources.resourceExists[kSounds].assign(kPlaying, true);
    for (int i = 0; i < kPlaying; ++i) {
        game.resources.resourceNames[kSounds].push_back("snd_" + std::to_string(i));
        CSound& s = game.resources.sounds[i];
        s.kind = i % 8 == 7 ? 2 : 0;
        s.fileType = ".wav";
        s.data = Tone(110.0 * (1 + i % 12));
        static const int32_t kEffects[] = {kEffectEcho | kEffectReverb, kEffectChorus | kEffectFlanger,
                                           kEffectEqualizer | kEffectCompressor};
        s.effects = kEffects[i % 3];
    }
    PrepareSounds(game.soundCalls);
    if (!game.sound.device) {
        std::fprintf(stderr, "no loopback audio device\n");
        return 1;
    }
    for (int i = 0; i < kPlaying; ++i) PlaySample(game.sound, game.resources.sounds[i].playerId, true);
    AdvanceSound(game.sound, 1.0 / 30);  // the first step sets everything up
    const auto t0 = std::chrono::steady_clock::now();
    for (int k = 0; k < kSteps; ++k) AdvanceSound(game.sound, 1.0 / 30);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    const double perStep = seconds / kSteps;
    std::printf("Sound: %d sounds looping with two effects each, mixed at 44,100 Hz\n", kPlaying);
    std::printf("| work | ms per step | share of a 1/30 s step |\n|---|---:|---:|\n");
    std::printf("| mixing one step | %.3f | %.1f%% |\n", perStep * 1000, perStep * 30 * 100);
    ReleaseSound(game.sound);
    return 0;
}
