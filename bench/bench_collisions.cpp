// Collision events at scale, with the grid over bounding boxes and with the plain
// all-pairs walk: 2,000 moving instances of one object with a collision event with their
// own object and precise disk masks; and 20,000 instances of which 100 move.
#include <chrono>
#include <cstdio>
#include <random>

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

void SetCode(RGame& game, int type, int32_t number, const char* text) {
    CAction a = CAction::CodeAction(text);
    if (!PrepareAction(game.language, a)) {
        std::fprintf(stderr, "%s\n", game.language.recordedMessage.c_str());
        std::exit(1);
    }
    game.resources.objects[0].Event(type, number).actions = {a};
}

// A game with one object: a 16 x 16 disk with a precise mask, a collision event with
// itself and a Step event that wraps it around a room of the given size.
void MakeGame(RGame& game, int width, int height) {
    CSprite s;
    s.images.resize(1);
    s.images[0].SetSize(16, 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            s.images[0].pixels[y * 16 + x] = (x - 7.5) * (x - 7.5) + (y - 7.5) * (y - 7.5) <= 64 ? 0xFF000000 : 0;
    s.xOrigin = s.yOrigin = 8;
    s.BuildMasks(false, 0, 0, 0, 0, 0, 0, 0);
    game.resources.sprites = {s};
    game.resources.resourceNames[kSprites] = {"spr_disk"};
    game.resources.resourceExists[kSprites] = {true};
    game.resources.objects.resize(1);
    game.resources.objects[0].sprite = 0;
    game.resources.resourceNames[kObjects] = {"obj_disk"};
    game.resources.resourceExists[kObjects] = {true};
    CRoom room;
    room.width = width, room.height = height;
    game.resources.rooms = {room};
    game.resources.resourceNames[kRooms] = {"room0"};
    game.resources.resourceExists[kRooms] = {true};
    game.resources.roomOrder = {0};
    game.resources.lastInstanceId = 100000;
    StartGlobals(game.language);
    SetCode(game, kEventCollision, 0, "hits = 1;");
    static char step[200];
    std::snprintf(step, sizeof step, "if (x < 0) x += %d; else if (x >= %d) x -= %d; if (y < 0) y += %d; else if (y >= %d) y -= %d;",
                  width, width, width, height, height, height);
    SetCode(game, kEventStep, 0, step);
    SetCode(game, kEventCreate, 0, "hits = 0;");
    GameStart(game.run);
}

double StepsPerSecond(RGame& game, int steps) {
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < steps; ++i) Step(game.run);
    return steps / std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// 2,000 instances moving at speed 2 in random directions in a 1600 x 1200 room.
double Moving(bool broad, int steps) {
    RGame game;
    MakeGame(game, 1600, 1200);
    game.world.broadPhase = broad;
    std::mt19937 random(11);
    for (int i = 0; i < 2000; ++i) {
        CInstance* inst = AddInstance(game.run, 0, random() % 1600, random() % 1200);
        inst->SetDirection(random() % 360);
        inst->SetSpeed(2);
    }
    const double r = StepsPerSecond(game, steps);
    GameEnd(game.run);
    FreeAllInstances(game.run);
    return r;
}

// 20,000 instances on a lattice 20 pixels apart (never touching), 100 of them moving.
double MostlyStill(bool broad, int steps) {
    RGame game;
    MakeGame(game, 2840, 2840);
    game.world.broadPhase = broad;
    std::mt19937 random(12);
    for (int i = 0; i < 20000; ++i) {
        CInstance* inst = AddInstance(game.run, 0, 10 + (i % 142) * 20, 10 + (i / 142) * 20);
        if (i % 200 == 0) {
            inst->SetDirection(random() % 360);
            inst->SetSpeed(1.5);
        }
    }
    const double r = StepsPerSecond(game, steps);
    GameEnd(game.run);
    FreeAllInstances(game.run);
    return r;
}

}  // namespace

int main() {
    Platform::KeepFreedMemory();  // as kelvra-run does
    std::printf("| run | grid (steps/s) | all pairs (steps/s) | ratio |\n|---|---:|---:|---:|\n");
    const double a = Moving(true, 200), b = Moving(false, 10);
    std::printf("| 2,000 moving, collisions with their own object | %.0f | %.1f | %.0f |\n", a, b, a / b);
    std::fflush(stdout);
    const double c = MostlyStill(true, 100), d = MostlyStill(false, 2);
    std::printf("| 20,000 instances, 100 moving | %.0f | %.2f | %.0f |\n", c, d, c / d);
    return 0;
}
