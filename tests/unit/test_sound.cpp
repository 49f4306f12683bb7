// Sound without a window: the arithmetic of volumes, pan and tempo, the effect chain, the
// music stream, the loading rules, the resource functions, and the CD and media commands on a
// machine without a CD drive. The mix itself is checked by the end-to-end sound games.
#include <cmath>
#include <cstring>

#include "TestSupport.h"
#include "code/Code_Error.h"
#include "platform/Platform_Audio.h"
#include "sound/Function_Sound.h"
#include "sound/Sound_Main.h"
#include "sound/Sound_Media.h"

namespace {

// Errors are collected, not shown.
class CErrors : public IErrorWindow {
public:
    std::vector<std::string> messages;
    bool AskAbort(const std::string& message, bool) override {
        messages.push_back(message.substr(message.rfind('\n') + 1));
        return false;
    }
};

// A mono 16-bit WAV file of a tone.
std::vector<uint8_t> ToneWav(double seconds = 0.2, int32_t rate = 22050) {
    std::vector<int16_t> samples(static_cast<size_t>(seconds * rate));
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = int16_t(8000 * std::sin(i * 0.1));
    std::vector<uint8_t> out;
    auto u32 = [&](uint32_t v) {
        for (int k = 0; k < 4; ++k) out.push_back(uint8_t(v >> (8 * k)));
    };
    auto u16 = [&](uint16_t v) { out.push_back(uint8_t(v)), out.push_back(uint8_t(v >> 8)); };
    out.insert(out.end(), {'R', 'I', 'F', 'F'});
    u32(36 + uint32_t(samples.size() * 2));
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    u32(16), u16(1), u16(1), u32(uint32_t(rate)), u32(uint32_t(rate) * 2), u16(2), u16(16);
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    u32(uint32_t(samples.size() * 2));
    for (int16_t s : samples) u16(uint16_t(s));
    return out;
}

// A game with three sounds (a normal one, background music and a 3D one, all tones) and a
// sound system mixing by steps. The music may be other data, a MIDI tune say.
struct RSoundGame : RTestGame {
    CErrors errors;
    explicit RSoundGame(std::vector<uint8_t> music = {}, const char* musicType = ".wav") {
        game.language.errorWindow = &errors;
        game.resources.sounds.resize(3);
        game.resources.resourceNames[kSounds] = {"snd_a", "snd_music", "snd_3d"};
        game.resources.resourceExists[kSounds] = {true, true, true};
        for (int32_t k = 0; k < 3; ++k) {
            CSound& s = game.resources.sounds[k];
            s.kind = k;
            s.fileType = ".wav";
            s.data = ToneWav();
        }
        if (!music.empty()) {
            game.resources.sounds[1].data = std::move(music);
            game.resources.sounds[1].fileType = musicType;
        }
        game.sound.loopback = true;
        PrepareSounds(game.soundCalls);
    }
    double Num(const std::string& expression) { return Call(&self, expression).real; }
    const RSoundPath& Path(int32_t sound) {
        return *SamplePath(game.sound, game.resources.sounds[sound].playerId);
    }
    CInstance self{100001, 0};
};

}  // namespace

TEST(Sound, VolumePanAndTempoArithmetic) {
    RSoundGame t;
    ASSERT_TRUE(t.game.sound.device) << "a loopback device";
    struct Case {
        const char* call;
        double volume;
    } cases[] = {{"sound_volume(snd_a, 0.5)", -4800}, {"sound_volume(snd_a, 1)", 0}, {"sound_volume(snd_a, 2)", 9600}};
    for (const Case& c : cases) {
        t.Num(c.call);
        EXPECT_EQ(t.Path(0).volume, c.volume) << c.call;
    }
    for (auto [value, master] : {std::pair{0.0, -10000}, {1.0, 1000}, {0.5, -4500}, {-3.0, -10000}, {9.0, 1000}}) {
        SetGlobalVolume(t.game.sound, value);
        EXPECT_EQ(t.game.sound.masterVolume, master) << value;
    }
    t.Num("sound_background_tempo(0)");
    EXPECT_EQ(t.game.sound.tempo, 0.01);
    t.Num("sound_background_tempo(1000)");
    EXPECT_EQ(t.game.sound.tempo, 100);
    t.Num("sound_pan(snd_a, -0.25)");
    EXPECT_EQ(t.Path(0).pan, -2500);
    // A fade reaches its volume after its time of mixed steps, passing through the way.
    t.Num("sound_volume(snd_a, 1) + sound_fade(snd_a, 0.5, 100)");
    EXPECT_EQ(t.Path(0).volume, 0);
    AdvanceSound(t.game.sound, 0.05);
    EXPECT_NEAR(t.Path(0).volume, -2400, 1);
    AdvanceSound(t.game.sound, 0.05);
    EXPECT_EQ(t.Path(0).volume, -4800);
    EXPECT_TRUE(t.errors.messages.empty());
}

