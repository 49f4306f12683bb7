// The step loop at scale: 10,000 instances whose Step event moves them and whose alarm
// re-arms itself, run back to back for 1,000 steps; then the same after 100,000 instances
// were created and destroyed, which must not slow the steps that follow.
#include <chrono>
#include <cstdio>

#include "code/Code_Function.h"
#include "code/Instance_Class.h"
#include "code/Variable_Main.h"
#include "game/Game_State.h"
#include "platform/Platform_System.h"
#include "run/Action_Main.h"
#include "run/Event_Main.h"
#include "run/Instance_Main.h"
#include "run/Run_Main.h"

namespace {

constexpr int kInstances = 10000;
constexpr int kSteps = 1000;

void SetCode(RGame& game, int type, int32_t number, const char* text) {
    CAction a = CAction::CodeAction(text);
    if (!PrepareAction(game.language, a)) {
        std::fprintf(stderr, "%s\n", game.language.recordedMessage.c_str());
        std::exit(1);
    }
    game.resources.objects[0].Event(type, number).actions = {a};
}

// Seconds for `steps` steps.
double TimeSteps(RGame& game, int steps) {
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < steps && game.world.roomChangeRequest == -1; ++i) Step(game.run);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void Report(const char* what, double seconds) {
    // Each step performs one Step event per instance; the alarm adds one in ten.
    const double events = static_cast<double>(kSteps) * kInstances * 1.1;
    std::printf("| %s | %.0f | %.1f |\n", what, kSteps / seconds, seconds * 1e9 / events);
}

}  // namespace

int main() {
    Platform::KeepFreedMemory();  // as kelvra-run does
    RGame game;
    game.graphics.headless = true;
    game.resources.objects.resize(1);
    game.resources.resourceNames[kObjects] = {"obj_mover"};
    game.resources.resourceExists[kObjects] = {true};
    CRoom room;
    room.speed = 30;
    room.width = 1024, room.height = 768;
    game.resources.lastInstanceId = 100000;
    for (int i = 0; i < kInstances; ++i) room.AddInstance(game.resources, i % 1000, i / 1000 * 10, 0);
    game.resources.rooms = {room};
    game.resources.resourceNames[kRooms] = {"room0"};
    game.resources.resourceExists[kRooms] = {true};
    game.resources.roomOrder = {0};
    StartGlobals(game.language);
    SetCode(game, kEventCreate, 0, "alarm[0] = 10;");
    SetCode(game, kEventStep, 0, "x += 1; if x > 1000 x = 0;");
    SetCode(game, kEventAlarm, 0, "alarm[0] = 10;");
    GameStart(game.run);

    std::printf("| run | steps per second | ns per instance-event |\n|---|---:|---:|\n");
    Report("10,000 instances, 1,000 steps", TimeSteps(game, kSteps));
    // 100,000 instances created and destroyed, in batches as a game would.
    for (int batch = 0; batch < 100; ++batch) {
        for (int i = 0; i < 1000; ++i) AddInstance(game.run, 0, 0, 0)->marked = true;
        RemoveMarked(game.run);
    }
    Report("the same after 100,000 created and destroyed", TimeSteps(game, kSteps));
    std::printf("(instances left: %zu, list capacity: %zu)\n", game.world.instances.size(), game.world.instances.capacity());
    GameEnd(game.run);
    return 0;
}
