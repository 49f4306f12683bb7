#include "library/Function_Misc.h"

#include <cstdio>

#include "code/Code_Error.h"
#include "code/Code_Function.h"
#include "code/Variable_Main.h"
#include "library/Function_Math.h"
#include "run/Run_Global.h"

namespace {

using Args = RValue*;

// The flat index of the array forms; an index of 32000 or more is reported.
bool FlatIndex(RGame& game, const RValue* idx, int32_t count, int32_t& flat) {
    int64_t i = RoundToInt64(idx[0].real);
    int64_t j = count > 1 ? RoundToInt64(idx[1].real) : -1;
    if (i >= kArrayDimension || j >= kArrayDimension) {
        RuntimeError(game, "Array index >= 32000", false);
        return false;
    }
    flat = static_cast<int32_t>(count > 1 ? i * kArrayDimension + j : i);
    return true;
}

int32_t Id(RGame& game, const RValue& name) { return VariableId(game, name.str.view()); }

bool GlobalGet(RGame& game, int32_t id, int32_t flat, RValue& out) {
    return game.globals.Get(id, flat, out, game.settings.uninitialisedAsZero);
}

void F_variable_global_exists(RGame& g, CInstance*, CInstance*, int32_t, RValue& r, Args a) {
    RValue v;
    r.SetReal(GlobalGet(g, Id(g, a[0]), 0, v) ? 1 : 0);
}
void F_variable_local_exists(RGame& g, CInstance* self, CInstance*, int32_t, RValue& r, Args a) {
    RValue v;
    r.SetReal(ReadOfInstance(g, self, Id(g, a[0]), 0, v) ? 1 : 0);
}

template <int N>
void GlobalRead(RGame& g, CInstance*, CInstance*, int32_t, RValue& r, Args a) {
    int32_t flat = 0;
    if (N > 0 && !FlatIndex(g, a + 1, N, flat)) return;
    if (!GlobalGet(g, Id(g, a[0]), flat, r)) r.SetReal(0);
}
template <int N>
void LocalRead(RGame& g, CInstance* self, CInstance*, int32_t, RValue& r, Args a) {
    int32_t flat = 0;
    if (N > 0 && !FlatIndex(g, a + 1, N, flat)) return;
    if (!ReadOfInstance(g, self, Id(g, a[0]), flat, r)) r.SetReal(0);
}
template <int N>
void GlobalWrite(RGame& g, CInstance*, CInstance*, int32_t, RValue&, Args a) {
    int32_t flat = 0;
    if (N > 0 && !FlatIndex(g, a + 1, N, flat)) return;
    g.globals.Set(Id(g, a[0]), flat, a[N + 1]);
}
template <int N>
void LocalWrite(RGame& g, CInstance* self, CInstance*, int32_t, RValue&, Args a) {
    int32_t flat = 0;
    if (N > 0 && !FlatIndex(g, a + 1, N, flat)) return;
    WriteOfInstance(g, self, Id(g, a[0]), flat, a[N + 1]);
}

// Also written to standard output, where players and tests read a game's messages.
void F_show_debug_message(RGame&, CInstance*, CInstance*, int32_t, RValue&, Args a) {
    const std::string text = a[0].IsString() ? a[0].str.str() : RealToString(a[0].real);
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

}  // namespace

void RegisterMiscFunctions() {
    RegisterFunction("show_debug_message", F_show_debug_message, 1);
    RegisterFunction("variable_global_exists", F_variable_global_exists, 1);
    RegisterFunction("variable_global_get", GlobalRead<0>, 1);
    RegisterFunction("variable_global_array_get", GlobalRead<1>, 2);
    RegisterFunction("variable_global_array2_get", GlobalRead<2>, 3);
    RegisterFunction("variable_global_set", GlobalWrite<0>, 2);
    RegisterFunction("variable_global_array_set", GlobalWrite<1>, 3);
    RegisterFunction("variable_global_array2_set", GlobalWrite<2>, 4);
    RegisterFunction("variable_local_exists", F_variable_local_exists, 1);
    RegisterFunction("variable_local_get", LocalRead<0>, 1);
    RegisterFunction("variable_local_array_get", LocalRead<1>, 2);
    RegisterFunction("variable_local_array2_get", LocalRead<2>, 3);
    RegisterFunction("variable_local_set", LocalWrite<0>, 2);
    RegisterFunction("variable_local_array_set", LocalWrite<1>, 3);
    RegisterFunction("variable_local_array2_set", LocalWrite<2>, 4);
}
