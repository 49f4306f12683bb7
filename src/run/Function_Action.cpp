#include "run/Function_Action.h"

void RegisterActionFunctions() {}
