/*
 * Builds the code tree from resolved tokens by recursive descent. ParseProgram and ParseExpression
 * each clear the recorded error and run a fresh CParser, whose Program or ExpressionRoot reads
 * tokens left to right through one cursor. Statements descend into expressions through Binary, one
 * call per precedence level, and then through Unary, Postfix and Primary. Each rule fills the
 * RToken it is given and appends children in a fixed order. Any failure records one error at a
 * token position and returns false up the whole chain, which leaves the tree partly built, while
 * RDepth guards keep a depth count that stops nesting before the native stack runs out.
 */
#include "code/Code_Parser.h"

#include "code/Code_Error.h"
#include "code/Code_Function.h"
#include "code/Code_State.h"

namespace {

class CParser {
public:
    // The parser holds references only, so the language, code and tokens must outlive it. The
    // tokens must not be empty and must end with kTokEnd: Kind reads t_[i_] unchecked and Next
    // stays on the last token, so every loop that stops at kTokEnd relies on it.
    CParser(RLanguage& language, const CCode& code, const std::vector<RToken2>& tokens)
        : language_(language), code_(code), t_(tokens) {}

    // A program is empty (only kTokEnd), or one braced statement that must be all the code, or a
    // list of statements gathered into a block until kTokEnd. For example "{a = 1} b = 2" fails at
    // b, while "a = 1 b = 2" becomes a block of two assignments.
    bool Program(RToken& root) {
        if (Kind() == kTokEnd) {
            root.kind = kNodeEmptyProgram;
            root.position = Pos();
            return true;
        }
        if (Kind() == kTokBegin) {
            if (!Statement(root)) return false;
            if (Kind() != kTokEnd) return Error("Program ends before end of the code.");
            return true;
        }
        root.kind = kNodeBlock;
        root.position = Pos();
        while (Kind() != kTokEnd) {
            root.children.emplace_back();
            if (!Statement(root.children.back())) return false;
        }
        return true;
    }

    // Empty input reads as the constant 0.
    bool ExpressionRoot(RToken& root) {
        if (Kind() == kTokEnd) {
            root.kind = kNodeConstant;
            root.value.SetReal(0);
            root.position = Pos();
            return true;
        }
        return Expression(root);  // tokens after the expression are ignored
    }

private:
    // Keeps the tree shallow enough to walk without exhausting the native stack: the
    // depth counts nested statements, parentheses, prefix operators and the operators of
    // one chain, which is how deep the tree grows.
    struct RDepth {
        CParser& p;
        int32_t saved;
        // The guard adds to depth_ for its scope and restores the saved value on every return, so
        // a failed parse deep in the tree leaves no count behind. Binary and Postfix create one
        // with 0 and raise depth_ by hand once per operator, and the guard undoes that too.
        RDepth(CParser& parser, int32_t add) : p(parser), saved(parser.depth_) { p.depth_ += add; }
        ~RDepth() { p.depth_ = saved; }
    };
    // Returns true, after recording the error, once the depth passes kMaxNesting or, when the
    // language supplies stackRemaining, once no more than kStackReserve remains. Callers return
    // false on true.
    bool TooDeep() {
        // Builds with bigger frames (sanitizers) may reach the end of the stack first.
        if (depth_ <= kMaxNesting && (!language_.stackRemaining || language_.stackRemaining() > kStackReserve)) return false;
        return !Error("Code is nested too deeply.");
    }

    int32_t Kind() const { return t_[i_].kind; }
    int32_t Pos() const { return t_[i_].position; }
    const RToken2& Tok() const { return t_[i_]; }
    // Stops on the last token, so reading past the end keeps returning the final kTokEnd.
    void Next() {
        if (i_ + 1 < t_.size()) ++i_;
    }
    // Error records at the current token and ErrorAt at a given position. Both return false, so a
    // rule can end with return Error(...).
    bool Error(const std::string& message) { return ErrorAt(Pos(), message); }
    bool ErrorAt(int32_t position, const std::string& message) {
        RecordCodeError(language_, code_, position, message);
        return false;
    }
    bool Expect(int32_t kind, const char* message) {
        if (Kind() != kind) return Error(message);
        Next();
        return true;
    }
    void SkipSemicolons() {
        while (Kind() == kTokSemicolon) Next();
    }

    // Each statement adds one level of depth, and any semicolons after it are dropped. Semicolons
    // between statements are therefore optional, and repeated ones are harmless.
    bool Statement(RToken& n) {
        RDepth d(*this, 1);
        if (TooDeep()) return false;
        if (!StatementBody(n)) return false;
        SkipSemicolons();
        return true;
    }

