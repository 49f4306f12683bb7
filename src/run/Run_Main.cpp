#include "run/Run_Main.h"

#include <chrono>
#include <cstdio>
#include <cmath>
#include <thread>

#include "code/Code_Error.h"
#include "code/Code_Exec.h"
#include "code/Code_Function.h"
#include "code/Code_Main.h"
#include "code/Variable_BuiltIn.h"
#include "code/Variable_Main.h"
#include "graphics/Graphics_D3D.h"
#include "graphics/Graphics_Window.h"
#include "run/Room_Draw.h"
#include "platform/Platform_Window.h"
#include "run/Action_Main.h"
#include "run/Event_Main.h"
#include "run/Collision_Main.h"
#include "run/Function_Interaction.h"
#include "run/Instance_Main.h"
#include "run/Instance_Shape.h"
#include "run/Motion_Potential.h"
#include "run/Run_Global.h"
#include "run/Run_Save.h"

namespace {

// Virtual-key codes of the runner keys.
constexpr int32_t kVkEscape = 27, kVkF1 = 112, kVkF4 = 115, kVkF5 = 116, kVkF6 = 117, kVkF9 = 120;

// Lets the window handle its messages; a close request that owes it performs the Close
// Button event for every instance.
void Pump(RGame& game) {
    PumpInput(game);
    if (InputTakeCloseButton(game)) PerformEventForAll(game, kEventOther, 30);
    if (game.graphics.win.repaint) {
        // Margins in the window colour and the last frame again; nothing is drawn anew.
        game.graphics.win.repaint = false;
        PresentAgain(game.graphics);
    }
}

// Compiles and runs creation code; errors are reported and the sequence goes on.
void RunCreationCode(RGame& game, CInstance* self, const std::string& text, const std::string& where) {
    CCode code(text, false);
    if (!code.Compile(game.language)) {
        ShowError(game.language, "COMPILATION ERROR in " + where + " " + game.language.recordedMessage, false);
        ClearRecordedError(game.language);
        return;
    }
    RValue result;
    if (!Execute(game.language, self, self, code, result)) {
        ShowError(game.language, "EXECUTION ERROR in " + where + " " + game.language.recordedMessage, false);
        ClearRecordedError(game.language);
    }
}

void StepTimelines(RGame& game) {
    for (size_t k = 0; k < game.world.instances.size() && !ChangePending(game.world); ++k) {
        CInstance* inst = game.world.instances[k];
        const int32_t t = inst->timelineIndex;
        if (inst->marked || !inst->timelineRunning || inst->timelineSpeed == 0 || !ResourceExists(game.resources, kTimeLines, t) ||
            t >= static_cast<int32_t>(game.resources.timeLines.size()) || game.resources.timeLines[t].moments.empty())
            continue;
        const CTimeLine& tl = game.resources.timeLines[t];
        const double lastTime = tl.moments.back().position;
        if (inst->timelineSpeed > 0) {
            const int32_t i0 = tl.FirstAtOrAfter(inst->timelinePosition);
            inst->timelinePosition += inst->timelineSpeed;
            const int32_t i1 = tl.FirstAtOrAfter(inst->timelinePosition);
            for (int32_t i = i0; i < i1 && !ChangePending(game.world); ++i) RunTimelineMoment(game, inst, inst, t, i);
            if (inst->timelinePosition > lastTime && inst->timelineLoop) inst->timelinePosition = 0;
        } else {
            const int32_t i0 = tl.LastAtOrBefore(inst->timelinePosition);
            inst->timelinePosition += inst->timelineSpeed;
            const int32_t i1 = tl.LastAtOrBefore(inst->timelinePosition);
            for (int32_t i = i0; i > i1 && !ChangePending(game.world); --i) RunTimelineMoment(game, inst, inst, t, i);
            if (inst->timelinePosition < 0 && inst->timelineLoop) inst->timelinePosition = lastTime;
        }
    }
}

void StepAlarms(RGame& game) {
    for (int32_t a = 0; a < kAlarmCount && !ChangePending(game.world); ++a)
        for (int32_t object : game.world.dispatch.List(kEventAlarm, a)) {
            if (object >= static_cast<int32_t>(game.world.instancesByObjectExact.size())) continue;
            auto& list = game.world.instancesByObjectExact[object];
            for (size_t k = 0; k < list.size() && !ChangePending(game.world); ++k) {
                CInstance* inst = list[k];
                if (inst->marked || inst->alarm[a] < 0) continue;
                if (--inst->alarm[a] == 0) PerformEvent(game, inst, inst, kEventAlarm, a);
            }
        }
}

// Keyboard, key press and key release events: each key of the pass, then "no key" or "any key".
void StepKeyboard(RGame& game) {
    const RInputState& in = game.world.input;
    const struct {
        int type;
        const std::array<bool, 256>* a;
        const std::array<bool, 256>* b;
    } passes[] = {{kEventKeyboard, &in.keyDown, &in.keyPressed},
                  {kEventKeyPress, &in.keyPressed, nullptr},
                  {kEventKeyRelease, &in.keyReleased, nullptr}};
    for (const auto& p : passes) {
        bool any = false;
        for (int32_t key = 8; key < 256 && !ChangePending(game.world); ++key) {
            if (!(*p.a)[key] && !(p.b && (*p.b)[key])) continue;
            any = true;
            PerformEventForListed(game, p.type, key);
        }
        if (ChangePending(game.world)) return;
        PerformEventForListed(game, p.type, any ? 1 : 0);
    }
}

void StepMotion(RGame& game) {
    for (size_t k = 0; k < game.world.instances.size(); ++k) {
        CInstance* inst = game.world.instances[k];
        inst->ApplyFrictionAndGravity();
        if (PathStep(game, *inst)) PerformEvent(game, inst, inst, kEventOther, 8);
        SetPosition(game, *inst, inst->x + inst->hspeed, inst->y + inst->vspeed);
    }
    StepCollisions(game);
}

void StepNormal(RGame& game) {
    RunTriggers(game, 0);
    PerformEventForListed(game, kEventStep, 0);
}

void StepEnd(RGame& game) {
    StepOutsideEvents(game);
    RunTriggers(game, 2);
    PerformEventForListed(game, kEventStep, 2);
}

void StepAnimation(RGame& game) {
    for (size_t k = 0; k < game.world.instances.size(); ++k) {
        CInstance* inst = game.world.instances[k];
        inst->imageIndex += inst->imageSpeed;
        const int32_t n = ImageNumber(game, *inst);
        if (std::floor(inst->imageIndex) >= n) {
            inst->imageIndex -= n;
            PerformEvent(game, inst, inst, kEventOther, 7);
        }
    }
}

// The runner keys, each on the last key pressed and only when its setting is on; the
// first that matches is handled and clears the key.
void RunnerKeys(RGame& game) {
    int32_t& last = game.world.input.lastKey;
    const RGameSettings& s = game.resources.settings;
    if (last == kVkF1 && s.keyF1) {
        last = 0;
        // The game information window arrives with the tool windows; the input is cleared
        // as after it closes.
        InputClear(game);
    } else if (last == kVkEscape && s.keyEsc) {
        last = 0;
        game.world.roomChangeRequest = kRequestEnd;
    } else if (last == kVkF4 && s.keyF4) {
        last = 0;
        SetWindowFullScreen(game.graphics, !game.graphics.win.fullScreen);
    } else if (last == kVkF5 && s.keyF5F6) {
        last = 0;
        SaveGame(game, QuickSaveName(game));
    } else if (last == kVkF6 && s.keyF5F6) {
        last = 0;
        LoadSavedGame(game, QuickSaveName(game));
    } else if (last == kVkF9 && s.keyF9) {
        last = 0;
        SaveScreenshot(game.graphics);
    }
}

// The joystick events: directions past the thresholds and buttons 1 to 8 held, for
// joystick 1 (events 16 to 28) and then 2 (31 to 43).
void StepJoysticks(RGame& game) {
    for (int32_t id = 1; id <= 2 && !ChangePending(game.world); ++id) {
        Platform::RJoystickPosition p;
        if (!JoystickPositionOf(game, id, p)) continue;
        const int32_t base = id == 1 ? 16 : 31;
        const bool directions[] = {p.axes[0] < 20000, p.axes[0] > 44000, p.axes[1] < 20000, p.axes[1] > 44000};
        for (int32_t d = 0; d < 4 && !ChangePending(game.world); ++d)
            if (directions[d]) PerformEventForListed(game, kEventMouse, base + d);
        for (int32_t b = 0; b < 8 && !ChangePending(game.world); ++b)
            if (p.buttons >> b & 1u) PerformEventForListed(game, kEventMouse, base + 5 + b);
    }
}

// A local mouse event for the instances of its objects that lie under the point.
void PerformUnder(RGame& game, int32_t number, double mx, double my) {
    for (int32_t object : game.world.dispatch.List(kEventMouse, number)) {
        if (object >= static_cast<int32_t>(game.world.instancesByObjectExact.size())) continue;
        auto& list = game.world.instancesByObjectExact[object];
        for (size_t k = 0; k < list.size() && !ChangePending(game.world); ++k)
            if (PointTest(game, *list[k], true, mx, my)) PerformEvent(game, list[k], list[k], kEventMouse, number);
    }
}

// Mouse events: buttons held, pressed and released (local and global), enter and leave,
// the wheel.
void StepMouse(RGame& game) {
    RInputState& in = game.world.input;
    const double px = in.mousePreviousX, py = in.mousePreviousY;
    double mx = 0, my = 0;
    MouseRoomPosition(game, mx, my);
    in.mousePreviousX = mx, in.mousePreviousY = my;
    bool any = false;
    for (int32_t b = 1; b <= 3 && !ChangePending(game.world); ++b) {
        if (!in.mouseDown[b] && !in.mousePressed[b]) continue;
        any = true;
        PerformUnder(game, b - 1, mx, my);
        if (!ChangePending(game.world)) PerformEventForListed(game, kEventMouse, 49 + b);
    }
    if (!any && !ChangePending(game.world)) PerformUnder(game, 3, mx, my);
    const struct {
        const std::array<bool, 4>* flags;
        int32_t local, global, globalButton;
    } phases[] = {{&in.mousePressed, 4, 12, 53}, {&in.mouseReleased, 7, 13, 56}};
    for (const auto& ph : phases)
        for (int32_t b = 1; b <= 3 && !ChangePending(game.world); ++b) {
            if (!(*ph.flags)[b]) continue;
            PerformUnder(game, ph.local + b - 1, mx, my);
            if (!ChangePending(game.world)) PerformEventForListed(game, kEventMouse, ph.global);
            if (!ChangePending(game.world)) PerformEventForListed(game, kEventMouse, ph.globalButton + b - 1);
        }
    // Enter and leave compare the two positions for the instances of the listed objects.
    const struct {
        int32_t number;
        double inX, inY, outX, outY;
    } crossings[] = {{10, mx, my, px, py}, {11, px, py, mx, my}};
    for (const auto& c : crossings)
        for (int32_t object : game.world.dispatch.List(kEventMouse, c.number)) {
            if (object >= static_cast<int32_t>(game.world.instancesByObjectExact.size())) continue;
            auto& list = game.world.instancesByObjectExact[object];
            for (size_t k = 0; k < list.size() && !ChangePending(game.world); ++k)
                if (PointTest(game, *list[k], true, c.inX, c.inY) && !PointTest(game, *list[k], true, c.outX, c.outY))
                    PerformEvent(game, list[k], list[k], kEventMouse, c.number);
        }
    if (in.wheelUp && !ChangePending(game.world)) PerformEventForListed(game, kEventMouse, 60);
    if (in.wheelDown && !ChangePending(game.world)) PerformEventForListed(game, kEventMouse, 61);
}

}  // namespace

