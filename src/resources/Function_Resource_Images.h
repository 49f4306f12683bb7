// The sprite and background functions of game code.
#pragma once

void RegisterImageResourceFunctions();
