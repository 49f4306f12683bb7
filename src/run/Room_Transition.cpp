/*
 * Captures the old and new room pictures in two screen-sized surfaces and plays a transition
 * between them frame by frame. PrepareTransition runs as a room ends: it draws the old room into
 * the first surface and leaves the second as the drawing target, so the new room's first DrawRoom
 * lands in it. RunTransition then resets the target, draws steps + 1 frames with the fraction
 * rising from 0 to 1, and frees both surfaces. DropTransition frees them when no frame is to be
 * shown. Each frame comes either from the built-in kinds 1 to 21 or from a game function that
 * transition_define registered for the kind.
 */
#include "run/Room_Transition.h"

#include <cmath>

#include "code/Code_Error.h"
#include "code/Code_Exec.h"
#include "code/Code_Function.h"
#include "code/Code_Resolve.h"
#include "code/Instance_Class.h"
#include "graphics/Graphics_Device.h"
#include "graphics/Graphics_Surface.h"
#include "graphics/Graphics_Texture.h"
#include "platform/Platform_System.h"
#include "run/Room_Draw.h"
#include "run/Run_Context.h"

namespace {

int32_t Round(double v) { return RoundToInt(v); }

// Kinds 1 to 21 are built in; any other kind exists only if a function was defined for it.
bool Builtin(int32_t kind) { return kind >= 1 && kind <= 21; }

// The plain drawing of a picture at (x, y).
void Picture(RRun& run, int32_t surface, double x, double y) {
    DrawTexturePlain(run.graphics, SurfaceTexture(run.graphics, surface), x, y);
}
// The rectangle (l, t, w, h) of a picture at its own place.
void Part(RRun& run, int32_t surface, double l, double t, double w, double h) {
    // Empty or negative slices are skipped. This is what happens at t = 0, where every Round(W *
    // t) is 0.
    if (w <= 0 || h <= 0) return;
    DrawTexturePart(run.graphics, SurfaceTexture(run.graphics, surface), 16777215, l, t, w, h, l, t, 1, 1, 0, 1);
}
void Transformed(RRun& run, int32_t surface, double x, double y, double scale, double radians, double alpha) {
    DrawTextureTransformed(run.graphics, SurfaceTexture(run.graphics, surface), 16777215, 0, 0, x, y, scale, scale, radians,
                           alpha);
}

// B uncovered from an edge (kinds 1 to 4) for the fraction t.
void Uncover(RRun& run, int32_t direction, int32_t b, double W, double H, double t) {
    // Direction 1 grows the shown strip from the left edge, 2 from the right, 3 from the top, and
    // anything else from the bottom. With W = 640 and t = 0.25 the strip is 160 pixels wide, at x
    // = 0 for 1 and at x = 480 for 2.
    switch (direction) {
        case 1: Part(run, b, 0, 0, Round(W * t), H); break;
        case 2: Part(run, b, W - Round(W * t), 0, Round(W * t), H); break;
        case 3: Part(run, b, 0, 0, W, Round(H * t)); break;
        default: Part(run, b, 0, H - Round(H * t), W, Round(H * t)); break;
    }
}

// Strips of B, each W / S wide (or H / S high for kinds 12 and 13) and spaced every other slice,
// appear from one end as k grows. Once k passes f, every strip shows and the gaps between them are
// filled by an edge uncover.
void Interlaced(RRun& run, int32_t kind, int32_t a, int32_t b, double W, double H, double t) {
    // Example: with S = 10 and t = 0.3, k = 3 and f = 5. Kinds 10 and 12 show strips 0 to 3, kinds
    // 11 and 13 show strips 2 to 5, and strip i of kind 10 starts at x = 2 * i * W / 10.
    const int32_t S = run.world.transitionSteps, k = Round(S * t), f = S / 2;
    // At k == S the frame is B alone, with no A beneath it.
    if (k == S) {
        Picture(run, b, 0, 0);
        return;
    }
    Picture(run, a, 0, 0);
    // Kinds 10 to 13 map to edge directions 1 to 4. With S = 10 and k = 8 the gaps are uncovered
    // at fraction (8 - 5) / 5 = 0.6.
    if (f < k) Uncover(run, kind - 9, b, W, H, static_cast<double>(k - f) / f);
    for (int32_t i = 0; i <= f; ++i) {
        // Kinds 10 and 12 fill from strip 0 forwards, 11 and 13 from strip f backwards; once k >=
        // f every strip passes either test.
        const bool shown = kind == 10 || kind == 12 ? i <= k : i >= f - k;
        if (!shown) continue;
        if (kind <= 11) Part(run, b, Round(2.0 * i * W / S), 0, Round(W / S), H);
        else Part(run, b, 0, Round(2.0 * i * H / S), W, Round(H / S));
    }
}

// A defined transition: its function with the two pictures, the screen size and t.
void DrawDefined(RRun& run, int32_t kind, double t) {
    RTransitions& tr = run.world.transitions;
    const int32_t id = tr.functions[kind];
    if (id < kScriptFunctionBase) return;  // a built-in function draws nothing
    // A temporary instance at (0, 0) is both self and other for the call, so the function runs
    // outside any room instance.
    CInstance temporary(0, 0);
    // The function receives the old picture's surface, the new picture's surface, the screen width
    // and height, and the fraction, in that order.
    RValue args[5] = {RValue(tr.oldPicture), RValue(tr.newPicture), RValue(run.graphics.screenWidth),
                      RValue(run.graphics.screenHeight), RValue(t)};
    RValue result;
    bool ok;
    // Ids from kExtensionFunctionBase upward go to the extension packages and fail when none are
    // loaded; ids between the two bases are game scripts.
    if (id >= kExtensionFunctionBase)
        ok = run.language.extensions &&
             run.language.extensions->Call(id - kExtensionFunctionBase, &temporary, &temporary, result, args, 5);
    else
        ok = CallScript(run.language, id - kScriptFunctionBase, &temporary, &temporary, result, args, 5);
    // A failed call is reported with the kind's function name and the recorded message. The error
    // is then cleared before the next frame calls the function again.
    if (!ok) {
        ShowError(run.language, "ERROR in transition function " + tr.names[kind] + "\r" + run.language.recordedMessage, false);
        ClearRecordedError(run.language);
    }
}

}  // namespace