bool RunLibraryInitCode(RGame& game) {
    for (const std::string& text : game.resources.libraryInitCode) {
        if (text.empty()) continue;
        CCode code(text, false);
        if (!code.Compile(game.language)) {
            ShowError(game.language, "COMPILATION ERROR in library initialization code\r" + game.language.recordedMessage, true);
            return false;
        }
        CInstance temporary(0, 0);
        RValue result;
        ExecuteReported(game.language, &temporary, &temporary, code, result);
        if (game.language.aborting) return false;
    }
    return true;
}

bool PrepareObjectActions(RGame& game) {
    for (size_t o = 0; o < game.resources.objects.size(); ++o) {
        if (!ResourceExists(game.resources, kObjects, o)) continue;
        for (int type = 0; type < kEventTypes; ++type)
            for (size_t n = 0; n < game.resources.objects[o].events[type].size(); ++n) {
                auto& actions = game.resources.objects[o].events[type][n].actions;
                for (size_t a = 0; a < actions.size(); ++a) {
                    game.language.eventObject = static_cast<int32_t>(o), game.language.eventType = type;
                    game.language.eventNumber = static_cast<int32_t>(n), game.language.eventAction = static_cast<int32_t>(a);
                    if (!PrepareAction(game.language, actions[a])) return false;
                }
            }
    }
    return true;
}

