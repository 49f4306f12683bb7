// The language end to end: lexing, parsing, folding, operators, the executor, scripts,
// globals, the variable functions, game constants and the error messages, all by
// compiling and running real code.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "code/Code_Error.h"
#include "code/Code_Exec.h"
#include "code/Code_Lexer.h"
#include "code/Code_Main.h"
#include "code/Code_Operator.h"
#include "code/Constant_Main.h"
#include "code/Instance_Class.h"
#include "code/Variable_Main.h"
#include "data/Support_Stream.h"
#include "game/Game_State.h"
#include "TestSupport.h"

// Readable values in failure messages.
static void PrintTo(const RValue& v, std::ostream* os) {
    // Strings print in quotes and reals print bare, so a failure shows the string "3" apart from
    // the real 3.
    if (v.IsString()) *os << '"' << v.str.str() << '"';
    else *os << v.real;
}

namespace {

// The message itself: the last line of a recorded error without its "at position N: ".
std::string ShortMessage(const std::string& full) {
    // The text after the last '\r' is the final line. With no '\r', rfind gives npos, and npos + 1
    // wraps to 0, so the whole text is used.
    const std::string last = full.substr(full.rfind('\r') + 1);
    // Only the first ": " is cut. "at position 1: Unknown function or script: foo" therefore keeps
    // its second colon and gives "Unknown function or script: foo".
    const size_t colon = last.find(": ");
    // A last line with no ": " at all is returned unchanged.
    return colon == std::string::npos ? last : last.substr(colon + 2);
}

// What a row expects: a real, a string or the short message of a failure.
struct RExpect {
    // Check uses this field to decide whether the run must fail and which of real or text it
    // compares.
    enum { kReal, kString, kError } what;
    // Compared only when what is kReal.
    double real = 0;
    // Either the expected string or the expected short error message, depending on what.
    std::string text;
};
// The constructors below fill only the field their kind uses and leave the other at its default.
RExpect Real(double v) { return {RExpect::kReal, v, ""}; }
RExpect Str(std::string s) { return {RExpect::kString, 0, std::move(s)}; }
RExpect Fails(std::string message) { return {RExpect::kError, 0, std::move(message)}; }

// Filled by Run and read by Check. full and message are set only when the run did not succeed.
struct ROutcome {
    // False means Compile refused the text and Execute was never called.
    bool compiled = false;
    bool ok = false;  // compiled and ran
    RValue value;     // the program's result slot or the expression's value
    // full is the whole recorded message, and message is the ShortMessage of it.
    std::string full, message;
};

// Every language test gets a fresh game, fresh globals and two loose instances. The aliases below
// give the suites separate names over this same fixture.
class LanguageFixture : public ::testing::Test {
protected:
    // A new RTestGame per test, so resources, scripts and room lists never carry over between
    // tests.
    RTestGame t;
    // A reference into t, valid for the fixture's whole lifetime because t is declared first.
    RGame& game = t.game;
    // Both are object 0. They are not in the room's lists until AddInstance is called for them, so
    // all, object ids and instance ids do not reach them by default.
    CInstance self{100001, 0}, other{100002, 0};

    // Runs before every test body. gtest builds a new fixture object for each test.
    void SetUp() override {
        // Globals are started before any code runs, so global.x and globalvar have a table to
        // write to.
        StartGlobals(game.language);
        game.language.showErrors = false;  // keep non-fatal errors off standard error
    }

    // Compiles text as a program, or as an expression when expression is true, and runs it with
    // self and other. initial seeds the result slot.
    ROutcome Run(const std::string& text, bool expression = false, RValue initial = RValue()) {
        ROutcome o;
        CCode code(text, expression);
        o.compiled = code.Compile(game.language);
        // The slot is seeded before Execute, so a program that never writes its result keeps
        // initial. EmptyCode relies on this with 42.
        o.value = std::move(initial);
        // Execute is called only after a successful compile.
        if (o.compiled) o.ok = Execute(game.language, &self, &other, code, o.value);
        // Covers both compile and run failures, since ok stays false in either case.
        if (!o.ok) {
            o.full = game.language.recordedMessage;
            o.message = ShortMessage(o.full);
        }
        return o;
    }

    // what names the form being run, so a failing row can be traced to folded or run-time code.
    void Check(const ROutcome& o, const RExpect& e, const std::string& what) {
        SCOPED_TRACE(what);
        if (e.what == RExpect::kError) {
            // Only failure and the message matter here; the value is printed only to explain an
            // unexpected success.
            EXPECT_FALSE(o.ok) << "gave " << testing::PrintToString(o.value);
            EXPECT_EQ(o.message, e.text) << o.full;
            return;
        }
        // ASSERT returns from Check at once, so the value of a failed run is never inspected.
        ASSERT_TRUE(o.ok) << o.full;
        if (e.what == RExpect::kReal) {
            ASSERT_TRUE(o.value.IsReal()) << testing::PrintToString(o.value);
            // EXPECT_DOUBLE_EQ accepts a difference of a few units in the last place, not exact
            // bit equality.
            EXPECT_DOUBLE_EQ(o.value.real, e.real);
        } else {
            ASSERT_TRUE(o.value.IsString()) << testing::PrintToString(o.value);
            EXPECT_EQ(o.value.str.str(), e.text);
        }
    }

    // A variable of an instance (self by default); a real 12345 when missing.
    RValue Get(const std::string& name, CInstance* inst = nullptr, int32_t flat = 0) {
        // Find takes the flat array index (0 for a plain variable) and returns a pointer, or null
        // when nothing is stored there.
        const RValue* v = (inst ? inst : &self)->variables.Find(VariableId(game.language, name), flat);
        // 12345 is only a marker that is easy to spot in a failure and that no case expects as a
        // result.
        return v ? *v : RValue(12345.0);
    }
    // Tells a missing variable from one holding any value, including the marker Get uses.
    bool Has(const std::string& name, CInstance* inst = nullptr) {
        return (inst ? inst : &self)->variables.Has(VariableId(game.language, name));
    }

    // Names every script first so that scripts may call each other, then compiles them.
    void Scripts(const std::vector<std::pair<std::string, std::string>>& list) {
        // The names are listed before any script compiles. A script calling a later one, such as
        // outer calling wr, then resolves at compile time.
        game.resources.resourceNames[kScripts].clear();
        for (const auto& s : list) game.resources.resourceNames[kScripts].push_back(s.first);
        // resize keeps index i of scripts in step with index i of the names.
        game.resources.scripts.resize(list.size());
        for (size_t i = 0; i < list.size(); ++i) {
            game.resources.scripts[i].text = list[i].second;
            game.resources.scripts[i].code = std::make_unique<CCode>(list[i].second, false);
            // An ASSERT in a void helper returns from the helper only; the calling test goes on
            // unless it checks for a fatal failure.
            ASSERT_TRUE(game.resources.scripts[i].code->Compile(game.language)) << list[i].first << ": " << game.language.recordedMessage;
        }
    }

    // Puts an instance in the room list and in its object's list, growing that list as needed.
    // instancesByObjectExact is not touched.
    void AddInstance(CInstance& inst) {
        game.world.instances.push_back(&inst);
        // For objectIndex 1 and a list of size 1, the list grows to size 2 before index 1 is
        // written.
        if (game.world.instancesByObject.size() <= static_cast<size_t>(inst.objectIndex))
            game.world.instancesByObject.resize(inst.objectIndex + 1);
        game.world.instancesByObject[inst.objectIndex].push_back(&inst);
    }
};

using LanguageLexer = LanguageFixture;
using LanguageParser = LanguageFixture;
using LanguageOperators = LanguageFixture;
using LanguageExecutor = LanguageFixture;
using LanguageScripts = LanguageFixture;
using LanguageGlobals = LanguageFixture;
using LanguageVariableFunctions = LanguageFixture;
using LanguageConstants = LanguageFixture;
using LanguageErrors = LanguageFixture;

// ---- lexer ------------------------------------------------------------------------------

TEST(LanguageLexerTokens, KindsAndTexts) {
    using Toks = std::vector<std::pair<int32_t, std::string>>;
    // The kinds 101 and 206 are written as raw numbers as they stand. In the cases, "it''s" lexes
    // as two strings, "1e5" as a number and a name, and "1.2.3" as a single number.
    const struct {
        const char* text;
        // Only the kinds and texts before the final end token are compared.
        Toks expected;  // without the end token
    } cases[] = {
        {"a=b==c", {{kTokIdentifier, "a"}, {101, "="}, {kTokIdentifier, "b"}, {206, "=="}, {kTokIdentifier, "c"}}},
        {"px = 'it''s'", {{kTokIdentifier, "px"}, {kTokAssign, "="}, {kTokString, "it"}, {kTokString, "s"}}},
        {"a // comment", {{kTokIdentifier, "a"}}},
        {"a /* never closed\r\n b = 1", {{kTokIdentifier, "a"}}},
        {"  // only\r\n  /* comments */   ", {}},
        {"", {}},
        {"Repeat repeat", {{kTokIdentifier, "Repeat"}, {kTokRepeat, "repeat"}}},
        {"$1g", {{kTokNumber, "$1"}, {kTokIdentifier, "g"}}},
        {"1e5", {{kTokNumber, "1"}, {kTokIdentifier, "e5"}}},
        {"123.px", {{kTokNumber, "123."}, {kTokIdentifier, "px"}}},
        {"1.2.3", {{kTokNumber, "1.2.3"}}},
        {"s = \"#@`%?\xe9\"", {{kTokIdentifier, "s"}, {kTokAssign, "="}, {kTokString, "#@`%?\xe9"}}},
    };
    // SCOPED_TRACE puts the source text on every failure inside this iteration.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<RToken1> tokens;
        ASSERT_TRUE(Tokenize(c.text, tokens));
        // The list must not be empty even for "" or text with only comments, because the end token
        // is always expected.
        ASSERT_FALSE(tokens.empty());
        EXPECT_EQ(tokens.back().kind, kTokEnd);
        Toks got;
        // i + 1 < size stops before the end token; size is at least 1 here because of the ASSERT
        // above.
        for (size_t i = 0; i + 1 < tokens.size(); ++i) got.emplace_back(tokens[i].kind, tokens[i].text);
        EXPECT_EQ(got, c.expected);
    }
}

