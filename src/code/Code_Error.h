// Run-time error reporting.
#pragma once

#include <string>

struct RGame;

// Records the error as error_last / error_occurred and reports it. A fatal error ends
// the game.
void RuntimeError(RGame& game, const std::string& message, bool fatal);
