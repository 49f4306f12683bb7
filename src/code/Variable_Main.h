// Variable ids and names, the global variables, and reading and writing variables
// through instance designators.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "code/Variable_Class.h"

struct RLanguage;
class CInstance;
class CStream;

// Instance designators.
enum : int32_t {
    kSelf = -1,
    kOther = -2,
    kAll = -3,
    kNoone = -4,
    kGlobal = -5,
    kNoPrefix = -6,
    kLocal = -7,
};

// The built-in variable's position, else the id of the name in the name table (added
// when new).
int32_t VariableId(RLanguage& language, std::string_view name);
std::string VariableName(const RLanguage& language, int32_t id);

void StartGlobals(RLanguage& language);
void DeclareGlobal(RLanguage& language, int32_t id);
void SaveGlobals(const RLanguage& language, CStream& s);
void LoadGlobals(RLanguage& language, CStream& s);

// What a running piece of code reads and writes through: its instances and local list.
struct RContext {
    CInstance* self = nullptr;
    CInstance* other = nullptr;
    CLocalVariables locals;
};

bool ReadVariable(RLanguage& language, RContext& ctx, int32_t designator, int32_t id, int32_t flatIndex, RValue& out);
bool WriteVariable(RLanguage& language, RContext& ctx, int32_t designator, int32_t id, int32_t flatIndex, const RValue& v);
bool ReadOfInstance(RLanguage& language, CInstance* inst, int32_t id, int32_t flatIndex, RValue& out);
bool WriteOfInstance(RLanguage& language, CInstance* inst, int32_t id, int32_t flatIndex, const RValue& v);

// The active instance with this id (not marked for removal), or nullptr.
CInstance* FindInstance(RLanguage& language, int32_t id);
// The first instance of the object or its descendants that is not marked, or nullptr.
CInstance* FirstOfObject(RLanguage& language, int32_t object);
