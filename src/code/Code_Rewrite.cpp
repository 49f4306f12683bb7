/*
 * Rewrites a parsed tree in one post-order pass. It records the ids declared by var nodes and
 * gives later variables with those ids the kLocal prefix. Variables with a constant real prefix
 * and a Count() of 1 become fixed variables. Unary and binary operators over constants fold into
 * constant nodes. Each node's pure flag is true unless it or a descendant is a call. The walk
 * stops at the first failure, whose message lands in the error record cleared at the start.
 */
#include "code/Code_Rewrite.h"

#include <unordered_set>

#include "code/Code_Error.h"
#include "code/Code_Operator.h"
#include "code/Variable_Main.h"

namespace {

class CRewriter {
public:
    CRewriter(RLanguage& language, const CCode& code) : language_(language), code_(code) {}

    // Children are rewritten before their parent, so folding cascades upward: in (1+2)*3 the inner
    // node becomes the constant 3, then the outer node becomes 9.
    bool Walk(RToken& n) {
        for (RToken& c : n.children)
            if (!Walk(c)) return false;
        n.pure = n.kind != kNodeCall;
        for (const RToken& c : n.children) n.pure = n.pure && c.pure;

        switch (n.kind) {
            case kNodeVar:
                for (const RToken& c : n.children) locals_.insert(c.id);
                return true;
            case kNodeVariable: {
                RToken& d = n.children[0];
                if (d.kind != kNodeConstant) return true;
                // locals_ only holds ids from var nodes already finished in this walk, so a use
                // visited before its declaration keeps kNoPrefix.
                if (d.value.IsReal() && d.value.real == static_cast<double>(kNoPrefix) && locals_.count(n.id)) d.value.SetReal(kLocal);
                // A variable whose Count() is not 1 keeps its node kind even with a constant
                // prefix; only the local check above applies to it.
                if (n.Count() != 1) return true;
                if (d.value.IsString()) {
                    RecordCodeError(language_, code_, d.position, "Left hand side must be a real value.");
                    return false;
                }
                n.kind = kNodeFixedVariable;
                // The prefix real is rounded, so a folded prefix such as 2.6 designates 3.
                n.designator = RoundToInt(d.value.real);
                return true;
            }
            case kNodeUnary: {
                RToken& operand = n.children[0];
                if (operand.kind != kNodeConstant) return true;
                RValue v = operand.value;
                if (!UnaryOperation(language_, code_, operand.position, n.id, v)) return false;
                Fold(n, std::move(v));
                return true;
            }
            case kNodeBinary: {
                RToken& l = n.children[0];
                RToken& r = n.children[1];
                if (l.kind != kNodeConstant || r.kind != kNodeConstant) return true;
                RValue v = l.value;
                // v starts as a copy of the left value and receives the result; any error is
                // reported at the right operand's position.
                if (!BinaryOperation(language_, code_, r.position, n.id, v, r.value)) return false;
                Fold(n, std::move(v));
                return true;
            }
            default: return true;
        }
    }

private:
    // Dropping the children makes the node a leaf, so a parent checked next sees a plain constant.
    static void Fold(RToken& n, RValue v) {
        n.kind = kNodeConstant;
        n.value = std::move(v);
        n.children.clear();
        n.pure = true;
    }

    RLanguage& language_;
    const CCode& code_;
    std::unordered_set<int32_t> locals_;
};

}  // namespace

bool RewriteTree(RLanguage& language, const CCode& code, RToken& root) {
    ClearRecordedError(language);
    return CRewriter(language, code).Walk(root);
}
