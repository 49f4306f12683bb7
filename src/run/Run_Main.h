// The game loop.
#pragma once

struct RGame;

// Runs the game until it ends.
void MainLoop(RGame& game);
