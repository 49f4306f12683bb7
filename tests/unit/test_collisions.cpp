// Collision queries and the motions that resolve them: the collision_ functions, places and
// positions, distances, contact, outside, bounce, snap, wrap and random moves, and the
// motion actions built on them.
#include <cmath>
#include <string>
#include <vector>

#include "code/Code_Exec.h"
#include "code/Code_Main.h"
#include "code/Variable_Main.h"
#include "run/Action_Main.h"
#include "run/Function_Interaction.h"
#include "run/Instance_Main.h"
#include "run/Instance_Shape.h"
#include "run/Run_Main.h"
#include "TestSupport.h"

namespace {

// An opaque square sprite with its origin at the top left; `hole` pixels (x, y from the
// top left) are transparent, and so not in the precise mask.
CSprite Square(int size, std::vector<std::pair<int, int>> hole = {}) {
    CSprite s;
    s.images.resize(1);
    s.images[0].SetSize(size, size);
    for (uint32_t& p : s.images[0].pixels) p = 0xFF000000;
    for (auto [x, y] : hole) s.images[0].Pixel(x, y) = 0;
    s.BuildMasks(false, kBoxAutomatic, 0, 0, 0, 0, kShapePrecise, 0);
    return s;
}

enum { kWall, kBall, kRing, kGhost };

// A room 200 x 100 with objects obj_wall (10 x 10, solid), obj_ball (4 x 4), obj_ring
// (10 x 10 with a 2 x 2 hole at 4..5, 4..5; its Destroy event logs "D") and obj_ghost (no
// sprite). Instance ids count from 100001.
struct RCollisionGame : RTestGame {
    RCollisionGame() {
        game.resources.lastInstanceId = 100000;
        game.resources.sprites = {Square(10), Square(4), Square(10, {{4, 4}, {5, 4}, {4, 5}, {5, 5}})};
        game.resources.resourceNames[kSprites] = {"spr_wall", "spr_ball", "spr_ring"};
        game.resources.resourceExists[kSprites] = {true, true, true};
        game.resources.objects.resize(4);
        game.resources.objects[kWall].sprite = 0;
        game.resources.objects[kWall].solid = true;
        game.resources.objects[kBall].sprite = 1;
        game.resources.objects[kRing].sprite = 2;
        game.resources.resourceNames[kObjects] = {"obj_wall", "obj_ball", "obj_ring", "obj_ghost"};
        game.resources.resourceExists[kObjects] = {true, true, true, true};
        CAction log = CAction::CodeAction("global.log += \"D\";");
        EXPECT_TRUE(PrepareAction(game.language, log));
        game.resources.objects[kRing].Event(kEventDestroy, 0).actions = {log};
        game.language.globals.Set(VariableId(game.language, "log"), 0, RValue::Str(""));
        game.resources.rooms.resize(1);
        game.resources.rooms[0].width = 200, game.resources.rooms[0].height = 100;
        game.resources.resourceNames[kRooms] = {"rm"};
        game.resources.resourceExists[kRooms] = {true};
        StartRoom(game.run, 0, false);
    }
    ~RCollisionGame() { FreeAllInstances(game.run); }
    CInstance* Add(int32_t object, double x, double y) { return AddInstance(game.run, object, x, y); }
    std::string Logged() {
        int32_t flat = 0;
        const RValue* v = game.language.globals.Find(VariableId(game.language, "log"), flat);
        return v ? v->str.str() : "?";
    }
};

// A row of motion cases: the instance placed and set moving, a call, where it ends.
struct RMove {
    double x, y, hspeed, vspeed;
    const char* call;
    double endX, endY;
};

// Runs each case on `self` (previous position = start) and checks the position.
void CheckMoves(RCollisionGame& t, CInstance* self, const std::vector<RMove>& cases, bool relative = false) {
    for (const RMove& c : cases) {
        SetPosition(t.game.run, *self, c.x, c.y);
        self->xprevious = c.x, self->yprevious = c.y;
        self->SetHspeed(c.hspeed);
        self->SetVspeed(c.vspeed);
        t.Call(self, c.call, relative);
        EXPECT_EQ(std::vector<double>({self->x, self->y}), std::vector<double>({c.endX, c.endY}))
            << c.call << " from " << c.x << ", " << c.y;
    }
}

}  // namespace

