// Scripts at preparation.
#pragma once

#include <vector>

class CScript;
struct RLanguage;

// Compiles every script; at the first failure reports it, ending the game, and returns false.
bool CompileScripts(RLanguage& language, std::vector<CScript>& scripts);
