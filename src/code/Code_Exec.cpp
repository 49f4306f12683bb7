#include "code/Code_Exec.h"

#include <algorithm>
#include <cassert>
#include <cstdio>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "code/Code_Error.h"
#include "code/Code_Function.h"
#include "code/Code_Lexer.h"
#include "code/Code_Main.h"
#include "code/Code_Operator.h"
#include "code/Code_State.h"
#include "code/Instance_Class.h"
#include "code/Script_Class.h"
#include "code/Variable_BuiltIn.h"
#include "code/Variable_Main.h"

// A user variable declared with var.
inline bool IsLocalVariable(const RToken& n) {
    return n.kind == kNodeFixedVariable && n.id >= kFirstUserVariable && n.designator == kLocal;
}

inline bool IsScriptCall(const RToken& n) {
    return n.kind == kNodeCall && n.id >= kScriptFunctionBase && n.id < kExtensionFunctionBase;
}

class CExecutor {
public:
    [[gnu::always_inline]] CExecutor(RLanguage& language, const CCode& code, CInstance* self, CInstance* other)
        : lang_(language), code_(code), arguments_(language.arguments.slots) {
        ctx_.self = self;
        ctx_.other = other;
        if (const uint32_t n = static_cast<uint32_t>(code.localIds.size())) {
            RVariable* slots = language.localsStack.Take(n, localsMark_);  // clean: unset, nothing held
            ctx_.locals.Bind(slots, code.localIds.data(), static_cast<int32_t>(n));
        }
    }
    [[gnu::always_inline]] ~CExecutor() {
        if (const int32_t n = ctx_.locals.Count()) {  // bound, so not worked out from the code again
            RVariable* slots = ctx_.locals.Slots();
            for (int32_t i = 0; i < n; ++i) CLocalsStack::Clean(slots[i]);
            lang_.localsStack.Give(localsMark_);
        }
    }
    CExecutor(const CExecutor&) = delete;
    CExecutor& operator=(const CExecutor&) = delete;

    // The body is the root block or its only statement; an empty program's root runs as
    // nothing.
    int32_t RunProgram(RValue& result) { return Run(*code_.body, result); }
    int32_t EvalRoot(const RToken& root, RValue& result) { return Eval(root, result); }

private:
    int32_t Error(int32_t position, const std::string& message) {
        RecordCodeError(lang_, code_, position, message);
        return kStatusError;
    }

    // ---- variables -------------------------------------------------------------------

    struct RRef {
        int32_t designator = 0;
        int32_t flat = 0;
    };

    int32_t Index(const RToken& n, int32_t& out) {
        double d;
        if (Real(n, d)) {
            const int64_t i = RoundToInt64(d);
            if (i >= 0 && i < kArrayDimension) {
                out = static_cast<int32_t>(i);
                return kStatusNormal;
            }
        }
        RValue own;
        const RValue* v = Peek(n);
        if (!v) {
            if (int32_t s = Eval(n, own)) return s;
            v = &own;
        }
        if (!v->IsReal()) return Error(n.position, "Wrong type of array index");
        const int64_t i = RoundToInt64(v->real);
        if (i < 0) return Error(n.position, "Negative array index");
        if (i >= kArrayDimension) return Error(n.position, "Array index >= 32000");
        out = static_cast<int32_t>(i);
        return kStatusNormal;
    }

    int32_t Reference(const RToken& n, RRef& ref) {
        if (n.kind == kNodeFixedVariable) {
            ref.designator = n.designator;
            ref.flat = 0;
            return kStatusNormal;
        }
        RValue own;
        const RValue* d = Peek(n.children[0]);
        if (!d) {
            if (int32_t s = Eval(n.children[0], own)) return s;
            d = &own;
        }
        if (!d->IsReal()) return Error(n.children[0].position, "Wrong type of variable index");
        ref.designator = RoundToInt(d->real);
        ref.flat = 0;
        if (n.Count() >= 2) {
            int32_t i = 0;
            if (int32_t s = Index(n.children[1], i)) return s;
            ref.flat = i;
            if (n.Count() >= 3) {
                int32_t j = 0;
                if (int32_t s = Index(n.children[2], j)) return s;
                ref.flat = i * kArrayDimension + j;
            }
        }
        return kStatusNormal;
    }

    // The list a fixed user variable lives in, when no getter or search over instances is
    // involved; nullptr otherwise.
    CVariableList* DirectList(const RToken& n) {
        if (n.kind != kNodeFixedVariable || n.id < kFirstUserVariable) return nullptr;
        return DirectListFor(n.designator, n.id);
    }
    // Locals are not in a list: nullptr for them too.
    CVariableList* DirectListFor(int32_t designator, int32_t id) {
        switch (designator) {
            case kSelf: return &ctx_.self->variables;
            case kOther: return &ctx_.other->variables;
            case kGlobal: return &lang_.globals;
            case kNoPrefix: return IsGlobal(lang_, id) ? &lang_.globals : &ctx_.self->variables;
            default: return nullptr;
        }
    }

    // The stored value of a variable that can be read without copying, or nullptr.
    const RValue* Peek(const RToken& n) {
        if (n.kind == kNodeConstant) return &n.value;
        if (IsLocalVariable(n)) return ctx_.locals.Find(n.slot);
        if (CVariableList* list = DirectList(n)) return list->Find(n.id, 0, n.hint);
        return nullptr;
    }

    // Element `flat` of the local a node names: by its slot when the node names it, by id
    // when its designator was worked out while running.
    const RValue* FindLocal(const RToken& n, int32_t flat) {
        return n.slot >= 0 ? ctx_.locals.FindElement(n.slot, flat) : ctx_.locals.FindById(n.id, flat);
    }
    RValue& SlotOfLocal(const RToken& n, int32_t flat) {
        return n.slot >= 0 ? ctx_.locals.SlotElement(n.slot, flat) : ctx_.locals.SlotById(n.id, flat);
    }

    int32_t Missing(const RToken& n, int32_t flat) {
        std::string message = "Unknown variable " + VariableName(lang_, n.id);
        if (flat != 0) message += " or array index out of bounds";
        return Error(n.position, message);
    }

    int32_t ReadVar(const RToken& n, RValue& dst) {
        if (const RValue* v = Peek(n)) {
            dst = *v;
            return kStatusNormal;
        }
        RRef ref;
        if (int32_t s = Reference(n, ref)) return s;
        if (n.id >= kFirstUserVariable) {
            const RValue* v = nullptr;
            if (ref.designator == kLocal) v = FindLocal(n, ref.flat);
            else if (CVariableList* list = DirectListFor(ref.designator, n.id)) v = list->Find(n.id, ref.flat, n.hint);
            if (v) {
                dst = *v;
                return kStatusNormal;
            }
        }
        if (ReadVariable(lang_, ctx_, ref.designator, n.id, ref.flat, dst)) return kStatusNormal;
        if (lang_.uninitialisedAsZero) {
            dst.SetReal(0);
            return kStatusNormal;
        }
        return Missing(n, ref.flat);
    }

    // ---- expressions -----------------------------------------------------------------

    int32_t Eval(const RToken& n, RValue& dst) { return n.eval(*this, n, dst); }
    int32_t Run(const RToken& n, RValue& result) { return n.run(*this, n, result); }

    int32_t EvalGeneric(const RToken& n, RValue& dst) {
        switch (n.kind) {
            case kNodeConstant: dst = n.value; return kStatusNormal;
            case kNodeVariable:
            case kNodeFixedVariable: return ReadVar(n, dst);
            case kNodeCall: return Call(n, dst);
            case kNodeUnary: {
                if (int32_t s = Eval(n.children[0], dst)) return s;
                if (n.id == kTokMinus && dst.IsReal()) {
                    dst.real = -dst.real;
                    return kStatusNormal;
                }
                return UnaryOperation(lang_, code_, n.children[0].position, n.id, dst) ? kStatusNormal : kStatusError;
            }
            case kNodeBinary: return Binary(n, dst, n.id);
            default: return Error(n.position, "(Sub-)expression expected.");
        }
    }

    // Both operands evaluated, left first; reals take the short path. Inlined into each
    // operator's handler so that the operator is a constant there.
    [[gnu::always_inline]] int32_t Binary(const RToken& n, RValue& dst, int32_t op) {
        const RToken& l = n.children[0];
        const RToken& r = n.children[1];
        // The left operand is read in place when nothing on the right can change it.
        const RValue* lv = r.pure ? Peek(l) : nullptr;
        if (!lv) {
            if (int32_t s = Eval(l, dst)) return s;
            lv = &dst;
        }
        RValue tmp;
        const RValue* rv = Peek(r);
        if (!rv) {
            if (int32_t s = Eval(r, tmp)) return s;
            rv = &tmp;
        }
        double out;
        if (lv->kind == kValueReal && rv->kind == kValueReal && RealBinary(op, lv->real, rv->real, out)) {
            dst.SetReal(out);
            return kStatusNormal;
        }
        if (lv != &dst) dst = *lv;
        return BinaryOperation(lang_, code_, r.position, op, dst, *rv) ? kStatusNormal : kStatusError;
    }

