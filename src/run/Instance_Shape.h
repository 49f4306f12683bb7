// An instance as the game's resources shape it: set up from its object, its sprite and
// mask, its position, scale and angle with the bounding box they give, and the collision
// tests against points, rectangles, ellipses, lines and other instances.
#pragma once

#include <cstdint>

#include "code/Instance_Class.h"

class CSprite;
struct RGame;

// Creation: object, then position and id, then the box.
void SetUpInstance(const RGame& game, CInstance& inst, int32_t object, double px, double py, int32_t newId);
void SetObject(const RGame& game, CInstance& inst, int32_t object);
void SetSprite(const RGame& game, CInstance& inst, int32_t sprite);
void SetMask(const RGame& game, CInstance& inst, int32_t sprite);
void SetPosition(const RGame& game, CInstance& inst, double px, double py);
void SetXscale(const RGame& game, CInstance& inst, double v);
void SetYscale(const RGame& game, CInstance& inst, double v);
void SetAngle(const RGame& game, CInstance& inst, double v);
int32_t ImageNumber(const RGame& game, const CInstance& inst);
// The sprite of sprite_index, or null.
const CSprite* InstanceSprite(const RGame& game, const CInstance& inst);
void ComputeBoundingBox(const RGame& game, CInstance& inst);
// Collision tests against a point, a rectangle, the ellipse inscribed in a rectangle, a
// line and another instance: the boxes first, then (when precise) the mask pixels. All
// false for an instance marked for removal.
bool PointTest(const RGame& game, const CInstance& inst, bool precise, double px, double py);
bool RectangleTest(const RGame& game, const CInstance& inst, bool precise, double x1, double y1, double x2, double y2);
bool EllipseTest(const RGame& game, const CInstance& inst, bool precise, double x1, double y1, double x2, double y2);
bool LineTest(const RGame& game, const CInstance& inst, bool precise, double x1, double y1, double x2, double y2);
bool InstanceTest(const RGame& game, const CInstance& inst, const CInstance& other, bool precise);
