// CInstance: one instance of an object in the running room, the object of game code:
// position, motion, sprite and animation, alarms, the path and time line it follows, and
// its own variables. What needs the game's resources (the object, the sprite, the box and
// the collision tests) is done by the run's instance functions.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "code/Variable_Class.h"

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

    void SetHspeed(double v);
    void SetVspeed(double v);
    void SetSpeed(double v);
    void SetDirection(double d);
    void MotionAdd(double amount, double dir);
    void ApplyFrictionAndGravity();
    int32_t GetAlarm(int64_t i) const { return i >= 0 && i < kAlarmCount ? alarm[i] : -1; }
    void SetAlarm(int64_t i, int32_t v) {
        if (i >= 0 && i < kAlarmCount) alarm[i] = v;
    }
    // Every field of `other`, the variables deeply copied.
    void Assign(const CInstance& other) { *this = other; }

private:
    void UpdateComponents();
    void UpdateSpeedDirection();
};
