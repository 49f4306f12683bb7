// The 3D functions of game code.
#pragma once

struct RLanguage;
struct RGraphicsCalls;

void Register3DFunctions(RLanguage& language, RGraphicsCalls& calls);
