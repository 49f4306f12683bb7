// Instances following paths, and straight-line and potential-field motion planning.
#pragma once

#include <cstdint>
#include <vector>

#include "resources/Path_Class.h"

class CInstance;
struct RRun;
struct RLanguage;

// --- path following --------------------------------------------------------------------

// path_start and the path action: follows `path` at `speed` pixels per step, from the
// path's first point (its last with a negative speed). Not relative: the instance first
// jumps to that point; relative: the path is mapped onto the current position.
void StartPath(RRun& run, CInstance& inst, int32_t path, double speed, int32_t endAction, bool relative,
               double scale = 1, double orientation = 0);
// path_end and the end-path action: stops following, nothing else changes.
void EndPath(CInstance& inst);
// Sets path_position as the variable does: clamped to 0 to 1.
void SetPathPosition(CInstance& inst, double position);
// Advances an instance along its path; true when it reached the end this step.
bool PathStep(RRun& run, CInstance& inst);

// The path's points become `points`, joined by straight lines, not closed.
void SetStraightPath(CPath& path, std::vector<RPathPoint> points);

// --- motion planning -------------------------------------------------------------------

// What a motion-planning function counts as free: no instance of `object` met (the
// _object variants); otherwise no instance at all (checkAll) or no solid one.
struct RFreeRule {
    bool byObject = false;
    int32_t object = 0;
    bool checkAll = false;
    static RFreeRule Solid() { return {}; }
    static RFreeRule All() { return {false, 0, true}; }
    static RFreeRule Object(int32_t obj) { return {true, obj, false}; }
};
bool PlaceFreeFor(RRun& run, CInstance& inst, const RFreeRule& rule, double x, double y);

// One step of stepsize towards (x, y), straight or turning around obstacles; true when
// the goal is reached.
bool LinearStep(RRun& run, CInstance& inst, double x, double y, double stepsize, const RFreeRule& rule);
bool PotentialStep(RRun& run, CInstance& inst, double x, double y, double stepsize, const RFreeRule& rule);
// The route such steps would take, written into `path` (straight, open); the instance
// stays where it is. False when the goal is not reached (the path keeps what was found).
bool LinearPath(RRun& run, CInstance& inst, int32_t path, double x, double y, double stepsize,
                const RFreeRule& rule);
bool PotentialPath(RRun& run, CInstance& inst, int32_t path, double x, double y, double stepsize, double factor,
                   const RFreeRule& rule);

// The potential step's settings; numbers below 1 are stored as 1.
struct RPotentialSettings {
    double maxRotation = 30;  // degrees the direction may turn per step
    double rotationStep = 10;  // degrees between the directions tried
    double ahead = 3;          // how many steps ahead must be free too
    bool onSpot = true;        // turn on the spot when no direction works
};
void SetPotentialSettings(RRun& run, double maxRotation, double rotationStep, double ahead, bool onSpot);
const RPotentialSettings& PotentialSettings(const RRun& run);

void RegisterMotionFunctions(RLanguage& language, RRun& run);
