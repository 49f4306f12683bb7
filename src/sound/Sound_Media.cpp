/*
 * Carries out text media commands on files opened as named devices, and builds the CD functions on
 * those same commands. MIDI files play through a synthesizer that feeds a stream; other sounds are
 * decoded into one buffer. MediaCommand splits a command into words and finds the device by its
 * alias in s.mciDevices, then hands off to Open, Play, Status or its own verb code, all of which
 * reach the audio only through s.device. MIDI streams need AdvanceMedia (or WaitForEnd) to keep
 * topping them up as frames pass. The CD functions send "cdaudio" commands through Cd, but Open
 * refuses that name and Status has no answer for "media", so Present is always false.
 */
#include "sound/Sound_Media.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <vector>

#include "platform/Platform_Audio.h"
#include "platform/Platform_File.h"
#include "platform/Platform_System.h"
#include "sound/Sound_Main.h"

namespace {

// The longest answer MediaCommand gives; longer answers are cut to this many characters.
constexpr size_t kMaxAnswer = 255;

// Folds case byte by byte; the cast to unsigned char keeps bytes above 127 out of tolower's
// undefined range.
std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Words of a command; a word in double quotes may hold spaces.
std::vector<std::string> Words(const std::string& command) {
    std::vector<std::string> words;
    size_t i = 0;
    while (i < command.size()) {
        while (i < command.size() && std::isspace(static_cast<unsigned char>(command[i]))) ++i;
        if (i >= command.size()) break;
        std::string w;
        // A quote runs to the next quote, and both quotes are dropped; with no closing quote the
        // word runs to the end. For example, `open "My Song.mid" alias a` gives open, My Song.mid,
        // alias, a.
        if (command[i] == '"') {
            const size_t end = command.find('"', i + 1);
            w = command.substr(i + 1, end == std::string::npos ? std::string::npos : end - i - 1);
            i = end == std::string::npos ? command.size() : end + 1;
        } else {
            while (i < command.size() && !std::isspace(static_cast<unsigned char>(command[i]))) w += command[i++];
        }
        // An empty quoted pair still yields an empty word, so word positions do not shift.
        words.push_back(w);
    }
    return words;
}

// Every call into s.device is guarded by this check, so with no open audio device the commands
// answer empty and only reset their own records.
bool HasDevice(const RSound& s) { return s.device && s.device->IsOpen(); }

// Aliases match without regard to case, and the first match wins. The returned pointer is valid
// only until s.mciDevices changes.
RMciDevice* Find(RSound& s, const std::string& name) {
    const std::string n = Lower(name);
    for (RMciDevice& d : s.mciDevices)
        if (Lower(d.alias) == n) return &d;
    return nullptr;
}

// Frees the medium's source and buffer and drops its MIDI player. The ids are zeroed even with no
// device, so the same record can be closed twice.
void Close(RSound& s, RMciDevice& m) {
    if (HasDevice(s)) {
        s.device->DeleteSource(m.source);
        s.device->DeleteBuffer(m.buffer);
    }
    m.source = m.buffer = 0;
    m.midi.reset();
}

// A MIDI medium counts as playing while either its player or its source reports playing.
bool MediumPlaying(RSound& s, RMciDevice& m) {
    if (!HasDevice(s)) return false;
    if (m.midi) return m.midi->Playing() || s.device->Playing(m.source);
    return s.device->Playing(m.source);
}

// Only MIDI media stream; a decoded sound sits whole in one buffer and needs no top-up.
void TopUpMedium(RSound& s, RMciDevice& m, int32_t frames) {
    if (m.midi) TopUpStream(*s.device, *m.midi, m.source, frames);
}

// Open: the file (a name or a quoted path) as a device, named by its alias or its name.
std::string Open(RSound& s, const std::vector<std::string>& w) {
    // Every outcome answers empty, success included.
    if (w.size() < 2) return "";
    std::string alias = w[1];
    // The alias is the word after any `alias` keyword, and the last one wins; with no keyword the
    // file name itself is the alias.
    for (size_t k = 2; k + 1 < w.size(); ++k)
        if (Lower(w[k]) == "alias") alias = w[k + 1];
    if (Lower(w[1]) == "cdaudio" || !HasDevice(s)) return "";
    const std::string path = Platform::MapPath(w[1]);
    std::vector<uint8_t> bytes;
    if (!Platform::ReadFile(path, bytes)) return "";
    // Reopening an alias replaces the old medium, which is freed before its record is erased.
    if (RMciDevice* old = Find(s, alias)) {
        Close(s, *old);
        s.mciDevices.erase(s.mciDevices.begin() + (old - s.mciDevices.data()));
    }
    RMciDevice m;
    m.alias = alias;
    m.fileName = path;
    std::string error;
    Platform::CAudioDevice& d = *s.device;
    // MIDI is kept as a player rendering at the device's rate, with the configured sound font or
    // else the default one.
    if (Platform::IsMidiFile(bytes)) {
        m.midi = std::make_unique<Platform::CMidiPlayer>();
        const std::string font = s.soundFont.empty() ? Platform::DefaultSoundFont() : s.soundFont;
        if (!m.midi->Open(bytes, d.Rate(), font, error)) return "";
    } else {
        Platform::RPcmSound pcm;
        if (!Platform::DecodeSound(bytes, pcm, error)) return "";
        m.buffer = d.CreateBuffer(pcm);
        // Length in whole milliseconds: 44100 frames at 22050 Hz give 2000. A MIDI medium's length
        // is not set here.
        m.lengthMs = pcm.rate > 0 ? pcm.Frames() * 1000 / pcm.rate : 0;
    }
    m.source = d.CreateSource();
    // When no source can be made, the buffer just created is freed and no record is kept.
    if (!m.source) {
        Close(s, m);
        return "";
    }
    s.mciDevices.push_back(std::move(m));
    return "";
}

// Waits until a medium that plays once has ended: mixing it when the mix follows the game's
// steps, else in real time.
void WaitForEnd(RSound& s, RMciDevice& m) {
    // chunk is 1/50 s of frames, so the guard of 50*3600 passes caps the wait at one hour of
    // audio. The 20 ms sleep in the real-time branch matches one chunk.
    const int32_t chunk = s.device->Rate() / 50;
    std::vector<int16_t> mix(static_cast<size_t>(chunk) * 2);
    for (int guard = 0; guard < 50 * 3600 && MediumPlaying(s, m); ++guard) {
        TopUpMedium(s, m, chunk);
        // With loopback the mix advances only when rendered, so this loop renders it itself and
        // appends it to the recording when a recording path is set.
        if (s.loopback) {
            s.device->Render(mix.data(), chunk);
            if (!s.recordingPath.empty()) s.recording.insert(s.recording.end(), mix.begin(), mix.end());
        } else {
            Platform::SleepMicroseconds(20000);
        }
    }
}

// Reads the words after the alias: wait, repeat, and from N, where N is taken as milliseconds
// through AnswerNumber. Unknown words are skipped.
std::string Play(RSound& s, RMciDevice& m, const std::vector<std::string>& w) {
    bool wait = false, repeat = false;
    double from = -1;
    for (size_t k = 2; k < w.size(); ++k) {
        const std::string word = Lower(w[k]);
        if (word == "wait") wait = true;
        else if (word == "repeat") repeat = true;
        else if (word == "from" && k + 1 < w.size()) from = static_cast<double>(AnswerNumber(w[++k]));
    }
    Platform::CAudioDevice& d = *s.device;
    // A paused medium given no from resumes where it stopped and keeps its earlier repeat setting.
    if (m.paused && from < 0) {
        d.Resume(m.source);
        m.paused = false;
        return "";
    }
    m.paused = false;
    m.looping = repeat;
    // A fresh play resets gain to full and pan to centre.
    d.SetGain(m.source, 1);
    d.SetPan(m.source, 0);
    // MIDI restarts from its beginning; a from position is not applied to it.
    if (m.midi) {
        d.ClearStream(m.source);
        m.midi->Start(repeat);
        TopUpMedium(s, m, 0);
    } else {
        d.Play(m.source, m.buffer, repeat);
        // from/1000 turns milliseconds into seconds; a from of 0 needs no seek.
        if (from > 0) d.SetPlaybackSeconds(m.source, from / 1000);
    }
    // Waiting on a repeating medium would never end, so repeat overrides wait.
    if (wait && !repeat) WaitForEnd(s, m);
    return "";
}

// Answers only mode, length, position and ready; any other item, such as "media", answers empty.
// Mode checks paused first, and a MIDI position is always 0.
std::string Status(RSound& s, RMciDevice& m, const std::string& what) {
    Platform::CAudioDevice& d = *s.device;
    if (what == "mode") return m.paused ? "paused" : MediumPlaying(s, m) ? "playing" : "stopped";
    if (what == "length") return std::to_string(m.lengthMs);
    if (what == "position")
        return std::to_string(m.midi ? 0 : static_cast<int64_t>(std::llround(d.PlaybackSeconds(m.source) * 1000)));
    if (what == "ready") return "true";
    return "";
}

}  // namespace

