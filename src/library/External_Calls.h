// The table of bound library functions: game code binds a function of a native library
// to an id and calls it with reals and strings. Windows library names are looked up as
// native ones (foo.dll as foo.dll, foo.so, libfoo.so) in the game's or package's folder,
// then in the user's library folder, then on the system's library path.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct RValue;

struct RExternalFunction {
    std::string library;       // the name it was defined with
    void* handle = nullptr;    // none after the library was freed
    std::string function;
    void* entry = nullptr;
    int32_t convention = 0;    // 0 caller cleans, 1 callee cleans; both call as C here
    int32_t argumentCount = 0;
    std::array<int32_t, 17> argumentTypes{};  // 1 string, else real
    int32_t resultType = 0;    // 1 string, 0 real
};

struct RExternals {
    std::vector<RExternalFunction> table;  // the used part is `count` long
    int32_t count = 0;
    std::string gameFolder;                // where a game's own libraries are looked for
    ~RExternals();
};

// The user's folder of native libraries: UserDataDirectory()/libraries.
std::string UserLibraryFolder();

// Binds `function` of `library`, looked for first in `folder` (the game's or a package's),
// then the user's folder, then the system's path. The new id, or -1; a library that cannot
// be found or loaded is also told on standard error, with the folders searched.
// `library` is the name the entry keeps (and frees by); `file` the name looked for.
int32_t DefineExternal(RExternals& x, const std::string& library, const std::string& file, const std::string& function,
                       int32_t convention, int32_t resultType, const std::array<int32_t, 17>& types,
                       int32_t argumentCount, const std::string& folder);
// Calls a bound function with `n` arguments; the real 0 unless the id is bound, its library
// still loaded and n its argument count.
void CallExternal(RExternals& x, int32_t id, int32_t n, const RValue* args, RValue& result);
// Frees a library (its name without regard to case); its ids return 0 until defined again.
void FreeExternalLibrary(RExternals& x, const std::string& library);

// The native library that stands for `file`: the first candidate that loads (a path, or a
// bare name the system found); empty when none does, with `foreign` the first Windows
// library met on the way.
std::string FindNativeLibrary(const std::string& file, const std::string& folder, std::string& foreign);

// Where a library name is looked for, in order (paths and bare names for the system).
std::vector<std::string> LibraryCandidates(const std::string& library, const std::string& folder);
