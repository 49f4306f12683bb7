/*
 * Reads and writes replays: text with an optional seed line and one input event per line, each
 * line led by its step number. ParseReplay splits each line with Tokenise, checks the step order,
 * the event name and the argument count, then hands the arguments to ParseArguments. FormatReplay
 * writes the same forms back, naming keys with ReplayKeyName and escaping text with Quote.
 * LoadReplay reads the file under a byte cap and then parses it, and SaveReplay writes the
 * formatted text. While the game runs, RecordInputEvent appends events and ReplayEventsAt collects
 * every event of one step.
 */
#include "run/Run_Replay.h"

#include <charconv>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "platform/Platform_File.h"

namespace {

using K = EInputEventKind;

// One key name and its key code; several names may share a code.
struct RKeyName {
    const char* name;
    int32_t vk;
};

// Named keys besides letters, digits, function keys and the numeric pad; the first name
// of a code is the one written.
constexpr RKeyName kKeyNames[] = {
    {"backspace", 8},   {"tab", 9},         {"enter", 13},        {"return", 13},     {"shift", 16},
    {"control", 17},    {"alt", 18},        {"pause", 19},        {"capslock", 20},   {"escape", 27},
    {"space", 32},      {"pageup", 33},     {"pagedown", 34},     {"end", 35},        {"home", 36},
    {"left", 37},       {"up", 38},         {"right", 39},        {"down", 40},       {"printscreen", 44},
    {"insert", 45},     {"delete", 46},     {"multiply", 106},    {"add", 107},       {"subtract", 109},
    {"decimal", 110},   {"divide", 111},    {"numlock", 144},     {"scrolllock", 145}, {"lshift", 160},
    {"rshift", 161},    {"lcontrol", 162},  {"rcontrol", 163},    {"lalt", 164},      {"ralt", 165},
};

// The kinds of event lines: name and the number of arguments after it.
struct RKindName {
    const char* name;
    K kind;
    int32_t arguments;
};
// Parsing looks an entry up by name and formatting looks it up by kind; the argument count must
// equal the tokens after the step and the name.
constexpr RKindName kKinds[] = {
    {"key_down", K::kKeyDown, 1},
    {"key_up", K::kKeyUp, 1},
    {"text", K::kText, 1},
    {"mouse_move", K::kMouseMove, 2},
    {"button_down", K::kButtonDown, 1},
    {"button_up", K::kButtonUp, 1},
    {"wheel_up", K::kWheelUp, 0},
    {"wheel_down", K::kWheelDown, 0},
    {"joystick_axis", K::kJoystickAxis, 3},
    {"joystick_button_down", K::kJoystickButtonDown, 2},
    {"joystick_button_up", K::kJoystickButtonUp, 2},
    {"close", K::kClose, 0},
    {"wait", K::kWait, 0},
};

// Indexed by button number 1 to 3; the empty entry at 0 only pads the index.
constexpr const char* kButtonNames[] = {"", "left", "right", "middle"};

// A quoted token never counts as a keyword, step, event name or key, so "seed" in quotes is not
// the seed line.
struct RToken {
    std::string text;
    bool quoted = false;
};

// Rejects signs, so a step written as -5 fails here even though from_chars would accept it.
bool IsDigits(const std::string& s) {
    if (s.empty()) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

// The whole string must be consumed, so "12x" fails, and the range is inclusive; out may already
// be written when only the range check fails.
bool ParseInt(const std::string& s, int64_t lo, int64_t hi, int64_t& out) {
    const char* end = s.data() + s.size();
    auto [p, ec] = std::from_chars(s.data(), end, out);
    return ec == std::errc() && p == end && out >= lo && out <= hi;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Splits a line into words and quoted strings; a # outside a string ends the line.
bool Tokenise(const std::string& line, std::vector<RToken>& tokens, std::string& error) {
    size_t i = 0;
    const size_t n = line.size();
    while (true) {
        while (i < n && (line[i] == ' ' || line[i] == '\t')) ++i;
        // A # ends the line only where a token would start; inside a bare word it ends the word
        // first, so "abc#x" gives the single token abc.
        if (i >= n || line[i] == '#') return true;
        RToken t;
        if (line[i] != '"') {
            while (i < n && line[i] != ' ' && line[i] != '\t' && line[i] != '#') t.text += line[i++];
            tokens.push_back(std::move(t));
            continue;
        }
        t.quoted = true;
        for (++i;; ++i) {
            if (i >= n) {
                error = "unterminated string";
                return false;
            }
            char c = line[i];
            if (c == '"') break;
            if (c == '\\') {
                // A backslash at the end of the line yields 0, which falls through to the
                // bad-escape error.
                const char e = i + 1 < n ? line[++i] : 0;
                if (e == 'n') c = '\n';
                else if (e == 'r') c = '\r';
                else if (e == 't') c = '\t';
                else if (e == '"' || e == '\\') c = e;
                else if (e == 'x' && i + 2 < n && HexDigit(line[i + 1]) >= 0 && HexDigit(line[i + 2]) >= 0) {
                    // Two hex digits form one byte, so \x41 gives 4*16+1 = 65.
                    c = static_cast<char>(HexDigit(line[i + 1]) * 16 + HexDigit(line[i + 2]));
                    // Skips the two digits here; the loop's ++i then moves past the last of them.
                    i += 2;
                } else {
                    error = "bad escape in string";
                    return false;
                }
            }
            t.text += c;
        }
        // Steps past the closing quote; a word right after it, with no space between, becomes a
        // separate token.
        ++i;
        tokens.push_back(std::move(t));
    }
}

// Writes the escapes that Tokenise reads. Bytes below 32 or from 127 up become lowercase \xNN, so
// the UTF-8 bytes C3 A9 are written as \xc3\xa9.
std::string Quote(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') out += '\\', out += c;
        else if (c == '\n') out += "\\n";
        else if (c == '\r') out += "\\r";
        else if (c == '\t') out += "\\t";
        else if (u < 32 || u >= 127) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02x", u);
            out += buf;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

// to_chars without a format gives the shortest text that reads back as the same double.
std::string Number(double v) {
    char buf[64];
    auto [p, ec] = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, p);
}

// One event line's arguments into `e`; false with `error` set.
bool ParseArguments(const std::vector<RToken>& t, RInputEvent& e, std::string& error) {
    auto bad = [&](const char* what, const std::string& value) {
        error = std::string("bad ") + what + " '" + value + "'";
        return false;
    };
    // v starts at 0 because the button case treats 0 as "no name matched".
    int64_t v = 0, w = 0, z = 0;
    switch (e.kind) {
        case K::kKeyDown:
        case K::kKeyUp: {
            // Names come first; a bare number needs two characters at least, so "5" is the digit
            // key and "05" is code 5.
            int32_t k = ReplayKeyFromName(t[2].text);
            if (k < 0 && t[2].text.size() >= 2 && ParseInt(t[2].text, 0, 255, v)) k = static_cast<int32_t>(v);
            if (k < 0 || t[2].quoted) return bad("key", t[2].text);
            e.a = k;
            return true;
        }
        case K::kText:
            if (!t[2].quoted) return bad("text, expected a quoted string:", t[2].text);
            // The limit counts bytes after unescaping, so \x41 counts as one.
            if (t[2].text.size() > kMaxReplayText) {
                error = "text longer than " + std::to_string(kMaxReplayText) + " characters";
                return false;
            }
            e.text = t[2].text;
            return true;
        case K::kMouseMove:
            for (int i = 0; i < 2; ++i) {
                const std::string& s = t[2 + i].text;
                double d = 0;
                auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), d);
                // from_chars reads "inf" and "nan" as doubles, and isfinite rejects them.
                if (ec != std::errc() || p != s.data() + s.size() || !std::isfinite(d)) return bad("coordinate", s);
                (i == 0 ? e.x : e.y) = d;
            }
            return true;
        case K::kButtonDown:
        case K::kButtonUp:
            for (int b = 1; b <= 3; ++b)
                if (t[2].text == kButtonNames[b]) v = b;
            // "left" gives 1 from the name loop, and "2" gives 2 through ParseInt.
            if (v == 0 && !ParseInt(t[2].text, 1, 3, v)) return bad("button", t[2].text);
            e.a = static_cast<int32_t>(v);
            return true;
        case K::kJoystickAxis:
            if (!ParseInt(t[2].text, 1, 2, v)) return bad("joystick", t[2].text);
            if (!ParseInt(t[3].text, 0, 5, w)) return bad("axis", t[3].text);
            if (!ParseInt(t[4].text, -32768, 32767, z)) return bad("axis value", t[4].text);
            e.a = static_cast<int32_t>(v), e.b = static_cast<int32_t>(w), e.c = static_cast<int32_t>(z);
            return true;
        case K::kJoystickButtonDown:
        case K::kJoystickButtonUp:
            if (!ParseInt(t[2].text, 1, 2, v)) return bad("joystick", t[2].text);
            if (!ParseInt(t[3].text, 1, 32, w)) return bad("joystick button", t[3].text);
            e.a = static_cast<int32_t>(v), e.b = static_cast<int32_t>(w);
            return true;
        // Events without arguments (wheel, close, wait) need nothing more. Indexing t is safe
        // because ParseReplay checks the token count first.
        default: return true;
    }
}

}  // namespace