    [[gnu::noinline]] int32_t Call(const RToken& n, RValue& dst) {
        if (IsScriptCall(n)) return CallScriptH(*this, n, dst);
        // A frame that is never entered: the function reads the slots, which go back to 0 after.
        CArgumentFrame frame(lang_.arguments);
        RValue* args = frame.slots;
        const int32_t count = n.Count();
        frame.filled = count;
        for (int32_t i = 0; i < count; ++i)
            if (int32_t s = EvalArgument(n.children[i], args[i])) return s;
        RValue result;
        if (n.id >= kExtensionFunctionBase) {
            if (!lang_.extensions || !lang_.extensions->Call(n.id - kExtensionFunctionBase, ctx_.self, ctx_.other, result, args, count))
                return kStatusError;
            dst = std::move(result);
            return kStatusNormal;
        }
        lang_.functions.Call(n.id, ctx_.self, ctx_.other, count, result, args);
        dst = std::move(result);
        // A function that waits (for a program, say) may return because a stop was asked for.
        return Interrupted() ? kStatusError : kStatusNormal;
    }

    // An argument into a fresh value: as a real without a value of its own when it is one.
    [[gnu::always_inline]] int32_t EvalArgument(const RToken& c, RValue& dst) {
        if (c.pure) {
            const double v = RealValue(c);
            if (!NotReal(v)) {
                dst.real = v;
                return kStatusNormal;
            }
        }
        return Eval(c, dst);
    }

    // A script called from code: defined below, with the argument frame and the start of
    // code, all in one function.
    // kCount is the number of arguments, or -1 to take it from the node.
    template <int32_t kCount>
    int32_t CallScriptNode(const RToken& n, RValue& dst);

    // ---- statements ------------------------------------------------------------------

    // A condition's truth: as a real when it is one, else the general way.
    [[gnu::always_inline]] int32_t Condition(const RToken& n, bool& truth, const char* message) {
        const double r = n.real(*this, n);
        if (!NotReal(r)) {
            truth = IsTrue(r);
            return kStatusNormal;
        }
        return ConditionGeneral(n, truth, message);
    }

    [[gnu::noinline]] int32_t ConditionGeneral(const RToken& n, bool& truth, const char* message) {
        // A comparison of two reals read in place needs no value of its own.
        if (n.kind == kNodeBinary && IsComparison(n.id) && n.children[1].pure) {
            const RValue* l = Peek(n.children[0]);
            const RValue* r = l ? Peek(n.children[1]) : nullptr;
            if (r && l->IsReal() && r->IsReal()) {
                truth = CompareReals(n.id, l->real, r->real);
                return kStatusNormal;
            }
        }
        RValue v;
        if (int32_t s = Eval(n, v)) return s;
        if (!v.IsReal()) return Error(n.position, message);
        truth = IsTrue(v.real);
        return kStatusNormal;
    }

    int32_t RunGeneric(const RToken& n, RValue& result) {
        switch (n.kind) {
            case kNodeBlock:
                for (const RToken& c : n.children)
                    if (int32_t s = Run(c, result)) return s;
                return kStatusNormal;
            case kNodeCall: return Call(n, result);
            case kNodeAssign: return Assign(n, result);
            case kNodeIf: return RunIf(n, result);
            case kNodeWhile: return RunWhile(n, result);
            case kNodeDo: return RunDo(n, result);
            case kNodeFor: return RunFor(n, result);
            case kNodeRepeat: return RunRepeat(n, result);
            case kNodeExit: return kStatusExit;
            case kNodeBreak: return kStatusBreak;
            case kNodeContinue: return kStatusContinue;
            case kNodeWith: return With(n, result);
            case kNodeReturn: return Eval(n.children[0], result) ? kStatusError : kStatusExit;
            case kNodeSwitch: return Switch(n, result);
            case kNodeCase: return Error(n.position, "Case statement only allowed inside switch statement.");
            case kNodeDefault: return Error(n.position, "Default statement only allowed inside switch statement.");
            case kNodeVar:
            case kNodeEmptyProgram: return kStatusNormal;
            case kNodeGlobalVar:
                for (const RToken& c : n.children) DeclareGlobal(lang_, c.id);
                return kStatusNormal;
            default: return Error(n.position, "Statement expected.");
        }
    }

    // Where a loop jumps back: true on a stop request, to leave with the error status (no
    // message is recorded for it). One load and a branch while nothing is requested.
    [[gnu::always_inline]] bool Interrupted() {
        return lang_.interrupt.load(std::memory_order_relaxed) != 0 && ServiceInterrupt(lang_);
    }

    // A loop body's status: true to leave the loop with `out`.
    static bool LeavesLoop(int32_t s, int32_t& out) {
        if (s == kStatusNormal || s == kStatusContinue) return false;
        out = s == kStatusBreak ? kStatusNormal : s;
        return true;
    }

    [[gnu::always_inline]] int32_t RunIf(const RToken& n, RValue& result) {
        bool t = false;
        if (int32_t s = Condition(n.children[0], t, "Expression expected")) return s;
        if (t) return Run(n.children[1], result);
        return n.children.size() > 2 ? Run(n.children[2], result) : kStatusNormal;
    }

    [[gnu::noinline]] int32_t RunWhile(const RToken& n, RValue& result) {
        int32_t out;
        while (true) {
            if (Interrupted()) return kStatusError;
            bool t = false;
            if (int32_t s = Condition(n.children[0], t, "Boolean expression expected")) return s;
            if (!t) return kStatusNormal;
            if (LeavesLoop(Run(n.children[1], result), out)) return out;
        }
    }

    [[gnu::noinline]] int32_t RunDo(const RToken& n, RValue& result) {
        int32_t out;
        while (true) {
            if (Interrupted()) return kStatusError;
            if (LeavesLoop(Run(n.children[0], result), out)) return out;
            bool t = false;
            if (int32_t c = Condition(n.children[1], t, "Boolean expression expected")) return c;
            if (t) return kStatusNormal;
        }
    }

    [[gnu::noinline]] int32_t RunFor(const RToken& n, RValue& result) {
        RValue own;  // init and step keep their values out of the result slot
        if (int32_t s = Run(n.children[0], own)) return s;
        const RToken& cond = n.children[1];
        const RToken& step = n.children[2];
        const RToken& body = n.children[3];
        int32_t out;
        while (true) {
            if (Interrupted()) return kStatusError;
            bool t = false;
            if (int32_t s = Condition(cond, t, "Expression expected")) return s;
            if (!t) return kStatusNormal;
            if (LeavesLoop(Run(body, result), out)) return out;
            if (int32_t st = Run(step, own)) return st;
        }
    }

    // A loop `for (...; v CMP bound; v += delta)` over a local v, with a constant or local
    // bound: the test and the step on the stored real right here, the general way when v
    // is not a real.
    template <int32_t CMP, int32_t R>
    int32_t RunCountedFor(const RToken& n, RValue& result) {
        RValue own;  // init and step keep their values out of the result slot
        if (int32_t s = Run(n.children[0], own)) return s;
        const RToken& step = n.children[2];
        const RToken& stepVar = step.children[0];
        const RToken& var = n.children[1].children[0];
        // The step in place: v += c or v -= c (the same as v + -c) on the same local.
        const bool stepInPlace = (step.id == kTokAddAssign || step.id == kTokSubAssign) && IsLocalVariable(stepVar) &&
                                 stepVar.id == var.id && step.children[1].kind == kNodeConstant &&
                                 step.children[1].value.IsReal();
        if (!stepInPlace) return CountedLoop<CMP, R, false>(n, result, own, 0);
        const double delta = step.id == kTokAddAssign ? step.children[1].value.real : -step.children[1].value.real;
        return CountedLoop<CMP, R, true>(n, result, own, delta);
    }
    template <int32_t CMP, int32_t R, bool kStepInPlace>
    int32_t CountedLoop(const RToken& n, RValue& result, RValue& own, double delta) {
        const RToken& cond = n.children[1];
        const RToken& step = n.children[2];
        const RToken& body = n.children[3];
        const RToken& bound = cond.children[1];
        // A constant bound is a real (the handler is chosen only then), read once.
        const double constBound = R == kOperandConst ? bound.value.real : 0;
        int32_t out;
        // The local's slot stays where it is while the loop runs: slots never move.
        RValue& v = ctx_.locals.Slot(cond.children[0].slot);
        while (true) {
            if (Interrupted()) return kStatusError;
            const double b = R == kOperandConst ? constBound : Operand<R>(bound);
            bool t;
            // A real NaN compares the same way here as the general way.
            if (v.kind == kValueReal && (R == kOperandConst || !NotReal(b))) [[likely]] {
                t = CompareReals(CMP, v.real, b);
            } else {
                bool general;  // apart from t, which then stays in a register
                if (int32_t s = ConditionGeneral(cond, general, "Expression expected")) return s;
                t = general;
            }
            if (!t) return kStatusNormal;
            if (LeavesLoop(Run(body, result), out)) return out;
            if (kStepInPlace && v.kind == kValueReal) v.real += delta;
            else if (int32_t st = Run(step, own)) return st;
        }
    }

