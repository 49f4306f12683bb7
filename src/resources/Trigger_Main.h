// Triggers at preparation.
#pragma once

struct RLanguage;
struct RResources;

// Compiles every trigger's condition; at the first failure reports it, ending the game,
// and returns false.
bool PrepareTriggers(RLanguage& language, RResources& resources);
