// libFuzzer target: the game data after its magic number, through the whole loader.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "data/Support_Stream.h"
#include "game/Game_Startup.h"
#include "game/Game_State.h"
#include "library/Included_Files.h"
#include "platform/Platform_Dialog.h"

namespace {
class CSilentDialogs : public IDialogs {
public:
    void ShowMessage(const std::string&) override {}
    bool AskYesNo(const std::string&, bool d) override { return d; }
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static CSilentDialogs dialogs;
    static RTempDirectory temp = [] {
        RTempDirectory t;
        RRandom r;
        CreateTemporaryDirectory(t, r, "", dialogs);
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