    [[gnu::noinline]] int32_t RunRepeat(const RToken& n, RValue& result) {
        RValue v;
        if (int32_t s = Eval(n.children[0], v)) return s;
        if (!v.IsReal()) return Error(n.children[0].position, "Repeat count must be a number");
        const int64_t count = RoundToInt64(v.real);
        int32_t out;
        for (int64_t i = 0; i < count; ++i) {
            if (Interrupted()) return kStatusError;
            if (LeavesLoop(Run(n.children[1], result), out)) return out;
        }
        return kStatusNormal;
    }

    [[gnu::noinline]] int32_t Assign(const RToken& n, RValue& result) {
        const RToken& var = n.children[0];
        const RToken& expr = n.children[1];
        RRef ref;
        if (int32_t s = Reference(var, ref)) return s;
        RValue value;
        if (int32_t s = Eval(expr, value)) return s;
        return AssignValue(n, ref, value, result);
    }

    // The rest of an assignment once the reference and the value are known.
    [[gnu::noinline]] int32_t AssignValue(const RToken& n, const RRef& ref, RValue& value, RValue& result) {
        const RToken& var = n.children[0];
        const RToken& expr = n.children[1];
        // A local or a user variable in a list of its own: update it in place.
        const bool local = ref.designator == kLocal && var.id >= kFirstUserVariable;
        CVariableList* list = var.id >= kFirstUserVariable && !local ? DirectListFor(ref.designator, var.id) : nullptr;
        if (local || list) {
            auto slot = [&]() -> RValue& { return local ? SlotOfLocal(var, ref.flat) : list->Slot(var.id, ref.flat, var.hint); };
            if (n.id == kTokAssign) {
                slot() = value;
                result = std::move(value);
                return kStatusNormal;
            }
            const RValue* current = local ? FindLocal(var, ref.flat) : list->Find(var.id, ref.flat, var.hint);
            double out;
            if (current && current->IsReal() && value.IsReal() &&
                RealBinary(CompoundOperator(n.id), current->real, value.real, out)) {
                const_cast<RValue*>(current)->SetReal(out);
                result.SetReal(out);
                return kStatusNormal;
            }
            if (current && CompoundOperator(n.id) == kTokPlus && AppendInPlace(*const_cast<RValue*>(current), value, result))
                return kStatusNormal;
            if (current) {
                result = *current;
            } else if (lang_.uninitialisedAsZero) {
                result.SetReal(0);
            } else {
                return Missing(var, ref.flat);
            }
            if (!BinaryOperation(lang_, code_, expr.position, CompoundOperator(n.id), result, value)) return kStatusError;
            slot() = result;
            return kStatusNormal;
        }

        if (n.id == kTokAssign) {
            result = std::move(value);
        } else {
            if (!ReadVariable(lang_, ctx_, ref.designator, var.id, ref.flat, result)) {
                if (!lang_.uninitialisedAsZero) return Missing(var, ref.flat);
                result.SetReal(0);
            }
            if (!BinaryOperation(lang_, code_, expr.position, CompoundOperator(n.id), result, value)) return kStatusError;
        }
        if (!WriteVariable(lang_, ctx_, ref.designator, var.id, ref.flat, result))
            return Error(var.position, "Cannot assign to the variable");
        return kStatusNormal;
    }

    // `x += s` on a string: appended where it is stored. The result slot lets go of the
    // string first (it held the previous value of this statement), so the stored string is
    // the only holder and grows in place.
    static bool AppendInPlace(RValue& stored, const RValue& value, RValue& result) {
        if (!stored.IsString() || !value.IsString() || stored.str.size() + value.str.size() > kMaxStringLength)
            return false;
        result.SetReal(0);
        stored.str.Append(value.str.view());
        result = stored;
        return true;
    }

    int32_t RunAs(CInstance* inst, const RToken& body, RValue& result) {
        CInstance* savedSelf = ctx_.self;
        CInstance* savedOther = ctx_.other;
        ctx_.other = savedSelf;
        ctx_.self = inst;
        int32_t s = Run(body, result);
        ctx_.self = savedSelf;
        ctx_.other = savedOther;
        return s;
    }

    int32_t WithList(const std::vector<CInstance*>& list, const RToken& body, RValue& result) {
        const size_t length = list.size();
        for (size_t i = 0; i < length && i < list.size(); ++i) {
            CInstance* inst = list[i];
            if (inst->marked) continue;
            int32_t s = RunAs(inst, body, result);
            if (s == kStatusBreak) return kStatusNormal;
            if (s != kStatusNormal && s != kStatusContinue) return s;
        }
        return kStatusNormal;
    }

    [[gnu::noinline]] int32_t With(const RToken& n, RValue& result) {
        RValue v;
        if (int32_t s = Eval(n.children[0], v)) return s;
        if (!v.IsReal()) return Error(n.children[0].position, "Object id expected");
        const int32_t d = RoundToInt(v.real);
        const RToken& body = n.children[1];
        auto single = [](int32_t s) { return s == kStatusContinue ? kStatusNormal : s; };
        switch (d) {
            case kLocal: return Error(n.position, "Cannot use local in with statement.");
            case kGlobal: return Error(n.position, "Cannot use global in with statement.");
            case kSelf:
            case kNoPrefix: return single(RunAs(ctx_.self, body, result));
            case kOther: return single(RunAs(ctx_.other, body, result));
            case kAll: return WithList((*lang_.instances), body, result);
            default: break;
        }
        if (d < 0) return kStatusNormal;
        if (d < kFirstUserVariable) {
            if (d >= static_cast<int32_t>((*lang_.instancesByObject).size())) return kStatusNormal;
            return WithList((*lang_.instancesByObject)[d], body, result);
        }
        for (CInstance* inst : (*lang_.instances))
            if (inst->id == d) return inst->marked ? kStatusNormal : single(RunAs(inst, body, result));
        return kStatusNormal;
    }

    [[gnu::noinline]] int32_t Switch(const RToken& n, RValue& result) {
        RValue v;
        if (int32_t s = Eval(n.children[0], v)) return s;
        const int32_t count = n.Count();
        int32_t i = 1;
        bool matched = false;
        for (; i < count && n.children[i].kind != kNodeDefault; ++i) {
            const RToken& c = n.children[i];
            if (c.kind != kNodeCase) continue;
            RValue w;
            if (int32_t s = Eval(c.children[0], w)) return s;
            if (v.kind == w.kind && (v.IsReal() ? v.real == w.real : v.str == w.str)) {
                matched = true;
                break;
            }
        }
        if (!matched && i >= count) return kStatusNormal;
        for (++i; i < count; ++i) {
            const RToken& c = n.children[i];
            if (c.kind == kNodeCase || c.kind == kNodeDefault) continue;
            int32_t s = Run(c, result);
            if (s == kStatusBreak) return kStatusNormal;
            if (s != kStatusNormal) return s;
        }
        return kStatusNormal;
    }

