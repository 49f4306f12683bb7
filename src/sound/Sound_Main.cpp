/*
 * Keeps the table of sound samples and drives the audio device for them. A sound resource becomes
 * a sample through PrepareSound, which decodes its bytes into a device buffer or a MIDI tune, or
 * else writes them to a temporary file for the multimedia player. Samples are addressed by their
 * index into RSound::samples, and TakeSlot resets and reuses freed slots, so an index holds until
 * its sample is freed. Setters and fades apply a sample's path to the sources it plays on, while
 * effect slots are counted by users and shared in RSound::effectSlots. StartSound comes first,
 * AdvanceSound runs each step, and ReleaseSound frees everything and writes the recording.
 */
#include "sound/Sound_Main.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "library/Function_File.h"
#include "library/Included_Files.h"
#include "platform/Platform_Dialog.h"
#include "platform/Platform_File.h"
#include "resources/Sound_Class.h"
#include "sound/Sound_Media.h"

namespace {

// PlayOnPlayer refuses file names longer than this with a message and plays nothing.
constexpr size_t kMaxFileNameForPlayer = 126;
// Frames a MIDI stream keeps queued beyond what the next step mixes.
constexpr int32_t kStreamAhead = 4096;

// Shows the text in a message box when a dialogs object was given, else writes it to standard
// error.
void Tell(const RSound& s, const std::string& text) {
    if (s.dialogs) s.dialogs->ShowMessage(text);
    else std::fprintf(stderr, "%s\n", text.c_str());
}

// Gives a pointer only for an index in range whose slot is in use; -1, a stale index or a freed
// slot give null. A pointer from here does not survive a later TakeSlot that grows the vector.
RSoundSample* Sample(RSound& s, int32_t i) {
    return i >= 0 && i < static_cast<int32_t>(s.samples.size()) && s.samples[i].inUse ? &s.samples[i] : nullptr;
}

// Both cases count as no device: StartSound leaves the pointer empty when opening fails, and the
// device may also be closed.
bool HasDevice(const RSound& s) { return s.device && s.device->IsOpen(); }

// The first free slot, else a new one.
int32_t TakeSlot(RSound& s) {
    // Reuse resets the whole slot, so nothing of a freed sample carries over to the new one.
    for (size_t i = 0; i < s.samples.size(); ++i)
        if (!s.samples[i].inUse) {
            s.samples[i] = RSoundSample();
            s.samples[i].inUse = true;
            return static_cast<int32_t>(i);
        }
    // Growing the vector can move every sample, so references taken earlier must not be used after
    // this.
    s.samples.emplace_back();
    s.samples.back().inUse = true;
    return static_cast<int32_t>(s.samples.size() - 1);
}

// What a sample's path gives a source it plays on.
void ApplyPath(RSound& s, const RSoundSample& smp, uint32_t source) {
    Platform::CAudioDevice& d = *s.device;
    // Volume 0 gives gain 1, and -2000 hundredths give 0.1.
    d.SetGain(source, static_cast<float>(GainOfVolume(smp.path.volume)));
    if (smp.kind == 2) d.Set3D(source, smp.path.placement);
    else d.SetPan(source, static_cast<float>(std::clamp(smp.path.pan / 10000.0, -1.0, 1.0)));
    // The dry level is the product over the chain: a chorus at wet/dry 50 and an echo at 50 leave
    // 0.5 × 0.5 = 0.25 of the plain signal. A gargle, compressor, equaliser or distortion makes it
    // 0.
    float dry = 1;
    for (int32_t effect : smp.effectKinds) {
        float effectDry = 1;
        EffectParameters(effect, smp.path.effectSettings, effectDry);
        dry *= effectDry;
    }
    // A sample with no effect slots always plays fully dry, whatever its flags say.
    d.RouteEffects(source, smp.effectSlots, smp.effectSlots.empty() ? 1.0f : dry);
}

void ApplyPathToCopies(RSound& s, RSoundSample& smp) {
    if (!HasDevice(s)) return;
    for (uint32_t source : smp.copies) ApplyPath(s, smp, source);
    // The MIDI stream's source takes the same path as buffer copies.
    if (smp.midiSource) ApplyPath(s, smp, smp.midiSource);
}

// A sound's data: a decoded buffer or a MIDI tune. False (and a line on standard error
// when `report`) when nothing here decodes it.
bool Decode(RSound& s, const std::vector<uint8_t>& bytes, RSoundSample& smp, const std::string& name,
            const std::string& format, bool report) {
    std::string error;
    if (Platform::IsMidiFile(bytes)) {
        auto midi = std::make_unique<Platform::CMidiPlayer>();
        // An empty soundFont falls back to the platform's default soundfont.
        const std::string font = s.soundFont.empty() ? Platform::DefaultSoundFont() : s.soundFont;
        if (midi->Open(bytes, s.device->Rate(), font, error)) {
            // Tunes start at the current global tempo; SetTempo changes the ones already loaded.
            midi->SetTempo(s.tempo);
            smp.midi = std::move(midi);
            smp.midiSource = s.device->CreateSource();
            // A tune whose stream source cannot be created counts as a failure.
            return smp.midiSource != 0;
        }
    } else {
        Platform::RPcmSound pcm;
        if (Platform::DecodeSound(bytes, pcm, error)) {
            smp.buffer = s.device->CreateBuffer(pcm);
            if (smp.buffer) return true;
            error = "the audio device refused it";
        }
    }
    // LoadFromMemory decodes silently; the kind-3 fallback decodes the same bytes again with
    // report on, so a sound that fails is reported once.
    if (report)
        std::fprintf(stderr, "kelvra-run: sound %s (%s) cannot be played: %s\n", name.c_str(),
                     format.empty() ? "no file type" : format.c_str(), error.c_str());
    return false;
}

// The compressor and the distortion always get a slot of their own; every other effect may share
// one.
bool Shareable(int32_t effect) { return effect != kEffectCompressor && effect != kEffectDistortion; }

bool SameParameters(const Platform::REffectParameters& a, const Platform::REffectParameters& b) {
    return a.values == b.values && a.wet == b.wet;
}

// A slot with this effect and these parameters: shared when one exists, else new. 0 when
// the mixer has none.
uint32_t AcquireSlot(RSound& s, int32_t effect, Platform::EAudioEffect kind, const Platform::REffectParameters& p) {
    // Sharing needs the same flag and equal values and wet level; any other difference gets a new
    // slot.
    if (Shareable(effect))
        for (REffectSlot& e : s.effectSlots)
            if (e.effect == effect && SameParameters(e.parameters, p)) {
                ++e.users;
                return e.slot;
            }
    const uint32_t slot = s.device->CreateEffectSlot(kind);
    // A failed slot is not recorded, and callers skip the effect.
    if (!slot) return 0;
    s.device->SetEffectParameters(slot, p);
    s.effectSlots.push_back({effect, p, slot, 1});
    return slot;
}

// Each user releases once; the slot is deleted only when its last user lets go. An unknown slot,
// such as 0, is ignored.
void ReleaseSlot(RSound& s, uint32_t slot) {
    for (size_t k = 0; k < s.effectSlots.size(); ++k) {
        if (s.effectSlots[k].slot != slot) continue;
        if (--s.effectSlots[k].users <= 0) {
            s.device->DeleteEffectSlot(slot);
            s.effectSlots.erase(s.effectSlots.begin() + static_cast<std::ptrdiff_t>(k));
        }
        return;
    }
}

Platform::EAudioEffect MixerEffect(int32_t effect) {
    switch (effect) {
        case kEffectChorus: return Platform::EAudioEffect::kChorus;
        case kEffectEcho: return Platform::EAudioEffect::kEcho;
        case kEffectFlanger: return Platform::EAudioEffect::kFlanger;
        case kEffectGargle: return Platform::EAudioEffect::kRingModulator;
        case kEffectEqualizer: return Platform::EAudioEffect::kEqualizer;
        case kEffectReverb: return Platform::EAudioEffect::kReverb;
        case kEffectCompressor: return Platform::EAudioEffect::kCompressor;
        case kEffectDistortion: return Platform::EAudioEffect::kDistortion;
        // The environmental reverb, and any flag not listed, uses the EAX reverb.
        default: return Platform::EAudioEffect::kEaxReverb;
    }
}

// Only frees device objects; callers reset the sample afterwards. Releasing the slots lowers their
// share counts and does not delete slots still used by other samples.
void FreeDeviceParts(RSound& s, RSoundSample& smp) {
    if (!HasDevice(s)) return;
    for (uint32_t source : smp.copies) s.device->DeleteSource(source);
    if (smp.midiSource) s.device->DeleteSource(smp.midiSource);
    for (uint32_t slot : smp.effectSlots) ReleaseSlot(s, slot);
    s.device->DeleteBuffer(smp.buffer);
}

void FreeSample(RSound& s, int32_t i) {
    RSoundSample* smp = Sample(s, i);
    if (!smp) return;
    // Stops first, so the multimedia player drops a medium it holds and a MIDI stream is cleared
    // before its source goes.
    StopSample(s, i);
    FreeDeviceParts(s, *smp);
    // Freeing the current music leaves no music, so a later music sample stops nothing stale.
    if (s.music == i) s.music = -1;
    *smp = RSoundSample();
}

// Kinds 0 to 2 from the sound's data; -1 when the mixer cannot take it.
int32_t LoadFromMemory(RSound& s, const std::vector<uint8_t>& data, int32_t kind, const std::string& name,
                       const std::string& format) {
    // Without a device no slot is taken, and PrepareSound falls back to kind 3.
    if (!HasDevice(s)) return -1;
    const int32_t i = TakeSlot(s);
    s.samples[i].kind = kind;
    if (!Decode(s, data, s.samples[i], name, format, false)) {
        // On failure the slot is freed again and the -1 leads PrepareSound to the multimedia
        // fallback.
        FreeDeviceParts(s, s.samples[i]);
        s.samples[i] = RSoundSample();
        return -1;
    }
    return i;
}

// Kind 3: the file the multimedia player plays, decoded once here.
int32_t LoadFromFile(RSound& s, const std::string& file, const std::string& name, const std::string& format) {
    std::vector<uint8_t> bytes;
    // Only an unreadable file fails; the sample is created even without a device.
    if (!Platform::ReadFile(file, bytes)) return -1;
    const int32_t i = TakeSlot(s);
    RSoundSample& smp = s.samples[i];
    smp.kind = 3;
    smp.fileName = file;
    // The result is not checked: the sample keeps kind 3 and its file name whether or not a buffer
    // or tune came of it.
    if (HasDevice(s)) Decode(s, bytes, smp, name, format, true);
    return i;
}

void PlayOnPlayer(RSound& s, RSoundSample& smp, bool loop) {
    if (smp.fileName.size() > kMaxFileNameForPlayer) return Tell(s, "Music file name too long for player.");
    if (!Platform::FileExists(smp.fileName)) return;
    RMediaPlayer& p = s.player;
    // Only one medium plays at a time, so the old one is stopped before the new one is taken.
    StopPlayer(s);
    p.fileName = smp.fileName;
    // Works because smp is an element of s.samples; the difference is its index.
    p.sample = static_cast<int32_t>(&smp - s.samples.data());
    p.open = true;
    p.looping = loop;
    if (!HasDevice(s)) return;
    Platform::CAudioDevice& d = *s.device;
    if (!p.source) p.source = d.CreateSource();
    // The multimedia kind ignores the sample's path: gain 1 and centre pan, so only the global
    // volume applies.
    d.SetGain(p.source, 1);
    d.SetPan(p.source, 0);
    if (smp.midi) {
        // A MIDI medium plays on the sample's own stream source, not on the player's source, which
        // stays silent.
        d.ClearStream(smp.midiSource);
        smp.midi->Start(loop);
        d.SetGain(smp.midiSource, 1);
        d.SetPan(smp.midiSource, 0);
        // With 0 frames the first fill queues kStreamAhead frames.
        TopUpStream(d, *smp.midi, smp.midiSource, 0);
    } else if (smp.buffer) {
        d.Play(p.source, smp.buffer, loop);
    }
}

}  // namespace

