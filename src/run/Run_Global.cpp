/*
 * Passes a message to the game's dialogs object, if one is set.
 */
#include "run/Run_Global.h"

#include "platform/Platform_Dialog.h"

void ShowMessage(RGame& game, const std::string& text) {
    if (game.dialogs) game.dialogs->ShowMessage(text);
}
