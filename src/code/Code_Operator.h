// The unary and binary operators of the language.
#pragma once

#include <cmath>
#include <cstdint>
#if defined(__x86_64__)
#include <emmintrin.h>
#endif

#include "code/Code_Lexer.h"
#include "code/Variable_Class.h"

struct RLanguage;
class CCode;

// Replace the value (the left operand) by the result; false after recording the error
// at `position` of `code`.
bool UnaryOperation(RLanguage& language, const CCode& code, int32_t position, int32_t op, RValue& value);
bool BinaryOperation(RLanguage& language, const CCode& code, int32_t position, int32_t op, RValue& left, const RValue& right);

// The comparison tolerance; it applies to differences of reals and string orderings alike.
constexpr long double kCompareEpsilon = 1e-13L;

inline bool IsComparison(int32_t op) { return op == kTokAssign || (op >= kTokLess && op <= kTokGreater); }

inline bool CompareDifference(int32_t op, long double d) {
    switch (op) {
        case kTokAssign:
        case kTokEqual: return -kCompareEpsilon < d && d < kCompareEpsilon;
        case kTokNotEqual: return d < -kCompareEpsilon || d > kCompareEpsilon;
        case kTokLess: return d < -kCompareEpsilon;
        case kTokLessEqual: return d <= kCompareEpsilon;
        case kTokGreater: return d > kCompareEpsilon;
        default: return d >= -kCompareEpsilon;  // >=
    }
}

// A comparison of two reals as CompareDifference on their long double difference. Far
// from the tolerance the sign of the double difference decides the same way (it has the
// sign of the exact difference and is within 2^-53 of it), without the long double.
[[gnu::always_inline]] inline bool CompareReals(int32_t op, double l, double r) {
    const double d = l - r;
    if (d <= -1e-12) return op == kTokNotEqual || op == kTokLess || op == kTokLessEqual;
    if (d >= 1e-12) return op == kTokNotEqual || op == kTokGreater || op == kTokGreaterEqual;
    return CompareDifference(op, static_cast<long double>(l) - static_cast<long double>(r));
}

// The operator of a compound assignment (+=, -=, *=, /=, |=, &=, ^=).
inline int32_t CompoundOperator(int32_t op) {
    switch (op) {
        case kTokAddAssign: return kTokPlus;
        case kTokSubAssign: return kTokMinus;
        case kTokMulAssign: return kTokTimes;
        case kTokDivAssign: return kTokDivide;
        case kTokOrAssign: return kTokBitOr;
        case kTokAndAssign: return kTokBitAnd;
        default: return kTokBitXor;
    }
}

// The quotient truncated towards zero, as div and mod use it.
inline int64_t TruncatedQuotient(double q) {
    // The conversion truncates towards zero: floor above zero, ceiling below.
    if (q > -9223372036854775808.0 && q < 9223372036854775808.0) return static_cast<int64_t>(q);
    return 0;
}

// Conversions in single instructions where the processor has them:
// - NearestToInt32: x to the nearest, ties to even (the rounding in force, which is also
//   RoundHalfEven's), when that fits in 32 bits, else (and for NaN) INT32_MIN, as the
//   processor's conversion gives it;
// - TruncateReal, when kTruncationInstruction says it is one instruction (SSE4.1's round
//   on x86-64, looked up when the program starts; any ARM64).
#if defined(__x86_64__)
inline int32_t NearestToInt32(double x) { return _mm_cvtsd_si32(_mm_set_sd(x)); }
inline const bool kTruncationInstruction = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("sse4.1") != 0;
}();
inline double TruncateReal(double x) {
    double y;
    asm("roundsd $11, %1, %0" : "=x"(y) : "x"(x));  // towards zero, no inexact signal
    return y;
}
#else
inline int32_t NearestToInt32(double x) {
    const double r = RoundHalfEven(x);
    return r > -2147483649.0 && r < 2147483648.0 ? static_cast<int32_t>(r) : INT32_MIN;
}
#if defined(__aarch64__)
constexpr bool kTruncationInstruction = true;
#else
constexpr bool kTruncationInstruction = false;
#endif
inline double TruncateReal(double x) { return std::trunc(x); }
#endif