// NumberValue turns a number token's text into its value. Hex after $, a lone $ as 0, a leading
// dot, leading zeros and a trailing dot are all covered.
TEST(LanguageLexerTokens, NumberValues) {
    const struct {
        const char* text;
        double value;
    } cases[] = {{"$FF", 255}, {"$ff", 255}, {"$", 0}, {".5", 0.5}, {"007", 7}, {"1.2.3", 1.23}, {"123.", 123}};
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(NumberValue(c.text), c.value) << c.text;
}

// Each symbol follows the 8 characters of "a = 1 + ", so it sits at position 9, counting from 1.
TEST_F(LanguageLexer, StraySymbolsFailAtTheirPosition) {
    // The list covers printable symbols, DEL and several bytes of 0x80 and above.
    for (const char* symbol : {"#", "@", "`", "%", "?", "\x7f", "\x80", "\xe9", "\xff"}) {
        const std::string text = std::string("a = 1 + ") + symbol + " 2";
        SCOPED_TRACE(text);
        std::vector<RToken1> tokens;
        EXPECT_FALSE(Tokenize(text, tokens));
        ASSERT_FALSE(tokens.empty());
        // The last token Tokenize produced carries the position where lexing stopped.
        EXPECT_EQ(tokens.back().position, 9);
        const ROutcome o = Run(text);
        // The same failure surfaces through Compile, both as the short message and as its position
        // prefix.
        EXPECT_FALSE(o.compiled);
        EXPECT_EQ(o.message, "Unexpected symbol.");
        EXPECT_NE(o.full.find("at position 9: "), std::string::npos) << o.full;
    }
    // The same bytes inside comments are ignored.
    EXPECT_TRUE(Run("// # @ \xe9\r\n/* % ? ` */ a = 1").ok);
}

// ---- parser -----------------------------------------------------------------------------

TEST_F(LanguageParser, CompileErrors) {
    // f takes argument0 and is used to check argument counts for scripts.
    Scripts({{"f", "return argument0"}});
    // 16 more ",1" pieces make 17 arguments in total: the string plus 16 ones for execute_string,
    // and 1 plus 16 ones for f.
    std::string seventeen = "execute_string(\"\"", seventeenToScript = "f(1";
    for (int i = 0; i < 16; ++i) seventeen += ",1", seventeenToScript += ",1";
    seventeen += ")";
    seventeenToScript += ")";
    const struct {
        std::string code;
        const char* message;
        // A zero position is never produced for these cases, so it marks a row whose position is
        // left unchecked.
        int32_t position;  // 0: not checked
    } cases[] = {
        {"{ a = 1 } b = 2", "Program ends before end of the code.", 11},
        {"px = 1/0", "Division by 0.", 0},
        {"\"abc\".px = 1", "Left hand side must be a real value.", 0},
        {"f(,1)", "Unexpected symbol in expression.", 3},
        {seventeen, "Wrong number of arguments to function or script.", 0},
        {seventeenToScript, "Wrong number of arguments to function or script.", 0},
        {"show_debug_message(1, 2)", "Wrong number of arguments to function or script.", 0},
        {"show_debug_message()", "Wrong number of arguments to function or script.", 0},
        {"a[1,2,3] = 0", "Only 1- and 2-dimensional arrays are supported.", 0},
        {"foo(1)", "Unknown function or script: foo", 1},
        // The condition is read first, so a bare "if" ends inside an expression.
        {"if", "Unexpected symbol in expression.", 0},
        {"if (1)", "Unexpected end of code reached.", 0},
        {"{ a = 1", "Symbol } expected.", 0},
        {"for i=0", "Symbol ( expected.", 0},
        {"a = (1", "Symbol ) expected.", 0},
        {"show_debug_message(1 2)", "Symbol , or ) expected.", 22},
        {"a[1 2] = 0", "Symbol , or ] expected.", 5},
        {"a[1", "Symbol ] expected.", 0},
        {"switch(1){case 1 a=1}", "Symbol : expected.", 18},
        {"do a = 1", "Keyword until expected.", 0},
        {"a b", "Assignment operator expected.", 3},
        {"1 = 2", "Variable name expected.", 1},
        // ".1" is a number, so after a dot only a name can follow.
        {"a.1 = 2", "Assignment operator expected.", 0},
        {"a.\"b\" = 2", "Variable name expected.", 0},
        {"var argument0", "Cannot redeclare a builtin variable.", 0},
        {"switch (1) a = 1", "Symbol { expected.", 12},
    };
    // Every case must fail to compile. Run-time failures are covered separately.
    for (const auto& c : cases) {
        const ROutcome o = Run(c.code);
        SCOPED_TRACE(c.code);
        EXPECT_FALSE(o.compiled);
        EXPECT_EQ(o.message, c.message) << o.full;
        // The position is matched as the "at position N: " text inside the full message.
        if (c.position) {
            EXPECT_NE(o.full.find("at position " + std::to_string(c.position) + ": "), std::string::npos) << o.full;
        }
    }
}

// f(1,) is 1 * 10 plus an argument1 that was never given, which reads as 0.
TEST_F(LanguageParser, AcceptedForms) {
    Scripts({{"f", "return argument0 * 10 + argument1"}});
    const struct {
        const char* code;
        const char* variable;
        // The value the named variable must hold after the code runs.
        double value;
    } cases[] = {
        {"a = 1 { b = 2 }", "b", 2},
        {"a = 0; if a = 1 b = 2 else b = 3", "b", 3},  // the condition compares
        {"a = 0; if a = 1 b = 2 else b = 3", "a", 0},
        {"a = 1;;;", "a", 1},
        {"a[] = 4", "a", 4},
        {"r = f(1,)", "r", 10},  // the trailing comma adds no argument
        {"if (1) then b = 1 else b = 2", "b", 1},
        {"while 0 do b = 1; b = 5", "b", 5},
        {"begin b = 6 end", "b", 6},
        {"b := 7", "b", 7},
    };
    for (const auto& c : cases) {
        // Clears self before each case so a variable left by an earlier case cannot satisfy a
        // later one.
        self.variables.Clear();
        const ROutcome o = Run(c.code);
        ASSERT_TRUE(o.ok) << c.code << ": " << o.full;
        EXPECT_EQ(Get(c.variable), RValue(c.value)) << c.code;
    }
    // Compiles; only running finds py missing.
    const ROutcome o = Run("px = 1/py");
    EXPECT_TRUE(o.compiled);
    // message is filled because ok is false, even though compiling succeeded.
    EXPECT_EQ(o.message, "Unknown variable py");
}

// An empty program succeeds without touching the result slot, so the seeded 42 survives and no
// variable is created.
TEST_F(LanguageParser, EmptyCode) {
    const ROutcome program = Run("", false, RValue(42.0));
    EXPECT_TRUE(program.ok);
    EXPECT_EQ(program.value, RValue(42.0));
    EXPECT_EQ(self.variables.Count(), 0);

    // An empty expression, by contrast, compiles and evaluates to 0, overwriting the 9 placed in
    // the slot.
    CCode expression("", true);
    ASSERT_TRUE(expression.Compile(game.language));
    RValue v(9.0);
    ASSERT_TRUE(Execute(game.language, &self, &other, expression, v));
    EXPECT_EQ(v, RValue(0.0));

    // A text holding only comments behaves like the empty program.
    const ROutcome comments = Run("  // nothing\r\n /* here */ ", false, RValue(42.0));
    EXPECT_TRUE(comments.ok);
    EXPECT_EQ(comments.value, RValue(42.0));
}

// After var, a, and arrays such as a[1], live in the code's locals and never reach self.
TEST_F(LanguageParser, VarMakesLaterUsesLocal) {
    ASSERT_TRUE(Run("var a; a = 1; b = a + 1;").ok);
    EXPECT_FALSE(Has("a"));
    EXPECT_EQ(Get("b"), RValue(2.0));

    self.variables.Clear();
    // The first a = 1 runs before the declaration and so writes self's a. The later a = 2 and the
    // read of a both use the local.
    ASSERT_TRUE(Run("a = 1; var a; a = 2; b = a;").ok);
    EXPECT_EQ(Get("a"), RValue(1.0));  // written before the declaration
    EXPECT_EQ(Get("b"), RValue(2.0));

    self.variables.Clear();
    // Two names in one var statement both become local, including as an array.
    ASSERT_TRUE(Run("var a, c; a[1] = 3; c = 4; b = a[1] + c;").ok) << game.language.recordedMessage;
    EXPECT_EQ(Get("b"), RValue(7.0));
    EXPECT_FALSE(Has("a"));
    EXPECT_FALSE(Has("c"));
}

// Both cases compile; the failure comes only when they run.
TEST_F(LanguageParser, RunTimeOnlyFailures) {
    const struct {
        const char* code;
        const char* message;
    } cases[] = {
        {";", "Statement expected."},
        {"\"abc\".px[1] = 1", "Wrong type of variable index"},
    };
    for (const auto& c : cases) {
        const ROutcome o = Run(c.code);
        // Failures here must leave compiled true, unlike the CompileErrors cases.
        EXPECT_TRUE(o.compiled) << c.code << ": " << o.full;
        EXPECT_FALSE(o.ok) << c.code;
        EXPECT_EQ(o.message, c.message) << c.code;
    }
}

