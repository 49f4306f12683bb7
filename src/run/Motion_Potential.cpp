#include "run/Motion_Potential.h"

#include <cmath>
#include <vector>

#include "code/Code_Function.h"
#include "code/Instance_Class.h"
#include "run/Function_Interaction.h"
#include "run/Instance_Shape.h"
#include "run/Run_Context.h"

namespace {

constexpr double kPi = 3.14159265358979323846;


// The path with that index, or null when there is none.
CPath* PathResource(RRun& run, int32_t index) {
    if (!ResourceExists(run.resources, kPaths, index) || index >= static_cast<int32_t>(run.resources.paths.size())) return nullptr;
    return &run.resources.paths[index];
}

// A path that can be followed: it exists and has a length.
const CPath* FollowablePath(RRun& run, int32_t index) {
    const CPath* path = PathResource(run, index);
    return path && path->length > 0 ? path : nullptr;
}

// The direction from the first point to the second, 0 to 360 counter-clockwise with y
// growing downwards (as point_direction).
double PointDirection(double x1, double y1, double x2, double y2) {
    const double dx = x2 - x1, dy = y2 - y1;
    if (dx == 0) return dy > 0 ? 270 : dy < 0 ? 90 : 0;
    const double d = std::atan2(dy, dx) * 180 / kPi;
    return d > 0 ? 360 - d : -d;
}

// The smallest angle between two directions, 0 to 180.
double AngleBetween(double a, double b) {
    const double d = std::fmod(std::fabs(a - b), 360);
    return d > 180 ? 360 - d : d;
}

// Sets the direction towards (x, y) and moves there.
void MoveTo(RRun& run, CInstance& inst, double x, double y) {
    inst.SetDirection(PointDirection(inst.x, inst.y, x, y));
    SetPosition(run, inst, x, y);
}

// One try of the potential step: direction d within the turn allowed, free ahead and one
// step away; then the instance turns and moves.
bool TryDirection(RRun& run, CInstance& inst, double d, double stepsize, const RFreeRule& rule) {
    if (AngleBetween(d, inst.direction) > run.world.potential.maxRotation) return false;
    const double ux = std::cos(d * kPi / 180), uy = -std::sin(d * kPi / 180);
    const double ahead = run.world.potential.ahead * stepsize;
    if (!PlaceFreeFor(run, inst, rule, inst.x + ahead * ux, inst.y + ahead * uy)) return false;
    const double nx = inst.x + stepsize * ux, ny = inst.y + stepsize * uy;
    if (!PlaceFreeFor(run, inst, rule, nx, ny)) return false;
    inst.SetDirection(d);
    SetPosition(run, inst, nx, ny);
    return true;
}

// Runs `step` from the instance's position until it reaches the goal (x, y) or `giveUp`
// (given the route's length and how many steps in a row did not move) says so, writing
// the route into `path`: the start, every position reached and the goal. Linear planning
// (not `keepStill`) gives up at once on a step that does not move, without adding it.
// The instance is put back as it was.
template <class Step, class GiveUp>
bool PlanRoute(RRun& run, CInstance& inst, CPath& path, double x, double y, bool keepStill, Step step,
               GiveUp giveUp) {
    const double x0 = inst.x, y0 = inst.y;
    const double direction = inst.direction, speed = inst.speed, hspeed = inst.hspeed, vspeed = inst.vspeed;
    std::vector<RPathPoint> points{{x0, y0, 100}};
    double length = 0;  // as the path computes it
    bool reached = false;
    for (int32_t still = 0;;) {
        const double px = inst.x, py = inst.y;
        if (step()) {
            points.push_back({x, y, 100});
            reached = true;
            break;
        }
        still = inst.x == px && inst.y == py ? still + 1 : 0;
        if (still > 0 && !keepStill) break;
        length += std::hypot(inst.x - px, inst.y - py);
        points.push_back({inst.x, inst.y, 100});
        if (giveUp(length, still)) break;
    }
    SetStraightPath(path, std::move(points));
    SetPosition(run, inst, x0, y0);
    inst.direction = direction;
    inst.speed = speed;
    inst.hspeed = hspeed;
    inst.vspeed = vspeed;
    return reached;
}

// --- built-in functions ----------------------------------------------------------------

bool Truth(const RValue& v) { return v.real >= 0.5; }

// The free rule of the last argument: an object for the _object variants, else checkall.
template <bool ByObject>
RFreeRule RuleOf(const RValue& v) {
    if (ByObject) return RFreeRule::Object(RoundToInt(v.real));
    return Truth(v) ? RFreeRule::All() : RFreeRule::Solid();
}

void F_path_start(RRun& g, CInstance* self, CInstance*, int32_t, RValue&, RValue* a) {
    if (self) StartPath(g, *self, RoundToInt(a[0].real), a[1].real, RoundToInt(a[2].real), !Truth(a[3]));
}
void F_path_end(RRun&, CInstance* self, CInstance*, int32_t, RValue&, RValue*) {
    if (self) EndPath(*self);
}
template <bool ByObject>
void F_LinearStep(RRun& g, CInstance* self, CInstance*, int32_t, RValue& r, RValue* a) {
    if (self) r.SetReal(LinearStep(g, *self, a[0].real, a[1].real, a[2].real, RuleOf<ByObject>(a[3])) ? 1 : 0);
}
template <bool ByObject>
void F_PotentialStep(RRun& g, CInstance* self, CInstance*, int32_t, RValue& r, RValue* a) {
    if (self) r.SetReal(PotentialStep(g, *self, a[0].real, a[1].real, a[2].real, RuleOf<ByObject>(a[3])) ? 1 : 0);
}
template <bool ByObject>
void F_LinearPath(RRun& g, CInstance* self, CInstance*, int32_t, RValue& r, RValue* a) {
    if (self)
        r.SetReal(LinearPath(g, *self, RoundToInt(a[0].real), a[1].real, a[2].real, a[3].real, RuleOf<ByObject>(a[4]))
                      ? 1
                      : 0);
}
template <bool ByObject>
void F_PotentialPath(RRun& g, CInstance* self, CInstance*, int32_t, RValue& r, RValue* a) {
    if (self)
        r.SetReal(PotentialPath(g, *self, RoundToInt(a[0].real), a[1].real, a[2].real, a[3].real, a[4].real,
                                RuleOf<ByObject>(a[5]))
                      ? 1
                      : 0);
}
void F_mp_potential_settings(RRun& g, CInstance*, CInstance*, int32_t, RValue&, RValue* a) {
    SetPotentialSettings(g, a[0].real, a[1].real, a[2].real, Truth(a[3]));
}

}  // namespace