bool PrepareTimelineActions(RGame& game) {
    for (size_t t = 0; t < game.resources.timeLines.size(); ++t) {
        if (!ResourceExists(game.resources, kTimeLines, t)) continue;
        for (RMoment& m : game.resources.timeLines[t].moments)
            for (CAction& a : m.event.actions) {
                game.language.eventType = kTimelineEventType, game.language.eventObject = static_cast<int32_t>(t);
                game.language.eventNumber = m.position;
                if (!PrepareAction(game.language, a)) return false;
            }
    }
    return true;
}

void StartRoom(RGame& game, int32_t index, bool gameStart) {
    game.world.roomChangeRequest = kRequestNone;
    InputClear(game);
    if (static_cast<int32_t>(game.world.runRooms.size()) <= index) game.world.runRooms.resize(index + 1);
    game.world.room = index;
    const std::string name = game.resources.resourceNames[kRooms][index];
    auto& slot = game.world.runRooms[index];
    const bool existed = slot != nullptr;
    std::vector<CInstance*> own;
    if (!existed) {
        slot = std::make_unique<RRunRoom>();
        slot->room = game.resources.rooms[index];
    }
    SizeRegionForRoom(game);
    if (gameStart && game.graphics.window) game.graphics.window->SetVisible(true);
    if (existed) {
        // A kept room comes back as it was left.
        game.world.instances = std::move(slot->instances);
        game.world.deactivated = std::move(slot->deactivated);
        slot->instances.clear(), slot->deactivated.clear();
        RebuildObjectLists(game);
    } else {
        for (const RRoomInstance& ri : slot->room.instances) {
            CInstance* inst = AddInstanceWithId(game, ri.object, ri.x, ri.y, ri.id);
            inst->creationCode = ri.creationCode;
            own.push_back(inst);
        }
    }
    // Carried persistent instances replace the room's instances of the same id.
    for (CInstance* c : game.world.carried) {
        for (CInstance* i : game.world.instances)
            if (i->id == c->id) i->marked = true;
        AddInstance(game, c->objectIndex, c->x, c->y)->Assign(*c);
        delete c;
    }
    game.world.carried.clear();
    for (CInstance* inst : own) {
        if (inst->marked) continue;
        if (!inst->creationCode.empty())
            RunCreationCode(game, inst, inst->creationCode,
                            "creation code for instance " + std::to_string(inst->id) + " in room " + name);
        PerformEvent(game, inst, inst, kEventCreate, 0);
    }
    if (gameStart) PerformEventForAll(game, kEventOther, 2);
    const std::string& creationCode = slot->room.creationCode;
    if (!existed && !creationCode.empty()) {
        CInstance temporary(0, 0);
        RunCreationCode(game, &temporary, creationCode, "creation code of room " + name);
    }
    PerformEventForAll(game, kEventOther, 4);
    if (!ChangePending(game.world) && game.world.automaticDraw) {
        // Room transitions are played here once surfaces exist.
        DrawRoom(game);
        EndSceneAndPresent(game.graphics);
        BeginScene(game.graphics);
        game.world.transitionKind = 0;
    }
}

