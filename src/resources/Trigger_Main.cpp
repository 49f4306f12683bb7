#include "resources/Trigger_Main.h"

#include "code/Code_Error.h"
#include "code/Code_Main.h"
#include "run/Run_Global.h"

bool PrepareTriggers(RGame& game) {
    for (CTrigger& t : game.resources.triggers) {
        t.code = std::make_unique<CCode>(t.condition, false);
        if (!t.code->Compile(game.language)) {
            ShowError(game.language, "COMPILATION ERROR in condition of trigger " + t.name + "\r" + game.language.recordedMessage, true);
            return false;
        }
    }
    return true;
}
