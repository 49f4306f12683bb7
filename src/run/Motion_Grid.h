// Motion-planning grids: cells free or forbidden, searched breadth-first for a path.
#pragma once

void RegisterGridFunctions();
