/*
 * Turns sound data into something the program can play. Sound files are decoded from memory into
 * 16-bit PCM through libsndfile's virtual I/O, and MIDI files are checked chunk by chunk before
 * FluidSynth renders them through `CMidiPlayer`. `CAudioDevice` drives an OpenAL device or a
 * loopback renderer: it makes buffers and sources, queues streamed blocks, and routes sources to
 * EFX effect slots. The device's `RImpl` keeps the per-source and per-slot bookkeeping in maps,
 * and almost every device call needs a successful `Open` first, which makes its context current
 * for all later AL calls. A process-wide player volume scales the listener gain, and stereo PCM
 * can be saved as a WAV file.
 */
#include "platform/Platform_Audio.h"

#define AL_ALEXT_PROTOTYPES
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <AL/efx.h>
#include <fluidsynth.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unordered_map>

#include "platform/Platform_File.h"

namespace Platform {

// ---------------------------------------------------------------------------------------
// Decoding

namespace {

// libsndfile reads from memory through these.
struct RMemoryFile {
    // Borrowed, not owned: the vector must outlive the SNDFILE handle, which `DecodeSound` closes
    // before it returns.
    const std::vector<uint8_t>* bytes;
    // The read position, which `MemSeek` and `MemRead` keep within [0, size].
    sf_count_t at = 0;
};
sf_count_t MemLength(void* user) { return static_cast<sf_count_t>(static_cast<RMemoryFile*>(user)->bytes->size()); }
// Turns `whence` into an absolute position and clamps it to the data. With 100 bytes, SEEK_END
// with offset 10 lands on 100, and SEEK_CUR with -50 from position 20 lands on 0. The new position
// is returned.
sf_count_t MemSeek(sf_count_t offset, int whence, void* user) {
    auto* f = static_cast<RMemoryFile*>(user);
    const sf_count_t size = static_cast<sf_count_t>(f->bytes->size());
    sf_count_t to = whence == SEEK_SET ? offset : whence == SEEK_CUR ? f->at + offset : size + offset;
    f->at = std::clamp<sf_count_t>(to, 0, size);
    return f->at;
}
// Copies only what remains. At position 90 of 100 with a count of 32, it copies 10 and returns 10.
// At the end it returns 0, which libsndfile takes as the end of the file.
sf_count_t MemRead(void* out, sf_count_t count, void* user) {
    auto* f = static_cast<RMemoryFile*>(user);
    const sf_count_t n = std::clamp<sf_count_t>(static_cast<sf_count_t>(f->bytes->size()) - f->at, 0, count);
    std::memcpy(out, f->bytes->data() + f->at, static_cast<size_t>(n));
    f->at += n;
    return n;
}
// The file is opened for reading only, so every write reports 0 bytes.
sf_count_t MemWrite(const void*, sf_count_t, void*) { return 0; }
sf_count_t MemTell(void* user) { return static_cast<RMemoryFile*>(user)->at; }

// Sounds longer than this many frames (about 40 minutes at 48 kHz) are refused.
constexpr sf_count_t kMaxFrames = sf_count_t(1) << 27;

}  // namespace

// Opens the bytes through the virtual I/O callbacks, rejects impossible headers, reads every frame
// as interleaved 16-bit samples and keeps at most two channels. Every failure returns before `out`
// is touched.
bool DecodeSound(const std::vector<uint8_t>& bytes, RPcmSound& out, std::string& error) {
    SF_VIRTUAL_IO io{MemLength, MemSeek, MemRead, MemWrite, MemTell};
    RMemoryFile file{&bytes};
    SF_INFO info{};
    SNDFILE* sf = sf_open_virtual(&io, SFM_READ, &info, &file);
    if (!sf) {
        // With a null handle, `sf_strerror` reports why the last open failed.
        error = sf_strerror(nullptr);
        return false;
    }
    // A length of 0 frames passes this check and yields an empty sample vector.
    if (info.channels < 1 || info.samplerate < 1 || info.frames < 0 || info.frames > kMaxFrames) {
        sf_close(sf);
        error = "unsupported channel count, rate or length";
        return false;
    }
    // The buffer is interleaved: frames × channels samples.
    std::vector<int16_t> all(static_cast<size_t>(info.frames) * info.channels);
    const sf_count_t got = sf_readf_short(sf, all.data(), info.frames);
    sf_close(sf);
    // The decoder may deliver fewer frames than the header promised, so the vector is cut to what
    // was read, and a negative result counts as 0. For example, a stereo header of 1000 frames
    // with 900 read leaves 1800 samples.
    all.resize(static_cast<size_t>(std::max<sf_count_t>(got, 0)) * info.channels);
    out.rate = info.samplerate;
    out.channels = std::min(info.channels, 2);
    if (info.channels <= 2) {
        out.samples = std::move(all);
        return true;
    }
    // More channels: the first two carry the front left and right.
    const size_t frames = all.size() / info.channels;
    out.samples.resize(frames * 2);
    for (size_t f = 0; f < frames; ++f) {
        out.samples[2 * f] = all[f * info.channels];
        out.samples[2 * f + 1] = all[f * info.channels + 1];
    }
    return true;
}

// 14 bytes cover the tag, the header length and the three 16-bit header fields, so
// `MidiFileProblem` can read offsets 4 to 13 without a further check.
bool IsMidiFile(const std::vector<uint8_t>& bytes) {
    return bytes.size() >= 14 && std::memcmp(bytes.data(), "MThd", 4) == 0;
}

// The environment variable wins only when it names an existing file. Otherwise the fixed paths are
// tried in order. The empty result when none exists is what `CMidiPlayer::Open` reports as no
// soundfont.
std::string DefaultSoundFont() {
    if (const char* chosen = std::getenv("KELVRA_SOUNDFONT"); chosen && FileExists(chosen)) return chosen;
    for (const char* path : {"/usr/share/sounds/sf2/TimGM6mb.sf2", "/usr/share/sounds/sf2/FluidR3_GM.sf2",
                             "/usr/share/soundfonts/default.sf2", "/usr/share/sounds/sf2/default-GM.sf2"})
        if (FileExists(path)) return path;
    return "";
}

// ---------------------------------------------------------------------------------------
// MIDI

namespace {

// Most significant byte first: the bytes 00 00 01 E0 give 480. The caller must keep `at + bytes`
// within `b`.
uint32_t BigEndian(const std::vector<uint8_t>& b, size_t at, int bytes) {
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i) v = v << 8 | b[at + static_cast<size_t>(i)];
    return v;
}

// Meta events of a fixed length (the synthesizer's reader stops at one of another length,
// in a state it may never leave): the end of a track, tempo, time and key signatures, the
// channel and port prefixes, the timecode offset.
bool MetaLengthFits(uint8_t type, uint32_t length) {
    switch (type) {
        case 0x2F: return length == 0;
        case 0x51: return length == 3;
        case 0x58: return length == 4;
        case 0x59: return length == 2;
        case 0x20: case 0x21: return length == 1;
        case 0x54: return length == 5;
        default: return true;
    }
}

// The events of one track chunk, [at, end): false when one runs past the end or cannot be
// an event of a file; adds the track's length in ticks.
bool ReadTrack(const std::vector<uint8_t>& b, size_t at, size_t end, int64_t& ticks, std::string& problem) {
    // Each byte gives 7 bits and a set high bit means more follows. For example, 0x81 0x00 gives
    // 128. Four bytes that all have the high bit set fail, so the largest value is 0x0FFFFFFF.
    const auto quantity = [&](uint32_t& v) {  // a variable-length quantity of at most 4 bytes
        v = 0;
        for (int i = 0; i < 4; ++i) {
            if (at >= end) return false;
            const uint8_t c = b[at++];
            v = v << 7 | (c & 0x7Fu);
            if (!(c & 0x80)) return true;
        }
        return false;
    };
    // 0 means there is no running status. Meta and system exclusive events clear it, so a data
    // byte after them is an error.
    uint8_t running = 0;
    ticks = 0;
    while (at < end) {
        uint32_t delta = 0;
        // The comma expression records the problem and then returns false.
        if (!quantity(delta)) return problem = "an event's time runs past its track", false;
        ticks += delta;
        if (at >= end) return problem = "a track ends inside an event", false;
        uint8_t status = b[at];
        // A status byte is consumed. Otherwise the byte is the first data byte of an event that
        // reuses the running status, and `at` stays on it.
        if (status & 0x80) ++at;
        else if (!running) return problem = "an event without a status", false;
        else status = running;
        uint32_t length = 0;
        if (status == 0xFF) {
            if (at >= end) return problem = "a track ends inside an event", false;
            const uint8_t type = b[at++];
            // `at` never passes `end`, so `end - at` cannot wrap.
            if (!quantity(length) || length > end - at) return problem = "a meta event runs past its track", false;
            if (!MetaLengthFits(type, length)) return problem = "a meta event of the wrong length", false;
            at += length;
            running = 0;
            // Any bytes after the end-of-track event inside the chunk are ignored.
            if (type == 0x2F) return true;  // the end of the track
        } else if (status == 0xF0 || status == 0xF7) {
            if (!quantity(length) || length > end - at) return problem = "a system exclusive event runs past its track", false;
            at += length;
            running = 0;
        } else if (status >= 0xF0) {
            return problem = "an event a file cannot hold", false;
        } else {
            // Program change (0xC_) and channel pressure (0xD_) carry one data byte; every other
            // channel message carries two.
            const size_t data = (status & 0xF0) == 0xC0 || (status & 0xF0) == 0xD0 ? 1 : 2;
            if (data > end - at) return problem = "a track ends inside an event", false;
            for (size_t i = 0; i < data; ++i)
                if (b[at + i] & 0x80) return problem = "an event's data byte out of range", false;
            at += data;
            running = status;
        }
    }
    return true;
}

}  // namespace

