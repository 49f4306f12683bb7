#include "code/Constant_Main.h"

#include "code/Code_Constant.h"
#include "code/Code_Exec.h"
#include "code/Code_Main.h"
#include "library/Extension_Class.h"
#include "run/Run_Global.h"

namespace {

bool IsIdentifier(const std::string& s) {
    if (s.empty()) return false;
    auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; };
    if (!letter(s[0])) return false;
    for (char c : s)
        if (!letter(c) && !(c >= '0' && c <= '9')) return false;
    return true;
}

}  // namespace

bool DefineConstant(RGame& game, const std::string& rawName, const std::string& valueText) {
    const std::string name = TrimBlanks(rawName);
    if (!IsIdentifier(name)) {
        ShowMessage(game, "Constant name " + name + "  is not valid.");
        return false;
    }
    CCode code(valueText, true);
    RValue value;
    bool ok = code.Compile(game);
    if (ok) {
        CInstance temporary(0, 0);
        ok = Evaluate(game, &temporary, &temporary, code, value);
    }
    if (!ok) {
        ShowMessage(game, "Value for constant " + name + "  is not valid.");
        return false;
    }
    AddGameConstant(game, name, value);
    return true;
}

bool DefineGameConstants(RGame& game) {
    for (size_t i = 0; i < game.resources.constantNames.size(); ++i)
        if (!DefineConstant(game, game.resources.constantNames[i], game.resources.constantValues[i])) return false;
    return true;
}
