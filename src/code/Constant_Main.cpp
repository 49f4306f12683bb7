/*
 * Defines a game constant in three steps. The trimmed name must be an identifier. The value text
 * is then compiled and evaluated as code. The result is stored with AddGameConstant. A failure at
 * any step writes a message to problem when it is given, and defines nothing.
 */
#include "code/Constant_Main.h"

#include "code/Code_Constant.h"
#include "code/Code_Exec.h"
#include "code/Code_Main.h"
#include "code/Instance_Class.h"

namespace {

// The first character must be a letter or underscore and the rest letters, digits or underscores:
// "_a1" passes, "1a" and "" fail.
bool IsIdentifier(const std::string& s) {
    if (s.empty()) return false;
    auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; };
    if (!letter(s[0])) return false;
    for (char c : s)
        if (!letter(c) && !(c >= '0' && c <= '9')) return false;
    return true;
}

}  // namespace

bool DefineConstant(RLanguage& language, const std::string& rawName, const std::string& valueText,
                    std::string* problem) {
    const std::string name = TrimBlanks(rawName);
    if (!IsIdentifier(name)) {
        if (problem) *problem = "Constant name " + name + "  is not valid.";
        return false;
    }
    CCode code(valueText, true);
    RValue value;
    bool ok = code.Compile(language);
    if (ok) {
        // A bare instance with id 0 and object 0 gives the evaluation a self and other to run in
        // outside any room.
        CInstance temporary(0, 0);
        ok = Evaluate(language, &temporary, &temporary, code, value);
    }
    if (!ok) {
        if (problem) *problem = "Value for constant " + name + "  is not valid.";
        return false;
    }
    AddGameConstant(language, name, value);
    return true;
}
