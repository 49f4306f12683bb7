// Action lists at run time: preparing actions once, and running lists with their questions,
// blocks, else, exit, repeat and applies-to targets.
#pragma once

#include <cstdint>
#include <vector>

class CAction;
class CInstance;
struct RRun;

void RunActionList(RRun& run, CInstance* self, CInstance* other, std::vector<CAction>& list);
