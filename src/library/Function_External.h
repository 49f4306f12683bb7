// The functions of game code that bind and call functions of native libraries.
#pragma once

struct RLanguage;
struct RExtensionCalls;

void RegisterExternalFunctions(RLanguage& language, RExtensionCalls& calls);
