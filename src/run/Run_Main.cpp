/*
 * Drives a running game. GameStart sets up globals, runs library and extension start-up code and
 * enters the first room; RunSteps then repeats Step at the room's speed until an end request, an
 * abort or a stop. Each Step runs its phases in order (runner keys, begin step, timelines, alarms,
 * keyboard, joysticks, mouse, normal step, motion with collisions, end step) and stops at the
 * first pending room change. The loop then acts on that change through EndRoom and StartRoom, a
 * load, or a restart. EndRoom and StartRoom share the carried list of persistent instances and the
 * run-time room slots, and they bracket the transition capture. The file also registers the score,
 * lives, health, room and transition variables for game code.
 */
#include "run/Run_Main.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <new>

#include "code/Code_Error.h"
#include "code/Code_Exec.h"
#include "code/Code_Function.h"
#include "code/Code_Main.h"
#include "code/Variable_BuiltIn.h"
#include "code/Variable_Main.h"
#include "graphics/Graphics_Device.h"
#include "graphics/Graphics_Window.h"
#include "library/Function_File.h"
#include "library/Particle_Effect.h"
#include "platform/Platform_System.h"
#include "platform/Platform_Window.h"
#include "run/Action_Main.h"
#include "run/Collision_Main.h"
#include "run/Event_Main.h"
#include "run/Function_Interaction.h"
#include "run/Instance_Main.h"
#include "run/Instance_Shape.h"
#include "run/Motion_Potential.h"
#include "run/Room_Draw.h"
#include "run/Room_Transition.h"
#include "sound/Sound_Main.h"
#include "run/Run_Context.h"
#include "run/Run_Save.h"

