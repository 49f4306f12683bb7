#include "resources/Action_Class.h"

#include "code/Code_Phase2.h"
#include "data/Support_Stream.h"
#include "run/Run_Global.h"

namespace {

// A count followed by that many entries; a count beyond 8 or the data is damaged.
int32_t ReadListCount(CStream& s, int64_t entrySize) {
    const int32_t n = s.ReadInt();
    if (n < 0 || n > CAction::kMaxArguments) throw EStreamError("bad action argument count");
    s.CheckCount(n, entrySize);
    return n;
}

}  // namespace

bool CAction::LoadRecord(CStream& s, RGame& game) {
    *this = CAction();
    if (s.ReadInt() != kVersion) return true;
    libraryId = s.ReadInt();
    actionId = s.ReadInt();
    kind = s.ReadInt();
    mayBeRelative = s.ReadBool();
    isQuestion = s.ReadBool();
    hasAppliesTo = s.ReadBool();
    executionType = s.ReadInt();
    functionName = s.ReadString();
    function = functionName.empty() ? -1 : FindFunction(game.language, functionName);
    if (function < 0 && executionType == 1) ShowMessage(game, "Failed to locate action function " + functionName);
    code = s.ReadString();
    argumentCount = s.ReadInt();
    argumentKinds.resize(static_cast<size_t>(ReadListCount(s, 4)));
    for (int32_t& k : argumentKinds) k = s.ReadInt();
    appliesTo = s.ReadInt();
    relative = s.ReadBool();
    argumentValues.resize(static_cast<size_t>(ReadListCount(s, 4)));
    for (std::string& v : argumentValues) v = s.ReadString();
    negate = s.ReadBool();
    return true;
}

void CAction::WriteRecord(CStream& s) const {
    s.WriteInt(kVersion);
    s.WriteInt(libraryId);
    s.WriteInt(actionId);
    s.WriteInt(kind);
    s.WriteBool(mayBeRelative);
    s.WriteBool(isQuestion);
    s.WriteBool(hasAppliesTo);
    s.WriteInt(executionType);
    s.WriteString(functionName);
    s.WriteString(code);
    s.WriteInt(argumentCount);
    s.WriteInt(static_cast<int32_t>(argumentKinds.size()));
    for (int32_t k : argumentKinds) s.WriteInt(k);
    s.WriteInt(appliesTo);
    s.WriteBool(relative);
    s.WriteInt(static_cast<int32_t>(argumentValues.size()));
    for (const std::string& v : argumentValues) s.WriteString(v);
    s.WriteBool(negate);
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
    CAction plain = CodeAction(argumentValues.empty() ? std::string() : argumentValues[0]);
    plain.function = function;
    return *this == plain;
}
