// The math, conversion and string functions, evaluated through compiled game code.
#include <cmath>

#include "code/Code_Exec.h"
#include "code/Code_Function.h"
#include "code/Code_Main.h"
#include "library/Function_Math.h"
#include "TestSupport.h"

namespace {

// Each test gets a fresh RGame and one instance, built with the id 100001, that acts as both
// instance arguments of every evaluation.
class Math : public ::testing::Test {
protected:
    void SetUp() override {
        // Error display is off for every test, so the tests read errorOccurred and errorLast
        // instead.
        game.language.showErrors = false;
    }
    // The value of an expression; errors reported by functions land in error_last.
    RValue Eval(const std::string& text) {
        // Both error fields are cleared before each expression, so a case sees only its own error;
        // a stale one would wrongly satisfy ends_with or fail the no-error check.
        game.language.errorOccurred = false;
        game.language.errorLast.clear();
        // The text is compiled as the statement "r = text"; a compile or run failure is reported
        // with the expression and recordedMessage, and result is still returned as it stands.
        CCode code("r = " + text, false);
        EXPECT_TRUE(code.Compile(game.language)) << text << ": " << game.language.recordedMessage;
        RValue result;
        EXPECT_TRUE(Execute(game.language, &self, &self, code, result)) << text << ": " << game.language.recordedMessage;
        return result;
    }
    RGame game;
    CInstance self{100001, 0};
};

// Builds a string RValue, so EXPECT_EQ checks both the type and the text of a result.
RValue S(const char* s) { return RValue::Str(s); }

}  // namespace

TEST_F(Math, RandomGeneratorFromAFixedSeed) {
    Eval("random_set_seed(0)");
    // These results are exact multiples of the argument divided by 2^32, so the doubles are
    // compared exactly rather than with a tolerance.
    EXPECT_EQ(Eval("random(100)").real, 100.0 / 4294967296.0);
    EXPECT_EQ(Eval("random(1)").real, 134775814.0 / 4294967296.0);
    EXPECT_EQ(Eval("irandom(9)").real, 8);
    Eval("random_set_seed(5)");
    EXPECT_EQ(Eval("random_get_seed()").real, 5);
    Eval("random_set_seed(-1)");
    EXPECT_EQ(Eval("random_get_seed()").real, -1);
    // The seed is read straight from game.random to show that a call whose range holds one value
    // still advances the generator.
    const uint32_t before = game.random.seed;
    EXPECT_EQ(Eval("irandom(0)").real, 0);
    EXPECT_NE(game.random.seed, before);  // stepped all the same
    EXPECT_EQ(Eval("irandom_range(3, 3)").real, 3);
    // Over 50 draws irandom(2.7) yields only 0, 1 or 2, so the fractional bound is not rounded up
    // to 3.
    for (int i = 0; i < 50; ++i) {
        const double v = Eval("irandom(2.7)").real;
        EXPECT_TRUE(v == 0 || v == 1 || v == 2) << v;
    }
    EXPECT_EQ(Eval("choose(7)"), RValue(7.0));
    const uint32_t seed = game.random.seed;
    EXPECT_EQ(Eval("choose()"), RValue(0.0));
    EXPECT_EQ(game.random.seed, seed);  // no argument: not stepped
    // A string argument comes back as a string, not converted to a real.
    EXPECT_EQ(Eval("choose(\"a\")"), S("a"));
}

