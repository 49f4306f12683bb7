#include "code/Code_Function.h"

#include <unordered_map>
#include <vector>

#include "code/Code_Error.h"
#include "code/Code_Exec.h"
#include "code/Variable_BuiltIn.h"
#include "graphics/Graphics_D3D.h"
#include "graphics/Graphics_Draw.h"
#include "graphics/Graphics_Display.h"
#include "graphics/Graphics_Surface.h"
#include "graphics/Graphics_Text.h"
#include "graphics/Graphics_Texture.h"
#include "graphics/Graphics_Window.h"
#include "graphics/Room_Draw.h"
#include "library/Function_Data_Structures.h"
#include "library/Function_File.h"
#include "library/Function_Math.h"
#include "library/Function_Misc.h"
#include "resources/Function_Resource.h"
#include "run/IO_Main.h"
#include "run/Event_Main.h"
#include "run/Instance_Main.h"
#include "run/Function_Action.h"
#include "run/Function_Interaction.h"
#include "run/Motion_Grid.h"
#include "run/Motion_Potential.h"
#include "run/Run_Main.h"
#include "run/Run_Save.h"

namespace {

struct RFunctionTable {
    std::vector<RFunctionEntry> entries;
    std::unordered_map<std::string, int32_t> first;  // name -> first entry with it
};

RFunctionTable& Table() {
    static RFunctionTable t;
    return t;
}

}  // namespace

void RegisterFunction(const char* name, TFunctionHandler handler, int32_t argumentCount) {
    RFunctionTable& t = Table();
    const int32_t id = static_cast<int32_t>(t.entries.size());
    t.entries.push_back({name, handler, argumentCount});
    t.first.emplace(name, id);
}

int32_t FindBuiltinFunction(std::string_view name) {
    RegisterBuiltins();
    const RFunctionTable& t = Table();
    auto it = t.first.find(std::string(name));
    return it == t.first.end() ? -1 : it->second;
}

const RFunctionEntry& FunctionEntry(int32_t id) { return Table().entries[id]; }

int32_t FunctionCount() {
    RegisterBuiltins();
    return static_cast<int32_t>(Table().entries.size());
}

void RegisterBuiltins() {
    static bool done = false;
    if (done) return;
    done = true;
    RegisterLanguageVariables();
    RegisterExecFunctions();
    RegisterErrorFunctions();
    RegisterMiscFunctions();
    RegisterMathFunctions();
    RegisterFileFunctions();
    RegisterDataStructureFunctions();
    RegisterInstanceVariables();
    RegisterEventFunctions();
    RegisterRunFunctions();
    RegisterInteractionFunctions();
    RegisterActionFunctions();
    RegisterMotionFunctions();
    RegisterGridFunctions();
    RegisterSaveFunctions();
    RegisterInputFunctions();
    RegisterDeviceFunctions();
    RegisterDrawFunctions();
    RegisterTextFunctions();
    RegisterSurfaceFunctions();
    RegisterResourceFunctions();
    RegisterTextureFunctions();
    RegisterWindowFunctions();
    RegisterDisplayFunctions();
    RegisterRoomDrawFunctions();
}