// Returns an empty string when the file passes and otherwise a phrase naming the first problem,
// which `Open` puts into its error. `ticks` ends as the tick length of the longest track.
std::string MidiFileProblem(const std::vector<uint8_t>& b, int64_t& ticks) {
    ticks = 0;
    if (!IsMidiFile(b)) return "no MIDI header";
    const uint32_t headerLength = BigEndian(b, 4, 4);
    const uint32_t format = BigEndian(b, 8, 2), tracks = BigEndian(b, 10, 2);
    // `headerLength > b.size() - 8` keeps the first chunk's start, 8 + headerLength, within the
    // file.
    if (b.size() < 14 || headerLength < 6 || headerLength > b.size() - 8) return "a damaged header";
    if (format > 2) return "an unknown format";
    if (tracks == 0) return "no track";
    // A set high bit means SMPTE timecode; only ticks per beat are accepted.
    const uint32_t division = BigEndian(b, 12, 2);  // the synthesizer counts ticks to a beat only
    if (division & 0x8000) return "a time division in timecode";
    if (division == 0) return "no ticks to a beat";
    size_t at = 8 + headerLength;
    // `found` counts only MTrk chunks, so the loop ends only after as many of them as the header
    // declares have been read.
    for (uint32_t found = 0; found < tracks;) {
        // `at` stays at or below the file size, because every chunk's length is checked before it
        // is skipped, so this subtraction does not wrap. The 8 bytes hold the chunk tag and its
        // length.
        if (b.size() - at < 8) return "fewer tracks than the header says";
        const uint32_t length = BigEndian(b, at + 4, 4);
        // The previous check guarantees at least 8 bytes remain, so `b.size() - at - 8` is well
        // defined.
        if (length > b.size() - at - 8) return "a track longer than the file";
        if (std::memcmp(b.data() + at, "MTrk", 4) == 0) {
            int64_t trackTicks = 0;
            std::string problem;
            if (!ReadTrack(b, at + 8, at + 8 + length, trackTicks, problem)) return problem;
            // The tracks play together, so the file lasts as long as its longest track.
            ticks = std::max(ticks, trackTicks);
            ++found;
        }
        at += 8 + static_cast<size_t>(length);  // a chunk of another kind is passed over
    }
    return "";
}

