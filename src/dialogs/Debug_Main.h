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

// An information window: its caption and text, in a window of its own while it shows.
// Closing it only hides it; its text is refreshed while it shows.
struct RDebugInfo {
    std::string caption, text;
    bool visible = false;
    std::unique_ptr<Platform::CGuiTool> window;
};

// A window of one instance's variables: by id, or by object name (id -1).
struct RDebugLocal {
    int32_t id = -1;
    std::string name = "##########";
    RDebugInfo info;
};

constexpr size_t kMaxLocalWindows = 100;

// What the window asks with a small box of its own: a caption, a prompt and the answer.
enum class EDebugAsk { kNone, kAddWatch, kChangeWatch, kExecute, kSpeed, kLocal };
struct RDebugQuestion {
    EDebugAsk kind = EDebugAsk::kNone;
    std::string caption, prompt, answer;
    bool focus = false;  // the answer box takes the keys at its first frame
};

struct RDebug {
    bool enabled = false;  // debug mode, or --debug
    std::vector<RDebugWatch> watches;
    std::vector<std::string> messages;
    std::string executeText;  // offered again the next time
    RDebugInfo globals{"Global Variables", {}, false, {}}, instances{"All Instances", {}, false, {}},
        messageInfo{"Messages", {}, false, {}};
    std::vector<RDebugLocal> locals;
    std::string status[3];
    // The window beside the game (with a display only), its run state, the selected row of
    // the watches (watches.size(): the empty last row) and the question it asks.
    std::unique_ptr<Platform::CGuiTool> window;
    bool paused = false, stepOnce = false;
    size_t selectedWatch = 0;
    RDebugQuestion question;
    std::string note;  // a line under the watches: a failed compile, a print that failed
};

// The actions of the window, as its menus, tool bar and keys reach them.
enum EDebugAction : int32_t {
    kDebugRun, kDebugPause, kDebugStep, kDebugRestart, kDebugStop,
    kDebugAdd, kDebugChange, kDebugDelete, kDebugClear, kDebugLoad, kDebugSave,
    kDebugExecute, kDebugSpeed, kDebugShowGlobal, kDebugShowLocal, kDebugShowInstances, kDebugShowMessages,
};
struct RDebugAction {
    const char* caption;
    const char* hint;
    const char* shortcut;  // as the menu shows it
    int32_t vk;            // its key, with Control and Alt as given; 0 none
    bool ctrl, alt;
};
const RDebugAction& DebugAction(int32_t action);
// Whether an action can be done now: the run controls as the game runs and is paused.
bool DebugActionEnabled(RDialogsCalls& c, const RDebug& d, int32_t action);
// Does an action (nothing when it is not enabled); the ones that need a text ask `question`.
void PerformDebugAction(RDialogsCalls& c, RDebug& d, int32_t action);
// The question's answer, confirmed.
void AnswerDebugQuestion(RDialogsCalls& c, RDebug& d);
// The action a key asks for with Control and Alt as held, or -1.
int32_t DebugActionOfKey(int32_t vk, bool ctrl, bool alt);
// A text into a file chosen with the save dialog ("txt" added to a name without an extension).
void SaveDebugText(RDialogsCalls& c, const std::string& text);
// Prints a text with the system's print command (`lp`, of CUPS) as the job "Debug
// Information"; false with the reason when there is no such command or it fails.
bool PrintDebugText(RDialogsCalls& c, const std::string& text, std::string& error);

// After every step in debug mode with a display: the window is updated and drawn; while
// the game is paused, it waits here for Run, Step, Restart or Stop.
void DebugWindowStep(RDialogsCalls& c, RDebug& d);
// Between steps: the windows of the debugger take their input and redraw.
void DebugWindowRefresh(RDialogsCalls& c, RDebug& d);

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
// The text of the Messages window: each message and an empty line after it.
std::string MessagesText(const std::vector<std::string>& messages);
// "mouse id: " and the last instance (in creation order) whose precise shape holds the
// mouse, nothing after the colon and space when none does.
std::string MouseIdText(RDialogsCalls& c);
// Evaluates the watches and refreshes the texts of the visible windows and the status.
void UpdateDebug(RDialogsCalls& c, RDebug& d);
// Opens (or finds) a window of local variables for an answer: an id or an object name;
// false when 100 are open already.
bool ShowLocalVariables(RDebug& d, const std::string& answer);
// Runs a piece of code with a temporary instance; false when it does not compile.
bool ExecuteDebugCode(RDialogsCalls& c, const std::string& text);
// Changes the current room's speed to a decimal integer; other text changes nothing.
void SetDebugSpeed(RDialogsCalls& c, const std::string& text);