void EndRoom(RGame& game, bool gameEnd) {
    RemoveMarked(game);
    const int32_t request = game.world.roomChangeRequest;
    game.world.roomChangeRequest = kRequestNone;
    PerformEventForAll(game, kEventOther, 5);
    if (gameEnd) PerformEventForAll(game, kEventOther, 3);
    game.world.roomChangeRequest = request;
    for (CInstance* c : game.world.carried) delete c;
    game.world.carried.clear();
    for (CInstance* i : game.world.instances) {
        if (i->marked || !i->persistent) continue;
        auto* copy = new CInstance();
        copy->Assign(*i);
        game.world.carried.push_back(copy);
        i->marked = true;
    }
    CRoom* room = CurrentRoom(game.world);
    if (room && room->persistent) {
        RRunRoom& kept = *game.world.runRooms[game.world.room];
        kept.instances = std::move(game.world.instances);
        kept.deactivated = std::move(game.world.deactivated);
        game.world.instances.clear(), game.world.deactivated.clear();
        RebuildObjectLists(game);
    } else {
        FreeRoomInstances(game);
        if (room) game.world.runRooms[game.world.room].reset();
    }
}

void GameStart(RGame& game) {
    FreeAllInstances(game);  // no room and nothing carried from a previous run
    BuildDispatch(game);
    StartGlobals(game.language);
    game.world.stepCounter = 0;
    game.world.score = 0;
    game.world.lives = -1;
    game.world.transitionKind = 0;
    if (game.graphics.window) game.graphics.window->SetCursor(game.resources.settings.showCursor ? 0 : -1);
    MouseRoomPosition(game, game.world.input.mousePreviousX, game.world.input.mousePreviousY);
    if (game.world.seedGiven) game.random.seed = game.world.startSeed;
    else Reseed(game.random), game.world.startSeed = game.random.seed;
    if (!RunLibraryInitCode(game)) {
        game.world.roomChangeRequest = kRequestFatalEnd;
        return;
    }
    const int32_t first = RoomFirst(game.resources.roomOrder);
    if (ResourceExists(game.resources, kRooms, first) && first < static_cast<int32_t>(game.resources.rooms.size()))
        StartRoom(game, first, true);
    else
        game.world.roomChangeRequest = kRequestEnd;
}

