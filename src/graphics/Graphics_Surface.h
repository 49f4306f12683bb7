// Surfaces: off-screen pictures that game code draws into and then draws, saves, copies
// or reads from.
#pragma once

struct RGame;

// The surface table and the render target.
struct RSurfaceState {};

void RegisterSurfaceFunctions();