TEST(Sound, EffectChainOrder) {
    RSoundGame t;
    const int32_t sample = t.game.resources.sounds[0].playerId;
    struct Case {
        const char* call;
        std::vector<int32_t> chain;
    } cases[] = {
        {"sound_effect_set(snd_a, se_echo | se_reverb)", {kEffectEcho, kEffectReverb}},
        {"sound_effect_set(snd_a, se_reverb | se_equalizer)", {kEffectEqualizer, kEffectReverb}},
        {"sound_effect_set(snd_a, 511)",
         {kEffectChorus, kEffectEcho, kEffectFlanger, kEffectGargle, kEffectEqualizer, kEffectReverb, kEffectCompressor,
          kEffectDistortion, kEffectEnvironmentalReverb}},
        {"sound_effect_set(snd_a, 0)", {}},
    };
    for (const Case& c : cases) {
        t.Num(c.call);
        EXPECT_EQ(t.game.sound.samples[sample].effectKinds, c.chain) << c.call;
    }
    // Parameters act only on an effect of the set; the integer ones are rounded.
    t.Num("sound_effect_echo(snd_a, 30, 40, 100, 200, 0.7)");
    EXPECT_EQ(t.Path(0).effectSettings.echo[0], 50);
    t.Num("sound_effect_set(snd_a, se_echo) + sound_effect_echo(snd_a, 30, 40, 100, 200, 0.7)");
    EXPECT_EQ(t.Path(0).effectSettings.echo, (std::array<double, 5>{30, 40, 100, 200, 1}));
    float dry = 0;
    const Platform::REffectParameters p = EffectParameters(kEffectEcho, t.Path(0).effectSettings, dry);
    EXPECT_FLOAT_EQ(p.wet, 0.3f);
    EXPECT_FLOAT_EQ(dry, 0.7f);
    EXPECT_FLOAT_EQ(p.values[0], 0.1f);  // the shorter delay, in seconds
}

TEST(Sound, PlayingStoppingAndTheMusicStream) {
    RSoundGame t;
    EXPECT_EQ(t.Num("sound_isplaying(snd_a)"), 0);
    t.Num("sound_play(snd_a)");
    t.Num("sound_play(snd_a)");  // a second copy mixes with the first
    const RSoundSample& a = t.game.sound.samples[t.game.resources.sounds[0].playerId];
    EXPECT_EQ(a.copies.size(), 2u);
    EXPECT_EQ(t.Num("sound_isplaying(snd_a)"), 1);
    t.Num("sound_stop(snd_a)");
    EXPECT_EQ(t.Num("sound_isplaying(snd_a)"), 0);
    // Background music is one stream: a second piece replaces the first.
    t.Num("sound_loop(snd_music)");
    EXPECT_EQ(t.Num("sound_isplaying(snd_music)"), 1);
    t.game.resources.sounds.push_back(t.game.resources.sounds[1]);
    t.game.resources.sounds[3].playerId = -1;
    t.game.resources.resourceNames[kSounds].push_back("snd_music2");
    t.game.resources.resourceExists[kSounds].push_back(true);
    t.Num("sound_play(snd_music2)");
    EXPECT_EQ(t.Num("sound_isplaying(snd_music)"), 0);
    EXPECT_EQ(t.Num("sound_isplaying(snd_music2)"), 1);
    t.Num("sound_play(snd_a) + sound_stop_all()");
    EXPECT_EQ(t.Num("sound_isplaying(snd_a) + sound_isplaying(snd_music2)"), 0);
    // A sound that plays once ends when its length has been mixed.
    t.Num("sound_play(snd_a)");
    AdvanceSound(t.game.sound, 0.25);
    EXPECT_EQ(t.Num("sound_isplaying(snd_a)"), 0);
    // 3D placement is only for 3D sounds.
    t.Num("sound_3d_set_sound_position(snd_a, 1, 2, 3) + sound_3d_set_sound_position(snd_3d, 1, 2, 3)");
    EXPECT_FALSE(t.Path(0).placed);
    EXPECT_EQ(t.Path(2).placement.position, (std::array<float, 3>{1, 2, -3}));
    EXPECT_TRUE(t.errors.messages.empty());
}

