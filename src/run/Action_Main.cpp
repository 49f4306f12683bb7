/*
 * Runs an event's action list in order, where each step returns the index of the next action to
 * run. Blocks, repeats and questions govern the single action or block after them, so running and
 * skipping recurse over that structure. An exit, a pending room change or the end of the list
 * returns a stop value that unwinds every level. Each action reaches its targets through its
 * applies-to setting and is carried out either as compiled code or as a call to a built-in, script
 * or extension function.
 */
#include "run/Action_Main.h"

#include "code/Code_Error.h"
#include "code/Code_Exec.h"
#include "code/Code_Function.h"
#include "code/Code_Main.h"
#include "run/Run_Context.h"

namespace {

// Returned in place of a next index to end the whole list; each recursive caller passes it
// straight up.
constexpr int32_t kStop = 10000000;

class CActionRunner {
public:
    CActionRunner(RRun& run, CInstance* self, CInstance* other, std::vector<CAction>& list)
        : g_(run), self_(self), other_(other), list_(list) {}

    // i advances by whatever RunAction returns, so a block or a skipped branch moves it past
    // several actions at once.
    void Run() {
        int32_t i = 0;
        while (i < Count()) i = RunAction(i);
    }

private:
    RRun& g_;
    CInstance* self_;
    CInstance* other_;
    std::vector<CAction>& list_;

    int32_t Count() const { return static_cast<int32_t>(list_.size()); }

    int32_t RunAction(int32_t i) {
        // Count is read again on every call, and a pending room change ends the rest of the list.
        if (i >= Count() || ChangePending(g_.world)) return kStop;
        CAction& a = list_[i];
        if (a.kind == kActionBegin) {
            // A block runs the actions up to its matching end and resumes after it; with no end, r
            // reaches the count and count + 1 ends the list.
            int32_t r = i + 1;
            while (r < Count() && list_[r].kind != kActionEnd) {
                r = RunAction(r);
                if (r == kStop) return kStop;
            }
            return r + 1;
        }
        if (a.kind == kActionRepeat) {
            RValue v;
            // The repeat count is the first argument, rounded; zero or a negative count runs
            // nothing, and the governed action is then skipped past so it does not run once more.
            Argument(a, 0, self_, other_, v);
            const int64_t n = RoundToInt64(v.real);
            for (int64_t k = 0; k < n; ++k)
                if (RunAction(i + 1) == kStop) return kStop;
            return SkipAction(i + 1);
        }
        if (a.isQuestion) {
            g_.language.eventAction = i;
            const bool truth = Question(a);
            int32_t next = truth ? RunAction(i + 1) : SkipAction(i + 1);
            // An else right after the governed action or block takes the opposite branch: skipped
            // for a true question, run for a false one.
            if (next < Count() && list_[next].kind == kActionElse)
                next = truth ? SkipAction(next + 1) : RunAction(next + 1);
            return next;
        }
        if (a.kind == kActionExit) return kStop;
        // An ordinary action records its index and runs once per target; its result is discarded.
        g_.language.eventAction = i;
        ForTargets(a, [&](CInstance* s, CInstance* o) {
            Perform(a, s, o, nullptr);
            return true;
        });
        return i + 1;
    }

    // Mirrors RunAction without running anything: returns the index after a whole block, or after
    // a question or repeat together with the action it governs.
    int32_t SkipAction(int32_t i) const {
        if (i >= Count()) return kStop;
        const CAction& a = list_[i];
        if (a.kind == kActionBegin) {
            int32_t r = i + 1;
            while (r < Count() && list_[r].kind != kActionEnd) {
                r = SkipAction(r);
                if (r == kStop) return kStop;
            }
            return r + 1;
        }
        if (a.isQuestion || a.kind == kActionRepeat) return SkipAction(i + 1);
        return i + 1;
    }

