// libFuzzer target: a saved game, loaded into a small running game. A load either applies
// the whole file or leaves the game as it was; nothing crashes or leaks.
#include "Fuzz_Support.h"
#include "platform/Platform_File.h"
#include "run/Run_Save.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    RGame& game = SaveFuzzGame();
    static const std::string file = Platform::JoinPath(FuzzScratch(), "fuzz.sav");
    if (!Platform::WriteFile(file, data, size)) return 0;
    LoadSavedGame(game.run, file);
    game.language.errorOccurred = false;
    return 0;
}