TEST(Sound, MissingSoundsAndTheLoadingRules) {
    RSoundGame t;
    EXPECT_EQ(t.Num("sound_isplaying(9)"), 0);  // no error
    EXPECT_TRUE(t.errors.messages.empty());
    for (const char* call : {"sound_play(9)", "sound_loop(-1)", "sound_stop(3)", "sound_volume(9, 1)",
                             "sound_effect_set(9, 1)", "sound_3d_set_sound_cone(9, 0, 0, 1, 10, 20, -100)"}) {
        t.errors.messages.clear();
        t.Num(call);
        EXPECT_EQ(t.errors.messages, std::vector<std::string>{"Sound does not exist."}) << call;
    }
    // A sound the mixer cannot decode becomes a multimedia sound in a temporary file, which
    // the player cannot play either; the game goes on.
    CSound bad;
    bad.kind = 0;
    bad.fileType = ".wav";
    bad.data = std::vector<uint8_t>{'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
    t.game.resources.sounds.push_back(bad);
    t.game.resources.resourceNames[kSounds].push_back("snd_bad");
    t.game.resources.resourceExists[kSounds].push_back(true);
    t.errors.messages.clear();
    t.Num("sound_play(snd_bad)");
    EXPECT_EQ(t.Num("sound_get_kind(snd_bad)"), 3);
    const CSound& loaded = t.game.resources.sounds[3];
    EXPECT_FALSE(loaded.data.has_value());
    EXPECT_EQ(loaded.temporaryFile.rfind(t.game.files.tempDir.path + "/a", 0), 0u) << loaded.temporaryFile;
    EXPECT_TRUE(Platform::FileExists(loaded.temporaryFile));
    EXPECT_EQ(t.Num("sound_isplaying(snd_bad)"), 0);
    EXPECT_TRUE(t.errors.messages.empty());
}

TEST(Sound, ResourceFunctions) {
    RSoundGame t;
    CScratchDir dir;
    dir.Write("beep.wav", ToneWav(0.1));
    const std::string file = "\"" + dir.File("beep.wav") + "\"";
    const int32_t added = static_cast<int32_t>(t.Num("sound_add(" + file + ", 0, true)"));
    ASSERT_EQ(added, 3);
    EXPECT_EQ(t.game.resources.resourceNames[kSounds][3], "__newsound3");
    EXPECT_EQ(t.game.resources.sounds[3].fileType, ".wav");
    EXPECT_EQ(t.game.resources.sounds[3].fileName, "beep.wav");
    EXPECT_GE(t.game.resources.sounds[3].playerId, 0);  // preloaded
    EXPECT_EQ(t.Num("sound_get_kind(3) * 10 + sound_get_preload(3)"), 1);
    EXPECT_EQ(t.Num("sound_add(\"no such file.wav\", 0, 1)"), -1);
    EXPECT_EQ(t.game.resources.resourceNames[kSounds].size(), 4u);
    EXPECT_EQ(t.Num("sound_replace(3, " + file + ", 2, false)"), 1);
    EXPECT_EQ(t.game.resources.sounds[3].playerId, -1);  // loaded on its first use
    EXPECT_EQ(t.Num("sound_get_kind(3)"), 2);
    EXPECT_EQ(t.Num("sound_replace(8, " + file + ", 0, 0)"), 0);
    t.Num("sound_play(3)");
    EXPECT_GE(t.game.resources.sounds[3].playerId, 0);
    t.Num("sound_discard(3)");
    EXPECT_EQ(t.game.resources.sounds[3].playerId, -1);
    EXPECT_TRUE(t.game.resources.sounds[3].data.has_value());  // the data stays
    t.Num("sound_restore(3)");
    EXPECT_GE(t.game.resources.sounds[3].playerId, 0);
    EXPECT_EQ(t.Num("sound_delete(3)"), 1);
    EXPECT_EQ(t.Num("sound_delete(3) + sound_exists(3)"), 0);
    EXPECT_TRUE(t.errors.messages.empty());
}

TEST(Sound, CdAndMediaCommandsWithoutADrive) {
    RSoundGame t;
    EXPECT_EQ(t.Num("cd_present() + cd_number() + cd_playing() + cd_paused() + cd_track() + cd_length() + "
                    "cd_track_length(1) + cd_position() + cd_track_position()"),
              0);
    t.Num("cd_init() + cd_play(1, 2) + cd_stop() + cd_pause() + cd_resume() + cd_set_position(1000) + "
          "cd_set_track_position(83500) + cd_open_door() + cd_close_door()");
    EXPECT_EQ(t.Call(&t.self, "MCI_command(\"status cdaudio media present\")").str.str(), "");
    EXPECT_EQ(AnswerNumber("12 "), 12);
    EXPECT_EQ(AnswerNumber("0:04:23"), 423);
    EXPECT_EQ(AnswerNumber("none"), 0);
    // A media file through the commands: open with an alias, play, status, close.
    CScratchDir dir;
    dir.Write("m.wav", ToneWav(0.5));
    RSound& s = t.game.sound;
    EXPECT_EQ(MediaCommand(s, "open \"" + dir.File("m.wav") + "\" type waveaudio alias tune"), "");
    EXPECT_EQ(MediaCommand(s, "status tune mode"), "stopped");
    EXPECT_EQ(MediaCommand(s, "status tune length"), "500");
    MediaCommand(s, "play tune");
    EXPECT_EQ(MediaCommand(s, "status tune mode"), "playing");
    MediaCommand(s, "pause tune");
    EXPECT_EQ(MediaCommand(s, "STATUS TUNE MODE"), "paused");
    MediaCommand(s, "resume tune");
    MediaCommand(s, "play tune wait");  // mixed until it ends
    EXPECT_EQ(MediaCommand(s, "status tune mode"), "stopped");
    MediaCommand(s, "close tune");
    EXPECT_EQ(MediaCommand(s, "status tune mode"), "");
    EXPECT_EQ(MediaCommand(s, "open \"no such file.wav\" alias x"), "");
    EXPECT_EQ(MediaCommand(s, "sysinfo all quantity"), "");
}

TEST(Sound, NoDeviceNothingPlays) {
    RTestGame t;
    t.game.sound.mode = EAudioMode::kNone;
    t.game.resources.sounds.resize(1);
    t.game.resources.resourceNames[kSounds] = {"snd_a"};
    t.game.resources.resourceExists[kSounds] = {true};
    t.game.resources.sounds[0].kind = 0;
    t.game.resources.sounds[0].fileType = ".wav";
    t.game.resources.sounds[0].data = ToneWav();
    PrepareSounds(t.game.soundCalls);
    EXPECT_FALSE(t.game.sound.device);
    CInstance self(100001, 0);
    EXPECT_EQ(t.Call(&self, "sound_play(snd_a) + sound_isplaying(snd_a)").real, 0);
    EXPECT_EQ(t.game.resources.sounds[0].kind, 3);  // every sound takes the multimedia route
    AdvanceSound(t.game.sound, 1.0 / 30);
    ReleaseSound(t.game.sound);
}

namespace {

// A Standard MIDI File of format 0 with these tracks (each the bytes after "MTrk" and its length).
std::vector<uint8_t> MidiFile(const std::vector<std::vector<uint8_t>>& tracks, uint16_t declared) {
    std::vector<uint8_t> out{'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, uint8_t(declared >> 8), uint8_t(declared), 0, 96};
    for (const auto& t : tracks) {
        out.insert(out.end(), {'M', 'T', 'r', 'k'});
        for (int k = 3; k >= 0; --k) out.push_back(uint8_t(t.size() >> (8 * k)));
        out.insert(out.end(), t.begin(), t.end());
    }
    return out;
}

const std::vector<uint8_t> kEndOfTrack{0x00, 0xFF, 0x2F, 0x00};
const std::vector<uint8_t> kNote{0x00, 0x90, 60, 100, 0x60, 0x80, 60, 0, 0x00, 0xFF, 0x2F, 0x00};

}  // namespace

// A MIDI tune of no length loops as silence until stopped, a damaged one is refused with its
// reason, and neither keeps the mixer rendering: each case plays looped through mixed steps.
TEST(Sound, SilentAndDamagedMidiNeverHang) {
    std::vector<uint8_t> wideTrack = MidiFile({kNote}, 1);
    wideTrack[18] = 0x7F, wideTrack[19] = wideTrack[20] = wideTrack[21] = 0xFF;  // 2^31-1 bytes long
    std::vector<uint8_t> cutNote = MidiFile({kNote}, 1);
    cutNote.resize(cutNote.size() - 6);
    std::vector<uint8_t> smpte = MidiFile({kNote}, 1), noTicks = smpte;
    smpte[12] = 0xE7, noTicks[13] = 0;  // 25 frames of 40 ticks; 0 ticks a quarter note
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* problem;  // "" for a file that opens
        bool plays;
    } cases[] = {
        {"a note", MidiFile({kNote}, 1), "", true},
        {"an empty track", MidiFile({kEndOfTrack}, 1), "", true},
        {"a track without even its end", MidiFile({{}}, 1), "", true},
        {"a header without a track", MidiFile({}, 1), "fewer tracks than the header says", false},
        {"a header of no tracks", MidiFile({}, 0), "no track", false},
        {"65535 tracks declared", MidiFile({kNote}, 65535), "fewer tracks than the header says", false},
        {"a track of 2^31-1 bytes", wideTrack, "a track longer than the file", false},
        {"a track cut inside a note", cutNote, "a track longer than the file", false},
        {"a meta event longer than its track", MidiFile({{0x00, 0xFF, 0x01, 0x7F, 'a'}}, 1),
         "a meta event runs past its track", false},
        {"a time of five bytes", MidiFile({{0x81, 0x81, 0x81, 0x81, 0x01, 0x90, 60, 1}}, 1),
         "an event's time runs past its track", false},
        {"data without a status", MidiFile({{0x00, 60, 100}}, 1), "an event without a status", false},
        {"a tempo of seven bytes", MidiFile({{0x00, 0xFF, 0x51, 0x07, 0x07, 0xA1, 0x20, 0x00, 0xFF, 0x2F, 0x00}, kNote}, 2),
         "a meta event of the wrong length", false},
        {"frames of timecode", smpte, "a time division in timecode", false},
        {"no ticks to a beat", noTicks, "no ticks to a beat", false},
    };
    for (const Case& c : cases) {
        int64_t ticks = -1;
        EXPECT_EQ(Platform::MidiFileProblem(c.bytes, ticks), c.problem) << c.name;
        RSoundGame t(c.bytes, ".mid");
        t.Num("sound_loop(snd_music)");
        for (int step = 0; step < 5; ++step) AdvanceSound(t.game.sound, 0.05);
        EXPECT_EQ(t.Num("sound_isplaying(snd_music)"), c.plays ? 1 : 0) << c.name;
        EXPECT_TRUE(t.errors.messages.empty()) << c.name;
        t.Num("sound_stop(snd_music) + sound_play(snd_music)");  // once: over at once when silent
        AdvanceSound(t.game.sound, 0.05);
        EXPECT_EQ(t.Num("sound_isplaying(snd_music)"), c.plays && ticks > 0 ? 1 : 0) << c.name;
    }
    // Every flip of a byte of a tune either opens or is refused; none hangs the mixer.
    const std::vector<uint8_t> tune = MidiFile({kNote, kEndOfTrack}, 2);
    for (size_t at = 0; at < tune.size() * 4; ++at) {
        std::vector<uint8_t> flipped = tune;
        flipped[at / 4] ^= std::array<uint8_t, 4>{0xA5, 0x01, 0x80, 0xFF}[at % 4];
        Platform::CMidiPlayer player;
        std::string error;
        if (!player.Open(flipped, 22050, Platform::DefaultSoundFont(), error)) continue;
        player.Start(true);
        std::vector<int16_t> frames(2 * 4096);
        for (int k = 0; k < 20; ++k) player.Render(frames.data(), 4096);
    }
}
