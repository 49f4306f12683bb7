// libFuzzer target: the text forms of data structures, read by ds_*_read. The first byte
// chooses the kind, the rest is the text.
#include "Fuzz_Support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static RGame& game = [] () -> RGame& {
        static CSilentDialogs dialogs;
        static RGame g;
        g.graphics.dialogs = &dialogs;
        g.language.showErrors = false;
        return g;
    }();
    if (size == 0) return 0;
    const std::string kind = kStructureKinds[data[0] % 6];
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    const RValue id = kind == "grid" ? CallFunction(game, "ds_grid_create", {RValue(1.0), RValue(1.0)})
                                     : CallFunction(game, ("ds_" + kind + "_create").c_str(), {});
    CallFunction(game, ("ds_" + kind + "_read").c_str(), {id, RValue::Str(text)});
    CallFunction(game, ("ds_" + kind + "_write").c_str(), {id});
    CallFunction(game, ("ds_" + kind + "_destroy").c_str(), {id});
    game.language.errorOccurred = false;
    return 0;
}