namespace {

// Virtual-key codes of the runner keys.
constexpr int32_t kVkEnter = 13, kVkAlt = 18, kVkEscape = 27, kVkF1 = 112, kVkF4 = 115, kVkF5 = 116, kVkF6 = 117, kVkF9 = 120;

// Lets the window handle its messages; a close request that owes it performs the Close
// Button event for every instance.
void Pump(RRun& run) {
    Multiplayer::ServiceMultiplayer(run.multiplayer);
    PumpInput(run);
    if (InputTakeCloseButton(run)) PerformEventForAll(run, kEventOther, 30);
    if (run.graphics.win.repaint) {
        // Margins in the window colour and the last frame again; nothing is drawn anew.
        run.graphics.win.repaint = false;
        PresentAgain(run.graphics);
    }
}

// Compiles and runs creation code; errors are reported and the sequence goes on.
void RunCreationCode(RRun& run, CInstance* self, const std::string& text, const std::string& where) {
    CCode code(text, false);
    // A compile failure skips execution. The recorded message is cleared after each report so the
    // next error starts empty.
    if (!code.Compile(run.language)) {
        ShowError(run.language, "COMPILATION ERROR in " + where + " " + run.language.recordedMessage, false);
        ClearRecordedError(run.language);
        return;
    }
    RValue result;
    // The instance the code belongs to is both self and other.
    if (!Execute(run.language, self, self, code, result)) {
        ShowError(run.language, "EXECUTION ERROR in " + where + " " + run.language.recordedMessage, false);
        ClearRecordedError(run.language);
    }
}

// Moving forward, the moments run are those from FirstAtOrAfter of the old position up to, but not
// including, FirstAtOrAfter of the new one. With moments at 0, 5 and 10, position 4 and speed 2,
// only moment 5 runs and the position becomes 6.
void StepTimelines(RRun& run) {
    // The size is read on every pass, so instances added during the loop are reached too. The loop
    // stops as soon as a room change is pending.
    for (size_t k = 0; k < run.world.instances.size() && !ChangePending(run.world); ++k) {
        CInstance* inst = run.world.instances[k];
        const int32_t t = inst->timelineIndex;
        // Marked, stopped and zero-speed instances are skipped, as are missing or empty time
        // lines. The size check guards the index even when ResourceExists passes.
        if (inst->marked || !inst->timelineRunning || inst->timelineSpeed == 0 || !ResourceExists(run.resources, kTimeLines, t) ||
            t >= static_cast<int32_t>(run.resources.timeLines.size()) || run.resources.timeLines[t].moments.empty())
            continue;
        const CTimeLine& tl = run.resources.timeLines[t];
        const double lastTime = tl.moments.back().position;
        if (inst->timelineSpeed > 0) {
            const int32_t i0 = tl.FirstAtOrAfter(inst->timelinePosition);
            inst->timelinePosition += inst->timelineSpeed;
            const int32_t i1 = tl.FirstAtOrAfter(inst->timelinePosition);
            for (int32_t i = i0; i < i1 && !ChangePending(run.world); ++i) RunTimelineMoment(run, inst, inst, t, i);
            // The loop wraps only once the position is past the last moment, so the last moment
            // runs before the wrap. After the wrap, the moment at 0 runs on the next step.
            if (inst->timelinePosition > lastTime && inst->timelineLoop) inst->timelinePosition = 0;
        } else {
            // Playing backwards mirrors this with LastAtOrBefore, running moments from the old
            // position down to just above the new one.
            const int32_t i0 = tl.LastAtOrBefore(inst->timelinePosition);
            inst->timelinePosition += inst->timelineSpeed;
            const int32_t i1 = tl.LastAtOrBefore(inst->timelinePosition);
            for (int32_t i = i0; i > i1 && !ChangePending(run.world); --i) RunTimelineMoment(run, inst, inst, t, i);
            // A backward loop restarts at the last moment's position.
            if (inst->timelinePosition < 0 && inst->timelineLoop) inst->timelinePosition = lastTime;
        }
    }
}

// Alarms are handled from 0 upward, and only for objects listed for that alarm. An alarm set to 3
// fires on the third step, stays at 0 afterwards unless the event sets it, and drops to -1 on the
// step after that.
void StepAlarms(RRun& run) {
    for (int32_t a = 0; a < kAlarmCount && !ChangePending(run.world); ++a)
        for (int32_t object : run.world.dispatch.List(kEventAlarm, a)) {
            // Object indices past the exact-object lists have no instances and are skipped.
            if (object >= static_cast<int32_t>(run.world.instancesByObjectExact.size())) continue;
            auto& list = run.world.instancesByObjectExact[object];
            for (size_t k = 0; k < list.size() && !ChangePending(run.world); ++k) {
                CInstance* inst = list[k];
                if (inst->marked || inst->alarm[a] < 0) continue;
                if (--inst->alarm[a] == 0) PerformEvent(run, inst, inst, kEventAlarm, a);
            }
        }
}

// Keyboard, key press and key release events: each key of the pass, then "no key" or "any key".
void StepKeyboard(RRun& run) {
    const RInputState& in = run.world.input;
    const struct {
        int type;
        const std::array<bool, 256>* a;
        const std::array<bool, 256>* b;
    } passes[] = {{kEventKeyboard, &in.keyDown, &in.keyPressed},
                  {kEventKeyPress, &in.keyPressed, nullptr},
                  {kEventKeyRelease, &in.keyReleased, nullptr}};
    for (const auto& p : passes) {
        bool any = false;
        // Key codes below 8 are never sent as key events; 0 and 1 are used after the pass for the
        // no-key and any-key events.
        for (int32_t key = 8; key < 256 && !ChangePending(run.world); ++key) {
            if (!(*p.a)[key] && !(p.b && (*p.b)[key])) continue;
            any = true;
            PerformEventForListed(run, p.type, key);
        }
        // A pending change stops this pass and all later ones before the no-key or any-key event.
        if (ChangePending(run.world)) return;
        PerformEventForListed(run, p.type, any ? 1 : 0);
    }
}

// Friction and gravity change the speeds first, then the path advances, then the position moves by
// the resulting speeds. Collisions are checked only after every instance has moved.
void StepMotion(RRun& run) {
    for (size_t k = 0; k < run.world.instances.size(); ++k) {
        CInstance* inst = run.world.instances[k];
        inst->ApplyFrictionAndGravity();
        // When PathStep returns true, the event (other, 8) runs for the instance before it moves.
        if (PathStep(run, *inst)) PerformEvent(run, inst, inst, kEventOther, 8);
        SetPosition(run, *inst, inst->x + inst->hspeed, inst->y + inst->vspeed);
    }
    StepCollisions(run);
}

void StepNormal(RRun& run) {
    RunTriggers(run, 0);
    PerformEventForListed(run, kEventStep, 0);
}

void StepEnd(RRun& run) {
    StepOutsideEvents(run);
    RunTriggers(run, 2);
    PerformEventForListed(run, kEventStep, 2);
}

// The image index wraps by subtracting the image count. With 4 images, index 3.5 and speed 0.75,
// the index reaches 4.25, whose floor 4 >= 4, so it becomes 0.25 and the event (other, 7) runs.
void StepAnimation(RRun& run) {
    for (size_t k = 0; k < run.world.instances.size(); ++k) {
        CInstance* inst = run.world.instances[k];
        inst->imageIndex += inst->imageSpeed;
        const int32_t n = ImageNumber(run, *inst);
        if (std::floor(inst->imageIndex) >= n) {
            inst->imageIndex -= n;
            PerformEvent(run, inst, inst, kEventOther, 7);
        }
    }
}

// Particle systems with automatic update advance; the effects learn the room and speed.
void StepParticles(RRun& run) {
    RParticles& p = run.particles;
    if (p.systems.empty()) return;
    // The room's size and speed are refreshed only while a room is current; otherwise the last
    // values stay.
    if (const CRoom* room = CurrentRoom(run.world)) p.roomWidth = room->width, p.roomHeight = room->height, p.roomSpeed = room->speed;
    p.fps = run.world.fps;
    RParticleCalls calls{run.language, p, run.random, run.resources, run.graphics};
    UpdateAutomaticParticleSystems(calls);
}

// The runner keys, each on the last key pressed and only when its setting is on; the
// first that matches is handled and clears the key.
void RunnerKeys(RRun& run) {
    // Each handled key clears last before acting, so the same press does not trigger again on a
    // later step.
    int32_t& last = run.world.input.lastKey;
    const RGameSettings& s = run.resources.settings;
    if (last == kVkF1 && s.keyF1) {
        last = 0;
        if (run.world.playerWindows) run.world.playerWindows->ShowGameInformation();
        InputClear(run);
    } else if (last == kVkEscape && s.keyEsc) {
        last = 0;
        // Escape asks for the end of the game; the step stops at the pending request and the loop
        // then leaves the run.
        run.world.roomChangeRequest = kRequestEnd;
    } else if ((last == kVkF4 || (last == kVkEnter && run.world.input.rawDown[kVkAlt])) && s.keyF4) {
        // Alt+Enter as players know it from other games, under the same setting as F4
        last = 0;
        SetWindowFullScreen(run.graphics, !run.graphics.win.fullScreen);
    } else if (last == kVkF5 && s.keyF5F6) {
        last = 0;
        // F5 and F6 share one setting and one quick-save file name.
        SaveGame(run, QuickSaveName(run));
    } else if (last == kVkF6 && s.keyF5F6) {
        last = 0;
        LoadSavedGame(run, QuickSaveName(run));
    } else if (last == kVkF9 && s.keyF9) {
        last = 0;
        SaveScreenshot(run.graphics);
    }
}

// The joystick events: directions past the thresholds and buttons 1 to 8 held, for
// joystick 1 (events 16 to 28) and then 2 (31 to 43).
void StepJoysticks(RRun& run) {
    for (int32_t id = 1; id <= 2 && !ChangePending(run.world); ++id) {
        Platform::RJoystickPosition p;
        // A joystick that cannot be read is skipped and sends no events.
        if (!JoystickPositionOf(run, id, p)) continue;
        const int32_t base = id == 1 ? 16 : 31;
        // An axis value below 20000 or above 44000 counts as a direction: indices 0 and 1 on the
        // first axis, 2 and 3 on the second. Joystick 1 therefore sends directions as events 16 to
        // 19.
        const bool directions[] = {p.axes[0] < 20000, p.axes[0] > 44000, p.axes[1] < 20000, p.axes[1] > 44000};
        for (int32_t d = 0; d < 4 && !ChangePending(run.world); ++d)
            if (directions[d]) PerformEventForListed(run, kEventMouse, base + d);
        // Buttons start at base + 5, so button 1 of joystick 2 is event 36, and joystick 1's
        // buttons are events 21 to 28.
        for (int32_t b = 0; b < 8 && !ChangePending(run.world); ++b)
            if (p.buttons >> b & 1u) PerformEventForListed(run, kEventMouse, base + 5 + b);
    }
}

// A local mouse event for the instances of its objects that lie under the point.
void PerformUnder(RRun& run, int32_t number, double mx, double my) {
    // Only instances of objects listed for the event are tested, and only those whose PointTest
    // hits the room point get it.
    for (int32_t object : run.world.dispatch.List(kEventMouse, number)) {
        if (object >= static_cast<int32_t>(run.world.instancesByObjectExact.size())) continue;
        auto& list = run.world.instancesByObjectExact[object];
        for (size_t k = 0; k < list.size() && !ChangePending(run.world); ++k)
            if (PointTest(run, *list[k], true, mx, my)) PerformEvent(run, list[k], list[k], kEventMouse, number);
    }
}

// Mouse events: buttons held, pressed and released (local and global), enter and leave,
// the wheel.
void StepMouse(RRun& run) {
    RInputState& in = run.world.input;
    // The previous point is read before the new one is stored, so enter and leave compare this
    // step's point with last step's.
    const double px = in.mousePreviousX, py = in.mousePreviousY;
    double mx = 0, my = 0;
    MouseRoomPosition(run, mx, my);
    in.mousePreviousX = mx, in.mousePreviousY = my;
    bool any = false;
    for (int32_t b = 1; b <= 3 && !ChangePending(run.world); ++b) {
        if (!in.mouseDown[b] && !in.mousePressed[b]) continue;
        any = true;
        // Button b (1 to 3) gives local event b - 1 and global event 49 + b; button 2, for
        // example, gives events 1 and 51.
        PerformUnder(run, b - 1, mx, my);
        if (!ChangePending(run.world)) PerformEventForListed(run, kEventMouse, 49 + b);
    }
    // With no button held or pressed, event 3 goes to the instances under the point.
    if (!any && !ChangePending(run.world)) PerformUnder(run, 3, mx, my);
    const struct {
        const std::array<bool, 4>* flags;
        int32_t local, global, globalButton;
    } phases[] = {{&in.mousePressed, 4, 12, 53}, {&in.mouseReleased, 7, 13, 56}};
    for (const auto& ph : phases)
        for (int32_t b = 1; b <= 3 && !ChangePending(run.world); ++b) {
            if (!(*ph.flags)[b]) continue;
            PerformUnder(run, ph.local + b - 1, mx, my);
            if (!ChangePending(run.world)) PerformEventForListed(run, kEventMouse, ph.global);
            if (!ChangePending(run.world)) PerformEventForListed(run, kEventMouse, ph.globalButton + b - 1);
        }
    // Enter and leave compare the two positions for the instances of the listed objects.
    const struct {
        int32_t number;
        double inX, inY, outX, outY;
    } crossings[] = {{10, mx, my, px, py}, {11, px, py, mx, my}};
    for (const auto& c : crossings)
        for (int32_t object : run.world.dispatch.List(kEventMouse, c.number)) {
            if (object >= static_cast<int32_t>(run.world.instancesByObjectExact.size())) continue;
            auto& list = run.world.instancesByObjectExact[object];
            for (size_t k = 0; k < list.size() && !ChangePending(run.world); ++k)
                if (PointTest(run, *list[k], true, c.inX, c.inY) && !PointTest(run, *list[k], true, c.outX, c.outY))
                    PerformEvent(run, list[k], list[k], kEventMouse, c.number);
        }
    // Each wheel direction gives its event once per step, whatever the amount turned.
    if (in.wheelUp && !ChangePending(run.world)) PerformEventForListed(run, kEventMouse, 60);
    if (in.wheelDown && !ChangePending(run.world)) PerformEventForListed(run, kEventMouse, 61);
}

}  // namespace

