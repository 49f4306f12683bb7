/*
 * Resolves the names in lexer tokens against a game's scripts, built-in functions and constants,
 * turning each token into one resolved token at the same position.
 */
#include "code/Code_Phase2.h"

#include "code/Code_Constant.h"
#include "code/Code_Error.h"
#include "code/Code_Function.h"
#include "code/Variable_Main.h"
#include "run/Run_Global.h"

// Scripts are searched before built-ins, so a script with a built-in's name hides it, and empty
// script names never match. A script's id is kScriptFunctionBase plus its index.
int32_t FindFunction(const RGame& game, std::string_view name) {
    const auto& scripts = game.resources.resourceNames[kScripts];
    for (size_t i = 0; i < scripts.size(); ++i)
        if (!scripts[i].empty() && scripts[i] == name) return kScriptFunctionBase + static_cast<int32_t>(i);
    return FindBuiltinFunction(name);
}

int32_t FunctionArgumentCount(const RGame&, int32_t functionId) {
    // Scripts accept any number of arguments.
    if (functionId >= kScriptFunctionBase) return kAnyArguments;
    return FunctionEntry(functionId).argumentCount;
}

bool ResolveNames(RGame& game, const CCode& code, const std::vector<RToken1>& in, std::vector<RToken2>& out) {
    ClearRecordedError(game);
    out.clear();
    // The output keeps one token per input token; tokens with no name or literal keep their kind.
    out.resize(in.size());
    for (size_t i = 0; i < in.size(); ++i) {
        const RToken1& t = in[i];
        RToken2& r = out[i];
        r.position = t.position;
        r.kind = t.kind;
        switch (t.kind) {
            case kTokIdentifier:
                // An identifier directly followed by ( is a call, and an unknown name ends
                // resolving with the error. Otherwise a constant is chosen before a variable.
                if (i + 1 < in.size() && in[i + 1].kind == kTokOpen) {
                    r.kind = kTok2Function;
                    r.id = FindFunction(game, t.text);
                    if (r.id < 0) {
                        RecordCodeError(game, code, t.position, "Unknown function or script: " + t.text);
                        return false;
                    }
                } else if (FindConstant(game, t.text, r.value)) {
                    r.kind = kTok2Value;
                } else {
                    r.kind = kTok2Variable;
                    r.id = VariableId(game, t.text);
                }
                break;
            case kTokNumber:
                r.kind = kTok2Value;
                r.value.SetReal(NumberValue(t.text));
                break;
            case kTokString:
                r.kind = kTok2Value;
                r.value.SetString(RString(t.text));
                break;
            default: break;
        }
    }
    return true;
}
