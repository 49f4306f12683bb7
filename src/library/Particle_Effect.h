// The ready-made effects: twelve kinds in three sizes, drawn by two particle systems of
// their own, one below everything (depth 100000) and one above (depth -100000).
#pragma once

#include <cstdint>

#include "library/Particle_Main.h"

// An effect of a kind (0 to 11; others make nothing) at a point, small (0), medium or
// large (2), in a colour, in the system above or below.
void CreateEffect(RParticleCalls& c, bool above, int32_t kind, double x, double y, int32_t size, int32_t color);
// Removes the particles of both effect systems (the systems and types stay).
void ClearEffects(RParticles& p);
