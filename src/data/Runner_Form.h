// Start-up: the game settings, loading the game data from a game file, preparing the
// game, running it and cleaning up.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "resources/Game_Settings.h"

class CStream;
struct RGame;


// The magic number at the start of the game data and the first place it is looked for.
constexpr int32_t kGameMagic = 1234321;
constexpr int64_t kFirstDataPosition = 1896448;
constexpr int64_t kDataPositionStep = 10000;

// Finds the start of the game data in a file's bytes: the first candidate position holding
// the magic. -1 when the candidates pass the end; a candidate too close to the end to hold
// an int raises EStreamError.
int64_t FindGameData(CStream& file);
// Whether a file carries game data, looked up without reading it whole (the runner's
// question about its own executable).
bool FileHasGameData(const std::string& path);

// Loads the game file at `path`. False after the failure was shown; EStreamError for
// damaged data.
bool LoadGameData(RGame& game, const std::string& path);
bool ReadHeaderAndSettings(RGame& game, CStream& file);
bool LoadResources(RGame& game, CStream& file);

// LoadGameData with damaged data reported as corrupted: the load step of RunGame.
bool LoadGame(RGame& game, const std::string& path);
bool PrepareGame(RGame& game);
bool SetDisplayMode(RGame& game);
void SetPriority(const RGame& game);
// Load, prepare, run; true when the game ran and ended normally.
bool RunGame(RGame& game, const std::string& path);
void Cleanup(RGame& game);