void GameEnd(RGame& game) {
    if (game.world.room >= 0) EndRoom(game, true);
    game.world.room = -1;
    game.graphics.roomWidth = game.graphics.roomHeight = 0;
    // Every run-time room goes; the carried instances wait for the next game start.
    FreeRunRooms(game);
}

namespace {

// Steps 1 to 16: false when the step is frozen or cut short by a pending room change.
bool StepPhases(RGame& game) {
    if (game.resources.settings.freezeWhenInactive && !game.world.windowActive) return false;
    RunnerKeys(game);
    if (!game.world.windowActive) InputClear(game);
    for (CInstance* inst : game.world.instances) {
        inst->xprevious = inst->x, inst->yprevious = inst->y;
        inst->pathPositionPrevious = inst->pathPosition;
    }
    RunTriggers(game, 1);
    PerformEventForListed(game, kEventStep, 1);
    // Each phase runs only while no room change is pending.
    using TPhase = void (*)(RGame&);
    static constexpr TPhase kPhases[] = {StepTimelines, StepAlarms, StepKeyboard, StepJoysticks,
                                         StepMouse,     StepNormal, StepMotion,   StepEnd};
    for (TPhase phase : kPhases) {
        if (ChangePending(game.world)) return false;
        phase(game);
    }
    return !ChangePending(game.world);
}

}  // namespace

void Step(RGame& game) {
    if (!StepPhases(game)) {
        // The rest of the step is skipped; it still counts on the replay's time line.
        ++game.world.input.stepsRun;
        return;
    }
    RemoveMarked(game);
    if (game.world.automaticDraw) DrawRoom(game);
    MoveBackgrounds(game);
    StepAnimation(game);
    ++game.graphics.cursorImage;
    ++game.world.stepCounter;
    InputEndStep(game);
}

namespace {

// The frame in the back buffer, as a PNG file (kelvra-run --screenshot).
void SaveFrame(RGame& game, const std::string& path) {
    TBitmap32 frame;
    if (!ReadScreen(game.graphics, 0, 0, game.graphics.screenWidth, game.graphics.screenHeight, frame) ||
        !frame.SaveToPng(path))
        std::fprintf(stderr, "kelvra-run: cannot save the frame to '%s'\n", path.c_str());
}

}  // namespace

void MainLoop(RGame& game) {
    using Clock = std::chrono::steady_clock;
    game.world.running = true;
    GameStart(game);
    auto last = Clock::now();
    auto secondStart = last;
    int32_t frames = 0;
    int64_t stepsRun = 0;
    Pump(game);
    while (game.world.running) {
        if (game.world.roomChangeRequest == kRequestNone) {
            // Every step counts here, also one cut short by a room change and those before
            // a restart, so the limit always ends the run.
            if (game.world.maxSteps >= 0 && stepsRun >= game.world.maxSteps) break;
            Step(game);
            ++stepsRun;
            for (const auto& [step, file] : game.world.screenshots)
                if (step == stepsRun) SaveFrame(game, file);
            for (const auto& [step, file] : game.world.windowShots)
                if (step == stepsRun) CaptureNextPresent(game.graphics, file);
            CRoom* room = CurrentRoom(game.world);
            if (!game.world.fastSteps && room) {
                if (room->speed <= 0) room->speed = 1;
                const auto period = std::chrono::microseconds(1000000 / room->speed);
                const auto now = Clock::now();
                const auto wait = std::max(std::chrono::microseconds(0),
                                           period - std::chrono::duration_cast<std::chrono::microseconds>(now - last));
                std::this_thread::sleep_for(wait);
                last = now + wait;
            }
            if (std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - secondStart).count() >= 1) {
                game.world.fps = frames;
                frames = 0;
                secondStart = Clock::now();
            }
            ++frames;
            if (!ChangePending(game.world) && game.world.automaticDraw) {
                EndSceneAndPresent(game.graphics);
                BeginScene(game.graphics);
            }
        }
        const int32_t request = game.world.roomChangeRequest;
        if (request == kRequestEnd || request == kRequestFatalEnd || game.language.aborting) break;
        if (request == kRequestLoad) {
            game.world.roomChangeRequest = kRequestNone;
            InputClear(game);
            LoadSavedGame(game, game.world.loadFileName);
        } else if (request == kRequestRestart) {
            GameEnd(game);
            GameStart(game);
        } else if (request >= 0) {
            EndRoom(game, false);
            StartRoom(game, request, false);
        }
        Pump(game);
    }
    game.world.roomChangeRequest = kRequestNone;
    GameEnd(game);
    game.world.running = false;
}