// Wall 100001 covers 50..59 x 50..59; ring 100002 covers 20..29 x 20..29 with its hole at
// 24..25 x 24..25; the ball 100003 (self) covers 0..3 x 0..3; ring 100004 covers 2..11.
TEST(Collisions, Queries) {
    RCollisionGame t;
    t.Add(kWall, 50, 50);
    t.Add(kRing, 20, 20);
    CInstance* ball = t.Add(kBall, 0, 0);
    t.Add(kRing, 2, 2);
    const double diagonal47 = std::hypot(47.0, 47.0);
    const struct {
        const char* call;
        double expected;
    } cases[] = {
        // the hole counts only for precise tests
        {"collision_point(24, 24, obj_ring, true, false)", -4},
        {"collision_point(24, 24, obj_ring, false, false)", 100002},
        {"collision_point(23, 24, all, true, false)", 100002},
        {"collision_point(24, 24, 100002, false, false)", 100002},
        {"collision_point(30, 20, all, false, false)", -4},  // the box ends at 29
        {"collision_point(1, 1, all, true, false)", 100003},
        {"collision_point(1, 1, all, true, true)", -4},      // not me
        {"collision_point(1, 1, self, true, false)", -4},    // self is no candidate designator
        {"collision_point(3, 3, all, true, true)", 100004},  // the next one in list order
        {"collision_rectangle(23, 23, 26, 26, obj_ring, true, false)", 100002},
        {"collision_rectangle(24, 24, 25, 25, obj_ring, true, false)", -4},
        {"collision_rectangle(25, 25, 24, 24, obj_ring, false, false)", 100002},
        {"collision_rectangle(40, 40, 51, 51, obj_wall, true, false)", 100001},
        {"collision_ellipse(40, 40, 51, 51, obj_wall, true, false)", -4},  // the box's corner is outside it
        {"collision_ellipse(40, 40, 70, 70, obj_wall, true, false)", 100001},
        {"collision_circle(24.5, 24.5, 1, obj_ring, true, false)", -4},
        {"collision_circle(24.5, 24.5, 2, obj_ring, true, false)", 100002},
        {"collision_line(0, 40, 100, 60, obj_wall, true, false)", 100001},
        {"collision_line(40, 55, 55, 40, obj_wall, true, false)", -4},  // passes above the wall
        {"collision_line(40, 55, 55, 40, obj_wall, false, false)", 100001},
        {"collision_line(55, 0, 55, 100, all, true, false)", 100001},
        // point tests are precise
        {"instance_position(24, 24, all)", -4},
        {"instance_position(23, 24, obj_ring)", 100002},
        {"position_empty(24, 24)", 1},
        {"position_empty(23, 24)", 0},
        {"position_meeting(55, 55, obj_wall)", 1},
        {"position_meeting(55, 55, obj_ring)", 0},
        // self moved: the ball covers x..x+3
        {"place_meeting(48, 48, obj_wall)", 1},
        {"place_meeting(45, 45, obj_wall)", 0},
        {"instance_place(48, 48, all)", 100001},
        {"instance_place(45, 45, all)", -4},
        {"place_free(48, 48)", 0},
        {"place_free(18, 18)", 1},  // the ring is not solid
        {"place_empty(18, 18)", 0},
        {"place_empty(0, 0)", 0},   // the ring at 2, 2
        {"place_empty(160, 30)", 1},
        // distances between boxes
        {"distance_to_point(10, 0)", 7},
        {"distance_to_point(2, 2)", 0},
        {"distance_to_point(6, 7)", 5},
        {"distance_to_object(obj_wall)", diagonal47},
        {"distance_to_object(obj_ring)", 0},  // overlaps the ring at 2, 2
        {"distance_to_object(obj_ball)", 1000000},  // only self
        {"distance_to_object(obj_ghost)", 1000000},
        {"distance_to_object(100001)", diagonal47},
        // nearest and furthest by position; a tie goes to the one created first
        {"instance_nearest(0, 0, obj_ring)", 100004},
        {"instance_furthest(0, 0, obj_ring)", 100002},
        {"instance_nearest(11, 11, obj_ring)", 100002},
        {"instance_furthest(11, 11, obj_ring)", 100002},
        {"instance_nearest(0, 0, all)", 100003},
        {"instance_nearest(0, 0, obj_ghost)", -4},
    };
    for (const auto& c : cases) {
        const RValue r = t.Call(ball, c.call);
        EXPECT_TRUE(r.IsReal()) << c.call;
        EXPECT_DOUBLE_EQ(r.real, c.expected) << c.call;
    }
    EXPECT_EQ(std::vector<double>({ball->x, ball->y}), std::vector<double>({0, 0}));  // put back
}

