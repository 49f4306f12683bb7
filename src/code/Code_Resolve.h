// Resolving, the second step of compiling: names become constants, variable ids and function ids.
#pragma once

#include <cstdint>
#include <vector>

#include "code/Code_Lexer.h"
#include "code/Variable_Class.h"

struct RLanguage;
class CCode;

enum : int32_t { kTok2Value = 5, kTok2Function = 6, kTok2Variable = 7 };

struct RToken2 {
    int32_t kind = kTokEnd;
    int32_t id = 0;
    RValue value;
    int32_t position = 0;
};

// Scripts by name, then extension functions, then built-in functions: a function id, or -1.
int32_t FindFunction(const RLanguage& language, std::string_view name);
// The number of arguments a function takes, -1 for any.
int32_t FunctionArgumentCount(const RLanguage& language, int32_t functionId);
bool ResolveNames(RLanguage& language, const CCode& code, const std::vector<RToken1>& in, std::vector<RToken2>& out);
