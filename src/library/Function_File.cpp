#include "library/Function_File.h"

#include "code/Code_Function.h"
#include "data/DataNew_Main.h"
#include "platform/Platform_File.h"
#include "run/Run_Global.h"

namespace {

using Args = RValue*;

void F_export_include_file(RGame& g, CInstance*, CInstance*, int32_t, RValue&, Args a) {
    ExportIncludeFileByName(g, a[0].str.str());
}
void F_export_include_file_location(RGame& g, CInstance*, CInstance*, int32_t, RValue&, Args a) {
    ExportIncludeFileToLocation(g, a[0].str.str(), a[1].str.str());
}
void F_discard_include_file(RGame& g, CInstance*, CInstance*, int32_t, RValue&, Args a) {
    DiscardIncludeFile(g, a[0].str.str());
}

// Parameter 0 is the game file (the program, for a game carried by the runner itself);
// the runner's own options are not among them.
void F_parameter_count(RGame& g, CInstance*, CInstance*, int32_t, RValue& r, Args) {
    r.SetReal(static_cast<double>(g.files.parameters.size()));
}
void F_parameter_string(RGame& g, CInstance*, CInstance*, int32_t, RValue& r, Args a) {
    const int64_t n = RoundToInt64(a[0].real);
    if (n == 0) r.SetString(RString(g.files.programPath));
    else if (n > 0 && n <= static_cast<int64_t>(g.files.parameters.size())) r.SetString(RString(g.files.parameters[n - 1]));
    else r.SetString(RString());
}
void F_environment_get_variable(RGame&, CInstance*, CInstance*, int32_t, RValue& r, Args a) {
    r.SetString(RString(Platform::GetEnv(a[0].str.str()).value_or("")));
}

}  // namespace

void RegisterFileFunctions() {
    RegisterFunction("export_include_file", F_export_include_file, 1);
    RegisterFunction("export_include_file_location", F_export_include_file_location, 2);
    RegisterFunction("discard_include_file", F_discard_include_file, 1);
    RegisterFunction("parameter_count", F_parameter_count, 0);
    RegisterFunction("parameter_string", F_parameter_string, 1);
    RegisterFunction("environment_get_variable", F_environment_get_variable, 1);
}
