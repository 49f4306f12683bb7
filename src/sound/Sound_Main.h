// Sound: the sample table, the loading rules of a sound (first use or preload, the fallback
// of a kind to the multimedia player), playback with each sample's own path (volume in
// hundredths of a decibel, fades, pan, effects, 3D placement), background music as the one
// music stream, the global volume and tempo, and the mix advanced by the game's steps.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/Platform_Audio.h"

class CSound;
class IDialogs;
struct RFiles;
struct RRandom;

// Effect flags of a sound, in the order of nothing: the chain is built in kEffectChainOrder.
enum : int32_t {
    kEffectChorus = 1,
    kEffectEcho = 2,
    kEffectFlanger = 4,
    kEffectGargle = 8,
    kEffectReverb = 16,
    kEffectCompressor = 32,
    kEffectEqualizer = 64,
    kEffectDistortion = 128,
    kEffectEnvironmentalReverb = 256,
};
// The effects of a set in the order they are chained: the equaliser before the reverb.
constexpr std::array<int32_t, 9> kEffectChainOrder = {kEffectChorus,    kEffectEcho,       kEffectFlanger,
                                                      kEffectGargle,    kEffectEqualizer,  kEffectReverb,
                                                      kEffectCompressor, kEffectDistortion, kEffectEnvironmentalReverb};

// The parameters game code gives an effect, in the order of its sound_effect_ function.
struct REffectSettings {
    std::array<double, 7> chorus{50, 10, 25, 1.1, 1, 16, 3};
    std::array<double, 5> echo{50, 50, 500, 500, 0};
    std::array<double, 7> flanger{50, 100, -50, 0.25, 1, 2, 2};
    std::array<double, 2> gargle{20, 0};
    std::array<double, 4> reverb{0, 0, 1000, 0.001};
    std::array<double, 6> compressor{0, 10, 200, -20, 3, 4};
    std::array<double, 3> equalizer{8000, 12, 0};
};

// What a sample's own path carries to every copy of it that plays.
struct RSoundPath {
    double volume = 0;        // hundredths of a decibel, now
    double fadeTarget = 0;    // where a fade goes
    double fadeLeft = 0;      // milliseconds of mix time still to go
    int32_t pan = 0;          // -10000 (left) to 10000 (right)
    int32_t effects = 0;      // the effect flags
    REffectSettings effectSettings;
    bool placed = false;      // 3D: the placement below holds
    Platform::RSource3D placement;
};

struct RSoundSample {
    bool inUse = false;
    int32_t kind = 0;  // 0 normal, 1 background music, 2 3D, 3 multimedia
    uint32_t buffer = 0;                          // the decoded sound (kinds 0 to 2)
    std::unique_ptr<Platform::CMidiPlayer> midi;  // a MIDI tune instead, played as a stream
    uint32_t midiSource = 0;
    std::vector<uint32_t> copies;                 // the sources its copies play on
    std::vector<uint32_t> effectSlots;            // the effects of its path, in chain order
    std::vector<int32_t> effectKinds;             // the flag of each slot
    RSoundPath path;
    std::string fileName;                         // kind 3: the file the player plays
};

// The multimedia player: one medium at a time (a sample of the multimedia kind), looping
// when asked.
struct RMediaPlayer {
    std::string fileName;    // the medium it holds
    int32_t sample = -1;     // the sample whose medium it is
    bool open = false;
    bool looping = false;
    uint32_t source = 0;
};

// A device opened by MCI_command: a media file with its alias.
struct RMciDevice {
    std::string alias, fileName;
    uint32_t source = 0, buffer = 0;
    std::unique_ptr<Platform::CMidiPlayer> midi;
    int64_t lengthMs = 0;
    bool paused = false, looping = false;
};

// An effect slot of the mixer. Effects that act on their input linearly (all but the
// compressor and the distortion) give the same mix whether sounds feed one slot together or
// a slot each, so sounds with the same effect and parameters share one: 32 sounds with a
// reverb cost one reverb.
struct REffectSlot {
    int32_t effect = 0;
    Platform::REffectParameters parameters;
    uint32_t slot = 0;
    int32_t users = 0;
};

enum class EAudioMode { kDevice, kNone };

