#include "library/Function_File.h"

#include <fstream>
#include <string>

#include "code/Code_Error.h"
#include "code/Code_Exec.h"
#include "code/Code_Function.h"
#include "code/Code_State.h"
#include "library/Included_Files.h"
#include "platform/Platform_File.h"
#include "library/Function_File.h"
#include "library/Library_Calls.h"
#include "resources/Resource_Tables.h"

namespace {

using Args = RValue*;

void F_export_include_file(RLibraryCalls& g, CInstance*, CInstance*, int32_t, RValue&, Args a) {
    ExportIncludeFileByName(g.language, g.resources, g.files, a[0].str.str());
}
void F_export_include_file_location(RLibraryCalls& g, CInstance*, CInstance*, int32_t, RValue&, Args a) {
    ExportIncludeFileToLocation(g.language, g.resources, g.files, a[0].str.str(), a[1].str.str());
}
void F_discard_include_file(RLibraryCalls& g, CInstance*, CInstance*, int32_t, RValue&, Args a) {
    DiscardIncludeFile(g.language, g.resources, a[0].str.str());
}

// Parameter 0 is the game file (the program, for a game carried by the runner itself);
// the runner's own options are not among them.
void F_parameter_count(RLibraryCalls& g, CInstance*, CInstance*, int32_t, RValue& r, Args) {
    r.SetReal(static_cast<double>(g.files.parameters.size()));
}
void F_parameter_string(RLibraryCalls& g, CInstance*, CInstance*, int32_t, RValue& r, Args a) {
    const int64_t n = RoundToInt64(a[0].real);
    if (n == 0) r.SetString(RString(g.files.programPath));
    else if (n > 0 && n <= static_cast<int64_t>(g.files.parameters.size())) r.SetString(RString(g.files.parameters[n - 1]));
    else r.SetString(RString());
}
void F_environment_get_variable(RLibraryCalls&, CInstance*, CInstance*, int32_t, RValue& r, Args a) {
    r.SetString(RString(Platform::GetEnv(a[0].str.str()).value_or("")));
}

// The file's lines, each ended by a carriage return, run as game code.
void F_execute_file(RLibraryCalls& g, CInstance* self, CInstance* other, int32_t argc, RValue& result, Args args) {
    if (argc < 1) return;
    std::ifstream in(Platform::MapPath(args[0].str.str()), std::ios::binary);
    if (!in) return RuntimeError(g.language, "Trying to execute non-existing file.", false);
    std::string text, line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        text += line;
        text += '\r';
    }
    ExecuteString(g.language, self, other, text, args + 1, argc - 1, result, "file to be executed");
}

bool GetGameId(RLibraryCalls& g, CInstance*, int32_t, RValue& r) {
    r.SetReal(g.resources.gameId);
    return true;
}
bool GetDebugMode(RLibraryCalls& g, CInstance*, int32_t, RValue& r) {
    r.SetReal(g.resources.debugMode ? 1 : 0);
    return true;
}
bool GetSecureMode(RLibraryCalls& g, CInstance*, int32_t, RValue& r) {
    r.SetReal(g.files.secureMode ? 1 : 0);
    return true;
}
bool GetWorkingDirectory(RLibraryCalls&, CInstance*, int32_t, RValue& r) {
    r.SetString(RString(Platform::CurrentDirectory()));
    return true;
}
bool GetTempDirectory(RLibraryCalls& g, CInstance*, int32_t, RValue& r) {
    r.SetString(RString(g.files.tempDir.path));
    return true;
}
bool GetProgramDirectory(RLibraryCalls& g, CInstance*, int32_t, RValue& r) {
    r.SetString(RString(Platform::DirectoryOf(Platform::AbsolutePath(g.files.programPath))));
    return true;
}

const RVariableDefinition<RLibraryCalls> kVariables[] = {
    {"game_id", Getter<GetGameId>, {}},
    {"working_directory", Getter<GetWorkingDirectory>, {}},
    {"temp_directory", Getter<GetTempDirectory>, {}},
    {"program_directory", Getter<GetProgramDirectory>, {}},
    {"secure_mode", Getter<GetSecureMode>, {}},
    {"debug_mode", Getter<GetDebugMode>, {}},
};

}  // namespace

namespace {

const RFunctionDefinition<RLibraryCalls> kFunctions[] = {
    {"export_include_file", Fn<F_export_include_file>, 1},
    {"export_include_file_location", Fn<F_export_include_file_location>, 2},
    {"discard_include_file", Fn<F_discard_include_file>, 1},
    {"parameter_count", Fn<F_parameter_count>, 0},
    {"parameter_string", Fn<F_parameter_string>, 1},
    {"environment_get_variable", Fn<F_environment_get_variable>, 1},
    {"execute_file", Fn<F_execute_file>, kAnyArguments},
};

}  // namespace

void RegisterFileFunctions(RLanguage& language, RLibraryCalls& calls) {
    RegisterFunctions(language.functions, calls, kFunctions);
    RegisterVariables(language.variables, calls, kVariables);
}
