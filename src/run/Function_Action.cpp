#include "run/Function_Action.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string>
#include <string_view>
#include <type_traits>

#include "code/Code_Error.h"
#include "code/Code_Exec.h"
#include "code/Code_Function.h"
#include "code/Code_Operator.h"
#include "code/Instance_Class.h"
#include "graphics/Graphics_Device.h"
#include "graphics/Graphics_Draw.h"
#include "graphics/Graphics_Text.h"
#include "graphics/Graphics_Texture.h"
#include "graphics/Graphics_Window.h"
#include "resources/Resource_List.h"
#include "run/Event_Main.h"
#include "run/Function_Interaction.h"
#include "run/Instance_Main.h"
#include "run/Instance_Shape.h"
#include "run/Motion_Potential.h"
#include "run/Room_Draw.h"
#include "run/Run_Context.h"
#include "run/Run_Main.h"
#include "run/Run_Save.h"

namespace {

// Most actions work on self; without one they do nothing.
using TSelfAction = void (*)(RRun& g, CInstance& self, const RValue* a);
template <TSelfAction F>
void F_OnSelf(RRun& g, CInstance* self, CInstance*, int32_t, RValue&, RValue* a) {
    if (self) F(g, *self, a);
}

// Questions answer 1 or 0.
using TQuestion = bool (*)(RRun& g, CInstance* self, const RValue* a);
template <TQuestion F>
void F_Ask(RRun& g, CInstance* self, CInstance*, int32_t, RValue& r, RValue* a) {
    r.SetReal(F(g, self, a) ? 1 : 0);
}

// The action's value, added to the current one when the action is relative.
double Rel(const RRun& g, double current, double value) { return g.language.argumentRelative ? current + value : value; }

struct RPoint {
    double x, y;
};
// The position in xy[0], xy[1], relative to self's when the action is relative.
RPoint At(const RRun& g, const CInstance* self, const RValue* xy) {
    const bool rel = g.language.argumentRelative && self;
    return {xy[0].real + (rel ? self->x : 0), xy[1].real + (rel ? self->y : 0)};
}

// The comparing questions: operation 1 less than, 2 greater than, anything else equal,
// with the language's tolerance on the difference.
bool Compares(double operation, long double difference) {
    const int32_t op = RoundToInt(operation);
    return CompareDifference(op == 1 ? kTokLess : op == 2 ? kTokGreater : kTokEqual, difference);
}
bool ComparesReals(double l, double r, double operation) {
    return Compares(operation, static_cast<long double>(l) - static_cast<long double>(r));
}

// --- motion ----------------------------------------------------------------------------

// A real of self set to the argument (added when relative), through the setter that keeps
// related fields consistent where there is one.
template <double CInstance::*F, auto Set = nullptr>
void SetField(RRun& g, CInstance& i, const RValue* a) {
    const double v = Rel(g, i.*F, a[0].real);
    if constexpr (std::is_same_v<decltype(Set), std::nullptr_t>) i.*F = v;
    else (i.*Set)(v);
}

// Directions as a 9-character string of "0" and "1", laid out as a numeric keypad; one of
// the marked ones is chosen at random, the middle one stopping.
void Move(RRun& g, CInstance& i, const RValue* a) {
    if (!a[0].IsString() || a[0].str.size() != 9) return RuntimeError(g.language, "Wrong argument to action_move().", false);
    const std::string_view marks = a[0].str.view();
    if (marks.find('1') == std::string_view::npos) return;
    i.SetSpeed(Rel(g, i.speed, a[1].real));
    uint32_t p;
    do p = RandomBelow(g.random, 9);
    while (marks[p] != '1');
    static constexpr double kDirection[9] = {225, 270, 315, 180, 0, 0, 135, 90, 45};
    i.SetDirection(kDirection[p]);
    if (p == 4) i.SetSpeed(0);
}

void SetMotion(RRun& g, CInstance& i, const RValue* a) {
    if (g.language.argumentRelative) return i.MotionAdd(a[1].real, a[0].real);
    i.SetDirection(a[0].real);
    i.SetSpeed(a[1].real);
}

void SetGravity(RRun& g, CInstance& i, const RValue* a) {
    i.gravityDirection = Rel(g, i.gravityDirection, a[0].real);
    i.gravity = Rel(g, i.gravity, a[1].real);
}

void MoveTo(RRun& g, CInstance& i, const RValue* a) {
    const RPoint p = At(g, &i, a);
    SetPosition(g, i, p.x, p.y);
}
void MoveStart(RRun& g, CInstance& i, const RValue*) { SetPosition(g, i, i.xstart, i.ystart); }
void ReverseX(RRun&, CInstance& i, const RValue*) { i.SetHspeed(-i.hspeed); }
void ReverseY(RRun&, CInstance& i, const RValue*) { i.SetVspeed(-i.vspeed); }

// Towards (x, y) at the speed given; relative, the point is taken from self's position
// and the speed added to the current one.
void MovePoint(RRun& g, CInstance& i, const RValue* a) {
    const RPoint p = At(g, &i, a);
    MoveTowardsPoint(i, p.x, p.y, Rel(g, i.speed, a[2].real));
}
void MoveRandomAction(RRun& g, CInstance& i, const RValue* a) { MoveRandom(g, i, a[0].real, a[1].real); }
void Snap(RRun& g, CInstance& i, const RValue* a) { MoveSnap(g, i, a[0].real, a[1].real); }

// Wraps only an instance moving out of the room, by the room's size plus the sprite's
// (scaled) size: 0 horizontally, 1 vertically, 2 both.
void Wrap(RRun& g, CInstance& i, const RValue* a) {
    const int32_t which = RoundToInt(a[0].real);
    const CRoom* room = CurrentRoom(g.world);
    const CSprite* s = InstanceSprite(g, i);
    const double w = room ? room->width : 0, h = room ? room->height : 0;
    const double mw = s ? s->Width() * i.imageXscale : 0, mh = s ? s->Height() * i.imageYscale : 0;
    auto wrap = [](double v, double speed, double size, double margin) {
        if (speed < 0 && v < 0) return v + size + margin;
        if (speed > 0 && v >= size) return v - size - margin;
        return v;
    };
    const bool hor = which == 0 || which == 2, vert = which == 1 || which == 2;
    SetPosition(g, i, hor ? wrap(i.x, i.hspeed, w, mw) : i.x, vert ? wrap(i.y, i.vspeed, h, mh) : i.y);
}

// Direction, maximum distance, and against all instances (else solid ones only).
void MoveContactAction(RRun& g, CInstance& i, const RValue* a) {
    MoveContact(g, i, Rel(g, i.direction, a[0].real), a[1].real, IsTrue(a[2].real));
}
// Precise, and against all instances when exactly 1 (else solid ones only).
void Bounce(RRun& g, CInstance& i, const RValue* a) { MoveBounce(g, i, IsTrue(a[0].real), a[1].real == 1); }

// --- instances -------------------------------------------------------------------------

void F_action_create_object(RRun& g, CInstance* self, CInstance*, int32_t, RValue&, RValue* a) {
    const RPoint p = At(g, self, a + 1);
    CreateInstance(g, RoundToInt(a[0].real), p.x, p.y);
}

// The new instance moves already in its Create event.
void F_action_create_object_motion(RRun& g, CInstance* self, CInstance*, int32_t, RValue&, RValue* a) {
    const int32_t object = RoundToInt(a[0].real);
    if (!g.resources.ObjectList().Get(object))
        return RuntimeError(g.language, "Creating instance for non-existing object: " + std::to_string(object), false);
    const RPoint p = At(g, self, a + 1);
    CInstance* inst = AddInstance(g, object, p.x, p.y);
    inst->SetDirection(a[4].real);
    inst->SetSpeed(a[3].real);
    PerformEvent(g, inst, inst, kEventCreate, 0);
}

// One of the existing objects among the four; nothing when none exists.
void F_action_create_object_random(RRun& g, CInstance* self, CInstance*, int32_t, RValue&, RValue* a) {
    int32_t existing[4];
    int32_t n = 0;
    for (int k = 0; k < 4; ++k)
        if (g.resources.ObjectList().Get(RoundToInt(a[k].real))) existing[n++] = RoundToInt(a[k].real);
    if (n == 0) return;
    const RPoint p = At(g, self, a + 4);
    CreateInstance(g, existing[RandomBelow(g.random, n)], p.x, p.y);
}

// Paths and motion planning.
void PathStart(RRun& g, CInstance& i, const RValue* a) {
    StartPath(g, i, RoundToInt(a[0].real), a[1].real, RoundToInt(a[2].real), a[3].real >= 0.5);
}
void PathEnd(RRun&, CInstance& i, const RValue*) { EndPath(i); }
void PathPosition(RRun& g, CInstance& i, const RValue* a) { SetPathPosition(i, Rel(g, i.pathPosition, a[0].real)); }
void PathSpeed(RRun& g, CInstance& i, const RValue* a) { i.pathSpeed = Rel(g, i.pathSpeed, a[0].real); }
template <bool Potential>
void PlannedStep(RRun& g, CInstance& i, const RValue* a) {
    const RPoint p = At(g, &i, a);
    const RFreeRule rule = a[3].real >= 0.5 ? RFreeRule::All() : RFreeRule::Solid();
    if constexpr (Potential) PotentialStep(g, i, p.x, p.y, a[2].real, rule);
    else LinearStep(g, i, p.x, p.y, a[2].real, rule);
}

void F_action_kill_object(RRun& g, CInstance* self, CInstance*, int32_t, RValue&, RValue*) { DestroyInstance(g, self); }
void F_action_change_object(RRun& g, CInstance* self, CInstance*, int32_t, RValue&, RValue* a) {
    ChangeInstance(g, self, RoundToInt(a[0].real), IsTrue(a[1].real));
}
void F_action_kill_position(RRun& g, CInstance* self, CInstance*, int32_t, RValue&, RValue* a) {
    const RPoint p = At(g, self, a);
    PositionDestroy(g, p.x, p.y);
}

// --- rooms and the game (the transition argument becomes the transition kind) ---------

void F_action_another_room(RRun& g, CInstance*, CInstance*, int32_t, RValue&, RValue* a) {
    g.world.transitionKind = RoundToInt(a[1].real);
    GotoRoom(g, RoundToInt(a[0].real));
}
void F_action_current_room(RRun& g, CInstance*, CInstance*, int32_t, RValue&, RValue* a) {
    g.world.transitionKind = RoundToInt(a[0].real);
    GotoRoom(g, g.world.room);
}
void F_action_previous_room(RRun& g, CInstance*, CInstance*, int32_t, RValue&, RValue* a) {
    g.world.transitionKind = RoundToInt(a[0].real);
    GotoPreviousRoom(g);
}
void F_action_next_room(RRun& g, CInstance*, CInstance*, int32_t, RValue&, RValue* a) {
    g.world.transitionKind = RoundToInt(a[0].real);
    GotoNextRoom(g);
}
void F_action_save_game(RRun& g, CInstance*, CInstance*, int32_t, RValue&, RValue* a) {
    SaveGame(g, std::string(a[0].str.str()));
}
void F_action_load_game(RRun& g, CInstance*, CInstance*, int32_t, RValue&, RValue* a) {
    RequestLoad(g, std::string(a[0].str.str()));
}
void F_action_end_game(RRun& g, CInstance*, CInstance*, int32_t, RValue&, RValue*) { g.world.roomChangeRequest = kRequestEnd; }
void F_action_restart_game(RRun& g, CInstance*, CInstance*, int32_t, RValue&, RValue*) { g.world.roomChangeRequest = kRequestRestart; }

// --- sprite ----------------------------------------------------------------------------

// Sprite and sub-image, the sub-image as image_single takes it: below 0 animates, else
// shows that image still.
void SetSprite(RRun& g, CInstance& i, const RValue* a) {
    SetInstanceSprite(g, &i, RoundToInt(a[0].real));
    if (a[1].real < 0) {
        i.imageSpeed = 1;
    } else {
        i.imageIndex = a[1].real;
        i.imageSpeed = 0;
    }
}

// Sprite, sub-image (below 0 keeps the current one) and animation speed.
void SpriteSet(RRun& g, CInstance& i, const RValue* a) {
    SetInstanceSprite(g, &i, RoundToInt(a[0].real));
    if (const int32_t image = RoundToInt(a[1].real); image >= 0) i.imageIndex = image;
    i.imageSpeed = a[2].real;
}

// Scales and angle; mirror 1 flips horizontally, 2 vertically, 3 both.
void SpriteTransform(RRun& g, CInstance& i, const RValue* a) {
    const int32_t mirror = RoundToInt(a[3].real);
    const bool h = mirror == 1 || mirror == 3, v = mirror == 2 || mirror == 3;
    SetXscale(g, i, h ? -a[0].real : a[0].real);
    SetYscale(g, i, v ? -a[1].real : a[1].real);
    SetAngle(g, i, a[2].real);
}

void SpriteColor(RRun&, CInstance& i, const RValue* a) {
    i.imageBlend = RoundToInt(a[0].real);
    i.imageAlpha = a[1].real;
}

// --- alarms, time lines, waiting -------------------------------------------------------

// Relative adds to a set alarm only; an unset one takes the value.
void SetAlarm(RRun& g, CInstance& i, const RValue* a) {
    const int64_t k = RoundToInt64(a[1].real);
    const int32_t current = i.GetAlarm(k);
    i.SetAlarm(k, RoundToInt(g.language.argumentRelative && current >= 0 ? current + a[0].real : a[0].real));
}

// Time line and position; the time line runs from then on.
void SetTimeline(RRun&, CInstance& i, const RValue* a) {
    i.timelineIndex = RoundToInt(a[0].real);
    i.timelinePosition = a[1].real;
    i.timelineRunning = true;
}
// Time line, position, start (0 starts it at once, 1 leaves it stopped) and loop (1 loops).
void TimelineSet(RRun& g, CInstance& i, const RValue* a) {
    SetTimeline(g, i, a);
    i.timelineRunning = !IsTrue(a[2].real);
    i.timelineLoop = IsTrue(a[3].real);
}
void TimelineStart(RRun&, CInstance& i, const RValue*) { i.timelineRunning = true; }
void TimelinePause(RRun&, CInstance& i, const RValue*) { i.timelineRunning = false; }
void TimelineStop(RRun&, CInstance& i, const RValue*) {
    i.timelineRunning = false;
    i.timelinePosition = 0;
}

void F_action_sleep(RRun& g, CInstance*, CInstance*, int32_t, RValue&, RValue* a) {
    if (IsTrue(a[1].real)) {
        DrawRoom(g);
        EndSceneAndPresent(g.graphics);
        BeginScene(g.graphics);
    }
    SleepShowingWindow(RoundToInt64(a[0].real));
}

// --- scripts, score, lives and health --------------------------------------------------

void F_action_execute_script(RRun& g, CInstance* self, CInstance* other, int32_t, RValue& r, RValue* a) {
    const int32_t script = RoundToInt(a[0].real);
    if (!ResourceExists(g.resources, kScripts, script) || script >= static_cast<int32_t>(g.resources.scripts.size()))
        return RuntimeError(g.language, "Trying to execute non-existing script.", false);
    if (!CallScript(g.language, script, self, other, r, a + 1, 5)) {
        RuntimeError(g.language, g.language.recordedMessage, false);
        ClearRecordedError(g.language);
    }
}

void F_action_set_score(RRun& g, CInstance*, CInstance*, int32_t, RValue&, RValue* a) {
    g.world.score = RoundToInt(Rel(g, g.world.score, a[0].real));
}
void F_action_set_life(RRun& g, CInstance*, CInstance*, int32_t, RValue&, RValue* a) {
    SetLives(g, RoundToInt(Rel(g, g.world.lives, a[0].real)));
}
void F_action_set_health(RRun& g, CInstance*, CInstance*, int32_t, RValue&, RValue* a) {
    SetHealth(g, Rel(g, g.world.health, a[0].real));
}

// --- questions -------------------------------------------------------------------------

double Score(const RRun& g) { return g.world.score; }
double Lives(const RRun& g) { return g.world.lives; }
double Health(const RRun& g) { return g.world.health; }
template <double (*Current)(const RRun&)>
bool IfGameValue(RRun& g, CInstance*, const RValue* a) {
    return ComparesReals(Current(g), a[0].real, a[1].real);
}

bool If(RRun&, CInstance*, const RValue* a) { return a[0].IsReal() && IsTrue(a[0].real); }

bool IfNumber(RRun& g, CInstance*, const RValue* a) {
    return ComparesReals(CountInstances(g, RoundToInt(a[0].real)), a[1].real, a[2].real);
}

// One chance in `sides`.
bool IfDice(RRun& g, CInstance*, const RValue* a) {
    const double sides = a[0].real;
    if (!(sides > 1)) return true;
    return RandomBelow(g.random, RoundToInt(std::min(1000 * sides, 2147483647.0))) <= 1000;
}

// Buttons 1 left, 2 right, 3 middle: down or released this step; anything else: none held.
bool IfMouse(RRun& g, CInstance*, const RValue* a) {
    const RInputState& in = g.world.input;
    const int32_t b = RoundToInt(a[0].real);
    if (b >= 1 && b <= 3) return in.mouseDown[b] || in.mouseReleased[b];
    return !in.mouseDown[1] && !in.mouseDown[2] && !in.mouseDown[3];
}

bool IfAligned(RRun&, CInstance* self, const RValue* a) { return self && PlaceSnapped(*self, a[0].real, a[1].real); }

// Whether self at (x, y) meets nothing: objects 0 asks about solid instances only, anything
// else about all of them.
bool IfEmpty(RRun& g, CInstance* self, const RValue* a) {
    const RPoint p = At(g, self, a);
    return RoundToInt(a[2].real) == 0 ? PlaceFree(g, self, p.x, p.y) : PlaceEmpty(g, self, p.x, p.y);
}
bool IfCollision(RRun& g, CInstance* self, const RValue* a) { return !IfEmpty(g, self, a); }

// Whether self at (x, y) meets an instance of the object.
bool IfObject(RRun& g, CInstance* self, const RValue* a) {
    const RPoint p = At(g, self, a + 1);
    return InstancePlace(g, self, p.x, p.y, RoundToInt(a[0].real)) != nullptr;
}

bool IfVariable(RRun& g, CInstance*, const RValue* a) {
    if (a[0].kind != a[1].kind) {
        RuntimeError(g.language, "Cannot compare arguments.", false);
        return false;
    }
    if (a[0].IsReal()) return ComparesReals(a[0].real, a[1].real, a[2].real);
    const int c = a[0].str.view().compare(a[1].str.view());
    return Compares(a[2].real, c < 0 ? -1 : c > 0 ? 1 : 0);
}

bool IfPreviousRoom(RRun& g, CInstance*, const RValue*) { return RoomPrevious(g.resources.roomOrder, g.world.room) >= 0; }
bool IfNextRoom(RRun& g, CInstance*, const RValue*) { return RoomNext(g.resources.roomOrder, g.world.room) >= 0; }

// --- drawing ---------------------------------------------------------------------------

// Calls the built-in function of that name, so that the action does just what it does,
// errors included.
template <size_t N>
void CallBuiltin(RRun& g, CInstance* self, CInstance* other, std::string_view name, const RValue (&args)[N]) {
    const int32_t id = g.language.functions.Find(name);
    if (id < 0) return;
    RValue a[kMaxArguments];
    std::copy(std::begin(args), std::end(args), a);
    RValue r;
    g.language.functions.Call(id, self, other, static_cast<int32_t>(N), r, a);
}

// Sprite, x, y, subimage (below 0 the caller's current one).
void F_action_draw_sprite(RRun& g, CInstance* self, CInstance* other, int32_t, RValue&, RValue* a) {
    const RPoint p = At(g, self, a + 1);
    CallBuiltin(g, self, other, "draw_sprite", {a[0], a[3], p.x, p.y});
}
// Background, x, y, tiled.
void F_action_draw_background(RRun& g, CInstance* self, CInstance* other, int32_t, RValue&, RValue* a) {
    const RPoint p = At(g, self, a + 1);
    CallBuiltin(g, self, other, a[3].real > 0.5 ? "draw_background_tiled" : "draw_background", {a[0], p.x, p.y});
}

// The shapes take two corners, both relative when the action is; the fifth argument of
// the rectangle and the ellipse is a menu: 0 filled, 1 outline.
void F_action_draw_rectangle(RRun& g, CInstance* self, CInstance*, int32_t, RValue&, RValue* a) {
    const RPoint p1 = At(g, self, a), p2 = At(g, self, a + 2);
    const uint32_t c = CurrentColor(g.graphics), colors[4] = {c, c, c, c};
    DrawRectangle(g.graphics, p1.x, p1.y, p2.x, p2.y, colors, a[4].real > 0.5);
}
// A filled rectangle from the first colour to the second: left to right, or top to bottom.
template <bool Vertical>
void F_DrawGradient(RRun& g, CInstance* self, CInstance*, int32_t, RValue&, RValue* a) {
    const RPoint p1 = At(g, self, a), p2 = At(g, self, a + 2);
    const uint32_t c1 = ColorWithAlpha(g.graphics, RoundToInt64(a[4].real)), c2 = ColorWithAlpha(g.graphics, RoundToInt64(a[5].real));
    const uint32_t colors[4] = {c1, Vertical ? c1 : c2, c2, Vertical ? c2 : c1};
    DrawRectangle(g.graphics, p1.x, p1.y, p2.x, p2.y, colors, false);
}
void F_action_draw_ellipse(RRun& g, CInstance* self, CInstance*, int32_t, RValue&, RValue* a) {
    const RPoint p1 = At(g, self, a), p2 = At(g, self, a + 2);
    DrawEllipse(g.graphics, p1.x, p1.y, p2.x, p2.y, CurrentColor(g.graphics), CurrentColor(g.graphics), a[4].real > 0.5);
}
// Filled, the first colour in the centre and the second at the edge.
void F_action_draw_ellipse_gradient(RRun& g, CInstance* self, CInstance*, int32_t, RValue&, RValue* a) {
    const RPoint p1 = At(g, self, a), p2 = At(g, self, a + 2);
    DrawEllipse(g.graphics, p1.x, p1.y, p2.x, p2.y, ColorWithAlpha(g.graphics, RoundToInt64(a[4].real)),
                ColorWithAlpha(g.graphics, RoundToInt64(a[5].real)), false);
}
void F_action_draw_line(RRun& g, CInstance* self, CInstance*, int32_t, RValue&, RValue* a) {
    const RPoint p1 = At(g, self, a), p2 = At(g, self, a + 2);
    DrawLineColor(g.graphics, p1.x, p1.y, p2.x, p2.y, CurrentColor(g.graphics), CurrentColor(g.graphics));
}
// Two corners and the size of the head.
void F_action_draw_arrow(RRun& g, CInstance* self, CInstance*, int32_t, RValue&, RValue* a) {
    const RPoint p1 = At(g, self, a), p2 = At(g, self, a + 2);
    DrawArrow(g.graphics, p1.x, p1.y, p2.x, p2.y, a[4].real, CurrentColor(g.graphics));
}

void F_action_color(RRun& g, CInstance*, CInstance*, int32_t, RValue&, RValue* a) {
    g.graphics.draw.color = static_cast<int32_t>(RoundToInt64(a[0].real));
}

// 0 switches, 1 windowed, 2 full screen; anything else leaves the window as it is.
void F_action_fullscreen(RRun& g, CInstance*, CInstance*, int32_t, RValue&, RValue* a) {
    switch (RoundToInt(a[0].real)) {
        case 0: SetWindowFullScreen(g.graphics, !g.graphics.win.fullScreen); break;
        case 1: SetWindowFullScreen(g.graphics, false); break;
        case 2: SetWindowFullScreen(g.graphics, true); break;
        default: break;
    }
}

void F_action_snapshot(RRun& g, CInstance* self, CInstance* other, int32_t, RValue&, RValue* a) {
    CallBuiltin(g, self, other, "screen_save", {a[0]});
}

// x, y, sprite: the sprite's first image once per life, side by side to the right; a
// missing sprite draws nothing, silently.
void F_action_draw_life_images(RRun& g, CInstance* self, CInstance*, int32_t, RValue&, RValue* a) {
    const RPoint p = At(g, self, a);
    const int32_t sprite = RoundToInt(a[2].real);
    const CSprite* s = GetResource<kSprites>(g.resources, sprite);
    if (!s) return;
    for (int32_t i = 0; i < g.world.lives; ++i)
        DrawSpriteImage(g.graphics, g.resources, sprite, 0, p.x + static_cast<double>(i) * s->Width(), p.y, 1, 1, 0, 16777215, 1);
}

// The colours of the colour menus, in menu order.
constexpr int32_t kMenuColors[16] = {
    0,        8421504,  12632256, 16777215,  // black, gray, silver, white
    128,      32768,    8388608,  8388736,   // maroon, green, navy, purple
    32896,    8421376,  255,      65280,     // olive, teal, red, lime
    16711680, 16711935, 65535,    16776960,  // blue, fuchsia, yellow, aqua
};

// The game's health as a bar filling from the left, with a border. The back menu: 0 none,
// 1 to 16 a menu colour. The bar menu: 0 green (full) to red (empty), 1 white to black,
// 2 to 17 a menu colour throughout; other values take the first entry of each menu.
void F_action_draw_health(RRun& g, CInstance* self, CInstance*, int32_t, RValue&, RValue* a) {
    const RPoint p1 = At(g, self, a), p2 = At(g, self, a + 2);
    const int32_t back = RoundToInt(a[4].real), bar = RoundToInt(a[5].real);
    const bool showBack = back >= 1 && back <= 16;
    int64_t empty = 255, full = 32768;
    if (bar == 1) empty = 0, full = 16777215;
    else if (bar >= 2 && bar <= 17) empty = full = kMenuColors[bar - 2];
    DrawHealthbar(g.graphics, p1.x, p1.y, p2.x, p2.y, g.world.health, showBack ? kMenuColors[back - 1] : 0, empty, full, 0, showBack,
                  true);
}

// Text or value, x, y: in the current font, colour and alignment; whole numbers without
// decimals, other reals with two.
void F_DrawTextAction(RRun& g, CInstance* self, CInstance*, int32_t, RValue&, RValue* a) {
    const RPoint p = At(g, self, a + 1);
    DrawTextPlain(g.graphics, g.resources, p.x, p.y, TextOfValue(a[0]));
}
// Text, x, y, xscale, yscale, angle.
void F_action_draw_text_transformed(RRun& g, CInstance* self, CInstance*, int32_t, RValue&, RValue* a) {
    const RPoint p = At(g, self, a + 1);
    const RDrawState& d = g.graphics.draw;
    const int32_t colors[4] = {d.color, d.color, d.color, d.color};
    DrawTextTransformed(g.graphics, g.resources, p.x, p.y, TextOfValue(a[0]), -1, -1, a[3].real, a[4].real, a[5].real, colors, d.alpha);
}
// x, y, caption: the caption followed by the score or the lives.
template <int32_t RWorld::*Value>
void F_DrawGameValue(RRun& g, CInstance* self, CInstance*, int32_t, RValue&, RValue* a) {
    const RPoint p = At(g, self, a);
    DrawTextPlain(g.graphics, g.resources, p.x, p.y, TextOfValue(a[2]) + TextOfValue(RValue(static_cast<double>(g.world.*Value))));
}
// Font, alignment: as draw_set_font and draw_set_halign.
void F_action_font(RRun& g, CInstance* self, CInstance* other, int32_t, RValue&, RValue* a) {
    CallBuiltin(g, self, other, "draw_set_font", {a[0]});
    CallBuiltin(g, self, other, "draw_set_halign", {a[1]});
}

// --- resources, caption and cursor ------------------------------------------------------

// Sprite, file name, image count: the file's pixels as they are, the origin kept.
void F_action_replace_sprite(RRun& g, CInstance* self, CInstance* other, int32_t, RValue&, RValue* a) {
    const CSprite* s = GetResource<kSprites>(g.resources, RoundToInt64(a[0].real));
    const double xo = s ? s->xOrigin : 0, yo = s ? s->yOrigin : 0;
    CallBuiltin(g, self, other, "sprite_replace", {a[0], a[1], a[2], RValue(0.0), RValue(0.0), RValue(xo), RValue(yo)});
}
// Background, file name.
void F_action_replace_background(RRun& g, CInstance* self, CInstance* other, int32_t, RValue&, RValue* a) {
    CallBuiltin(g, self, other, "background_replace", {a[0], a[1], RValue(0.0), RValue(0.0)});
}

// Show score, its caption, show lives, its caption, show health, its caption; each shown
// when its rounded value is above 0, as the show_ variables take it.
void F_action_set_caption(RRun& g, CInstance*, CInstance*, int32_t, RValue&, RValue* a) {
    RGraphics& gr = g.graphics;
    gr.showScore = RoundToInt64(a[0].real) > 0, gr.showScoreAssigned = true;
    gr.captionScore = TextOfValue(a[1]);
    gr.showLives = RoundToInt64(a[2].real) > 0;
    gr.captionLives = TextOfValue(a[3]);
    gr.showHealth = RoundToInt64(a[4].real) > 0;
    gr.captionHealth = TextOfValue(a[5]);
}

// Sprite, show: the cursor sprite, and the window's cursor shown (1) or not (0).
void F_action_set_cursor(RRun& g, CInstance*, CInstance*, int32_t, RValue&, RValue* a) {
    g.world.cursorSprite = RoundToInt(a[0].real);
    SetWindowCursor(g.graphics, RoundToInt64(a[1].real) > 0 ? 0 : -1);
}

// The obsolete actions.
void F_Nothing(RRun&, CInstance*, CInstance*, int32_t, RValue&, RValue*) {}


const RFunctionDefinition<RRun> kActions[] = {
    {"action_path_old", Fn<F_Nothing>, 3},
    {"action_draw_font", Fn<F_Nothing>, 1},
    {"action_draw_font_old", Fn<F_Nothing>, 6},
    {"action_fill_color", Fn<F_Nothing>, 1},
    {"action_line_color", Fn<F_Nothing>, 1},
    {"action_highscore", Fn<F_Nothing>, 0},
    {"action_move", Fn<F_OnSelf<Move>>, 2},
    {"action_set_motion", Fn<F_OnSelf<SetMotion>>, 2},
    {"action_set_hspeed", Fn<F_OnSelf<SetField<&CInstance::hspeed, &CInstance::SetHspeed>>>, 1},
    {"action_set_vspeed", Fn<F_OnSelf<SetField<&CInstance::vspeed, &CInstance::SetVspeed>>>, 1},
    {"action_set_gravity", Fn<F_OnSelf<SetGravity>>, 2},
    {"action_set_friction", Fn<F_OnSelf<SetField<&CInstance::friction>>>, 1},
    {"action_move_to", Fn<F_OnSelf<MoveTo>>, 2},
    {"action_move_start", Fn<F_OnSelf<MoveStart>>, 0},
    {"action_move_point", Fn<F_OnSelf<MovePoint>>, 3},
    {"action_move_random", Fn<F_OnSelf<MoveRandomAction>>, 2},
    {"action_snap", Fn<F_OnSelf<Snap>>, 2},
    {"action_wrap", Fn<F_OnSelf<Wrap>>, 1},
    {"action_move_contact", Fn<F_OnSelf<MoveContactAction>>, 3},
    {"action_bounce", Fn<F_OnSelf<Bounce>>, 2},
    {"action_path", Fn<F_OnSelf<PathStart>>, 4},
    {"action_path_end", Fn<F_OnSelf<PathEnd>>, 0},
    {"action_path_position", Fn<F_OnSelf<PathPosition>>, 1},
    {"action_path_speed", Fn<F_OnSelf<PathSpeed>>, 1},
    {"action_linear_step", Fn<F_OnSelf<PlannedStep<false>>>, 4},
    {"action_potential_step", Fn<F_OnSelf<PlannedStep<true>>>, 4},
    {"action_reverse_xdir", Fn<F_OnSelf<ReverseX>>, 0},
    {"action_reverse_ydir", Fn<F_OnSelf<ReverseY>>, 0},
    {"action_kill_object", Fn<F_action_kill_object>, 0},
    {"action_create_object", Fn<F_action_create_object>, 3},
    {"action_create_object_motion", Fn<F_action_create_object_motion>, 5},
    {"action_create_object_random", Fn<F_action_create_object_random>, 6},
    {"action_change_object", Fn<F_action_change_object>, 2},
    {"action_kill_position", Fn<F_action_kill_position>, 2},
    {"action_set_sprite", Fn<F_OnSelf<SetSprite>>, 2},
    {"action_sprite_set", Fn<F_OnSelf<SpriteSet>>, 3},
    {"action_sprite_transform", Fn<F_OnSelf<SpriteTransform>>, 4},
    {"action_sprite_color", Fn<F_OnSelf<SpriteColor>>, 2},
    {"action_another_room", Fn<F_action_another_room>, 2},
    {"action_current_room", Fn<F_action_current_room>, 1},
    {"action_previous_room", Fn<F_action_previous_room>, 1},
    {"action_next_room", Fn<F_action_next_room>, 1},
    {"action_if_previous_room", Fn<F_Ask<IfPreviousRoom>>, 0},
    {"action_if_next_room", Fn<F_Ask<IfNextRoom>>, 0},
    {"action_set_alarm", Fn<F_OnSelf<SetAlarm>>, 2},
    {"action_sleep", Fn<F_action_sleep>, 2},
    {"action_set_timeline", Fn<F_OnSelf<SetTimeline>>, 2},
    {"action_timeline_set", Fn<F_OnSelf<TimelineSet>>, 4},
    {"action_timeline_start", Fn<F_OnSelf<TimelineStart>>, 0},
    {"action_timeline_pause", Fn<F_OnSelf<TimelinePause>>, 0},
    {"action_timeline_stop", Fn<F_OnSelf<TimelineStop>>, 0},
    {"action_set_timeline_position", Fn<F_OnSelf<SetField<&CInstance::timelinePosition>>>, 1},
    {"action_set_timeline_speed", Fn<F_OnSelf<SetField<&CInstance::timelineSpeed>>>, 1},
    {"action_end_game", Fn<F_action_end_game>, 0},
    {"action_save_game", Fn<F_action_save_game>, 1},
    {"action_load_game", Fn<F_action_load_game>, 1},
    {"action_restart_game", Fn<F_action_restart_game>, 0},
    {"action_if", Fn<F_Ask<If>>, 1},
    {"action_if_empty", Fn<F_Ask<IfEmpty>>, 3},
    {"action_if_collision", Fn<F_Ask<IfCollision>>, 3},
    {"action_if_number", Fn<F_Ask<IfNumber>>, 3},
    {"action_if_object", Fn<F_Ask<IfObject>>, 3},
    {"action_if_dice", Fn<F_Ask<IfDice>>, 1},
    {"action_if_mouse", Fn<F_Ask<IfMouse>>, 1},
    {"action_if_aligned", Fn<F_Ask<IfAligned>>, 2},
    {"action_execute_script", Fn<F_action_execute_script>, 6},
    {"action_if_variable", Fn<F_Ask<IfVariable>>, 3},
    {"action_set_score", Fn<F_action_set_score>, 1},
    {"action_if_score", Fn<F_Ask<IfGameValue<Score>>>, 2},
    {"action_set_life", Fn<F_action_set_life>, 1},
    {"action_if_life", Fn<F_Ask<IfGameValue<Lives>>>, 2},
    {"action_set_health", Fn<F_action_set_health>, 1},
    {"action_if_health", Fn<F_Ask<IfGameValue<Health>>>, 2},
    {"action_draw_sprite", Fn<F_action_draw_sprite>, 4},
    {"action_draw_background", Fn<F_action_draw_background>, 4},
    {"action_draw_rectangle", Fn<F_action_draw_rectangle>, 5},
    {"action_draw_gradient_hor", Fn<F_DrawGradient<false>>, 6},
    {"action_draw_gradient_vert", Fn<F_DrawGradient<true>>, 6},
    {"action_draw_ellipse", Fn<F_action_draw_ellipse>, 5},
    {"action_draw_ellipse_gradient", Fn<F_action_draw_ellipse_gradient>, 6},
    {"action_draw_line", Fn<F_action_draw_line>, 4},
    {"action_draw_arrow", Fn<F_action_draw_arrow>, 5},
    {"action_color", Fn<F_action_color>, 1},
    {"action_fullscreen", Fn<F_action_fullscreen>, 1},
    {"action_snapshot", Fn<F_action_snapshot>, 1},
    {"action_draw_life_images", Fn<F_action_draw_life_images>, 3},
    {"action_draw_health", Fn<F_action_draw_health>, 6},
    {"action_draw_text", Fn<F_DrawTextAction>, 3},
    {"action_draw_text_transformed", Fn<F_action_draw_text_transformed>, 6},
    {"action_draw_score", Fn<F_DrawGameValue<&RWorld::score>>, 3},
    {"action_draw_life", Fn<F_DrawGameValue<&RWorld::lives>>, 3},
    {"action_draw_variable", Fn<F_DrawTextAction>, 3},
    {"action_font", Fn<F_action_font>, 2},
    {"action_replace_sprite", Fn<F_action_replace_sprite>, 3},
    {"action_replace_background", Fn<F_action_replace_background>, 2},
    {"action_set_caption", Fn<F_action_set_caption>, 6},
    {"action_set_cursor", Fn<F_action_set_cursor>, 2},
};

}  // namespace

void RegisterActionFunctions(RLanguage& language, RRun& run) {
    RegisterFunctions(language.functions, run, kActions);
}
