// The resource functions of game code: inspecting, adding, replacing and deleting the
// game's sprites, backgrounds, fonts, paths, scripts, time lines, objects and rooms while
// it runs.
#pragma once

struct RRun;
struct RLanguage;

#include <cstdint>

struct TBitmap32;

void RegisterResourceFunctions(RLanguage& language, RRun& run);

// The picture of `background_create_gradient`: w × h (each at least 1) opaque pixels of
// col1 with the shapes of the kind drawn over them from col1 to col2 (red in the low byte).
// Kinds outside 0 to 11 leave the plain col1.
TBitmap32 GradientImage(int32_t w, int32_t h, int32_t col1, int32_t col2, int32_t kind);
