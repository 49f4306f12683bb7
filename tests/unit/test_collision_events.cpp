// Collision events of the step: solid instances sent back, both sides' events, and the
// grid that finds near pairs giving exactly the events of the all-pairs walk.
#include <random>

#include "code/Instance_Class.h"
#include "code/Variable_Main.h"
#include "run/Action_Main.h"
#include "run/Event_Main.h"
#include "run/Instance_Main.h"
#include "run/Run_Main.h"
#include "TestSupport.h"

namespace {

// Objects 0 (ball) and 1 (solid wall), both with an 8 x 8 sprite whose mask is a disk.
struct RCollisionGame : RTestGame {
    RCollisionGame() {
        CSprite s;
        s.images.resize(1);
        s.images[0].SetSize(8, 8);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                s.images[0].pixels[y * 8 + x] = (x - 3.5) * (x - 3.5) + (y - 3.5) * (y - 3.5) <= 16 ? 0xFF000000 : 0;
        s.xOrigin = s.yOrigin = 4;
        s.BuildMasks(false, 0, 0, 0, 0, 0, 0, 0);
        game.resources.sprites = {s};
        game.resources.resourceNames[kSprites] = {"spr"};
        game.resources.resourceExists[kSprites] = {true};
        game.resources.objects.resize(2);
        game.resources.objects[0].sprite = game.resources.objects[1].sprite = 0;
        game.resources.objects[1].solid = true;
        game.resources.resourceNames[kObjects] = {"obj_ball", "obj_wall"};
        game.resources.resourceExists[kObjects] = {true, true};
        game.resources.lastInstanceId = 100000;
        const char* log = "global.log += string(id mod 1000) + \">\" + string(other.id mod 1000) + \" \";";
        for (auto [o, with] : {std::pair{0, 0}, {0, 1}, {1, 0}}) {
            CAction a = CAction::CodeAction(log);
            EXPECT_TRUE(PrepareAction(game.language, a)) << game.language.recordedMessage;
            game.resources.objects[o].Event(kEventCollision, with).actions = {a};
        }
        BuildDispatch(game.run);
        game.language.globals.Set(VariableId(game.language, "log"), 0, RValue::Str(""));
    }
    ~RCollisionGame() { FreeAllInstances(game.run); }
    std::string TakeLog() {
        int32_t flat = 0;
        std::string s(game.language.globals.Find(VariableId(game.language, "log"), flat)->str.str());
        game.language.globals.Set(VariableId(game.language, "log"), 0, RValue::Str(""));
        return s;
    }
};

}  // namespace

TEST(CollisionEvents, SolidPairGoesBackAndBothSidesGetTheirEvent) {
    RCollisionGame t;
    CInstance* ball = AddInstance(t.game.run, 0, 0, 0);
    CInstance* wall = AddInstance(t.game.run, 1, 12, 0);
    ball->SetHspeed(5);
    Step(t.game.run);  // 5 and 12: 7 apart, the disks (radius 4) meet
    EXPECT_EQ(t.TakeLog(), "1>2 2>1 ");
    EXPECT_EQ(ball->x, 0);  // back where it started the step
    // Not solid: it moves on through, with an event every step while they overlap.
    t.game.world.instances[1]->solid = false;
    Step(t.game.run);
    EXPECT_EQ(ball->x, 5);
    EXPECT_EQ(t.TakeLog(), "1>2 2>1 ");
    (void)wall;
}

// Random scenes run with the grid and with the all-pairs walk give the same events in the
// same order, also when events move and destroy instances.
TEST(CollisionEvents, GridMatchesAllPairs) {
    auto run = [](bool broad) {
        RCollisionGame t;
        CAction push = CAction::CodeAction(
            "x += 3; if (id mod 7 == 0) instance_destroy();"
            "if (id mod 11 == 0) with (obj_wall) y += 1;"  // moves instances far away
            "if (id mod 13 == 0 && instance_number(obj_ball) < 400) instance_create(x + 4, y, obj_ball);");
        EXPECT_TRUE(PrepareAction(t.game.language, push));
        t.game.resources.objects[0].Event(kEventCollision, 0).actions.push_back(push);
        BuildDispatch(t.game.run);
        t.game.world.broadPhase = broad;
        std::mt19937 random(7);
        for (int k = 0; k < 300; ++k) {
            CInstance* i = AddInstance(t.game.run, k % 10 == 0 ? 1 : 0, random() % 400, random() % 300);
            i->SetDirection(random() % 360);
            i->SetSpeed(random() % 4);
        }
        std::string all;
        for (int s = 0; s < 15; ++s) {
            Step(t.game.run);
            all += t.TakeLog() + "|";
        }
        return all;
    };
    const std::string withGrid = run(true);
    EXPECT_GT(withGrid.size(), 500u);  // plenty of collisions
    EXPECT_EQ(withGrid, run(false));
}
