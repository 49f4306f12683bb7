// The built-in variable registry: variables whose values live in the engine.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct RGame;
struct RValue;
class CInstance;

using TVariableGetter = bool (*)(RGame& game, CInstance* instance, int32_t flatIndex, RValue& result);
using TVariableSetter = bool (*)(RGame& game, CInstance* instance, int32_t flatIndex, const RValue& value);

constexpr int32_t kMaxBuiltinVariables = 500;

struct RVariableEntry {
    std::string name;
    TVariableGetter getter = nullptr;
    TVariableSetter setter = nullptr;
    bool writable = false;
};

// False (after the message box text on standard error) when the registry is full.
bool RegisterVariable(const char* name, TVariableGetter getter, TVariableSetter setter, bool writable);
int32_t FindVariable(std::string_view name);
const RVariableEntry& VariableEntry(int32_t id);
int32_t BuiltinVariableCount();

// The variables of the language itself: arguments, errors, identity of the game, ...
void RegisterLanguageVariables();
