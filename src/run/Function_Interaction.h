// Built-in functions on the room's instances: creating, changing, copying, destroying,
// counting and finding them, (de)activation; and the room and game requests.
#pragma once

#include <cstdint>

class CInstance;
struct RGame;

// instance_create: a new instance and its Create event; null (after the error) when the
// object does not exist.
CInstance* CreateInstance(RGame& game, int32_t object, double x, double y);
// instance_destroy of `self`: its Destroy event, then the removal mark.
void DestroyInstance(RGame& game, CInstance* self);
// instance_change: `self` becomes an instance of `object`, keeping its id and variables.
void ChangeInstance(RGame& game, CInstance* self, int32_t object, bool perform);
// instance_copy: a copy of `self` with a new id; returns it.
CInstance* CopyInstance(RGame& game, CInstance* self, bool perform);
// instance_sprite and the sprite action: reports a sprite that does not exist.
void SetInstanceSprite(RGame& game, CInstance* self, int32_t sprite);
// instance_number: the candidates of `obj` (-3 all, an id, or an object and its
// descendants) not marked for removal.
int32_t CountInstances(RGame& game, int32_t obj);
// The n-th such candidate (from 0), or null.
CInstance* FindNthInstance(RGame& game, int32_t obj, int32_t n);
// Collision queries with `self` moved to (x, y) and put back afterwards (precise tests):
// no solid instance met, no instance met, and the first candidate of `obj` met (null when
// none).
bool PlaceFree(RGame& game, CInstance* self, double x, double y);
bool PlaceEmpty(RGame& game, CInstance* self, double x, double y);
CInstance* InstancePlace(RGame& game, CInstance* self, double x, double y, int32_t obj);
// room_goto: requests the room, or reports a room that does not exist (fatal).
void GotoRoom(RGame& game, int32_t room);

void RegisterInteractionFunctions();
