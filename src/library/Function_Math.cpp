/*
 * Gives game code its number and string functions, listed in a table of names, wrappers and
 * argument counts. RegisterMathFunctions hands that table to the language. Random numbers come
 * from one 32-bit seed held in game.random. Step advances the seed, RandomReal and RandomBelow
 * turn it into values, and the seed functions read or replace it. Each function reads its
 * arguments from `a` and writes the result into `r`. A function that fails calls RuntimeError and
 * leaves `r` as it was.
 */
#include "library/Function_Math.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "code/Code_Error.h"
#include "code/Code_Function.h"
#include "code/Code_State.h"
#include "code/Variable_Class.h"
#include "platform/Platform_System.h"
#include "library/Function_Math.h"
#include "library/Library_Calls.h"

// One linear congruential step. Unsigned arithmetic wraps modulo 2^32, so a seed of 0 becomes 1
// and a seed of 1 becomes 134775814.
static inline void Step(RRandom& r) { r.seed = r.seed * 134775813u + 1u; }

double RandomReal(RRandom& r) {
    Step(r);
    // Dividing by 2^32 puts the result in [0, 1); a seed of 2147483648 gives 0.5.
    return r.seed * (1.0 / 4294967296.0);
}

uint32_t RandomBelow(RRandom& r, int32_t n) {
    Step(r);
    // Takes the top 32 bits of n times seed, so the result is floor(n * seed / 2^32), in [0, n)
    // for positive n. With n 6 and seed 2^31 it is 3.
    return static_cast<uint32_t>((uint64_t(static_cast<uint32_t>(n)) * r.seed) >> 32);
}

// Only the low 32 bits of the performance counter become the seed.
void Reseed(RRandom& r) { r.seed = static_cast<uint32_t>(Platform::PerformanceCounter()); }

