// Instances following paths, and straight-line and potential-field motion planning.
#pragma once

class CInstance;
struct RGame;

// Advances an instance along its path; true when it reached the end this step.
bool PathStep(RGame& game, CInstance& inst);

void RegisterMotionFunctions();