// In expression mode, text after a complete expression is ignored, so "1 2" is 1. Operations on
// constants fold into a single constant.
TEST_F(LanguageParser, ExpressionsIgnoreTrailingTokensAndFold) {
    const struct {
        const char* text;
        double value;
    } folded[] = {{"1 2", 1}, {"2*3+1", 7}, {"-(5)", -5}, {"(1 + 2) * (3 - 1)", 6}, {"\"a\" == \"a\"", 1}};
    for (const auto& c : folded) {
        CCode code(c.text, true);
        ASSERT_TRUE(code.Compile(game.language)) << c.text;
        // kCodeConstant means compiling already produced the value.
        EXPECT_EQ(code.kind, kCodeConstant) << c.text;
        EXPECT_EQ(code.constant, RValue(c.value)) << c.text;
    }
    // A variable in the expression prevents folding.
    CCode notConstant("px + 1", true);
    ASSERT_TRUE(notConstant.Compile(game.language));
    EXPECT_EQ(notConstant.kind, kCodeExpression);
}

// self joins the room lists so that a = 100001 reaches self's b through a.b.
TEST_F(LanguageParser, Precedence) {
    AddInstance(self);
    const struct {
        const char* setup;
        const char* expression;
        double value;
    } cases[] = {
        {"a = 1; b = 2; c = 0;", "a & b == c", 1},     // (a & b) == c
        {"a = 0; b = 0; c = 0;", "a == b and c", 0},   // (a == b) and c
        {"a = 100001; b = 5;", "-a.b", -5},            // -(a.b)
        {"a = 3; b = 2; c = 1;", "a < b < c", 1},      // (a < b) < c
        {"a = 1; b = 2; c = 1;", "a << b + c", 8},     // a << (b + c)
        {"a = 6; b = 1; c = 1;", "a | b + c", 6},      // a | (b + c)
        {"a = 7; b = 2; c = 3;", "a - b - c", 2},      // left to right
        {"a = 2; b = 3; c = 4;", "a + b * c", 14},
    };
    for (const auto& c : cases) {
        // Each case runs its setup and stores the expression in r, e.g. "a = 2; b = 3; c = 4; r =
        // a + b * c;" which gives 14.
        const std::string code = std::string(c.setup) + " r = " + c.expression + ";";
        const ROutcome o = Run(code);
        ASSERT_TRUE(o.ok) << code << ": " << o.full;
        EXPECT_EQ(Get("r"), RValue(c.value)) << code;
    }
}

// Concatenates count copies of s; the reserve avoids regrowing for 100000 copies.
std::string Repeated(const std::string& s, int count) {
    std::string out;
    out.reserve(s.size() * count);
    for (int i = 0; i < count; ++i) out += s;
    return out;
}

// Each case runs in a child process so that a stack overflow fails only its own check.
TEST_F(LanguageParser, DeepNestingFailsCleanly) {
    // 100000 levels of each construct, far deeper than any real code.
    const int n = 100000;
    const std::string cases[] = {
        "px = " + Repeated("(", n) + "1" + Repeated(")", n),
        Repeated("{", n) + Repeated("}", n),
        Repeated("if 1 ", n) + "px = 1",
        Repeated("with (self) ", n) + "px = 1",
        "px = " + Repeated("-", n) + "1",
        "px = " + Repeated("a[", n) + "0" + Repeated("]", n),
        "px = " + Repeated("abs(", n) + "1" + Repeated(")", n),
        "px = a" + Repeated(".b", n),
    };
    for (const std::string& code : cases) {
        SCOPED_TRACE(code.substr(0, 24));
        // EXPECT_EXIT runs the block in a child process. A crash or an exit code of 1 fails only
        // this case, and code 0 requires a refusal with a message.
        EXPECT_EXIT(
            {
                const ROutcome o = Run(code);
                std::exit(!o.compiled && !o.message.empty() ? 0 : 1);
            },
            testing::ExitedWithCode(0), "");
    }
}

