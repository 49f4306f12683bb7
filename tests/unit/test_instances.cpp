// Instances: motion kept consistent, bounding boxes, built-in variables, the room's lists.
#include <cmath>

#include "code/Code_Exec.h"
#include "code/Code_Main.h"
#include "code/Instance_Class.h"
#include "code/Variable_Main.h"
#include "run/Instance_Main.h"
#include "run/Instance_Shape.h"
#include "TestSupport.h"

namespace {

// A game with sprite 0 (8 x 6, origin 2, 1, full box) and objects 0 (parent) and 1 (child).
struct RInstanceGame : RTestGame {
    RInstanceGame() {
        CSprite s;
        s.images.resize(4);
        for (TBitmap32& b : s.images) {
            b.SetSize(8, 6);
            for (uint32_t& p : b.pixels) p = 0xFF000000;
        }
        s.xOrigin = 2, s.yOrigin = 1;
        s.BuildMasks(false, 1, 0, 0, 0, 0, 1, 0);
        game.resources.sprites = {s};
        game.resources.resourceNames[kSprites] = {"spr"};
        game.resources.resourceExists[kSprites] = {true};
        game.resources.objects.resize(2);
        game.resources.objects[0].sprite = 0;
        game.resources.objects[0].depth = 7;
        game.resources.objects[1].parent = 0;
        game.resources.resourceNames[kObjects] = {"obj_parent", "obj_child"};
        game.resources.resourceExists[kObjects] = {true, true};
    }
    ~RInstanceGame() { FreeAllInstances(game.run); }
    // Runs code with `inst` as self.
    void Run(CInstance* inst, const std::string& text) {
        CCode code(text, false);
        ASSERT_TRUE(code.Compile(game.language)) << game.language.recordedMessage;
        RValue result;
        ASSERT_TRUE(Execute(game.language, inst, inst, code, result)) << game.language.recordedMessage;
    }
};

}  // namespace

TEST(Instances, MotionStaysConsistent) {
    CInstance i;
    i.SetHspeed(0);
    i.SetVspeed(-3);
    EXPECT_EQ(i.direction, 90);
    EXPECT_EQ(i.speed, 3);
    i.SetDirection(450);
    EXPECT_EQ(i.direction, 90);
    i.SetSpeed(1);
    EXPECT_EQ(i.hspeed, 0.0);  // snapped, not 6e-17
    EXPECT_EQ(i.vspeed, -1.0);
    i.friction = 5;
    i.ApplyFrictionAndGravity();
    EXPECT_EQ(i.speed, 0);  // stops, never reverses
    i.gravity = 0.5;
    i.ApplyFrictionAndGravity();
    EXPECT_EQ(i.direction, 270);
    EXPECT_EQ(i.vspeed, 0.5);
}

TEST(Instances, CreationBoundingBoxAndVariables) {
    RInstanceGame t;
    CInstance* a = AddInstance(t.game.run, 1, 10, 20);
    EXPECT_EQ(a->id, t.game.resources.lastInstanceId);
    EXPECT_EQ(a->spriteIndex, -1);  // the child's own object has no sprite
    EXPECT_EQ(a->bboxLeft, kNoBoundingBox);
    CInstance* b = AddInstance(t.game.run, 0, 10, 20);
    EXPECT_EQ(b->depth, 7);
    EXPECT_EQ(std::vector<int32_t>({b->bboxLeft, b->bboxTop, b->bboxRight, b->bboxBottom}),
              std::vector<int32_t>({8, 19, 15, 24}));
    t.Run(b, "image_xscale = -1; x = 100; solid = 0.51; visible = 0.5; alarm[3] = 2.6; alarm[20] = 9;"
             "image_single = 2; a = alarm[3] + alarm[20]; w = sprite_width; n = image_number;");
    EXPECT_EQ(std::vector<int32_t>({b->bboxLeft, b->bboxRight}), std::vector<int32_t>({93, 102}));
    EXPECT_TRUE(b->solid);
    EXPECT_FALSE(b->visible);
    EXPECT_EQ(b->alarm[3], 3);
    EXPECT_EQ(b->imageIndex, 2);
    EXPECT_EQ(b->imageSpeed, 0);
    int32_t flat = 0;
    EXPECT_EQ(*b->variables.Find(VariableId(t.game.language, "a"), flat), RValue(2.0));  // alarm[20] reads alarm[0]: -1
    EXPECT_EQ(*b->variables.Find(VariableId(t.game.language, "w"), flat), RValue(-8.0));
    EXPECT_EQ(*b->variables.Find(VariableId(t.game.language, "n"), flat), RValue(4.0));
}

