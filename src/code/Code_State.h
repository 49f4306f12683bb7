// The language's own state for one game: its built-in function and variable tables,
// variable names, the globals, the arguments of the running script, the game's constants,
// the event whose code runs, the error record, and what it sees of the game it runs in.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "code/Code_Frames.h"
#include "code/Code_Function.h"
#include "code/Variable_BuiltIn.h"
#include "code/Variable_Class.h"
#include "data/Slot_List.h"

class CInstance;
class CScript;
class IErrorHost;
class IErrorWindow;
class IExtensionFunctions;

// The kinds of resources, in their stored order; game code names them as constants.
enum EResourceKind { kSounds, kSprites, kBackgrounds, kPaths, kScripts, kFonts, kTimeLines, kObjects, kRooms, kResourceKinds };
// The names of the resources of a kind, and of every kind; empty names for empty slots,
// which cost a pointer each.
using RNameList = TSlotList<std::string>;
using RResourceNames = std::array<RNameList, kResourceKinds>;

enum EInterrupt : int32_t { kInterruptPoll = 1, kInterruptStop = 2 };

struct RLanguage {
    RLanguage();
    RLanguage(const RLanguage&) = delete;
    RLanguage& operator=(const RLanguage&) = delete;

    CFunctionTable functions;
    CVariableTable variables;
    std::unordered_map<std::string_view, double> builtinConstants;

    // From the game settings
    bool uninitialisedAsZero = false;  // reading a variable never set gives the real 0
    bool showErrors = true, logErrors = false, abortOnError = false;

    // Variable names, globals, arguments, the game's constants
    std::vector<std::string> variableNames;
    std::unordered_map<std::string, int32_t> variableIds;
    CVariableList globals;
    std::vector<bool> globalFlags;
    RArguments arguments;      // of the running code
    CLocalsStack localsStack;  // the locals of running code
    bool argumentRelative = false;
    std::vector<std::string> gameConstantNames;
    std::vector<RValue> gameConstantValues;
    std::unordered_map<std::string, int32_t> gameConstantIndex;  // the newest definition of each name
    int32_t callDepth = 0;
    // The ids of the built-in variables argument0 to argument15, read by the executor directly
    std::array<int32_t, 16> argumentVariables;
    // How much stack the running thread has left; none: unlimited
    size_t (*stackRemaining)() = nullptr;

    // The last two positions an instance id was found at in the active list
    int32_t found1 = 0, found2 = 0;

    // The event whose actions are running
    int32_t eventType = 0, eventNumber = 0, eventObject = 0, eventAction = 0;

    // Errors
    bool errorRecorded = false;
    std::string recordedMessage;
    std::string errorLast;
    bool errorOccurred = false;
    bool aborting = false;
    int64_t errorsReported = 0;  // run-time errors reported so far (shown, logged or ignored)
    int64_t maxErrors = 0;       // this many run-time errors end the run as a fatal one does; 0: no limit

    // Set from outside the running code (a signal handler, a watchdog thread) and looked at
    // where a loop jumps back or code is called: poll the window for its close button, or
    // stop. A stop unwinds the running code and runs no more events until the run ends.
    std::atomic<int32_t> interrupt{0};
    bool stopping = false;

    IErrorWindow* errorWindow = nullptr;  // none: no window is shown
    IErrorHost* host = nullptr;           // none: no log and no end of a run
    IExtensionFunctions* extensions = nullptr;  // none: no extension packages

    // What the language sees of the game it runs in, set by the game: the names of its
    // resources and triggers, its scripts, and its active instances in creation order and
    // by object (with descendants). Empty until set.
    const RResourceNames* resourceNames;
    const std::vector<std::string>* triggerNames;
    const std::vector<std::string>* triggerConstantNames;
    const std::vector<CScript>* scripts;
    const std::vector<CInstance*>* instances;
    const std::vector<std::vector<CInstance*>>* instancesByObject;
};

// Whether a user variable was declared with globalvar: names without a prefix then mean the
// global. Asked on every such access, so it stays inline.
inline bool IsGlobal(const RLanguage& language, int32_t id) {
    if (id < kFirstUserVariable) return false;
    const size_t i = static_cast<size_t>(id - kFirstUserVariable);
    return i < language.globalFlags.size() && language.globalFlags[i];
}