    RLanguage& lang_;
    const CCode& code_;
    // The arguments in use, read without going through the language: they stay the same
    // while this code runs (calls it makes enter frames of their own and leave them).
    const RValue* arguments_;
    RContext ctx_;
    CLocalsStack::RMark localsMark_{};

public:
    // ---- the short paths -------------------------------------------------------------
    static int32_t EvalGenericH(CExecutor& ex, const RToken& n, RValue& dst) { return ex.EvalGeneric(n, dst); }
    static int32_t RunGenericH(CExecutor& ex, const RToken& n, RValue& result) { return ex.RunGeneric(n, result); }
    static int32_t EvalConstH(CExecutor&, const RToken& n, RValue& dst) {
        dst = n.value;
        return kStatusNormal;
    }
    static int32_t EvalLocalH(CExecutor& ex, const RToken& n, RValue& dst) {
        if (const RValue* v = ex.ctx_.locals.Find(n.slot)) {
            dst = *v;
            return kStatusNormal;
        }
        return ex.EvalGeneric(n, dst);
    }
    static int32_t EvalDirectH(CExecutor& ex, const RToken& n, RValue& dst) {
        if (CVariableList* list = ex.DirectList(n))
            if (const RValue* v = list->Find(n.id, 0, n.hint)) {
                dst = *v;
                return kStatusNormal;
            }
        return ex.EvalGeneric(n, dst);
    }
    template <int32_t OP>
    static int32_t EvalBinaryH(CExecutor& ex, const RToken& n, RValue& dst) { return ex.Binary(n, dst, OP); }
    // A built-in variable read through self, as most reads of one are.
    static int32_t EvalBuiltinH(CExecutor& ex, const RToken& n, RValue& dst) {
        dst.SetReal(0);
        ex.lang_.variables.Get(n.id, ex.ctx_.self, 0, dst);
        return kStatusNormal;
    }
    static int32_t EvalArgumentH(CExecutor& ex, const RToken& n, RValue& dst) {
        dst = ex.arguments_[n.slot];
        return kStatusNormal;
    }
    static int32_t RunAssignH(CExecutor& ex, const RToken& n, RValue& r) { return ex.Assign(n, r); }
    // An assignment to a user variable of a list of its own (local, self, other, global,
    // or no prefix): no reference to work out, and `x += 1` on a real done in place.
    // A local, or a variable of a list of its own: element 0, the element (row, col), the
    // variable.
    template <bool kLocal>
    const RValue* FindOwn(const RToken& var) {
        if constexpr (kLocal) return ctx_.locals.Find(var.slot);
        else return DirectListFor(var.designator, var.id)->Find(var.id, 0, var.hint);
    }
    template <bool kLocal>
    RValue& SlotOwn(const RToken& var) {
        if constexpr (kLocal) return ctx_.locals.Slot(var.slot);
        else return DirectListFor(var.designator, var.id)->Slot(var.id, 0, var.hint);
    }
    template <bool kLocal>
    RValue& SlotOwnAt(const RToken& var, int32_t row, int32_t col) {
        if constexpr (kLocal) return ctx_.locals.SlotAt(var.slot, row, col);
        else return DirectListFor(var.designator, var.id)->SlotAt(var.id, row, col, var.hint);
    }
    template <bool kLocal>
    const RVariable* FindOwnVariable(const RToken& var) {
        if constexpr (kLocal) return ctx_.locals.FindVariable(var.slot);
        else return DirectListFor(var.designator, var.id)->FindVariable(var.id, var.hint);
    }
    template <int32_t OP, bool kLocalList, int32_t R>
    static int32_t RunCompoundDirectH(CExecutor& ex, const RToken& n, RValue& result) {
        const RToken& var = n.children[0];
        const RToken& expr = n.children[1];
        if constexpr (R == kOperandNode) {
            if (!expr.pure) {  // a call: its value is taken once, whatever it is
                RValue value;
                if (int32_t s = expr.eval(ex, expr, value)) return s;
                const RValue* cur = ex.FindOwn<kLocalList>(var);  // found after: a call may add variables
                double out;
                if (value.IsReal() && cur && cur->IsReal() && RealBinary(OP, cur->real, value.real, out)) {
                    const_cast<RValue*>(cur)->real = out;
                    result.SetReal(out);
                    return kStatusNormal;
                }
                return ex.AssignValue(n, RRef{var.designator, 0}, value, result);
            }
        }
        const double b = ex.Operand<R>(expr);
        const RValue* cur = ex.FindOwn<kLocalList>(var);
        double out;
        if (!NotReal(b) && cur && cur->IsReal() && result.IsReal() && RealBinary(OP, cur->real, b, out)) {
            const_cast<RValue*>(cur)->real = out;
            result.real = out;
            return kStatusNormal;
        }
        return ex.Assign(n, result);
    }
    // `x = e`; with kAppendSelf, `x = x + e` with `e` pure, which appends in place when both
    // are strings.
    template <bool kLocalList, bool kAppendSelf = false>
    [[gnu::noinline]] static int32_t RunAssignDirectH(CExecutor& ex, const RToken& n, RValue& result) {
        const RToken& var = n.children[0];
        const RToken& expr = n.children[1];
        const double b = expr.real(ex, expr);
        if (!NotReal(b)) {
            ex.SlotOwn<kLocalList>(var).SetReal(b);
            result.SetReal(b);
            return kStatusNormal;
        }
        RValue value;
        if constexpr (kAppendSelf) {
            const RValue* cur = ex.FindOwn<kLocalList>(var);
            if (cur && cur->IsString()) {
                const RToken& right = expr.children[1];
                if (int32_t s = right.eval(ex, right, value)) return s;
                if (AppendInPlace(*const_cast<RValue*>(cur), value, result)) return kStatusNormal;
            }
        }
        if (int32_t s = expr.eval(ex, expr, value)) return s;
        ex.SlotOwn<kLocalList>(var) = value;  // found after: a call may add variables
        result = std::move(value);
        return kStatusNormal;
    }
    // `x = e` with a call in `e`: its value goes to the result slot and is stored from there.
    template <bool kLocalList>
    static int32_t RunAssignCallH(CExecutor& ex, const RToken& n, RValue& result) {
        const RToken& var = n.children[0];
        const RToken& expr = n.children[1];
        if (int32_t s = expr.eval(ex, expr, result)) return s;
        RValue& slot = ex.SlotOwn<kLocalList>(var);  // found after: a call may add variables
        if (!result.IsReal() || !StoreReal(slot, result.real)) slot = result;
        return kStatusNormal;
    }
    // `x = script(...)` on a local: the script cannot reach this code's locals, so its
    // value goes straight into the local's slot, one copy fewer on the way (the
    // arguments are read before the call sets the slot to its first value, the real 0).
    static int32_t RunAssignLocalScriptH(CExecutor& ex, const RToken& n, RValue& result) {
        const RToken& expr = n.children[1];
        RValue& slot = ex.ctx_.locals.Slot(n.children[0].slot);
        if (int32_t s = expr.eval(ex, expr, slot)) return s;
        if (!slot.IsReal() || !StoreReal(result, slot.real)) result = slot;
        return kStatusNormal;
    }
    // `x = a OP b` with pure operands: the operator's real handler inlined here, the
    // general way (evaluating again, which a pure expression allows) when it gives no real.
    template <bool kLocalList, int32_t OP, int32_t L, int32_t R>
    static int32_t RunAssignBinaryH(CExecutor& ex, const RToken& n, RValue& result) {
        const double b = RealBinaryH<OP, L, R>(ex, n.children[1]);
        if (!NotReal(b) && result.IsReal() && StoreReal(ex.SlotOwn<kLocalList>(n.children[0]), b)) [[likely]] {
            result.real = b;
            return kStatusNormal;
        }
        return RunAssignDirectH<kLocalList>(ex, n, result);
    }
    // `return a OP b` with pure operands, the same way.
    template <int32_t OP, int32_t L, int32_t R>
    static int32_t RunReturnBinaryH(CExecutor& ex, const RToken& n, RValue& r) {
        const double v = RealBinaryH<OP, L, R>(ex, n.children[0]);
        if (!NotReal(v) && StoreReal(r, v)) [[likely]]
            return kStatusExit;
        return ReturnGeneral(ex, n.children[0], r);
    }
    // A return the general way: evaluating a pure expression again changes nothing.
    [[gnu::noinline]] static int32_t ReturnGeneral(CExecutor& ex, const RToken& e, RValue& r) {
        return ex.EvalGeneric(e, r) ? kStatusError : kStatusExit;
    }
    static int32_t RunForH(CExecutor& ex, const RToken& n, RValue& r) { return ex.RunFor(n, r); }
    template <int32_t CMP, int32_t R>
    static int32_t RunCountedForH(CExecutor& ex, const RToken& n, RValue& r) { return ex.RunCountedFor<CMP, R>(n, r); }
    static int32_t RunReturnH(CExecutor& ex, const RToken& n, RValue& r) {
        return ex.Eval(n.children[0], r) ? kStatusError : kStatusExit;
    }
    static int32_t RunIfH(CExecutor& ex, const RToken& n, RValue& r) { return ex.RunIf(n, r); }
    // `if (a CMP b)` with pure operands: both read here as reals, the general way when one
    // is not a real.
    template <int32_t CMP, int32_t L, int32_t R>
    static int32_t RunIfCompareH(CExecutor& ex, const RToken& n, RValue& result) {
        const RToken& cond = n.children[0];
        const double a = ex.Operand<L>(cond.children[0]);
        const double b = ex.Operand<R>(cond.children[1]);
        bool t;
        if (!NotReal(a) && !NotReal(b)) t = CompareReals(CMP, a, b);
        else if (int32_t s = ex.ConditionGeneral(cond, t, "Expression expected")) return s;
        if (t) return ex.Run(n.children[1], result);
        return n.children.size() > 2 ? ex.Run(n.children[2], result) : kStatusNormal;
    }
    // `return e` with a pure `e` that has a real handler: as a real when it is one.
    static int32_t RunReturnRealH(CExecutor& ex, const RToken& n, RValue& r) {
        const RToken& e = n.children[0];
        const double v = ex.RealValue(e);
        if (!NotReal(v) && StoreReal(r, v)) return kStatusExit;
        return ReturnGeneral(ex, e, r);
    }
    static int32_t RunWhileH(CExecutor& ex, const RToken& n, RValue& r) { return ex.RunWhile(n, r); }
    static int32_t RunRepeatH(CExecutor& ex, const RToken& n, RValue& r) { return ex.RunRepeat(n, r); }
    static int32_t RunCallH(CExecutor& ex, const RToken& n, RValue& r) { return ex.Call(n, r); }
    static int32_t EvalCallH(CExecutor& ex, const RToken& n, RValue& r) { return ex.Call(n, r); }
    template <int32_t kCount = -1>
    static int32_t CallScriptH(CExecutor& ex, const RToken& n, RValue& r) { return ex.CallScriptNode<kCount>(n, r); }
    static int32_t RunBlockH(CExecutor& ex, const RToken& n, RValue& result) {
        for (const RToken& c : n.children)
            if (int32_t s = c.run(ex, c, result)) return s;
        return kStatusNormal;
    }
    // A block of kCount statements, unrolled: the last one's status is the block's.
    template <int32_t kCount>
    static int32_t RunBlockOfH(CExecutor& ex, const RToken& n, RValue& result) {
        const RToken* c = n.children.data();
        for (int32_t i = 0; i < kCount - 1; ++i)
            if (int32_t s = c[i].run(ex, c[i], result)) return s;
        return c[kCount - 1].run(ex, c[kCount - 1], result);
    }