// `mod` by a constant divisor that the short path below takes (whole, 1 <= |r| < 2^50): an
// operator code of the real handlers alone, so that they test nothing of the divisor. The
// node keeps kTokMod, which the general way reads.
constexpr int32_t kOpModShortDivisor = 1215;
constexpr double kShortWhole = 1125899906842624.0;  // 2^50
inline bool IsShortWholeDivisor(double r) {
    const double ar = std::fabs(r);
    return ar >= 1 && ar < kShortWhole && std::trunc(ar) == ar;
}

// l mod r for a nonzero r: l less r times the truncated quotient. For two whole numbers
// the result is the integer remainder (the quotient of such numbers is never rounded
// across a whole number), which two shorter chains of dependent instructions give:
// - below 2^50, the magnitudes' quotient through the reciprocal, truncated: it is the
//   true one or one short (over would take a relative error of 1/|l|, and it is at most
//   2^-52), so the remainder left (exact: all values are whole and under 2^51) is brought
//   into [0, |r|) by one step, then takes the sign of l;
// - below 2^53, the integer remainder.
// A zero l keeps its sign through the formula; a zero result is +0 on every path.
// kShortDivisor: r is known to pass IsShortWholeDivisor.
template <bool kShortDivisor = false>
inline double RealModulo(double l, double r) {
    const double al = std::fabs(l), ar = std::fabs(r);
    if (kTruncationInstruction && al >= 1 && al < kShortWhole && TruncateReal(al) == al &&
        (kShortDivisor || (ar >= 1 && ar < kShortWhole && TruncateReal(ar) == ar))) {
        double rem = al - TruncateReal(al * (1.0 / ar)) * ar;
        if (rem >= ar) rem -= ar;  // the quotient was one short
        return l < 0 ? 0.0 - rem : rem;
    }
    constexpr double kWhole = 9007199254740992.0;  // 2^53
    if (l > -kWhole && l < kWhole && r > -kWhole && r < kWhole) {
        const int64_t a = static_cast<int64_t>(l), b = static_cast<int64_t>(r);
        if (static_cast<double>(a) == l && static_cast<double>(b) == r && a != 0 && b != 0)
            return static_cast<double>(a % b);
    }
    return l - static_cast<double>(TruncatedQuotient(l / r)) * r;
}

// Shifts of the 64-bit pattern; counts outside 0 to 63 give 0.
inline double ShiftBits(double l, double r, bool left) {
    const uint64_t v = static_cast<uint64_t>(RoundToInt64(l));
    const int64_t n = RoundToInt64(r);
    if (n < 0 || n >= 64) return 0;
    return static_cast<double>(static_cast<int64_t>(left ? v << n : v >> n));
}

// Real operands without an error: the result in `out`. False leaves the case (a zero
// divisor, an operator that is not for reals) to BinaryOperation.
[[gnu::always_inline]] inline bool RealBinary(int32_t op, double l, double r, double& out) {
    switch (op) {
        case kTokPlus: out = l + r; return true;
        case kTokMinus: out = l - r; return true;
        case kTokTimes: out = l * r; return true;
        case kTokDivide:
            if (r == 0) return false;
            out = l / r;
            return true;
        case kTokDiv:
            if (r == 0) return false;
            out = static_cast<double>(TruncatedQuotient(l / r));
            return true;
        case kTokMod:
            if (r == 0) return false;
            out = RealModulo(l, r);
            return true;
        case kOpModShortDivisor: out = RealModulo<true>(l, r); return true;
        case kTokAnd: out = IsTrue(l) && IsTrue(r); return true;
        case kTokOr: out = IsTrue(l) || IsTrue(r); return true;
        case kTokXor: out = IsTrue(l) != IsTrue(r); return true;
        case kTokBitOr: out = static_cast<double>(RoundToInt64(l) | RoundToInt64(r)); return true;
        case kTokBitAnd: out = static_cast<double>(RoundToInt64(l) & RoundToInt64(r)); return true;
        case kTokBitXor: out = static_cast<double>(RoundToInt64(l) ^ RoundToInt64(r)); return true;
        case kTokShiftLeft: out = ShiftBits(l, r, true); return true;
        case kTokShiftRight: out = ShiftBits(l, r, false); return true;
        default:
            if (!IsComparison(op)) return false;
            out = CompareReals(op, l, r) ? 1 : 0;
            return true;
    }
}
