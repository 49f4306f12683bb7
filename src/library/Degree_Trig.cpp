#include "library/Degree_Trig.h"

namespace DegreeTrig {

// Built for the baseline processor and for one with 256-bit vectors, chosen at start-up;
// both do the same operations on each element (nothing fused), so the results agree.
[[gnu::target_clones("avx2", "default")]] void SinCosMany(const double* __restrict degrees, double* __restrict s,
                                                          double* __restrict c, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        const double d = degrees[i];
        SinCosReduced(std::fabs(d) < 1e15 ? d : 0, s[i], c[i]);
    }
    for (size_t i = 0; i < n; ++i)
        if (!(std::fabs(degrees[i]) < 1e15)) SinCos(degrees[i], s[i], c[i]);
}

[[gnu::target_clones("avx2", "default")]] void Atan2Many(const double* __restrict y, const double* __restrict x,
                                                         double* __restrict out, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        const bool usual = Usual(y[i], x[i]);
        out[i] = Atan2Reduced(usual ? y[i] : 0, usual ? x[i] : 1);
    }
    for (size_t i = 0; i < n; ++i)
        if (!Usual(y[i], x[i])) out[i] = Atan2(y[i], x[i]);
}

}  // namespace DegreeTrig
