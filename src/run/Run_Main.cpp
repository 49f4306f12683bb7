#include "run/Run_Main.h"

#include "code/Code_Error.h"
#include "code/Code_Exec.h"
#include "code/Code_Main.h"
#include "code/Variable_Main.h"
#include "run/Run_Global.h"

bool RunLibraryInitCode(RGame& game) {
    for (const std::string& text : game.libraryInitCode) {
        if (text.empty()) continue;
        CCode code(text, false);
        if (!code.Compile(game)) {
            ShowError(game, "COMPILATION ERROR in library initialization code\r" + game.recordedMessage, true);
            return false;
        }
        CInstance temporary(0, 0);
        RValue result;
        ExecuteReported(game, &temporary, &temporary, code, result);
        if (game.aborting) return false;
    }
    return true;
}

void GameStart(RGame& game) {
    StartGlobals(game);
    Reseed(game.random);
    if (!RunLibraryInitCode(game)) return;
    // Rooms and their instances arrive with the instance and event modules.
}

void MainLoop(RGame& game) {
    game.running = true;
    GameStart(game);
    game.running = false;
}