// Empty texts are skipped. Unlike room creation code, a compile error here is reported with true
// and ends start-up by returning false. Execution errors go through ExecuteReported and stop
// start-up only when language.aborting is set.
bool RunLibraryInitCode(RRun& run) {
    for (const std::string& text : run.resources.libraryInitCode) {
        if (text.empty()) continue;
        CCode code(text, false);
        if (!code.Compile(run.language)) {
            ShowError(run.language, "COMPILATION ERROR in library initialization code\r" + run.language.recordedMessage, true);
            return false;
        }
        CInstance temporary(0, 0);
        RValue result;
        ExecuteReported(run.language, &temporary, &temporary, code, result);
        if (run.language.aborting) return false;
    }
    return true;
}

void StartRoom(RRun& run, int32_t index, bool gameStart) {
    // The request that led here is cleared first, so the room's events start with no change
    // pending.
    run.world.roomChangeRequest = kRequestNone;
    InputClear(run);
    ClearEffects(run.particles);
    // runRooms grows to hold the index. A slot stays null until its room is entered, and for a
    // kept persistent room it holds the instances between visits.
    if (static_cast<int32_t>(run.world.runRooms.size()) <= index) run.world.runRooms.resize(index + 1);
    run.world.room = index;
    const std::string name = run.resources.resourceNames[kRooms][index];
    auto& slot = run.world.runRooms[index];
    const bool existed = slot != nullptr;
    std::vector<CInstance*> own;
    if (!existed) {
        slot = std::make_unique<RRunRoom>();
        slot->room = run.resources.rooms[index];
    }
    // The region is sized before any instance appears and before the window is first shown at game
    // start.
    SizeRegionForRoom(run);
    if (gameStart && run.graphics.window) run.graphics.window->SetVisible(true);
    if (existed) {
        // A kept room comes back as it was left.
        run.world.instances = std::move(slot->instances);
        run.world.deactivated = std::move(slot->deactivated);
        slot->instances.clear(), slot->deactivated.clear();
        // The object lists are rebuilt because the instances came back as a whole list instead of
        // being added one by one.
        RebuildObjectLists(run);
    } else {
        // A fresh room creates its placed instances with their stored ids. Only these go into own,
        // so only they run creation code and the Create event below.
        for (const RRoomInstance& ri : slot->room.instances) {
            CInstance* inst = AddInstanceWithId(run, ri.object, ri.x, ri.y, ri.id);
            inst->creationCode = ri.creationCode;
            own.push_back(inst);
        }
    }
    // Carried persistent instances replace the room's instances of the same id.
    for (CInstance* c : run.world.carried) {
        for (CInstance* i : run.world.instances)
            if (i->id == c->id) i->marked = true;
        AddInstance(run, c->objectIndex, c->x, c->y)->Assign(*c);
        delete c;
    }
    run.world.carried.clear();
    // Marked instances, those replaced by carried ones, skip their creation code and Create event.
    // For the others, instance creation code runs before the Create event.
    for (CInstance* inst : own) {
        if (inst->marked) continue;
        if (!inst->creationCode.empty())
            RunCreationCode(run, inst, inst->creationCode,
                            "creation code for instance " + std::to_string(inst->id) + " in room " + name);
        PerformEvent(run, inst, inst, kEventCreate, 0);
    }
    // At game start, the event (other, 2) runs for all instances after every Create event and
    // before the room's creation code.
    if (gameStart) PerformEventForAll(run, kEventOther, 2);
    const std::string& creationCode = slot->room.creationCode;
    // Room creation code runs only on a first visit; a kept room coming back skips it, just as it
    // skips the instance creation above.
    if (!existed && !creationCode.empty()) {
        CInstance temporary(0, 0);
        RunCreationCode(run, &temporary, creationCode, "creation code of room " + name);
    }
    // The event (other, 4) runs on every entry, whether the room is kept or fresh.
    PerformEventForAll(run, kEventOther, 4);
    // The new room's first frame is drawn into the surface PrepareTransition left as target.
    // RunTransition then plays the animation and a scene is begun for the next step. The kind is
    // reset to 0, so the next change has no transition unless code sets one.
    if (!ChangePending(run.world) && run.world.automaticDraw) {
        DrawRoom(run);
        RunTransition(run);
        BeginScene(run.graphics);
        run.world.transitionKind = 0;
    } else {
        // Nothing is drawn; any prepared pictures are freed and the screen is the target again.
        DropTransition(run);
    }
}

