// Mathematics, the game's random generator, number and text conversion and the string
// functions of game code.
#pragma once

struct RLibraryCalls;
struct RLanguage;

#include <cstdint>
#include <string>
#include <string_view>

// The game's random generator: one 32-bit linear congruential generator for the whole run.
struct RRandom {
    uint32_t seed = 0;
};

// Steps the seed; a real in [0, 1).
double RandomReal(RRandom& r);
// Steps the seed; floor(n * seed / 2^32), an integer from 0 to n-1 (0 for n = 0).
uint32_t RandomBelow(RRandom& r, int32_t n);
// Seeds from the high-resolution counter.
void Reseed(RRandom& r);


void RegisterMathFunctions(RLanguage& language, RLibraryCalls& calls);
