// The game loop: game start and end, rooms started and ended, the order of one step, the
// room change request and the wait between steps.
#pragma once

#include <cstdint>

struct RRun;
struct RLanguage;

constexpr int32_t kRequestNone = -1;
constexpr int32_t kRequestEnd = -100;
constexpr int32_t kRequestRestart = -200;
constexpr int32_t kRequestLoad = -300;
constexpr int32_t kRequestFatalEnd = -400;

// Builds the dispatch lists, clears the globals, reseeds, runs the library initialisation
// code and starts the first room.
void GameStart(RRun& run);
// Ends the current room as a game end and frees its instances.
void GameEnd(RRun& run);
bool RunLibraryInitCode(RRun& run);
void StartRoom(RRun& run, int32_t index, bool gameStart);
void EndRoom(RRun& run, bool gameEnd);
// One step, in its fixed order.
void Step(RRun& run);
// Runs the game until it ends.
void MainLoop(RRun& run);
// Waits that many milliseconds (also when the steps run back to back) while the window
// system keeps painting and moving the window; the input stays queued for the game.
void SleepShowingWindow(int64_t milliseconds);

// lives and health: a fall from above 0 to 0 or below performs "No More Lives" or
// "No More Health" for every instance.
void SetLives(RRun& run, int32_t lives);
void SetHealth(RRun& run, double health);

void RegisterRunFunctions(RLanguage& language, RRun& run);
