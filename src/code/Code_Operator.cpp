#include "code/Code_Operator.h"

#include <cmath>

#include "code/Code_Error.h"
#include "code/Code_Main.h"
#include "code/Code_Phase1.h"

namespace {

constexpr long double kEpsilon = 1e-13L;

bool Compare(int32_t op, long double d) {
    switch (op) {
        case kTokAssign:
        case kTokEqual: return -kEpsilon < d && d < kEpsilon;
        case kTokNotEqual: return d < -kEpsilon || d > kEpsilon;
        case kTokLess: return d < -kEpsilon;
        case kTokLessEqual: return d <= kEpsilon;
        case kTokGreater: return d > kEpsilon;
        default: return d >= -kEpsilon;  // >=
    }
}

bool IsComparison(int32_t op) {
    return op == kTokAssign || (op >= kTokLess && op <= kTokGreater);
}

int64_t TruncatedQuotient(double q) {
    double t = q > 0 ? std::floor(q) : std::ceil(q);
    if (t >= -9223372036854775808.0 && t < 9223372036854775808.0) return static_cast<int64_t>(t);
    return 0;
}

const char* TypeMessage(int32_t op) {
    switch (op) {
        case kTokPlus: return "Wrong type of arguments to +.";
        case kTokMinus: return "Wrong type of arguments to -.";
        case kTokTimes: return "Wrong type of arguments to *.";
        case kTokDivide: return "Wrong type of arguments to /.";
        case kTokDiv: return "Wrong type of arguments to div.";
        case kTokMod: return "Wrong type of arguments to mod.";
        case kTokAnd: return "Wrong type of arguments for &&.";
        case kTokOr: return "Wrong type of arguments for ||.";
        case kTokXor: return "Wrong type of arguments for ^^.";
        case kTokBitOr: return "Wrong type of arguments for |.";
        case kTokBitAnd: return "Wrong type of arguments for &.";
        case kTokBitXor: return "Wrong type of arguments for ^.";
        case kTokShiftLeft: return "Wrong type of arguments for <<.";
        case kTokShiftRight: return "Wrong type of arguments for >>.";
        default: return nullptr;
    }
}

double Shift(double l, double r, bool left) {
    const uint64_t v = static_cast<uint64_t>(RoundToInt64(l));
    const int64_t n = RoundToInt64(r);
    if (n < 0 || n >= 64) return 0;  // 64 to 127 give 0; other counts have no meaning
    return static_cast<double>(static_cast<int64_t>(left ? v << n : v >> n));
}

}  // namespace

bool UnaryOperation(RGame& game, const CCode& code, int32_t position, int32_t op, RValue& value) {
    if (!value.IsReal()) {
        RecordCodeError(game, code, position, "Wrong type of arguments to unary operator.");
        return false;
    }
    switch (op) {
        case kTokNot: value.real = IsTrue(value.real) ? 0 : 1; return true;
        case kTokMinus: value.real = -value.real; return true;
        case kTokPlus: return true;
        case kTokBitNot: value.real = static_cast<double>(~RoundToInt64(value.real)); return true;
        default: RecordCodeError(game, code, position, "Internal error: unknown unary operator."); return false;
    }
}

bool BinaryOperation(RGame& game, const CCode& code, int32_t position, int32_t op, RValue& left, const RValue& right) {
    auto fail = [&](const char* message) {
        RecordCodeError(game, code, position, message);
        return false;
    };
    if (IsComparison(op)) {
        if (left.kind != right.kind) return fail("Cannot compare arguments.");
        long double d;
        if (left.IsReal()) {
            d = static_cast<long double>(left.real) - static_cast<long double>(right.real);
        } else {
            int c = left.str.view().compare(right.str.view());
            d = c < 0 ? -1 : c > 0 ? 1 : 0;
        }
        left.SetReal(Compare(op, d) ? 1 : 0);
        return true;
    }
    const char* typeMessage = TypeMessage(op);
    if (!typeMessage) return fail("Internal error: unknown binary operator.");
    if (left.IsReal() && right.IsReal()) {
        const double l = left.real, r = right.real;
        double v;
        switch (op) {
            case kTokPlus: v = l + r; break;
            case kTokMinus: v = l - r; break;
            case kTokTimes: v = l * r; break;
            case kTokDivide:
                if (r == 0) return fail("Division by 0.");
                v = l / r;
                break;
            case kTokDiv:
                if (r == 0) return fail("Division by 0.");
                v = static_cast<double>(TruncatedQuotient(l / r));
                break;
            case kTokMod:
                if (r == 0) return fail("Modulo by 0.");
                v = l - static_cast<double>(TruncatedQuotient(l / r)) * r;
                break;
            case kTokAnd: v = IsTrue(l) && IsTrue(r); break;
            case kTokOr: v = IsTrue(l) || IsTrue(r); break;
            case kTokXor: v = IsTrue(l) != IsTrue(r); break;
            case kTokBitOr: v = static_cast<double>(RoundToInt64(l) | RoundToInt64(r)); break;
            case kTokBitAnd: v = static_cast<double>(RoundToInt64(l) & RoundToInt64(r)); break;
            case kTokBitXor: v = static_cast<double>(RoundToInt64(l) ^ RoundToInt64(r)); break;
            case kTokShiftLeft: v = Shift(l, r, true); break;
            default: v = Shift(l, r, false); break;
        }
        left.real = v;
        return true;
    }
    if (op == kTokPlus && left.IsString() && right.IsString()) {
        if (left.str.size() + right.str.size() > kMaxStringLength) return fail("String too long.");
        left.str = RString::Concat(left.str.view(), right.str.view());
        return true;
    }
    if (op == kTokTimes && left.IsReal() && right.IsString()) {
        const int64_t n = RoundToInt64(left.real);
        const std::string_view s = right.str.view();
        if (n <= 0 || s.empty()) {
            left.SetString(RString());
            return true;
        }
        if (static_cast<uint64_t>(n) > kMaxStringLength / s.size()) return fail("String too long.");
        RString out = RString::Uninitialised(static_cast<size_t>(n) * s.size());
        char* d = out.Mutable();
        for (int64_t i = 0; i < n; ++i) std::memcpy(d + i * s.size(), s.data(), s.size());
        left.SetString(std::move(out));
        return true;
    }
    return fail(typeMessage);
}
