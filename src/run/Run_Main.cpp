#include "run/Run_Main.h"

#include "run/Run_Global.h"

void MainLoop(RGame&) {
    // Rooms, instances and steps arrive with the instance and event modules; until then a
    // game ends as soon as it starts.
}
