// An instance as the game's resources shape it: set up from its object, its sprite and
// mask, its position, scale and angle with the bounding box they give, and the collision
// tests against points, rectangles, ellipses, lines and other instances.
#pragma once

#include <cstdint>

#include "code/Instance_Class.h"

class CSprite;
struct RRun;

// Creation: object, then position and id, then the box.
void SetUpInstance(const RRun& run, CInstance& inst, int32_t object, double px, double py, int32_t newId);
void SetObject(const RRun& run, CInstance& inst, int32_t object);
void SetSprite(const RRun& run, CInstance& inst, int32_t sprite);
void SetMask(const RRun& run, CInstance& inst, int32_t sprite);
void SetPosition(const RRun& run, CInstance& inst, double px, double py);
void SetXscale(const RRun& run, CInstance& inst, double v);
void SetYscale(const RRun& run, CInstance& inst, double v);
void SetAngle(const RRun& run, CInstance& inst, double v);
int32_t ImageNumber(const RRun& run, const CInstance& inst);
// The sprite of sprite_index, or null.
const CSprite* InstanceSprite(const RRun& run, const CInstance& inst);
void ComputeBoundingBox(const RRun& run, CInstance& inst);
// Collision tests against a point, a rectangle, the ellipse inscribed in a rectangle, a
// line and another instance: the boxes first, then (when precise) the mask pixels. All
// false for an instance marked for removal.
bool PointTest(const RRun& run, const CInstance& inst, bool precise, double px, double py);
bool RectangleTest(const RRun& run, const CInstance& inst, bool precise, double x1, double y1, double x2, double y2);
bool EllipseTest(const RRun& run, const CInstance& inst, bool precise, double x1, double y1, double x2, double y2);
bool LineTest(const RRun& run, const CInstance& inst, bool precise, double x1, double y1, double x2, double y2);
bool InstanceTest(const RRun& run, const CInstance& inst, const CInstance& other, bool precise);
