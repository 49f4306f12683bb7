// The resource functions of game code: inspecting, adding, replacing and deleting the
// game's fonts, paths, scripts, time lines, objects and rooms while it runs (the sprite and
// background functions are in Function_Resource_Images).
#pragma once

void RegisterResourceFunctions();