    // A real stored where no string is held (a real or an unset slot) lets go of nothing,
    // so the short paths below call nothing and need no frame of their own.
    [[gnu::always_inline]] static bool StoreReal(RValue& v, double x) {
        if (v.kind == kValueString) return false;
        v.kind = kValueReal;
        v.real = x;
        return true;
    }

    // An array element of a list of its own with pure indices: no flat index, no copy. The
    // short path stores a real over a real element that exists; the rest goes the general
    // way.
    template <int32_t OP, bool kLocalList, int32_t X, int32_t V = kOperandNode>
    static int32_t RunAssignElementH(CExecutor& ex, const RToken& n, RValue& result) {
        const RToken& var = n.children[0];
        const RToken& expr = n.children[1];
        int32_t row, col;
        if (ex.RealIndices<X>(var, row, col) && result.IsReal()) [[likely]] {
            if (const RVariable* v = ex.FindOwnVariable<kLocalList>(var)) {
                RValue* e = const_cast<RValue*>(CVariableList::ElementAt(*v, row, col));
                // A local or a constant has a shape of its own: any other value is its handler's.
                const double b = V == kOperandNode ? expr.real(ex, expr) : ex.Operand<V>(expr);
                double out = b;
                if (e && e->IsReal() && !NotReal(b) && (OP == kTokAssign || RealBinary(OP, e->real, b, out))) {
                    e->real = out;
                    result.real = out;
                    return kStatusNormal;
                }
            }
        }
        if constexpr (OP == kTokAssign) return AssignElementGeneral<kLocalList, X>(ex, n, result);
        else return ex.Assign(n, result);
    }
    template <bool kLocalList, int32_t X>
    [[gnu::noinline]] static int32_t AssignElementGeneral(CExecutor& ex, const RToken& n, RValue& result) {
        const RToken& var = n.children[0];
        const RToken& expr = n.children[1];
        int32_t row, col;
        if (!ex.RealIndices<X>(var, row, col)) return ex.Assign(n, result);
        double b;
        if (ex.Real(expr, b)) {
            ex.SlotOwnAt<kLocalList>(var, row, col).SetReal(b);
            result.SetReal(b);
            return kStatusNormal;
        }
        RValue value;
        if (int32_t s = expr.eval(ex, expr, value)) return s;
        ex.SlotOwnAt<kLocalList>(var, row, col) = value;  // found after: a call may add variables
        result = std::move(value);
        return kStatusNormal;
    }

    // ---- reals -----------------------------------------------------------------------
    static double RealOf(const RValue* v) { return v ? RealOf(*v) : kNotReal; }
    static double RealOf(const RValue& v) { return v.kind == kValueReal ? v.real : kNotReal; }
    // An unset slot is not a real either.
    [[gnu::always_inline]] double LocalReal(const RToken& n) {
        const RValue& v = ctx_.locals.Slot(n.slot);
        return v.kind == kValueReal ? v.real : kNotReal;
    }
    template <int32_t X>
    [[gnu::always_inline]] double ElementReal(const RToken& n) {
        int32_t row, col;
        if (!RealIndices<X>(n, row, col)) return kNotReal;
        const RVariable* v;
        if (X != kIndexAny || n.designator == kLocal) {
            v = ctx_.locals.FindVariable(n.slot);
        } else {
            const CVariableList* list = DirectListFor(n.designator, n.id);
            v = list ? list->FindVariable(n.id, n.hint) : nullptr;
        }
        return v ? RealOf(CVariableList::ElementAt(*v, row, col)) : kNotReal;
    }
    // An operand read in the binary handler itself when it is a constant or a local.
    template <int32_t K>
    [[gnu::always_inline]] double Operand(const RToken& n) {
        if constexpr (K == kOperandConst) return n.value.real;
        else if constexpr (K == kOperandLocal) return LocalReal(n);
        else if constexpr (K == kOperandArgument) return RealOf(arguments_[n.slot]);
        else if constexpr (IsElementOperand(K)) return ElementReal<IndexShapeOf(K)>(n);
        else if (n.real == RealArgumentH) return RealOf(arguments_[n.slot]);  // never a local here
        else return n.real(*this, n);
    }
    // A real through the node's handler; a local or an argument is read right here.
    [[gnu::always_inline]] double RealValue(const RToken& n) {
        if (n.real == RealLocalH) return LocalReal(n);
        if (n.real == RealArgumentH) return RealOf(arguments_[n.slot]);
        return n.real(*this, n);
    }
    bool Real(const RToken& n, double& out) {
        out = RealValue(n);
        return !NotReal(out);
    }

    static double RealFailH(CExecutor&, const RToken&) { return kNotReal; }
    static double RealConstH(CExecutor&, const RToken& n) { return n.value.real; }
    static double RealLocalH(CExecutor& ex, const RToken& n) { return ex.LocalReal(n); }
    static double RealDirectH(CExecutor& ex, const RToken& n) {
        const CVariableList* list = ex.DirectListFor(n.designator, n.id);
        return list ? RealOf(list->Find(n.id, 0, n.hint)) : kNotReal;
    }
    static double RealArgumentH(CExecutor& ex, const RToken& n) { return RealOf(ex.arguments_[n.slot]); }
    static double RealBuiltinH(CExecutor& ex, const RToken& n) {
        RValue v;
        ex.lang_.variables.Get(n.id, ex.ctx_.self, 0, v);
        return RealOf(v);
    }
    template <int32_t X>
    static double RealElementH(CExecutor& ex, const RToken& n) { return ex.ElementReal<X>(n); }
    static double RealUnaryH(CExecutor& ex, const RToken& n) {
        const double a = ex.RealValue(n.children[0]);
        if (NotReal(a)) return kNotReal;
        switch (n.id) {
            case kTokNot: return IsTrue(a) ? 0 : 1;
            case kTokMinus: return -a;
            case kTokPlus: return a;
            case kTokBitNot: return static_cast<double>(~RoundToInt64(a));
            default: return kNotReal;
        }
    }
    // Pure operands may be read in any order: a node operand goes first, so that the
    // other one is not kept across its call.
    template <int32_t OP, int32_t L, int32_t R>
    [[gnu::always_inline]] static double RealBinaryH(CExecutor& ex, const RToken& n) {
        double a, b;
        if constexpr (L != kOperandNode && R == kOperandNode) {
            b = ex.Operand<R>(n.children[1]);
            a = ex.Operand<L>(n.children[0]);
        } else {
            a = ex.Operand<L>(n.children[0]);
            b = ex.Operand<R>(n.children[1]);
        }
        // + - * and / carry a missing operand on as NaN by themselves, and so does mod by a
        // constant it has tested (on a NaN l it takes the formula).
        constexpr bool kCarriesNaN =
            OP == kTokPlus || OP == kTokMinus || OP == kTokTimes || OP == kTokDivide || OP == kOpModShortDivisor;
        if (!kCarriesNaN && (NotReal(a) || NotReal(b))) return kNotReal;
        double out;
        return RealBinary(OP, a, b, out) ? out : kNotReal;
    }
    // A pure expression: as a real when it is one, else the general way.
    static int32_t EvalRealFirstH(CExecutor& ex, const RToken& n, RValue& dst) {
        const double v = n.real(ex, n);
        if (!NotReal(v)) {
            dst.SetReal(v);
            return kStatusNormal;
        }
        return ex.EvalGeneric(n, dst);
    }

private:
    // An array index from a real, rounded as RoundToInt64 rounds, or -1 for the general
    // path: one conversion, and one unsigned test that takes out the negative ones, those
    // past 32 bits and NaN alike.
    [[gnu::always_inline]] static int32_t IndexFromReal(double d) {
        const int32_t k = NearestToInt32(d);
        return static_cast<uint32_t>(k) < static_cast<uint32_t>(kArrayDimension) ? k : -1;
    }
    // Row and column of an element of a pure node, or false for the general path; the
    // shape of its indices decides how they are read.
    template <int32_t X>
    [[gnu::always_inline]] bool RealIndices(const RToken& n, int32_t& row, int32_t& col) {
        if constexpr (X == kIndexLocal) {
            row = 0;
            col = IndexFromReal(LocalReal(n.children[1]));
            return col >= 0;
        } else if constexpr (X == kIndexLocals) {
            row = IndexFromReal(LocalReal(n.children[1]));
            col = IndexFromReal(LocalReal(n.children[2]));
            return (row | col) >= 0;
        } else {
            const int32_t i = IndexFromReal(RealValue(n.children[1]));
            if (i < 0) return false;
            if (n.children.size() == 2) {  // compared in bytes: no division by the node size
                row = 0;
                col = i;
                return true;
            }
            const int32_t j = IndexFromReal(RealValue(n.children[2]));
            row = i;
            col = j;
            return j >= 0;
        }
    }
};