// Owns the FluidSynth objects: `Open` creates them, and `Close` or the destructor frees them.
// `midi` keeps the file bytes so `NewPlayer` can load them again on every restart.
struct CMidiPlayer::RImpl {
    fluid_settings_t* settings = nullptr;
    fluid_synth_t* synth = nullptr;
    fluid_player_t* player = nullptr;
    std::vector<uint8_t> midi;
    int64_t ticks = 0;  // the length of the longest track: 0 plays silence
    bool loop = false;
    bool started = false;
    // The tempo factor is kept so every new player receives it. 1 is the file's own tempo.
    double tempo = 1;

    ~RImpl() { Close(); }
    // Frees the objects in the reverse of creation: the player uses the synth, and the synth was
    // built from the settings. Nulling the pointers makes a second call, such as the destructor's,
    // do nothing.
    void Close() {
        if (player) {
            fluid_player_stop(player);
            delete_fluid_player(player);
        }
        if (synth) delete_fluid_synth(synth);
        if (settings) delete_fluid_settings(settings);
        player = nullptr, synth = nullptr, settings = nullptr;
    }
    // A fresh player from the start of the file (a stopped player cannot be restarted).
    void NewPlayer() {
        if (player) {
            fluid_player_stop(player);
            delete_fluid_player(player);
        }
        // If creation fails, `player` stays null, which `Open` checks and `Start` and `Playing`
        // tolerate.
        player = new_fluid_player(synth);
        if (!player) return;
        fluid_player_add_mem(player, midi.data(), midi.size());
        // -1 repeats without end and 1 plays the file once.
        fluid_player_set_loop(player, loop ? -1 : 1);
        fluid_player_set_tempo(player, FLUID_PLAYER_TEMPO_INTERNAL, tempo);
    }
};

CMidiPlayer::CMidiPlayer() : impl_(std::make_unique<RImpl>()) {}
CMidiPlayer::~CMidiPlayer() = default;

namespace {
// The function-local static runs the lambda exactly once. Clearing the handler for every level
// keeps FluidSynth from printing anything.
void QuietFluid() {
    static const bool quiet = [] {
        for (int level : {FLUID_PANIC, FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG})
            fluid_set_log_function(level, nullptr, nullptr);
        return true;
    }();
    (void)quiet;
}
}  // namespace

// Any earlier synth is closed first, so a failed `Open` leaves the player with no synth, and
// `Start`, `Stop` and `Render` then do nothing or write silence. The file is checked before any
// synthesizer object is made.
bool CMidiPlayer::Open(const std::vector<uint8_t>& midi, int32_t rate, const std::string& soundFont,
                       std::string& error) {
    QuietFluid();
    impl_->Close();
    if (!IsMidiFile(midi)) return error = "not a MIDI file", false;
    RImpl& m = *impl_;
    if (const std::string problem = MidiFileProblem(midi, m.ticks); !problem.empty())
        return error = "a damaged MIDI file (" + problem + ")", false;
    if (soundFont.empty()) return error = "no General MIDI soundfont found", false;
    m.settings = new_fluid_settings();
    if (!m.settings) return error = "cannot start the synthesizer", false;
    // The synth renders at `rate`, the rate whoever calls `Render` expects.
    fluid_settings_setnum(m.settings, "synth.sample-rate", rate);
    // With the thread-safe API off, FluidSynth does no locking, so calls on one player must not
    // overlap from different threads.
    fluid_settings_setint(m.settings, "synth.threadsafe-api", 0);
    // Sample timing advances the song by the frames rendered rather than by the clock, so playback
    // follows `Render` calls even when they run faster than real time.
    fluid_settings_setstr(m.settings, "player.timing-source", "sample");
    m.synth = new_fluid_synth(m.settings);
    // The comma expression sets the error and frees the settings before returning false.
    if (!m.synth) return error = "cannot start the synthesizer", m.Close(), false;
    if (fluid_synth_sfload(m.synth, soundFont.c_str(), 1) == FLUID_FAILED)
        return error = "cannot load the soundfont " + soundFont, m.Close(), false;
    // The bytes are copied in so `NewPlayer` can reload them on every restart.
    m.midi = midi;
    m.NewPlayer();
    if (!m.player) return error = "cannot read the MIDI file", m.Close(), false;
    return true;
}