// Each case gives an expression, the real it must yield and the tail of the expected error
// message; after an error the listed value is the fallback the function returns.
TEST_F(Math, NumbersAndErrors) {
    struct Case {
        const char* expr;
        double value;
        const char* error;  // nullptr: none
    } cases[] = {
        {"round(2.5)", 2, nullptr},          {"round(3.5)", 4, nullptr},        {"round(-2.5)", -2, nullptr},
        {"floor(-0.5)", -1, nullptr},        {"ceil(0.2)", 1, nullptr},         {"frac(-1.25)", -0.25, nullptr},
        {"sign(0.00000000000001)", 0, nullptr}, {"sign(-0.0000000000001)", -1, nullptr}, {"sign(0.5)", 1, nullptr},
        {"sqrt(-4)", 0, "Cannot apply sqrt to negative number."}, {"sqrt(9)", 3, nullptr},
        {"ln(0)", 0, "Error in function ln()."}, {"log2(8)", 3, nullptr},      {"log10(-1)", 0, "Error in function log10()."},
        {"exp(1000)", 0, "Error in function exp()."}, {"arcsin(2)", 0, "Error in function arcsin()."},
        {"arccos(1)", 0, nullptr},           {"power(-2, 3)", -8, nullptr},     {"power(2, -1)", 0.5, nullptr},
        {"power(0, 0)", 1, nullptr},         {"power(0, 0.5)", 0, nullptr},
        {"power(-8, 1/3)", 0, "Error in function power()."}, {"power(0, -1)", 0, "Error in function power()."},
        {"logn(2, 8)", 3, nullptr},          {"sqr(-3)", 9, nullptr},           {"abs(-2)", 2, nullptr},
        {"mean(1, 2, 3, 4)", 2.5, nullptr},  {"mean()", 0, nullptr},            {"median(1, 2, 3, 4)", 2, nullptr},
        {"median(3, 1, 2)", 2, nullptr},     {"median()", 0, nullptr},          {"min(3, 1, 2)", 1, nullptr},
        {"min()", 0, nullptr},               {"max3(1, 5, 2)", 5, nullptr},
        {"degtorad(180)", 3.141592653589793, nullptr}, {"radtodeg(pi)", 180, nullptr},
        {"point_direction(0, 0, 0, 10)", 270, nullptr}, {"point_direction(0, 0, 0, -10)", 90, nullptr},
        {"point_direction(0, 0, 0, 0)", 0, nullptr},   {"point_direction(0, 0, -10, 0)", 180, nullptr},
        {"point_direction(0, 0, 10, 10)", 315, nullptr}, {"point_distance(0, 0, 3, 4)", 5, nullptr},
        {"lengthdir_x(10, 90)", 0, nullptr}, {"lengthdir_y(10, 90)", -10, nullptr},
        {"real(\" \")", 0, nullptr},         {"real(\"12.5\")", 12.5, nullptr}, {"real(\" -3e2 \")", -300, nullptr},
        {"real(\".\")", 0, nullptr},         {"real(\"1,5\")", 0, "Error in function real()."},
        {"real(\"1e\")", 1, nullptr},        {"real(7)", 7, nullptr},           {"ord(\"\")", 0, nullptr},
        {"ord(\"AB\")", 65, nullptr},        {"is_real(1)", 1, nullptr},        {"is_string(1)", 0, nullptr},
        {"string_length(\"abc\")", 3, nullptr}, {"string_pos(\"\", \"abc\")", 0, nullptr},
        {"string_pos(\"c\", \"abcabc\")", 3, nullptr}, {"string_count(\"aa\", \"aaaa\")", 2, nullptr},
        {"string_count(\"aa\", \"aaa\")", 1, nullptr}, {"string_count(\"\", \"abc\")", 0, nullptr},
        // Three billion characters are refused before any is made.
        {"string_replace_all(string_repeat(\"a\", 1000000), \"a\", string_repeat(\"b\", 3000))", 0, "String too long."},
    };
    // SCOPED_TRACE attaches the expression to any failure inside the loop.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expr);
        const RValue v = Eval(c.expr);
        // Every case must give a real, including the failing ones and the string functions that
        // return counts or positions.
        EXPECT_TRUE(v.IsReal());
        EXPECT_NEAR(v.real, c.value, 1e-12);
        if (c.error) {
            // Only the end of errorLast is compared, since the recorded message may carry text
            // before the function's own message.
            EXPECT_TRUE(game.language.errorLast.ends_with(c.error)) << game.language.errorLast;
        } else {
            EXPECT_FALSE(game.language.errorOccurred) << game.language.errorLast;
        }
    }
    // 10 · cos(45°) = 5√2, checked to the same 1e-12 tolerance as the table.
    EXPECT_NEAR(Eval("lengthdir_x(10, 45)").real, 7.0710678118654755, 1e-12);
}

