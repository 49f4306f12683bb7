// The built-in function table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

struct RGame;
struct RValue;
class CInstance;

// A built-in function: `args` holds 16 values, the first `argc` of them given; `result`
// starts as the real 0. Problems are reported as run-time errors, never by failing.
using TFunctionHandler = void (*)(RGame& game, CInstance* self, CInstance* other, int32_t argc, RValue& result,
                                  RValue* args);

constexpr int32_t kMaxArguments = 16;
constexpr int32_t kAnyArguments = -1;
constexpr int32_t kScriptFunctionBase = 100000;
constexpr int32_t kExtensionFunctionBase = 500000;

struct RFunctionEntry {
    std::string name;
    TFunctionHandler handler = nullptr;
    int32_t argumentCount = 0;
};

void RegisterFunction(const char* name, TFunctionHandler handler, int32_t argumentCount);

// One line of a module's table of built-in functions.
struct RFunctionDefinition {
    const char* name;
    TFunctionHandler handler;
    int32_t argumentCount;
};
template <size_t N>
void RegisterFunctions(const RFunctionDefinition (&table)[N]) {
    for (const RFunctionDefinition& f : table) RegisterFunction(f.name, f.handler, f.argumentCount);
}
// The first built-in function with the name, or -1.
int32_t FindBuiltinFunction(std::string_view name);
const RFunctionEntry& FunctionEntry(int32_t id);
int32_t FunctionCount();

// Fills every registry once: functions, variables and constants of all modules.
void RegisterBuiltins();
