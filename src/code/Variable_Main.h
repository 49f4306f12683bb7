// Variable ids and names, the global variables, and reading and writing variables
// through instance designators.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "code/Variable_Class.h"

struct RGame;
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
int32_t VariableId(RGame& game, std::string_view name);
std::string VariableName(const RGame& game, int32_t id);

void StartGlobals(RGame& game);
void DeclareGlobal(RGame& game, int32_t id);
bool IsGlobal(const RGame& game, int32_t id);
void SaveGlobals(const RGame& game, CStream& s);
void LoadGlobals(RGame& game, CStream& s);

// What a running piece of code reads and writes through: its instances and local list.
struct RContext {
    CInstance* self = nullptr;
    CInstance* other = nullptr;
    CVariableList locals;  // empty until the first local write
};

bool ReadVariable(RGame& game, RContext& ctx, int32_t designator, int32_t id, int32_t flatIndex, RValue& out);
bool WriteVariable(RGame& game, RContext& ctx, int32_t designator, int32_t id, int32_t flatIndex, const RValue& v);
bool ReadOfInstance(RGame& game, CInstance* inst, int32_t id, int32_t flatIndex, RValue& out);
bool WriteOfInstance(RGame& game, CInstance* inst, int32_t id, int32_t flatIndex, const RValue& v);

// The active instance with this id (not marked for removal), or nullptr.
CInstance* FindInstance(RGame& game, int32_t id);
// The first instance of the object or its descendants that is not marked, or nullptr.
CInstance* FirstOfObject(RGame& game, int32_t object);
