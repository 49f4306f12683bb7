#include "run/Motion_Potential.h"

bool PathStep(RGame&, CInstance&) { return false; }

void RegisterMotionFunctions() {}
