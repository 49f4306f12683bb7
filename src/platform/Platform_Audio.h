// The audio adapter: decoding sound files (libsndfile), rendering Standard MIDI Files with a
// General MIDI soundfont (FluidSynth), and an OpenAL Soft device with sources, streams, 3D
// placement and EFX effect slots. The device either plays on the system's output or, as a
// loopback device, mixes only when asked, which is what headless runs and tests use: the mix
// is then the same on every run and every machine.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Platform {

// A sound decoded into 16-bit samples, interleaved by channel.
struct RPcmSound {
    int32_t rate = 44100;
    int32_t channels = 1;  // 1 or 2
    std::vector<int16_t> samples;
    int64_t Frames() const { return channels > 0 ? static_cast<int64_t>(samples.size()) / channels : 0; }
};

// Reads a sound file held in memory (WAV, OGG, FLAC, MP3 and the other formats libsndfile
// knows) into 16-bit samples; more than two channels are mixed down to two. False with the
// reason when the bytes are no sound libsndfile can read.
bool DecodeSound(const std::vector<uint8_t>& bytes, RPcmSound& out, std::string& error);
// Whether the bytes are a Standard MIDI File (they start with "MThd").
bool IsMidiFile(const std::vector<uint8_t>& bytes);
// The General MIDI soundfont the system has: $KELVRA_SOUNDFONT when it names a file, else the
// first one found in the usual places; "" when there is none.
std::string DefaultSoundFont();
// The player's volume, 0 to 1: scales everything every device plays, on top of the
// game's own master volume (which the game still reads as it set it).
void SetPlayerVolume(float gain);

// Checks a Standard MIDI File's structure before a synthesizer sees it: a header, then as
// many tracks as it says, each a run of events that ends where its chunk ends. "" when it
// is sound, else what is wrong; `ticks` is then the length of its longest track.
std::string MidiFileProblem(const std::vector<uint8_t>& bytes, int64_t& ticks);

// A Standard MIDI File played by a General MIDI synthesizer into 16-bit stereo frames.
// A file that is damaged is refused; one of no length plays silence, looped or not.
class CMidiPlayer {
public:
    CMidiPlayer();
    ~CMidiPlayer();
    CMidiPlayer(const CMidiPlayer&) = delete;
    CMidiPlayer& operator=(const CMidiPlayer&) = delete;

    // False with the reason when the synthesizer, the soundfont or the file cannot be used.
    bool Open(const std::vector<uint8_t>& midi, int32_t rate, const std::string& soundFont, std::string& error);
    // Plays from the beginning; a looping tune starts again each time it ends.
    void Start(bool loop);
    void Stop();
    // Whether the tune still plays (its last notes' release included).
    bool Playing() const;
    // 1 is the file's own tempo.
    void SetTempo(double factor);
    // The next `frames` frames; silence when stopped.
    void Render(int16_t* stereo, int32_t frames);

private:
    struct RImpl;
    std::unique_ptr<RImpl> impl_;
};

enum class EAudioOutput { kSpeakers, kLoopback };

// The EFX effects a slot can hold.
enum class EAudioEffect { kChorus, kEcho, kFlanger, kRingModulator, kReverb, kCompressor, kEqualizer, kDistortion, kEaxReverb };

// Parameters of an effect in EFX's own units, by effect: the first values of `values` are the
// effect's parameters in the order its setter documents (Platform_Audio.cpp), the rest unused.
struct REffectParameters {
    std::array<float, 8> values{};
    float wet = 1;  // gain of what the effect returns to the mix
};

// Where a 3D source stands and how it sounds from there.
struct RSource3D {
    std::array<float, 3> position{0, 0, 0};
    std::array<float, 3> velocity{0, 0, 0};
    float minDistance = 1, maxDistance = 1000000000.0f;
    std::array<float, 3> coneDirection{0, 0, 1};
    float coneInner = 360, coneOuter = 360;  // degrees
    float coneOuterGain = 1;
};

class CAudioDevice {
public:
    CAudioDevice();
    ~CAudioDevice();
    CAudioDevice(const CAudioDevice&) = delete;
    CAudioDevice& operator=(const CAudioDevice&) = delete;

    // Opens the system's default output, or a loopback device that mixes only when Render
    // asks; false with the reason when there is no device.
    bool Open(EAudioOutput output, int32_t rate, std::string& error);
    bool IsOpen() const;
    int32_t Rate() const;
    // How many effects one source can feed at once (0 without EFX).
    int32_t EffectSends() const;
    // The mix of the next `frames` frames as 16-bit stereo (loopback devices only).
    void Render(int16_t* stereo, int32_t frames);
    void SetListenerGain(float gain);

    // 0 when it cannot be made.
    uint32_t CreateBuffer(const RPcmSound& sound);
    void DeleteBuffer(uint32_t buffer);
    uint32_t CreateSource();
    void DeleteSource(uint32_t source);

    void Play(uint32_t source, uint32_t buffer, bool loop);
    void Stop(uint32_t source);
    bool Playing(uint32_t source) const;
    bool Paused(uint32_t source) const;
    void Pause(uint32_t source);
    void Resume(uint32_t source);
    // Where playback stands in the source's buffer, in seconds.
    double PlaybackSeconds(uint32_t source) const;
    void SetPlaybackSeconds(uint32_t source, double seconds);
    // Gains may exceed 1.
    void SetGain(uint32_t source, float gain);
    void SetPitch(uint32_t source, float pitch);
    // A plain source placed between the speakers: -1 left, 0 centre, 1 right.
    void SetPan(uint32_t source, float pan);
    void Set3D(uint32_t source, const RSource3D& placement);

    // Streams of 16-bit stereo frames at the device's rate, queued behind what the source
    // still plays; played buffers are taken back when the queue is asked.
    void QueueStream(uint32_t source, const int16_t* stereo, int32_t frames);
    int32_t QueuedStreamFrames(uint32_t source);
    void ClearStream(uint32_t source);

    // Effect slots (0 when EFX is missing or the kind unknown to it).
    uint32_t CreateEffectSlot(EAudioEffect kind);
    void SetEffectParameters(uint32_t slot, const REffectParameters& parameters);
    void DeleteEffectSlot(uint32_t slot);
    // The source feeds these slots (at most EffectSends(); the rest are ignored); the dry
    // signal keeps `dryGain`.
    void RouteEffects(uint32_t source, const std::vector<uint32_t>& slots, float dryGain);

private:
    struct RImpl;
    std::unique_ptr<RImpl> impl_;
};

// Writes 16-bit stereo frames as a WAV file; false when it cannot be written.
bool WriteWavFile(const std::string& path, const std::vector<int16_t>& stereo, int32_t rate);

}  // namespace Platform
