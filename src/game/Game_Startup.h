// Start-up: the game settings, loading the game data from a game file, preparing the
// game, running it and cleaning up.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "data/Game_Container.h"
#include "resources/Game_Settings.h"

class CStream;
struct RGame;



// Loads the game file at `path`. False after the failure was shown; EStreamError for
// damaged data.
bool LoadGameData(RGame& game, const std::string& path);
bool ReadHeaderAndSettings(RGame& game, CStream& file);
bool LoadResources(RGame& game, CStream& file);

// LoadGameData with damaged data reported as corrupted: the load step of RunGame.
bool LoadGame(RGame& game, const std::string& path);
bool PrepareGame(RGame& game);
// Of the preparation, only what compiles the game's code (its packages, constants,
// triggers, scripts, time lines and objects), each part up to its first failure, shown.
bool CompileGame(RGame& game);
bool SetDisplayMode(RGame& game);
void SetPriority(const RGame& game);
// Load, prepare, run; true when the game ran and ended normally.
bool RunGame(RGame& game, const std::string& path);
// Prepare and run a game LoadGame has loaded.
bool RunLoadedGame(RGame& game);
void Cleanup(RGame& game);