void TopUpStream(Platform::CAudioDevice& d, Platform::CMidiPlayer& midi, uint32_t source, int32_t frames) {
    if (!midi.Playing()) return;
    // Example: a step of 735 frames with 1000 queued wants 4831, so one chunk of 3831 frames is
    // rendered. Chunks are capped at 4096 frames.
    const int32_t want = frames + kStreamAhead;
    int32_t queued = d.QueuedStreamFrames(source);
    std::vector<int16_t> chunk;
    // Stops early when the tune ends, so a finished tune queues no silence.
    while (queued < want && midi.Playing()) {
        const int32_t n = std::min(want - queued, 4096);
        // Two int16 values per frame, for stereo.
        chunk.resize(static_cast<size_t>(n) * 2);
        midi.Render(chunk.data(), n);
        d.QueueStream(source, chunk.data(), n);
        queued += n;
    }
}

uint32_t OpenFeedStream(RSound& s) {
    // 0 means no stream.
    if (!HasDevice(s)) return 0;
    const uint32_t source = s.device->CreateSource();
    // Gain 1 and centre pan: the feed is heard at the global volume only.
    s.device->SetGain(source, 1);
    s.device->SetPan(source, 0);
    return source;
}

int32_t FeedStreamQueued(RSound& s, uint32_t source) { return HasDevice(s) ? s.device->QueuedStreamFrames(source) : 0; }

