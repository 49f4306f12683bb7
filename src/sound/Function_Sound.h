// The sound functions of game code: playing, volumes, pan, effects, 3D, the CD and media
// commands, the sound functions of the resource library and the sound and CD actions.
#pragma once

struct RFiles;
struct RLanguage;
struct RRandom;
struct RResources;
struct RSound;

// What the sound functions work with beside the sound state.
struct RSoundCalls {
    RLanguage& language;
    RResources& resources;
    RSound& sound;
    RFiles& files;
    RRandom& random;
};

// Start-up's step: the sound system started, master volume 1, preloaded sounds prepared.
bool PrepareSounds(RSoundCalls& calls);

void RegisterSoundFunctions(RLanguage& language, RSoundCalls& calls);
