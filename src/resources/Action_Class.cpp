/*
 * Reads and writes actions as versioned records and turns stored actions into a runnable form. One
 * field list, ActionFields, drives both CStreamReader and CStreamWriter, so the stored order is
 * defined once. After loading, PrepareObjectActions and PrepareTimelineActions walk every existing
 * object event and time-line moment, note each action's position in the language state and call
 * PrepareAction. PrepareAction rewrites set-variable and code actions as plain code, compiles that
 * code and reduces each argument to a constant or a compiled expression. The first compilation
 * error stops the pass.
 */
#include "resources/Action_Class.h"

#include "code/Code_Error.h"
#include "code/Code_Main.h"
#include "code/Code_Resolve.h"
#include "code/Code_State.h"
#include "data/Support_Stream.h"
#include "platform/Platform_Dialog.h"
#include "resources/Resource_Tables.h"

namespace {

// The field list of the record (see CStreamReader); the argument lists hold at most 8.
template <typename V>
bool ActionFields(V& v, CAction& a) {
    // The same calls read or write in stored order, so a field added here changes the format both
    // ways; each List call comes before the loop over that vector's elements.
    if (!v.Expect(CAction::kVersion)) return false;
    v.Int(a.libraryId);
    v.Int(a.actionId);
    v.Int(a.kind);
    v.Bool(a.mayBeRelative);
    v.Bool(a.isQuestion);
    v.Bool(a.hasAppliesTo);
    v.Int(a.executionType);
    v.String(a.functionName);
    v.String(a.code);
    v.Int(a.argumentCount);
    v.List(a.argumentKinds, 4, CAction::kMaxArguments);
    for (int32_t& k : a.argumentKinds) v.Int(k);
    v.Int(a.appliesTo);
    v.Bool(a.relative);
    v.List(a.argumentValues, 4, CAction::kMaxArguments);
    for (std::string& value : a.argumentValues) v.String(value);
    v.Bool(a.negate);
    return true;
}

}  // namespace

bool CAction::LoadRecord(CStream& s, const RRecordContext& context) {
    *this = CAction();
    CStreamReader reader(s);
    if (!ActionFields(reader, *this)) return true;
    // An empty name skips the lookup and gives -1; only actions that call a function (execution
    // type 1) report a failed lookup.
    function = functionName.empty() ? -1 : FindFunction(context.language, functionName);
    if (function < 0 && executionType == 1 && context.dialogs)
        context.dialogs->ShowMessage("Failed to locate action function " + functionName);
    return true;
}

void CAction::WriteRecord(CStream& s) const {
    CStreamWriter writer(s);
    ActionFields(writer, const_cast<CAction&>(*this));
}

CAction CAction::CodeAction(const std::string& text) {
    CAction a;
    a.libraryId = 1;
    a.actionId = 603;
    a.kind = kActionCode;
    a.hasAppliesTo = true;
    a.executionType = 2;
    a.argumentCount = 1;
    a.argumentKinds = {1};
    a.argumentValues = {text};
    return a;
}

bool CAction::IsPlainCode() const {
    // Copying the resolved function id keeps it out of the comparison; every other member must
    // equal the standard code action, the prepared ones included, so a prepared, relative or
    // retargeted action is not plain code.
    CAction plain = CodeAction(argumentValues.empty() ? std::string() : argumentValues[0]);
    plain.function = function;
    return *this == plain;
}