void FeedStream(RSound& s, uint32_t source, const int16_t* stereo, int32_t frames) {
    if (HasDevice(s)) s.device->QueueStream(source, stereo, frames);
}

void CloseFeedStream(RSound& s, uint32_t source) {
    if (HasDevice(s)) s.device->DeleteSource(source);
}

// Without a device this falls back to the configured rate.
int32_t StreamRate(const RSound& s) { return HasDevice(s) ? s.device->Rate() : s.rate; }

RSound::RSound() = default;
RSound::~RSound() {
    // Runs while the device member still exists, since members are destroyed after this body.
    for (RSoundSample& smp : samples)
        if (smp.inUse) FreeDeviceParts(*this, smp);
    CloseMedia(*this);
}

double GainOfVolume(double hundredths) { return std::pow(10.0, hundredths / 2000.0); }

void StartSound(RSound& s) {
    // A second start releases the first completely, writing its recording too.
    if (s.started) ReleaseSound(s);
    s.samples.clear();
    s.music = -1;
    s.framesOwed = 0;
    s.recording.clear();
    s.device.reset();
    if (s.mode == EAudioMode::kNone) {
        std::fprintf(stderr, "No sound device detected. Sounds might not play.\n");
    } else {
        auto device = std::make_unique<Platform::CAudioDevice>();
        std::string error;
        if (device->Open(s.loopback ? Platform::EAudioOutput::kLoopback : Platform::EAudioOutput::kSpeakers, s.rate,
                         error))
            s.device = std::move(device);
        else
            Tell(s, "No sound device detected. Sounds might not play.");
    }
    s.started = true;
    // Value 1 makes masterVolume 1000 and the listener gain 1.
    SetGlobalVolume(s, 1.0);
}

