// The world of a running game: the instances of the room, the rooms kept at run time,
// the dispatch lists, the input, the room change request and the run's counters.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "code/Code_State.h"
#include "code/Instance_Class.h"
#include "resources/Room_Class.h"
#include "run/Event_Main.h"
#include "run/IO_Main.h"
#include "run/Motion_Grid.h"
#include "run/Motion_Potential.h"
#include "run/Room_Transition.h"

struct RLanguage;

// What room drawing places by depth beside tiles and instances (particle systems): set by
// the game, which knows the part that draws. Depths at or below kDepthDrawerFloor are never
// drawn by room drawing.
class IDepthDrawer {
public:
    virtual ~IDepthDrawer() = default;
    // The greatest depth below `depth` at which something is to be drawn, or at most
    // kDepthDrawerFloor when nothing is; room drawing starts from +infinity.
    virtual double HighestDepthBelow(double depth) = 0;
    // Draws what stands at this depth.
    virtual void DrawAtDepth(double depth) = 0;
};
constexpr double kDepthDrawerFloor = -100000000.0;

// The windows of the player that the run opens itself (F1 shows the game information):
// set by the game, which knows the part that draws them.
class IPlayerWindows {
public:
    virtual ~IPlayerWindows() = default;
    virtual void ShowGameInformation() = 0;
    // At the end of every step (the debug window follows the game).
    virtual void StepEnded() = 0;
    // While the step loop waits for the next step, every few milliseconds: the windows
    // beside the game take their input and redraw, however slow the game runs.
    virtual void Waiting() = 0;
};

// A room at run time: the copy of its design being played, or kept while the game is
// elsewhere (a persistent room), with its instances parked while it is not current.
struct RRunRoom {
    CRoom room;
    std::vector<CInstance*> instances, deactivated;
};

struct RWorld {
    int32_t roomChangeRequest = -1;  // -1 none, a room, or -100 end, -200 restart, -300 load, -400 fatal end
    bool running = false;
    int32_t room = -1;           // the current room
    int64_t stepCounter = 0;
    IPlayerWindows* playerWindows = nullptr;
    int64_t stepsRun = 0;        // steps of this run, whatever the game did (the step running is one more)
    int64_t stepBeganAt = 0;     // the monotonic clock's microseconds when the running step began
    bool endedFatally = false;   // the run ended on a fatal error
    bool endedOnStop = false;    // the run ended on a stop request from outside the game
    int32_t fps = 0;
    int32_t transitionKind = 0;
    int32_t transitionSteps = 80;  // at least 1
    RTransitions transitions;
    int32_t cursorSprite = -1;
    bool automaticDraw = true;
    std::string loadFileName;    // the saved game a pending load request (-300) reads
    int32_t score = 0;
    int32_t lives = -1;
    double health = 100;
    bool fastSteps = false;      // steps back to back, without waiting for the room speed
    int64_t maxSteps = -1;       // end the game normally after this many steps of the run
    bool windowActive = true;    // the game window has the focus (always, without a window)
    bool broadPhase = true;      // collision events found through a grid (off only to compare)
    // While set, every instance whose box is computed is appended: the collision grid
    // follows the instances that events move.
    std::vector<CInstance*>* movedBoxes = nullptr;
    int64_t listsVersion = 0;    // counts rebuilds of the per-object lists
    std::vector<std::pair<int64_t, std::string>> screenshots;  // frames saved after these steps of the run
    std::vector<std::pair<int64_t, std::string>> windowShots;  // the window as it shows those frames
    bool seedGiven = false;      // game start seeds the generator with `startSeed` (a replay)
    uint32_t startSeed = 0;      // otherwise game start stores the seed it chose here

    std::vector<std::unique_ptr<CGrid>> grids;  // motion-planning grids by id; freed ids reused
    RPotentialSettings potential;

    // The room's active instances in creation order (owned), those taken out of play, and
    // the active ones by object family (an object and its descendants) and by exact object
    std::vector<CInstance*> instances;
    std::vector<CInstance*> deactivated;
    std::vector<std::unique_ptr<RRunRoom>> runRooms;  // one slot per room; empty when not kept
    std::vector<CInstance*> carried;  // persistent instances on their way to the next room
    std::vector<std::vector<CInstance*>> instancesByObject;
    std::vector<std::vector<CInstance*>> instancesByObjectExact;

    RDispatch dispatch;
    RInputState input;

    IDepthDrawer* depthDrawer = nullptr;  // none: tiles and instances only

    // Tests follow the draw order through this: called for every visible tile the depth
    // merge reaches, before it is culled and drawn.
    void (*tileDrawn)(RLanguage& language, const RTile& tile) = nullptr;
};

// Whether a room change, game end or load is pending: events stop until it is acted on.
inline bool ChangePending(const RWorld& world) { return world.roomChangeRequest != -1; }

// The room being played, or null between rooms.
inline CRoom* CurrentRoom(RWorld& world) {
    return world.room >= 0 && world.room < static_cast<int32_t>(world.runRooms.size()) && world.runRooms[world.room]
               ? &world.runRooms[world.room]->room
               : nullptr;
}
