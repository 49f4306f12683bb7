#include "dialogs/Debug_Main.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "code/Code_Error.h"
#include "code/Code_Exec.h"
#include "code/Code_Main.h"
#include "code/Instance_Class.h"
#include "code/Variable_Main.h"
#include "resources/Resource_Tables.h"
#include "run/Instance_Shape.h"
#include "run/Run_Context.h"

namespace {

const std::string kSeparator = std::string(32, '_') + "\r\n";

// A built-in variable read through its getter with a temporary instance (or `self`).
std::string Builtin(RDialogsCalls& c, CInstance* self, const char* name) {
    RLanguage& l = c.run.language;
    const int32_t id = l.variables.Find(name);
    RValue v;
    if (id >= 0) l.variables.Get(id, self, 0, v);
    return FormatDebugValue(v);
}

std::string Lines(RDialogsCalls& c, CInstance* self, std::initializer_list<const char*> names) {
    std::string out;
    for (const char* n : names) out += DebugVariableLine(n, Builtin(c, self, n));
    return out;
}

bool Whole(double x, double scale) { return std::fabs(x * scale - std::nearbyint(x * scale)) < 1e-12; }

}  // namespace

std::string FormatDebugValue(const RValue& value) {
    if (value.IsString()) return value.str.str();
    const double x = value.real;
    char text[96];
    if (std::fabs(x - std::nearbyint(x)) < 1e-12) {
        std::snprintf(text, sizeof text, "%lld", static_cast<long long>(std::nearbyint(x)));
        return text;
    }
    int places = 10;
    for (int k : {2, 4, 6, 8})
        if (Whole(x, std::pow(10.0, k))) {
            places = k;
            break;
        }
    std::snprintf(text, sizeof text, "%.*f", places, x);
    // At most 10 significant digits: further places are written as 0.
    std::string out = text;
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
    if (line.size() < 20) line.append(20 - line.size(), ' ');
    line += value;
    std::string out;
    for (char ch : line)
        if (ch != 0) out += ch;
    return out + "\r\n";
}

std::string GlobalVariablesText(RDialogsCalls& c) {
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
    for (int32_t i = 0; i < found->variables.Count(); ++i) {
        const RVariable& v = found->variables.At(i);
        out += DebugVariableLine(VariableName(c.run.language, v.id), FormatDebugValue(v.value));
    }
    return out;
}

std::string AllInstancesText(RDialogsCalls& c) {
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

void UpdateDebug(RDialogsCalls& c, RDebug& d) {
    if (!d.enabled) return;
    d.status[0] = std::to_string(c.run.world.fps) + " fps";
    d.status[1] = std::to_string(c.run.world.instances.size()) + " inst";
    for (RDebugWatch& w : d.watches) w.value = WatchValue(c, w.expression);
    if (d.showGlobals) d.globalsText = GlobalVariablesText(c);
    for (RDebugLocal& l : d.locals)
        if (l.visible) l.text = LocalVariablesText(c, l);
    if (d.showInstances) d.instancesText = AllInstancesText(c);
}

bool ShowLocalVariables(RDebug& d, const std::string& answer) {
    RDebugLocal* slot = nullptr;
    for (RDebugLocal& l : d.locals)
        if (!l.visible) {
            slot = &l;
            break;
        }
    if (!slot) {
        if (d.locals.size() >= kMaxLocalWindows) return false;
        slot = &d.locals.emplace_back();
    }
    char* end = nullptr;
    const long id = std::strtol(answer.c_str(), &end, 10);
    const bool number = !answer.empty() && end && *end == 0;
    slot->id = number ? static_cast<int32_t>(id) : -1;
    slot->name = number ? "##########" : answer;
    slot->caption = "Local Variables for " + answer;
    slot->visible = true;
    return true;
}

bool ExecuteDebugCode(RDialogsCalls& c, const std::string& text) {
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
    if (text.empty() || !end || *end != 0) return;
    if (CRoom* room = CurrentRoom(c.run.world)) room->speed = static_cast<int32_t>(speed);
}
