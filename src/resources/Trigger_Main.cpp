/*
 * Compiles each trigger's condition text into the trigger's code object during preparation,
 * stopping at the first condition that fails to compile.
 */
#include "resources/Trigger_Main.h"

#include "code/Code_Error.h"
#include "code/Code_Main.h"
#include "code/Code_State.h"
#include "resources/Resource_Tables.h"

bool PrepareTriggers(RLanguage& language, RResources& resources) {
    for (CTrigger& t : resources.triggers) {
        t.code = std::make_unique<CCode>(t.condition, false);
        if (!t.code->Compile(language)) {
            // The compiler's recorded message is appended after the trigger's name.
            ShowError(language, "COMPILATION ERROR in condition of trigger " + t.name + "\r" + language.recordedMessage, true);
            return false;
        }
    }
    return true;
}
