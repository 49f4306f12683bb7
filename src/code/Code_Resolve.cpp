/*
 * Turns lexer tokens into resolved tokens one for one: identifiers become calls, constants or
 * variables, number and string literals become values, and every other token keeps its kind and
 * position. Function ids show where the function comes from: scripts count from
 * kScriptFunctionBase, extensions from kExtensionFunctionBase, and built-ins take the ids the
 * functions table returns.
 */
#include "code/Code_Resolve.h"

#include "code/Code_Constant.h"
#include "code/Code_Error.h"
#include "code/Code_Function.h"
#include "code/Code_State.h"
#include "code/Variable_Main.h"

// The lookup order is scripts, then extensions when present, then built-ins, so an earlier source
// hides a later one with the same name. Empty script names never match.
int32_t FindFunction(const RLanguage& language, std::string_view name) {
    const auto& scripts = (*language.resourceNames)[kScripts];
    for (size_t i = 0; i < scripts.size(); ++i)
        if (!scripts[i].empty() && scripts[i] == name) return kScriptFunctionBase + static_cast<int32_t>(i);
    if (language.extensions)
        if (const int32_t id = language.extensions->Find(name); id >= 0) return kExtensionFunctionBase + id;
    return language.functions.Find(name);
}

int32_t FunctionArgumentCount(const RLanguage& language, int32_t functionId) {
    // The extension range is tested before the script range. Without an extension table, an
    // extension id takes any number of arguments.
    if (functionId >= kExtensionFunctionBase)
        return language.extensions ? language.extensions->ArgumentCount(functionId - kExtensionFunctionBase) : kAnyArguments;
    if (functionId >= kScriptFunctionBase) return kAnyArguments;
    return language.functions.Entry(functionId).argumentCount;
}

bool ResolveNames(RLanguage& language, const CCode& code, const std::vector<RToken1>& in, std::vector<RToken2>& out) {
    ClearRecordedError(language);
    out.clear();
    out.resize(in.size());
    for (size_t i = 0; i < in.size(); ++i) {
        const RToken1& t = in[i];
        RToken2& r = out[i];
        r.position = t.position;
        r.kind = t.kind;
        switch (t.kind) {
            case kTokIdentifier:
                // Only the very next token decides a call. An unknown function records the error
                // at its name and stops, leaving out partly filled.
                if (i + 1 < in.size() && in[i + 1].kind == kTokOpen) {
                    r.kind = kTok2Function;
                    r.id = FindFunction(language, t.text);
                    if (r.id < 0) {
                        RecordCodeError(language, code, t.position, "Unknown function or script: " + t.text);
                        return false;
                    }
                } else if (FindConstant(language, t.text, r.value)) {
                    r.kind = kTok2Value;
                } else {
                    // A name that is neither a call nor a constant becomes a variable id.
                    r.kind = kTok2Variable;
                    r.id = VariableId(language, t.text);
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
