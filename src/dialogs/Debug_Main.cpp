/*
 * Runs the debug window of a running game: it turns instances, built-in variables and global
 * variables into text views, evaluates watch expressions, maps keys and menu entries to numbered
 * actions and carries those actions out. All state lives in the RDebug passed in. An action that
 * needs input only stores a question through Ask, and the window later calls AnswerDebugQuestion,
 * which applies the typed answer and usually refreshes. UpdateDebug recomputes the status, every
 * watch and only the views marked visible. Typed code is compiled and evaluated against a
 * temporary instance, and the recorded error is cleared afterwards.
 */
#include "dialogs/Debug_Main.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iterator>

#include "code/Code_Error.h"
#include "code/Code_Exec.h"
#include "code/Code_Main.h"
#include "code/Instance_Class.h"
#include "code/Variable_Main.h"
#include "dialogs/File_Dialogs.h"
#include "platform/Platform_CodePage.h"
#include "platform/Platform_File.h"
#include "platform/Platform_Process.h"
#include "platform/Platform_Window.h"
#include "resources/Resource_Tables.h"
#include "run/IO_Main.h"
#include "run/Instance_Shape.h"
#include "run/Run_Context.h"

namespace {

// The line placed between sections of the variable views: 32 underscores and CRLF.
const std::string kSeparator = std::string(32, '_') + "\r\n";

// A built-in variable read through its getter with a temporary instance (or `self`).
std::string Builtin(RDialogsCalls& c, CInstance* self, const char* name) {
    RLanguage& l = c.run.language;
    // For an unknown name the getter is not called, so the line shows a default-constructed
    // RValue.
    const int32_t id = l.variables.Find(name);
    RValue v;
    if (id >= 0) l.variables.Get(id, self, 0, v);
    return FormatDebugValue(v);
}

// One padded line per name, in the order given.
std::string Lines(RDialogsCalls& c, CInstance* self, std::initializer_list<const char*> names) {
    std::string out;
    for (const char* n : names) out += DebugVariableLine(n, Builtin(c, self, n));
    return out;
}

// Label and pattern pairs for the file dialogs.
constexpr char kTextFiles[] = "Text Files|*.txt|All Files|*.*";

// Each entry holds a menu label, a hint, the shortcut text, a key code, and the two modifier flags
// that DebugActionOfKey matches. The position in this table is the action number: DebugAction
// indexes by it, DebugActionOfKey returns it and PerformDebugAction compares it with the kDebug
// constants, so the order must follow those constants. Entries with key code 0 have no key. Step
// and Save share a key and differ only in the second flag.
const RDebugAction kActions[] = {
    {"&Run", "Run or resume the game", "Ctrl+Alt+R", 'R', true, true},
    {"&Pause", "Pause the game", "Ctrl+Alt+P", 'P', true, true},
    {"&Step", "Take a single step", "Ctrl+Alt+S", 'S', true, true},
    {"R&estart", "Restart the game", "Ctrl+Alt+N", 'N', true, true},
    {"Stop", "Ends the game", "Alt+F4", 115, false, true},
    {"&Add", "Add an expression to watch", "Ctrl+A", 'A', true, false},
    {"C&hange", "Change the selected watch expression", "Ctrl+H", 'H', true, false},
    {"&Delete", "Delete the selected watch expression", "Del", 46, false, false},
    {"&Clear", "Clear all watch expressions", "Ctrl+C", 'C', true, false},
    {"&Load ...", "Load the watch expressions from a file", "Ctrl+L", 'L', true, false},
    {"Sa&ve ...", "Save the watched expressions to a file", "Ctrl+S", 'S', true, false},
    {"&Execute Code ...", "Execute a piece of code", "Ctrl+E", 'E', true, false},
    {"&Set Speed ...", "Set the speed of the game", "", 0, false, false},
    {"Show &Global Variables", "Show the most important global variables", "", 0, false, false},
    {"Show &Local Variables", "Show the variables local to an instance", "", 0, false, false},
    {"Show &Instances", "Shows all the instances", "", 0, false, false},
    {"Show &Messages", "", "", 0, false, false},
};
// Every line of a chosen text file becomes a watch after the others.
void LoadWatches(RDialogsCalls& c, RDebug& d) {
    const std::string name = AskFileName(c, false, kTextFiles, "");
    std::vector<uint8_t> bytes;
    // A cancelled dialog or an unreadable file leaves the watches unchanged.
    if (name.empty() || !Platform::ReadFile(name, bytes)) return;
    std::string line;
    // i runs up to bytes.size() so that a last line without a newline is still handled. A trailing
    // CR is dropped for CRLF files. A final newline adds no empty watch, but empty lines in the
    // middle do: "a\r\n\r\nb" gives the watches "a", "" and "b".
    for (size_t i = 0; i <= bytes.size(); ++i) {
        if (i == bytes.size() || bytes[i] == '\n') {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (i < bytes.size() || !line.empty()) d.watches.push_back({line, ""});
            line.clear();
        } else {
            line += static_cast<char>(bytes[i]);
        }
    }
    // The refresh evaluates the new watches at once.
    UpdateDebug(c, d);
}

void Ask(RDebug& d, EDebugAsk kind, const char* caption, const char* prompt, std::string answer) {
    // This replaces any unanswered question, and the answer starts out as the given text.
    d.question = {kind, caption, prompt, std::move(answer), true};
}

void ShowInfo(RDialogsCalls& c, RDebug& d, RDebugInfo& info) {
    // The view is made visible before the refresh because UpdateDebug only fills visible views.
    info.visible = true;
    UpdateDebug(c, d);
}

// True when x has at most log10(scale) decimals, within 1e-12. For example, 2.5 with scale 100
// gives 250, which is whole.
bool Whole(double x, double scale) { return std::fabs(x * scale - std::nearbyint(x * scale)) < 1e-12; }

}  // namespace

