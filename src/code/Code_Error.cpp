#include "code/Code_Error.h"

#include <cstdio>

#include "platform/Platform_Dialog.h"
#include "run/Run_Global.h"

void RuntimeError(RGame& game, const std::string& message, bool fatal) {
    game.errorLast = message;
    game.errorOccurred = true;
    std::string t = TerminalText(message);
    std::fprintf(stderr, "%s%s\n", fatal ? "FATAL ERROR: " : "ERROR: ", t.c_str());
    if (fatal) game.roomChangeRequest = -400;
}
