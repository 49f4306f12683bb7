// The built-in action functions of the library actions (action_...): each takes the
// action's arguments in order and reads argument_relative.
#pragma once

struct RRun;
struct RLanguage;

void RegisterActionFunctions(RLanguage& language, RRun& run);