TEST(Collisions, PositionDestroyAndChange) {
    RCollisionGame t;
    CInstance* wall = t.Add(kWall, 50, 50);
    CInstance* ring = t.Add(kRing, 20, 20);
    CInstance* ball = t.Add(kBall, 0, 0);
    t.Call(ball, "position_destroy(24, 24)");  // in the hole
    EXPECT_FALSE(ring->marked);
    t.Call(ball, "position_destroy(23, 23)");
    EXPECT_TRUE(ring->marked);
    EXPECT_EQ(t.Logged(), "D");
    EXPECT_DOUBLE_EQ(t.Call(ball, "instance_number(obj_ring)").real, 0);
    const int32_t id = wall->id;
    t.Call(ball, "position_change(51, 51, obj_ring, false)");
    EXPECT_TRUE(wall->marked);
    EXPECT_EQ(t.Logged(), "D");  // not performed
    CInstance* changed = t.game.world.instances.back();
    EXPECT_EQ(changed->id, id);
    EXPECT_EQ(changed->objectIndex, kRing);
    EXPECT_EQ(std::vector<double>({changed->x, changed->y}), std::vector<double>({50, 50}));
    t.Call(ball, "position_change(51, 51, obj_wall, true)");  // the ring's Destroy event runs
    EXPECT_EQ(t.Logged(), "DD");
    EXPECT_EQ(t.game.world.instances.back()->objectIndex, kWall);
}

// The wall covers 50..59 x 50..59, the ring 20..29 x 20..29; the ball is 4 x 4.
TEST(Collisions, ContactAndOutside) {
    RCollisionGame t;
    t.Add(kWall, 50, 50);
    t.Add(kRing, 20, 20);
    CInstance* ball = t.Add(kBall, 0, 0);
    CheckMoves(t, ball,
               {
                   {10, 52, 0, 0, "move_contact_solid(0, 10)", 20, 52},   // at most 10 pixels
                   {40, 52, 0, 0, "move_contact_solid(0, 10)", 46, 52},   // one pixel before the wall
                   {40, 52, 0, 0, "move_contact_solid(0, 0)", 46, 52},    // no limit
                   {40, 52, 0, 0, "move_contact_solid(0, -1)", 46, 52},
                   {40, 52, 0, 0, "move_contact_solid(0, 2.5)", 42, 52},  // rounded to even
                   {52, 40, 0, 0, "move_contact_solid(270, 100)", 52, 46},
                   {48, 52, 0, 0, "move_contact_solid(180, 10)", 48, 52},  // already meets it: stays
                   {10, 22, 0, 0, "move_contact_solid(0, 100)", 110, 22},  // the ring is not solid
                   {10, 22, 0, 0, "move_contact_all(0, 100)", 16, 22},
                   {40, 52, 0, 0, "move_contact(0)", 46, 52},
                   {48, 52, 0, 0, "move_contact(180)", 46, 52},  // meets it: moves out instead
                   {48, 52, 0, 0, "move_outside_solid(90, 100)", 48, 46},
                   {48, 52, 0, 0, "move_outside_solid(90, 3)", 48, 49},
                   {40, 52, 0, 0, "move_outside_solid(90, 3)", 40, 52},  // free: stays
                   {22, 22, 0, 0, "move_outside_solid(0, 0)", 22, 22},
                   {22, 22, 0, 0, "move_outside_all(0, 0)", 30, 22},
               });
}

