// Room transitions: when the room changes, the old room's last picture and the new room's
// first picture are captured in two screen-sized surfaces, and a short animation (one of
// 21 built-in kinds, or a function the game defined for a kind) leads from one to the other.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct RLanguage;
struct RRun;

struct RTransitions {
    int32_t running = 0;                 // the kind captured when the old room ended; -1 none
    int32_t oldPicture = -1, newPicture = -1;  // surfaces between Prepare and Run
    std::vector<int32_t> functions;      // by kind: the defined function's id, -1 none
    std::vector<std::string> names;
};

bool TransitionDefined(const RTransitions& t, int32_t kind);
// A built-in kind (1 to 21) or a defined one.
bool TransitionExists(const RTransitions& t, int32_t kind);

// When a room ends: the old room's picture is drawn into a surface and the next frame
// goes into a second one.
void PrepareTransition(RRun& run);
// After the new room's first redraw: the frames of the transition, then the pictures go.
void RunTransition(RRun& run);
// A prepared transition that will not run: the screen is the target again and the
// pictures go.
void DropTransition(RRun& run);
// One frame of a built-in transition from picture A to picture B at the fraction t.
void DrawBuiltinTransition(RRun& run, int32_t kind, int32_t a, int32_t b, double t);

void RegisterTransitionFunctions(RLanguage& language, RRun& run);
