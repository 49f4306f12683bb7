// The particle functions and actions of game code.
#pragma once

struct RLanguage;
struct RParticleCalls;

void RegisterParticleFunctions(RLanguage& language, RParticleCalls& calls);