namespace {

using X = CExecutor;

TEvalHandler BinaryHandler(int32_t op) {
    switch (op) {
        case kTokPlus: return X::EvalBinaryH<kTokPlus>;
        case kTokMinus: return X::EvalBinaryH<kTokMinus>;
        case kTokTimes: return X::EvalBinaryH<kTokTimes>;
        case kTokDivide: return X::EvalBinaryH<kTokDivide>;
        case kTokDiv: return X::EvalBinaryH<kTokDiv>;
        case kTokMod: return X::EvalBinaryH<kTokMod>;
        case kTokLess: return X::EvalBinaryH<kTokLess>;
        case kTokLessEqual: return X::EvalBinaryH<kTokLessEqual>;
        case kTokGreater: return X::EvalBinaryH<kTokGreater>;
        case kTokGreaterEqual: return X::EvalBinaryH<kTokGreaterEqual>;
        case kTokAssign: return X::EvalBinaryH<kTokAssign>;
        case kTokEqual: return X::EvalBinaryH<kTokEqual>;
        case kTokNotEqual: return X::EvalBinaryH<kTokNotEqual>;
        case kTokAnd: return X::EvalBinaryH<kTokAnd>;
        case kTokOr: return X::EvalBinaryH<kTokOr>;
        default: return X::EvalGenericH;
    }
}

template <int32_t L, int32_t R>
TRealHandler BinaryRealHandler(int32_t op) {
    switch (op) {
        case kTokPlus: return X::RealBinaryH<kTokPlus, L, R>;
        case kTokMinus: return X::RealBinaryH<kTokMinus, L, R>;
        case kTokTimes: return X::RealBinaryH<kTokTimes, L, R>;
        case kTokDivide: return X::RealBinaryH<kTokDivide, L, R>;
        case kTokDiv: return X::RealBinaryH<kTokDiv, L, R>;
        case kTokMod: return X::RealBinaryH<kTokMod, L, R>;
        case kOpModShortDivisor: return X::RealBinaryH<kOpModShortDivisor, L, R>;
        case kTokLess: return X::RealBinaryH<kTokLess, L, R>;
        case kTokLessEqual: return X::RealBinaryH<kTokLessEqual, L, R>;
        case kTokGreater: return X::RealBinaryH<kTokGreater, L, R>;
        case kTokGreaterEqual: return X::RealBinaryH<kTokGreaterEqual, L, R>;
        case kTokAssign: return X::RealBinaryH<kTokAssign, L, R>;
        case kTokEqual: return X::RealBinaryH<kTokEqual, L, R>;
        case kTokNotEqual: return X::RealBinaryH<kTokNotEqual, L, R>;
        case kTokAnd: return X::RealBinaryH<kTokAnd, L, R>;
        case kTokOr: return X::RealBinaryH<kTokOr, L, R>;
        case kTokXor: return X::RealBinaryH<kTokXor, L, R>;
        case kTokBitOr: return X::RealBinaryH<kTokBitOr, L, R>;
        case kTokBitAnd: return X::RealBinaryH<kTokBitAnd, L, R>;
        case kTokBitXor: return X::RealBinaryH<kTokBitXor, L, R>;
        case kTokShiftLeft: return X::RealBinaryH<kTokShiftLeft, L, R>;
        case kTokShiftRight: return X::RealBinaryH<kTokShiftRight, L, R>;
        default: return X::RealFailH;
    }
}

int32_t OperandKind(const RToken& n) {
    if (n.kind == kNodeConstant && n.value.IsReal()) return kOperandConst;
    if (n.real == X::RealArgumentH) return kOperandArgument;
    return IsLocalVariable(n) ? kOperandLocal : kOperandNode;
}

template <int32_t K>
using TOperandShape = std::integral_constant<int32_t, K>;

// `make(l, r)` with the operand shapes of `left` and `right` as constants, so a handler
// can be chosen for each pair. An argument is a shape of its own on the left (where
// scripts have it: `argument0 < 2`, `argument0 - 1`); on the right it is read as a node.
template <class F>
auto ByOperandShapes(const RToken& left, const RToken& right, F make) {
    auto byRight = [&](auto l) {
        switch (OperandKind(right)) {
            case kOperandConst: return make(l, TOperandShape<kOperandConst>{});
            case kOperandLocal: return make(l, TOperandShape<kOperandLocal>{});
            default: return make(l, TOperandShape<kOperandNode>{});
        }
    };
    switch (OperandKind(left)) {
        case kOperandConst: return byRight(TOperandShape<kOperandConst>{});
        case kOperandLocal: return byRight(TOperandShape<kOperandLocal>{});
        case kOperandArgument: return byRight(TOperandShape<kOperandArgument>{});
        default: return byRight(TOperandShape<kOperandNode>{});
    }
}

// The operator a real handler computes: mod by a constant the short path takes has one of
// its own.
int32_t RealOperator(const RToken& n) {
    const RToken& right = n.children[1];
    const bool shortDivisor = right.kind == kNodeConstant && right.value.IsReal() && IsShortWholeDivisor(right.value.real);
    return n.id == kTokMod && shortDivisor ? kOpModShortDivisor : n.id;
}

TRealHandler BinaryRealHandler(const RToken& n) {
    const int32_t op = RealOperator(n);
    return ByOperandShapes(n.children[0], n.children[1],
                           [&](auto l, auto r) { return BinaryRealHandler<decltype(l)::value, decltype(r)::value>(op); });
}

// Assignments: `=` and each compound operator as a constant of its own handler.
template <template <int32_t> class H>
TEvalHandler ByAssignOperator(int32_t op) {
    switch (op) {
        case kTokAssign: return H<kTokAssign>::run;
        case kTokAddAssign: return H<kTokPlus>::run;
        case kTokSubAssign: return H<kTokMinus>::run;
        case kTokMulAssign: return H<kTokTimes>::run;
        case kTokDivAssign: return H<kTokDivide>::run;
        case kTokOrAssign: return H<kTokBitOr>::run;
        case kTokAndAssign: return H<kTokBitAnd>::run;
        default: return H<kTokBitXor>::run;
    }
}
template <bool kLocalList, int32_t R>
struct RAssignDirect {
    template <int32_t OP>
    struct H {
        static constexpr TEvalHandler run =
            OP == kTokAssign ? X::RunAssignDirectH<kLocalList> : X::RunCompoundDirectH<OP, kLocalList, R>;
    };
};
template <bool kLocalList, int32_t kShape>
struct RAssignElement {
    template <int32_t OP>
    struct H {
        static constexpr TEvalHandler run = X::RunAssignElementH<OP, kLocalList, kShape>;
    };
};

bool IsDirectDesignator(int32_t d) {
    return d == kLocal || d == kSelf || d == kOther || d == kGlobal || d == kNoPrefix;
}

// A user variable with a designator of a list of its own.
bool IsDirectVariable(const RToken& n) {
    return n.kind == kNodeFixedVariable && n.id >= kFirstUserVariable && IsDirectDesignator(n.designator);
}

// An array element of a user variable with such a designator and pure indices.
bool IsDirectElement(const RToken& n) {
    if (n.kind != kNodeVariable || n.id < kFirstUserVariable || n.Count() < 2 || n.Count() > 3 || !n.pure) return false;
    const RToken& d = n.children[0];
    return d.kind == kNodeConstant && d.value.IsReal() && IsDirectDesignator(RoundToInt(d.value.real));
}

// How a direct element is read: a local array at one or two local indices, or any other.
int32_t IndexShape(const RToken& n) {
    if (RoundToInt(n.children[0].value.real) != kLocal) return kIndexAny;
    if (n.Count() == 2 && IsLocalVariable(n.children[1])) return kIndexLocal;
    if (n.Count() == 3 && IsLocalVariable(n.children[1]) && IsLocalVariable(n.children[2])) return kIndexLocals;
    return kIndexAny;
}
int32_t ElementOperandKind(const RToken& n) {
    switch (IndexShape(n)) {
        case kIndexLocal: return kOperandElementAtLocal;
        case kIndexLocals: return kOperandElementAtLocals;
        default: return kOperandElement;
    }
}

// The argument a built-in variable argument0..argument15 reads, or -1.
int32_t ArgumentNumber(const RLanguage& language, int32_t id) {
    for (int32_t k = 0; k < 16; ++k)
        if (id == language.argumentVariables[k]) return k;
    return -1;
}

TRealHandler RealHandler(const RLanguage& language, RToken& n) {
    if (!n.pure) return X::RealFailH;
    switch (n.kind) {
        case kNodeConstant: return n.value.IsReal() ? X::RealConstH : X::RealFailH;
        case kNodeFixedVariable:
            if (n.id >= kFirstUserVariable) {
                if (n.designator == kLocal) return X::RealLocalH;
                return IsDirectDesignator(n.designator) ? X::RealDirectH : X::RealFailH;
            }
            if (n.id < 0 || n.id >= language.variables.Count() || (n.designator != kSelf && n.designator != kNoPrefix))
                return X::RealFailH;
            n.slot = ArgumentNumber(language, n.id);
            return n.slot >= 0 ? X::RealArgumentH : X::RealBuiltinH;
        case kNodeVariable:
            if (!IsDirectElement(n)) return X::RealFailH;
            switch (IndexShape(n)) {
                case kIndexLocal: return X::RealElementH<kIndexLocal>;
                case kIndexLocals: return X::RealElementH<kIndexLocals>;
                default: return X::RealElementH<kIndexAny>;
            }
        case kNodeUnary: return X::RealUnaryH;
        case kNodeBinary: return BinaryRealHandler(n);
        default: return X::RealFailH;
    }
}

template <bool kLocalList>
TEvalHandler DirectAssignHandler(int32_t op, const RToken& expr) {
    switch (IsDirectElement(expr) ? ElementOperandKind(expr) : OperandKind(expr)) {
        case kOperandElement: return ByAssignOperator<RAssignDirect<kLocalList, kOperandElement>::template H>(op);
        case kOperandElementAtLocal: return ByAssignOperator<RAssignDirect<kLocalList, kOperandElementAtLocal>::template H>(op);
        case kOperandElementAtLocals: return ByAssignOperator<RAssignDirect<kLocalList, kOperandElementAtLocals>::template H>(op);
        case kOperandConst: return ByAssignOperator<RAssignDirect<kLocalList, kOperandConst>::template H>(op);
        case kOperandLocal: return ByAssignOperator<RAssignDirect<kLocalList, kOperandLocal>::template H>(op);
        default: return ByAssignOperator<RAssignDirect<kLocalList, kOperandNode>::template H>(op);
    }
}

// `a[i] = b` with a constant or local `b` reads it right in the handler.
template <bool kLocalList, int32_t kShape>
TEvalHandler AssignElementHandler(const RToken& expr) {
    switch (OperandKind(expr)) {
        case kOperandConst: return X::RunAssignElementH<kTokAssign, kLocalList, kShape, kOperandConst>;
        case kOperandLocal: return X::RunAssignElementH<kTokAssign, kLocalList, kShape, kOperandLocal>;
        default: return X::RunAssignElementH<kTokAssign, kLocalList, kShape>;
    }
}
template <bool kLocalList>
TEvalHandler AssignElementHandler(int32_t op, const RToken& var, const RToken& expr) {
    if (op == kTokAssign)
        switch (IndexShape(var)) {
            case kIndexLocal: return AssignElementHandler<kLocalList, kIndexLocal>(expr);
            case kIndexLocals: return AssignElementHandler<kLocalList, kIndexLocals>(expr);
            default: return AssignElementHandler<kLocalList, kIndexAny>(expr);
        }
    switch (IndexShape(var)) {
        case kIndexLocal: return ByAssignOperator<RAssignElement<kLocalList, kIndexLocal>::template H>(op);
        case kIndexLocals: return ByAssignOperator<RAssignElement<kLocalList, kIndexLocals>::template H>(op);
        default: return ByAssignOperator<RAssignElement<kLocalList, kIndexAny>::template H>(op);
    }
}

// `x = x + e`, with the same variable on both sides and nothing called.
bool IsAppendToSelf(int32_t op, const RToken& var, const RToken& expr) {
    if (op != kTokAssign || expr.kind != kNodeBinary || expr.id != kTokPlus || !expr.pure) return false;
    const RToken& left = expr.children[0];
    return left.kind == kNodeFixedVariable && left.id == var.id && left.designator == var.designator;
}

// Handlers of a statement over `a OP b`, by operator and operand shapes.
template <bool kLocalList>
struct RAssignBinary {
    template <int32_t OP, int32_t L, int32_t R>
    static constexpr TEvalHandler run = X::RunAssignBinaryH<kLocalList, OP, L, R>;
};
struct RReturnBinary {
    template <int32_t OP, int32_t L, int32_t R>
    static constexpr TEvalHandler run = X::RunReturnBinaryH<OP, L, R>;
};

template <class H, int32_t OP>
TEvalHandler BinaryStatementHandler(const RToken& expr) {
    return ByOperandShapes(expr.children[0], expr.children[1],
                           [](auto l, auto r) { return H::template run<OP, decltype(l)::value, decltype(r)::value>; });
}

// A statement over `a OP b` for the arithmetic operators, with pure operands; nullptr for
// others.
template <class H>
TEvalHandler BinaryStatementHandler(const RToken& expr) {
    if (expr.kind != kNodeBinary || !expr.pure) return nullptr;
    switch (RealOperator(expr)) {
        case kTokPlus: return BinaryStatementHandler<H, kTokPlus>(expr);
        case kTokMinus: return BinaryStatementHandler<H, kTokMinus>(expr);
        case kTokTimes: return BinaryStatementHandler<H, kTokTimes>(expr);
        case kTokDivide: return BinaryStatementHandler<H, kTokDivide>(expr);
        case kTokDiv: return BinaryStatementHandler<H, kTokDiv>(expr);
        case kTokMod: return BinaryStatementHandler<H, kTokMod>(expr);
        case kOpModShortDivisor: return BinaryStatementHandler<H, kOpModShortDivisor>(expr);
        default: return nullptr;
    }
}

TEvalHandler DirectAssignHandler(int32_t op, const RToken& var, const RToken& expr) {
    if (op == kTokAssign && var.designator == kLocal && IsScriptCall(expr)) return X::RunAssignLocalScriptH;
    if (op == kTokAssign && !expr.pure) return var.designator == kLocal ? X::RunAssignCallH<true> : X::RunAssignCallH<false>;
    if (IsAppendToSelf(op, var, expr))
        return var.designator == kLocal ? X::RunAssignDirectH<true, true> : X::RunAssignDirectH<false, true>;
    if (op == kTokAssign)
        if (TEvalHandler h = var.designator == kLocal ? BinaryStatementHandler<RAssignBinary<true>>(expr)
                                                      : BinaryStatementHandler<RAssignBinary<false>>(expr))
            return h;
    return var.designator == kLocal ? DirectAssignHandler<true>(op, expr) : DirectAssignHandler<false>(op, expr);
}

template <int32_t L, int32_t R>
TEvalHandler IfCompareHandler(int32_t op) {
    switch (op) {
        case kTokLess: return X::RunIfCompareH<kTokLess, L, R>;
        case kTokLessEqual: return X::RunIfCompareH<kTokLessEqual, L, R>;
        case kTokGreater: return X::RunIfCompareH<kTokGreater, L, R>;
        case kTokGreaterEqual: return X::RunIfCompareH<kTokGreaterEqual, L, R>;
        case kTokEqual: return X::RunIfCompareH<kTokEqual, L, R>;
        case kTokAssign: return X::RunIfCompareH<kTokAssign, L, R>;
        case kTokNotEqual: return X::RunIfCompareH<kTokNotEqual, L, R>;
        default: return X::RunIfH;
    }
}

// An if whose condition compares two pure operands reads them itself.
TEvalHandler IfHandler(const RToken& cond) {
    if (cond.kind != kNodeBinary || !IsComparison(cond.id) || !cond.pure) return X::RunIfH;
    return ByOperandShapes(cond.children[0], cond.children[1],
                           [&](auto l, auto r) { return IfCompareHandler<decltype(l)::value, decltype(r)::value>(cond.id); });
}

template <int32_t R>
TEvalHandler CountedForHandler(int32_t op) {
    switch (op) {
        case kTokLess: return X::RunCountedForH<kTokLess, R>;
        case kTokLessEqual: return X::RunCountedForH<kTokLessEqual, R>;
        case kTokGreater: return X::RunCountedForH<kTokGreater, R>;
        case kTokGreaterEqual: return X::RunCountedForH<kTokGreaterEqual, R>;
        case kTokNotEqual: return X::RunCountedForH<kTokNotEqual, R>;
        default: return X::RunForH;
    }
}

// A loop whose condition compares a local with a constant or a local counts on its own.
TEvalHandler ForHandler(const RToken& cond) {
    if (cond.kind != kNodeBinary || !IsLocalVariable(cond.children[0])) return X::RunForH;
    switch (OperandKind(cond.children[1])) {
        case kOperandConst: return CountedForHandler<kOperandConst>(cond.id);
        case kOperandLocal: return CountedForHandler<kOperandLocal>(cond.id);
        default: return X::RunForH;
    }
}

// A var statement does nothing when it runs (its locals got their slots from the nodes
// that name them): a block leaves it out.
void DropDeclarations(RToken& n) {
    if (n.kind != kNodeBlock) return;
    std::erase_if(n.children, [](const RToken& c) { return c.kind == kNodeVar; });
}

// A block of one statement runs as that statement (a case or default label stays in its
// block, where it is an error, rather than joining a switch).
void UnwrapBlock(RToken& n) {
    DropDeclarations(n);
    while (n.kind == kNodeBlock && n.Count() == 1 && n.children[0].kind != kNodeCase &&
           n.children[0].kind != kNodeDefault) {
        RToken inner = std::move(n.children[0]);
        n = std::move(inner);
        DropDeclarations(n);
    }
}

}  // namespace