// ---------------------------------------------------------------------------------------

namespace {

bool GetScore(RGame& g, CInstance*, int32_t, RValue& r) {
    r.SetReal(g.world.score);
    return true;
}
bool SetScore(RGame& g, CInstance*, int32_t, const RValue& v) {
    g.world.score = RoundToInt(v.real);
    return true;
}
bool GetLives(RGame& g, CInstance*, int32_t, RValue& r) {
    r.SetReal(g.world.lives);
    return true;
}
bool SetLivesVariable(RGame& g, CInstance*, int32_t, const RValue& v) {
    SetLives(g, RoundToInt(v.real));
    return true;
}
bool GetHealth(RGame& g, CInstance*, int32_t, RValue& r) {
    r.SetReal(g.world.health);
    return true;
}
bool SetHealthVariable(RGame& g, CInstance*, int32_t, const RValue& v) {
    SetHealth(g, v.real);
    return true;
}

bool GetTransitionKind(RGame& g, CInstance*, int32_t, RValue& r) {
    r.SetReal(g.world.transitionKind);
    return true;
}
bool SetTransitionKind(RGame& g, CInstance*, int32_t, const RValue& v) {
    g.world.transitionKind = RoundToInt(v.real);
    return true;
}

bool GetRoom(RGame& g, CInstance*, int32_t, RValue& r) {
    r.SetReal(g.world.room);
    return true;
}
bool GetFps(RGame& g, CInstance*, int32_t, RValue& r) {
    r.SetReal(g.world.fps);
    return true;
}
bool SetRoom(RGame& g, CInstance*, int32_t, const RValue& v) {
    GotoRoom(g, RoundToInt(v.real));
    return true;
}
template <int Which>
bool GetRoomField(RGame& g, CInstance*, int32_t, RValue& r) {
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
bool SetRoomField(RGame& g, CInstance*, int32_t, const RValue& v) {
    CRoom* room = CurrentRoom(g.world);
    if (!room) return true;
    if constexpr (Which == 2) room->speed = RoundToInt(v.real);
    else if constexpr (Which == 3) room->caption = std::string(v.str.str());
    else room->persistent = RoundToInt64(v.real) >= 1;
    return true;
}

}  // namespace

void SetLives(RGame& game, int32_t lives) {
    const int32_t old = game.world.lives;
    game.world.lives = lives;
    if (old > 0 && lives <= 0) PerformEventForAll(game, kEventOther, 6);
}

void SetHealth(RGame& game, double health) {
    const double old = game.world.health;
    game.world.health = health;
    if (old > 0 && health <= 0) PerformEventForAll(game, kEventOther, 9);
}

namespace {

const RVariableDefinition<RGame> kVariables[] = {
    {"score", Getter<GetScore>, Setter<SetScore>},
    {"lives", Getter<GetLives>, Setter<SetLivesVariable>},
    {"health", Getter<GetHealth>, Setter<SetHealthVariable>},
    {"room", Getter<GetRoom>, Setter<SetRoom>},
    {"transition_kind", Getter<GetTransitionKind>, Setter<SetTransitionKind>},
    {"fps", Getter<GetFps>, {}},
    {"room_width", Getter<GetRoomField<0>>, {}},
    {"room_height", Getter<GetRoomField<1>>, {}},
    {"room_speed", Getter<GetRoomField<2>>, Setter<SetRoomField<2>>},
    {"room_caption", Getter<GetRoomField<3>>, Setter<SetRoomField<3>>},
    {"room_persistent", Getter<GetRoomField<4>>, Setter<SetRoomField<4>>},
};

}  // namespace

void RegisterRunFunctions(RLanguage& language, RGame& game) {
    RegisterVariables(language.variables, game, kVariables);
}
