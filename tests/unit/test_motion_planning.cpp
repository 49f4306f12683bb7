// Paths followed by instances (start, step, the end actions), straight-line and potential
// motion planning, and the motion-planning grid with its search.
#include <cmath>

#include "code/Code_Function.h"
#include "code/Instance_Class.h"
#include "run/Instance_Main.h"
#include "run/Instance_Shape.h"
#include "run/Motion_Grid.h"
#include "run/Motion_Potential.h"
#include "TestSupport.h"

namespace {

constexpr double kNear = 1e-9;

// A w x h sprite, opaque in its top-left ow x oh pixels, with a full-image box.
CSprite BoxSprite(int w, int h, int ox, int oy, int ow, int oh) {
    CSprite s;
    s.images.emplace_back(w, h);
    for (int y = 0; y < oh; ++y)
        for (int x = 0; x < ow; ++x) s.images[0].pixels[static_cast<size_t>(y) * w + x] = 0xFF000000;
    s.xOrigin = ox, s.yOrigin = oy;
    s.BuildMasks(false, kBoxFullImage, 0, 0, 0, 0, kShapePrecise, 0);
    return s;
}

CPath StraightPath(std::vector<RPathPoint> points) {
    CPath p;
    p.closed = false;
    p.points = std::move(points);
    p.Recompute();
    return p;
}

using RPoints = std::vector<std::pair<double, double>>;

enum { kMover, kWall, kPost, kCorner };
enum { kPathL, kPathDot, kPathSlowing, kPathTarget };

// Objects: a 4 x 4 mover with its origin in the middle (box x-2 .. x+1), a solid 16 x 16
// wall, a non-solid 16 x 16 post, and a 16 x 16 corner whose mask is only its top-left
// 4 x 4 pixels. Paths: an L (10,20)-(60,20)-(60,70) of length 100, a single point, a
// straight 100 pixels slowing from speed 100 to 50, and one to write into.
struct RMotionGame : RTestGame {
    RMotionGame() {
        game.resources.sprites = {BoxSprite(4, 4, 2, 2, 4, 4), BoxSprite(16, 16, 0, 0, 16, 16), BoxSprite(16, 16, 0, 0, 4, 4)};
        game.resources.resourceNames[kSprites] = {"spr_mover", "spr_block", "spr_corner"};
        game.resources.resourceExists[kSprites] = {true, true, true};
        game.resources.objects.resize(4);
        game.resources.objects[kMover].sprite = 0;
        game.resources.objects[kWall].sprite = 1;
        game.resources.objects[kWall].solid = true;
        game.resources.objects[kPost].sprite = 1;
        game.resources.objects[kCorner].sprite = 2;
        game.resources.resourceNames[kObjects] = {"obj_mover", "obj_wall", "obj_post", "obj_corner"};
        game.resources.resourceExists[kObjects] = {true, true, true, true};
        game.resources.paths = {StraightPath({{10, 20, 100}, {60, 20, 100}, {60, 70, 100}}), StraightPath({{5, 5, 100}}),
                      StraightPath({{0, 0, 100}, {100, 0, 50}}), CPath()};
        game.resources.resourceNames[kPaths] = {"pth_l", "pth_dot", "pth_slowing", "pth_target"};
        game.resources.resourceExists[kPaths] = {true, true, true, true};
        game.resources.lastInstanceId = 100000;
    }
    ~RMotionGame() { FreeAllInstances(game.run); }
    CInstance* Add(int32_t object, double x, double y) { return AddInstance(game.run, object, x, y); }
    // Calls a built-in function with `self` and real arguments; returns its real result.
    double Call(CInstance* self, const char* name, std::vector<double> args) {
        RValue a[kMaxArguments];
        for (size_t i = 0; i < args.size(); ++i) a[i] = args[i];
        RValue r;
        game.language.functions.Call(game.language.functions.Find(name), self, self, int32_t(args.size()), r, a);
        return r.real;
    }
    RPoints Points(int32_t path) const {
        RPoints out;
        for (const RPathPoint& p : game.resources.paths[path].points) out.emplace_back(p.x, p.y);
        return out;
    }
};

// The grid's forbidden cells, row by row: "#" forbidden, "." free, "|" after each row.
std::string Cells(const CGrid& g) {
    std::string s;
    for (int32_t r = 0; r < g.vcells; ++r, s += '|')
        for (int32_t c = 0; c < g.hcells; ++c) s += g.At(c, r) == kCellForbidden ? '#' : '.';
    return s;
}

double Turn(double a, double b) {
    const double d = std::fmod(std::fabs(a - b), 360);
    return d > 180 ? 360 - d : d;
}

}  // namespace