// Stops the player's source. When its sample index is valid and that sample is an in-use MIDI one,
// it also stops that player and clears its stream. Looping is cleared even with no device.
void StopPlayer(RSound& s) {
    RMediaPlayer& p = s.player;
    if (HasDevice(s)) {
        s.device->Stop(p.source);
        if (p.sample >= 0 && p.sample < static_cast<int32_t>(s.samples.size())) {
            RSoundSample& smp = s.samples[p.sample];
            if (smp.inUse && smp.midi) {
                smp.midi->Stop();
                s.device->ClearStream(smp.midiSource);
            }
        }
    }
    p.looping = false;
}

// Stops the player before deleting its source, resets the player record, then closes every command
// medium.
void CloseMedia(RSound& s) {
    StopPlayer(s);
    if (HasDevice(s) && s.player.source) s.device->DeleteSource(s.player.source);
    s.player = RMediaPlayer();
    for (RMciDevice& m : s.mciDevices) Close(s, m);
    s.mciDevices.clear();
}

// Only MIDI media consume the frames; called as the mix advances.
void AdvanceMedia(RSound& s, int32_t frames) {
    if (!HasDevice(s)) return;
    for (RMciDevice& m : s.mciDevices) TopUpMedium(s, m, frames);
}

// Answers empty for an empty command, an unknown alias, no audio device or an unknown verb.
std::string MediaCommand(RSound& s, const std::string& command) {
    const std::vector<std::string> w = Words(command);
    if (w.empty()) return "";
    const std::string verb = Lower(w[0]);
    std::string answer;
    if (verb == "open") {
        answer = Open(s, w);
    } else if (verb == "close" && w.size() >= 2 && Lower(w[1]) == "all") {
        for (RMciDevice& m : s.mciDevices) Close(s, m);
        s.mciDevices.clear();
    } else if (w.size() >= 2) {
        RMciDevice* m = Find(s, w[1]);
        if (!m || !HasDevice(s)) return "";
        Platform::CAudioDevice& d = *s.device;
        if (verb == "play") {
            answer = Play(s, *m, w);
        } else if (verb == "stop") {
            d.Stop(m->source);
            // Stopping MIDI also stops its player and clears the queued stream audio.
            if (m->midi) m->midi->Stop(), d.ClearStream(m->source);
            m->paused = false;
        } else if (verb == "pause") {
            d.Pause(m->source);
            m->paused = true;
        } else if (verb == "resume") {
            d.Resume(m->source);
            m->paused = false;
        } else if (verb == "close") {
            Close(s, *m);
            // m points into the vector, so its offset from data() gives the element to erase.
            s.mciDevices.erase(s.mciDevices.begin() + (m - s.mciDevices.data()));
        } else if (verb == "status" && w.size() >= 3) {
            answer = Status(s, *m, Lower(w[2]));
        } else if (verb == "seek" && w.size() >= 4 && Lower(w[2]) == "to") {
            const std::string to = Lower(w[3]);
            if (!m->midi) {
                const double seconds = to == "start" ? 0 : to == "end" ? m->lengthMs / 1000.0 : AnswerNumber(to) / 1000.0;
                d.Stop(m->source);
                d.SetPlaybackSeconds(m->source, seconds);
            }
        }
    }
    if (answer.size() > kMaxAnswer) answer.resize(kMaxAnswer);
    return answer;
}