void NumberLocals(RToken& n, std::vector<int32_t>& ids) {
    for (RToken& c : n.children) NumberLocals(c, ids);
    const bool local = n.kind == kNodeFixedVariable ? n.designator == kLocal
                       : n.kind == kNodeVariable    ? n.children[0].kind == kNodeConstant && n.children[0].value.IsReal() &&
                                                       n.children[0].value.real == static_cast<double>(kLocal)
                                                    : false;
    if (!local) return;
    const auto at = std::find(ids.begin(), ids.end(), n.id);
    n.slot = static_cast<int32_t>(at - ids.begin());
    if (at == ids.end()) ids.push_back(n.id);
}

void PrepareForExecution(const RLanguage& language, RToken& n) {
    DropDeclarations(n);  // the root's own; each child's below
    for (RToken& c : n.children) {
        UnwrapBlock(c);
        PrepareForExecution(language, c);
    }
    n.eval = X::EvalGenericH;
    n.run = X::RunGenericH;
    n.real = RealHandler(language, n);
    switch (n.kind) {
        case kNodeConstant: n.eval = X::EvalConstH; break;
        case kNodeFixedVariable:
            if (IsLocalVariable(n)) n.eval = X::EvalLocalH;
            else if (n.id >= kFirstUserVariable) n.eval = X::EvalDirectH;
            else if (n.id >= 0 && n.id < language.variables.Count() && (n.designator == kSelf || n.designator == kNoPrefix))
                n.eval = n.slot >= 0 ? X::EvalArgumentH : X::EvalBuiltinH;
            break;
        case kNodeVariable:
            if (IsDirectElement(n)) {
                n.designator = RoundToInt(n.children[0].value.real);
                n.eval = X::EvalRealFirstH;
            }
            break;
        case kNodeUnary:
            if (n.pure) n.eval = X::EvalRealFirstH;
            break;
        case kNodeBinary: n.eval = n.pure ? X::EvalRealFirstH : BinaryHandler(n.id); break;
        case kNodeBlock:
            switch (n.Count()) {
                case 2: n.run = X::RunBlockOfH<2>; break;
                case 3: n.run = X::RunBlockOfH<3>; break;
                case 4: n.run = X::RunBlockOfH<4>; break;
                default: n.run = X::RunBlockH; break;
            }
            break;
        case kNodeAssign: {
            const RToken& var = n.children[0];
            if (IsDirectVariable(var)) n.run = DirectAssignHandler(n.id, var, n.children[1]);
            else if (IsDirectElement(var))
                n.run = var.designator == kLocal ? AssignElementHandler<true>(n.id, var, n.children[1])
                                                 : AssignElementHandler<false>(n.id, var, n.children[1]);
            else n.run = X::RunAssignH;
            break;
        }
        case kNodeFor: n.run = ForHandler(n.children[1]); break;
        case kNodeReturn: {
            const RToken& e = n.children[0];
            if (TEvalHandler h = BinaryStatementHandler<RReturnBinary>(e)) n.run = h;
            else n.run = e.pure && e.real != X::RealFailH ? X::RunReturnRealH : X::RunReturnH;
            break;
        }
        case kNodeIf: n.run = IfHandler(n.children[0]); break;
        case kNodeWhile: n.run = X::RunWhileH; break;
        case kNodeRepeat: n.run = X::RunRepeatH; break;
        case kNodeCall:
            if (IsScriptCall(n)) {
                switch (n.Count()) {  // the common counts unrolled
                    case 0: n.run = n.eval = X::CallScriptH<0>; break;
                    case 1: n.run = n.eval = X::CallScriptH<1>; break;
                    case 2: n.run = n.eval = X::CallScriptH<2>; break;
                    case 3: n.run = n.eval = X::CallScriptH<3>; break;
                    default: n.run = n.eval = X::CallScriptH<>; break;
                }
            } else {
                n.run = X::RunCallH;
                n.eval = X::EvalCallH;
            }
            break;
        default: break;
    }
}

