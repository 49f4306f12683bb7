// The high-score window: the table of ten in the look the game chose, with a name typed
// for a new entry; and the table drawn into the room.
#pragma once

#include <cstdint>
#include <string>

#include "dialogs/Dialog_State.h"
#include "dialogs/Score_Table.h"

// The table of the running game in the registry store, with the current nobody string.
CScoreTable GameScoreTable(RDialogsCalls& c);
// Reports a store that could not be used, once per failure.
void ReportScoreStore(RDialogsCalls& c, CScoreTable& table);

// Shows the table; with a new rank (1 to 10) the player types a name for it, which is
// returned.
std::string ShowScoreWindow(RDialogsCalls& c, CScoreTable& table, int32_t newRank);

// The table in the room: names at the left of (x1, y1)-(x2, y2), values at its right,
// ten rows, in the current font, colour and alignment.
void DrawScoreTable(RDialogsCalls& c, CScoreTable& table, double x1, double y1, double x2, double y2);
