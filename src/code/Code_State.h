// The language's own state for one game: variable names, the globals, the arguments of the
// running script, the game's constants, the event whose code runs and the error record.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "code/Variable_Class.h"

class IErrorWindow;

struct RLanguage {
    // Variable names, globals, arguments, the game's constants
    std::vector<std::string> variableNames;
    std::unordered_map<std::string, int32_t> variableIds;
    CVariableList globals;
    std::vector<bool> globalFlags;
    std::array<RValue, 16> arguments;
    int32_t argumentsInUse = 0;  // arguments from here on are the real 0
    void WriteArgument(int32_t i, const RValue& v) {
        arguments[i] = v;
        if (i >= argumentsInUse) argumentsInUse = i + 1;
    }
    bool argumentRelative = false;
    std::vector<std::string> gameConstantNames;
    std::vector<RValue> gameConstantValues;
    std::unordered_map<std::string, int32_t> gameConstantIndex;  // the newest definition of each name
    int32_t callDepth = 0;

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
    bool logUntouched = true;
    IErrorWindow* errorWindow = nullptr;  // none: the headless form
};