void ReleaseSound(RSound& s) {
    if (!s.started) return;
    // FreeSample checks for a device, so this also works when none was opened.
    for (size_t i = 0; i < s.samples.size(); ++i) FreeSample(s, static_cast<int32_t>(i));
    s.samples.clear();
    CloseMedia(s);
    // Written with the configured rate s.rate.
    if (!s.recordingPath.empty() && !Platform::WriteWavFile(s.recordingPath, s.recording, s.rate))
        std::fprintf(stderr, "kelvra-run: cannot write the sound to '%s'\n", s.recordingPath.c_str());
    s.recording.clear();
    s.device.reset();
    s.started = false;
}

void AdvanceSound(RSound& s, double seconds) {
    if (!s.started || seconds <= 0) return;
    const double ms = seconds * 1000;
    for (size_t i = 0; i < s.samples.size(); ++i) {
        RSoundSample& smp = s.samples[i];
        // Fades move on even without a device, so the path's volume stays current.
        if (!smp.inUse || smp.path.fadeLeft <= 0) continue;
        // The fade covers a fraction ms / fadeLeft of the remaining distance, which is linear over
        // time: 1000 ms left and a 250 ms step move a quarter of the way, the next step a third of
        // the rest, and so on.
        const double part = std::min(1.0, ms / smp.path.fadeLeft);
        smp.path.volume += (smp.path.fadeTarget - smp.path.volume) * part;
        smp.path.fadeLeft = std::max(0.0, smp.path.fadeLeft - ms);
        if (smp.path.fadeLeft <= 0) smp.path.volume = smp.path.fadeTarget;
        ApplyPathToCopies(s, smp);
    }
    if (!HasDevice(s)) return;
    // The fractional frame carries over: at 44100 Hz a 0.0151 s step is 665.91 frames, so 665 are
    // mixed and 0.91 is owed; the next step mixes 666 and owes 0.82.
    const double exact = seconds * s.device->Rate() + s.framesOwed;
    const int32_t frames = static_cast<int32_t>(std::floor(exact));
    s.framesOwed = exact - frames;
    for (RSoundSample& smp : s.samples)
        if (smp.inUse && smp.midi) TopUpStream(*s.device, *smp.midi, smp.midiSource, frames);
    AdvanceMedia(s, frames);
    if (!s.loopback || frames <= 0) return;
    // A loopback device is rendered each step even without a recording; the mix is then dropped.
    std::vector<int16_t> mix(static_cast<size_t>(frames) * 2);
    s.device->Render(mix.data(), frames);
    if (!s.recordingPath.empty()) s.recording.insert(s.recording.end(), mix.begin(), mix.end());
}

