// CInstance: one instance of an object in the running room: position, motion, sprite and
// animation, alarms, the path and time line it follows, and its own variables.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "code/Variable_Class.h"

class CObject;
class CSprite;
struct RGame;

constexpr int kAlarmCount = 12;
constexpr int32_t kNoBoundingBox = -100000;

class CInstance {
public:
    CInstance() = default;
    // A bare instance with defaults and no object looked up (temporary instances of code
    // run outside any room).
    CInstance(int32_t id_, int32_t objectIndex_) : id(id_), objectIndex(objectIndex_) {}

    int32_t id = 0;
    int32_t spriteIndex = -1;
    double imageIndex = 0, imageSpeed = 1;
    double imageXscale = 1, imageYscale = 1, imageAngle = 0, imageAlpha = 1;
    int32_t imageBlend = 16777215;
    int32_t maskIndex = -1;
    double depth = 0;
    double x = 0, y = 0, xstart = 0, ystart = 0, xprevious = 0, yprevious = 0;
    double direction = 0, speed = 0, friction = 0, gravityDirection = 270, gravity = 0;
    double hspeed = 0, vspeed = 0;
    int32_t bboxLeft = kNoBoundingBox, bboxTop = kNoBoundingBox, bboxRight = kNoBoundingBox,
            bboxBottom = kNoBoundingBox;
    bool visible = true, solid = false, persistent = false;
    int32_t objectIndex = 0;
    const CObject* object = nullptr;  // the record of objectIndex; null when it does not exist
    std::array<int32_t, kAlarmCount> alarm{-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    CVariableList variables;
    bool marked = false;          // destroyed: skipped by everything, freed later
    bool deactivateMark = false;  // request flag of (de)activation
    int32_t pathIndex = -1;
    double pathPosition = 0, pathPositionPrevious = 0, pathSpeed = 0, pathScale = 1, pathOrientation = 0;
    int32_t pathEndAction = 0;
    double pathXstart = 0, pathYstart = 0;
    int32_t timelineIndex = -1;
    double timelinePosition = 0, timelineSpeed = 1;
    bool timelineRunning = false, timelineLoop = false;
    std::string creationCode;

    // Creation: object, then position and id, then the box.
    void Create(const RGame& game, int32_t object, double px, double py, int32_t newId);
    void SetObject(const RGame& game, int32_t object);
    void SetSprite(const RGame& game, int32_t sprite);
    void SetMask(const RGame& game, int32_t sprite);
    void SetPosition(const RGame& game, double px, double py);
    void SetHspeed(double v);
    void SetVspeed(double v);
    void SetSpeed(double v);
    void SetDirection(double d);
    void SetXscale(const RGame& game, double v);
    void SetYscale(const RGame& game, double v);
    void SetAngle(const RGame& game, double v);
    void MotionAdd(double amount, double dir);
    void ApplyFrictionAndGravity();
    int32_t GetAlarm(int64_t i) const { return i >= 0 && i < kAlarmCount ? alarm[i] : -1; }
    void SetAlarm(int64_t i, int32_t v) {
        if (i >= 0 && i < kAlarmCount) alarm[i] = v;
    }
    int32_t ImageNumber(const RGame& game) const;
    // The sprite of sprite_index, or null.
    const CSprite* Sprite(const RGame& game) const;
    void ComputeBoundingBox(const RGame& game);
    // Collision tests against a point, a rectangle, the ellipse inscribed in a rectangle, a
    // line and another instance: the boxes first, then (when precise) the mask pixels. All
    // false for an instance marked for removal.
    bool PointTest(const RGame& game, bool precise, double px, double py) const;
    bool RectangleTest(const RGame& game, bool precise, double x1, double y1, double x2, double y2) const;
    bool EllipseTest(const RGame& game, bool precise, double x1, double y1, double x2, double y2) const;
    bool LineTest(const RGame& game, bool precise, double x1, double y1, double x2, double y2) const;
    bool InstanceTest(const RGame& game, const CInstance& other, bool precise) const;
    // Every field of `other`, the variables deeply copied.
    void Assign(const CInstance& other) { *this = other; }

private:
    void UpdateComponents();
    void UpdateSpeedDirection();
};
