// Extension packages at run time: their constants, their library functions bound in the
// table of external functions, their functions written in game code compiled, all called
// by name like built-in functions; and their initialisation and finalisation functions at
// game start and end.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "code/Code_Main.h"
#include "library/External_Calls.h"

class CCode;
class CInstance;
struct RFiles;
struct RLanguage;
struct RResources;
struct RValue;

struct RExtensionSlot {
    int32_t libraryFunction = -1;  // the bound external function of a library function
    std::unique_ptr<CCode> code;   // a function written in game code
};

struct RExtensions {
    RExternals externals;
    std::vector<RExtensionSlot> slots;  // by extension function id, built at preparation
    ~RExtensions();
};

struct RExtensionCalls {
    RLanguage& language;
    RResources& resources;
    RFiles& files;
    RExtensions& extensions;
};

// The id of the first function of the packages (in order, case-sensitive) with the name,
// or -1; its argument count (-1 any, -100 no such id) and name.
int32_t FindExtensionFunction(const RResources& resources, std::string_view name);
int32_t ExtensionFunctionArgumentCount(const RResources& resources, int32_t id);
std::string ExtensionFunctionName(const RResources& resources, int32_t id);

// A library a game uses, directly (found in its code) or through a package, and the
// native library that stands for it (empty when none was found).
struct RLibraryUse {
    std::string package;  // empty for a direct use
    std::string file;
    std::vector<std::string> functions;
    std::string native, foreign;
};
std::vector<RLibraryUse> LibrariesOfGame(const RResources& resources, const std::string& gameFolder,
                                         const std::string& tempDir);

bool PrepareExtensionPackages(RExtensionCalls& c);
// At game start and end; false (after a fatal error) when a function is missing or fails,
// or in secure mode.
bool InitializeExtensionPackages(RExtensionCalls& c);
bool FinalizeExtensionPackages(RExtensionCalls& c);
// Calls a package function; false with the recorded message saying why.
bool CallExtensionFunction(RExtensionCalls& c, int32_t id, CInstance* self, CInstance* other, RValue& result,
                           const RValue* args, int32_t n);