TEST(Collisions, Bounce) {
    RCollisionGame t;
    t.Add(kWall, 50, 50);
    t.Add(kRing, 20, 20);
    CInstance* floor = t.Add(kWall, 0, 80);  // 0..199 x 80..89
    SetXscale(t.game.run, *floor, 20);
    CInstance* ball = t.Add(kBall, 0, 0);
    const struct {
        double x, y, xprevious, hspeed, vspeed;
        const char* call;
        std::vector<double> end;  // x, hspeed, vspeed
    } cases[] = {
        {46, 52, 46, 4, 0, "move_bounce_solid(false)", {46, -4, 0}},
        {52, 40, 52, 0, 10, "move_bounce_solid(false)", {52, 0, -10}},
        {46, 46, 46, 4, 4, "move_bounce_solid(false)", {46, -4, -4}},  // only the diagonal meets it
        {48, 52, 40, 8, 0, "move_bounce_solid(false)", {40, -8, 0}},   // stuck: back first
        {100, 60, 100, 4, 0, "move_bounce_solid(false)", {100, 4, 0}},
        {16, 22, 16, 4, 0, "move_bounce_solid(false)", {16, 4, 0}},  // the ring is not solid
        {16, 22, 16, 4, 0, "move_bounce_all(false)", {16, -4, 0}},
        {16, 22, 16, 4, 0, "move_bounce(false)", {16, 4, 0}},
    };
    for (const auto& c : cases) {
        SetPosition(t.game.run, *ball, c.x, c.y);
        ball->xprevious = c.xprevious, ball->yprevious = c.y;
        ball->SetHspeed(c.hspeed);
        ball->SetVspeed(c.vspeed);
        t.Call(ball, c.call);
        EXPECT_EQ(std::vector<double>({ball->x, ball->hspeed, ball->vspeed}), c.end) << c.call << " at " << c.x;
    }

    // Precise: the free directions nearest on both sides decide the new direction.
    const struct {
        double x, y, direction;
        const char* call;
        double end;
    } precise[] = {
        {46, 52, 0, "move_bounce_solid(true)", 180},     // free at -90 and 90
        {100, 76, 315, "move_bounce_solid(true)", 40},   // b = 320; free at 180 and 360
        {150, 20, 45, "move_bounce_solid(true)", 45},    // nothing near: unchanged
        {16, 22, 0, "move_bounce_solid(true)", 0},
        {16, 22, 0, "move_bounce_all(true)", 180},
    };
    for (const auto& c : precise) {
        SetPosition(t.game.run, *ball, c.x, c.y);
        ball->xprevious = c.x, ball->yprevious = c.y;
        ball->SetDirection(c.direction);
        ball->SetSpeed(4);
        t.Call(ball, c.call);
        EXPECT_DOUBLE_EQ(ball->direction, c.end) << c.call << " at " << c.x << ", " << c.y;
        EXPECT_DOUBLE_EQ(ball->speed, 4) << c.call;
    }
}