// Reads every decimal digit and ignores everything else: "1:02" gives 102, and "none" gives 0.
// Digits stop being added once n nears INT64_MAX/10, which keeps the multiply from overflowing.
int64_t AnswerNumber(const std::string& answer) {
    int64_t n = 0;
    for (char c : answer)
        if (c >= '0' && c <= '9' && n < INT64_MAX / 10 - 10) n = n * 10 + (c - '0');
    return n;
}

// ---------------------------------------------------------------------------------------
// CD audio: every command and its answer of at most 20 characters.

namespace {

// CD answers are cut further, to 20 characters.
std::string Cd(RSound& s, const std::string& command) {
    std::string answer = MediaCommand(s, command);
    if (answer.size() > 20) answer.resize(20);
    return answer;
}

// Opens the CD device first so the status command has a device to ask.
bool Present(RSound& s) {
    Cd(s, "open cdaudio");
    return Cd(s, "status cdaudio media present") == "true";
}

bool PlayingNow(RSound& s) { return Cd(s, "status cdaudio mode") == "playing"; }

}  // namespace

void CdInit(RSound& s) {
    Cd(s, "close cdaudio");
    Cd(s, "open cdaudio");
}

bool CdPresent(RSound& s) { return Present(s); }

int64_t CdNumber(RSound& s) { return Present(s) ? AnswerNumber(Cd(s, "status cdaudio number of tracks")) : 0; }

bool CdPlaying(RSound& s) { return Present(s) && PlayingNow(s); }

// A stopped disc counts as paused too. Mode is asked twice, once for each comparison.
bool CdPaused(RSound& s) {
    if (!Present(s)) return false;
    return Cd(s, "status cdaudio mode") == "paused" || Cd(s, "status cdaudio mode") == "stopped";
}