// For the long sum, both a correct value and a refusal with a message count as passing; only a
// crash fails.
TEST_F(LanguageParser, LongButShallowCode) {
    // A long flat sum either compiles to its value or is refused; it never crashes.
    const int n = 100000;
    EXPECT_EXIT(
        {
            const ROutcome o = Run("px = 1" + Repeated("+1", n - 1));
            std::exit((o.ok && Get("px") == RValue(double(n))) || (!o.compiled && !o.message.empty()) ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
    // 100000 short statements in a row must always run, since they nest nothing.
    const ROutcome flat = Run(Repeated("px = 1; ", n));
    EXPECT_TRUE(flat.ok) << flat.full;
    // Nesting as deep as real code goes compiles and runs.
    const ROutcome nested = Run(Repeated("{", 200) + "px = " + Repeated("(", 100) + "2" + Repeated(")", 100) +
                                Repeated("}", 200));
    ASSERT_TRUE(nested.ok) << nested.message;
    EXPECT_EQ(Get("px"), RValue(2.0));
}

// ---- operators --------------------------------------------------------------------------

TEST_F(LanguageOperators, FoldedAndAtRunTime) {
    // "0." followed by 299 zeros and a 1 is 10 to the power -300. The lexer reads no exponent
    // ("1e5" lexes as 1 and e5), so it is spelled out.
    const std::string tiny = "0." + std::string(299, '0') + "1";  // 1e-300
    const struct {
        // An empty left marks a unary operator such as ! or ~ applied to right.
        std::string left, op, right;  // no left: a unary operator
        // Strings repeat under number * string. Logical operators treat a value of 0.5 or more as
        // true, which is why !0.4 is 1 and !0.5 is 0. Comparisons give equality within a small
        // tolerance, as the 0.1 + 0.2 == 0.3 row shows.
        RExpect expected;
    } cases[] = {
        {"\"ab\"", "+", "\"cd\"", Str("abcd")},
        {"\"ab\"", "+", "1", Fails("Wrong type of arguments to +.")},
        {"1", "+", "\"ab\"", Fails("Wrong type of arguments to +.")},
        {"3", "*", "\"ab\"", Str("ababab")},
        {"\"ab\"", "*", "3", Fails("Wrong type of arguments to *.")},
        {"2.5", "*", "\"x\"", Str("xx")},
        {"-1", "*", "\"x\"", Str("")},
        {"\"ab\"", "-", "\"a\"", Fails("Wrong type of arguments to -.")},
        {"\"abc\"", "<", "\"abd\"", Real(1)},
        {"\"B\"", "<", "\"a\"", Real(1)},
        {"\"b\"", ">=", "\"b\"", Real(1)},
        {"\"a\"", "==", "1", Fails("Cannot compare arguments.")},
        {"", "!", "0.4", Real(1)},
        {"", "!", "0.5", Real(0)},
        {"", "not ", "\"a\"", Fails("Wrong type of arguments to unary operator.")},
        {"", "-", "\"a\"", Fails("Wrong type of arguments to unary operator.")},
        {"5", "&", "3", Real(1)},
        {"5", "|", "3", Real(7)},
        {"5", "^", "3", Real(6)},
        {"2.5", "|", "0", Real(2)},
        {"3.5", "|", "0", Real(4)},
        {"1", "<<", "3", Real(8)},
        {"1", "<<", "64", Real(0)},
        {"", "~", "5", Real(-6)},
        {"-1", ">>", "1", Real(9223372036854775807.0)},
        {"1", "/", "0", Fails("Division by 0.")},
        {"1", " div ", "0", Fails("Division by 0.")},
        {"1", " mod ", "0", Fails("Modulo by 0.")},
        {"1", "/", tiny, Real(1.0 / NumberValue(tiny))},
        {"0.3", " xor ", "0.7", Real(1)},
        {"1", " and ", "0.5", Real(1)},
        {"0.4", " or ", "0.4", Real(0)},
        {"7", " div ", "2", Real(3)},
        {"-7", " div ", "2", Real(-3)},
        {"7", " mod ", "3", Real(1)},
        {"-7", " mod ", "3", Real(-1)},
        {"5.5", " mod ", "2", Real(1.5)},
        {"7", " mod ", "-3", Real(1)},
        {"-6", " mod ", "3", Real(0)},
        {"1000000000000007", " mod ", "10", Real(7)},
        {"-4000000000000003", " mod ", "1000", Real(-3)},
        {"7.5", " mod ", "-2", Real(1.5)},
        {"\"7\"", " mod ", "2", Fails("Wrong type of arguments to mod.")},
        {"0.1 + 0.2", "==", "0.3", Real(1)},
        {"0.00000000000001", ">", "0", Real(0)},
        {"0.00000000000001", ">=", "0", Real(1)},
        {"0", "<", "0.00000000000001", Real(0)},
        {"0", "!=", "0.00000000000001", Real(0)},
    };
    for (const auto& c : cases) {
        // First form: the operation written with both operands as literals, e.g. "5&3", compiled
        // as an expression so that it folds.
        const std::string folded = c.left.empty() ? c.op + c.right : c.left + c.op + c.right;
        Check(Run(folded, true), c.expected, "folded: " + folded);
        // Second form: the operands go into variables, so the operator runs at execution time. A
        // unary row becomes "r = 0.4; result = !r".
        const std::string runtime = c.left.empty() ? "r = " + c.right + "; result = " + c.op + "r"
                                                   : "l = " + c.left + "; r = " + c.right + "; result = l" + c.op + "r";
        ROutcome o = Run(runtime);
        // Only run-time failures are allowed here, because variables prevent folding.
        EXPECT_TRUE(o.compiled) << runtime << ": " << o.full;
        // The program's value in the result slot is replaced by the variable result before
        // checking.
        if (o.ok) o.value = Get("result");
        Check(o, c.expected, "run: " + runtime);
        // Unary rows have no third form.
        if (c.left.empty()) continue;
        // A constant on the right takes handlers of its own (mod by a whole constant, for one).
        const std::string constant = "l = " + c.left + "; result = l" + c.op + c.right;
        o = Run(constant);
        if (o.ok) o.value = Get("result");
        Check(o, c.expected, "run: " + constant);
    }
}

// The integer short path of mod gives the bits of the real formula, down to the sign of a
// zero, for whole numbers up to and past 2^53 and for fractions.
TEST(LanguageRealModulo, WholeNumbersMatchTheRealFormula) {
    // The reference result: l minus TruncatedQuotient(l / r) times r, all in doubles. RealModulo
    // must match it bit for bit.
    const auto formula = [](double l, double r) { return l - static_cast<double>(TruncatedQuotient(l / r)) * r; };
    const double big = 9007199254740992.0;  // 2^53
    std::vector<double> values = {0.0,      -0.0,      1,        -1,       2,           3,        7,
                                  -7,       1000,      -1000,    0.5,      -2.5,        1e300,    -1e300,
                                  big - 1,  big,       big + 2,  1 - big,  -big,        big / 3,  9.5e18,
                                  -9.5e18,  4294967296.0, 123456789012345.0, -98765432109.0};
    // The seed is advanced by a 64-bit multiply-and-add that wraps modulo 2^64, giving the same
    // sequence on every run.
    uint64_t seed = 0x9E3779B97F4A7C15ull;
    for (int i = 0; i < 2000; ++i) {  // whole numbers of every size, both signs
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        // The top 6 bits pick a shift; bits % 54 then gives 0 to 53.
        const int bits = static_cast<int>(seed >> 58);  // 0 to 63
        // seed >> 11 leaves 53 bits, so the cast to int64_t is never negative. Shifting by 0 to 53
        // gives magnitudes from a full 53 bits down to 0.
        const double v = static_cast<double>(static_cast<int64_t>(seed >> 11) >> (bits % 54));
        // Odd i keep the value and even i negate it, so both signs appear.
        values.push_back(i % 2 ? v : -v);
    }
    int checked = 0;
    // All 2,025 values act as dividends, against every 37th value as divisor: indices 0, 37, up to
    // 1998.
    for (double l : values)
        for (size_t k = 0; k < values.size(); k += 37) {
            const double r = values[k];
            // Zero divisors are skipped: the fixed 0.0 at index 0, and any random value that
            // shifted down to 0.
            if (r == 0) continue;
            const double want = formula(l, r), got = RealModulo(l, r);
            // The sign bit is checked separately because ASSERT_EQ on doubles treats -0.0 and 0.0
            // as equal.
            ASSERT_EQ(std::signbit(want), std::signbit(got)) << l << " mod " << r;
            ASSERT_EQ(want, got) << l << " mod " << r;
            ++checked;
        }
    EXPECT_GT(checked, 100000);
    // Dividends next to multiples of the divisor, where a quotient through the reciprocal
    // can land one off, and at the edges of each short path.
    const double divisors[] = {1, 2, 3, 7, 10, 49, 360, 1000, 65537, 4294967311.0, 1125899906842623.0, 1125899906842624.0};
    const double quotients[] = {0, 1, 2, 3, 1000, 123457, 4294967296.0, 1099511627775.0, 281474976710655.0};
    for (double r : divisors)
        for (double q : quotients)
            for (double d : {-1.0, 0.0, 1.0})
                for (double sl : {1.0, -1.0})
                    for (double sr : {1.0, -1.0}) {
                        // l lies next to a multiple of the divisor, d away, with both signs. For r
                        // = 7, q = 3 and d = -1, l is 20.
                        const double l = sl * (q * r + d);
                        // Dividends of 2^54 or more are left out of this sweep.
                        if (std::fabs(l) >= 2 * big) continue;
                        const double want = formula(l, sr * r), got = RealModulo(l, sr * r);
                        ASSERT_EQ(std::signbit(want), std::signbit(got)) << l << " mod " << sr * r;
                        ASSERT_EQ(want, got) << l << " mod " << sr * r;
                        // Only divisors that IsShortWholeDivisor accepts go on to the
                        // constant-divisor form.
                        if (!IsShortWholeDivisor(r)) continue;
                        // RealModulo<true> is the variant used for a constant divisor, and it must
                        // agree with the formula too.
                        const double byConstant = RealModulo<true>(l, sr * r);  // as a constant divisor
                        ASSERT_EQ(std::signbit(want), std::signbit(byConstant)) << l << " mod " << sr * r;
                        ASSERT_EQ(want, byConstant) << l << " mod " << sr * r;
                    }
}

// Comparisons take the sign of the double difference far from the tolerance and the long
// double difference near it: both must decide as the long double difference does.
TEST(LanguageComparisons, ShortPathMatchesTheLongDoubleDifference) {
    // The bases include NaN, so the two paths must also agree when the difference is NaN.
    const double bases[] = {0, 1, -1, 0.1, 0.3, 1e-13, 5e-13, -2.5, 1e6, 1e15, 9007199254740992.0, 1e300, std::nan("")};
    // The offsets cluster around 1e-13 and 1e-12, where the difference is close to the tolerance
    // and the decision can flip.
    const double offsets[] = {0,      1e-14,   5e-14,   9.9e-14, 1e-13,   1.01e-13, 2e-13, 9.99e-13,
                              1e-12, 1.001e-12, 1.1e-12, 1e-9,    1e-6,    1,        1e20};
    // kTokAssign is included because = also compares inside expressions, as the if a = 1 case in
    // AcceptedForms shows.
    const int32_t ops[] = {kTokLess, kTokLessEqual, kTokGreater, kTokGreaterEqual, kTokEqual, kTokNotEqual, kTokAssign};
    for (double l : bases)
        for (double o : offsets)
            for (double r : {l + o, l - o, o, -o})
                for (int32_t op : ops)
                    ASSERT_EQ(CompareReals(op, l, r), CompareDifference(op, static_cast<long double>(l) - static_cast<long double>(r)))
                        << l << " op " << op << " " << r;
}

// ---- executor ---------------------------------------------------------------------------

TEST_F(LanguageExecutor, Values) {
    // argument0 holds 7 for every case below, and the two cases that read argument see it.
    game.language.arguments.Write(0, RValue(7.0));
    // A plain variable is element 0 of its array, and a[0, 4] is a[4]. repeat rounds its count to
    // the nearest whole number, with halves going to even: 2.5 gives 2 and 3.5 gives 4. switch
    // falls through, also through default. The string "5" matches only case "5".
    const struct {
        const char* code;
        const char* variable;
        // The expected RValue, including its type: a string result must be a string.
        RValue value;
    } cases[] = {
        {"a = 3; b = a[0];", "b", RValue(3.0)},
        {"a[0, 4] = 1; b = a[4];", "b", RValue(1.0)},
        {"a[4] = 2; b = a[0, 4];", "b", RValue(2.0)},
        {"a[5] = 1; b = a[3];", "b", RValue(0.0)},
        {"a[31999, 31999] = 7; b = a[31999, 31999];", "b", RValue(7.0)},
        {"n = 0; repeat (2.5) n += 1;", "n", RValue(2.0)},
        {"n = 0; repeat (3.5) n += 1;", "n", RValue(4.0)},
        {"n = 0; repeat (-1) n += 1;", "n", RValue(0.0)},
        {"n = 0; while (n < 4) n += 1;", "n", RValue(4.0)},
        {"n = 0; do n += 1 until n >= 3", "n", RValue(3.0)},
        {"n = 0; for (i = 0; i < 10; i += 1) { if (i == 5) break; if (i mod 2) continue; n += 1; }", "n", RValue(3.0)},
        {"n = 0; repeat (5) { n += 1; if (n == 2) break; }", "n", RValue(2.0)},
        {"a = 1; exit; a = 2;", "a", RValue(1.0)},
        {"a = 1; break; a = 2;", "a", RValue(1.0)},
        {"s = \"\"; switch (3) { case 1: s += \"1\"; default: s += \"d\"; case 3: s += \"3\"; }", "s", RValue::Str("d3")},
        {"s = \"\"; switch (\"5\") { case 5: s += \"n\"; }", "s", RValue::Str("")},
        {"s = \"\"; switch (\"5\") { case 5: s += \"n\"; case \"5\": s += \"s\"; }", "s", RValue::Str("s")},
        {"s = \"\"; switch (1) { case 1: s += \"a\"; break; case 2: s += \"b\"; }", "s", RValue::Str("a")},
        {"s = \"\"; switch (1) { case 1: s += \"a\"; case 2: s += \"b\"; }", "s", RValue::Str("ab")},
        {"s = \"\"; switch (2) { case 1: case 2: s += \"x\"; default: s += \"d\"; }", "s", RValue::Str("xd")},
        {"b = argument[16];", "b", RValue(7.0)},
        // Code refuses negative indices; the variable functions pass them on.
        {"b = variable_local_array_get(\"argument\", -1);", "b", RValue(7.0)},
        {"execute_string(\"a = argument0 + 1\", 5);", "a", RValue(6.0)},
        {"a = 5; a -= 2; a *= 4; a /= 3; a |= 8; a &= 12; a ^= 1;", "a", RValue(13.0)},
        {"s = \"a\"; s += \"b\";", "s", RValue::Str("ab")},
        // Strings grown in place: a copy taken before keeps its value, a string added to
        // itself reads itself whole, and the other kind or a number fall back to the rules.
        {"s = \"ab\"; t = s; s += \"c\"; s = s + \"d\"; s += t;", "s", RValue::Str("abcdab")},
        {"s = \"ab\"; t = s; s += \"c\"; s = s + \"d\";", "t", RValue::Str("ab")},
        {"s = \"ab\"; repeat (3) s += s; t = \"x\"; repeat (2) t = t + t;", "s", RValue::Str("abababababababab")},
        {"t = \"x\"; repeat (2) t = t + t + chr(65);", "t", RValue::Str("xxAxxAA")},
        {"s = \"\"; for (i = 0; i < 4; i += 1) s = s + string_char_at(\"wxyz\", i + 1);", "s", RValue::Str("wxyz")},
        {"a[3] = \"p\"; a[3] += \"q\"; a[3] = a[3] + \"r\"; s = a[3];", "s", RValue::Str("pqr")},
        {"s = 1; s = s + 2; s += 3;", "s", RValue(6.0)},
        {"s = \"b\"; if (s > \"a\") b = 1 else b = 2;", "b", RValue(1.0)},
        {"px = 0.00000000000001; py = 0; if (px > py) b = 1 else b = 2;", "b", RValue(2.0)},
        {"px = 0.1; py = px + 0.2; if (py == 0.3) b = 1 else b = 2;", "b", RValue(1.0)},
    };
    // Variables are cleared per case, so each case starts with an empty self.
    for (const auto& c : cases) {
        self.variables.Clear();
        const ROutcome o = Run(c.code);
        EXPECT_TRUE(o.ok) << c.code << ": " << o.full;
        // The actual value is printed too, because EXPECT_EQ on RValue may not print it readably.
        EXPECT_EQ(Get(c.variable), c.value) << c.code << " gave " << testing::PrintToString(Get(c.variable));
    }
}

// Each case compiles and fails while running. 31999 is the highest index allowed in each
// dimension, so 32000 is refused.
TEST_F(LanguageExecutor, Failures) {
    const struct {
        const char* code;
        const char* message;
    } cases[] = {
        {"a[5] = 1; b = a[7];", "Unknown variable a or array index out of bounds"},
        {"px += 1;", "Unknown variable px"},
        {"py = px;", "Unknown variable px"},
        {"a[-1] = 0;", "Negative array index"},
        {"a[32000] = 0;", "Array index >= 32000"},
        {"a[0, 32000] = 0;", "Array index >= 32000"},
        {"a[\"1\"] = 0;", "Wrong type of array index"},
        {"repeat (\"2\") px = 1;", "Repeat count must be a number"},
        {"if (\"a\") px = 1;", "Expression expected"},
        {"with (-5) px = 1;", "Cannot use global in with statement."},
        {"with (-7) px = 1;", "Cannot use local in with statement."},
        {"a = 1; a /= 0;", "Division by 0."},
        {"a = \"s\"; a -= 1;", "Wrong type of arguments to -."},
        {"a = \"s\"; a += 1;", "Wrong type of arguments to +."},
        {"a = \"s\"; a = a + 1;", "Wrong type of arguments to +."},
        {"a = 1; a = a + \"s\";", "Wrong type of arguments to +."},
        {"s = \"a\"; if (s == 1) b = 1;", "Cannot compare arguments."},
        {"z = 0; px = 1; py = 1/z;", "Division by 0."},
    };
    // The variables are cleared before each case, so the checks after the loop see only the last
    // case.
    for (const auto& c : cases) {
        self.variables.Clear();
        const ROutcome o = Run(c.code);
        EXPECT_TRUE(o.compiled) << c.code << ": " << o.full;
        EXPECT_FALSE(o.ok) << c.code;
        EXPECT_EQ(o.message, c.message) << c.code;
    }
    // What ran before the failure stays done.
    EXPECT_EQ(Get("px"), RValue(1.0));
    EXPECT_FALSE(Has("py"));
}

// With uninitialisedAsZero, a missing variable, global or array element reads as 0 and += starts
// from 0.
TEST_F(LanguageExecutor, UninitialisedAsZero) {
    game.language.uninitialisedAsZero = true;
    ASSERT_TRUE(Run("px += 1; py = never; a[5] = 1; b = a[7]; c = global.nothing;").ok) << game.language.recordedMessage;
    EXPECT_EQ(Get("px"), RValue(1.0));
    EXPECT_EQ(Get("py"), RValue(0.0));
    EXPECT_EQ(Get("b"), RValue(0.0));
    EXPECT_EQ(Get("c"), RValue(0.0));
    // Reading never creates the variable: never and global.nothing stay absent.
    EXPECT_FALSE(Has("never"));
    EXPECT_FALSE(game.language.globals.Has(VariableId(game.language, "nothing")));
}

// The slot takes the value of the last top-level assignment, or of return, which also stops the
// code. The init and step of a for loop and a bare var leave the seeded 42.
TEST_F(LanguageExecutor, ResultSlot) {
    const struct {
        const char* code;
        RValue value;
    } cases[] = {
        {"px = 5", RValue(5.0)},
        {"return 2", RValue(2.0)},
        {"return 2; px = 5", RValue(2.0)},
        {"for (i = 0; i < 3; i += 1) {}", RValue(42.0)},
        {"var v;", RValue(42.0)},
        {"px = 1; px += 2", RValue(3.0)},
        {"s = \"a\"; repeat (2) s += \"b\"", RValue::Str("abb")},
        {"s = \"a\"; repeat (2) s = s + \"c\"", RValue::Str("acc")},
    };
    for (const auto& c : cases) {
        // 42 is seeded so that cases which write nothing can be told apart from ones that write 0.
        const ROutcome o = Run(c.code, false, RValue(42.0));
        ASSERT_TRUE(o.ok) << c.code << ": " << o.full;
        EXPECT_EQ(o.value, c.value) << c.code << " gave " << testing::PrintToString(o.value);
    }
}

// The matching case comes after default. The test shows that a case label after default is never
// evaluated: tick() does not run, and control falls from default into the next body, so a is 3.
TEST_F(LanguageExecutor, CaseAfterDefaultIsNeverEvaluated) {
    Scripts({{"tick", "global.ticks += 1; return 3"}});
    ASSERT_TRUE(Run("global.ticks = 0; switch (3) { case 1: a = 1; default: a = 2; case tick(): a = 3; }").ok)
        << game.language.recordedMessage;
    EXPECT_EQ(Get("a"), RValue(3.0));
    // ticks stays 0, which proves tick() was never called.
    EXPECT_EQ(*game.language.globals.Find(VariableId(game.language, "ticks"), 0), RValue(0.0));
}

// a is object 0 with n = 2, and is the only instance in the room.
TEST_F(LanguageExecutor, Designators) {
    game.resources.resourceNames[kObjects] = {"obj_a", "obj_b"};
    CInstance a(100003, 0);
    a.variables.Set(VariableId(game.language, "n"), 0, RValue(2.0));
    AddInstance(a);
    // Gives obj_b (object 1) an empty list, so obj_b names an object that has no instances.
    game.world.instancesByObject.resize(2);

    // Nobody to write to: silently nothing; reading then fails.
    ROutcome o = Run("obj_b.px = 1; (100007).px = 1;");
    EXPECT_TRUE(o.ok) << o.full;
    // Reading through the same designator fails instead.
    o = Run("py = obj_b.px;");
    EXPECT_EQ(o.message, "Unknown variable px");
    EXPECT_FALSE(Has("px", &a));

    // obj_a.k writes to every instance of obj_a, here just a. (100003).n reads by instance id.
    // other.o writes to the other passed to Execute.
    ASSERT_TRUE(Run("obj_a.k = 4; py = (100003).n; z = obj_a.k; global.g = 6; w = global.g; other.o = 1;").ok)
        << game.language.recordedMessage;
    EXPECT_EQ(Get("k", &a), RValue(4.0));
    EXPECT_EQ(Get("py"), RValue(2.0));
    EXPECT_EQ(Get("z"), RValue(4.0));
    EXPECT_EQ(Get("w"), RValue(6.0));
    EXPECT_EQ(Get("o", &other), RValue(1.0));
    // global.g lands in the globals table and not on self, as the next check confirms.
    EXPECT_EQ(*game.language.globals.Find(VariableId(game.language, "g"), 0), RValue(6.0));
    EXPECT_FALSE(Has("g"));
}

// show_debug_message writes its argument and a newline to standard output, which is captured here.
// The real 3 prints as "3".
TEST_F(LanguageExecutor, ShowDebugMessage) {
    testing::internal::CaptureStdout();
    const ROutcome o = Run("show_debug_message(\"hi\"); show_debug_message(3)");
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(o.ok) << o.full;
    EXPECT_EQ(out, "hi\n3\n");
}

// ---- with -------------------------------------------------------------------------------

class LanguageWithRoom : public LanguageFixture {
protected:
    // Objects 0, 1, 0, 1 with n = 1, 2, 3, 4. self and other are not in these lists.
    CInstance i1{100003, 0}, i2{100004, 1}, i3{100005, 0}, i4{100006, 1};
    void SetUp() override {
        LanguageFixture::SetUp();
        int n = 1;
        for (CInstance* i : {&i1, &i2, &i3, &i4}) {
            i->variables.Set(VariableId(game.language, "n"), 0, RValue(double(n++)));
            AddInstance(*i);
        }
        // i3 is marked, so every way of reaching instances below skips it.
        i3.marked = true;
    }
};

TEST_F(LanguageWithRoom, VisitsInstances) {
    // Each visit appends its n as a digit. with (all) reaches i1, i2 and i4, giving 124. with (0)
    // gives only 1, since i3 is marked and self is not listed. with (1) gives 24.
    const struct {
        const char* code;
        // 0 means no instance was visited.
        double visited;  // the n of each visited instance, as digits in visiting order
    } cases[] = {
        {"with (all) other.visited = other.visited * 10 + n;", 124},
        {"with (0) other.visited = other.visited * 10 + n;", 1},
        {"with (1) other.visited = other.visited * 10 + n;", 24},
        {"with (7) other.visited = other.visited * 10 + n;", 0},
        {"with (100004) other.visited = other.visited * 10 + n;", 2},
        {"with (100005) other.visited = other.visited * 10 + n;", 0},
        {"with (100099) other.visited = other.visited * 10 + n;", 0},
        {"with (noone) other.visited = other.visited * 10 + n;", 0},
        {"with (all) { if (n == 2) break; other.visited = other.visited * 10 + n; }", 1},
        {"with (all) { if (n == 2) continue; other.visited = other.visited * 10 + n; }", 14},
        {"with (all) { other.visited = other.visited * 10 + n; exit; }", 1},
        {"with (self) visited = visited * 10 + 9;", 9},
    };
    // visited is reset on self before each case, and each visit writes it through other, which is
    // self inside with.
    for (const auto& c : cases) {
        self.variables.Set(VariableId(game.language, "visited"), 0, RValue(0.0));
        const ROutcome o = Run(c.code);
        ASSERT_TRUE(o.ok) << c.code << ": " << o.full;
        EXPECT_EQ(Get("visited"), RValue(c.visited)) << c.code;
    }
    // No visit wrote visited on the visited instance itself.
    EXPECT_FALSE(Has("visited", &i1));
}

// Inside with, other is the instance that ran the with, here self, so every visited instance
// copies self's tag.
TEST_F(LanguageWithRoom, OtherIsTheOuterSelf) {
    self.variables.Set(VariableId(game.language, "tag"), 0, RValue(77.0));
    ASSERT_TRUE(Run("with (all) got = other.tag;").ok) << game.language.recordedMessage;
    EXPECT_EQ(Get("got", &i1), RValue(77.0));
    EXPECT_EQ(Get("got", &i4), RValue(77.0));
    // The marked i3 is skipped and gets no got.
    EXPECT_FALSE(Has("got", &i3));
    // Nested: the inner other is the instance of the outer with.
    ASSERT_TRUE(Run("with (100003) with (100004) inner = other.n;").ok) << game.language.recordedMessage;
    EXPECT_EQ(Get("inner", &i2), RValue(1.0));
}

// A write through all or an object index reaches every unmarked instance in it. A read takes the
// first unmarked one in list order.
TEST_F(LanguageWithRoom, DesignatorsOverSeveralInstances) {
    ASSERT_TRUE(Run("all.w = 5; (1).v = 3; a = all.n; b = (1).n; c = (0).n;").ok) << game.language.recordedMessage;
    EXPECT_EQ(Get("w", &i1), RValue(5.0));
    EXPECT_EQ(Get("w", &i4), RValue(5.0));
    EXPECT_FALSE(Has("w", &i3));
    EXPECT_FALSE(Has("v", &i1));
    EXPECT_EQ(Get("v", &i2), RValue(3.0));
    EXPECT_EQ(Get("v", &i4), RValue(3.0));
    // all.n reads i1. (1).n reads i2, the first of object 1. (0).n reads i1.
    EXPECT_EQ(Get("a"), RValue(1.0));  // the first instance that is not marked
    EXPECT_EQ(Get("b"), RValue(2.0));
    EXPECT_EQ(Get("c"), RValue(1.0));
}

// other is 100002, which is not in the room, yet with (other) still runs its body once. k ends at
// 1, so the break left the while loop as well as the with.
TEST_F(LanguageWithRoom, BreakInsideWithLeavesTheLoop) {
    ASSERT_TRUE(Run("k = 0; while (true) { k += 1; if (k > 5) break; with (other) break; }").ok)
        << game.language.recordedMessage;
    EXPECT_EQ(Get("k"), RValue(1.0));
}

// ---- scripts ----------------------------------------------------------------------------

TEST_F(LanguageScripts, CallsResultsAndArguments) {
    // wr writes argument3 and argument0 past the arguments it was given. outer checks that its own
    // arguments are unchanged after the call.
    Scripts({
        {"set5", "px = 5"},
        {"ret2", "return 2; px = 9"},
        {"fib", "if (argument0 < 2) return argument0; return fib(argument0 - 1) + fib(argument0 - 2);"},
        {"keep", "if (argument0 > 0) keep(argument0 - 1); return argument0;"},
        {"loc", "var t; t = argument0; return t"},
        {"args", "return argument0 * 100 + argument1 * 10 + argument15"},
        {"nothing", ""},
        // Arguments written past the ones given, and the caller's arguments kept around a call.
        {"wr", "argument3 = \"w\"; argument0 = \"z\"; return argument1 + argument3;"},
        {"outer", "var a; a = wr(argument1, \"b\"); return argument0 + argument1 + argument2 + string(argument3) + a;"},
        {"bad", "return argument0 + undefined_v;"},
    });
    // The outer case traces as follows. wr("q", "b") returns "b" + "w". outer then builds "pqr" +
    // "0" + "bw", since its argument3 was never given. The top-level argument3 and argument0 read
    // as 0, which adds "00".
    const struct {
        const char* code;
        RValue value;
    } cases[] = {
        {"r = set5()", RValue(5.0)},
        {"r = ret2()", RValue(2.0)},
        {"r = fib(15)", RValue(610.0)},
        {"r = keep(3)", RValue(3.0)},
        {"r = args(1, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3)", RValue(123.0)},
        {"r = args(4)", RValue(400.0)},
        {"r = nothing()", RValue(0.0)},
        {"t = 9; r = loc(4)", RValue(4.0)},
        {"r = outer(\"p\", \"q\", \"r\") + string(argument3) + string(argument0)", RValue::Str("pqr0bw00")},
    };
    // Cases share self's variables, so loc's t = 9 set by the caller is still there for the checks
    // after the loop.
    for (const auto& c : cases) {
        const ROutcome o = Run(c.code);
        ASSERT_TRUE(o.ok) << c.code << ": " << o.full;
        EXPECT_EQ(Get("r"), c.value) << c.code << " gave " << testing::PrintToString(Get("r"));
    }
    // The script's local t shares its id with the instance variable t, which stays.
    EXPECT_EQ(Get("t"), RValue(9.0));
    // The same variable read directly with flat index 0, skipping Get's default.
    EXPECT_EQ(*self.variables.Find(VariableId(game.language, "t"), 0), RValue(9.0));
    // set5 wrote self's px. ret2's px = 9 never ran.
    EXPECT_EQ(Get("px"), RValue(5.0));  // set5 ran for self; ret2 stopped at its return
    // A call that fails, in an argument or in the script, leaves no argument behind.
    for (const char* code : {"r = outer(bad(\"s\", 2), 1)", "r = args(\"s\", bad(\"s\", 1, 2, 3))"}) {
        EXPECT_FALSE(Run(code).ok) << code;
        // After either failure no argument frame is left in use, and all kMaxArguments arguments
        // read back as real 0.
        EXPECT_EQ(game.language.arguments.inUse, 0) << code;
        for (int32_t i = 0; i < kMaxArguments; ++i) EXPECT_EQ(game.language.arguments[i], RValue(0.0)) << code;
    }
}

// Locals live in slots numbered when the code is compiled: each call has its own, unset
// until written, and a designator worked out while running still reaches them by name.
TEST_F(LanguageScripts, LocalsHaveSlotsOfTheirOwn) {
    // big declares 1,200 v locals plus r, so each call needs 1,201 slots.
    std::string big = "var ";
    for (int i = 0; i < 1200; ++i) big += "v" + std::to_string(i) + ", ";
    // big(n) returns n + 2n + big(n - 1), and big(0) gives 0. So big(9) is 3 × 45 = 135, and two
    // calls give 270.
    big += "r; r = 0; v0 = argument0; v1199 = argument0 * 2; if (argument0 > 0) r = big(argument0 - 1); "
           "return v0 + v1199 + r;";
    // `leave` sets a string and an array when asked, and reads them otherwise: slots given
    // back must be unset again, whatever they held.
    Scripts({{"rec", "var t; t = argument0; if (argument0 > 0) rec(argument0 - 1); return t;"},
             {"big", big},
             {"leave", "var a, b; if (argument0) { a = \"s\"; b[3] = 1; return 0; } return a + b[3] + 5;"},
             {"twice", "return argument0 * 2;"},
             {"echo", "return argument0 + \"!\";"},
             {"quiet", "exit;"}});
    // "-7" designates the local scope, as the refusal of with (-7) shows, so d.t writes the
    // declared local t. Array indices round halves to even: 2.5 gives 2, 3.5 gives 4, so the first
    // element row gives 7 × 10 + 8 = 78. The rows using w give 3 × 10 + 7 = 37.
    const struct {
        const char* code;
        // The expected value of r, type included.
        RValue value;
    } cases[] = {
        {"r = rec(6)", RValue(6.0)},
        // 1,201 slots a call, ten calls deep and back, twice: the slots span several blocks.
        {"r = big(9) + big(9)", RValue(270.0)},
        {"var a; a[3] = 5; r = a[0] + a[3]", RValue(5.0)},
        {"var t; d = -7; d.t = 4; r = t", RValue(4.0)},
        {"d = -7; d.u = 6; r = d.u + (-7).u", RValue(12.0)},
        {"var t; t = 1; execute_string(\"var t; t = 5;\"); r = t", RValue(1.0)},
        {"var s; s = \"a\"; s += \"b\"; s = s + \"c\"; r = s", RValue::Str("abc")},
        {"var i, n; n = 0; for (i = 0; i < 5; i += 1) n += i; r = n", RValue(10.0)},
        // A script's value stored in a local: the arguments read the local's old value.
        {"var z; z = 3; z = twice(twice(z)); r = z", RValue(12.0)},
        {"var z; z = \"a\"; z = echo(z + \"b\"); r = z", RValue::Str("ab!")},
        {"var z; z = \"s\"; z = quiet(); r = z", RValue(0.0)},
        // Elements at local indices: whole, rounded ties to even, in two dimensions, read
        // and updated in place.
        {"var i, a; i = 2.5; a[i] = 7; a[3] = 1; i = 3.5; a[i] = 8; r = a[2] * 10 + a[4]", RValue(78.0)},
        {"var i, j, a; i = 1; j = 2.5; a[i, j] = 3; a[i, j] += 4; r = a[1, 2] + a[i, j]", RValue(14.0)},
        // At the ends of the range: -0.5 rounds to 0, 31998.5 to 31998 (ties to even).
        {"var i, j, a; i = -0.5; j = 31998.5; a[i, j] = 2; a[i] = 3; r = a[0, 31998] * 10 + a[0]", RValue(23.0)},
        {"var i, a, s; for (i = 0; i < 4; i += 1) a[i] = i; s = 0; for (i = 0; i < 4; i += 1) s += a[i]; r = s",
         RValue(6.0)},
        // Reals stored over strings, and after a statement whose value was a string.
        {"var a, s, w; w = 3; s = \"x\"; a[1] = \"t\"; a[1] = w; a[2] = w; a[2] += w; s = \"z\"; a[2] += 1; r = a[1] * 10 + a[2]",
         RValue(37.0)},
        {"var u, w; w = 1; u = \"s\"; u = w * 2; r = u", RValue(2.0)},
        // Arguments read in the operators' own handlers, and the general way for a string.
        {"r = execute_string(\"if (argument0 < 2) return -1; return argument0 * 2 + argument1\", 5, 1)", RValue(11.0)},
        {"r = execute_string(\"if (argument0 < 2) return -1; return argument0 * 2\", 1)", RValue(-1.0)},
        {"r = execute_string(\"return argument0 + 'b'\", \"a\")", RValue::Str("ab")},
        {"r = execute_string(\"var s; s = 'x'; return argument0 * 2\", 4)", RValue(8.0)},
        {"r = execute_string(\"var s; s = 'x'; return argument0\", 'q')", RValue::Str("q")},
    };
    // Every case must run and leave r as expected on self.
    for (const auto& c : cases) {
        const ROutcome o = Run(c.code);
        ASSERT_TRUE(o.ok) << c.code << ": " << o.full;
        EXPECT_EQ(Get("r"), c.value) << c.code << " gave " << testing::PrintToString(Get("r"));
    }
    // The statement's value is the script's, whether a local or an instance variable takes it.
    for (const char* target : {"var z; z", "z"}) {
        EXPECT_EQ(Run(std::string(target) + " = echo(\"q\")").value, RValue::Str("q!")) << target;
        EXPECT_EQ(Run(std::string(target) + " = twice(4)").value, RValue(8.0)) << target;
    }
    // In the index rows, 31999.5 rounds to 32000, -0.5000001 rounds below zero, and 4294967296 is
    // refused rather than wrapping to 0. leave(0) fails on a because leave(1)'s slots were unset
    // again when it returned.
    const struct {
        const char* code;
        const char* message;
    } failures[] = {
        {"var q; px = q;", "Unknown variable q"},
        {"var q; q += 1;", "Unknown variable q"},
        {"var q; px = q + 1;", "Unknown variable q"},
        {"var a; px = a[2];", "Unknown variable a or array index out of bounds"},
        {"var a; a[1] = 0; px = a[2];", "Unknown variable a or array index out of bounds"},
        {"var i; for (i = 0; i < j; i += 1) {}", "Unknown variable j"},
        {"var i, a; i = -1; a[i] = 0;", "Negative array index"},
        {"var i, a; i = \"1\"; a[i] = 0;", "Wrong type of array index"},
        {"var i, a; a[0] = 1; i = 32000; px = a[i];", "Array index >= 32000"},
        {"var i, a; i = 31999.5; a[i] = 1;", "Array index >= 32000"},
        {"var i, a; i = -0.5000001; a[i] = 1;", "Negative array index"},
        {"var i, a; i = 4294967296; a[i] = 1;", "Array index >= 32000"},
        {"var i, j, a; i = 0; a[i, j] = 1;", "Unknown variable j"},
        {"var i, a; i = 1; a[0] = 1; px = a[i];", "Unknown variable a or array index out of bounds"},
        {"leave(1); px = leave(0);", "Unknown variable a"},
    };
    // Only the short message is compared; compiling is not checked separately here.
    for (const auto& f : failures) EXPECT_EQ(Run(f.code).message, f.message) << f.code;
    // With uninitialisedAsZero, an unset local reads as 0. leave(1) gives 0 and leave(0) gives 0 +
    // 0 + 5, so r is 5.
    game.language.uninitialisedAsZero = true;
    ASSERT_TRUE(Run("var q; r = q + 1;").ok);
    EXPECT_EQ(Get("r"), RValue(1.0));
    ASSERT_TRUE(Run("r = leave(1) + leave(0);").ok);
    EXPECT_EQ(Get("r"), RValue(5.0));
}

// A failure inside a script starts the message with one "In script name:\r" line per script on the
// call stack, innermost last.
TEST_F(LanguageScripts, FailuresNameTheScript) {
    Scripts({{"bad", "px = 1 / z"}, {"outer", "return bad()"}, {"forever", "forever()"}});
    ROutcome o = Run("bad()");
    EXPECT_TRUE(o.compiled);
    // rfind with position 0 checks that the text starts with the prefix.
    EXPECT_EQ(o.full.rfind("In script bad:\r", 0), 0u) << o.full;
    EXPECT_EQ(o.message, "Unknown variable z");

    o = Run("r = outer()");
    EXPECT_EQ(o.full.rfind("In script outer:\rIn script bad:\r", 0), 0u) << o.full;

    // Runaway recursion ends in an error, not a crash.
    o = Run("forever()");
    EXPECT_TRUE(o.compiled);
    EXPECT_FALSE(o.ok);
    EXPECT_FALSE(o.message.empty());
    // callDepth is back to 0 after the failure, so the next call starts from the top.
    EXPECT_EQ(game.language.callDepth, 0);
    // And the game keeps working afterwards.
    o = Run("r = 1");
    EXPECT_TRUE(o.ok) << o.full;
}

// A compile error inside execute_string is recorded as a non-fatal error. The calling code goes
// on, so b is set.
TEST_F(LanguageScripts, ExecuteStringFailureIsNotFatal) {
    ROutcome o = Run("execute_string(\"a = ;\"); b = 2;");
    EXPECT_TRUE(o.ok) << o.full;
    EXPECT_EQ(Get("b"), RValue(2.0));
    EXPECT_TRUE(game.language.errorOccurred);
    // aborting stays false, so nothing stops the rest of the code.
    EXPECT_FALSE(game.language.aborting);
    EXPECT_EQ(game.language.errorLast.rfind("COMPILATION ERROR in string to be executed", 0), 0u) << game.language.errorLast;
    EXPECT_NE(game.language.errorLast.find("Unexpected symbol in expression."), std::string::npos) << game.language.errorLast;

    // A run-time failure inside is reported the same way and the caller goes on.
    game.language.errorOccurred = false;
    o = Run("execute_string(\"a = 1 / q\"); c = 3;");
    EXPECT_TRUE(o.ok) << o.full;
    EXPECT_EQ(Get("c"), RValue(3.0));
    EXPECT_TRUE(game.language.errorOccurred);
    EXPECT_NE(game.language.errorLast.find("Unknown variable q"), std::string::npos) << game.language.errorLast;

    // The compile error inside was shown already: the caller's own failure gets its own message.
    o = Run("execute_string(\"a = ;\"); d = 1 / w;");
    EXPECT_FALSE(o.ok);
    EXPECT_EQ(o.message, "Unknown variable w") << o.full;
}

// ---- globals ----------------------------------------------------------------------------

TEST_F(LanguageGlobals, GlobalVarIsSharedByInstances) {
    // globalvar makes g and h readable by bare name from any instance, without being stored on
    // self.
    ASSERT_TRUE(Run("globalvar g, h; g = 3; h = \"s\";").ok) << game.language.recordedMessage;
    EXPECT_FALSE(Has("g"));
    // another is not in any room list; the bare g still reaches the global.
    CInstance another(100009, 0);
    CCode read("r = g; q = global.h;", false);
    ASSERT_TRUE(read.Compile(game.language));
    RValue result;
    ASSERT_TRUE(Execute(game.language, &another, &another, read, result)) << game.language.recordedMessage;
    EXPECT_EQ(Get("r", &another), RValue(3.0));
    EXPECT_EQ(Get("q", &another), RValue::Str("s"));
}

// globalvar declarations, 1-D and 2-D arrays and plain globals go through SaveGlobals and
// LoadGlobals.
TEST_F(LanguageGlobals, SaveAndLoadRestoreEverything) {
    ASSERT_TRUE(Run("globalvar gv; gv = \"text\"; global.arr[2] = 5; global.m[1, 3] = 7; global.num = 1.5;").ok)
        << game.language.recordedMessage;
    CStream s;
    SaveGlobals(game.language, s);
    // StartGlobals empties the globals, which the next check confirms, so the values read later
    // can only come from the stream.
    StartGlobals(game.language);
    EXPECT_FALSE(IsGlobal(game.language, VariableId(game.language, "gv")));
    // Rewinds the stream so LoadGlobals reads from the start of what SaveGlobals wrote.
    s.Seek(0);
    LoadGlobals(game.language, s);

    EXPECT_TRUE(IsGlobal(game.language, VariableId(game.language, "gv")));
    // num was set as global.num and never declared with globalvar, so it is a global without being
    // declared global.
    EXPECT_FALSE(IsGlobal(game.language, VariableId(game.language, "num")));
    ASSERT_TRUE(Run("a = gv; b = global.arr[2]; c = global.arr[1]; d = global.m[1, 3]; e = global.m[1, 0]; f = global.num;").ok)
        << game.language.recordedMessage;
    EXPECT_EQ(Get("a"), RValue::Str("text"));
    EXPECT_EQ(Get("b"), RValue(5.0));
    // Elements below the highest one written read as 0: arr[1] and m[1, 0].
    EXPECT_EQ(Get("c"), RValue(0.0));
    EXPECT_EQ(Get("d"), RValue(7.0));
    EXPECT_EQ(Get("e"), RValue(0.0));
    // In the loop that follows, code[12] is the first letter after "px = global.", which picks arr
    // or m for the message. Rows end at the highest written index: arr[3], m[1, 4], row 0 and row
    // 2 of m are all out of bounds.
    EXPECT_EQ(Get("f"), RValue(1.5));
    // Rows keep their exact lengths.
    for (const char* code : {"px = global.arr[3];", "px = global.m[1, 4];", "px = global.m[0, 1];", "px = global.m[2, 0];"})
        EXPECT_EQ(Run(code).message, "Unknown variable " + std::string(code[12] == 'a' ? "arr" : "m") +
                                         " or array index out of bounds")
            << code;
}

// ---- variable functions -----------------------------------------------------------------

TEST_F(LanguageVariableFunctions, ReadWriteAndExistence) {
    // Each row stores its answer in r. Reading a missing name with variable_local_get gives 0
    // without an error, and argument0 always counts as a local that exists.
    const struct {
        const char* code;
        double value;
    } cases[] = {
        {"r = variable_global_exists(\"nope\")", 0},
        {"global.here = 1; r = variable_global_exists(\"here\")", 1},
        {"r = variable_local_exists(\"argument0\")", 1},
        {"r = variable_local_exists(\"nope\")", 0},
        {"mine = 1; r = variable_local_exists(\"mine\")", 1},
        {"variable_global_set(\"v\", 4); r = variable_global_get(\"v\")", 4},
        {"variable_global_set(\"v\", 4); r = global.v", 4},
        {"m[1, 2] = 9; r = variable_local_array2_get(\"m\", 1, 2)", 9},
        {"variable_local_array2_set(\"m\", 1, 2, 8); r = m[1, 2]", 8},
        {"variable_local_array_set(\"m\", 3, 6); r = m[3]", 6},
        {"variable_global_array_set(\"ga\", 2, 5); r = global.ga[2] + variable_global_array_get(\"ga\", 2)", 10},
        {"variable_local_set(\"lv\", 3); r = lv", 3},
        {"r = variable_local_get(\"missing\")", 0},
    };
    // Variables are cleared per case, and none of the rows may raise even a non-fatal error.
    for (const auto& c : cases) {
        self.variables.Clear();
        const ROutcome o = Run(c.code);
        ASSERT_TRUE(o.ok) << c.code << ": " << o.full;
        EXPECT_EQ(Get("r"), RValue(c.value)) << c.code;
    }
    EXPECT_FALSE(game.language.errorOccurred);
}

// Index 32000 through the variable functions is a non-fatal error. The call gives 0 and the code
// keeps running.
TEST_F(LanguageVariableFunctions, IndexTooLargeIsANonFatalError) {
    for (const char* code : {"r = variable_local_array2_get(\"m\", 1, 32000)", "r = variable_local_array_get(\"m\", 32000)",
                             "r = variable_global_array2_get(\"m\", 32000, 0)"}) {
        // Both error fields are cleared, so each code is checked on its own.
        game.language.errorOccurred = false;
        game.language.errorLast.clear();
        const ROutcome o = Run(std::string("m[1, 2] = 1; ") + code);
        ASSERT_TRUE(o.ok) << code << ": " << o.full;
        EXPECT_EQ(Get("r"), RValue(0.0)) << code;
        EXPECT_TRUE(game.language.errorOccurred) << code;
        EXPECT_FALSE(game.language.aborting) << code;
        // The same text as the fatal error that code gets for a[32000].
        EXPECT_NE(game.language.errorLast.find("Array index >= 32000"), std::string::npos) << game.language.errorLast;
    }
}

// The child only has to finish and compile. Passing means the negative indices did not crash the
// process.
TEST_F(LanguageVariableFunctions, NegativeIndexDoesNotCorruptMemory) {
    // Run in a child process: a write outside the arrays would abort the whole test run.
    EXPECT_EXIT(
        {
            const ROutcome o = Run("variable_local_array_set(\"m\", -1, 5); variable_global_array2_set(\"g\", 0, -1, 5);");
            std::exit(o.compiled ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

// With uninitialisedAsZero, both existence functions report 1 even for names never written.
TEST_F(LanguageVariableFunctions, UninitialisedAsZeroMakesEverythingExist) {
    game.language.uninitialisedAsZero = true;
    ASSERT_TRUE(Run("a = variable_global_exists(\"nope\"); b = variable_local_exists(\"nope\");").ok);
    EXPECT_EQ(Get("a"), RValue(1.0));
    EXPECT_EQ(Get("b"), RValue(1.0));
}

// ---- game constants ---------------------------------------------------------------------

TEST_F(LanguageConstants, DefinedConstantsCompileToTheirValues) {
    // A constant's value is an expression. Its name is trimmed, so "  k_trim  " defines k_trim,
    // and a constant may name an earlier one.
    ASSERT_TRUE(DefineConstant(game.language, "c_red", "1"));
    ASSERT_TRUE(DefineConstant(game.language, "  k_trim  ", "\"s\" + \"t\""));
    ASSERT_TRUE(DefineConstant(game.language, "k_two", "k_trim"));
    const struct {
        const char* text;
        RValue value;
    } cases[] = {{"c_red", RValue(1.0)}, {"k_trim", RValue::Str("st")}, {"k_two", RValue::Str("st")}};
    for (const auto& c : cases) {
        // Compiled as expressions, each constant folds straight to its value.
        CCode code(c.text, true);
        ASSERT_TRUE(code.Compile(game.language)) << c.text;
        EXPECT_EQ(code.kind, kCodeConstant) << c.text;
        EXPECT_EQ(code.constant, c.value) << c.text;
    }
    // A successful definition shows no dialog.
    EXPECT_TRUE(t.dialogs.messages.empty());
}

TEST_F(LanguageConstants, ValuesSeeBuiltinsAndEarlierConstants) {
    // c_red here is the built-in one, since this test's game has no definition of it. c_red + 1
    // folding to 256 means it is 255.
    ASSERT_TRUE(DefineConstant(game.language, "c_more", "c_red + 1"));
    CCode code("c_more", true);
    ASSERT_TRUE(code.Compile(game.language));
    EXPECT_EQ(code.constant, RValue(256.0));
}

// Each failing definition returns false and fills problem, which is gathered in order.
TEST_F(LanguageConstants, InvalidNamesAndValues) {
    std::vector<std::string> problems;
    auto define = [&](const char* name, const char* value) {
        std::string problem;
        const bool ok = DefineConstant(game.language, name, value, &problem);
        if (!ok) problems.push_back(problem);
        return ok;
    };
    // k_second does not exist yet when k_first is defined, so the value is refused. The later
    // definition of k_second does not repair it.
    EXPECT_FALSE(define("k_first", "k_second + 1"));
    EXPECT_TRUE(define("k_second", "2"));
    EXPECT_FALSE(define("1abc", "1"));
    EXPECT_FALSE(define("   ", "1"));
    EXPECT_FALSE(define("k_bad", "1 +"));
    // The name is trimmed before formatting: "   " leaves nothing between "Constant name " and "
    // is not valid.".
    const std::vector<std::string> expected = {"Value for constant k_first  is not valid.",
                                               "Constant name 1abc  is not valid.", "Constant name   is not valid.",
                                               "Value for constant k_bad  is not valid."};
    EXPECT_EQ(problems, expected);
}

// A sprite named pi is resource 0, and the resource name wins over the built-in constant.
TEST_F(LanguageConstants, ResourceNamesComeFirst) {
    game.resources.resourceNames[kSprites] = {"pi"};
    CCode code("pi", true);
    ASSERT_TRUE(code.Compile(game.language));
    EXPECT_EQ(code.constant, RValue(0.0));
}

// ---- error format -----------------------------------------------------------------------

TEST_F(LanguageErrors, ProgramFormat) {
    ROutcome o = Run("a = 1;\r\nb = ;");
    EXPECT_EQ(o.full, "Error in code at line 2:\r   \nb = ;\r" + std::string(7, ' ') +
                          "^\rat position 6: Unexpected symbol in expression.");
    // The caret stands under the character it names, whatever breaks the lines.
    o = Run("# = 1");
    // Three spaces of indent and then the line, so position 1 gets its caret after three spaces.
    EXPECT_EQ(o.full, "Error in code at line 1:\r   # = 1\r   ^\rat position 1: Unexpected symbol.");
    o = Run("a = 1\rb = 2\rc = 1/q\rd = 4");
    EXPECT_EQ(o.full, "Error in code at line 3:\r   c = 1/q\r" + std::string(9, ' ') +
                          "^\rat position 7: Unknown variable q");
    o = Run("a = 1\nb = 2\nc = 1/q\nd = 4");
    EXPECT_EQ(o.full, "Error in code at line 3:\r   c = 1/q\r" + std::string(9, ' ') +
                          "^\rat position 7: Unknown variable q");
}

TEST_F(LanguageErrors, ExpressionFormat) {
    // An expression's error has no line or caret: the text follows "Error in expression:"
    // directly, then the position inside it.
    const ROutcome o = Run("\"a\" == 1", true);
    EXPECT_EQ(o.full, "Error in expression:\"a\" == 1\r position 8: Cannot compare arguments.");
}

// Once an error is recorded, a second recording keeps the first message.
TEST_F(LanguageErrors, OnlyTheFirstErrorIsKept) {
    CCode code("px = 1", false);
    RecordCodeError(game.language, code, 1, "first");
    RecordCodeError(game.language, code, 1, "second");
    EXPECT_EQ(ShortMessage(game.language.recordedMessage), "first");
    // Each execution starts afresh.
    EXPECT_EQ(Run("py = 1 / z").message, "Unknown variable z");
    EXPECT_EQ(Run("py = 1 / 0").message, "Division by 0.");
}

}  // namespace

// Assigning an RValue or RString to itself through a reference must leave the text intact.
TEST(LanguageValues, AssigningAValueToItselfKeepsIt) {
    RValue v = RValue::Str("abc");
    const RValue& same = v;
    v = same;
    EXPECT_EQ(v.str.view(), "abc");
    RString s("xyz");
    const RString& alias = s;
    s = alias;
    EXPECT_EQ(s.view(), "xyz");
}