void EndRoom(RRun& run, bool gameEnd) {
    // The old picture is captured before marked instances are removed and before the room's end
    // events run.
    PrepareTransition(run);
    RemoveMarked(run);
    // The request is hidden so the end events run in full. Afterwards the saved request is put
    // back, replacing whatever those events set.
    const int32_t request = run.world.roomChangeRequest;
    run.world.roomChangeRequest = kRequestNone;
    PerformEventForAll(run, kEventOther, 5);
    if (gameEnd) PerformEventForAll(run, kEventOther, 3);
    run.world.roomChangeRequest = request;
    // Any carried copies still held are freed before this room's persistent instances are copied.
    for (CInstance* c : run.world.carried) delete c;
    run.world.carried.clear();
    // Each unmarked persistent instance is copied to carried and marked. The room's own instance
    // goes with the room, and the copy is what StartRoom places.
    for (CInstance* i : run.world.instances) {
        if (i->marked || !i->persistent) continue;
        auto* copy = new CInstance();
        copy->Assign(*i);
        run.world.carried.push_back(copy);
        i->marked = true;
    }
    CRoom* room = CurrentRoom(run.world);
    // A persistent room keeps its instance lists in its slot, moved out of the world. Otherwise
    // the instances are freed and the slot reset, so the next visit rebuilds the room from the
    // resource.
    if (room && room->persistent) {
        RRunRoom& kept = *run.world.runRooms[run.world.room];
        kept.instances = std::move(run.world.instances);
        kept.deactivated = std::move(run.world.deactivated);
        run.world.instances.clear(), run.world.deactivated.clear();
        RebuildObjectLists(run);
    } else {
        FreeRoomInstances(run);
        if (room) run.world.runRooms[run.world.room].reset();
    }
}