    bool StatementBody(RToken& n) {
        const int32_t k = Kind();
        // The node starts at the first token; keyword statements move the position to the token
        // after the keyword.
        n.position = Pos();
        switch (k) {
            case kTokEnd: return Error("Unexpected end of code reached.");
            case kTokBegin:
                Next();
                n.kind = kNodeBlock;
                n.position = Pos();
                // A block's children are its statements in order; reaching kTokEnd before } is an
                // error at the end.
                while (Kind() != kTokEndBlock) {
                    if (Kind() == kTokEnd) return Error("Symbol } expected.");
                    n.children.emplace_back();
                    if (!Statement(n.children.back())) return false;
                }
                Next();
                return true;
            case kTokIf:
                Next();
                n.kind = kNodeIf;
                n.position = Pos();
                // The children of an if are the condition, the then statement and, only when else
                // follows, a third statement; the then keyword is optional.
                if (!Child(n, &CParser::Expression)) return false;
                if (Kind() == kTokThen) Next();
                if (!Child(n, &CParser::Statement)) return false;
                if (Kind() == kTokElse) {
                    Next();
                    if (!Child(n, &CParser::Statement)) return false;
                }
                return true;
            case kTokWhile:
            case kTokWith:
                Next();
                n.kind = k == kTokWhile ? kNodeWhile : kNodeWith;
                n.position = Pos();
                if (!Child(n, &CParser::Expression)) return false;
                if (Kind() == kTokDo) Next();
                return Child(n, &CParser::Statement);
            case kTokDo:
                Next();
                n.kind = kNodeDo;
                n.position = Pos();
                // The children are the body, then the until condition.
                if (!Child(n, &CParser::Statement)) return false;
                if (!Expect(kTokUntil, "Keyword until expected.")) return false;
                return Child(n, &CParser::Expression);
            case kTokFor:
                Next();
                n.kind = kNodeFor;
                n.position = Pos();
                // The children of a for are the initial statement, the condition, the step
                // statement and the body, as in for (i = 0; i < 3; i += 1) x += i. The initial
                // statement's semicolon is dropped by Statement, and the one after the condition
                // by SkipSemicolons.
                if (!Expect(kTokOpen, "Symbol ( expected.")) return false;
                if (!Child(n, &CParser::Statement)) return false;
                if (!Child(n, &CParser::Expression)) return false;
                SkipSemicolons();
                if (!Child(n, &CParser::Statement)) return false;
                if (!Expect(kTokClose, "Symbol ) expected.")) return false;
                return Child(n, &CParser::Statement);
            case kTokRepeat:
                Next();
                n.kind = kNodeRepeat;
                n.position = Pos();
                // The count expression comes first, then the body.
                if (!Child(n, &CParser::Expression)) return false;
                return Child(n, &CParser::Statement);
            case kTokSwitch:
                Next();
                n.kind = kNodeSwitch;
                n.position = Pos();
                if (!Child(n, &CParser::Expression)) return false;
                if (!Expect(kTokBegin, "Symbol { expected.")) return false;
                // Case and default labels are ordinary statements among the switch's children,
                // side by side with the statements they precede. A case node holds only its value.
                while (Kind() != kTokEndBlock) {
                    if (Kind() == kTokEnd) return Error("Symbol } expected.");
                    if (!Child(n, &CParser::Statement)) return false;
                }
                Next();
                return true;
            case kTokCase:
                Next();
                n.kind = kNodeCase;
                n.position = Pos();
                if (!Child(n, &CParser::Expression)) return false;
                return Expect(kTokColon, "Symbol : expected.");
            case kTokDefault:
                Next();
                n.kind = kNodeDefault;
                n.position = Pos();
                return Expect(kTokColon, "Symbol : expected.");
            case kTokExit:
            case kTokBreak:
            case kTokContinue:
                Next();
                n.kind = k == kTokExit ? kNodeExit : k == kTokBreak ? kNodeBreak : kNodeContinue;
                n.position = Pos();
                return true;
            case kTokReturn:
                Next();
                n.kind = kNodeReturn;
                n.position = Pos();
                // A return always parses an expression, so a bare return followed by } fails at
                // the }.
                return Child(n, &CParser::Expression);
            case kTokVar:
            case kTokGlobalVar:
                Next();
                n.kind = k == kTokVar ? kNodeVar : kNodeGlobalVar;
                n.position = Pos();
                // Names follow one by one with optional commas, each as a constant child carrying
                // the variable id. The list ends at the first token that is not a variable, so var
                // alone gives no children.
                while (Kind() == kTok2Variable) {
                    // Ids below kFirstUserVariable are built-in variables.
                    if (Tok().id < kFirstUserVariable) return Error("Cannot redeclare a builtin variable.");
                    RToken& name = n.children.emplace_back();
                    name.kind = kNodeConstant;
                    name.id = Tok().id;
                    name.position = Pos();
                    Next();
                    if (Kind() == kTokComma) Next();
                }
                return true;
            case kTok2Function: return Call(n);
            // Reached only when a statement begins with a semicolon, as at the start of a block or
            // program, since Statement drops the semicolons that follow a statement.
            case kTokSemicolon:
                Next();
                n.kind = kNodeEmpty;
                return true;
            default: return Assignment(n);
        }
    }