// The last 32-bit id is handed out once; after it the game ends with a fatal error rather
// than going on with negative ids.
TEST(Instances, IdsThatRunOutEndTheGame) {
    RInstanceGame t;
    t.game.language.showErrors = false;
    t.game.resources.lastInstanceId = INT32_MAX - 1;
    EXPECT_EQ(AddInstance(t.game.run, 0, 0, 0)->id, INT32_MAX);
    EXPECT_FALSE(t.game.language.errorOccurred);
    EXPECT_EQ(AddInstance(t.game.run, 0, 0, 0)->id, INT32_MAX);
    EXPECT_TRUE(t.game.language.errorLast.ends_with("No instance ids are left.")) << t.game.language.errorLast;
    EXPECT_EQ(t.game.world.roomChangeRequest, -400);
    EXPECT_EQ(t.game.resources.lastInstanceId, INT32_MAX);
}

TEST(Instances, ListsFollowRemovalAndActivation) {
    RInstanceGame t;
    CInstance* a = AddInstance(t.game.run, 0, 0, 0);
    CInstance* b = AddInstance(t.game.run, 1, 0, 0);
    CInstance* c = AddInstance(t.game.run, 1, 0, 0);
    EXPECT_EQ(t.game.world.instancesByObject[0], (std::vector<CInstance*>{a, b, c}));  // the family
    EXPECT_EQ(t.game.world.instancesByObjectExact[1], (std::vector<CInstance*>{b, c}));
    a->deactivateMark = true;
    ApplyActivation(t.game.run);
    EXPECT_EQ(t.game.world.instances, (std::vector<CInstance*>{b, c}));
    a->deactivateMark = false;
    ApplyActivation(t.game.run);
    EXPECT_EQ(t.game.world.instances, (std::vector<CInstance*>{b, c, a}));  // back at the end
    b->marked = true;
    RemoveMarked(t.game.run);
    EXPECT_EQ(t.game.world.instances, (std::vector<CInstance*>{c, a}));
    EXPECT_EQ(t.game.world.instancesByObject[0], (std::vector<CInstance*>{c, a}));
}

TEST(Instances, ChangeCopyCountAndActivationFunctions) {
    RInstanceGame t;
    t.game.resources.lastInstanceId = 100000;  // ids of instances, not object indices
    CInstance* a = AddInstance(t.game.run, 1, 5, 5);
    CInstance* b = AddInstance(t.game.run, 0, 50, 50);
    const int32_t aId = a->id;
    t.Run(a, "v = 7; instance_change(obj_parent, false);");
    EXPECT_TRUE(a->marked);
    CInstance* changed = t.game.world.instances.back();
    EXPECT_EQ(changed->id, aId);
    EXPECT_EQ(changed->objectIndex, 0);
    EXPECT_EQ(changed->depth, 7);  // from the new object
    t.Run(b, "found = instance_find(obj_parent, 1); n = instance_number(obj_parent); "
             "nc = instance_number(obj_child); e = instance_exists(" + std::to_string(aId) + ");"
             "w = (" + std::to_string(aId) + ").v; c = instance_copy(false);");
    auto var = [&](CInstance* i, const char* name) {
        int32_t flat = 0;
        const RValue* v = i->variables.Find(VariableId(t.game.language, name), flat);
        return v ? *v : RValue(-999.0);
    };
    EXPECT_EQ(var(b, "found"), RValue(double(aId)));  // the changed one, after b in the list
    EXPECT_EQ(var(b, "n"), RValue(2.0));
    EXPECT_EQ(var(b, "nc"), RValue(0.0));  // the old child is marked
    EXPECT_EQ(var(b, "e"), RValue(1.0));
    EXPECT_EQ(var(b, "w"), RValue(7.0));  // the id reaches the new instance and its variables
    CInstance* copy = t.game.world.instances.back();
    EXPECT_EQ(var(b, "c"), RValue(double(copy->id)));
    EXPECT_NE(copy->id, b->id);
    EXPECT_EQ(var(copy, "found"), RValue(double(aId)));  // variables copied
    RemoveMarked(t.game.run);

    // Deactivation by region keeps self when asked; activation by object brings them back
    // at the end of the list.
    t.Run(b, "instance_deactivate_region(0, 0, 20, 20, true, true);");
    EXPECT_EQ(t.game.world.deactivated, (std::vector<CInstance*>{changed}));
    t.Run(b, "instance_deactivate_all(true); k = instance_number(all);");
    EXPECT_EQ(var(b, "k"), RValue(1.0));
    t.Run(b, "instance_activate_object(obj_parent);");
    EXPECT_EQ(t.game.world.instances, (std::vector<CInstance*>{b, changed, copy}));
    t.Run(b, "instance_change(99, true); instance_sprite(5);");
    EXPECT_NE(t.game.language.errorLast.find("Setting instance to non-existing sprite: 5"), std::string::npos);
    EXPECT_EQ(b->objectIndex, 0);
    EXPECT_EQ(b->spriteIndex, 0);
}