namespace {

using Args = RValue*;

// Every library function has this shape: `argc` arguments at `a`, the result in `r`; the two
// instance pointers are not used here.
#define FN(name) void name(RLibraryCalls& game, CInstance*, CInstance*, int32_t argc, RValue& r, Args a)

// A result the arithmetic could not give (a NaN or an infinity) is reported as the
// function's error, and the result stays 0.
void Checked(RLanguage& language, RValue& r, long double v, const char* message) {
    // The double check also catches a long double that is finite but too large for a double.
    if (std::isnan(v) || std::isinf(v) || std::isinf(static_cast<double>(v))) {
        RuntimeError(language, message, false);
        return;
    }
    r.SetReal(static_cast<double>(v));
}

// Widening to long double gives the intermediate math extra precision before the result is cast
// back.
long double Real(const RValue& v) { return static_cast<long double>(v.real); }

FN(F_is_real) { (void)game, (void)argc; r.SetReal(a[0].IsReal() ? 1 : 0); }
FN(F_is_string) { (void)game, (void)argc; r.SetReal(a[0].IsString() ? 1 : 0); }

FN(F_random) { (void)argc; r.SetReal(RandomReal(game.random) * a[0].real); }
FN(F_random_range) { (void)argc; r.SetReal(a[0].real + RandomReal(game.random) * (a[1].real - a[0].real)); }
int32_t Floor32(double x) { return static_cast<int32_t>(static_cast<int64_t>(std::floor(x))); }
// There are floor(n) + 1 outcomes, from 0 to floor(n): irandom(2.7) gives 0, 1 or 2.
FN(F_irandom) { (void)argc; r.SetReal(RandomBelow(game.random, Floor32(a[0].real) + 1)); }
FN(F_irandom_range) {
    (void)argc;
    const int32_t lo = Floor32(a[0].real), hi = Floor32(a[1].real);
    // Both ends are included: irandom_range(1.5, 4) has lo 1 and hi 4, so 4 outcomes, 1 to 4.
    r.SetReal(static_cast<double>(lo) + RandomBelow(game.random, hi - lo + 1));
}
FN(F_random_set_seed) { (void)argc; game.random.seed = static_cast<uint32_t>(RoundToInt64(a[0].real)); }
// The seed reads back as a signed 32-bit value, so a seed of 3000000000 reads as -1294967296.
FN(F_random_get_seed) { (void)argc, (void)a; r.SetReal(static_cast<int32_t>(game.random.seed)); }
FN(F_randomize) { (void)argc, (void)a; Reseed(game.random); }

FN(F_abs) { (void)game, (void)argc; r.SetReal(std::fabs(a[0].real)); }
FN(F_round) {
    (void)game, (void)argc;
    const double x = a[0].real;
    // Below ±9.2e18 the value fits an int64 and rounds through RoundToInt64. Larger values are
    // already integral or beyond it, and take nearbyint.
    r.SetReal(std::fabs(x) < 9.2e18 ? static_cast<double>(RoundToInt64(x)) : std::nearbyint(x));
}
FN(F_floor) {
    (void)game, (void)argc;
    const double f = std::floor(a[0].real);
    // The trip through int32 leaves in-range values the same, except that -0 becomes 0.
    r.SetReal(f >= -2147483648.0 && f <= 2147483647.0 ? static_cast<double>(static_cast<int32_t>(f)) : f);
}
FN(F_ceil) {
    (void)game, (void)argc;
    const double c = std::ceil(a[0].real);
    // ceil(-0.5) is -0, and the int32 trip turns it into 0.
    r.SetReal(c >= -2147483648.0 && c <= 2147483647.0 ? static_cast<double>(static_cast<int32_t>(c)) : c);
}
FN(F_sign) {
    (void)game, (void)argc;
    const double x = a[0].real;
    // Values within 1e-13 of zero count as zero: sign(5e-14) is 0.
    r.SetReal(x <= -1e-13 ? -1 : x >= 1e-13 ? 1 : 0);
}
// The fraction keeps the sign of its input: frac(-2.75) is -0.75.
FN(F_frac) { (void)game, (void)argc; r.SetReal(a[0].real - std::trunc(a[0].real)); }
FN(F_sqrt) {
    (void)argc;
    if (a[0].real < 0) return RuntimeError(game.language, "Cannot apply sqrt to negative number.", false);
    r.SetReal(std::sqrt(a[0].real));
}
FN(F_sqr) { (void)game, (void)argc; r.SetReal(a[0].real * a[0].real); }
FN(F_exp) { (void)argc; Checked(game.language, r, std::exp(Real(a[0])), "Error in function exp()."); }
// Zero and negative arguments become NaN here, so Checked reports them as the function's error.
long double Log(long double (*f)(long double), long double x) { return x <= 0 ? NAN : f(x); }
FN(F_ln) { (void)argc; Checked(game.language, r, Log(std::log, Real(a[0])), "Error in function ln()."); }
FN(F_log2) { (void)argc; Checked(game.language, r, Log(std::log2, Real(a[0])), "Error in function log2()."); }
FN(F_log10) { (void)argc; Checked(game.language, r, Log(std::log10, Real(a[0])), "Error in function log10()."); }
FN(F_sin) { (void)game, (void)argc; r.SetReal(static_cast<double>(std::sin(Real(a[0])))); }
FN(F_cos) { (void)game, (void)argc; r.SetReal(static_cast<double>(std::cos(Real(a[0])))); }
FN(F_tan) { (void)game, (void)argc; r.SetReal(static_cast<double>(std::tan(Real(a[0])))); }
// Computes sqrt(1 - x²) as (1 + x)(1 - x). The result is NaN when |x| > 1, so atan2 yields NaN and
// the caller reports the error. For x = 1, arcsin is atan2(1, 0) = π/2.
long double Root(long double x) { return (1 + x) * (1 - x) < 0 ? NAN : std::sqrt((1 + x) * (1 - x)); }
FN(F_arcsin) {
    (void)argc;
    const long double x = Real(a[0]);
    Checked(game.language, r, std::atan2(x, Root(x)), "Error in function arcsin().");
}
FN(F_arccos) {
    (void)argc;
    const long double x = Real(a[0]);
    Checked(game.language, r, std::atan2(Root(x), x), "Error in function arccos().");
}
FN(F_arctan) { (void)argc; Checked(game.language, r, std::atan(Real(a[0])), "Error in function arctan()."); }
FN(F_arctan2) { (void)argc; Checked(game.language, r, std::atan2(Real(a[0]), Real(a[1])), "Error in function arctan2()."); }
FN(F_degtorad) { (void)game, (void)argc; r.SetReal(a[0].real * 0.017453292519943295); }
FN(F_radtodeg) { (void)game, (void)argc; r.SetReal(a[0].real * 57.29577951308232); }

// Integral exponents up to 2^31-1 in size allow a negative base: power(-2, 3) is -8. Other
// exponents need x ≥ 0 and go through exp2 and log2. Zero to the power 0 is 1, and 0 to the power
// -1 divides by zero; Checked reports that infinity.
long double Power(long double x, double n) {
    if (n == std::trunc(n) && std::fabs(n) <= 2147483647.0) {
        // Repeated squaring, as integral powers are taken.
        int64_t y = static_cast<int64_t>(std::fabs(n));
        long double base = x, result = 1;
        while (y > 0) {
            // For n = 5: the odd y gives result x and y becomes 4. Then base squares twice to x⁴
            // while y halves to 1, and the last step gives x⁵.
            while ((y & 1) == 0) {
                y >>= 1;
                base *= base;
            }
            --y;
            result *= base;
        }
        return n < 0 ? 1 / result : result;
    }
    if (x == 0) return 0;
    if (x < 0) return NAN;
    return std::exp2(static_cast<long double>(n) * std::log2(x));
}
FN(F_power) { (void)argc; Checked(game.language, r, Power(Real(a[0]), a[1].real), "Error in function power()."); }
FN(F_logn) {
    (void)argc;
    // logn(base, x) is log2(x) / log2(base): logn(2, 8) is 3. A base of 1 divides by zero and is
    // reported.
    Checked(game.language, r, Log(std::log2, Real(a[1])) / Log(std::log2, Real(a[0])), "Error in function logn().");
}

// min and max: reals compare by value, strings byte by byte; the earlier of equals stays.
template <bool Min>
void MinMax(RValue& r, int32_t argc, const RValue* a) {
    // With no arguments `r` is left untouched. The comparison follows the type of the value held
    // so far, and the strict comparison keeps the earlier of equal values: min(3, 1, 1) keeps the
    // first 1.
    if (argc < 1) return;
    r = a[0];
    for (int32_t i = 1; i < argc; ++i) {
        if (r.IsReal() && (Min ? a[i].real < r.real : a[i].real > r.real)) r = a[i];
        if (r.IsString()) {
            const int c = a[i].str.view().compare(r.str.view());
            if (Min ? c < 0 : c > 0) r = a[i];
        }
    }
}
FN(F_min) { (void)game; MinMax<true>(r, argc, a); }
FN(F_max) { (void)game; MinMax<false>(r, argc, a); }
// min3 and max3 always look at exactly three arguments.
FN(F_min3) { (void)game, (void)argc; MinMax<true>(r, 3, a); }
FN(F_max3) { (void)game, (void)argc; MinMax<false>(r, 3, a); }
FN(F_mean) {
    (void)game;
    if (argc < 1) return;
    long double sum = 0;
    // Summing in long double keeps rounding low over many arguments.
    for (int32_t i = 0; i < argc; ++i) sum += a[i].real;
    r.SetReal(static_cast<double>(sum / argc));
}
FN(F_median) {
    (void)game;
    // Picks the first value with fewer than half the values below it and at least half not above
    // it. For (5, 1, 3) that is 3. For (1, 2, 3, 4) it is 2, the lower of the two middle values.
    // With no arguments `r` stays untouched.
    for (int32_t i = 0; i < argc; ++i) {
        int less = 0, notGreater = 0;
        for (int32_t j = 0; j < argc; ++j) {
            less += a[j].real < a[i].real;
            notGreater += a[j].real <= a[i].real;
        }
        if (less < argc / 2.0 && notGreater >= argc / 2.0) {
            r = a[i];
            return;
        }
    }
}
FN(F_choose) {
    if (argc < 1) return;
    // Each argument has the same chance, using the shared seed.
    r = a[RandomBelow(game.random, argc)];
}

FN(F_real) {
    (void)argc;
    if (a[0].IsReal()) {
        r.SetReal(a[0].real);
        return;
    }
    double v;
    // A string that TextToReal cannot parse becomes the function's error.
    if (!TextToReal(a[0].str.view(), v)) return RuntimeError(game.language, "Error in function real().", false);
    r.SetReal(v);
}
FN(F_string) {
    (void)game, (void)argc;
    if (a[0].IsString()) r = a[0];
    else r.SetString(RString(RealToString(a[0].real)));
}
FN(F_string_format) {
    (void)game, (void)argc;
    if (a[0].IsString()) {
        r = a[0];
        return;
    }
    // Decimals are clamped to 0–18 and the width to 0–65536. string_format(3.14159, 8, 2) gives
    // "3.14" padded on the left to "    3.14".
    const int64_t dec = std::clamp<int64_t>(RoundToInt64(a[2].real), 0, 18);
    const int64_t tot = std::clamp<int64_t>(RoundToInt64(a[1].real), 0, 1 << 16);
    std::string text;
    const double x = a[0].real;
    if (std::isnan(x) || std::isinf(x)) {
        // NaN and infinities are written as "ERROR", then padded like any other text.
        text = "ERROR";
    } else {
        char buf[512];
        std::snprintf(buf, sizeof buf, "%.*Lf", static_cast<int>(dec), static_cast<long double>(x));
        text = buf;
    }
    if (static_cast<int64_t>(text.size()) < tot) text.insert(0, static_cast<size_t>(tot) - text.size(), ' ');
    r.SetString(RString(text));
}
FN(F_chr) {
    (void)game, (void)argc;
    // Only the low 8 bits are kept: chr(321) is chr(65), "A", and -1 gives byte 255.
    const char c = static_cast<char>(static_cast<uint64_t>(RoundToInt64(a[0].real)) & 0xFF);
    r.SetString(RString(std::string_view(&c, 1)));
}
FN(F_ord) {
    (void)game, (void)argc;
    // The first byte is read as unsigned, so bytes above 127 give 128 to 255.
    r.SetReal(a[0].str.empty() ? 0 : static_cast<unsigned char>(a[0].str[0]));
}

FN(F_string_length) { (void)game, (void)argc; r.SetReal(static_cast<double>(a[0].str.size())); }
FN(F_string_pos) {
    (void)game, (void)argc;
    const std::string_view sub = a[0].str.view(), s = a[1].str.view();
    // An empty substring or string leaves `r` untouched. Otherwise the position is 1-based, with 0
    // meaning not found.
    if (sub.empty() || s.empty()) return;
    const size_t at = s.find(sub);
    r.SetReal(at == std::string_view::npos ? 0 : static_cast<double>(at + 1));
}
// Takes a 1-based index, and an index below 1 is moved to 1. substr stops at the end, so
// Copy("hello", 2, 3) is "ell" and Copy("hello", 0, 2) is "he". An index past the end gives "".
std::string_view Copy(std::string_view s, int64_t index, int64_t count) {
    if (index < 1) index = 1;
    if (s.empty() || count < 0 || index > static_cast<int64_t>(s.size())) return {};
    return s.substr(static_cast<size_t>(index - 1), static_cast<size_t>(std::min<int64_t>(count, s.size())));
}
FN(F_string_copy) {
    (void)game, (void)argc;
    r.SetString(RString(Copy(a[0].str.view(), RoundToInt64(a[1].real), RoundToInt64(a[2].real))));
}
FN(F_string_char_at) {
    (void)game, (void)argc;
    r.SetString(RString(Copy(a[0].str.view(), RoundToInt64(a[1].real), 1)));
}
FN(F_string_delete) {
    (void)game, (void)argc;
    const std::string_view s = a[0].str.view();
    const int64_t index = RoundToInt64(a[1].real), count = RoundToInt64(a[2].real);
    // Out-of-range indexes and non-positive counts return the string unchanged. Otherwise erase
    // stops at the end: ("hello", 2, 2) gives "hlo".
    if (index < 1 || index > static_cast<int64_t>(s.size()) || count <= 0) {
        r = a[0];
        return;
    }
    std::string out(s);
    out.erase(static_cast<size_t>(index - 1), static_cast<size_t>(std::min<int64_t>(count, s.size())));
    r.SetString(RString(out));
}
FN(F_string_insert) {
    (void)argc;
    const std::string_view sub = a[0].str.view(), s = a[1].str.view();
    // The length is checked before anything is built.
    if (sub.size() + s.size() > kMaxStringLength) return RuntimeError(game.language, "String too long.", false);
    // The index is clamped to 1 through length + 1, so 0 prepends and a large index appends:
    // insert("ab", "xyz", 2) gives "xabyz".
    const int64_t index = std::clamp<int64_t>(RoundToInt64(a[2].real), 1, static_cast<int64_t>(s.size()) + 1);
    std::string out(s);
    out.insert(static_cast<size_t>(index - 1), sub);
    r.SetString(RString(out));
}
template <int Delta>
void ChangeCase(RValue& r, const RValue& v) {
    std::string out(v.str.view());
    for (char& c : out)
        if (Delta > 0 ? (c >= 'a' && c <= 'z') : (c >= 'A' && c <= 'Z')) c = static_cast<char>(c - 32 * Delta);
    r.SetString(RString(out));
}
FN(F_string_lower) { (void)game, (void)argc; ChangeCase<-1>(r, a[0]); }
FN(F_string_upper) { (void)game, (void)argc; ChangeCase<1>(r, a[0]); }
FN(F_string_repeat) {
    (void)argc;
    const int64_t n = RoundToInt64(a[1].real);
    const std::string_view s = a[0].str.view();
    if (n <= 0 || s.empty()) return r.SetString(RString());
    // Comparing n with the limit divided by the size avoids overflowing n * size.
    if (static_cast<uint64_t>(n) > kMaxStringLength / s.size()) return RuntimeError(game.language, "String too long.", false);
    std::string out;
    out.reserve(static_cast<size_t>(n) * s.size());
    for (int64_t i = 0; i < n; ++i) out += s;
    r.SetString(RString(out));
}
bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
template <bool Letters, bool Digits>
void Keep(RValue& r, const RValue& v) {
    std::string out;
    for (char c : v.str.view())
        if ((Letters && IsLetter(c)) || (Digits && IsDigit(c))) out += c;
    r.SetString(RString(out));
}
FN(F_string_letters) { (void)game, (void)argc; Keep<true, false>(r, a[0]); }
FN(F_string_digits) { (void)game, (void)argc; Keep<false, true>(r, a[0]); }
FN(F_string_lettersdigits) { (void)game, (void)argc; Keep<true, true>(r, a[0]); }
// False, with the result left alone, when the result would pass the longest string: the
// occurrences are counted first, so nothing that long is ever built.
template <bool All>
bool Replace(RValue& r, const RValue& str, const RValue& sub, const RValue& with) {
    const std::string_view s = str.str.view(), f = sub.str.view(), w = with.str.view();
    if (f.empty()) {
        r = str;
        return true;
    }
    uint64_t count = 0;
    // Occurrences do not overlap: the search resumes after each match. Replacing "aa" in "aaa"
    // counts 1 and gives "ba". The count cannot exceed s.size() / f.size(), so the size sum cannot
    // go below zero.
    for (size_t at = s.find(f); at != std::string_view::npos && (All || count == 0); at = s.find(f, at + f.size())) ++count;
    if (s.size() - count * f.size() + count * w.size() > kMaxStringLength) return false;
    std::string out;
    out.reserve(s.size() - count * f.size() + count * w.size());
    size_t from = 0;
    for (uint64_t k = 0; k < count; ++k) {
        // The second pass finds the same positions, in the same order, as the counting pass.
        const size_t at = s.find(f, from);
        out.append(s.substr(from, at - from));
        out.append(w);
        from = at + f.size();
    }
    out.append(s.substr(from));
    r.SetString(RString(out));
    return true;
}
template <bool All>
FN(F_Replace) {
    (void)argc;
    if (!Replace<All>(r, a[0], a[1], a[2])) RuntimeError(game.language, "String too long.", false);
}
FN(F_string_count) {
    (void)game, (void)argc;
    const std::string_view f = a[0].str.view(), s = a[1].str.view();
    // An empty substring leaves `r` untouched. Matches do not overlap, so "aa" occurs twice in
    // "aaaa".
    if (f.empty()) return;
    int64_t count = 0;
    for (size_t at = s.find(f); at != std::string_view::npos; at = s.find(f, at + f.size())) ++count;
    r.SetReal(static_cast<double>(count));
}

FN(F_point_distance) {
    (void)game, (void)argc;
    const long double dx = Real(a[2]) - Real(a[0]), dy = Real(a[3]) - Real(a[1]);
    r.SetReal(static_cast<double>(std::sqrt(dx * dx + dy * dy)));
}
// Gives degrees counterclockwise with y growing downward. From (0,0), the point (1,-1) is 45,
// (1,1) is 315 and (-1,0) is 180.
FN(F_point_direction) {
    (void)game, (void)argc;
    const long double dx = Real(a[2]) - Real(a[0]), dy = Real(a[3]) - Real(a[1]);
    // A vertical line is settled without atan2: dy > 0 is straight down, 270.
    if (dx == 0) {
        r.SetReal(dy > 0 ? 270 : dy < 0 ? 90 : 0);
        return;
    }
    const long double d = std::atan2(dy, dx) * 180 / 3.14159265358979323846264338327950288L;
    r.SetReal(static_cast<double>(d > 0 ? 360 - d : -d));
}
// Results within 0.0001 of an integer snap to it, so lengthdir_x(10, 90) gives 0 rather than a
// tiny leftover of cos.
double Snap(long double v) {
    const long double rounded = std::nearbyint(v);
    return static_cast<double>(std::fabs(v - rounded) < 0.0001L ? rounded : v);
}
constexpr long double kDegree = 3.14159265358979323846264338327950288L / 180;
FN(F_lengthdir_x) { (void)game, (void)argc; r.SetReal(Snap(std::cos(Real(a[1]) * kDegree) * Real(a[0]))); }
// The sine is negated for the downward y axis: lengthdir_y(10, 90) is -10.
FN(F_lengthdir_y) { (void)game, (void)argc; r.SetReal(Snap(-std::sin(Real(a[1]) * kDegree) * Real(a[0]))); }

#undef FN

}  // namespace