int32_t SampleOf(RSound& s, const RSoundFiles& files, CSound& resource, const std::string& name) {
    // A stale or never-loaded index makes the sample load again, so callers may keep playerId
    // across a restart of the sound system.
    if (!Sample(s, resource.playerId)) {
        resource.playerId = -1;
        PrepareSound(s, files, resource, name);
    }
    return resource.playerId;
}

void PrepareSound(RSound& s, const RSoundFiles& files, CSound& r, const std::string& name) {
    if (Sample(s, r.playerId)) return;
    r.playerId = -1;
    if (r.kind >= 0 && r.kind <= 2 && r.data) {
        r.playerId = LoadFromMemory(s, *r.data, r.kind, name, r.fileType);
        // The fallback is kept on the resource, so later loads go straight to the multimedia
        // player.
        if (r.playerId < 0) r.kind = 3;
    }
    if (r.kind == 3) {
        if (r.data) {
            // The bytes are written to a temporary file once and then dropped; later loads reuse
            // temporaryFile.
            const std::string file = NewTemporaryFileName(files.files.tempDir, files.random, r.fileType);
            if (!file.empty() && Platform::WriteFile(file, r.data->data(), r.data->size())) r.temporaryFile = file;
            r.data.reset();
        }
        if (r.temporaryFile.empty()) return;
        r.playerId = LoadFromFile(s, r.temporaryFile, name, r.fileType);
    }
    if (r.playerId < 0) return;
    // The resource's effects, volume (with no fade) and pan are applied whenever it gets a new
    // sample.
    if (r.effects >= 1) SetSampleEffects(s, r.playerId, r.effects);
    SetSampleVolume(s, r.playerId, r.volume, 0);
    SetSamplePan(s, r.playerId, r.pan);
}

void DiscardSound(RSound& s, CSound& resource) {
    FreeSample(s, resource.playerId);
    resource.playerId = -1;
}