    bool Assignment(RToken& n) {
        n.kind = kNodeAssign;
        const int32_t start = Pos();
        RToken& target = n.children.emplace_back();
        // The target goes through Postfix, so a.b[i] is accepted; anything that ends as another
        // node kind is reported at the target's first token.
        if (!Postfix(target)) return false;
        if (target.kind != kNodeVariable) return ErrorAt(start, "Variable name expected.");
        switch (Kind()) {
            case kTokAssign:
            case kTokAddAssign:
            case kTokSubAssign:
            case kTokMulAssign:
            case kTokDivAssign:
            case kTokOrAssign:
            case kTokAndAssign:
            // The node keeps the assignment token in id, and its two children are the target and
            // the value. Here = assigns, while inside an expression Level ranks it as a
            // comparison.
            case kTokXorAssign: n.id = Kind(); break;
            default: return Error("Assignment operator expected.");
        }
        Next();
        return Child(n, &CParser::Expression);
    }

    bool Child(RToken& n, bool (CParser::*parse)(RToken&)) {
        // The child is appended before it is parsed, so it keeps its place even when the parse
        // fails.
        RToken& c = n.children.emplace_back();
        return (this->*parse)(c);
    }

    // Binary levels from loosest to tightest.
    static int32_t Level(int32_t kind) {
        // Level 0 marks a token that ends a chain. The bit operators rank above comparisons and
        // below shifts, so a < b | c reads as a < (b | c).
        switch (kind) {
            case kTokAnd:
            case kTokOr:
            case kTokXor: return 1;
            case kTokAssign:
            case kTokEqual:
            case kTokNotEqual:
            case kTokLess:
            case kTokLessEqual:
            case kTokGreater:
            case kTokGreaterEqual: return 2;
            case kTokBitOr:
            case kTokBitAnd:
            case kTokBitXor: return 3;
            case kTokShiftLeft:
            case kTokShiftRight: return 4;
            case kTokPlus:
            case kTokMinus: return 5;
            case kTokTimes:
            case kTokDivide:
            case kTokDiv:
            case kTokMod: return 6;
            default: return 0;
        }
    }

    bool Expression(RToken& n) { return Binary(n, 1); }

    // Each level parses its operands at the next tighter level and folds its own operators to the
    // left. So a - b - c becomes (a - b) - c, and a + b * c becomes a + (b * c), because level 6
    // takes b * c as the right operand of +.
    bool Binary(RToken& n, int32_t level) {
        RDepth d(*this, 0);
        if (!(level == 6 ? Unary(n) : Binary(n, level + 1))) return false;
        while (Level(Kind()) == level) {
            // Each operator folded into the chain nests the tree one level deeper, so it counts
            // towards the depth until the RDepth guard restores it.
            ++depth_;
            if (TooDeep()) return false;
            RToken node;
            node.kind = kNodeBinary;
            node.id = Kind();
            // A binary node takes the position of its left operand, which is where the whole chain
            // starts.
            node.position = n.position;
            Next();
            node.children.push_back(std::move(n));
            RToken& right = node.children.emplace_back();
            if (!(level == 6 ? Unary(right) : Binary(right, level + 1))) {
                // On failure the partial node still takes n's place, so the moved left operand is
                // kept with it.
                n = std::move(node);
                return false;
            }
            n = std::move(node);
        }
        return true;
    }

    // Prefix operators nest right to left and each counts one level. The operand is another Unary,
    // so -a * b is (-a) * b and - - x is -(-x).
    bool Unary(RToken& n) {
        RDepth d(*this, 1);
        if (TooDeep()) return false;
        switch (Kind()) {
            case kTokNot:
            case kTokMinus:
            case kTokPlus:
            case kTokBitNot:
                n.kind = kNodeUnary;
                n.id = Kind();
                n.position = Pos();
                Next();
                return Child(n, &CParser::Unary);
            default: return Postfix(n);
        }
    }

