// The collision events of a step (solid instances sent back, both events, the second move)
// and the outside-room, boundary and view events. A uniform grid over the bounding boxes
// finds the instances near each one, so the cost follows the pairs that are close rather
// than the square of the instance count; events still fire in exactly the order of the
// plain all-pairs walk.
#pragma once

struct RRun;

void StepCollisions(RRun& run);
void StepOutsideEvents(RRun& run);