// A kind counts as defined only if it lies inside the table and holds an id. A kind from 1 to 21
// can be both built in and defined; RunTransition then uses the defined function.
bool TransitionDefined(const RTransitions& t, int32_t kind) {
    return kind >= 1 && kind < static_cast<int32_t>(t.functions.size()) && t.functions[kind] >= 0;
}

bool TransitionExists(const RTransitions& t, int32_t kind) { return Builtin(kind) || TransitionDefined(t, kind); }

// Kind 21 fades through a cleared target, kinds 14 to 17 push A out as B comes in, and 10 to 13
// interlace. The remaining kinds draw A first and then part or all of B over it.
void DrawBuiltinTransition(RRun& run, int32_t kind, int32_t a, int32_t b, double t) {
    const double W = run.graphics.screenWidth, H = run.graphics.screenHeight;
    if (kind == 21) {
        ClearTarget(run.graphics, 0);
        // At t = 0.25, A is drawn at alpha 0.5; at t = 0.75, B is drawn at alpha 0.5. At t = 0.5,
        // A has alpha 0, so only the cleared target shows.
        if (t <= 0.5) Transformed(run, a, 0, 0, 1, 0, 1 - 2 * t);
        else Transformed(run, b, 0, 0, 1, 0, 2 * t - 1);
        return;
    }
    if (kind >= 14 && kind <= 17) {
        // Both pictures move by the same offset, so B stays joined to A. For example, kind 14 with
        // W = 640 and t = 0.25 draws A at x = 160 and B at x = -480.
        const double dx = Round(W * t), dy = Round(H * t);
        if (kind == 14) Picture(run, a, dx, 0), Picture(run, b, dx - W, 0);
        else if (kind == 15) Picture(run, a, -dx, 0), Picture(run, b, W - dx, 0);
        else if (kind == 16) Picture(run, a, 0, dy), Picture(run, b, 0, dy - H);
        else Picture(run, a, 0, -dy), Picture(run, b, 0, H - dy);
        return;
    }
    if (kind >= 10 && kind <= 13) return Interlaced(run, kind, a, b, W, H, t);
    Picture(run, a, 0, 0);
    switch (kind) {
        case 1: case 2: case 3: case 4: Uncover(run, kind, b, W, H, t); break;
        case 5:
            // B's centred rectangle grows with t: with W = 640, H = 480 and t = 0.5, the 320 by
            // 240 part at (160, 120) is shown.
            Part(run, b, Round((W - W * t) * 0.5), Round((H - H * t) * 0.5), Round(W * t), Round(H * t));
            break;
        // Kinds 6 to 9 slide B over a still A. Kind 6 with W = 640 and t = 0.25 draws B at x =
        // -480.
        case 6: Picture(run, b, Round(W * t) - W, 0); break;
        case 7: Picture(run, b, W - Round(W * t), 0); break;
        case 8: Picture(run, b, 0, Round(H * t) - H); break;
        case 9: Picture(run, b, 0, H - Round(H * t)); break;
        case 18: case 19: {
            // B turns by 2π·sqrt(t), one way for 18 and the other for 19, while scaled by t. Its
            // origin moves from the screen centre at t = 0 to (0, 0) at t = 1, where the turn is a
            // full 2π.
            const double turn = (kind == 18 ? 1 : -1) * std::sqrt(t) * 2 * M_PI;
            const double x = W / 2 - t * std::cos(turn) * W / 2 - t * std::sin(turn) * H / 2;
            const double y = H / 2 + t * std::sin(turn) * W / 2 - t * std::cos(turn) * H / 2;
            Transformed(run, b, x, y, t, turn, 1);
            break;
        }
        // B fades in over A and reaches full alpha at t = 1.
        case 20: Transformed(run, b, 0, 0, 1, 0, t); break;
        default: break;
    }
}

