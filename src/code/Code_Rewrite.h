// Rewriting, the last step of compiling: local variables, fixed designators and constant folding.
#pragma once

#include "code/Code_Main.h"

bool RewriteTree(RLanguage& language, const CCode& code, RToken& root);
