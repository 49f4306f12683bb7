// The executor: runs compiled code for a self and an other instance.
#pragma once

#include <cstdint>
#include <vector>

#include "code/Variable_Class.h"

struct RLanguage;
class CCode;
class CInstance;
struct RToken;

// Status of a statement or an evaluation.
enum EStatus : int32_t { kStatusNormal = 0, kStatusError = -1, kStatusExit = -2, kStatusBreak = -3, kStatusContinue = -4 };

// Runs a program or evaluates an expression into `result`; false when it failed, with the
// message recorded.
bool Execute(RLanguage& language, CInstance* self, CInstance* other, const CCode& code, RValue& result);
// Execute, showing a failure as a non-fatal run-time error.
bool ExecuteReported(RLanguage& language, CInstance* self, CInstance* other, const CCode& code, RValue& result);
// Execute; on failure `result` becomes the string "ERROR" and nothing is shown.
bool Evaluate(RLanguage& language, CInstance* self, CInstance* other, const CCode& code, RValue& result);
// Runs a program as a script is called: the arguments in argument0 and on (the rest the
// real 0, all restored afterwards), the result the real 0 until the program returns one.
bool CallCode(RLanguage& language, const CCode& code, CInstance* self, CInstance* other, RValue& result,
              const RValue* args, int32_t argc);
bool CallScript(RLanguage& language, int32_t index, CInstance* self, CInstance* other, RValue& result, const RValue* args,
                int32_t argc);

// Compiles and runs a text as game code, as execute_string does.
void ExecuteString(RLanguage& language, CInstance* self, CInstance* other, const std::string& text, const RValue* args,
                   int32_t argc, RValue& result, const char* what);

// Chooses how each node of a compiled tree is evaluated and run.
void PrepareForExecution(const RLanguage& language, RToken& root);
// Gives each node that names a local with var its slot, the position of the local's id
// in `ids` (added when new).
void NumberLocals(RToken& root, std::vector<int32_t>& ids);

