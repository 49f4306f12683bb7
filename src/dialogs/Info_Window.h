// The game information window: the game's rich text in the window its record describes.
#pragma once

#include <string>

#include "dialogs/Dialog_State.h"

// Shows the game information; the game waits until it is closed (Escape or its close
// button). Headless, the text goes to standard error.
void ShowGameInformation(RDialogsCalls& c);
// The text of the game information from a rich-text file; false when it cannot be read.
bool LoadGameInformation(RDialogsCalls& c, const std::string& path);