// Each start resets the synth, silencing notes and controllers, and then plays from the beginning.
// `started` is set even for a silent file so that `Playing` can report the loop.
void CMidiPlayer::Start(bool loop) {
    RImpl& m = *impl_;
    if (!m.synth) return;
    m.loop = loop;
    fluid_synth_system_reset(m.synth);
    m.started = true;
    if (m.ticks == 0) return;  // nothing to play, and a looped player would start again for ever
    m.NewPlayer();
    if (m.player) fluid_player_play(m.player);
}

// Stops the player and cuts every voice at once on all channels (-1), instead of letting notes
// fade out.
void CMidiPlayer::Stop() {
    RImpl& m = *impl_;
    if (!m.synth || !m.started) return;
    if (m.player) fluid_player_stop(m.player);
    fluid_synth_all_sounds_off(m.synth, -1);
    m.started = false;
}

// A finished player still counts as playing while voices sound, so release tails finish before
// this turns false.
bool CMidiPlayer::Playing() const {
    const RImpl& m = *impl_;
    if (!m.synth || !m.started) return false;
    if (m.ticks == 0) return m.loop;  // silence, looped until stopped
    return (m.player && fluid_player_get_status(m.player) == FLUID_PLAYER_PLAYING) ||
           fluid_synth_get_active_voice_count(m.synth) > 0;
}

// The factor is stored even without a player, so the next `NewPlayer` applies it.
void CMidiPlayer::SetTempo(double factor) {
    RImpl& m = *impl_;
    m.tempo = factor;
    if (m.player) fluid_player_set_tempo(m.player, FLUID_PLAYER_TEMPO_INTERNAL, factor);
}

// `stereo` must hold 2 × `frames` samples. Left samples go to offset 0 and right samples to offset
// 1, each with a stride of 2, giving interleaved output. When idle, the buffer is zeroed instead.
void CMidiPlayer::Render(int16_t* stereo, int32_t frames) {
    RImpl& m = *impl_;
    if (!m.synth || !m.started) {
        std::memset(stereo, 0, sizeof(int16_t) * 2 * static_cast<size_t>(frames));
        return;
    }
    fluid_synth_write_s16(m.synth, frames, stereo, 0, 2, stereo, 1, 2);
}

// ---------------------------------------------------------------------------------------
// The device

struct CAudioDevice::RImpl {
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    // When true, sound is mixed only through `Render` instead of being played on hardware.
    bool loopback = false;
    int32_t rate = 44100;
    // The number of auxiliary sends the device granted per source; 0 without EFX.
    int32_t sends = 0;
    bool efx = false;
    bool stereoAngles = false;
    // `kind` selects which parameter layout `SetEffectParameters` applies to the slot's effect.
    struct RSlot {
        ALuint slot = 0, effect = 0;
        EAudioEffect kind;
    };
    // Keyed by slot id, which is also the handle callers receive.
    std::unordered_map<uint32_t, RSlot> slots;
    // Created lazily by `RouteEffects` and deleted with the source.
    std::unordered_map<uint32_t, ALuint> dryFilters;   // per source
    std::unordered_map<uint32_t, std::vector<ALuint>> streams;  // queued buffers per source
    // Lets `QueuedStreamFrames` sum what is left without asking AL for each buffer's size.
    std::unordered_map<ALuint, int32_t> streamFrames;          // frames of each stream buffer

    // The context is made current so the deletions act on its objects. It is detached before it is
    // destroyed, and the maps are emptied so a later `Open` starts clean.
    void Close() {
        if (context) {
            alcMakeContextCurrent(context);
            for (auto& [id, s] : slots) {
                alDeleteAuxiliaryEffectSlots(1, &s.slot);
                alDeleteEffects(1, &s.effect);
            }
            for (auto& [id, f] : dryFilters) alDeleteFilters(1, &f);
            alcMakeContextCurrent(nullptr);
            alcDestroyContext(context);
        }
        if (device) alcCloseDevice(device);
        slots.clear(), dryFilters.clear(), streams.clear(), streamFrames.clear();
        device = nullptr, context = nullptr;
    }
};

CAudioDevice::CAudioDevice() : impl_(std::make_unique<RImpl>()) {}
CAudioDevice::~CAudioDevice() { impl_->Close(); }

namespace {

// One volume shared by every device in the process. It is applied by `Open` and `SetListenerGain`.
float gPlayerVolume = 1;

}  // namespace

// Clamped to [0, 1]. An open device picks up the new value only at its next `Open` or
// `SetListenerGain`.
void SetPlayerVolume(float gain) { gPlayerVolume = std::clamp(gain, 0.0f, 1.0f); }