// OR-ing 0x20 lowercases letters ('A' 65 becomes 'a' 97) and leaves digits unchanged, since '0' to
// '9' already have that bit set. 112 to 123 become f1 to f12 and 96 to 105 become numpad0 to
// numpad9. A code with no name gives the empty string.
std::string ReplayKeyName(int32_t vk) {
    if ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9')) return std::string(1, static_cast<char>(vk | 0x20));
    if (vk >= 112 && vk <= 123) return "f" + std::to_string(vk - 111);
    if (vk >= 96 && vk <= 105) return "numpad" + std::to_string(vk - 96);
    for (const RKeyName& k : kKeyNames)
        if (k.vk == vk) return k.name;
    return "";
}

// Returns -1 when the name is unknown. "f12" gives 111+12 = 123; checking name[1] rejects "f01",
// so each code has one spelling; "numpad7" gives 96+7 = 103.
int32_t ReplayKeyFromName(const std::string& name) {
    if (name.size() == 1 && ((name[0] >= 'a' && name[0] <= 'z') || (name[0] >= '0' && name[0] <= '9')))
        return name[0] >= 'a' ? name[0] - 'a' + 'A' : name[0];
    int64_t n = 0;
    if (name.size() > 1 && name[0] == 'f' && ParseInt(name.substr(1), 1, 12, n) && name[1] != '0')
        return static_cast<int32_t>(111 + n);
    if (name.size() == 7 && name.compare(0, 6, "numpad") == 0 && IsDigits(name.substr(6))) return 96 + (name[6] - '0');
    for (const RKeyName& k : kKeyNames)
        if (name == k.name) return k.vk;
    return -1;
}

