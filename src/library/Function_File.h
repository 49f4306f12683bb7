// Files, the command line and the environment for game code.
#pragma once

#include <string>
#include <vector>

#include "data/DataNew_Main.h"

// What the file functions work with: the program and its parameters, the temporary
// directory of the run and the secure mode.
struct RFiles {
    std::string programPath;               // parameter 0 as game code sees it
    std::vector<std::string> parameters;   // the game's own command-line arguments
    bool secureMode = false;
    RTempDirectory tempDir;
};

void RegisterFileFunctions();