// Pixel tests on the 8 x 6 sprite with origin (2, 1): plain, scaled and rotated placements.
TEST(Instances, CollisionPixelTests) {
    RInstanceGame t;
    CInstance* a = AddInstance(t.game.run, 0, 10, 20);  // covers 8..15 x 19..24
    const struct {
        double xscale, angle, px, py;
        bool precise, expected;
    } points[] = {
        {1, 0, 8, 19, true, true},      {1, 0, 15, 24, true, true},   {1, 0, 16, 19, true, false},
        {1, 0, 7.6, 19, true, false},   // rounds into the mask, but the box test comes first
        {2, 0, 21, 20, true, true},     {2, 0, 22, 20, true, false},  // twice as wide: 6..21
        {1, 45, 8, 16, false, true},    {1, 45, 8, 16, true, false},  // the corner of a turned box is empty
        {1, 90, 10 + 1, 20 + 2, true, true},  // rotated: (1, 2) from the origin
        {1, 90, 10 - 5, 20, true, false},
    };
    for (const auto& p : points) {
        SetXscale(t.game.run, *a, p.xscale);
        SetAngle(t.game.run, *a, p.angle);
        EXPECT_EQ(PointTest(t.game.run, *a, p.precise, p.px, p.py), p.expected)
            << "scale " << p.xscale << " angle " << p.angle << " at " << p.px << ", " << p.py;
    }
    SetXscale(t.game.run, *a, 1);
    SetAngle(t.game.run, *a, 0);
    EXPECT_TRUE(RectangleTest(t.game.run, *a, true, 0, 0, 8, 19));
    EXPECT_FALSE(RectangleTest(t.game.run, *a, true, 0, 0, 7, 30));
    EXPECT_TRUE(EllipseTest(t.game.run, *a, true, 15, 20, 40, 24));  // its leftmost point is (15, 22)
    EXPECT_FALSE(EllipseTest(t.game.run, *a, true, 14, 23, 30, 40));  // the corner (15, 24) lies outside it
    EXPECT_TRUE(LineTest(t.game.run, *a, true, 0, 10, 20, 30));
    EXPECT_FALSE(LineTest(t.game.run, *a, true, 0, 30, 7, 10));
    CInstance* b = AddInstance(t.game.run, 0, 17, 25);  // covers 15..22 x 24..29: one shared pixel
    EXPECT_TRUE(InstanceTest(t.game.run, *a, *b, true));
    SetPosition(t.game.run, *b, 18, 25);
    EXPECT_FALSE(InstanceTest(t.game.run, *a, *b, true));
    EXPECT_FALSE(InstanceTest(t.game.run, *a, *a, true));
    SetPosition(t.game.run, *b, 17, 25);
    b->marked = true;
    EXPECT_FALSE(InstanceTest(t.game.run, *a, *b, true));
}