// --- path following --------------------------------------------------------------------

TEST(MotionPlanning, StartingAPath) {
    const struct Case {
        const char* what;
        std::vector<double> args;  // path_start: path, speed, endaction, absolute
        int32_t index;
        double position, x, y, xstart;
    } cases[] = {
        {"absolute, forwards: at the first point", {kPathL, 30, 1, 1}, kPathL, 0, 10, 20, 10},
        {"absolute, backwards: at the last point", {kPathL, -30, 0, 1}, kPathL, 1, 60, 70, 10},
        {"relative: where it stands", {kPathL, 30, 0, 0}, kPathL, 0, 200, 100, 200},
        {"relative, backwards", {kPathL, -5, 0, 0.49}, kPathL, 1, 200, 100, 200},
        {"missing path", {9, 30, 0, 1}, -1, 0, 200, 100, 0},
        {"no length", {kPathDot, 30, 0, 1}, -1, 0, 200, 100, 0},
        {"no path asked", {-1, 30, 0, 1}, -1, 0, 200, 100, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RMotionGame t;
        CInstance* m = t.Add(kMover, 200, 100);
        t.Call(m, "path_start", c.args);
        EXPECT_EQ(m->pathIndex, c.index);
        EXPECT_EQ(m->pathPosition, c.position);
        EXPECT_EQ(m->pathPositionPrevious, c.position);
        EXPECT_EQ(m->x, c.x);
        EXPECT_EQ(m->y, c.y);
        EXPECT_EQ(m->pathXstart, c.xstart);
        if (c.index >= 0) {
            EXPECT_EQ(m->pathSpeed, c.args[1]);
            EXPECT_EQ(m->pathEndAction, c.args[2]);
            EXPECT_EQ(m->pathScale, 1);
            t.Call(m, "path_end", {});
            EXPECT_EQ(m->pathIndex, -1);
            EXPECT_EQ(m->pathPosition, c.position);  // nothing else changes
        } else {
            EXPECT_EQ(m->pathSpeed, 0);
        }
    }
    {
        // Started backwards at the last point, it then moves back along the path.
        RMotionGame t;
        CInstance* m = t.Add(kMover, 200, 100);
        t.Call(m, "path_start", {kPathL, -30, 0, 1});
        PathStep(t.game.run, *m);
        EXPECT_GE(m->x, 10);
        EXPECT_LE(m->x, 60);
        EXPECT_LT(m->pathPosition, 1);
    }
    // A negative scale ends the start after speed and position are set.
    RMotionGame t;
    CInstance* m = t.Add(kMover, 200, 100);
    StartPath(t.game.run, *m, kPathL, -30, 0, false, -1, 0);
    EXPECT_EQ(m->pathIndex, -1);
    EXPECT_EQ(m->pathSpeed, -30);
    EXPECT_EQ(m->pathPosition, 1);
    EXPECT_EQ(m->x, 200);
}

// The L path (length 100) at speed 30 with each end action: an end at step 4, and for
// the actions that go on, another at step 7.
TEST(MotionPlanning, PathEndActions) {
    struct Step {
        double position, x, y;
        bool ended;
    };
    const struct Case {
        int32_t action;
        std::vector<Step> steps;  // after steps 1, 2, ...
    } cases[] = {
        {0, {{0.3, 40, 20, false}, {0.6, 60, 30, false}, {0.9, 60, 60, false}, {1, 60, 70, true}, {1, 60, 70, false}}},
        {1,
         {{0.3, 40, 20, false}, {0.6, 60, 30, false}, {0.9, 60, 60, false}, {0.2, 30, 20, true}, {0.5, 60, 20, false},
          {0.8, 60, 50, false}, {0.1, 20, 20, true}}},
        // The path moves on by its end-to-start offset (50, 50) at each end.
        {2,
         {{0.3, 40, 20, false}, {0.6, 60, 30, false}, {0.9, 60, 60, false}, {0.2, 80, 70, true}, {0.5, 110, 70, false},
          {0.8, 110, 100, false}, {0.1, 120, 120, true}}},
        {3,
         {{0.3, 40, 20, false}, {0.6, 60, 30, false}, {0.9, 60, 60, false}, {0.8, 60, 50, true}, {0.5, 60, 20, false},
          {0.2, 30, 20, false}, {0.1, 20, 20, true}}},
        {7, {{0.3, 40, 20, false}, {0.6, 60, 30, false}, {0.9, 60, 60, false}, {1, 60, 70, true}}},  // as 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        RMotionGame t;
        CInstance* m = t.Add(kMover, 0, 0);
        StartPath(t.game.run, *m, kPathL, 30, c.action, false);
        for (size_t k = 0; k < c.steps.size(); ++k) {
            SCOPED_TRACE(k + 1);
            const Step& s = c.steps[k];
            EXPECT_EQ(PathStep(t.game.run, *m), s.ended);
            EXPECT_NEAR(m->pathPosition, s.position, kNear);
            EXPECT_NEAR(m->x, s.x, kNear);
            EXPECT_NEAR(m->y, s.y, kNear);
            EXPECT_EQ(m->speed, 0);  // the path moves it, not its speed
            EXPECT_EQ(m->hspeed, 0);
        }
        switch (c.action) {
            case 3:
                EXPECT_EQ(m->pathSpeed, 30);  // back to forwards after the second end
                break;
            case 1:
            case 2: EXPECT_EQ(m->pathIndex, kPathL); break;
            default:
                // Stopped along the last stretch, pointing down it.
                EXPECT_EQ(m->pathIndex, -1);
                EXPECT_EQ(m->direction, 270);
                break;
        }
    }

    // Bouncing: the speed changes sign at the far end.
    RMotionGame t;
    CInstance* m = t.Add(kMover, 0, 0);
    StartPath(t.game.run, *m, kPathL, 30, 3, false);
    for (int k = 0; k < 4; ++k) PathStep(t.game.run, *m);
    EXPECT_EQ(m->pathSpeed, -30);
    EXPECT_EQ(m->direction, 90);  // heading back up the last stretch
}

TEST(MotionPlanning, PathScaleOrientationAndSpeedFactor) {
    RMotionGame t;
    // Relative from (100, 100), scale 2, turned 90 degrees: half the fraction per step, and
    // the first stretch (rightwards) now goes up.
    CInstance* m = t.Add(kMover, 100, 100);
    StartPath(t.game.run, *m, kPathL, 30, 0, true, 2, 90);
    EXPECT_FALSE(PathStep(t.game.run, *m));
    EXPECT_NEAR(m->pathPosition, 0.15, kNear);
    EXPECT_NEAR(m->x, 100, kNear);
    EXPECT_NEAR(m->y, 70, kNear);
    EXPECT_EQ(m->direction, 90);
    // The speed factor at the current point scales the advance: 100 at the start, 85 at 0.3.
    CInstance* s = t.Add(kMover, 0, 0);
    StartPath(t.game.run, *s, kPathSlowing, 30, 0, false);
    PathStep(t.game.run, *s);
    EXPECT_NEAR(s->pathPosition, 0.3, kNear);
    PathStep(t.game.run, *s);
    EXPECT_NEAR(s->pathPosition, 0.555, kNear);
    // No speed: nothing happens.
    s->pathSpeed = 0;
    EXPECT_FALSE(PathStep(t.game.run, *s));
    EXPECT_NEAR(s->x, 55.5, kNear);
}

// --- linear and potential steps --------------------------------------------------------

// A solid wall covering 40..55 x 12..27 and a post (not solid) covering 20..35 x 60..75.
TEST(MotionPlanning, LinearStep) {
    const struct Case {
        const char* what;
        double x, y, gx, gy, stepsize;
        RFreeRule rule;
        bool result;
        double ex, ey, direction;
    } cases[] = {
        {"2.5 pixels away, stepsize 4: onto the goal", 20, 20, 20, 22.5, 4, RFreeRule::Solid(), true, 20, 22.5, 270},
        {"at the goal", 20, 20, 20, 20, 4, RFreeRule::Solid(), true, 20, 20, 45},
        {"one step up", 20, 20, 20, 0, 4, RFreeRule::Solid(), false, 20, 16, 90},
        {"one step right", 20, 20, 60, 20, 4, RFreeRule::Solid(), false, 24, 20, 0},
        {"into the wall", 20, 20, 60, 20, 19, RFreeRule::Solid(), false, 20, 20, 45},
        {"onto the post, solid only", 20, 50, 20, 80, 9, RFreeRule::Solid(), false, 20, 59, 270},
        {"onto the post, all", 20, 50, 20, 80, 9, RFreeRule::All(), false, 20, 50, 45},
        {"onto the post, the post", 20, 50, 20, 80, 9, RFreeRule::Object(kPost), false, 20, 50, 45},
        {"onto the post, the wall", 20, 50, 20, 80, 9, RFreeRule::Object(kWall), false, 20, 59, 270},
        {"goal taken: reached, not moved", 20, 56, 20, 60, 8, RFreeRule::All(), true, 20, 56, 45},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RMotionGame t;
        t.Add(kWall, 40, 12);
        t.Add(kPost, 20, 60);
        CInstance* m = t.Add(kMover, c.x, c.y);
        m->SetDirection(45);
        EXPECT_EQ(LinearStep(t.game.run, *m, c.gx, c.gy, c.stepsize, c.rule), c.result);
        EXPECT_EQ(m->x, c.ex);
        EXPECT_EQ(m->y, c.ey);
        EXPECT_EQ(m->direction, c.direction);
    }
    // The registered forms: checkall and the object.
    RMotionGame t;
    t.Add(kPost, 20, 60);
    CInstance* m = t.Add(kMover, 20, 50);
    EXPECT_EQ(t.Call(m, "mp_linear_step", {20, 80, 9, 1}), 0);
    EXPECT_EQ(m->y, 50);
    EXPECT_EQ(t.Call(m, "mp_linear_step_object", {20, 80, 9, kWall}), 0);
    EXPECT_EQ(m->y, 59);
    EXPECT_EQ(t.Call(m, "mp_linear_step", {20, 60, 4, 0}), 1);
}

TEST(MotionPlanning, PotentialStep) {
    RMotionGame t;
    t.Add(kWall, 40, 12);
    // Facing right with the goal straight up: the first direction tried that turns no more
    // than 30 degrees is 30.
    CInstance* m = t.Add(kMover, 200, 200);
    EXPECT_EQ(PotentialStep(t.game.run, *m, 200, 100, 4, RFreeRule::Solid()), false);
    EXPECT_NEAR(m->direction, 30, kNear);
    EXPECT_NEAR(m->x, 200 + 4 * std::cos(M_PI / 6), kNear);
    EXPECT_NEAR(m->y, 198, kNear);
    // Within one step of the goal: straight onto it.
    EXPECT_EQ(t.Call(m, "mp_potential_step", {210, 198, 20, 0}), 1);
    EXPECT_NEAR(m->x, 210, kNear);
    EXPECT_EQ(m->direction, 0);
    // Stuck inside the wall: every direction fails; it turns on the spot by the maximum.
    CInstance* s = t.Add(kMover, 48, 20);
    s->SetDirection(350);
    EXPECT_EQ(t.Call(s, "mp_potential_step", {48, 200, 1, 0}), 0);
    EXPECT_EQ(s->x, 48);
    EXPECT_EQ(s->y, 20);
    EXPECT_EQ(s->direction, 20);
    // Settings below 1 are stored as 1; without turning on the spot nothing changes.
    t.Call(s, "mp_potential_settings", {0.5, 0, 0.2, 0});
    EXPECT_EQ(PotentialSettings(t.game.run).maxRotation, 1);
    EXPECT_EQ(PotentialSettings(t.game.run).rotationStep, 1);
    EXPECT_EQ(PotentialSettings(t.game.run).ahead, 1);
    EXPECT_FALSE(PotentialSettings(t.game.run).onSpot);
    EXPECT_EQ(t.Call(s, "mp_potential_step", {48, 200, 1, 0}), 0);
    EXPECT_EQ(s->direction, 20);
    SetPotentialSettings(t.game.run, 30, 10, 3, true);
}

// The goal straight behind a wall 80 pixels wide: the instance goes round, turning at most
// 30 degrees per step, never into the wall.
TEST(MotionPlanning, PotentialStepAroundAWall) {
    RMotionGame t;
    CInstance* wall = t.Add(kWall, 60, 100);
    SetXscale(t.game.run, *wall, 5);  // 60..139 x 100..115
    CInstance* m = t.Add(kMover, 100, 150);
    m->SetDirection(90);
    bool reached = false;
    int steps = 0;
    for (; steps < 200 && !reached; ++steps) {
        const double before = m->direction;
        reached = PotentialStep(t.game.run, *m, 100, 20, 4, RFreeRule::Solid());
        EXPECT_LE(Turn(before, m->direction), 30 + kNear) << "step " << steps;
        EXPECT_TRUE(PlaceFreeFor(t.game.run, *m, RFreeRule::Solid(), m->x, m->y)) << "step " << steps;
    }
    EXPECT_TRUE(reached);
    EXPECT_GT(steps, 40) << "the straight way takes 33 steps";
    EXPECT_EQ(m->x, 100);
    EXPECT_EQ(m->y, 20);
}

// --- planned paths ---------------------------------------------------------------------

TEST(MotionPlanning, PlannedPaths) {
    RMotionGame t;
    t.Add(kWall, 40, 12);
    CInstance* m = t.Add(kMover, 200, 200);
    m->SetDirection(45);
    const double h = m->hspeed;
    // Open ground: the start, each step and the goal; the instance stays.
    EXPECT_EQ(t.Call(m, "mp_linear_path", {kPathTarget, 210, 200, 4, 0}), 1);
    EXPECT_EQ(t.Points(kPathTarget), (RPoints{{200, 200}, {204, 200}, {208, 200}, {210, 200}}));
    EXPECT_EQ(t.game.resources.paths[kPathTarget].kind, 0);
    EXPECT_FALSE(t.game.resources.paths[kPathTarget].closed);
    EXPECT_EQ(m->x, 200);
    EXPECT_EQ(m->direction, 45);
    EXPECT_EQ(m->hspeed, h);
    // Against the wall: up to where it stopped, and failure.
    CInstance* w = t.Add(kMover, 20, 20);
    EXPECT_EQ(t.Call(w, "mp_linear_path", {kPathTarget, 60, 20, 4, 0}), 0);
    EXPECT_EQ(t.Points(kPathTarget),
              (RPoints{{20, 20}, {24, 20}, {28, 20}, {32, 20}, {36, 20}}));
    // Refusals leave the path alone.
    for (const std::vector<double>& args : {std::vector<double>{9, 60, 20, 4, 0}, {kPathTarget, 60, 20, 0, 0}})
        EXPECT_EQ(t.Call(w, "mp_linear_path", args), 0);
    EXPECT_EQ(t.Call(w, "mp_potential_path", {kPathTarget, 60, 20, 4, 0.9, 0}), 0);
    EXPECT_EQ(t.game.resources.paths[kPathTarget].points.size(), 5u);
    EXPECT_EQ(t.Call(w, "mp_linear_path_object", {kPathTarget, 60, 20, 4, kPost}), 1);  // the wall is not the post
    EXPECT_EQ(t.game.resources.paths[kPathTarget].points.size(), 11u);

    // Round the wall with the potential steps, within factor times the distance.
    CInstance* p = t.Add(kMover, 48, 60);
    EXPECT_EQ(t.Call(p, "mp_potential_path", {kPathTarget, 48, -10, 4, 3, 0}), 1);
    const CPath& route = t.game.resources.paths[kPathTarget];
    EXPECT_EQ(t.Points(kPathTarget).front(), std::make_pair(48.0, 60.0));
    EXPECT_EQ(t.Points(kPathTarget).back(), std::make_pair(48.0, -10.0));
    EXPECT_GT(route.points.size(), 18u);  // more than the straight 70 / 4 steps
    EXPECT_LE(route.length, 3 * 70 + 4);
    EXPECT_EQ(p->y, 60);
    // Boxed in (inside the wall): it gives up.
    CInstance* s = t.Add(kMover, 48, 20);
    EXPECT_EQ(t.Call(s, "mp_potential_path", {kPathTarget, 48, 200, 1, 2, 0}), 0);
    SetPotentialSettings(t.game.run, 30, 10, 3, false);
    EXPECT_EQ(t.Call(s, "mp_potential_path_object", {kPathTarget, 48, 200, 1, 2, kWall}), 0);
    SetPotentialSettings(t.game.run, 30, 10, 3, true);
    EXPECT_EQ(s->direction, 0);
}

// --- the grid --------------------------------------------------------------------------

TEST(MotionPlanning, GridTableAndCells) {
    RMotionGame t;
    const int32_t a = CreateGrid(t.game.run, 0, 0, 2, 2, 8, 8), b = CreateGrid(t.game.run, 0, 0, 3, 3, 8, 8);
    EXPECT_EQ(b, a + 1);
    DestroyGrid(t.game.run, a);
    EXPECT_EQ(FindGrid(t.game.run, a), nullptr);
    const int32_t c = CreateGrid(t.game.run, 0, 0, 1, 1, 8, 8);
    EXPECT_EQ(c, a);  // the lowest free id
    EXPECT_EQ(FindGrid(t.game.run, b)->hcells, 3);
    DestroyGrid(t.game.run, b);
    DestroyGrid(t.game.run, c);

    // 4 x 3 cells of 10 x 10 from (10, 20).
    const int32_t id = int32_t(t.Call(nullptr, "mp_grid_create", {10, 20, 4, 3, 10, 10}));
    const CGrid& g = *FindGrid(t.game.run, id);
    const struct Step {
        const char* fn;
        std::vector<double> args;
        const char* after;
    } steps[] = {
        {"mp_grid_add_rectangle", {25, 35, 12, 22}, "##..|##..|....|"},        // corners in any order
        {"mp_grid_add_rectangle", {35, 40, 500, 500}, "##..|##..|..##|"},      // clamped to the grid
        {"mp_grid_clear_rectangle", {19.6, 25, 19.6, 25}, "#...|##..|..##|"},  // 19.6 rounds to 20
        {"mp_grid_add_rectangle", {3, 45, 5, 45}, "#...|##..|#.##|"},          // (3 - 10) div 10 is column 0
        {"mp_grid_add_rectangle", {-30, 0, -20, 10}, "#...|##..|#.##|"},       // all outside
        {"mp_grid_add_cell", {3, 0}, "#..#|##..|#.##|"},
        {"mp_grid_add_cell", {4, 0}, "#..#|##..|#.##|"},  // outside: ignored
        {"mp_grid_clear_cell", {0, 1}, "#..#|.#..|#.##|"},
        {"mp_grid_clear_all", {}, "....|....|....|"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.fn);
        std::vector<double> args{double(id)};
        args.insert(args.end(), s.args.begin(), s.args.end());
        t.Call(nullptr, s.fn, args);
        EXPECT_EQ(Cells(g), s.after);
    }
    t.Call(nullptr, "mp_grid_destroy", {double(id)});
    EXPECT_EQ(FindGrid(t.game.run, id), nullptr);
    t.Call(nullptr, "mp_grid_clear_all", {double(id)});  // a destroyed grid: nothing
}

// The corner sprite covers 16 x 16 pixels by its box but only 4 x 4 by its mask.
TEST(MotionPlanning, GridAddInstances) {
    const struct Case {
        int32_t obj;
        bool precise;
        const char* after;
    } cases[] = {
        {kCorner, true, "#...|....|....|"}, {kCorner, false, "##..|##..|....|"}, {-3, true, "#...|....|.##.|"},
        {kWall, false, "....|....|.##.|"},  {kPost, false, "....|....|....|"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.obj << (c.precise ? " precise" : ""));
        RMotionGame t;
        t.Add(kCorner, 0, 0);
        t.Add(kWall, 8, 17);  // 8..23 x 17..32: columns 1 and 2 of row 2
        t.Add(kCorner, 24, 0)->marked = true;  // destroyed: skipped
        const int32_t id = CreateGrid(t.game.run, 0, 0, 4, 3, 8, 8);
        t.Call(nullptr, "mp_grid_add_instances", {double(id), double(c.obj), c.precise ? 1.0 : 0.0});
        EXPECT_EQ(Cells(*FindGrid(t.game.run, id)), c.after);
        DestroyGrid(t.game.run, id);
    }
}

TEST(MotionPlanning, GridPath) {
    RMotionGame t;
    // 5 x 5 cells of 10 x 10 with a wall down column 2, open only in the bottom row.
    const int32_t id = CreateGrid(t.game.run, 0, 0, 5, 5, 10, 10);
    CGrid& g = *FindGrid(t.game.run, id);
    for (int32_t r = 0; r < 4; ++r) g.Set(2, r, kCellForbidden);
    auto path = [&](std::vector<double> args) {
        args.insert(args.begin(), {double(id), kPathTarget});
        return t.Call(nullptr, "mp_grid_path", args);
    };
    // Hand-checked: down the left column (the walk back tries left first), along the
    // bottom, up column 3; the start and goal themselves at the ends.
    EXPECT_EQ(path({5, 5, 45, 5, 0}), 1);
    EXPECT_EQ(t.Points(kPathTarget), (RPoints{{5, 5},
                                               {5, 15},
                                               {5, 25},
                                               {5, 35},
                                               {5, 45},
                                               {15, 45},
                                               {25, 45},
                                               {35, 45},
                                               {35, 35},
                                               {35, 25},
                                               {35, 15},
                                               {35, 5},
                                               {45, 5}}));
    EXPECT_EQ(t.game.resources.paths[kPathTarget].length, 120);
    // Start and goal need not be cell centres; one cell: just the two points.
    EXPECT_EQ(path({1.2, 2, 8, 9.4, 1}), 1);
    EXPECT_EQ(t.Points(kPathTarget), (RPoints{{1.2, 2}, {8, 9.4}}));
    // Refusals leave the path as it was: a forbidden goal, a start outside, no way through.
    g.Set(1, 4, kCellForbidden);
    for (const std::vector<double>& args :
         {std::vector<double>{5, 5, 25, 5, 1}, {5, 50, 45, 5, 1}, {-1, 5, 45, 5, 1}, {5, 5, 45, 5, 1}})
        EXPECT_EQ(path(args), 0);
    EXPECT_EQ(t.Points(kPathTarget), (RPoints{{1.2, 2}, {8, 9.4}}));
    for (int32_t cell : g.cells) EXPECT_LE(cell, 0);  // the search leaves nothing behind
    DestroyGrid(t.game.run, id);
}

// Diagonals never pass a forbidden corner. Here the cell (1, 2), one step nearer the start
// than the goal (0, 1), lies diagonally past the forbidden (0, 2): the route takes (1, 0).
TEST(MotionPlanning, GridPathDiagonals) {
    RMotionGame t;
    const int32_t id = CreateGrid(t.game.run, 0, 0, 5, 3, 10, 10);
    CGrid& g = *FindGrid(t.game.run, id);
    for (auto [c, r] : {std::pair{0, 2}, {2, 1}, {3, 1}}) g.Set(c, r, kCellForbidden);
    EXPECT_TRUE(g.FindPath(t.game.resources.paths[kPathTarget], 45, 15, 5, 15, true));
    EXPECT_EQ(t.Points(kPathTarget), (RPoints{{45, 15}, {45, 5}, {35, 5}, {25, 5}, {15, 5}, {5, 15}}));
    DestroyGrid(t.game.run, id);

    // Many small grids: every step of a route joins neighbouring cells, a diagonal one
    // only between two cells that are not forbidden.
    uint32_t seed = 12345;
    auto next = [&](uint32_t n) { return (seed = seed * 1103515245u + 12345u) / 65536u % n; };
    int routes = 0;
    for (int k = 0; k < 400; ++k) {
        CGrid grid(0, 0, 2 + next(5), 2 + next(5), 10, 10);
        for (int32_t& cell : grid.cells) cell = next(10) < 3 ? kCellForbidden : kCellFree;
        const double sx = 5 + 10 * next(grid.hcells), sy = 5 + 10 * next(grid.vcells);
        const double gx = 5 + 10 * next(grid.hcells), gy = 5 + 10 * next(grid.vcells);
        CPath route;
        if (!grid.FindPath(route, sx, sy, gx, gy, true)) continue;
        ++routes;
        for (size_t i = 1; i < route.points.size(); ++i) {
            const int32_t c0 = int32_t(route.points[i - 1].x) / 10, r0 = int32_t(route.points[i - 1].y) / 10;
            const int32_t c1 = int32_t(route.points[i].x) / 10, r1 = int32_t(route.points[i].y) / 10;
            ASSERT_LE(std::abs(c1 - c0), 1);
            ASSERT_LE(std::abs(r1 - r0), 1);
            ASSERT_NE(grid.At(c1, r1), kCellForbidden);
            if (c0 != c1 && r0 != r1) {
                ASSERT_NE(grid.At(c1, r0), kCellForbidden) << "grid " << k;
                ASSERT_NE(grid.At(c0, r1), kCellForbidden) << "grid " << k;
            }
        }
    }
    EXPECT_GT(routes, 100);
}
