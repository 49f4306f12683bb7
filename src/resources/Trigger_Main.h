// Triggers at preparation.
#pragma once

struct RGame;

// Compiles every trigger's condition; at the first failure reports it, ending the game,
// and returns false.
bool PrepareTriggers(RGame& game);