// In tmsf format the position begins with the two-digit track number, so "03:02:15:00" gives 3.
int64_t CdTrack(RSound& s) {
    Cd(s, "open cdaudio");
    Cd(s, "set cdaudio time format tmsf wait");
    if (!Present(s)) return 0;
    return AnswerNumber(Cd(s, "status cdaudio position").substr(0, 2));
}

// Asks for the length in milliseconds, then sets the time format back to tmsf, as the other length
// and position functions here do.
int64_t CdLength(RSound& s) {
    Cd(s, "open cdaudio");
    Cd(s, "set cdaudio time format ms wait");
    const int64_t length = Present(s) ? AnswerNumber(Cd(s, "status cdaudio length wait")) : 0;
    Cd(s, "set cdaudio time format tmsf wait");
    return length;
}

// A track outside 1..CdNumber gives 0 before any format change is made.
int64_t CdTrackLength(RSound& s, int64_t track) {
    Cd(s, "open cdaudio");
    if (track < 1 || track > CdNumber(s)) return 0;
    Cd(s, "set cdaudio time format milliseconds wait");
    const int64_t length = Present(s) ? AnswerNumber(Cd(s, "status cdaudio length track " + std::to_string(track))) : 0;
    Cd(s, "set cdaudio time format tmsf wait");
    return length;
}

int64_t CdPosition(RSound& s) {
    Cd(s, "open cdaudio");
    Cd(s, "set cdaudio time format milliseconds wait");
    const int64_t position = Present(s) ? AnswerNumber(Cd(s, "status cdaudio position")) : 0;
    Cd(s, "set cdaudio time format tmsf wait");
    return position;
}

// Minutes start at offset 3 and seconds at offset 6; frames are ignored. For example,
// "03:02:15:00" gives 2*60000 + 15*1000 = 135000 ms.
int64_t CdTrackPosition(RSound& s) {
    Cd(s, "open cdaudio");
    Cd(s, "set cdaudio time format tmsf wait");
    if (!Present(s)) return 0;
    const std::string a = Cd(s, "status cdaudio position");
    auto part = [&](size_t from) { return a.size() > from ? AnswerNumber(a.substr(from, 2)) : 0; };
    return part(3) * 60000 + part(6) * 1000;
}

// Plays to the start of track last+1 so that track last plays in full. When last is the final
// track or beyond, playback runs to the end. A first below 1 becomes 1, and last < first does
// nothing.
void CdPlay(RSound& s, int64_t first, int64_t last) {
    if (!Present(s)) return;
    Cd(s, "set cdaudio time format tmsf wait");
    if (last < first) return;
    first = std::max<int64_t>(first, 1);
    if (last < CdNumber(s))
        Cd(s, "play cdaudio from " + std::to_string(first) + " to " + std::to_string(last + 1));
    else
        Cd(s, "play cdaudio from " + std::to_string(first));
}

void CdStop(RSound& s) {
    if (Present(s)) Cd(s, "stop cdaudio");
}
void CdPause(RSound& s) {
    if (Present(s)) Cd(s, "pause cdaudio");
}
void CdResume(RSound& s) {
    if (Present(s)) Cd(s, "play cdaudio");
}

// While the disc is playing, "play from" moves it and keeps it playing; otherwise "seek" only
// moves it. The position is in milliseconds.
void CdSetPosition(RSound& s, int64_t position) {
    if (!Present(s)) return;
    Cd(s, "set cdaudio time format milliseconds wait");
    Cd(s, (PlayingNow(s) ? "play cdaudio from " : "seek cdaudio to ") + std::to_string(position));
    Cd(s, "set cdaudio time format tmsf");
}

// Moves within the current track: position 135000 in track 3 gives "3:2:15", and the milliseconds
// below a second are dropped.
void CdSetTrackPosition(RSound& s, int64_t position) {
    if (!Present(s)) return;
    const int64_t track = CdTrack(s);
    if (track < 1) return;
    const std::string p = std::to_string(track) + ":" + std::to_string(position / 60000) + ":" +
                          std::to_string((position % 60000) / 1000);
    Cd(s, "set cdaudio time format tmsf wait");
    Cd(s, (PlayingNow(s) ? "play cdaudio from " : "seek cdaudio to ") + p);
    Cd(s, "set cdaudio time format tmsf");
}

// MediaCommand has no branch for "set", so the door commands answer empty.
void CdOpenDoor(RSound& s) {
    Cd(s, "open cdaudio");
    Cd(s, "set cdaudio door open");
}

void CdCloseDoor(RSound& s) {
    Cd(s, "open cdaudio");
    Cd(s, "set cdaudio door closed");
}