void PlaySample(RSound& s, int32_t i, bool loop) {
    RSoundSample* smp = Sample(s, i);
    if (!smp) return;
    if (smp->kind == 3) return PlayOnPlayer(s, *smp, loop);
    if (!HasDevice(s)) return;
    Platform::CAudioDevice& d = *s.device;
    if (smp->kind == 1) {
        // The one music stream: this replaces whatever music played before.
        if (s.music >= 0) StopSample(s, s.music);
        StopSample(s, i);
        s.music = i;
    }
    if (smp->midi) {
        // A MIDI sample has one stream, so playing it again restarts the tune from the beginning.
        d.ClearStream(smp->midiSource);
        smp->midi->Start(loop);
        ApplyPath(s, *smp, smp->midiSource);
        TopUpStream(d, *smp->midi, smp->midiSource, 0);
        return;
    }
    // Copies of a normal or 3D sound mix freely; a copy that has ended is used again.
    uint32_t source = 0;
    for (uint32_t c : smp->copies)
        if (!d.Playing(c)) {
            source = c;
            break;
        }
    // The copies list grows to the largest number of overlapping plays and keeps those sources
    // until the sample is freed.
    if (!source) {
        source = d.CreateSource();
        // When no source can be created, nothing plays.
        if (!source) return;
        smp->copies.push_back(source);
    }
    ApplyPath(s, *smp, source);
    d.Play(source, smp->buffer, loop);
}

void StopSample(RSound& s, int32_t i) {
    RSoundSample* smp = Sample(s, i);
    if (!smp) return;
    if (smp->kind == 3) {
        // The player is stopped only when it holds this sample's file; another medium keeps
        // playing.
        if (s.player.fileName == smp->fileName) StopPlayer(s);
        return;
    }
    if (!HasDevice(s)) return;
    for (uint32_t c : smp->copies) s.device->Stop(c);
    if (smp->midi) {
        smp->midi->Stop();
        // Clearing drops frames already queued, so the tune goes silent at once.
        s.device->ClearStream(smp->midiSource);
    }
}

void StopAllSamples(RSound& s) {
    for (size_t i = 0; i < s.samples.size(); ++i) StopSample(s, static_cast<int32_t>(i));
}

bool SamplePlaying(RSound& s, int32_t i) {
    RSoundSample* smp = Sample(s, i);
    // Without a device nothing counts as playing, the multimedia kind included.
    if (!smp || !HasDevice(s)) return false;
    if (smp->kind == 3) {
        if (s.player.fileName != smp->fileName || !s.player.open) return false;
        return smp->midi ? smp->midi->Playing() : s.device->Playing(s.player.source);
    }
    // A tune that has finished rendering still plays until its queued frames are mixed.
    if (smp->midi) return smp->midi->Playing() || s.device->Playing(smp->midiSource);
    for (uint32_t c : smp->copies)
        if (s.device->Playing(c)) return true;
    return false;
}

void SetSampleVolume(RSound& s, int32_t i, double value, double milliseconds) {
    RSoundSample* smp = Sample(s, i);
    if (!smp || smp->kind == 3) return;
    // 0 to 1 maps linearly onto -9600 to 0 hundredths: 1 gives 0 (gain 1), and 0.5 gives -4800, a
    // gain of 10^-2.4 ≈ 0.004.
    const double target = std::round(value * 9600) - 9600;
    // A positive time starts a fade that AdvanceSound moves; otherwise the change is immediate and
    // cancels any fade under way.
    if (milliseconds > 0) {
        smp->path.fadeTarget = target;
        smp->path.fadeLeft = milliseconds;
    } else {
        smp->path.volume = smp->path.fadeTarget = target;
        smp->path.fadeLeft = 0;
    }
    ApplyPathToCopies(s, *smp);
}

void SetSamplePan(RSound& s, int32_t i, double value) {
    RSoundSample* smp = Sample(s, i);
    if (!smp || smp->kind == 3) return;
    // Example: 0.5 is stored as 5000. Values beyond ±1 are stored as given and clamped only when
    // applied.
    smp->path.pan = static_cast<int32_t>(std::lround(value * 10000));
    ApplyPathToCopies(s, *smp);
}

