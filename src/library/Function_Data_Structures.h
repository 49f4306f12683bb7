// The ds_ built-in functions: stacks, queues, lists, maps, priority queues and grids.
#pragma once

struct RLibraryCalls;
struct RLanguage;

// Registers every ds_ function; later calls do nothing.
void RegisterDataStructureFunctions(RLanguage& language, RLibraryCalls& calls);