std::string FormatDebugValue(const RValue& value) {
    if (value.IsString()) return value.str.str();
    const double x = value.real;
    char text[96];
    // Values within 1e-12 of an integer print with no decimals, so 3.0000000000001 shows as 3.
    if (std::fabs(x - std::nearbyint(x)) < 1e-12) {
        std::snprintf(text, sizeof text, "%lld", static_cast<long long>(std::nearbyint(x)));
        return text;
    }
    // Uses the fewest of 2, 4, 6 or 8 places that hold the value exactly, or 10 otherwise. So 2.5
    // prints as "2.50" and 0.125 prints as "0.1250".
    int places = 10;
    for (int k : {2, 4, 6, 8})
        if (Whole(x, std::pow(10.0, k))) {
            places = k;
            break;
        }
    std::snprintf(text, sizeof text, "%.*f", places, x);
    // At most 10 significant digits: further places are written as 0.
    std::string out = text;
    // Leading zeros, the sign and the point are not counted. 123456.789012345, printed with 10
    // places, becomes "123456.7890000000".
    int significant = 0;
    bool started = false;
    for (char& ch : out) {
        if (ch < '0' || ch > '9') continue;
        if (ch != '0') started = true;
        if (started && ++significant > 10) ch = '0';
    }
    return out;
}

std::string DebugVariableLine(const std::string& name, const std::string& value) {
    std::string line = name + ":";
    // "name:" is padded to 20 characters, so "x" gets 18 spaces before its value. Longer names get
    // no padding.
    if (line.size() < 20) line.append(20 - line.size(), ' ');
    line += value;
    std::string out;
    // NUL characters in the name or value are dropped, since the views are plain text.
    for (char ch : line)
        if (ch != 0) out += ch;
    return out + "\r\n";
}

std::string GlobalVariablesText(RDialogsCalls& c) {
    // Built-in getters receive a temporary instance. The four sections are mouse and keyboard,
    // room and score, directories and errors, and then every global variable in stored order.
    CInstance temporary(0, 0);
    std::string out = Lines(c, &temporary, {"mouse_x", "mouse_y", "mouse_button", "mouse_lastbutton", "keyboard_key",
                                            "keyboard_lastkey", "keyboard_lastchar", "keyboard_string"});
    out += kSeparator;
    out += Lines(c, &temporary, {"score", "lives", "health", "room", "room_width", "room_height", "room_speed",
                                 "room_persistent", "cursor_sprite"});
    out += kSeparator;
    out += Lines(c, &temporary, {"working_directory", "temp_directory", "program_directory", "secure_mode",
                                 "error_occurred", "error_last"});
    out += kSeparator;
    const CVariableList& globals = c.run.language.globals;
    for (int32_t i = 0; i < globals.Count(); ++i)
        out += DebugVariableLine(VariableName(c.run.language, globals.At(i).id), FormatDebugValue(globals.At(i).value));
    return out;
}

