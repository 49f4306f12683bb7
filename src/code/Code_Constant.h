// Constants: the built-in ones, the game's own, and resource names as constants.
#pragma once

#include <string>
#include <string_view>

#include "code/Variable_Class.h"

struct RGame;

// Resource and trigger names first, then the game's constants from the newest back, then
// the built-in constants.
bool FindConstant(const RGame& game, std::string_view name, RValue& out);
// Appends one of the game's constants.
void AddGameConstant(RGame& game, const std::string& name, const RValue& value);
