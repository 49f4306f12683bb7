/*
 * Compiles the scripts in order at preparation. A slot with no name, or one past the end of the
 * name list, is skipped and gets no code. The first failure shows a message naming the script with
 * the recorded compiler message and returns at once, leaving later scripts uncompiled.
 */
#include "code/Script_Main.h"

#include "code/Code_Error.h"
#include "code/Code_Main.h"
#include "code/Code_State.h"
#include "code/Script_Class.h"

bool CompileScripts(RLanguage& language, std::vector<CScript>& scripts) {
    const auto& names = (*language.resourceNames)[kScripts];
    for (size_t i = 0; i < scripts.size(); ++i) {
        if (i >= names.size() || names[i].empty()) continue;
        CScript& s = scripts[i];
        s.code = std::make_unique<CCode>(s.text, false);
        if (!s.code->Compile(language)) {
            ShowError(language, "COMPILATION ERROR in Script: " + names[i] + "\r" + language.recordedMessage, true);
            return false;
        }
    }
    return true;
}