std::string LocalVariablesText(RDialogsCalls& c, const RDebugLocal& local) {
    CInstance* found = nullptr;
    // Takes the first unmarked instance whose id equals local.id or whose object name equals
    // local.name; marked instances are skipped.
    for (CInstance* i : c.run.world.instances) {
        if (i->marked) continue;
        const auto& names = c.run.resources.resourceNames[kObjects];
        const bool named = i->objectIndex >= 0 && i->objectIndex < static_cast<int32_t>(names.size()) &&
                           names[i->objectIndex] == local.name;
        if (i->id == local.id || named) {
            found = i;
            break;
        }
    }
    if (!found) return "NO SUCH INSTANCE EXISTS";
    std::string out = Lines(c, found, {"x", "y", "direction", "speed", "hspeed", "vspeed", "friction", "gravity",
                                       "gravity_direction"});
    out += kSeparator;
    out += Lines(c, found, {"id", "object_index", "sprite_index", "image_index", "image_single", "image_speed",
                            "image_xscale", "image_yscale", "mask_index", "solid", "visible", "persistent", "depth"});
    out += kSeparator;
    out += Lines(c, found, {"path_index", "path_position", "path_orientation", "path_scale"});
    out += kSeparator;
    // After the built-in sections come the instance's own variables, in stored order.
    for (int32_t i = 0; i < found->variables.Count(); ++i) {
        const RVariable& v = found->variables.At(i);
        out += DebugVariableLine(VariableName(c.run.language, v.id), FormatDebugValue(v.value));
    }
    return out;
}

std::string AllInstancesText(RDialogsCalls& c) {
    // The id is right-aligned in 6 columns and the names in 14. A longer name widens its row, and
    // a name with no existing resource shows as "<undefined>".
    std::string out = "   Id     Object Name    Sprite Name\r\n" + std::string(36, '_') + "\r\n";
    const RResources& r = c.run.resources;
    auto name = [&](EResourceKind kind, int32_t index) {
        return ResourceExists(r, kind, index) ? r.resourceNames[kind][index] : std::string("<undefined>");
    };
    char line[512];
    for (CInstance* i : c.run.world.instances) {
        if (i->marked) continue;
        std::snprintf(line, sizeof line, "%6d %14s %14s\r\n", i->id, name(kObjects, i->objectIndex).c_str(),
                      name(kSprites, i->spriteIndex).c_str());
        out += line;
    }
    return out;
}

std::string WatchValue(RDialogsCalls& c, const std::string& expression) {
    // The expression is compiled anew on each refresh. The recorded error is cleared after a
    // failed compile and after evaluation, so a failing watch leaves no error behind.
    CCode code(expression, true);
    if (!code.Compile(c.run.language)) {
        ClearRecordedError(c.run.language);
        return "COMPILE ERROR";
    }
    CInstance temporary(0, 0);
    RValue result;
    Evaluate(c.run.language, &temporary, &temporary, code, result);
    ClearRecordedError(c.run.language);
    return FormatDebugValue(result);
}

std::string MessagesText(const std::vector<std::string>& messages) {
    std::string out;
    // Each message is followed by a blank line.
    for (const std::string& m : messages) out += m + "\r\n\r\n";
    return out;
}

std::string MouseIdText(RDialogsCalls& c) {
    double x = 0, y = 0;
    MouseRoomPosition(c.run, x, y);
    std::string id;
    // When instances overlap, the last unmarked one in list order that contains the mouse wins.
    // With none, the text is just "mouse id: ".
    for (CInstance* i : c.run.world.instances)
        if (!i->marked && PointTest(c.run, *i, true, x, y)) id = std::to_string(i->id);
    return "mouse id: " + id;
}

void UpdateDebug(RDialogsCalls& c, RDebug& d) {
    // Nothing happens while debugging is off. Hidden views keep their old text until they are
    // shown again.
    if (!d.enabled) return;
    d.status[0] = std::to_string(c.run.world.fps) + " fps";
    d.status[1] = std::to_string(c.run.world.instances.size()) + " inst";
    d.status[2] = MouseIdText(c);
    for (RDebugWatch& w : d.watches) w.value = WatchValue(c, w.expression);
    if (d.globals.visible) d.globals.text = GlobalVariablesText(c);
    for (RDebugLocal& l : d.locals)
        if (l.info.visible) l.info.text = LocalVariablesText(c, l);
    if (d.instances.visible) d.instances.text = AllInstancesText(c);
    if (d.messageInfo.visible) d.messageInfo.text = MessagesText(d.messages);
}