struct RSound {
    RSound();
    ~RSound();
    RSound(const RSound&) = delete;
    RSound& operator=(const RSound&) = delete;

    // Chosen before start-up
    EAudioMode mode = EAudioMode::kDevice;  // kNone: as if no device were found
    bool loopback = false;                  // mixed by the game's steps (headless, or a recording)
    std::string recordingPath;              // the mix goes to this WAV file at the end
    std::string soundFont;                  // "" for the system's General MIDI soundfont
    int32_t rate = 44100;
    IDialogs* dialogs = nullptr;            // plain message boxes

    std::unique_ptr<Platform::CAudioDevice> device;  // none: no sound device
    bool started = false;
    std::vector<RSoundSample> samples;
    int32_t music = -1;           // the sample playing as background music
    int32_t masterVolume = 0;     // hundredths of a decibel
    double tempo = 1;
    std::string searchDirectory;
    RMediaPlayer player;
    std::vector<RMciDevice> mciDevices;
    std::vector<REffectSlot> effectSlots;
    double framesOwed = 0;        // the fraction of a frame the last step left over
    std::vector<int16_t> recording;
};

// Start-up: a device (or none, with the message), master volume 1. False never stops the
// game; it is only false when the sound system had been started already.
void StartSound(RSound& sound);
// The end: every sample freed, the recording written, the device closed.
void ReleaseSound(RSound& sound);
// One step of `seconds`: fades move on, MIDI streams are topped up, and a loopback device
// mixes exactly that long.
void AdvanceSound(RSound& sound, double seconds);

// What preparing a sound needs beside the sound: the temporary directory (multimedia files)
// and the generator that names its files.
struct RSoundFiles {
    const RFiles& files;
    RRandom& random;
};
// The sample of a sound, loaded on first use; -1 when it cannot be played. `name` names the
// sound in the line written when its format cannot be decoded.
int32_t SampleOf(RSound& sound, const RSoundFiles& files, CSound& resource, const std::string& name);
// Loads the sample of a sound now (preparation, sound_restore).
void PrepareSound(RSound& sound, const RSoundFiles& files, CSound& resource, const std::string& name);
// Frees the sample of a sound (replaced, deleted, discarded).
void DiscardSound(RSound& sound, CSound& resource);

void PlaySample(RSound& sound, int32_t sample, bool loop);
void StopSample(RSound& sound, int32_t sample);
void StopAllSamples(RSound& sound);
bool SamplePlaying(RSound& sound, int32_t sample);
// Volume 0 to 1 (not clamped) reached over `milliseconds`; pan -1 to 1.
void SetSampleVolume(RSound& sound, int32_t sample, double value, double milliseconds);
void SetSamplePan(RSound& sound, int32_t sample, double value);
void SetSampleEffects(RSound& sound, int32_t sample, int32_t effects);
// The parameters of one effect flag, in the order of its sound_effect_ function.
void SetSampleEffectSettings(RSound& sound, int32_t sample, int32_t effect, const std::vector<double>& values);
void SetSamplePlacement(RSound& sound, int32_t sample, const Platform::RSource3D& placement);
const RSoundPath* SamplePath(const RSound& sound, int32_t sample);
void SetGlobalVolume(RSound& sound, double value);
void SetTempo(RSound& sound, double factor);

// A stream that a part above fills (a video's sound): 16-bit stereo frames at the mix's
// rate (`StreamRate`), played as they come at the global volume. Its source is 0 when
// there is no device; the calls then do nothing.
uint32_t OpenFeedStream(RSound& sound);
// Frames queued and not yet mixed.
int32_t FeedStreamQueued(RSound& sound, uint32_t source);
void FeedStream(RSound& sound, uint32_t source, const int16_t* stereo, int32_t frames);
void CloseFeedStream(RSound& sound, uint32_t source);
int32_t StreamRate(const RSound& sound);

// Keeps a MIDI stream at least `frames` frames (and a little more) ahead of the mix.
void TopUpStream(Platform::CAudioDevice& device, Platform::CMidiPlayer& midi, uint32_t source, int32_t frames);

// The EFX parameters and wet and dry levels an effect gets from its settings.
Platform::REffectParameters EffectParameters(int32_t effect, const REffectSettings& settings, float& dry);
// Hundredths of a decibel as a gain.
double GainOfVolume(double hundredths);
