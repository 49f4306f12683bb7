// Saved games: the counters, the globals and every run-time room with its instances and
// tiles, written as one flat stream.
#pragma once

#include <string>

struct RRun;
struct RLanguage;

// game_save: reports a failure as a non-fatal error.
void SaveGame(RRun& run, const std::string& fileName);
// The load itself. The file is read and checked completely before anything is replaced,
// so a file that is not a saved game, is another game's, or is cut short leaves the
// running game as it was (after a non-fatal error). A missing file does nothing.
void LoadSavedGame(RRun& run, const std::string& fileName);
// game_load: the load happens between steps (request -300).
void RequestLoad(RRun& run, const std::string& fileName);
// The file of the F5 and F6 keys.
std::string QuickSaveName(const RRun& run);

void RegisterSaveFunctions(RLanguage& language, RRun& run);
