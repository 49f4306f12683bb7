// The one list of the built-in function and variable modules of a game.
#pragma once

struct RGame;

// Fills the game's function and variable tables, the language's own first.
void RegisterBuiltins(RGame& game);
