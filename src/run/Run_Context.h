// What a running game works with: its own world and the parts below it. The run's
// functions, and its functions of game code, take this.
#pragma once

#include "code/Code_State.h"
#include "graphics/Graphics_Device.h"
#include "library/Function_File.h"
#include "library/Extension_Main.h"
#include "library/Function_Math.h"
#include "library/Multiplayer_Main.h"
#include "library/Particle_Main.h"
#include "resources/Resource_Tables.h"
#include "run/Run_World.h"
#include "sound/Sound_Main.h"

struct RRun {
    RLanguage& language;
    RResources& resources;
    RGraphics& graphics;
    RRandom& random;
    RFiles& files;
    RSound& sound;
    RWorld& world;
    RParticles& particles;
    RExtensions& extensions;
    Multiplayer::RMultiplayer& multiplayer;  // answered every step, so other players are never kept waiting
};
