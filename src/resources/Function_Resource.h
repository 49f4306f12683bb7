// The resource functions of game code: inspecting, adding, replacing and deleting the
// game's resources while it runs. So far the fonts.
#pragma once

void RegisterResourceFunctions();
