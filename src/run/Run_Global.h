// The state of one game run: the parts' states gathered in one place.
#pragma once

#include <string>

#include "code/Code_State.h"
#include "data/Runner_Load.h"
#include "graphics/Graphics_D3D.h"
#include "library/Function_File.h"
#include "library/Function_Math.h"
#include "library/Support_Data_Structures.h"
#include "resources/Resource_Tables.h"
#include "run/Run_World.h"

class IDialogs;

struct RGame {
    RLanguage language;
    RResources resources;
    RWorld world;
    RGraphics graphics;
    RFiles files;
    RRandom random;
    RDataStructures dataStructures;
    CLoadWindow loadWindow;
    IDialogs* dialogs = nullptr;
};

// Shows a message box (and the text on standard error).
void ShowMessage(RGame& game, const std::string& text);
