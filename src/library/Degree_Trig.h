// Sine, cosine and arc tangent of angles in degrees, for loops over many particles. They
// are inline and free of branches and calls, so that a loop keeps its pipeline full or runs
// on vectors (the array forms); the angle is reduced exactly in degrees (a multiple of 90
// comes out exact: no drift of a straight motion); and they use only additions,
// multiplications and divisions, so that they give the same bits on every machine (the
// build turns off fused multiply-add). Within 2 units in the last place of the exact value
// for the sine and cosine, 3 for the arc tangent.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>

namespace DegreeTrig {

constexpr double kRadiansPerDegree = 0.017453292519943295;
constexpr double kDegreesPerRadian = 57.29577951308232;
// Adding and taking away this rounds a double below 2^51 to the nearest whole number.
constexpr double kRounder = 6755399441055744.0;  // 1.5 * 2^52

// sin and cos of x in radians, |x| at most a little over pi/4: the Taylor series, whose
// first terms left out are far below the last place there.
inline void SinCosKernel(double x, double& s, double& c) {
    const double z = x * x;
    s = x + x * z *
                (-1.0 / 6 +
                 z * (1.0 / 120 +
                      z * (-1.0 / 5040 +
                           z * (1.0 / 362880 +
                                z * (-1.0 / 39916800 +
                                     z * (1.0 / 6227020800 + z * (-1.0 / 1307674368000 + z * (1.0 / 355687428096000))))))));
    c = 1 + z * (-0.5 + z * (1.0 / 24 +
                             z * (-1.0 / 720 +
                                  z * (1.0 / 40320 +
                                       z * (-1.0 / 3628800 +
                                            z * (1.0 / 479001600 +
                                                 z * (-1.0 / 87178291200 + z * (1.0 / 20922789888000))))))));
}

// sin and cos of an angle in degrees below 1e15 in size, without a branch.
[[gnu::always_inline]] inline void SinCosReduced(double degrees, double& s, double& c) {
    const double q = (degrees * (1.0 / 90) + kRounder) - kRounder;
    const double r = degrees - q * 90;  // exact: within 45 of a multiple of 90
    double sr, cr;
    SinCosKernel(r * kRadiansPerDegree, sr, cr);
    // The quadrant as q - 4 round(q / 4), from -2 to 2: -1 is the fourth, -2 and 2 the third.
    const double m = q - 4 * ((q * 0.25 + kRounder) - kRounder);
    // Odd quadrants swap the two; the sine is negative in the third and fourth (m -2, -1, 2),
    // the cosine in the second and third (m -2, 1, 2). One comparison each, so that a loop
    // of these can run on vectors.
    const bool odd = m * m == 1;
    const double a = odd ? cr : sr, b = odd ? sr : cr;
    s = (m - 0.5) * (m - 0.5) > 1 ? -a : a;
    c = (m + 0.5) * (m + 0.5) > 1 ? -b : b;
}

// sin and cos of an angle in degrees.
inline void SinCos(double degrees, double& s, double& c) {
    if (std::fabs(degrees) < 1e15) return SinCosReduced(degrees, s, c);
    s = std::sin(degrees * kRadiansPerDegree), c = std::cos(degrees * kRadiansPerDegree);  // the library's reduction
}

// atan(k / 8) in degrees, k = 0 to 8, as the nearest double and what it leaves out.
constexpr double kAtanEighths[9][2] = {{0.0, 0.0},
                                       {7.125016348901798, -1.2948639595014213e-16},
                                       {14.036243467926479, -1.178545638282857e-16},
                                       {20.556045219583464, 7.735753643362621e-16},
                                       {26.56505117707799, -6.673432494950659e-16},
                                       {32.005383208083494, 1.8761647814886433e-15},
                                       {36.86989764584402, 1.3346864989901319e-15},
                                       {41.18592516570965, -2.0942594695766676e-15},
                                       {45.0, 0.0}};

// atan2(y, x) in degrees for a vector whose larger coordinate is finite and not zero,
// without a branch.
[[gnu::always_inline]] inline double Atan2Reduced(double y, double x) {
    const double ax = std::fabs(x), ay = std::fabs(y);
    const bool steep = ay > ax;
    const double num = steep ? ax : ay, den = steep ? ay : ax;
    // t in [0, 1] is the tangent; taken to within 1/16 of the nearest eighth k/8, the rest
    // of the angle, atan(v), has |v| <= 1/16 and a short series.
    const double t = num / den;
    const double k = (t * 8 + kRounder) - kRounder;
    const double e = k * 0.125;
    const double v = (t - e) / (1 + t * e);
    const double z = v * v;
    const double rest =
        v + v * z * (-1.0 / 3 + z * (1.0 / 5 + z * (-1.0 / 7 + z * (1.0 / 9 + z * (-1.0 / 11 + z * (1.0 / 13))))));
    double hi = 0, lo = 0;  // atan(k / 8), picked without an indexed load
#define KELVRA_EIGHTH(j) hi = k == j ? kAtanEighths[j][0] : hi, lo = k == j ? kAtanEighths[j][1] : lo
    KELVRA_EIGHTH(1), KELVRA_EIGHTH(2), KELVRA_EIGHTH(3), KELVRA_EIGHTH(4);
    KELVRA_EIGHTH(5), KELVRA_EIGHTH(6), KELVRA_EIGHTH(7), KELVRA_EIGHTH(8);
#undef KELVRA_EIGHTH
    const double a = hi + (rest * kDegreesPerRadian + lo);
    // Into its octant, then its half: steep angles from 90 down, leftward ones from 180 down.
    const double b = steep ? 90 - a : a;
    return std::copysign(x < 0 ? 180 - b : b, y);
}

// Whether Atan2Reduced takes the vector: its larger coordinate finite and not zero.
[[gnu::always_inline]] inline bool Usual(double y, double x) {
    const double ax = std::fabs(x), ay = std::fabs(y);
    const double den = ax > ay ? ax : ay;
    return (den > 0) & (den < INFINITY);
}

// The angle of the vector (x, y) in degrees, from -180 to 180, as atan2(y, x).
inline double Atan2(double y, double x) {
    if (Usual(y, x)) return Atan2Reduced(y, x);
    return std::atan2(y, x) * kDegreesPerRadian;  // zero, infinite, not a number
}

// The same over arrays, several at a time where the processor can.
void SinCosMany(const double* degrees, double* s, double* c, size_t n);
void Atan2Many(const double* y, const double* x, double* out, size_t n);

}  // namespace DegreeTrig