void GameStart(RRun& run) {
    FreeAllInstances(run);  // no room and nothing carried from a previous run
    BuildDispatch(run);
    StartGlobals(run.language);
    run.world.stepCounter = 0;
    run.world.score = 0;
    // lives starts at -1, so going from -1 straight to 0 does not fire (other, 6). Setting a
    // positive value and later 0 does fire it.
    run.world.lives = -1;
    run.world.transitionKind = 0;
    if (run.graphics.window) run.graphics.window->SetCursor(run.resources.settings.showCursor ? 0 : -1);
    MouseRoomPosition(run, run.world.input.mousePreviousX, run.world.input.mousePreviousY);
    // A given seed repeats the same random sequence; otherwise a fresh seed is drawn and stored as
    // startSeed.
    if (run.world.seedGiven) run.random.seed = run.world.startSeed;
    else Reseed(run.random), run.world.startSeed = run.random.seed;
    RExtensionCalls extensions{run.language, run.resources, run.files, run.extensions};
    // If library code or extension start-up fails, the run ends as fatal before any room starts.
    if (!RunLibraryInitCode(run) || !InitializeExtensionPackages(extensions)) {
        run.world.roomChangeRequest = kRequestFatalEnd;
        return;
    }
    const int32_t first = RoomFirst(run.resources.roomOrder);
    // The first room must exist as a resource and have an entry in rooms, or the game ends at
    // once.
    if (ResourceExists(run.resources, kRooms, first) && first < static_cast<int32_t>(run.resources.rooms.size()))
        StartRoom(run, first, true);
    else
        run.world.roomChangeRequest = kRequestEnd;
}

void GameEnd(RRun& run) {
    // EndRoom with true also runs (other, 3) for all instances.
    if (run.world.room >= 0) EndRoom(run, true);
    run.world.room = -1;
    run.graphics.roomWidth = run.graphics.roomHeight = 0;
    // Every run-time room goes; the carried instances wait for the next game start.
    FreeRunRooms(run);
    RExtensionCalls extensions{run.language, run.resources, run.files, run.extensions};
    FinalizeExtensionPackages(extensions);
}

