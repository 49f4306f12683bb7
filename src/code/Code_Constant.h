// Constants: the built-in ones, the game's own, and resource names as constants.
#pragma once

#include <string>
#include <string_view>

#include "code/Variable_Class.h"

struct RLanguage;

// Resource and trigger names first, then the game's constants from the newest back, then
// the built-in constants.
bool FindConstant(const RLanguage& language, std::string_view name, RValue& out);
// Appends one of the game's constants.
void AddGameConstant(RLanguage& language, const std::string& name, const RValue& value);
