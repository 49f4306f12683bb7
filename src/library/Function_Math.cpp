#include "library/Function_Math.h"

#include "platform/Platform_System.h"

static inline void Step(RRandom& r) { r.seed = r.seed * 134775813u + 1u; }

double RandomReal(RRandom& r) {
    Step(r);
    return r.seed * (1.0 / 4294967296.0);
}

uint32_t RandomBelow(RRandom& r, int32_t n) {
    Step(r);
    return static_cast<uint32_t>((uint64_t(static_cast<uint32_t>(n)) * r.seed) >> 32);
}

void Reseed(RRandom& r) { r.seed = static_cast<uint32_t>(Platform::PerformanceCounter()); }