namespace {

// Each entry gives the name game code calls, the wrapper and the argument count. kAnyArguments
// marks functions that take a variable number of arguments.
const RFunctionDefinition<RLibraryCalls> kFunctions[] = {
    {"is_real", Fn<F_is_real>, 1},
    {"is_string", Fn<F_is_string>, 1},
    {"random", Fn<F_random>, 1},
    {"random_range", Fn<F_random_range>, 2},
    {"irandom", Fn<F_irandom>, 1},
    {"irandom_range", Fn<F_irandom_range>, 2},
    {"random_set_seed", Fn<F_random_set_seed>, 1},
    {"random_get_seed", Fn<F_random_get_seed>, 0},
    {"randomize", Fn<F_randomize>, 0},
    {"abs", Fn<F_abs>, 1},
    {"round", Fn<F_round>, 1},
    {"floor", Fn<F_floor>, 1},
    {"ceil", Fn<F_ceil>, 1},
    {"sign", Fn<F_sign>, 1},
    {"frac", Fn<F_frac>, 1},
    {"sqrt", Fn<F_sqrt>, 1},
    {"sqr", Fn<F_sqr>, 1},
    {"exp", Fn<F_exp>, 1},
    {"ln", Fn<F_ln>, 1},
    {"log2", Fn<F_log2>, 1},
    {"log10", Fn<F_log10>, 1},
    {"sin", Fn<F_sin>, 1},
    {"cos", Fn<F_cos>, 1},
    {"tan", Fn<F_tan>, 1},
    {"arcsin", Fn<F_arcsin>, 1},
    {"arccos", Fn<F_arccos>, 1},
    {"arctan", Fn<F_arctan>, 1},
    {"arctan2", Fn<F_arctan2>, 2},
    {"degtorad", Fn<F_degtorad>, 1},
    {"radtodeg", Fn<F_radtodeg>, 1},
    {"power", Fn<F_power>, 2},
    {"logn", Fn<F_logn>, 2},
    {"min", Fn<F_min>, kAnyArguments},
    {"max", Fn<F_max>, kAnyArguments},
    {"min3", Fn<F_min3>, 3},
    {"max3", Fn<F_max3>, 3},
    {"mean", Fn<F_mean>, kAnyArguments},
    {"median", Fn<F_median>, kAnyArguments},
    {"choose", Fn<F_choose>, kAnyArguments},
    {"real", Fn<F_real>, 1},
    {"string", Fn<F_string>, 1},
    {"string_format", Fn<F_string_format>, 3},
    {"chr", Fn<F_chr>, 1},
    {"ord", Fn<F_ord>, 1},
    {"string_length", Fn<F_string_length>, 1},
    {"string_pos", Fn<F_string_pos>, 2},
    {"string_copy", Fn<F_string_copy>, 3},
    {"string_char_at", Fn<F_string_char_at>, 2},
    {"string_delete", Fn<F_string_delete>, 3},
    {"string_insert", Fn<F_string_insert>, 3},
    {"string_lower", Fn<F_string_lower>, 1},
    {"string_upper", Fn<F_string_upper>, 1},
    {"string_repeat", Fn<F_string_repeat>, 2},
    {"string_letters", Fn<F_string_letters>, 1},
    {"string_digits", Fn<F_string_digits>, 1},
    {"string_lettersdigits", Fn<F_string_lettersdigits>, 1},
    {"string_replace", Fn<F_Replace<false>>, 3},
    {"string_replace_all", Fn<F_Replace<true>>, 3},
    {"string_count", Fn<F_string_count>, 2},
    {"point_distance", Fn<F_point_distance>, 4},
    {"point_direction", Fn<F_point_direction>, 4},
    {"lengthdir_x", Fn<F_lengthdir_x>, 2},
    {"lengthdir_y", Fn<F_lengthdir_y>, 2},
};

}  // namespace

void RegisterMathFunctions(RLanguage& language, RLibraryCalls& calls) {
    RegisterFunctions(language.functions, calls, kFunctions);
}