void PrepareTransition(RRun& run) {
    RTransitions& t = run.world.transitions;
    RGraphics& g = run.graphics;
    // The kind is recorded here, as the room ends, so a later change of transition_kind does not
    // affect the captured transition.
    t.running = run.world.transitionKind;
    // A kind that does not exist creates no surfaces; RunTransition then only presents the frame.
    if (!TransitionExists(t, t.running)) return;
    t.oldPicture = SurfaceCreate(g, g.screenWidth, g.screenHeight);
    if (t.oldPicture < 0) {
        t.running = -1;
        return;
    }
    SurfaceSetTarget(g, t.oldPicture);
    // The pending request is hidden while the old room is drawn and then restored, because EndRoom
    // and the main loop still act on it.
    const int32_t request = run.world.roomChangeRequest;
    run.world.roomChangeRequest = -1;
    DrawRoom(run);
    run.world.roomChangeRequest = request;
    // The new surface stays the target, so the new room's first DrawRoom in StartRoom is drawn
    // into it instead of to the screen.
    t.newPicture = SurfaceCreate(g, g.screenWidth, g.screenHeight);
    if (t.newPicture >= 0) {
        SurfaceSetTarget(g, t.newPicture);
    } else {
        t.running = -1;
        SurfaceResetTarget(g);
        SurfaceFree(g, t.oldPicture);
        t.oldPicture = -1;
    }
}

void RunTransition(RRun& run) {
    RTransitions& t = run.world.transitions;
    RGraphics& g = run.graphics;
    // Without both pictures, the frame that StartRoom's DrawRoom put on the target is simply
    // presented.
    if (!TransitionExists(t, t.running) || t.oldPicture < 0 || t.newPicture < 0) {
        EndSceneAndPresent(g);
        return;
    }
    SurfaceResetTarget(g);
    // Steps are at least 1, so the fraction never divides by zero. With steps = 2 the frames use t
    // = 0, 0.5 and 1.
    const int32_t steps = std::max(1, run.world.transitionSteps);
    const bool defined = TransitionDefined(t, t.running);
    for (int32_t count = 0; count <= steps; ++count) {
        BeginScene(g);
        const double fraction = static_cast<double>(count) / steps;
        if (defined) DrawDefined(run, t.running, fraction);
        else DrawBuiltinTransition(run, t.running, t.oldPicture, t.newPicture, fraction);
        // Paced by the screen's refresh; runs back to back without waiting (--fast).
        if (!run.world.fastSteps) WaitVerticalBlank(g);
        EndSceneAndPresent(g);
    }
    SurfaceFree(g, t.oldPicture);
    SurfaceFree(g, t.newPicture);
    t.oldPicture = t.newPicture = -1;
}

void DropTransition(RRun& run) {
    RTransitions& t = run.world.transitions;
    // When both surfaces are unset nothing was prepared, and the target is already the screen.
    if (t.oldPicture < 0 && t.newPicture < 0) return;
    SurfaceResetTarget(run.graphics);
    SurfaceFree(run.graphics, t.oldPicture);
    SurfaceFree(run.graphics, t.newPicture);
    t.oldPicture = t.newPicture = -1;
    t.running = 0;
}

// ---------------------------------------------------------------------------------------

namespace {

// transition_define(kind, name) returns 1 whenever the name is a known function, even when the
// kind is then ignored for lying outside 1 to 999999.
void F_transition_define(RRun& g, CInstance*, CInstance*, int32_t, RValue& r, RValue* a) {
    const std::string name = a[1].str.str();
    const int32_t id = FindFunction(g.language, name);
    if (id < 0) return r.SetReal(0);
    r.SetReal(1);
    const int64_t kind = RoundToInt64(a[0].real);
    if (kind < 1 || kind >= 1000000) return;
    RTransitions& t = g.world.transitions;
    if (kind >= static_cast<int64_t>(t.functions.size())) {
        // The tables grow to 1000 entries past the kind, so nearby kinds defined later need no
        // further resizing. New entries hold -1 and empty names.
        t.functions.resize(static_cast<size_t>(kind) + 1000, -1);
        t.names.resize(static_cast<size_t>(kind) + 1000);
    }
    // Defining a kind again replaces its function. A kind from 1 to 21 defined here takes
    // precedence over the built-in drawing.
    t.functions[kind] = id;
    t.names[kind] = name;
}

void F_transition_exists(RRun& g, CInstance*, CInstance*, int32_t, RValue& r, RValue* a) {
    const int64_t kind = RoundToInt64(a[0].real);
    // The kind is rounded first; values outside the 32-bit range give 0 instead of wrapping.
    r.SetReal(kind >= INT32_MIN && kind <= INT32_MAX && TransitionExists(g.world.transitions, static_cast<int32_t>(kind)));
}

const RFunctionDefinition<RRun> kFunctions[] = {
    {"transition_define", Fn<F_transition_define>, 2},
    {"transition_exists", Fn<F_transition_exists>, 1},
};

}  // namespace

void RegisterTransitionFunctions(RLanguage& language, RRun& run) { RegisterFunctions(language.functions, run, kFunctions); }