namespace {

// Whether this frame is too deep to start code: the game's measure is asked only below the
// lowest frame known to be safe, which is kept per thread.
bool StackExhausted(const RLanguage& language) {
    thread_local uintptr_t safe = UINTPTR_MAX;
    const uintptr_t here = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
    if (here >= safe) return false;
    const size_t remaining = language.stackRemaining ? language.stackRemaining() : SIZE_MAX;
    if (remaining < kStackReserve) return true;
    // A little above the exact limit: the platform measured from a frame of its own.
    if (remaining != SIZE_MAX) safe = here - (remaining - kStackReserve) + 4096;
    return false;
}

// kFromCode: a script called from running code, whose self and other are never null and
// whose code is always a program.
template <bool kFromCode = false>
[[gnu::always_inline]] inline bool ExecuteInline(RLanguage& language, CInstance* self, CInstance* other, const CCode& code,
                                                 RValue& result) {
    language.errorRecorded = false;  // as ClearRecordedError, without a call on every script call
    if (!code.compiled) {
        RecordCodeError(language, code, 1, "Internal Error: Executing non-compiled code.");
        return false;
    }
    assert(!kFromCode || code.kind == kCodeProgram);
    if (!kFromCode && code.kind == kCodeConstant) {
        result = code.constant;
        return true;
    }
    if (!kFromCode && (!self || !other)) {
        RecordCodeError(language, code, 1, "Internal Error: Executing code for nil instance.");
        return false;
    }
    int32_t status;
    if (StackExhausted(language)) {
        RecordCodeError(language, code, 1, "Stack overflow: code nested or recursing too deeply.");
        status = kStatusError;
    } else {
        CExecutor ex(language, code, self, other);
        status = kFromCode || code.kind == kCodeProgram ? ex.RunProgram(result) : ex.EvalRoot(code.root, result);
    }
    return status != kStatusError;
}

[[gnu::noinline, gnu::cold]] void ScriptFailed(RLanguage& language, int32_t index, RValue& result) {
    result.SetString(RString("ERROR"));  // as Evaluate
    language.recordedMessage = "In script " + (*language.resourceNames)[kScripts][index] + ":\r" + language.recordedMessage;
}

}  // namespace

template <int32_t kCount>
[[gnu::always_inline]] inline int32_t CExecutor::CallScriptNode(const RToken& n, RValue& dst) {
    RLanguage& language = lang_;
    const std::vector<CScript>& scripts = *language.scripts;
    const int32_t index = n.id - kScriptFunctionBase;
    const CScript* script = scripts.data() + index;
    if (index < 0 || script >= scripts.data() + scripts.size() || !script->code) return kStatusError;
    CArgumentFrame frame(language.arguments);
    RValue* slots = frame.slots;
    const int32_t count = kCount >= 0 ? kCount : n.Count();
    for (int32_t i = 0; i < count; ++i)
        if (int32_t s = EvalArgument(n.children[i], slots[i])) {
            frame.filled = i + 1;
            return s;
        }
    frame.Enter(count);
    dst.SetReal(0);
    if (language.interrupt.load(std::memory_order_relaxed) != 0 && ServiceInterrupt(language)) {
        ScriptFailed(language, index, dst);
        return kStatusError;
    }
    if (ExecuteInline<true>(language, ctx_.self, ctx_.other, *script->code, dst)) return kStatusNormal;
    ScriptFailed(language, index, dst);
    return kStatusError;
}

bool Execute(RLanguage& language, CInstance* self, CInstance* other, const CCode& code, RValue& result) {
    return ExecuteInline(language, self, other, code, result);
}

bool ExecuteReported(RLanguage& language, CInstance* self, CInstance* other, const CCode& code, RValue& result) {
    if (Execute(language, self, other, code, result)) return true;
    RuntimeError(language, language.recordedMessage, false);
    ClearRecordedError(language);
    return false;
}

bool Evaluate(RLanguage& language, CInstance* self, CInstance* other, const CCode& code, RValue& result) {
    if (Execute(language, self, other, code, result)) return true;
    result.SetString(RString("ERROR"));
    return false;
}

namespace {

[[gnu::always_inline]] inline bool CallCodeInline(RLanguage& language, const CCode& code, CInstance* self, CInstance* other,
                                                  RValue& result, const RValue* args, int32_t argc) {
    CArgumentFrame frame(language.arguments);
    frame.Enter(args, argc);
    result.SetReal(0);
    if (language.interrupt.load(std::memory_order_relaxed) != 0 && ServiceInterrupt(language)) return false;
    return ExecuteInline(language, self, other, code, result);
}

}  // namespace

bool CallCode(RLanguage& language, const CCode& code, CInstance* self, CInstance* other, RValue& result,
              const RValue* args, int32_t argc) {
    return CallCodeInline(language, code, self, other, result, args, argc);
}

bool CallScript(RLanguage& language, int32_t index, CInstance* self, CInstance* other, RValue& result, const RValue* args,
                int32_t argc) {
    if (index < 0 || index >= static_cast<int32_t>((*language.scripts).size()) || !(*language.scripts)[index].code) return false;
    const bool ok = CallCodeInline(language, *(*language.scripts)[index].code, self, other, result, args, argc);
    if (!ok) ScriptFailed(language, index, result);
    return ok;
}

void ExecuteString(RLanguage& language, CInstance* self, CInstance* other, const std::string& text, const RValue* args,
                   int32_t argc, RValue& result, const char* what) {
    CArgumentFrame frame(language.arguments);
    frame.Enter(args, argc);
    CCode code(text, false);
    if (code.Compile(language)) {
        ExecuteReported(language, self, other, code, result);
    } else {
        ShowError(language, std::string("COMPILATION ERROR in ") + what + "\r" + language.recordedMessage, false);
        ClearRecordedError(language);  // shown: the calling code goes on and records its own errors
    }
}