namespace {

// Steps 1 to 16: false when the step is frozen or cut short by a pending room change.
bool StepPhases(RRun& run) {
    // A frozen step returns before the runner keys, so none of them work while the window is
    // inactive under that setting.
    if (run.resources.settings.freezeWhenInactive && !run.world.windowActive) return false;
    RunnerKeys(run);
    // An inactive window sees no input, but the step goes on.
    if (!run.world.windowActive) InputClear(run);
    // Previous positions are saved before any event of the step can move instances.
    for (CInstance* inst : run.world.instances) {
        inst->xprevious = inst->x, inst->yprevious = inst->y;
        inst->pathPositionPrevious = inst->pathPosition;
    }
    // The begin-step triggers and events run before the first ChangePending check of the phase
    // list.
    RunTriggers(run, 1);
    PerformEventForListed(run, kEventStep, 1);
    // Each phase runs only while no room change is pending.
    using TPhase = void (*)(RRun&);
    static constexpr TPhase kPhases[] = {StepTimelines, StepAlarms, StepKeyboard, StepJoysticks,
                                         StepMouse,     StepNormal, StepMotion,   StepEnd};
    for (TPhase phase : kPhases) {
        if (ChangePending(run.world)) return false;
        phase(run);
    }
    return !ChangePending(run.world);
}

}  // namespace

void Step(RRun& run) {
    run.resources.retired.clear();  // no code runs now
    if (!StepPhases(run)) {
        // The rest of the step is skipped; it still counts on the replay's time line.
        ++run.world.input.stepsRun;
        return;
    }
    // Particles, removal of marked instances, drawing, background movement and animation follow
    // only a complete step.
    StepParticles(run);
    RemoveMarked(run);
    if (run.world.automaticDraw) DrawRoom(run);
    MoveBackgrounds(run);
    StepAnimation(run);
    ++run.graphics.cursorImage;
    ++run.world.stepCounter;
    if (run.world.playerWindows) run.world.playerWindows->StepEnded();
    InputEndStep(run);
}

namespace {

// The frame in the back buffer, as a PNG file (kelvra-run --screenshot).
void SaveFrame(RRun& run, const std::string& path) {
    // If the frame cannot be read or written, the failure is reported on standard error and the
    // run goes on.
    TBitmap32 frame;
    if (!ReadScreen(run.graphics, 0, 0, run.graphics.screenWidth, run.graphics.screenHeight, frame) ||
        !frame.SaveToPng(path))
        std::fprintf(stderr, "kelvra-run: cannot save the frame to '%s'\n", path.c_str());
}

}  // namespace

namespace {

// The wait is split into slices of at most 15 ms spent servicing multiplayer, and the player
// windows get a Waiting call between slices. The clock is read again on each turn, so the total
// wait keeps to the planned end.
void WaitForNextStep(RRun& run, int64_t microseconds) {
    // The windows beside the game stay responsive however slow the game runs.
    constexpr int64_t kSlice = 15000;
    const int64_t end = Platform::MonotonicMicroseconds() + microseconds;
    for (int64_t now = Platform::MonotonicMicroseconds(); now < end; now = Platform::MonotonicMicroseconds()) {
        Multiplayer::WaitServicing(run.multiplayer, std::min(end - now, kSlice));
        if (run.world.playerWindows && Platform::MonotonicMicroseconds() < end) run.world.playerWindows->Waiting();
    }
}

// The steps from the game's start until it ends, is ended, or its code stops.
void RunSteps(RRun& run) {
    GameStart(run);
    int64_t last = Platform::MonotonicMicroseconds();  // when the last step's period began
    int64_t secondStart = last;
    int32_t frames = 0;
    int64_t& stepsRun = run.world.stepsRun;
    stepsRun = 0;
    Pump(run);
    while (run.world.running) {
        // Any pending interrupt is serviced at the start of each pass; the loop ends when the
        // service returns true.
        if (run.language.interrupt.load() != 0 && ServiceInterrupt(run.language)) break;
        run.world.stepBeganAt = Platform::MonotonicMicroseconds();
        // Steps run only when no room change is waiting; otherwise the pass goes straight to
        // acting on the request.
        if (run.world.roomChangeRequest == kRequestNone) {
            // Every step counts here, also one cut short by a room change and those before
            // a restart, so the limit always ends the run.
            if (run.world.maxSteps >= 0 && stepsRun >= run.world.maxSteps) break;
            Step(run);
            ++stepsRun;
            // The sound of the step: exactly one step long at the room's speed.
            if (const CRoom* current = CurrentRoom(run.world)) AdvanceSound(run.sound, 1.0 / std::max(current->speed, 1));
            FlushGameFiles(run.language, run.files);
            // Screenshots and window captures are keyed by the count of steps run, checked after
            // the increment, so step 1 means the first step's frame.
            for (const auto& [step, file] : run.world.screenshots)
                if (step == stepsRun) SaveFrame(run, file);
            for (const auto& [step, file] : run.world.windowShots)
                if (step == stepsRun) CaptureNextPresent(run.graphics, file);
            CRoom* room = CurrentRoom(run.world);
            // The period is 1000000 / speed microseconds, e.g. 33333 at speed 30, and the wait is
            // what remains of it since last. last moves to the planned end, so a late step waits 0
            // and the next period starts from now.
            if (!run.world.fastSteps && room) {
                // A speed of 0 or below is set to 1 in the room itself, so the divisor is
                // positive.
                if (room->speed <= 0) room->speed = 1;
                const int64_t period = 1000000 / room->speed;
                const int64_t now = Platform::MonotonicMicroseconds();
                const int64_t wait = std::max<int64_t>(0, period - (now - last));
                WaitForNextStep(run, wait);
                last = now + wait;
            }
            // fps holds the count of steps in the last full second or more.
            if (Platform::MonotonicMicroseconds() - secondStart >= 1000000) {
                run.world.fps = frames;
                frames = 0;
                secondStart = Platform::MonotonicMicroseconds();
            }
            ++frames;
            // The frame is presented and a new scene begun only for a step that ended with no
            // pending change.
            if (!ChangePending(run.world) && run.world.automaticDraw) {
                EndSceneAndPresent(run.graphics);
                BeginScene(run.graphics);
            }
        }
        const int32_t request = run.world.roomChangeRequest;
        // End requests, aborts and stops leave the loop before any room change is acted on.
        if (request == kRequestEnd || request == kRequestFatalEnd || run.language.aborting || run.language.stopping) break;
        if (request == kRequestLoad) {
            // A load clears the request and the input before the saved game is read.
            run.world.roomChangeRequest = kRequestNone;
            InputClear(run);
            LoadSavedGame(run, run.world.loadFileName);
        } else if (request == kRequestRestart) {
            // A restart runs GameEnd just as at the end of the run, then GameStart from the first
            // room.
            GameEnd(run);
            GameStart(run);
        } else if (request >= 0) {
            EndRoom(run, false);
            StartRoom(run, request, false);
        }
        // The window is pumped after every pass, whether a step ran or not.
        Pump(run);
    }
}

}  // namespace

