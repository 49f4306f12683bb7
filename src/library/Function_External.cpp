/*
 * Binds the game-code functions external_define*, external_call* and external_free to the
 * externals table, and each of them refuses while secure mode is on. The define functions check
 * the argument count, turn every type argument into 1 or 0 and hand the values to DefineExternal.
 * DefineExternal returns an id that game code later passes to CallExternal along with the
 * remaining arguments. kFunctions pairs each name with its handler and expected argument count,
 * and RegisterExternalFunctions gives that table to the language.
 */
#include "library/Function_External.h"

#include "code/Code_Error.h"
#include "code/Code_Function.h"
#include "code/Code_State.h"
#include "code/Variable_Class.h"
#include "library/Extension_Main.h"
#include "library/Function_File.h"

namespace {

// Gives each handler the shared signature: g holds the extension state, the two instance pointers
// go unused, argc counts the arguments, r takes the result and a points at the arguments.
#define FN(name) void name(RExtensionCalls& g, CInstance*, CInstance*, int32_t argc, RValue& r, RValue* a)

int32_t Int(const RValue& v) { return RoundToInt(v.real); }

void Error(RExtensionCalls& g, const std::string& message) { RuntimeError(g.language, message, false); }

// Every function here refuses in secure mode.
bool Refused(RExtensionCalls& g) {
    if (!g.files.secureMode) return false;
    Error(g, "In secure mode you cannot use DLLs");
    return true;
}

// The library name is passed twice to DefineExternal. A negative id is reported as an error but is
// still returned, so game code receives the negative value.
int32_t Define(RExtensionCalls& g, const RValue& dll, const RValue& name, int32_t convention, int32_t resultType,
               const std::array<int32_t, 17>& types, int32_t count) {
    RExternals& x = g.extensions.externals;
    const std::string library = dll.str.str();
    const int32_t id = DefineExternal(x, library, library, name.str.str(), convention, resultType, types, count, x.gameFolder);
    if (id < 0) Error(g, "Error defining an external function.");
    return id;
}

FN(F_external_define) {
    if (Refused(g)) return;
    // The layout is dll, name, convention, result type, count, then count type values, so argc
    // must be count + 5. For example, count 2 needs 7 arguments. argc < 5 is tested first, so a[4]
    // is never read when it does not exist.
    if (argc < 5 || argc != Int(a[4]) + 5) return Error(g, "Wrong number of arguments to external_define()");
    const int32_t count = Int(a[4]);
    // types has 17 slots, but this check caps count at 16.
    if (count >= 17) return Error(g, "DLL functions can have at most 16 arguments");
    std::array<int32_t, 17> types{};
    // Any type value other than 1 becomes 0.
    for (int32_t i = 0; i < count; ++i) types[i] = Int(a[5 + i]) == 1 ? 1 : 0;
    // With five or more arguments the raw type values must all be 0, so a value of 2 is refused
    // here even though the loop above would have stored it as 0.
    if (count >= 5)
        for (int32_t i = 0; i < count; ++i)
            if (Int(a[5 + i]) != 0) return Error(g, "DLL functions with more than 4 arguments cannot have string arguments");
    r.SetReal(Define(g, a[0], a[1], Int(a[2]), Int(a[3]) == 1 ? 1 : 0, types, count));
}

// external_define0 to external_define4: the argument types come before the result type.
template <int N>
void F_DefineTyped(RExtensionCalls& g, CInstance*, CInstance*, int32_t, RValue& r, RValue* a) {
    // The layout is dll, name, N type values, then the result type, and the convention is always
    // 0. For example, external_define2 reads its types from a[2] and a[3] and its result type from
    // a[4].
    if (Refused(g)) return;
    std::array<int32_t, 17> types{};
    for (int i = 0; i < N; ++i) types[i] = Int(a[2 + i]) == 1 ? 1 : 0;
    r.SetReal(Define(g, a[0], a[1], 0, Int(a[2 + N]) == 1 ? 1 : 0, types, N));
}
// external_define5 to external_define8: every argument a real.
template <int N>
void F_DefineReals(RExtensionCalls& g, CInstance*, CInstance*, int32_t, RValue& r, RValue* a) {
    if (Refused(g)) return;
    // types stays all zero, so every one of the N arguments is passed as type 0.
    r.SetReal(Define(g, a[0], a[1], 0, Int(a[2]) == 1 ? 1 : 0, {}, N));
}

FN(F_external_call) {
    // Every argument after the id is passed on, and a call with no arguments does nothing.
    if (Refused(g) || argc < 1) return;
    CallExternal(g.extensions.externals, Int(a[0]), argc - 1, a + 1, r);
}
template <int N>
void F_CallN(RExtensionCalls& g, CInstance*, CInstance*, int32_t, RValue& r, RValue* a) {
    if (Refused(g)) return;
    CallExternal(g.extensions.externals, Int(a[0]), N, a + 1, r);
}

FN(F_external_free) {
    if (Refused(g)) return;
    FreeExternalLibrary(g.extensions.externals, a[0].str.str());
}

#undef FN

// kAnyArguments marks the two functions whose argument count varies. Each fixed count here equals
// the number of arguments its handler reads.
const RFunctionDefinition<RExtensionCalls> kFunctions[] = {
    {"external_define", Fn<F_external_define>, kAnyArguments},
    {"external_call", Fn<F_external_call>, kAnyArguments},
    {"external_free", Fn<F_external_free>, 1},
    {"external_define0", Fn<F_DefineTyped<0>>, 3},
    {"external_define1", Fn<F_DefineTyped<1>>, 4},
    {"external_define2", Fn<F_DefineTyped<2>>, 5},
    {"external_define3", Fn<F_DefineTyped<3>>, 6},
    {"external_define4", Fn<F_DefineTyped<4>>, 7},
    {"external_define5", Fn<F_DefineReals<5>>, 3},
    {"external_define6", Fn<F_DefineReals<6>>, 3},
    {"external_define7", Fn<F_DefineReals<7>>, 3},
    {"external_define8", Fn<F_DefineReals<8>>, 3},
    {"external_call0", Fn<F_CallN<0>>, 1},
    {"external_call1", Fn<F_CallN<1>>, 2},
    {"external_call2", Fn<F_CallN<2>>, 3},
    {"external_call3", Fn<F_CallN<3>>, 4},
    {"external_call4", Fn<F_CallN<4>>, 5},
    {"external_call5", Fn<F_CallN<5>>, 6},
    {"external_call6", Fn<F_CallN<6>>, 7},
    {"external_call7", Fn<F_CallN<7>>, 8},
    {"external_call8", Fn<F_CallN<8>>, 9},
};

}  // namespace

void RegisterExternalFunctions(RLanguage& language, RExtensionCalls& calls) {
    RegisterFunctions(language.functions, calls, kFunctions);
}
