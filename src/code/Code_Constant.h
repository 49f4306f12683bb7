// Constants: the built-in ones, the game's own, and resource names as constants.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "code/Variable_Class.h"

struct RLanguage;

// One built-in constant: its name (a literal that lives as long as the program) and value.
struct RBuiltinConstant {
    const char* name;
    double value;
};

// Resource and trigger names first, then the game's constants from the newest back, then
// the built-in constants.
bool FindConstant(const RLanguage& language, std::string_view name, RValue& out);
// Gives the language built-in constants; of two with one name the later wins.
void RegisterConstants(RLanguage& language, const RBuiltinConstant* constants, size_t count);
// Appends one of the game's constants.
void AddGameConstant(RLanguage& language, const std::string& name, const RValue& value);
