// Files, the command line and the environment for game code.
#pragma once

struct RLibraryCalls;
struct RLanguage;

#include <string>
#include <vector>

#include "library/Included_Files.h"

// What the file functions work with: the program and its parameters, the temporary
// directory of the run and the secure mode.
struct RFiles {
    std::string programPath;               // parameter 0 as game code sees it
    std::vector<std::string> parameters;   // the game's own command-line arguments
    bool secureMode = false;
    RTempDirectory tempDir;
};

void RegisterFileFunctions(RLanguage& language, RLibraryCalls& calls);