void SetSampleEffects(RSound& s, int32_t i, int32_t effects) {
    RSoundSample* smp = Sample(s, i);
    if (!smp || smp->kind == 3) return;
    // The flags are kept even without a device, so the settings functions still accept the effect.
    smp->path.effects = effects;
    if (!HasDevice(s)) return;
    // The chain is rebuilt from scratch: old slots are released first, so a slot this sample used
    // alone is deleted, then each set flag is acquired again in chain order.
    for (uint32_t slot : smp->effectSlots) ReleaseSlot(s, slot);
    smp->effectSlots.clear();
    smp->effectKinds.clear();
    for (int32_t effect : kEffectChainOrder) {
        if (!(effects & effect)) continue;
        float dry = 1;
        const uint32_t slot =
            AcquireSlot(s, effect, MixerEffect(effect), EffectParameters(effect, smp->path.effectSettings, dry));
        // A failed slot is skipped in both lists, so effectSlots and effectKinds stay
        // index-aligned.
        if (!slot) continue;
        smp->effectSlots.push_back(slot);
        smp->effectKinds.push_back(effect);
    }
    ApplyPathToCopies(s, *smp);
}

void SetSampleEffectSettings(RSound& s, int32_t i, int32_t effect, const std::vector<double>& values) {
    RSoundSample* smp = Sample(s, i);
    // Settings are taken only for an effect already set on the sample.
    if (!smp || smp->kind == 3 || !(smp->path.effects & effect)) return;
    REffectSettings& e = smp->path.effectSettings;
    auto take = [&](auto& into) {
        // Copies as many values as both sides have: extra values are ignored and missing ones keep
        // their current settings.
        for (size_t k = 0; k < into.size() && k < values.size(); ++k) into[k] = values[k];
    };
    switch (effect) {
        case kEffectChorus: take(e.chorus); break;
        case kEffectEcho: take(e.echo); break;
        case kEffectFlanger: take(e.flanger); break;
        case kEffectGargle: take(e.gargle); break;
        case kEffectReverb: take(e.reverb); break;
        case kEffectCompressor: take(e.compressor); break;
        case kEffectEqualizer: take(e.equalizer); break;
        // The distortion and the environmental reverb have no settings here.
        default: return;
    }
    if (!HasDevice(s)) return;
    for (size_t k = 0; k < smp->effectKinds.size(); ++k) {
        if (smp->effectKinds[k] != effect) continue;
        float dry = 1;
        // Releasing before acquiring lets the new parameters join another sample's equal slot, or
        // lets a slot this sample used alone be deleted.
        ReleaseSlot(s, smp->effectSlots[k]);
        smp->effectSlots[k] = AcquireSlot(s, effect, MixerEffect(effect), EffectParameters(effect, e, dry));
    }
    ApplyPathToCopies(s, *smp);
}

void SetSamplePlacement(RSound& s, int32_t i, const Platform::RSource3D& placement) {
    RSoundSample* smp = Sample(s, i);
    // Placement applies only to the 3D kind; the other kinds use pan.
    if (!smp || smp->kind != 2) return;
    smp->path.placement = placement;
    smp->path.placed = true;
    ApplyPathToCopies(s, *smp);
}

const RSoundPath* SamplePath(const RSound& s, int32_t i) {
    return i >= 0 && i < static_cast<int32_t>(s.samples.size()) && s.samples[i].inUse ? &s.samples[i].path : nullptr;
}

void SetGlobalVolume(RSound& s, double value) {
    // 1 gives 1000 and full scale; 0 gives -10000; anything above 1 is capped at 1000, so there is
    // no boost.
    s.masterVolume = static_cast<int32_t>(std::clamp<double>(std::round(11000 * value - 10000), -10000, 1000));
    // The master volume of a full-volume game (1000) is the mix's full scale.
    if (HasDevice(s)) s.device->SetListenerGain(static_cast<float>(GainOfVolume(s.masterVolume - 1000)));
}

void SetTempo(RSound& s, double factor) {
    // Example: 0 becomes 0.01 and 500 becomes 100.
    s.tempo = std::clamp(factor, 0.01, 100.0);
    for (RSoundSample& smp : s.samples)
        if (smp.inUse && smp.midi) smp.midi->SetTempo(s.tempo);
}

