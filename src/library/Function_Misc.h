// Miscellaneous built-in functions: variables by name, debug messages, ...
#pragma once

void RegisterMiscFunctions();