void SetStraightPath(CPath& path, std::vector<RPathPoint> points) {
    path.points = std::move(points);
    path.kind = 0;
    path.closed = false;
    path.Recompute();
}

// --- path following --------------------------------------------------------------------

void StartPath(RRun& run, CInstance& inst, int32_t path, double speed, int32_t endAction, bool relative,
               double scale, double orientation) {
    inst.pathIndex = path;
    if (path < 0) return;
    const CPath* p = FollowablePath(run, path);
    if (!p) {
        inst.pathIndex = -1;
        return;
    }
    inst.pathSpeed = speed;
    inst.pathPosition = speed >= 0 ? 0 : 1;
    inst.pathPositionPrevious = inst.pathPosition;
    inst.pathScale = scale;
    if (scale < 0) {
        inst.pathIndex = -1;
        return;
    }
    inst.pathOrientation = orientation;
    inst.pathEndAction = endAction;
    if (!relative) {
        const RPathPoint at = p->PositionAt(inst.pathPosition);
        SetPosition(run, inst, at.x, at.y);
        // The path's first point maps onto itself: an instance started backwards at the
        // last point then follows the path, instead of jumping a path's length away.
        const RPathPoint first = p->PositionAt(0);
        inst.pathXstart = first.x;
        inst.pathYstart = first.y;
        return;
    }
    inst.pathXstart = inst.x;
    inst.pathYstart = inst.y;
}

void EndPath(CInstance& inst) { inst.pathIndex = -1; }

void SetPathPosition(CInstance& inst, double position) {
    inst.pathPosition = position < 0 ? 0 : position > 1 ? 1 : position;
}

bool PathStep(RRun& run, CInstance& inst) {
    const CPath* path = FollowablePath(run, inst.pathIndex);
    if (!path || inst.pathSpeed == 0) return false;
    const double a = inst.pathOrientation * kPi / 180, ca = std::cos(a), sa = std::sin(a);
    const double scale = inst.pathScale;
    double& position = inst.pathPosition;
    position += inst.pathSpeed * (path->PositionAt(position).speed / (100 * scale)) / path->length;

    const bool ended = position >= 1 || position <= 0;
    if (ended) {
        switch (inst.pathEndAction) {
            case 1: position += position < 0 ? 1 : -1; break;
            case 2: {
                // The path continues from where it ended: shifted by its end-to-start offset.
                const RPathPoint p0 = path->PositionAt(0), p1 = path->PositionAt(1);
                const double dx = p1.x - p0.x, dy = p1.y - p0.y;
                const double sx = (ca * dx + sa * dy) * scale, sy = (ca * dy - sa * dx) * scale;
                const double sign = position < 0 ? -1 : 1;
                inst.pathXstart += sign * sx;
                inst.pathYstart += sign * sy;
                position -= sign;
                break;
            }
            case 3:
                if (position < 0) {
                    position = -position;
                    inst.pathSpeed = std::fabs(inst.pathSpeed);
                } else {
                    position = 2 - position;
                    inst.pathSpeed = -std::fabs(inst.pathSpeed);
                }
                break;
            default:
                position = 1;
                inst.pathIndex = -1;
                break;
        }
    }

    // The target, from the path resource even when it has just ended.
    const RPathPoint p = path->PositionAt(position), p0 = path->PositionAt(0);
    const double qx = p.x - p0.x, qy = p.y - p0.y;
    const double nx = (ca * qx + sa * qy) * scale + inst.pathXstart;
    const double ny = (ca * qy - sa * qx) * scale + inst.pathYstart;
    // The motion points along the path, but the instance does not keep moving by it.
    inst.SetHspeed(nx - inst.x);
    inst.SetVspeed(ny - inst.y);
    inst.SetSpeed(0);
    SetPosition(run, inst, nx, ny);
    return ended;
}

