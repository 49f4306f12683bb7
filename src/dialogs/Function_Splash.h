// The splash screen and web page functions and actions of game code.
#pragma once

struct RLanguage;
struct RDialogsCalls;

void RegisterSplashFunctions(RLanguage& language, RDialogsCalls& calls);
