// The game loop.
#pragma once

struct RGame;

// Clears the globals, reseeds the random generator and runs the library initialisation
// code; then starts the first room.
void GameStart(RGame& game);
bool RunLibraryInitCode(RGame& game);
// Runs the game until it ends.
void MainLoop(RGame& game);
