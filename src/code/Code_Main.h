// CCode: one piece of game code, compiled once into a tree and run by the executor.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "code/Variable_Class.h"

struct RLanguage;
struct RToken;
class CExecutor;

// How the executor evaluates or runs a node: chosen once per node after compiling, so
// the common shapes take a short path of their own.
using TEvalHandler = int32_t (*)(CExecutor& ex, const RToken& node, RValue& dst);
// A pure node's value as a real, or NaN to have it evaluated the general way (a string,
// a missing variable, a zero divisor, or a real NaN, which the general way gives again):
// it records nothing and changes nothing.
using TRealHandler = double (*)(CExecutor& ex, const RToken& node);
constexpr double kNotReal = __builtin_nan("");
inline bool NotReal(double v) { return v != v; }
// How a real handler reads an operand of its own: through the operand's handler, as a
// constant, as a local variable, as an element of an array of a list of its own (with any
// pure indices, or of a local array at one or at two local indices), or as one of the
// arguments in use (argument0 to argument15 of self).
enum EOperandKind : int32_t {
    kOperandNode = 0,
    kOperandConst = 1,
    kOperandLocal = 2,
    kOperandElement = 3,
    kOperandElementAtLocal = 4,
    kOperandElementAtLocals = 5,
    kOperandArgument = 6,
};
constexpr bool IsElementOperand(int32_t operandKind) {
    return operandKind == kOperandElement || operandKind == kOperandElementAtLocal || operandKind == kOperandElementAtLocals;
}
// How an element handler reads an element: of any array at any pure indices, or of a local
// array at one or at two local indices.
enum EIndexShape : int32_t { kIndexAny = 0, kIndexLocal = 1, kIndexLocals = 2 };
constexpr int32_t IndexShapeOf(int32_t operandKind) {
    return operandKind == kOperandElementAtLocal    ? kIndexLocal
           : operandKind == kOperandElementAtLocals ? kIndexLocals
                                                     : kIndexAny;
}

// Node kinds of the code tree.
enum ENodeKind : int32_t {
    kNodeEmptyProgram = -2,
    kNodeEmpty = -1,
    kNodeConstant = 5,
    kNodeCall = 6,
    kNodeVariable = 7,
    kNodeFixedVariable = 8,
    kNodeIf = 13,
    kNodeWhile = 16,
    kNodeDo = 17,
    kNodeFor = 18,
    kNodeRepeat = 20,
    kNodeExit = 21,
    kNodeBreak = 22,
    kNodeContinue = 23,
    kNodeWith = 24,
    kNodeReturn = 25,
    kNodeSwitch = 26,
    kNodeCase = 27,
    kNodeDefault = 28,
    kNodeVar = 29,
    kNodeGlobalVar = 30,
    kNodeAssign = 101,
    kNodeBlock = 1000,
    kNodeUnary = 1010,
    kNodeBinary = 1011,
};

struct RToken {
    int32_t kind = kNodeEmpty;
    int32_t id = 0;          // operator, function id or variable id
    int32_t designator = 0;  // fixed designator of kind 8
    int32_t position = 0;
    RValue value;            // the constant of kind 5
    std::vector<RToken> children;
    bool pure = true;        // no call anywhere below: evaluating it changes nothing
    mutable int32_t hint = -1;  // last position of the variable in the list it was found in
    int32_t slot = -1;            // the argument a built-in argumentN variable reads; a local's slot
    TEvalHandler eval = nullptr;  // as an expression
    TEvalHandler run = nullptr;   // as a statement
    TRealHandler real = nullptr;  // as a real, when pure

    int32_t Count() const { return static_cast<int32_t>(children.size()); }
};

enum ECodeKind : int32_t { kCodeProgram = 1, kCodeExpression = 2, kCodeConstant = 3 };

class CCode {
public:
    CCode(std::string_view text, bool isExpression);
    ~CCode();
    CCode(const CCode&) = delete;
    CCode& operator=(const CCode&) = delete;

    // Runs the four phases; false after recording the first error.
    bool Compile(RLanguage& language);
    std::string SourceText() const;

    int32_t kind;
    bool compiled = false;
    std::vector<int32_t> localIds;  // the ids of the locals by slot
    RToken root;
    const RToken* body = nullptr;  // what a program runs: the root block, or its only statement
    RValue constant;

private:
    std::string text_;  // scrambled
};

// Byte tables that keep source texts scrambled in memory.
void ScrambleText(std::string& text);
std::string UnscrambleText(std::string_view text);

// Deepest nesting of statements and expressions the compiler accepts.
constexpr int32_t kMaxNesting = 1000;
// Stack kept free when compiling or starting code deeper down, for the walks of the tree
// and the functions it calls.
constexpr size_t kStackReserve = 1u << 20;
