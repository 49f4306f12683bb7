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

#include <cmath>
#include <cstdio>

#include "code/Code_Function.h"
#include "code/Variable_Class.h"

std::string RealToString(double x) {
    if (!(x > -9223372036854775808.0 && x < 9223372036854775808.0)) return "ERROR";
    const double r = std::nearbyint(x);
    if (r == x) return std::to_string(static_cast<int64_t>(r));
    // Round to ten significant digits first, then to two decimals.
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.9e", x);
    const double ten = std::strtod(buf, nullptr);
    std::snprintf(buf, sizeof buf, "%.2f", ten);
    std::string s = buf;
    if (s == "-0.00") s = "0.00";
    return s;
}

namespace {

void F_string(RGame&, CInstance*, CInstance*, int32_t, RValue& result, RValue* args) {
    if (args[0].IsString()) result = args[0];
    else result.SetString(RString(RealToString(args[0].real)));
}

void F_abs(RGame&, CInstance*, CInstance*, int32_t, RValue& result, RValue* args) {
    result.SetReal(std::fabs(args[0].real));
}

void F_string_length(RGame&, CInstance*, CInstance*, int32_t, RValue& result, RValue* args) {
    result.SetReal(static_cast<double>(args[0].str.size()));
}

// The character at a 1-based position; positions below 1 count as 1, past the end give "".
void F_string_char_at(RGame&, CInstance*, CInstance*, int32_t, RValue& result, RValue* args) {
    const RString& s = args[0].str;
    int64_t i = RoundToInt64(args[1].real);
    if (i < 1) i = 1;
    if (i > static_cast<int64_t>(s.size())) result.SetString(RString());
    else result.SetString(RString(std::string_view(s.data() + i - 1, 1)));
}

}  // namespace

void RegisterMathFunctions() {
    RegisterFunction("abs", F_abs, 1);
    RegisterFunction("string", F_string, 1);
    RegisterFunction("string_length", F_string_length, 1);
    RegisterFunction("string_char_at", F_string_char_at, 2);
}