bool PrepareAction(RLanguage& language, CAction& a) {
    if (a.kind == kActionVariable) {
        const std::string target = a.argumentValues.size() > 0 ? a.argumentValues[0] : "";
        const std::string value = a.argumentValues.size() > 1 ? a.argumentValues[1] : "";
        // For example, arguments "score" and "10" with relative set give "score += 10"; missing
        // arguments count as empty text. A count of 0 means no argument is compiled below.
        a.code = target + (a.relative ? " += " : " = ") + value;
        a.kind = kActionNormal;
        a.argumentCount = 0;
    } else if (a.kind == kActionCode) {
        a.code = a.argumentValues.empty() ? "" : a.argumentValues[0];
        a.kind = kActionNormal;
        a.argumentCount = 0;
    }
    if (a.executionType == 2) {
        auto code = std::make_shared<CCode>(a.code, false);
        if (!code->Compile(language)) {
            ShowError(language, "COMPILATION ERROR in code action\r" + ActionPlace(language) + ":\r" + language.recordedMessage, true);
            ClearRecordedError(language);
            return false;
        }
        a.compiled = code;
    }
    // The count is clamped to kMaxArguments, and a negative count gives no arguments; a kind or
    // text missing for an index counts as kind 0 and empty text.
    const int32_t n = std::min<int32_t>(a.argumentCount, CAction::kMaxArguments);
    a.argumentValue.assign(n > 0 ? n : 0, RValue());
    a.argumentCode.assign(n > 0 ? n : 0, nullptr);
    for (int32_t k = 0; k < n; ++k) {
        int32_t kind = k < static_cast<int32_t>(a.argumentKinds.size()) ? a.argumentKinds[k] : 0;
        const std::string text = k < static_cast<int32_t>(a.argumentValues.size()) ? a.argumentValues[k] : "";
        // Kind 2 decides by the text: quoted text such as "hi" in quotes is compiled as an
        // expression (kind 0), while bare text like hi is kept as the string itself (kind 1).
        if (kind == 2) kind = !text.empty() && (text[0] == '\'' || text[0] == '"') ? 0 : 1;
        if (kind == 1 || kind == 15) {
            a.argumentValue[k].SetString(RString(text));
            continue;
        }
        auto code = std::make_shared<CCode>(text, true);
        if (!code->Compile(language)) {
            ShowError(language,
                      "COMPILATION ERROR in argument " + std::to_string(k) + "\r" + ActionPlace(language) + ":\r" +
                          language.recordedMessage,
                      true);
            ClearRecordedError(language);
            return false;
        }
        // A constant result is stored as the value and leaves argumentCode[k] null; only
        // non-constant expressions keep their compiled code.
        if (code->kind == kCodeConstant) a.argumentValue[k] = code->constant;
        else a.argumentCode[k] = code;
    }
    return true;
}

bool PrepareObjectActions(RLanguage& language, RResources& resources) {
    for (size_t o = 0; o < resources.objects.size(); ++o) {
        if (!ResourceExists(resources, kObjects, o)) continue;
        for (int type = 0; type < kEventTypes; ++type)
            for (size_t n = 0; n < resources.objects[o].events[type].size(); ++n) {
                auto& actions = resources.objects[o].events[type][n].actions;
                for (size_t a = 0; a < actions.size(); ++a) {
                    // The position is stored in the language state before each action; the first
                    // failure ends the pass with the error already shown.
                    language.eventObject = static_cast<int32_t>(o), language.eventType = type;
                    language.eventNumber = static_cast<int32_t>(n), language.eventAction = static_cast<int32_t>(a);
                    if (!PrepareAction(language, actions[a])) return false;
                }
            }
    }
    return true;
}

bool PrepareTimelineActions(RLanguage& language, RResources& resources) {
    for (size_t t = 0; t < resources.timeLines.size(); ++t) {
        if (!ResourceExists(resources, kTimeLines, t)) continue;
        for (RMoment& m : resources.timeLines[t].moments)
            for (size_t a = 0; a < m.event.actions.size(); ++a) {
                language.eventType = kTimelineEventType, language.eventObject = static_cast<int32_t>(t);
                // Time lines use the time-line index as the object and the moment's position, not
                // its index, as the event number.
                language.eventNumber = m.position, language.eventAction = static_cast<int32_t>(a);
                if (!PrepareAction(language, m.event.actions[a])) return false;
            }
    }
    return true;
}
