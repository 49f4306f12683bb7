// The multiplayer functions of game code: connections, sessions, players,
// messages and shared data, all named mplay_.
#pragma once

struct RLanguage;
struct RResources;
namespace Multiplayer {
struct RMultiplayer;
}

// What the multiplayer functions work with: the game's identity (its id and application
// identifier) and the multiplayer state.
struct RMultiplayerCalls {
    RLanguage& language;
    RResources& resources;
    Multiplayer::RMultiplayer& multiplayer;
};

void RegisterMultiplayerFunctions(RLanguage& language, RMultiplayerCalls& calls);