bool ShowLocalVariables(RDebug& d, const std::string& answer) {
    RDebugLocal* slot = nullptr;
    // The first hidden local-variables window is reused. Otherwise one is appended while fewer
    // than kMaxLocalWindows exist, and the function returns false when that limit is reached.
    for (RDebugLocal& l : d.locals)
        if (!l.info.visible) {
            slot = &l;
            break;
        }
    if (!slot) {
        if (d.locals.size() >= kMaxLocalWindows) return false;
        slot = &d.locals.emplace_back();
    }
    char* end = nullptr;
    const long id = std::strtol(answer.c_str(), &end, 10);
    // The whole answer must parse as a base-10 number. strtol accepts leading spaces and a sign,
    // so " -3" counts as a number; "" and "12a" do not.
    const bool number = !answer.empty() && end && *end == 0;
    // "17" gives id 17 and the hash name, which no lookup is expected to match. "wall" gives id -1
    // and looks the instance up by object name.
    slot->id = number ? static_cast<int32_t>(id) : -1;
    slot->name = number ? "##########" : answer;
    // The caption shows the answer exactly as it was typed.
    slot->info.caption = "Local Variables for " + answer;
    slot->info.visible = true;
    return true;
}

bool ExecuteDebugCode(RDialogsCalls& c, const std::string& text) {
    // The code is compiled with false where watches pass true. The result returns false only when
    // compiling fails; the value is discarded and any runtime error is cleared.
    CCode code(text, false);
    if (!code.Compile(c.run.language)) {
        ClearRecordedError(c.run.language);
        return false;
    }
    CInstance temporary(0, 0);
    RValue result;
    Evaluate(c.run.language, &temporary, &temporary, code, result);
    ClearRecordedError(c.run.language);
    return true;
}

void SetDebugSpeed(RDialogsCalls& c, const std::string& text) {
    char* end = nullptr;
    const long speed = std::strtol(text.c_str(), &end, 10);
    // Text that is not entirely a number is ignored, and without a current room nothing changes.
    if (text.empty() || !end || *end != 0) return;
    if (CRoom* room = CurrentRoom(c.run.world)) room->speed = static_cast<int32_t>(speed);
}

const RDebugAction& DebugAction(int32_t action) { return kActions[action]; }

bool DebugActionEnabled(RDialogsCalls& c, const RDebug& d, int32_t action) {
    const bool running = c.run.world.running;
    // Run and Step need a running, paused game; Pause needs a running game that is not paused;
    // Restart and Stop need a running game. Every other action is always enabled.
    switch (action) {
        case kDebugRun:
        case kDebugStep: return running && d.paused;
        case kDebugPause: return running && !d.paused;
        case kDebugRestart:
        case kDebugStop: return running;
        default: return true;
    }
}

// A text into a file chosen with the save dialog ("txt" added to a name without an extension).
void SaveDebugText(RDialogsCalls& c, const std::string& text) {
    std::string name = AskFileName(c, true, kTextFiles, "");
    if (name.empty()) return;
    // Only the file-name part is checked, so a dot in a directory name does not stop ".txt" from
    // being added.
    if (Platform::FileNameOf(name).find('.') == std::string::npos) name += ".txt";
    Platform::WriteFileAtomic(name, text.data(), text.size());
}

// Prints a text with the system's print command (`lp`, of CUPS) as the job "Debug
// Information", through a file of the run's temporary directory that goes afterwards.
// False with the reason when there is no such command or it fails.
bool PrintDebugText(RDialogsCalls& c, const std::string& text, std::string& error) {
    const std::string lp = Platform::FindProgram("lp");
    if (lp.empty()) {
        error = "Printing needs the lp command (CUPS); use Save instead.";
        return false;
    }
    std::string plain;
    // The text is converted from the code page to UTF-8 and CRs are removed, so the printed lines
    // end with LF.
    for (char ch : Platform::CodePageToUtf8(text))
        if (ch != '\r') plain += ch;
    const std::string file = c.run.files.tempDir.path + "/debug-information.txt";
    if (!Platform::WriteFileAtomic(file, plain.data(), plain.size())) {
        error = "The text for the printer cannot be written.";
        return false;
    }
    std::string output;
    int status = 0;
    // "--" ends lp's options, so the file path is never read as one. Window events are pumped
    // while lp runs.
    const bool ran = Platform::RunForOutput({lp, "-t", "Debug Information", "--", file}, output, status,
                                            [] { Platform::PumpWindowEvents(); }, error);
    // The file is deleted whether or not lp could run.
    Platform::DeleteFile(file);
    // When lp could not be run at all, error is left as RunForOutput gave it.
    if (ran && status != 0) error = "lp failed: " + output;
    return ran && status == 0;
}

