/*
 * Binds the game language's sound, effect, 3D, CD and media, and sound-resource functions to the
 * mixer in g.sound and the resource list in g.resources. Most functions turn their first argument
 * into a sound through SoundAt, then into a mixer sample through SampleAt, which loads the sample
 * on first use. They do nothing when no sample results. Resource functions load files with
 * LoadSoundFile through AddResource and ReplaceResource, then prepare the sound if it is marked
 * for preloading. kFunctions lists each script name with its wrapper and argument count;
 * RegisterSoundFunctions registers them, and PrepareSounds starts the mixer and prepares every
 * existing preloaded sound.
 */
#include "sound/Function_Sound.h"

#include <cmath>
#include <string>
#include <vector>

#include "code/Code_Error.h"
#include "code/Code_Function.h"
#include "code/Code_State.h"
#include "library/Function_File.h"
#include "platform/Platform_File.h"
#include "resources/Resource_List.h"
#include "resources/Resource_Tables.h"
#include "sound/Sound_Main.h"
#include "sound/Sound_Media.h"

namespace {

using Args = RValue*;

// Bundles the file access and the random source that sample loading needs.
RSoundFiles Files(RSoundCalls& g) { return {g.files, g.random}; }

// The sound of an index; a missing one is reported when `report`.
CSound* SoundAt(RSoundCalls& g, const RValue& v, bool report) {
    // The real index is rounded, for example 2.6 gives 3. It must name an existing sound resource
    // and also lie inside the sounds vector.
    const int64_t i = RoundToInt64(v.real);
    if (ResourceExists(g.resources, kSounds, i) && i < static_cast<int64_t>(g.resources.sounds.size()))
        return &g.resources.sounds[i];
    // Only a non-fatal error is raised. The caller still gets null.
    if (report) RuntimeError(g.language, "Sound does not exist.", false);
    return nullptr;
}

// The sample of the sound of an index, loaded on first use; -1 when there is none.
int32_t SampleAt(RSoundCalls& g, const RValue& v, bool report = true) {
    CSound* s = SoundAt(g, v, report);
    if (!s) return -1;
    const int64_t i = RoundToInt64(v.real);
    // The resource's name is passed along with the sound to the loading in SampleOf.
    return SampleOf(g.sound, Files(g), *s, ResourceName(g.resources, kSounds, i));
}

// Narrows a script real to the mixer's float.
float F32(const RValue& v) { return static_cast<float>(v.real); }

// --- playing --------------------------------------------------------------------------

void F_sound_play(RSoundCalls& g, CInstance*, CInstance*, int32_t, RValue&, Args a) {
    // A missing sound has already been reported by SampleAt, so the function just skips.
    if (const int32_t s = SampleAt(g, a[0]); s >= 0) PlaySample(g.sound, s, false);
}
void F_sound_loop(RSoundCalls& g, CInstance*, CInstance*, int32_t, RValue&, Args a) {
    if (const int32_t s = SampleAt(g, a[0]); s >= 0) PlaySample(g.sound, s, true);
}
void F_sound_stop(RSoundCalls& g, CInstance*, CInstance*, int32_t, RValue&, Args a) {
    if (const int32_t s = SampleAt(g, a[0]); s >= 0) StopSample(g.sound, s);
}
void F_sound_stop_all(RSoundCalls& g, CInstance*, CInstance*, int32_t, RValue&, Args) { StopAllSamples(g.sound); }
void F_sound_isplaying(RSoundCalls& g, CInstance*, CInstance*, int32_t, RValue& r, Args a) {
    // No report here: a missing sound simply reads as not playing, giving 0.
    const int32_t s = SampleAt(g, a[0], false);
    r.SetReal(s >= 0 && SamplePlaying(g.sound, s) ? 1 : 0);
}
void F_sound_volume(RSoundCalls& g, CInstance*, CInstance*, int32_t, RValue&, Args a) {
    // The volume is set with a fade time of 0, so it changes at once. sound_fade passes its
    // rounded third argument as the fade time instead.
    if (const int32_t s = SampleAt(g, a[0]); s >= 0) SetSampleVolume(g.sound, s, a[1].real, 0);
}
void F_sound_fade(RSoundCalls& g, CInstance*, CInstance*, int32_t, RValue&, Args a) {
    if (const int32_t s = SampleAt(g, a[0]); s >= 0) SetSampleVolume(g.sound, s, a[1].real, RoundToInt64(a[2].real));
}
void F_sound_pan(RSoundCalls& g, CInstance*, CInstance*, int32_t, RValue&, Args a) {
    if (const int32_t s = SampleAt(g, a[0]); s >= 0) SetSamplePan(g.sound, s, a[1].real);
}
void F_sound_background_tempo(RSoundCalls& g, CInstance*, CInstance*, int32_t, RValue&, Args a) {
    SetTempo(g.sound, a[0].real);
}
void F_sound_global_volume(RSoundCalls& g, CInstance*, CInstance*, int32_t, RValue&, Args a) {
    SetGlobalVolume(g.sound, a[0].real);
}
void F_sound_set_search_directory(RSoundCalls& g, CInstance*, CInstance*, int32_t, RValue&, Args a) {
    // The directory is stored as given; it is not mapped through Platform::MapPath.
    g.sound.searchDirectory = a[0].str.str();
}

// --- effects ----------------------------------------------------------------------------

void F_sound_effect_set(RSoundCalls& g, CInstance*, CInstance*, int32_t, RValue&, Args a) {
    // The effect set is a rounded integer.
    if (const int32_t s = SampleAt(g, a[0]); s >= 0) SetSampleEffects(g.sound, s, RoundToInt(a[1].real));
}

// The effect's parameters in order; the integer ones (wave, phase, pandelay, rate, the
// gargle's wave) rounded.
template <int32_t Effect, int32_t Count, int32_t... Whole>
void F_EffectParameters(RSoundCalls& g, CInstance*, CInstance*, int32_t, RValue&, Args a) {
    // Arguments a[1] to a[Count] become the effect's values. The indexes in Whole are rounded, and
    // the -1 ends the list, so an empty Whole still compiles. For example, chorus <7, 4, 6> rounds
    // values[4] and values[6], which are script arguments 5 and 7.
    const int32_t s = SampleAt(g, a[0]);
    if (s < 0) return;
    std::vector<double> values(static_cast<size_t>(Count));
    for (int32_t k = 0; k < Count; ++k) values[k] = a[k + 1].real;
    for (int32_t k : {Whole..., -1})
        if (k >= 0) values[k] = std::round(values[k]);
    SetSampleEffectSettings(g.sound, s, Effect, values);
}

// --- 3D ---------------------------------------------------------------------------------

// Game code's 3D coordinates have z pointing away from the listener; the mixer's point
// toward it.
std::array<float, 3> Point(const RValue* a) { return {F32(a[0]), F32(a[1]), -F32(a[2])}; }

// Only what `change` sets is altered; the sample's other 3D settings keep their current values.
// There is nothing to change when the sample has no path.
template <class Change>
void Place(RSoundCalls& g, const RValue& index, Change change) {
    const int32_t s = SampleAt(g, index);
    const RSoundPath* path = SamplePath(g.sound, s);
    if (!path) return;
    Platform::RSource3D p = path->placement;
    change(p);
    SetSamplePlacement(g.sound, s, p);
}

void F_sound_3d_set_sound_position(RSoundCalls& g, CInstance*, CInstance*, int32_t, RValue&, Args a) {
    // Arguments a[1] to a[3] become the point, with z negated: (10, 20, 5) becomes (10, 20, -5).
    Place(g, a[0], [&](Platform::RSource3D& p) { p.position = Point(a + 1); });
}
void F_sound_3d_set_sound_velocity(RSoundCalls& g, CInstance*, CInstance*, int32_t, RValue&, Args a) {
    Place(g, a[0], [&](Platform::RSource3D& p) { p.velocity = Point(a + 1); });
}
void F_sound_3d_set_sound_distance(RSoundCalls& g, CInstance*, CInstance*, int32_t, RValue&, Args a) {
    Place(g, a[0], [&](Platform::RSource3D& p) {
        // The minimum and maximum distances are passed through as floats, unrounded.
        p.minDistance = F32(a[1]);
        p.maxDistance = F32(a[2]);
    });
}
void F_sound_3d_set_sound_cone(RSoundCalls& g, CInstance*, CInstance*, int32_t, RValue&, Args a) {
    Place(g, a[0], [&](Platform::RSource3D& p) {
        // a[1] to a[3] give the cone's direction. a[4] and a[5] are rounded angles, and the volume
        // a[6] is rounded and turned into a gain by GainOfVolume.
        p.coneDirection = Point(a + 1);
        p.coneInner = static_cast<float>(RoundToInt(a[4].real));
        p.coneOuter = static_cast<float>(RoundToInt(a[5].real));
        p.coneOuterGain = static_cast<float>(GainOfVolume(RoundToInt(a[6].real)));
    });
}

// --- CD and media commands --------------------------------------------------------------

template <bool (*Query)(RSound&)>
void F_CdFlag(RSoundCalls& g, CInstance*, CInstance*, int32_t, RValue& r, Args) {
    // The query's answer is returned as 1 or 0.
    r.SetReal(Query(g.sound) ? 1 : 0);
}
template <int64_t (*Query)(RSound&)>
void F_CdNumber(RSoundCalls& g, CInstance*, CInstance*, int32_t, RValue& r, Args) {
    // Integer answers are returned as reals.
    r.SetReal(static_cast<double>(Query(g.sound)));
}
template <void (*Command)(RSound&)>
void F_CdCommand(RSoundCalls& g, CInstance*, CInstance*, int32_t, RValue&, Args) {
    Command(g.sound);
}
void F_cd_track_length(RSoundCalls& g, CInstance*, CInstance*, int32_t, RValue& r, Args a) {
    r.SetReal(static_cast<double>(CdTrackLength(g.sound, RoundToInt64(a[0].real))));
}
void F_cd_play(RSoundCalls& g, CInstance*, CInstance*, int32_t, RValue&, Args a) {
    CdPlay(g.sound, RoundToInt64(a[0].real), RoundToInt64(a[1].real));
}
void F_cd_set_position(RSoundCalls& g, CInstance*, CInstance*, int32_t, RValue&, Args a) {
    CdSetPosition(g.sound, RoundToInt64(a[0].real));
}
void F_cd_set_track_position(RSoundCalls& g, CInstance*, CInstance*, int32_t, RValue&, Args a) {
    CdSetTrackPosition(g.sound, RoundToInt64(a[0].real));
}
void F_MCI_command(RSoundCalls& g, CInstance*, CInstance*, int32_t, RValue& r, Args a) {
    // The media command's reply string is the result.
    r.SetString(RString(MediaCommand(g.sound, a[0].str.str())));
}

// --- the sound resources ------------------------------------------------------------------

// A sound from a file: its bytes, its type (the extension), its name without the folder.
bool LoadSoundFile(CSound& s, const std::string& hostPath, int32_t kind, bool preload) {
    // On a missing or unreadable file, `s` is left untouched and the function returns false.
    // Otherwise `s` is reset before it is filled.
    std::vector<uint8_t> bytes;
    if (!Platform::FileExists(hostPath) || !Platform::ReadFile(hostPath, bytes)) return false;
    s = CSound();
    s.fileName = Platform::FileNameOf(hostPath);
    const size_t dot = s.fileName.rfind('.');
    // The type keeps the dot: "boom.wav" gives ".wav", and a name without a dot gives "".
    s.fileType = dot == std::string::npos ? "" : s.fileName.substr(dot);
    s.data = std::move(bytes);
    s.kind = kind;
    s.preload = preload;
    return true;
}

// The index must be valid, since the sound is taken from the vector without a check.
void PrepareIfPreloaded(RSoundCalls& g, int64_t index) {
    CSound& s = g.resources.sounds[index];
    if (s.preload) PrepareSound(g.sound, Files(g), s, ResourceName(g.resources, kSounds, index));
}

// Numeric getters of resources: -1 for a sound that does not exist, reported to no one.
void F_sound_get_kind(RSoundCalls& g, CInstance*, CInstance*, int32_t, RValue& r, Args a) {
    // The getters never report an error. A missing sound gives -1.
    const CSound* s = SoundAt(g, a[0], false);
    r.SetReal(s ? s->kind : -1);
}
void F_sound_get_preload(RSoundCalls& g, CInstance*, CInstance*, int32_t, RValue& r, Args a) {
    const CSound* s = SoundAt(g, a[0], false);
    r.SetReal(s ? (s->preload ? 1 : 0) : -1);
}
void F_sound_discard(RSoundCalls& g, CInstance*, CInstance*, int32_t, RValue&, Args a) {
    // Discarding frees the mixer's copy, but the resource stays, so sound_restore can prepare it
    // again.
    if (CSound* s = SoundAt(g, a[0], false)) DiscardSound(g.sound, *s);
}
void F_sound_restore(RSoundCalls& g, CInstance*, CInstance*, int32_t, RValue&, Args a) {
    // The sound is prepared again whether or not it is marked for preloading.
    if (CSound* s = SoundAt(g, a[0], false))
        PrepareSound(g.sound, Files(g), *s, ResourceName(g.resources, kSounds, RoundToInt64(a[0].real)));
}
void F_sound_add(RSoundCalls& g, CInstance*, CInstance*, int32_t, RValue& r, Args a) {
    // The file name is mapped first. The loader receives the kind from a[1] and the preload flag
    // from a[2].
    const std::string path = Platform::MapPath(a[0].str.str());
    const int32_t index = AddResource<kSounds>(
        g.resources, [&](CSound& s) { return LoadSoundFile(s, path, RoundToInt(a[1].real), IsTrue(a[2].real)); });
    // A negative index means that nothing was added, and it is returned as the result.
    if (index >= 0) PrepareIfPreloaded(g, index);
    r.SetReal(index);
}
void F_sound_replace(RSoundCalls& g, CInstance*, CInstance*, int32_t, RValue& r, Args a) {
    const int64_t index = RoundToInt64(a[0].real);
    const std::string path = Platform::MapPath(a[1].str.str());
    // The index is checked against the name table, so an index whose resource was deleted can
    // still be replaced. A bad index or a missing file returns 0 without discarding anything.
    if (index < 0 || index >= static_cast<int64_t>(g.resources.resourceNames[kSounds].size()) ||
        !Platform::FileExists(path))
        return r.SetReal(0);
    // The old sample is dropped from the mixer before its resource data is replaced.
    if (CSound* old = SoundAt(g, a[0], false)) DiscardSound(g.sound, *old);
    const bool ok = ReplaceResource<kSounds>(
        g.resources, index, [&](CSound& s) { return LoadSoundFile(s, path, RoundToInt(a[2].real), IsTrue(a[3].real)); });
    if (ok) PrepareIfPreloaded(g, index);
    r.SetReal(ok ? 1 : 0);
}
void F_sound_delete(RSoundCalls& g, CInstance*, CInstance*, int32_t, RValue& r, Args a) {
    CSound* s = SoundAt(g, a[0], false);
    // A missing sound returns 0 without reporting an error.
    if (!s) return r.SetReal(0);
    DiscardSound(g.sound, *s);
    DeleteResource<kSounds>(g.resources, RoundToInt64(a[0].real));
    r.SetReal(1);
}

// --- actions ----------------------------------------------------------------------------

void F_action_sound(RSoundCalls& g, CInstance*, CInstance*, int32_t, RValue&, Args a) {
    // a[1] chooses looping.
    if (const int32_t s = SampleAt(g, a[0]); s >= 0) PlaySample(g.sound, s, IsTrue(a[1].real));
}
void F_action_if_sound(RSoundCalls& g, CInstance* self, CInstance* other, int32_t argc, RValue& r, Args a) {
    F_sound_isplaying(g, self, other, argc, r, a);
}
// Replaces the sound's file, keeping its kind and preloading it.
void F_action_replace_sound(RSoundCalls& g, CInstance* self, CInstance* other, int32_t, RValue& r, Args a) {
    const CSound* s = SoundAt(g, a[0], false);
    // The sound's kind is kept if it exists and is not negative, otherwise 0, and preloading is
    // forced on. The action's result is always 0, whatever the replace returned.
    RValue args[4] = {a[0], a[1], RValue(static_cast<double>(s && s->kind >= 0 ? s->kind : 0)), RValue(1.0)};
    F_sound_replace(g, self, other, 4, r, args);
    r.SetReal(0);
}
void F_action_cd_present(RSoundCalls& g, CInstance* self, CInstance* other, int32_t argc, RValue& r, Args a) {
    F_CdFlag<CdPresent>(g, self, other, argc, r, a);
}

// action_end_sound reuses F_sound_stop with two arguments: only the first one is read.
const RFunctionDefinition<RSoundCalls> kFunctions[] = {
    {"sound_play", Fn<F_sound_play>, 1},
    {"sound_loop", Fn<F_sound_loop>, 1},
    {"sound_stop", Fn<F_sound_stop>, 1},
    {"sound_stop_all", Fn<F_sound_stop_all>, 0},
    {"sound_isplaying", Fn<F_sound_isplaying>, 1},
    {"sound_volume", Fn<F_sound_volume>, 2},
    {"sound_fade", Fn<F_sound_fade>, 3},
    {"sound_pan", Fn<F_sound_pan>, 2},
    {"sound_background_tempo", Fn<F_sound_background_tempo>, 1},
    {"sound_global_volume", Fn<F_sound_global_volume>, 1},
    {"sound_set_search_directory", Fn<F_sound_set_search_directory>, 1},
    {"sound_effect_set", Fn<F_sound_effect_set>, 2},
    {"sound_effect_chorus", Fn<F_EffectParameters<kEffectChorus, 7, 4, 6>>, 8},
    {"sound_effect_compressor", Fn<F_EffectParameters<kEffectCompressor, 6>>, 7},
    {"sound_effect_echo", Fn<F_EffectParameters<kEffectEcho, 5, 4>>, 6},
    {"sound_effect_flanger", Fn<F_EffectParameters<kEffectFlanger, 7, 4, 6>>, 8},
    {"sound_effect_gargle", Fn<F_EffectParameters<kEffectGargle, 2, 0, 1>>, 3},
    {"sound_effect_equalizer", Fn<F_EffectParameters<kEffectEqualizer, 3>>, 4},
    {"sound_effect_reverb", Fn<F_EffectParameters<kEffectReverb, 4>>, 5},
    {"sound_3d_set_sound_position", Fn<F_sound_3d_set_sound_position>, 4},
    {"sound_3d_set_sound_velocity", Fn<F_sound_3d_set_sound_velocity>, 4},
    {"sound_3d_set_sound_distance", Fn<F_sound_3d_set_sound_distance>, 3},
    {"sound_3d_set_sound_cone", Fn<F_sound_3d_set_sound_cone>, 7},
    {"cd_init", Fn<F_CdCommand<CdInit>>, 0},
    {"cd_present", Fn<F_CdFlag<CdPresent>>, 0},
    {"cd_number", Fn<F_CdNumber<CdNumber>>, 0},
    {"cd_playing", Fn<F_CdFlag<CdPlaying>>, 0},
    {"cd_paused", Fn<F_CdFlag<CdPaused>>, 0},
    {"cd_track", Fn<F_CdNumber<CdTrack>>, 0},
    {"cd_length", Fn<F_CdNumber<CdLength>>, 0},
    {"cd_track_length", Fn<F_cd_track_length>, 1},
    {"cd_position", Fn<F_CdNumber<CdPosition>>, 0},
    {"cd_track_position", Fn<F_CdNumber<CdTrackPosition>>, 0},
    {"cd_play", Fn<F_cd_play>, 2},
    {"cd_stop", Fn<F_CdCommand<CdStop>>, 0},
    {"cd_pause", Fn<F_CdCommand<CdPause>>, 0},
    {"cd_resume", Fn<F_CdCommand<CdResume>>, 0},
    {"cd_set_position", Fn<F_cd_set_position>, 1},
    {"cd_set_track_position", Fn<F_cd_set_track_position>, 1},
    {"cd_open_door", Fn<F_CdCommand<CdOpenDoor>>, 0},
    {"cd_close_door", Fn<F_CdCommand<CdCloseDoor>>, 0},
    {"MCI_command", Fn<F_MCI_command>, 1},
    {"sound_get_kind", Fn<F_sound_get_kind>, 1},
    {"sound_get_preload", Fn<F_sound_get_preload>, 1},
    {"sound_discard", Fn<F_sound_discard>, 1},
    {"sound_restore", Fn<F_sound_restore>, 1},
    {"sound_add", Fn<F_sound_add>, 3},
    {"sound_replace", Fn<F_sound_replace>, 4},
    {"sound_delete", Fn<F_sound_delete>, 1},
    {"action_sound", Fn<F_action_sound>, 2},
    {"action_end_sound", Fn<F_sound_stop>, 2},
    {"action_if_sound", Fn<F_action_if_sound>, 1},
    {"action_replace_sound", Fn<F_action_replace_sound>, 2},
    {"action_cd_play", Fn<F_cd_play>, 2},
    {"action_cd_stop", Fn<F_CdCommand<CdStop>>, 0},
    {"action_cd_pause", Fn<F_CdCommand<CdPause>>, 0},
    {"action_cd_resume", Fn<F_CdCommand<CdResume>>, 0},
    {"action_cd_present", Fn<F_action_cd_present>, 0},
    {"action_cd_playing", Fn<F_CdFlag<CdPlaying>>, 0},
};

}  // namespace

// The result is always true; the mixer starts before any sound is prepared.
bool PrepareSounds(RSoundCalls& g) {
    StartSound(g.sound);
    for (size_t i = 0; i < g.resources.sounds.size(); ++i)
        if (ResourceExists(g.resources, kSounds, static_cast<int64_t>(i))) PrepareIfPreloaded(g, static_cast<int64_t>(i));
    return true;
}

// Each entry in kFunctions is registered with `calls` as the state its functions receive.
void RegisterSoundFunctions(RLanguage& language, RSoundCalls& calls) {
    RegisterFunctions(language.functions, calls, kFunctions);
}