// Builds into a local replay and moves it into result only on success, so result is untouched when
// parsing fails. Each error reads name:line: message.
bool ParseReplay(const std::string& text, const std::string& name, RReplay& result, std::string& error) {
    RReplay replay;
    std::istringstream in(text);
    std::string line;
    int64_t lineNumber = 0, lastStep = 0;
    auto fail = [&](const std::string& message) {
        error = name + ":" + std::to_string(lineNumber) + ": " + message;
        return false;
    };
    while (std::getline(in, line)) {
        ++lineNumber;
        if (lineNumber == 1 && line.starts_with("\xEF\xBB\xBF")) line.erase(0, 3);  // a UTF-8 byte-order mark
        // The length is checked before the trailing \r is removed, so that \r counts toward the
        // limit.
        if (line.size() > kMaxReplayLine)
            return fail("line longer than " + std::to_string(kMaxReplayLine) + " characters");
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::vector<RToken> t;
        std::string message;
        if (!Tokenise(line, t, message)) return fail(message);
        if (t.empty()) continue;
        // The seed line may come anywhere in the file, but only once; its value runs from 0 to
        // UINT32_MAX.
        if (t[0].text == "seed" && !t[0].quoted) {
            int64_t seed = 0;
            if (t.size() != 2 || !ParseInt(t[1].text, 0, UINT32_MAX, seed)) return fail("bad seed line");
            if (replay.hasSeed) return fail("second seed");
            replay.seed = static_cast<uint32_t>(seed);
            replay.hasSeed = true;
            continue;
        }
        int64_t step = 0;
        // ParseInt's range check catches digit strings too long for int64_t.
        if (t[0].quoted || !IsDigits(t[0].text) || !ParseInt(t[0].text, 0, INT64_MAX, step))
            return fail("bad step '" + t[0].text + "'");
        // Equal steps are allowed, and several events in one step keep their file order.
        if (step < lastStep)
            return fail("step " + std::to_string(step) + " comes after step " + std::to_string(lastStep));
        lastStep = step;
        if (t.size() < 2) return fail("missing event");
        const RKindName* kind = nullptr;
        for (const RKindName& k : kKinds)
            if (!t[1].quoted && t[1].text == k.name) kind = &k;
        if (!kind) return fail("unknown event '" + t[1].text + "'");
        // For example, mouse_move takes 2 arguments, so its line needs exactly 4 tokens.
        if (static_cast<int32_t>(t.size()) != 2 + kind->arguments)
            return fail("'" + t[1].text + "' takes " + std::to_string(kind->arguments) + " argument" +
                        (kind->arguments == 1 ? "" : "s"));
        RInputEvent e;
        e.kind = kind->kind;
        if (!ParseArguments(t, e, message)) return fail(message);
        replay.events.emplace_back(step, std::move(e));
    }
    result = std::move(replay);
    return true;
}