// Game code's settings in the units of the platform's standard effects; see docs/sound.md.
Platform::REffectParameters EffectParameters(int32_t effect, const REffectSettings& e, float& dry) {
    Platform::REffectParameters p;
    auto& v = p.values;
    // Wet/dry 0 to 100 becomes a wet fraction, and dry is its complement: 30 gives wet 0.3 and dry
    // 0.7.
    auto mix = [&](double wetdry) {
        p.wet = static_cast<float>(std::clamp(wetdry, 0.0, 100.0) / 100);
        dry = 1 - p.wet;
    };
    // Phases 0 to 4 stand for -180, -90, 0, 90 and 180 degrees; wave 1 is the sine.
    auto modulated = [&](const std::array<double, 7>& c) {
        mix(c[0]);
        // Settings at or above 0.5 give 0, lower ones 1.
        v[0] = c[4] >= 0.5 ? 0.0f : 1.0f;
        v[1] = static_cast<float>((std::round(c[6]) - 2) * 90);
        v[2] = static_cast<float>(c[3]);
        v[3] = static_cast<float>(c[1] / 100);
        v[4] = static_cast<float>(c[2] / 100);
        v[5] = static_cast<float>(c[5] / 1000);
    };
    // Effects that never call mix keep dry 1, or set their own dry level below.
    dry = 1;
    switch (effect) {
        case kEffectChorus: modulated(e.chorus); break;
        case kEffectFlanger: modulated(e.flanger); break;
        case kEffectEcho:
            mix(e.echo[0]);
            // The shorter of the two delays is the first tap, and their difference is the second:
            // 300 and 500 give 0.3 and 0.2.
            v[0] = static_cast<float>(std::min(e.echo[2], e.echo[3]) / 1000);
            v[1] = static_cast<float>(std::fabs(e.echo[3] - e.echo[2]) / 1000);
            v[2] = 0;
            v[3] = static_cast<float>(e.echo[1] / 100);
            v[4] = std::round(e.echo[4]) != 0 ? -1.0f : 0.0f;
            break;
        case kEffectGargle:
            // Dry 0 sends the whole signal through the slot.
            dry = 0;
            v[0] = static_cast<float>(e.gargle[0]);
            v[1] = 800;
            v[2] = std::round(e.gargle[1]) != 0 ? 2.0f : 0.0f;
            break;
        case kEffectReverb:
            // Both levels are decibels capped at 0 and turned into amplitudes: -6 gives about 0.5.
            // The dry level stays 1.
            p.wet = static_cast<float>(std::pow(10.0, std::min(e.reverb[1], 0.0) / 20));
            v[0] = static_cast<float>(std::pow(10.0, std::min(e.reverb[0], 0.0) / 20));
            v[1] = static_cast<float>(e.reverb[2] / 1000);
            // The defaults give 0.001 × 2 = 0.002, which is raised to 0.2.
            v[2] = std::max(static_cast<float>(e.reverb[3] * 2), 0.2f);  // below, OpenAL Soft 1.19 fails
            break;
        case kEffectCompressor:
            dry = 0;
            // The compressor's settings are stored but do not reach the mixer; only this fixed
            // value is sent.
            v[0] = 1;
            break;
        case kEffectEqualizer:
            dry = 0;
            // Decibels as an amplitude: the default 0 gives 1, and equalizer[1] of 12 gives 1.
            v[0] = static_cast<float>(std::pow(10.0, e.equalizer[2] / 20));
            v[1] = static_cast<float>(e.equalizer[0]);
            v[2] = static_cast<float>(e.equalizer[1] / 12);
            break;
        case kEffectDistortion:
            dry = 0;
            v[0] = 0.2f, v[1] = 0.05f;
            break;
        // Any value a case does not set keeps its default in REffectParameters.
        case kEffectEnvironmentalReverb: v[0] = 0.32f, v[1] = 1.49f; break;
        default: break;
    }
    return p;
}