void MainLoop(RRun& run) {
    run.world.running = true;
    try {
        RunSteps(run);
    } catch (const std::bad_alloc&) {
        // The allocation that failed is given up: there is room again to end as a fatal
        // error does, the Game End events and the game's files included.
        ShowError(run.language, kOutOfMemoryMessage, true);
    }
    // These are read before the request is cleared below. The end counts as fatal if a fatal end
    // was requested or the language was aborting.
    run.world.endedFatally = run.world.roomChangeRequest == kRequestFatalEnd || run.language.aborting;
    run.world.endedOnStop = run.language.stopping;
    // A stop request has been met: the Game End events run in full (a second one ends the process).
    run.language.interrupt.fetch_and(~kInterruptStop);
    run.language.stopping = false;
    // The request is cleared so GameEnd's EndRoom runs with no change pending.
    run.world.roomChangeRequest = kRequestNone;
    GameEnd(run);
    run.world.running = false;
}

void SleepShowingWindow(int64_t milliseconds) {
    // The milliseconds are capped at INT64_MAX / 2000 before being turned into microseconds, so
    // the multiplication stays in range. The window is pumped at most every 10 ms.
    const int64_t end = Platform::MonotonicMicroseconds() + std::min<int64_t>(milliseconds, INT64_MAX / 2000) * 1000;
    for (int64_t now = Platform::MonotonicMicroseconds(); now < end; now = Platform::MonotonicMicroseconds()) {
        Platform::PumpWindowEvents();
        Platform::SleepMicroseconds(std::min<int64_t>(end - now, 10000));
    }
}

// ---------------------------------------------------------------------------------------

