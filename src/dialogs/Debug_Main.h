// What the debug window shows and does: watches evaluated after every step, the texts of
// the information windows (the main and global variables, one instance's variables, all
// instances, the messages), the status line and the run controls.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dialogs/Dialog_State.h"
#include "platform/Platform_Gui.h"

struct RValue;

struct RDebugWatch {
    std::string expression, value;
};
// A window of one instance's variables: by id, or by object name (id -1).
struct RDebugLocal {
    int32_t id = -1;
    std::string name = "##########";
    std::string caption, text;
    bool visible = false;
};

constexpr size_t kMaxLocalWindows = 100;

struct RDebug {
    bool enabled = false;  // debug mode, or --debug
    std::vector<RDebugWatch> watches;
    std::vector<std::string> messages;
    std::string executeText;  // offered again the next time
    bool showGlobals = false, showInstances = false, showMessages = false;
    std::string globalsText, instancesText;
    std::vector<RDebugLocal> locals;
    std::string status[3];
    // The window beside the game (with a display only), its run state and its input boxes.
    std::unique_ptr<Platform::CGuiTool> window;
    bool paused = false, stepOnce = false;
    std::string newWatch, localAnswer, speedText, executeResult;
};

// After every step in debug mode with a display: the window is updated and drawn; while
// the game is paused, it waits here for Run, Step, Restart or Stop.
void DebugWindowStep(RDialogsCalls& c, RDebug& d);

// A value as the debug window writes it: strings as they are, whole reals as integers,
// others with 2, 4, 6 or 8 decimals (the first that is exact), else 10, with at most 10
// significant digits.
std::string FormatDebugValue(const RValue& value);
// "name:" padded to 20 bytes, the value, CR LF; zero bytes left out.
std::string DebugVariableLine(const std::string& name, const std::string& value);

std::string GlobalVariablesText(RDialogsCalls& c);
std::string LocalVariablesText(RDialogsCalls& c, const RDebugLocal& local);
std::string AllInstancesText(RDialogsCalls& c);
// The value of a watch expression: its value text, "COMPILE ERROR" or "ERROR".
std::string WatchValue(RDialogsCalls& c, const std::string& expression);
// Evaluates the watches and refreshes the texts of the visible windows and the status.
void UpdateDebug(RDialogsCalls& c, RDebug& d);
// Opens (or finds) a window of local variables for an answer: an id or an object name;
// false when 100 are open already.
bool ShowLocalVariables(RDebug& d, const std::string& answer);
// Runs a piece of code with a temporary instance; false when it does not compile.
bool ExecuteDebugCode(RDialogsCalls& c, const std::string& text);
// Changes the current room's speed to a decimal integer; other text changes nothing.
void SetDebugSpeed(RDialogsCalls& c, const std::string& text);
