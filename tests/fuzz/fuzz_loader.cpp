// libFuzzer target: the game data after its magic number, through the whole loader.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Fuzz_Support.h"
#include "data/Support_Stream.h"
#include "game/Game_Startup.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static CSilentDialogs dialogs;
    static RTempDirectory temp = [] {
        RTempDirectory t;
        MakeFuzzTemporaryDirectory(t);
        return t;
    }();
    RGame game;
    game.graphics.dialogs = &dialogs;
    game.files.tempDir = temp;
    CStream s(std::vector<uint8_t>(data, data + size));
    try {
        ReadHeaderAndSettings(game, s);
    } catch (const EStreamError&) {
    }
    return 0;
}