// The seed line comes first, then the events in stored order, one per line.
std::string FormatReplay(const RReplay& replay) {
    std::string out;
    if (replay.hasSeed) out += "seed " + std::to_string(replay.seed) + "\n";
    for (const auto& [step, e] : replay.events) {
        const RKindName* kind = nullptr;
        for (const RKindName& k : kKinds)
            if (k.kind == e.kind) kind = &k;
        out += std::to_string(step) + " " + kind->name;
        switch (e.kind) {
            case K::kKeyDown:
            case K::kKeyUp: {
                const std::string name = ReplayKeyName(e.a);
                // Two digits at least: a single digit names a digit key.
                out += " " + (name.empty() ? (e.a < 10 ? "0" : "") + std::to_string(e.a) : name);
                break;
            }
            case K::kText: out += " " + Quote(e.text); break;
            case K::kMouseMove: out += " " + Number(e.x) + " " + Number(e.y); break;
            case K::kButtonDown:
            case K::kButtonUp:
                // Buttons 1 to 3 are written by name and any other number as digits.
                out += " " + (e.a >= 1 && e.a <= 3 ? std::string(kButtonNames[e.a]) : std::to_string(e.a));
                break;
            case K::kJoystickAxis:
                out += " " + std::to_string(e.a) + " " + std::to_string(e.b) + " " + std::to_string(e.c);
                break;
            case K::kJoystickButtonDown:
            case K::kJoystickButtonUp: out += " " + std::to_string(e.a) + " " + std::to_string(e.b); break;
            default: break;
        }
        out += "\n";
    }
    return out;
}

// When the read fails and errno is EFBIG, the message reports the size limit; any other failure
// reports that the file could not be opened.
bool LoadReplay(const std::string& path, RReplay& replay, std::string& error) {
    std::vector<uint8_t> bytes;
    if (!Platform::ReadFile(path, bytes, kMaxReplayBytes)) {
        error = path + (errno == EFBIG ? ": larger than " + std::to_string(kMaxReplayBytes) + " bytes"
                                       : ": cannot open the file (a regular file is needed)");
        return false;
    }
    return ParseReplay(std::string(bytes.begin(), bytes.end()), path, replay, error);
}

bool SaveReplay(const std::string& path, const RReplay& replay) {
    // trunc replaces any earlier contents.
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f << FormatReplay(replay);
    f.close();
    // Closing first lets the stream state also report errors that occur when the buffered text is
    // flushed.
    return static_cast<bool>(f);
}

// Clamps the step to the last recorded one so steps never decrease, as ParseReplay requires; with
// the last event at step 10, an event for step 7 is stored at 10.
void RecordInputEvent(RReplay& replay, int64_t step, const RInputEvent& e) {
    if (!replay.events.empty() && step < replay.events.back().first) step = replay.events.back().first;
    replay.events.emplace_back(step, e);
}

// Scans every event and returns the matches in recorded order, or an empty list when the step has
// none.
std::vector<RInputEvent> ReplayEventsAt(const RReplay& replay, int64_t step) {
    std::vector<RInputEvent> out;
    for (const auto& [s, e] : replay.events)
        if (s == step) out.push_back(e);
    return out;
}
