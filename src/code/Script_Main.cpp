#include "code/Script_Main.h"

#include "code/Code_Error.h"
#include "code/Code_Main.h"
#include "run/Run_Global.h"

bool CompileScripts(RGame& game) {
    const auto& names = game.resources.resourceNames[kScripts];
    for (size_t i = 0; i < game.resources.scripts.size(); ++i) {
        if (i >= names.size() || names[i].empty()) continue;
        CScript& s = game.resources.scripts[i];
        s.code = std::make_unique<CCode>(s.text, false);
        if (!s.code->Compile(game)) {
            ShowError(game, "COMPILATION ERROR in Script: " + names[i] + "\r" + game.language.recordedMessage, true);
            return false;
        }
    }
    return true;
}