// Builds a zero-terminated attribute list. It asks for 4 auxiliary sends when EFX exists, and for
// loopback it asks for stereo 16-bit output to match the `int16_t` stereo frames `Render` fills.
bool CAudioDevice::Open(EAudioOutput output, int32_t rate, std::string& error) {
    RImpl& d = *impl_;
    d.Close();
    d.loopback = output == EAudioOutput::kLoopback;
    d.rate = rate;
    if (d.loopback) {
        // Loopback support is an ALC extension checked without a device, because the loopback
        // device does not exist yet.
        if (!alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback")) return error = "no loopback rendering", false;
        d.device = alcLoopbackOpenDeviceSOFT(nullptr);
    } else {
        d.device = alcOpenDevice(nullptr);
    }
    if (!d.device) return error = "no audio device", false;
    d.efx = alcIsExtensionPresent(d.device, ALC_EXT_EFX_NAME) == ALC_TRUE;
    std::vector<ALCint> attributes = {ALC_FREQUENCY, rate};
    if (d.efx) attributes.insert(attributes.end(), {ALC_MAX_AUXILIARY_SENDS, 4});
    if (d.loopback)
        attributes.insert(attributes.end(), {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_SHORT_SOFT});
    attributes.push_back(0);
    d.context = alcCreateContext(d.device, attributes.data());
    // The context becomes current for the whole process, and every later AL call in this file acts
    // on it.
    if (!d.context || !alcMakeContextCurrent(d.context)) {
        d.Close();
        return error = "cannot mix on the audio device", false;
    }
    if (d.efx) {
        ALCint sends = 0;
        // The device may grant fewer sends than the 4 requested, so the real count is read back.
        alcGetIntegerv(d.device, ALC_MAX_AUXILIARY_SENDS, 1, &sends);
        d.sends = sends;
    }
    d.stereoAngles = alIsExtensionPresent("AL_EXT_STEREO_ANGLES") == AL_TRUE;
    // The inverse clamped model applies to sources placed by `Set3D`; panned sources turn it off
    // with a rolloff of 0.
    alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
    alListenerf(AL_GAIN, gPlayerVolume);
    return true;
}

bool CAudioDevice::IsOpen() const { return impl_->context != nullptr; }
int32_t CAudioDevice::Rate() const { return impl_->rate; }
int32_t CAudioDevice::EffectSends() const { return impl_->efx ? impl_->sends : 0; }

// Only a loopback device renders on demand. Its frames are stereo 16-bit because of the format
// requested in `Open`.
void CAudioDevice::Render(int16_t* stereo, int32_t frames) {
    if (!impl_->loopback || !impl_->device || frames <= 0) return;
    alcRenderSamplesSOFT(impl_->device, stereo, frames);
}

void CAudioDevice::SetListenerGain(float gain) {
    // The player volume multiplies the game's gain: 0.5 with a volume of 0.8 gives 0.4. A negative
    // gain becomes 0.
    if (IsOpen()) alListenerf(AL_GAIN, std::max(gain, 0.0f) * gPlayerVolume);
}

// Returns 0 on any failure. `alGetError` is called first so that an older error is not taken for
// this one. Any channel count other than 2 is uploaded as mono, and the size is given in bytes.
uint32_t CAudioDevice::CreateBuffer(const RPcmSound& sound) {
    if (!IsOpen() || sound.samples.empty()) return 0;
    ALuint buffer = 0;
    alGetError();
    alGenBuffers(1, &buffer);
    if (alGetError() != AL_NO_ERROR) return 0;
    alBufferData(buffer, sound.channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16, sound.samples.data(),
                 static_cast<ALsizei>(sound.samples.size() * sizeof(int16_t)), sound.rate);
    if (alGetError() != AL_NO_ERROR) {
        alDeleteBuffers(1, &buffer);
        return 0;
    }
    return buffer;
}

void CAudioDevice::DeleteBuffer(uint32_t buffer) {
    if (IsOpen() && buffer) {
        ALuint b = buffer;
        alDeleteBuffers(1, &b);
    }
}

// A maximum gain of 1000 lets `SetGain` amplify past 1. The new source starts centred by `SetPan`.
uint32_t CAudioDevice::CreateSource() {
    if (!IsOpen()) return 0;
    ALuint source = 0;
    alGetError();
    alGenSources(1, &source);
    if (alGetError() != AL_NO_ERROR) return 0;
    alSourcef(source, AL_MAX_GAIN, 1000.0f);
    SetPan(source, 0);
    return source;
}

// The source is stopped and its buffer detached before `ClearStream` deletes its queued buffers.
// Its stream entry and dry filter are then removed so the maps hold nothing for the deleted id.
void CAudioDevice::DeleteSource(uint32_t source) {
    if (!IsOpen() || !source) return;
    RImpl& d = *impl_;
    ALuint s = source;
    alSourceStop(s);
    alSourcei(s, AL_BUFFER, 0);
    ClearStream(source);
    d.streams.erase(source);
    if (auto f = d.dryFilters.find(source); f != d.dryFilters.end()) {
        alDeleteFilters(1, &f->second);
        d.dryFilters.erase(f);
    }
    alDeleteSources(1, &s);
}

// Stopping first allows the buffer to be swapped. Buffer 0 only detaches.
void CAudioDevice::Play(uint32_t source, uint32_t buffer, bool loop) {
    if (!IsOpen() || !source) return;
    alSourceStop(source);
    alSourcei(source, AL_BUFFER, static_cast<ALint>(buffer));
    alSourcei(source, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
    alSourcePlay(source);
}

void CAudioDevice::Stop(uint32_t source) {
    if (IsOpen() && source) alSourceStop(source);
}

bool CAudioDevice::Playing(uint32_t source) const {
    if (!impl_->context || !source) return false;
    // If the query fails, `state` stays AL_STOPPED.
    ALint state = AL_STOPPED;
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    return state == AL_PLAYING;
}

bool CAudioDevice::Paused(uint32_t source) const {
    if (!impl_->context || !source) return false;
    ALint state = AL_STOPPED;
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    return state == AL_PAUSED;
}

// Pausing only a playing source and resuming only a paused one keeps `Resume` from restarting a
// stopped source from the beginning.
void CAudioDevice::Pause(uint32_t source) {
    if (IsOpen() && source && Playing(source)) alSourcePause(source);
}

void CAudioDevice::Resume(uint32_t source) {
    if (IsOpen() && source && Paused(source)) alSourcePlay(source);
}

double CAudioDevice::PlaybackSeconds(uint32_t source) const {
    if (!impl_->context || !source) return 0;
    ALfloat seconds = 0;
    // The offset is measured within the attached buffer or queue.
    alGetSourcef(source, AL_SEC_OFFSET, &seconds);
    return seconds;
}

void CAudioDevice::SetPlaybackSeconds(uint32_t source, double seconds) {
    if (IsOpen() && source) alSourcef(source, AL_SEC_OFFSET, static_cast<ALfloat>(std::max(seconds, 0.0)));
}

void CAudioDevice::SetGain(uint32_t source, float gain) {
    if (IsOpen() && source) alSourcef(source, AL_GAIN, std::max(gain, 0.0f));
}

void CAudioDevice::SetPitch(uint32_t source, float pitch) {
    // The pitch is kept within [0.01, 100].
    if (IsOpen() && source) alSourcef(source, AL_PITCH, std::clamp(pitch, 0.01f, 100.0f));
}

// Places the source on a unit circle relative to the listener: pan -1 gives (-1, 0, 0), 0 gives
// (0, 0, -1) straight ahead, and 0.6 gives (0.6, 0, -0.8). A rolloff of 0 and 360-degree cones
// remove distance and direction effects, undoing any earlier `Set3D`.
void CAudioDevice::SetPan(uint32_t source, float pan) {
    if (!IsOpen() || !source) return;
    pan = std::clamp(pan, -1.0f, 1.0f);
    // On a half circle in front of the listener, at distance 1, with no fall-off.
    alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
    alSourcef(source, AL_ROLLOFF_FACTOR, 0.0f);
    alSource3f(source, AL_POSITION, pan, 0.0f, -std::sqrt(1.0f - pan * pan));
    alSource3f(source, AL_VELOCITY, 0.0f, 0.0f, 0.0f);
    alSourcef(source, AL_CONE_INNER_ANGLE, 360.0f);
    alSourcef(source, AL_CONE_OUTER_ANGLE, 360.0f);
    if (impl_->stereoAngles) {
        // A stereo sound's two channels turn with the pan, ending on the side it goes to.
        const float pi = 3.14159265f, shift = -pan * pi / 2;
        const ALfloat angles[2] = {std::clamp(pi / 6 + shift, -pi / 2, pi / 2),
                                   std::clamp(-pi / 6 + shift, -pi / 2, pi / 2)};
        alSourcefv(source, AL_STEREO_ANGLES, angles);
    }
}

// Switches the source to world coordinates with a rolloff of 1 under the inverse clamped model.
// Negative distances become 0, cone angles are held within [0, 360] degrees, and the outer gain
// within [0, 1].
void CAudioDevice::Set3D(uint32_t source, const RSource3D& p) {
    if (!IsOpen() || !source) return;
    alSourcei(source, AL_SOURCE_RELATIVE, AL_FALSE);
    alSourcef(source, AL_ROLLOFF_FACTOR, 1.0f);
    alSource3f(source, AL_POSITION, p.position[0], p.position[1], p.position[2]);
    alSource3f(source, AL_VELOCITY, p.velocity[0], p.velocity[1], p.velocity[2]);
    alSourcef(source, AL_REFERENCE_DISTANCE, std::max(p.minDistance, 0.0f));
    alSourcef(source, AL_MAX_DISTANCE, std::max(p.maxDistance, 0.0f));
    alSource3f(source, AL_DIRECTION, p.coneDirection[0], p.coneDirection[1], p.coneDirection[2]);
    alSourcef(source, AL_CONE_INNER_ANGLE, std::clamp(p.coneInner, 0.0f, 360.0f));
    alSourcef(source, AL_CONE_OUTER_ANGLE, std::clamp(p.coneOuter, 0.0f, 360.0f));
    alSourcef(source, AL_CONE_OUTER_GAIN, std::clamp(p.coneOuterGain, 0.0f, 1.0f));
}

// Copies the frames into a new stereo buffer at the device rate, 2 × 2 bytes per frame, and
// appends it to the queue. The source is started whenever it is not playing, which also restarts
// it after it ran dry and stopped.
void CAudioDevice::QueueStream(uint32_t source, const int16_t* stereo, int32_t frames) {
    if (!IsOpen() || !source || frames <= 0) return;
    RImpl& d = *impl_;
    ALuint buffer = 0;
    alGenBuffers(1, &buffer);
    alBufferData(buffer, AL_FORMAT_STEREO16, stereo, frames * 2 * static_cast<ALsizei>(sizeof(int16_t)), d.rate);
    alSourceQueueBuffers(source, 1, &buffer);
    d.streams[source].push_back(buffer);
    d.streamFrames[buffer] = frames;
    ALint state = AL_STOPPED;
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    if (state != AL_PLAYING) alSourcePlay(source);
}

// First unqueues and deletes the buffers AL has finished, then sums the frames still queued and
// subtracts the play position within the first one. With three queued buffers of 1024 frames, one
// processed and an offset of 300, the result is 2048 - 300 = 1748. The result is never negative.
int32_t CAudioDevice::QueuedStreamFrames(uint32_t source) {
    if (!IsOpen() || !source) return 0;
    RImpl& d = *impl_;
    auto& queue = d.streams[source];
    ALint processed = 0;
    alGetSourcei(source, AL_BUFFERS_PROCESSED, &processed);
    for (ALint i = 0; i < processed && !queue.empty(); ++i) {
        ALuint b = 0;
        alSourceUnqueueBuffers(source, 1, &b);
        queue.erase(std::find(queue.begin(), queue.end(), b));
        d.streamFrames.erase(b);
        alDeleteBuffers(1, &b);
    }
    int32_t frames = 0;
    for (ALuint b : queue) frames += d.streamFrames[b];
    ALint offset = 0;
    alGetSourcei(source, AL_SAMPLE_OFFSET, &offset);
    return std::max(frames - offset, 0);
}

// A source with no stream entry is left alone. Stopping it and setting its buffer to 0 releases
// every queued buffer so they can be deleted. The entry stays, emptied.
void CAudioDevice::ClearStream(uint32_t source) {
    if (!IsOpen() || !source) return;
    RImpl& d = *impl_;
    auto it = d.streams.find(source);
    if (it == d.streams.end()) return;
    alSourceStop(source);
    alSourcei(source, AL_BUFFER, 0);
    for (ALuint b : it->second) {
        d.streamFrames.erase(b);
        alDeleteBuffers(1, &b);
    }
    it->second.clear();
}

// Returns 0 without EFX or on any AL error. Otherwise it creates an effect of the mapped type,
// loads it into a new auxiliary slot and records both under the slot id.
uint32_t CAudioDevice::CreateEffectSlot(EAudioEffect kind) {
    RImpl& d = *impl_;
    if (!IsOpen() || !d.efx) return 0;
    static const std::unordered_map<int, ALint> kTypes = {
        {int(EAudioEffect::kChorus), AL_EFFECT_CHORUS},        {int(EAudioEffect::kEcho), AL_EFFECT_ECHO},
        {int(EAudioEffect::kFlanger), AL_EFFECT_FLANGER},      {int(EAudioEffect::kRingModulator), AL_EFFECT_RING_MODULATOR},
        {int(EAudioEffect::kReverb), AL_EFFECT_REVERB},        {int(EAudioEffect::kCompressor), AL_EFFECT_COMPRESSOR},
        {int(EAudioEffect::kEqualizer), AL_EFFECT_EQUALIZER},  {int(EAudioEffect::kDistortion), AL_EFFECT_DISTORTION},
        {int(EAudioEffect::kEaxReverb), AL_EFFECT_EAXREVERB}};
    RImpl::RSlot s;
    s.kind = kind;
    // Clearing the error first lets the single check after the four calls catch a failure in any
    // of them.
    alGetError();
    alGenEffects(1, &s.effect);
    alEffecti(s.effect, AL_EFFECT_TYPE, kTypes.at(int(kind)));
    alGenAuxiliaryEffectSlots(1, &s.slot);
    alAuxiliaryEffectSloti(s.slot, AL_EFFECTSLOT_EFFECT, static_cast<ALint>(s.effect));
    if (alGetError() != AL_NO_ERROR) {
        alDeleteAuxiliaryEffectSlots(1, &s.slot);
        alDeleteEffects(1, &s.effect);
        return 0;
    }
    d.slots[s.slot] = s;
    return s.slot;
}

// The values of each kind, in order:
//   chorus, flanger: waveform (0 sine, 1 triangle), phase (degrees), rate (Hz), depth (0..1),
//                    feedback (-1..1), delay (seconds)
//   echo:            delay (s), left-right delay (s), damping (0..0.99), feedback (0..1), spread (-1..1)
//   ring modulator:  frequency (Hz), high-pass cutoff (Hz), waveform (0 sine, 1 saw, 2 square)
//   reverb:          gain (0..1), decay time (s), high-frequency decay ratio (0.1..2)
//   compressor:      on (0 or 1)
//   equalizer:       mid-1 gain (0.126..7.943), mid-1 centre (Hz), mid-1 width (octaves, 0.01..1)
//   distortion:      edge (0..1), gain (0.01..1)
//   EAX reverb:      gain (0..1), decay time (s)
void CAudioDevice::SetEffectParameters(uint32_t slot, const REffectParameters& p) {
    RImpl& d = *impl_;
    auto it = d.slots.find(slot);
    if (!IsOpen() || it == d.slots.end()) return;
    const ALuint e = it->second.effect;
    const auto& v = p.values;
    auto f = [&](ALenum name, float value, float lo, float hi) { alEffectf(e, name, std::clamp(value, lo, hi)); };
    auto i = [&](ALenum name, float value, int lo, int hi) {
        alEffecti(e, name, std::clamp(static_cast<int>(std::lround(value)), lo, hi));
    };
    switch (it->second.kind) {
        case EAudioEffect::kChorus:
            i(AL_CHORUS_WAVEFORM, v[0], 0, 1), i(AL_CHORUS_PHASE, v[1], -180, 180);
            f(AL_CHORUS_RATE, v[2], 0, 10), f(AL_CHORUS_DEPTH, v[3], 0, 1);
            f(AL_CHORUS_FEEDBACK, v[4], -1, 1), f(AL_CHORUS_DELAY, v[5], 0, 0.016f);
            break;
        case EAudioEffect::kFlanger:
            i(AL_FLANGER_WAVEFORM, v[0], 0, 1), i(AL_FLANGER_PHASE, v[1], -180, 180);
            f(AL_FLANGER_RATE, v[2], 0, 10), f(AL_FLANGER_DEPTH, v[3], 0, 1);
            f(AL_FLANGER_FEEDBACK, v[4], -1, 1), f(AL_FLANGER_DELAY, v[5], 0, 0.004f);
            break;
        case EAudioEffect::kEcho:
            f(AL_ECHO_DELAY, v[0], 0, 0.207f), f(AL_ECHO_LRDELAY, v[1], 0, 0.404f);
            f(AL_ECHO_DAMPING, v[2], 0, 0.99f), f(AL_ECHO_FEEDBACK, v[3], 0, 1), f(AL_ECHO_SPREAD, v[4], -1, 1);
            break;
        case EAudioEffect::kRingModulator:
            f(AL_RING_MODULATOR_FREQUENCY, v[0], 0, 8000), f(AL_RING_MODULATOR_HIGHPASS_CUTOFF, v[1], 0, 24000);
            i(AL_RING_MODULATOR_WAVEFORM, v[2], 0, 2);
            break;
        case EAudioEffect::kReverb:
            f(AL_REVERB_GAIN, v[0], 0, 1), f(AL_REVERB_DECAY_TIME, v[1], 0.1f, 20), f(AL_REVERB_DECAY_HFRATIO, v[2], 0.1f, 2);
            break;
        case EAudioEffect::kCompressor: i(AL_COMPRESSOR_ONOFF, v[0], 0, 1); break;
        case EAudioEffect::kEqualizer:
            f(AL_EQUALIZER_MID1_GAIN, v[0], 0.126f, 7.943f), f(AL_EQUALIZER_MID1_CENTER, v[1], 200, 3000);
            f(AL_EQUALIZER_MID1_WIDTH, v[2], 0.01f, 1);
            break;
        case EAudioEffect::kDistortion: f(AL_DISTORTION_EDGE, v[0], 0, 1), f(AL_DISTORTION_GAIN, v[1], 0.01f, 1); break;
        case EAudioEffect::kEaxReverb: f(AL_EAXREVERB_GAIN, v[0], 0, 1), f(AL_EAXREVERB_DECAY_TIME, v[1], 0.1f, 20); break;
    }
    // A slot takes an effect's new parameters when the effect is loaded into it again.
    alAuxiliaryEffectSloti(it->second.slot, AL_EFFECTSLOT_EFFECT, static_cast<ALint>(e));
    // The wet amount becomes the slot's gain, within [0, 1].
    alAuxiliaryEffectSlotf(it->second.slot, AL_EFFECTSLOT_GAIN, std::clamp(p.wet, 0.0f, 1.0f));
}

// Deletes both the slot and its effect, then forgets the slot; an unknown id does nothing.
void CAudioDevice::DeleteEffectSlot(uint32_t slot) {
    RImpl& d = *impl_;
    auto it = d.slots.find(slot);
    if (!IsOpen() || it == d.slots.end()) return;
    alDeleteAuxiliaryEffectSlots(1, &it->second.slot);
    alDeleteEffects(1, &it->second.effect);
    d.slots.erase(it);
}

// Send k gets `slots[k]`, or no slot once the list runs out. With 2 sends and 3 slots the third is
// ignored, and an empty list clears every send. The dry path goes through a per-source low-pass
// filter whose high-frequency gain stays 1, so it only scales the level.
void CAudioDevice::RouteEffects(uint32_t source, const std::vector<uint32_t>& slots, float dryGain) {
    RImpl& d = *impl_;
    if (!IsOpen() || !source || !d.efx) return;
    for (int32_t k = 0; k < d.sends; ++k) {
        const ALint slot = k < static_cast<int32_t>(slots.size()) ? static_cast<ALint>(slots[k]) : AL_EFFECTSLOT_NULL;
        alSource3i(source, AL_AUXILIARY_SEND_FILTER, slot, k, AL_FILTER_NULL);
    }
    ALuint& filter = d.dryFilters[source];
    if (!filter) {
        alGenFilters(1, &filter);
        alFilteri(filter, AL_FILTER_TYPE, AL_FILTER_LOWPASS);
        alFilterf(filter, AL_LOWPASS_GAINHF, 1.0f);
    }
    // OpenAL Soft's filters refuse a gain of nothing: -60 dB stands for silence.
    alFilterf(filter, AL_LOWPASS_GAIN, std::clamp(dryGain, 0.001f, 1.0f));
    alSourcei(source, AL_DIRECT_FILTER, static_cast<ALint>(filter));
}

// ---------------------------------------------------------------------------------------
// WAV files

bool WriteWavFile(const std::string& path, const std::vector<int16_t>& stereo, int32_t rate) {
    // Builds a 44-byte little-endian RIFF header for 16-bit stereo PCM, follows it with the
    // samples and writes the whole file at once.
    std::vector<uint8_t> out;
    auto u32 = [&](uint32_t v) {
        for (int k = 0; k < 4; ++k) out.push_back(static_cast<uint8_t>(v >> (8 * k)));
    };
    auto u16 = [&](uint16_t v) {
        out.push_back(static_cast<uint8_t>(v));
        out.push_back(static_cast<uint8_t>(v >> 8));
    };
    const uint32_t dataBytes = static_cast<uint32_t>(stereo.size() * sizeof(int16_t));
    out.insert(out.end(), {'R', 'I', 'F', 'F'});
    // The RIFF size is the file size minus 8: "WAVE" (4) + the fmt chunk (24) + the data chunk
    // header (8) = 36, plus the samples.
    u32(36 + dataBytes);
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    // fmt: chunk size 16, PCM format 1, 2 channels, the rate, bytes per second = rate × 4 (176400
    // at 44100), block align 4 and 16 bits per sample.
    u32(16), u16(1), u16(2), u32(static_cast<uint32_t>(rate)), u32(static_cast<uint32_t>(rate) * 4), u16(4), u16(16);
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    u32(dataBytes);
    // Interleaved left and right samples, each written low byte first.
    for (int16_t s : stereo) u16(static_cast<uint16_t>(s));
    return WriteFile(path, out.data(), out.size());
}

}  // namespace Platform
