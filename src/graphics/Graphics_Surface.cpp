#include "graphics/Graphics_Surface.h"

void RegisterSurfaceFunctions() {}