// Room 200 x 100; the ball's sprite is 4 x 4.
TEST(Collisions, WrapSnapAndSettings) {
    RCollisionGame t;
    CInstance* ball = t.Add(kBall, 0, 0);
    CheckMoves(t, ball,
               {
                   {-5, 50, 2, 0, "move_wrap(true, false, 0)", 195, 50},  // the motion plays no part
                   {-5, 50, 0, 0, "move_wrap(true, false, 10)", -5, 50},
                   {-15, 50, 0, 0, "move_wrap(true, false, 10)", 205, 50},
                   {201, 50, 0, 0, "move_wrap(true, false, 0)", 1, 50},
                   {200, 50, 0, 0, "move_wrap(true, false, 0)", 200, 50},
                   {201, 150, 0, 0, "move_wrap(false, true, 0)", 201, 50},
                   {201, -1, 0, 0, "move_wrap(0.4, 0.5, 0)", 201, 99},
                   // the action: only while moving out, by the room plus the sprite's size
                   {-1, 50, -2, 0, "action_wrap(0)", 203, 50},
                   {-1, 50, 2, 0, "action_wrap(0)", -1, 50},
                   {-1, 50, 0, 0, "action_wrap(0)", -1, 50},
                   {200, 50, 2, 0, "action_wrap(0)", -4, 50},
                   {199, 50, 2, 0, "action_wrap(0)", 199, 50},
                   {200, 50, 2, 0, "action_wrap(1)", 200, 50},
                   {50, 100, 0, 3, "action_wrap(2)", 50, -4},
                   {50, -1, 0, -3, "action_wrap(1.4)", 50, 103},
                   {200, 100, 2, 3, "action_wrap(3)", 200, 100},
                   {23, 7.4, 0, 0, "move_snap(16, 0)", 16, 7.4},
                   {25, 35, 0, 0, "move_snap(10, 10)", 20, 40},  // halves to even
                   {25, 35, 0, 0, "action_snap(10, -1)", 20, 35},
               });
    SetXscale(t.game.run, *ball, 2);
    CheckMoves(t, ball, {{-1, 50, -1, 0, "action_wrap(0)", 207, 50}});

    SetPosition(t.game.run, *ball, 16.0005, 3);
    EXPECT_DOUBLE_EQ(t.Call(ball, "place_snapped(8, 0)").real, 1);
    EXPECT_DOUBLE_EQ(t.Call(ball, "place_snapped(8, 2)").real, 0);
    SetPosition(t.game.run, *ball, 16.002, 4);
    EXPECT_DOUBLE_EQ(t.Call(ball, "place_snapped(8, 2)").real, 0);

    const struct {
        const char* call;
        bool relative;
        std::vector<double> motion;  // hspeed, vspeed, direction, speed
    } settings[] = {
        {"move_towards_point(10, 0, 3)", false, {3, 0, 0, 3}},
        {"move_towards_point(0, 10, 2)", false, {0, 2, 270, 2}},
        {"move_towards_point(0, 0, 2)", false, {2, 0, 0, 2}},  // at the point: direction 0
        {"motion_set(90, 5)", false, {0, -5, 90, 5}},
        {"motion_add(0, 5)", false, {5, -5, 45, std::sqrt(50.0)}},
        {"motion_set(180, 1)", false, {-1, 0, 180, 1}},
        // the action: the point from self's position and the speed added, when relative
        {"action_move_point(0, 10, 2)", true, {0, 3, 270, 3}},
        {"action_move_point(0, 10, 2)", false, {0, 2, 270, 2}},
    };
    SetPosition(t.game.run, *ball, 0, 0);
    for (const auto& c : settings) {
        t.Call(ball, c.call, c.relative);
        EXPECT_EQ(std::vector<double>({ball->hspeed, ball->vspeed, ball->direction, ball->speed}), c.motion) << c.call;
    }
}