    bool Postfix(RToken& n) {
        RDepth d(*this, 0);
        if (TooDeep() || !Primary(n)) return false;
        // Each .name makes a variable node whose first child, the constant that Variable puts
        // there, is replaced by everything before the dot. For example, a.b.c is c of (b of a),
        // positioned at a.
        while (Kind() == kTokDot) {
            ++depth_;
            if (TooDeep()) return false;
            Next();
            if (Kind() != kTok2Variable) return Error("Variable name expected.");
            RToken var;
            if (!Variable(var)) return false;
            var.position = n.position;
            var.children[0] = std::move(n);
            n = std::move(var);
        }
        return true;
    }

    bool Primary(RToken& n) {
        n.position = Pos();
        switch (Kind()) {
            // Parentheses add a level but no node: the inner expression fills n itself.
            case kTokOpen: {
                Next();
                RDepth d(*this, 1);
                if (TooDeep() || !Expression(n)) return false;
                return Expect(kTokClose, "Symbol ) expected.");
            }
            case kTok2Value:
                n.kind = kNodeConstant;
                n.value = Tok().value;
                Next();
                return true;
            case kTok2Function: return Call(n);
            case kTok2Variable: return Variable(n);
            // Prefix operators reach this case from direct Postfix callers such as an assignment
            // target, which do not pass through Unary's own switch.
            case kTokNot:
            case kTokMinus:
            case kTokPlus:
            case kTokBitNot: return Unary(n);
            default: return Error("Unexpected symbol in expression.");
        }
    }

    bool Call(RToken& n) {
        n.kind = kNodeCall;
        n.id = Tok().id;
        n.position = Pos();
        n.pure = false;
        Next();
        if (!Expect(kTokOpen, "Symbol ( expected.")) return false;
        // Arguments are expressions separated by commas. f() has none, and a comma just before )
        // is accepted, as in f(a,).
        while (Kind() != kTokClose) {
            if (!Child(n, &CParser::Expression)) return false;
            if (Kind() == kTokClose) break;
            if (Kind() == kTokComma) {
                Next();
                continue;
            }
            if (Kind() == kTokEnd) return Error("Symbol ) expected.");
            return Error("Symbol , or ) expected.");
        }
        // The count is checked with the cursor still on ), so a wrong count is reported there.
        // More than kMaxArguments fails even for functions that take any number.
        const int32_t expected = FunctionArgumentCount(language_, n.id);
        if (n.Count() > kMaxArguments || (expected != kAnyArguments && n.Count() != expected))
            return Error("Wrong number of arguments to function or script.");
        Next();
        return true;
    }

    bool Variable(RToken& n) {
        n.kind = kNodeVariable;
        n.id = Tok().id;
        n.position = Pos();
        // Child 0 is a constant -6 unless Postfix replaces it with the expression before a dot;
        // the indices follow as children 1 and 2.
        RToken& designator = n.children.emplace_back();
        designator.kind = kNodeConstant;
        designator.value.SetReal(-6);
        designator.position = Pos();
        Next();
        if (Kind() != kTokOpenIndex) return true;
        Next();
        int32_t indices = 0;
        // All indices are parsed, so the error comes after the ], but only the first two are kept.
        // An empty [] gives a plain variable with no index children.
        while (Kind() != kTokCloseIndex) {
            RToken index;
            if (!Expression(index)) return false;
            if (++indices <= 2) n.children.push_back(std::move(index));
            if (Kind() == kTokCloseIndex) break;
            if (Kind() == kTokComma) {
                Next();
                continue;
            }
            if (Kind() == kTokEnd) return Error("Symbol ] expected.");
            return Error("Symbol , or ] expected.");
        }
        Next();
        if (indices > 2) return Error("Only 1- and 2-dimensional arrays are supported.");
        return true;
    }

    RLanguage& language_;
    const CCode& code_;
    const std::vector<RToken2>& t_;
    size_t i_ = 0;
    int32_t depth_ = 0;
};

}  // namespace

bool ParseProgram(RLanguage& language, const CCode& code, const std::vector<RToken2>& tokens, RToken& root) {
    // Each call starts with no recorded error and a new parser, so no cursor or depth carries over
    // between parses.
    ClearRecordedError(language);
    return CParser(language, code, tokens).Program(root);
}

bool ParseExpression(RLanguage& language, const CCode& code, const std::vector<RToken2>& tokens, RToken& root) {
    ClearRecordedError(language);
    return CParser(language, code, tokens).ExpressionRoot(root);
}
