/*
 * Applies the unary and binary operators of the code tree to values in place, the result replacing
 * the operand or the left one, and records a run-time error at the node's position when the
 * operand types or values do not fit.
 */
#include "code/Code_Operator.h"

#include <cmath>

#include "code/Code_Error.h"
#include "code/Code_Lexer.h"
#include "code/Code_Main.h"

namespace {

// Also the list of non-comparison binary operators accepted: nullptr marks an unknown one.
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

}  // namespace

// Only reals are accepted; not gives 1 for a false value and 0 for a true one, and ~ works on the
// value rounded to a 64-bit integer.
bool UnaryOperation(RLanguage& language, const CCode& code, int32_t position, int32_t op, RValue& value) {
    if (!value.IsReal()) {
        RecordCodeError(language, code, position, "Wrong type of arguments to unary operator.");
        return false;
    }
    switch (op) {
        case kTokNot: value.real = IsTrue(value.real) ? 0 : 1; return true;
        case kTokMinus: value.real = -value.real; return true;
        case kTokPlus: return true;
        case kTokBitNot: value.real = static_cast<double>(~RoundToInt64(value.real)); return true;
        default: RecordCodeError(language, code, position, "Internal error: unknown unary operator."); return false;
    }
}

bool BinaryOperation(RLanguage& language, const CCode& code, int32_t position, int32_t op, RValue& left, const RValue& right) {
    auto fail = [&](const char* message) {
        RecordCodeError(language, code, position, message);
        return false;
    };
    if (IsComparison(op)) {
        // Operands of different kinds never compare; reals are compared by their difference in
        // long double, strings by a byte-wise comparison reduced to -1, 0 or 1.
        if (left.kind != right.kind) return fail("Cannot compare arguments.");
        long double d;
        if (left.IsReal()) {
            d = static_cast<long double>(left.real) - static_cast<long double>(right.real);
        } else {
            int c = left.str.view().compare(right.str.view());
            d = c < 0 ? -1 : c > 0 ? 1 : 0;
        }
        left.SetReal(CompareDifference(op, d) ? 1 : 0);
        return true;
    }
    const char* typeMessage = TypeMessage(op);
    if (!typeMessage) return fail("Internal error: unknown binary operator.");
    if (left.IsReal() && right.IsReal()) {
        if (RealBinary(op, left.real, right.real, left.real)) return true;
        // A false from RealBinary is reported as division or modulo by 0.
        return fail(op == kTokMod ? "Modulo by 0." : "Division by 0.");
    }
    if (op == kTokPlus && left.IsString() && right.IsString()) {
        if (left.str.size() + right.str.size() > kMaxStringLength) return fail("String too long.");
        left.str = RString::Concat(left.str.view(), right.str.view());
        return true;
    }
    // A real times a string repeats the string: 3 * 'ab' gives 'ababab', and a count of 0 or less
    // gives the empty string.
    if (op == kTokTimes && left.IsReal() && right.IsString()) {
        const int64_t n = RoundToInt64(left.real);
        const std::string_view s = right.str.view();
        if (n <= 0 || s.empty()) {
            left.SetString(RString());
            return true;
        }
        // Compared by division so that n times the length cannot overflow.
        if (static_cast<uint64_t>(n) > kMaxStringLength / s.size()) return fail("String too long.");
        RString out = RString::Uninitialised(static_cast<size_t>(n) * s.size());
        char* d = out.Mutable();
        for (int64_t i = 0; i < n; ++i) std::memcpy(d + i * s.size(), s.data(), s.size());
        left.SetString(std::move(out));
        return true;
    }
    // Any other mix, such as a string minus a string, fails with the operator's own message.
    return fail(typeMessage);
}
