// Compile phase 3: the parser, from resolved tokens to the code tree.
#pragma once

#include <vector>

#include "code/Code_Main.h"
#include "code/Code_Phase2.h"

bool ParseProgram(RLanguage& language, const CCode& code, const std::vector<RToken2>& tokens, RToken& root);
bool ParseExpression(RLanguage& language, const CCode& code, const std::vector<RToken2>& tokens, RToken& root);
