// The room's instances: adding, removing marked ones, (de)activation and the per-object
// lists; and the built-in variables of instances.
#pragma once

#include <cstdint>

class CInstance;
struct RRun;
struct RLanguage;

// Appends a new instance with the next instance id; performs no event.
CInstance* AddInstance(RRun& run, int32_t object, double x, double y);
// Appends an instance with a given id (instances placed in a room).
CInstance* AddInstanceWithId(RRun& run, int32_t object, double x, double y, int32_t id);
// Frees the instances marked for removal, keeping the order of the rest.
void RemoveMarked(RRun& run);
// Moves instances between the active and deactivated lists as their marks ask.
void ApplyActivation(RRun& run);
// Rebuilds the lists by exact object and by object family from the active list.
void RebuildObjectLists(RRun& run);
// Frees the current room's instances, active and deactivated.
void FreeRoomInstances(RRun& run);
// Frees every run-time room with the instances kept in it.
void FreeRunRooms(RRun& run);
// Frees every instance: the current room's, those of kept rooms (and the rooms) and the
// carried ones.
void FreeAllInstances(RRun& run);

void RegisterInstanceVariables(RLanguage& language, RRun& run);
