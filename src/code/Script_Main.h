// Scripts at preparation.
#pragma once

struct RGame;

// Compiles every script; at the first failure reports it, ending the game, and returns false.
bool CompileScripts(RGame& game);
