// The functions and actions of game code that talk to the player: messages, questions,
// input, menus, dialogs, the high-score table and the game information.
#pragma once

struct RLanguage;
struct RDialogsCalls;

void RegisterDialogFunctions(RLanguage& language, RDialogsCalls& calls);
