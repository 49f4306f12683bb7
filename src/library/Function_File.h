// Files, the command line and the environment for game code.
#pragma once

void RegisterFileFunctions();
