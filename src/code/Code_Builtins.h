// The language's own built-in functions and variables: show_error, execute_string, the
// arguments, the error record, the running event and the version.
#pragma once

struct RLanguage;

void RegisterLanguageBuiltins(RLanguage& language);
