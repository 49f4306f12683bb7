#include "run/Motion_Grid.h"

void RegisterGridFunctions() {}