TEST(Collisions, MoveRandom) {
    RCollisionGame t;
    t.Add(kWall, 50, 50);
    CInstance* ball = t.Add(kBall, 0, 0);
    CInstance* ghost = t.Add(kGhost, 0, 0);
    t.game.random.seed = 12345;
    for (int k = 0; k < 50; ++k) {
        t.Call(ball, k % 2 ? "move_random(10, 20)" : "action_move_random(10, 20)");
        // the box stays in the room: x in [0, 197), y in [0, 97), floored to the snaps
        EXPECT_EQ(std::fmod(ball->x, 10), 0) << ball->x;
        EXPECT_EQ(std::fmod(ball->y, 20), 0) << ball->y;
        EXPECT_TRUE(ball->x >= 0 && ball->x < 197 && ball->y >= 0 && ball->y < 97) << ball->x << ", " << ball->y;
        EXPECT_TRUE(PlaceFree(t.game.run, ball, ball->x, ball->y));
        t.Call(ghost, "move_random(0, 0)");  // no box: the whole room, unsnapped
        EXPECT_TRUE(ghost->x >= 0 && ghost->x < 200 && ghost->y >= 0 && ghost->y < 100);
    }
    // A room full of wall: 100 tries, two draws each, and the ball stays.
    CInstance* big = t.Add(kWall, 0, 0);
    SetXscale(t.game.run, *big, 20);
    SetYscale(t.game.run, *big, 10);
    SetPosition(t.game.run, *ball, 3, 4);
    RRandom expected = t.game.random;
    for (int k = 0; k < 200; ++k) RandomReal(expected);
    t.Call(ball, "move_random(1, 1)");
    EXPECT_EQ(std::vector<double>({ball->x, ball->y}), std::vector<double>({3, 4}));
    EXPECT_EQ(t.game.random.seed, expected.seed);
}

// The question and motion actions on the wall (50..59) and the ring (20..29), relative or not.
TEST(Collisions, Actions) {
    RCollisionGame t;
    t.Add(kWall, 50, 50);
    CInstance* ring = t.Add(kRing, 20, 20);
    CInstance* ball = t.Add(kBall, 10, 22);
    const struct {
        const char* call;
        bool relative;
        double expected;
    } questions[] = {
        {"action_if_empty(17, 22, 0)", false, 1},  // objects 0: solid ones only
        {"action_if_empty(17, 22, 1)", false, 0},
        {"action_if_empty(7, 0, 1)", true, 0},
        {"action_if_empty(7, 0, 0.4)", true, 1},
        {"action_if_collision(17, 22, 0)", false, 0},
        {"action_if_collision(17, 22, 1)", false, 1},
        {"action_if_collision(38, 30, 0)", true, 1},  // the wall at 48, 52
        {"action_if_object(obj_ring, 17, 22)", false, 1},
        {"action_if_object(obj_wall, 17, 22)", false, 0},
        {"action_if_object(obj_wall, 38, 30)", true, 1},
        {"action_if_object(obj_ring, 38, 30)", true, 0},
    };
    for (const auto& q : questions) EXPECT_DOUBLE_EQ(t.Call(ball, q.call, q.relative).real, q.expected) << q.call;
    EXPECT_EQ(std::vector<double>({ball->x, ball->y}), std::vector<double>({10, 22}));

    CheckMoves(t, ball,
               {
                   {10, 22, 0, 0, "action_move_contact(0, 100, 0)", 110, 22},
                   {10, 22, 0, 0, "action_move_contact(0, 100, 1)", 16, 22},
                   {40, 52, 0, 0, "action_move_contact(0, -1, 0.4)", 46, 52},
                   {16, 22, 4, 0, "action_bounce(0, 0)", 16, 22},
                   {13, 46, 0, 0, "action_snap(8, 8)", 16, 48},
               });
    const struct {
        double hspeed;
        const char* call;
        double end;
    } bounces[] = {
        {4, "action_bounce(0, 0)", 4},   // against solid ones only
        {4, "action_bounce(0, 2)", 4},
        {4, "action_bounce(0, 1)", -4},  // exactly 1: against all
        {4, "action_bounce(1, 1)", -4},  // precise: direction 0 becomes 180
    };
    for (const auto& b : bounces) {
        SetPosition(t.game.run, *ball, 16, 22);
        ball->SetVspeed(0);
        ball->SetHspeed(b.hspeed);
        t.Call(ball, b.call);
        EXPECT_DOUBLE_EQ(ball->hspeed, b.end) << b.call;
    }

    SetPosition(t.game.run, *ball, 3, 3);
    t.Call(ball, "action_kill_position(21, 21)", true);  // in the hole
    EXPECT_FALSE(ring->marked);
    t.Call(ball, "action_kill_position(20, 20)", true);
    EXPECT_TRUE(ring->marked);
    EXPECT_EQ(t.Logged(), "D");
}