void PerformDebugAction(RDialogsCalls& c, RDebug& d, int32_t action) {
    RWorld& world = c.run.world;
    // A disabled action returns at once, so a key or menu entry does nothing when it is not
    // allowed.
    if (!DebugActionEnabled(c, d, action)) return;
    switch (action) {
        case kDebugRun: d.paused = false; break;
        case kDebugPause: d.paused = true; break;
        case kDebugStep: d.stepOnce = true; break;
        // Restart and Stop each store their own room-change request value and also unpause, so the
        // game reaches the request.
        case kDebugRestart: world.roomChangeRequest = -200, d.paused = false; break;
        case kDebugStop: world.roomChangeRequest = -100, d.paused = false; break;
        case kDebugAdd: Ask(d, EDebugAsk::kAddWatch, "Provide an expression.", "Please type in the expression", ""); break;
        case kDebugChange:
            // With no valid selection, Change behaves as Add.
            if (d.selectedWatch >= d.watches.size()) return PerformDebugAction(c, d, kDebugAdd);
            Ask(d, EDebugAsk::kChangeWatch, "Provide an expression.", "Please type in the expression",
                d.watches[d.selectedWatch].expression);
            break;
        case kDebugDelete:
            // An out-of-range selection deletes nothing.
            if (d.selectedWatch < d.watches.size())
                d.watches.erase(d.watches.begin() + static_cast<std::ptrdiff_t>(d.selectedWatch));
            break;
        // Clearing the watches also resets the selection.
        case kDebugClear: d.watches.clear(), d.selectedWatch = 0; break;
        case kDebugLoad: LoadWatches(c, d); break;
        case kDebugSave: {
            std::string text;
            // One expression per CRLF line, the format LoadWatches reads back.
            for (const RDebugWatch& w : d.watches) text += w.expression + "\r\n";
            SaveDebugText(c, text);
            break;
        }
        // The prompt is prefilled with the last code that was executed.
        case kDebugExecute: Ask(d, EDebugAsk::kExecute, "Execute some code.", "Please type in the code", d.executeText); break;
        case kDebugSpeed: {
            const CRoom* room = CurrentRoom(world);
            // The prompt is prefilled with the current room speed, or left empty when there is no
            // room.
            Ask(d, EDebugAsk::kSpeed, "Changing Game Speed.", "Please provide the new speed",
                room ? std::to_string(room->speed) : "");
            break;
        }
        case kDebugShowGlobal: ShowInfo(c, d, d.globals); break;
        case kDebugShowInstances: ShowInfo(c, d, d.instances); break;
        case kDebugShowMessages: ShowInfo(c, d, d.messageInfo); break;
        case kDebugShowLocal:
            Ask(d, EDebugAsk::kLocal, "Showing Local Variables.", "Please provide the instance id or object name.", "");
            break;
        default: break;
    }
}

// The answer to the window's question, confirmed.
void AnswerDebugQuestion(RDialogsCalls& c, RDebug& d) {
    // The answer and kind are copied before the question is reset, because the reset clears them.
    const std::string answer = d.question.answer;
    const EDebugAsk kind = d.question.kind;
    d.question = {};
    switch (kind) {
        case EDebugAsk::kAddWatch:
            // An empty answer adds nothing, while Change accepts an empty expression.
            if (answer.empty()) return;
            d.watches.push_back({answer, ""});
            break;
        case EDebugAsk::kChangeWatch:
            if (d.selectedWatch < d.watches.size()) d.watches[d.selectedWatch].expression = answer;
            break;
        case EDebugAsk::kExecute:
            if (answer.empty()) return;
            // The text is kept to prefill the next prompt. Execute and Speed return without a
            // refresh.
            d.executeText = answer;
            d.note = ExecuteDebugCode(c, answer) ? "" : "COMPILE ERROR";
            return;
        case EDebugAsk::kSpeed: SetDebugSpeed(c, answer); return;
        case EDebugAsk::kLocal:
            // A refresh happens only when a window was opened, so the new view is filled at once.
            if (!ShowLocalVariables(d, answer)) return;
            break;
        default: return;
    }
    UpdateDebug(c, d);
}

// The action a key asks for with the modifiers held, or -1.
int32_t DebugActionOfKey(int32_t vk, bool ctrl, bool alt) {
    // Returns the first entry whose key code and both modifiers match exactly, so Ctrl+S picks
    // Save and Ctrl+Alt+S picks Step. Entries with key code 0 never match.
    for (size_t i = 0; i < std::size(kActions); ++i) {
        const RDebugAction& a = kActions[i];
        if (a.vk && a.vk == vk && a.ctrl == ctrl && a.alt == alt) return static_cast<int32_t>(i);
    }
    return -1;
}