// --- motion planning -------------------------------------------------------------------

bool PlaceFreeFor(RRun& run, CInstance& inst, const RFreeRule& rule, double x, double y) {
    if (rule.byObject) return InstancePlace(run, &inst, x, y, rule.object) == nullptr;
    return rule.checkAll ? PlaceEmpty(run, &inst, x, y) : PlaceFree(run, &inst, x, y);
}

bool LinearStep(RRun& run, CInstance& inst, double x, double y, double stepsize, const RFreeRule& rule) {
    if (inst.x == x && inst.y == y) return true;
    const double dx = x - inst.x, dy = y - inst.y, d = std::sqrt(dx * dx + dy * dy);
    double cx = x, cy = y;
    const bool reached = d <= stepsize;
    if (!reached) cx = inst.x + stepsize * dx / d, cy = inst.y + stepsize * dy / d;
    if (PlaceFreeFor(run, inst, rule, cx, cy)) MoveTo(run, inst, cx, cy);
    return reached;
}

bool PotentialStep(RRun& run, CInstance& inst, double x, double y, double stepsize, const RFreeRule& rule) {
    if (inst.x == x && inst.y == y) return true;
    const double dx = x - inst.x, dy = y - inst.y;
    if (std::sqrt(dx * dx + dy * dy) <= stepsize) {
        if (PlaceFreeFor(run, inst, rule, x, y)) MoveTo(run, inst, x, y);
        return true;
    }
    const double goal = PointDirection(inst.x, inst.y, x, y);
    for (double r = 0; r < 180; r += run.world.potential.rotationStep) {
        if (TryDirection(run, inst, goal - r, stepsize, rule) || TryDirection(run, inst, goal + r, stepsize, rule))
            return false;
    }
    if (run.world.potential.onSpot) inst.SetDirection(inst.direction + run.world.potential.maxRotation);
    return false;
}

bool LinearPath(RRun& run, CInstance& inst, int32_t path, double x, double y, double stepsize,
                const RFreeRule& rule) {
    CPath* p = PathResource(run, path);
    if (!p || stepsize <= 0) return false;
    // Every step that moves comes closer, so the loop ends; a step that does not move
    // would never move.
    return PlanRoute(
        run, inst, *p, x, y, false, [&] { return LinearStep(run, inst, x, y, stepsize, rule); },
        [](double, int32_t) { return false; });
}

bool PotentialPath(RRun& run, CInstance& inst, int32_t path, double x, double y, double stepsize, double factor,
                   const RFreeRule& rule) {
    CPath* p = PathResource(run, path);
    if (!p || stepsize <= 0 || factor < 1) return false;
    const double dx = x - inst.x, dy = y - inst.y, limit = factor * std::sqrt(dx * dx + dy * dy);
    // A step that does not move only turns; once it has turned all the way round (or
    // cannot turn) nothing else can happen, and the length would never grow.
    const int32_t turns = run.world.potential.onSpot ? static_cast<int32_t>(std::ceil(360 / run.world.potential.maxRotation)) + 1 : 1;
    return PlanRoute(
        run, inst, *p, x, y, true, [&] { return PotentialStep(run, inst, x, y, stepsize, rule); },
        [&](double length, int32_t still) { return length > limit || still >= turns; });
}

void SetPotentialSettings(RRun& run, double maxRotation, double rotationStep, double ahead, bool onSpot) {
    run.world.potential.maxRotation = maxRotation < 1 ? 1 : maxRotation;
    run.world.potential.rotationStep = rotationStep < 1 ? 1 : rotationStep;
    run.world.potential.ahead = ahead < 1 ? 1 : ahead;
    run.world.potential.onSpot = onSpot;
}

const RPotentialSettings& PotentialSettings(const RRun& run) { return run.world.potential; }

namespace {

const RFunctionDefinition<RRun> kFunctions[] = {
    {"path_start", Fn<F_path_start>, 4},
    {"path_end", Fn<F_path_end>, 0},
    {"mp_linear_step", Fn<F_LinearStep<false>>, 4},
    {"mp_linear_step_object", Fn<F_LinearStep<true>>, 4},
    {"mp_potential_step", Fn<F_PotentialStep<false>>, 4},
    {"mp_potential_step_object", Fn<F_PotentialStep<true>>, 4},
    {"mp_potential_settings", Fn<F_mp_potential_settings>, 4},
    {"mp_linear_path", Fn<F_LinearPath<false>>, 5},
    {"mp_linear_path_object", Fn<F_LinearPath<true>>, 5},
    {"mp_potential_path", Fn<F_PotentialPath<false>>, 6},
    {"mp_potential_path_object", Fn<F_PotentialPath<true>>, 6},
};

}  // namespace

void RegisterMotionFunctions(RLanguage& language, RRun& run) {
    RegisterFunctions(language.functions, run, kFunctions);
}
