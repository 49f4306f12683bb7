// The game's constants, defined at preparation.
#pragma once

#include <string>

struct RGame;

// Defines one constant from its value text; false after showing why not.
bool DefineConstant(RGame& game, const std::string& name, const std::string& valueText);
// Defines the constants of the game data in order; stops at the first failure.
bool DefineGameConstants(RGame& game);