namespace {

bool GetScore(RRun& g, CInstance*, int32_t, RValue& r) {
    r.SetReal(g.world.score);
    return true;
}
// Assigned values are rounded to whole numbers.
bool SetScore(RRun& g, CInstance*, int32_t, const RValue& v) {
    g.world.score = RoundToInt(v.real);
    return true;
}
bool GetLives(RRun& g, CInstance*, int32_t, RValue& r) {
    r.SetReal(g.world.lives);
    return true;
}
// lives and health go through SetLives and SetHealth, so their events fire on the crossing to 0.
bool SetLivesVariable(RRun& g, CInstance*, int32_t, const RValue& v) {
    SetLives(g, RoundToInt(v.real));
    return true;
}
bool GetHealth(RRun& g, CInstance*, int32_t, RValue& r) {
    r.SetReal(g.world.health);
    return true;
}
bool SetHealthVariable(RRun& g, CInstance*, int32_t, const RValue& v) {
    SetHealth(g, v.real);
    return true;
}

bool GetTransitionSteps(RRun& g, CInstance*, int32_t, RValue& r) {
    r.SetReal(g.world.transitionSteps);
    return true;
}
bool SetTransitionSteps(RRun& g, CInstance*, int32_t, const RValue& v) {
    // transition_steps is kept at 1 or more.
    g.world.transitionSteps = std::max(1, RoundToInt(v.real));
    return true;
}
// The first and last rooms of the room order; -1 for a game without rooms.
template <bool Last>
bool GetRoomOrderEnd(RRun& g, CInstance*, int32_t, RValue& r) {
    const auto& order = g.resources.roomOrder;
    r.SetReal(order.empty() ? -1 : Last ? order.back() : order.front());
    return true;
}
bool GetCursorSprite(RRun& g, CInstance*, int32_t, RValue& r) {
    r.SetReal(g.world.cursorSprite);
    return true;
}
bool SetCursorSprite(RRun& g, CInstance*, int32_t, const RValue& v) {
    g.world.cursorSprite = RoundToInt(v.real);
    return true;
}
bool GetTransitionKind(RRun& g, CInstance*, int32_t, RValue& r) {
    r.SetReal(g.world.transitionKind);
    return true;
}
bool SetTransitionKind(RRun& g, CInstance*, int32_t, const RValue& v) {
    g.world.transitionKind = RoundToInt(v.real);
    return true;
}

bool GetRoom(RRun& g, CInstance*, int32_t, RValue& r) {
    r.SetReal(g.world.room);
    return true;
}
bool GetFps(RRun& g, CInstance*, int32_t, RValue& r) {
    r.SetReal(g.world.fps);
    return true;
}
bool SetRoom(RRun& g, CInstance*, int32_t, const RValue& v) {
    GotoRoom(g, RoundToInt(v.real));
    return true;
}
// Which picks the field: 0 width, 1 height, 2 speed, 3 caption, anything else persistent. With no
// current room every field reads as 0.
template <int Which>
bool GetRoomField(RRun& g, CInstance*, int32_t, RValue& r) {
    const CRoom* room = CurrentRoom(g.world);
    if (!room) {
        r.SetReal(0);
        return true;
    }
    if constexpr (Which == 0) r.SetReal(room->width);
    else if constexpr (Which == 1) r.SetReal(room->height);
    else if constexpr (Which == 2) r.SetReal(room->speed);
    else if constexpr (Which == 3) r.SetString(RString(room->caption));
    else r.SetReal(room->persistent ? 1 : 0);
    return true;
}
template <int Which>
bool SetRoomField(RRun& g, CInstance*, int32_t, const RValue& v) {
    CRoom* room = CurrentRoom(g.world);
    if (!room) return true;
    if constexpr (Which == 2) room->speed = RoundToInt(v.real);
    else if constexpr (Which == 3) room->caption = std::string(v.str.str());
    else room->persistent = RoundToInt64(v.real) >= 1;
    return true;
}

}  // namespace

// The event (other, 6) runs only on a change from above 0 to 0 or below: 1 to 0 fires it, but 0 to
// -1 or a second set to 0 does not.
void SetLives(RRun& run, int32_t lives) {
    const int32_t old = run.world.lives;
    run.world.lives = lives;
    if (old > 0 && lives <= 0) PerformEventForAll(run, kEventOther, 6);
}

// The event (other, 9) runs only when health crosses from above 0 to 0 or below. Since health is
// real, 0.5 to 0 fires it.
void SetHealth(RRun& run, double health) {
    const double old = run.world.health;
    run.world.health = health;
    if (old > 0 && health <= 0) PerformEventForAll(run, kEventOther, 9);
}

namespace {

// Entries without a setter are read-only to game code.
const RVariableDefinition<RRun> kVariables[] = {
    {"score", Getter<GetScore>, Setter<SetScore>},
    {"lives", Getter<GetLives>, Setter<SetLivesVariable>},
    {"health", Getter<GetHealth>, Setter<SetHealthVariable>},
    {"room", Getter<GetRoom>, Setter<SetRoom>},
    {"transition_kind", Getter<GetTransitionKind>, Setter<SetTransitionKind>},
    {"transition_steps", Getter<GetTransitionSteps>, Setter<SetTransitionSteps>},
    {"room_first", Getter<GetRoomOrderEnd<false>>, {}},
    {"room_last", Getter<GetRoomOrderEnd<true>>, {}},
    {"cursor_sprite", Getter<GetCursorSprite>, Setter<SetCursorSprite>},
    {"fps", Getter<GetFps>, {}},
    {"room_width", Getter<GetRoomField<0>>, {}},
    {"room_height", Getter<GetRoomField<1>>, {}},
    {"room_speed", Getter<GetRoomField<2>>, Setter<SetRoomField<2>>},
    {"room_caption", Getter<GetRoomField<3>>, Setter<SetRoomField<3>>},
    {"room_persistent", Getter<GetRoomField<4>>, Setter<SetRoomField<4>>},
};

}  // namespace

void RegisterRunFunctions(RLanguage& language, RRun& run) {
    RegisterVariables(language.variables, run, kVariables);
}