    // Calls `body(self, other)` for the action's targets; `body` returns false to stop.
    template <typename F>
    void ForTargets(const CAction& a, F body) {
        // No applies-to setting or -1 means self; -2 swaps the roles; a valid object index runs
        // each unmarked instance of that object with the original other; any other value reaches
        // no target.
        if (!a.hasAppliesTo || a.appliesTo == -1) {
            body(self_, other_);
        } else if (a.appliesTo == -2) {
            body(other_, self_);
        } else if (a.appliesTo >= 0 && a.appliesTo < static_cast<int32_t>(g_.world.instancesByObject.size())) {
            // By position: the list may grow while actions run.
            auto& list = g_.world.instancesByObject[a.appliesTo];
            for (size_t k = 0; k < list.size() && !ChangePending(g_.world); ++k)
                if (!list[k]->marked && !body(list[k], other_)) return;
        }
    }

    // The question holds only when it holds for every target; the walk stops at the first failing
    // target, and with no target at all the answer is true. A real result of 0.7 with negate set
    // gives false; a string result counts as false before negation.
    bool Question(const CAction& a) {
        bool truth = true;
        ForTargets(a, [&](CInstance* s, CInstance* o) {
            RValue r;
            Perform(a, s, o, &r);
            const bool holds = (r.IsString() ? false : r.real >= 0.5) != a.negate;
            if (!holds) truth = false;
            return holds;
        });
        return truth;
    }

    // Compiled argument code comes first, run with the given self and other; then the stored
    // value; otherwise an empty value.
    void Argument(const CAction& a, size_t k, CInstance* s, CInstance* o, RValue& out) {
        if (k < a.argumentCode.size() && a.argumentCode[k]) {
            Execute(g_.language, s, o, *a.argumentCode[k], out);
        } else if (k < a.argumentValue.size()) {
            out = a.argumentValue[k];
        } else {
            out = RValue();
        }
    }

    void Perform(const CAction& a, CInstance* s, CInstance* o, RValue* result) {
        RValue scratch;
        // Without a result pointer the value goes to a scratch value and is dropped.
        RValue& r = result ? *result : scratch;
        const bool relative = a.mayBeRelative && a.relative;
        // Execution type 2 runs the action's compiled code and type 1 calls a function by number;
        // any other type, or a missing code or function, does nothing.
        if (a.executionType == 2 && a.compiled) {
            // The action's arguments replace the first ones; the others stay the caller's.
            CArgumentFrame frame(g_.language.arguments);
            frame.EnterCallers();
            const bool savedRelative = g_.language.argumentRelative;
            for (int32_t k = 0; k < a.argumentCount && k < CAction::kMaxArguments; ++k) {
                RValue v;
                Argument(a, k, s, o, v);
                g_.language.arguments.Write(k, v);
            }
            g_.language.argumentRelative = relative;
            ExecuteReported(g_.language, s, o, *a.compiled, r);
            // Restored so the caller's relative flag survives the code run.
            g_.language.argumentRelative = savedRelative;
        } else if (a.executionType == 1 && a.function >= 0) {
            g_.language.argumentRelative = relative;
            RValue args[kMaxArguments];
            const int32_t argc = std::min(a.argumentCount, 7);
            for (int32_t k = 0; k < argc; ++k) Argument(a, k, s, o, args[k]);
            // Numbers from the script base up to the extension base name scripts, numbers at or
            // above the extension base name extension functions, and lower ones name built-ins;
            // the base is subtracted before the call.
            if (a.function >= kScriptFunctionBase) {
                const bool ok = a.function < kExtensionFunctionBase
                                    ? CallScript(g_.language, a.function - kScriptFunctionBase, s, o, r, args, argc)
                                    : g_.language.extensions &&
                                          g_.language.extensions->Call(a.function - kExtensionFunctionBase, s, o, r, args, argc);
                // A failed script or extension call, including one with no extensions present, is
                // reported and the recorded error cleared.
                if (!ok) {
                    RuntimeError(g_.language, g_.language.recordedMessage, false);
                    ClearRecordedError(g_.language);
                }
            } else {
                g_.language.functions.Call(a.function, s, o, argc, r, args);
            }
        }
    }
};

}  // namespace


// A fresh runner per call gives each nested event run its own self, other and list.
void RunActionList(RRun& run, CInstance* self, CInstance* other, std::vector<CAction>& list) {
    CActionRunner(run, self, other, list).Run();
}