// Each case must yield a string RValue equal to the text, e.g. string(2.5) gives "2.50" and
// string(1/3) gives "0.33", two decimals for a non-whole number.
TEST_F(Math, TextResults) {
    struct Case {
        const char* expr;
        const char* text;
    } cases[] = {
        {"string(3)", "3"},           {"string(-7)", "-7"},       {"string(2.5)", "2.50"},
        {"string(1/3)", "0.33"},      {"string(\"abc\")", "abc"}, {"string(123456789.123)", "123456789.10"},
        {"string(-1.25)", "-1.25"},   {"string(1000000000000000)", "1000000000000000"},
        {"string(power(10, 30))", "ERROR"},
        {"string_format(3.14159, 8, 3)", "   3.142"}, {"string_format(\"abc\", 10, 2)", "abc"},
        {"string_format(-2, 0, 2)", "-2.00"},
        {"chr(65)", "A"},             {"chr(321)", "A"},
        {"string_copy(\"Hello\", 0, 2)", "He"}, {"string_copy(\"Hello\", 6, 2)", ""},
        {"string_copy(\"Hello\", 2, 100)", "ello"}, {"string_copy(\"Hello\", 2, -1)", ""},
        {"string_char_at(\"Hello\", 5)", "o"}, {"string_char_at(\"Hello\", 6)", ""},
        {"string_delete(\"Hello\", 0, 2)", "Hello"}, {"string_delete(\"Hello\", 2, 100)", "H"},
        {"string_delete(\"Hello\", 2, 2)", "Hlo"},
        {"string_insert(\"X\", \"abc\", 0)", "Xabc"}, {"string_insert(\"X\", \"abc\", 10)", "abcX"},
        {"string_insert(\"X\", \"abc\", 2)", "aXbc"},
        {"string_lower(\"AbC1\")", "abc1"}, {"string_upper(\"AbC1\")", "ABC1"},
        {"string_repeat(\"ab\", 3)", "ababab"}, {"string_repeat(\"ab\", -1)", ""},
        {"string_letters(\"a1B2_c\")", "aBc"}, {"string_digits(\"a1B2_c\")", "12"},
        {"string_lettersdigits(\"a1B2_c\")", "a1B2c"},
        {"string_replace(\"a-b-c\", \"-\", \"+\")", "a+b-c"}, {"string_replace_all(\"a-b-c\", \"-\", \"+\")", "a+b+c"},
        {"string_replace_all(\"Aa\", \"a\", \"x\")", "Ax"}, {"string_replace_all(\"aaa\", \"aa\", \"b\")", "ba"},
        {"string_replace_all(\"ab\", \"\", \"x\")", "ab"}, {"string_replace_all(\"aa\", \"a\", \"aa\")", "aaaa"},
        {"max(\"b\", \"a\", \"c\")", "c"}, {"min(\"b\", \"B\")", "B"}, {"median(\"x\")", "x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expr);
        EXPECT_EQ(Eval(c.expr), S(c.text));
    }
}

// TextToReal is called directly, without a game, and returns whether the whole text parsed.
TEST(MathText, RealsFromText) {
    struct Case {
        const char* text;
        bool ok;
        double value;
    } cases[] = {{"", true, 0}, {"\t\r\n", true, 0}, {"+5", true, 5}, {"-.5", true, -0.5}, {"1.", true, 1},
                 {"1e3", true, 1000}, {"1E-2", true, 0.01}, {"  7  ", true, 7}, {"abc", false, 0}, {"1 2", false, 0},
                 {"1e999", false, 0}, {"\t5", false, 0}};
    // Leading and trailing spaces and an all-whitespace text are accepted, but a leading tab,
    // inner space, letters or an overflowing exponent such as 1e999 are refused.
    for (const Case& c : cases) {
        // v starts at -1, so a successful parse must visibly overwrite it; its value after a
        // refusal is not checked.
        double v = -1;
        EXPECT_EQ(TextToReal(c.text, v), c.ok) << c.text;
        if (c.ok) {
            // Exact equality: each parsed text must give the same double as the literal in the
            // table.
            EXPECT_EQ(v, c.value) << c.text;
        }
    }
}
