// The parser, the third step of compiling: from resolved tokens to the code tree.
#pragma once

#include <vector>

#include "code/Code_Main.h"
#include "code/Code_Resolve.h"

bool ParseProgram(RLanguage& language, const CCode& code, const std::vector<RToken2>& tokens, RToken& root);
bool ParseExpression(RLanguage& language, const CCode& code, const std::vector<RToken2>& tokens, RToken& root);
