// 3D drawing: the model text form, the solids' vertices, the world transformation and its
// stack, the depth, and the classic per-vertex lighting.
#include <gtest/gtest.h>

#include <cmath>

#include "TestSupport.h"
#include "graphics/Graphics_3D.h"

namespace {

// l and d are references into the base's game, which is fully built before these members
// initialize. Num runs a built-in and keeps only the result's real part.
struct R3DGame : RTestGame {
    RLanguage& l = game.language;
    R3DState& d = game.graphics.d3d;
    double Num(const char* name, std::vector<RValue> args = {}) { return CallBuiltin(l, name, std::move(args)).real; }
    // Where the world matrix takes a point.
    std::array<float, 3> Apply(float x, float y, float z) {
        // The matrix is laid out as four columns of four, with the translation at 12, 13 and 14.
        const float* m = d.world.m;
        return {x * m[0] + y * m[4] + z * m[8] + m[12], x * m[1] + y * m[5] + z * m[9] + m[13],
                x * m[2] + y * m[6] + z * m[10] + m[14]};
    }
};

}  // namespace

TEST(Models, TextFormRoundTripsAndRefusesDamage) {
    C3DModel m;
    m.records = {{0, {5}}, {2, {1, -12.5, 0.123456}}, {11, {0, 0, 0, 10, 10, 20, 1, 2, 1, 24}}, {1, {}}};
    const std::string text = ModelText(m);
    // "100\r\n4\r\n" is 8 characters. The first record is padded to ten values: "0", plus ten "
    // X.XXXX" of 7 characters each, plus CRLF, totals 73.
    EXPECT_EQ(text.substr(0, 8 + 73), "100\r\n4\r\n0 5.0000 0.0000 0.0000 0.0000 0.0000 0.0000 0.0000 0.0000 0.0000 0.0000\r\n");
    EXPECT_NE(text.find("\r\n2 1.0000 -12.5000 0.1235 0.0000"), std::string::npos);
    C3DModel back;
    ASSERT_TRUE(ReadModelText(text, back));
    ASSERT_EQ(back.records.size(), 4u);
    EXPECT_EQ(back.records[2], m.records[2]);
    EXPECT_EQ(back.records[1].values[2], 0.1235);  // four decimals kept
    // Count 1, then one record of kind 3 whose first value 1e2 reads as 100.
    EXPECT_TRUE(ReadModelText("100 1\n 3   1e2 2 3 4 5 6 7 8 9 10", back));  // any whitespace, any notation
    EXPECT_EQ(back.records[0].values[0], 100);
    // Each text fails on one point: it is empty, has version 101, has two records announced but
    // one present, has a non-numeric count, has a word among the values, has a negative count, or
    // has a kind beyond 32 bits. A failed read must also leave the four-record copy empty.
    for (const char* bad : {"", "101\r\n0\r\n", "100\r\n2\r\n1 0 0 0 0 0 0 0 0 0 0\r\n", "100\r\nx\r\n",
                            "100\r\n1\r\n2 1 2 3 4 5 6 7 8 nine 10\r\n", "100\r\n-1\r\n",
                            "100\r\n1\r\n5011110000 1 2 3 4 5 6 7 8 9 10\r\n"}) {  // a kind beyond 32 bits
        C3DModel damaged = m;
        EXPECT_FALSE(ReadModelText(bad, damaged)) << bad;
        EXPECT_TRUE(damaged.records.empty()) << bad;
    }
}

TEST(Models, SavedLoadedAndDrawnThroughGameCode) {
    R3DGame t;
    CScratchDir dir;
    // The relative name shape.d3d then lands inside the scratch folder.
    RWorkingDir cwd(dir.Path());
    const double m = t.Num("d3d_model_create");
    t.Num("d3d_model_block", {m, 0.0, 0.0, 0.0, 10.0, 10.0, 10.0, 1.0, 1.0});
    t.Num("d3d_model_vertex_normal_texture_color", {m, 1.0, 2.0, 3.0, 0.0, 0.0, 1.0, 0.5, 0.25, 255.0, 0.5});
    t.Num("d3d_model_save", {m, RValue::Str("shape.d3d")});
    const double n = t.Num("d3d_model_create");
    EXPECT_EQ(n, m + 1);
    t.Num("d3d_model_load", {n, RValue::Str("shape.d3d")});
    EXPECT_EQ(t.d.models[int(n)]->records, t.d.models[int(m)]->records);
    t.Num("d3d_model_load", {n, RValue::Str("missing.d3d")});
    EXPECT_TRUE(t.d.models[int(n)]->records.empty());
    t.Num("d3d_model_destroy", {m});
    EXPECT_EQ(t.Num("d3d_model_create"), m);  // the free slot is taken again
}

// The vertex buffer holds only the last batch drawn. The counts imply the cylinder's steps are
// raised to at least 3 and capped at 128: for 500 steps, 130 = the centre plus 128 + 1 rim points.
// The wall from (5, 5) to (5, 5) has no extent and draws nothing.
TEST(Solids, VertexCounts) {
    R3DGame t;
    RGraphics& g = t.game.graphics;
    DrawBlock(g, 0, 0, 0, 1, 1, 1, -1, 1, 1);
    EXPECT_EQ(t.d.vertices.size(), 4u);  // the last of six fans
    DrawCylinder(g, 0, 0, 0, 1, 1, 1, -1, 1, 1, true, 2, false);
    EXPECT_EQ(t.d.vertices.size(), 5u);  // bottom fan: the centre and 3 + 1 rim points
    DrawCylinder(g, 0, 0, 0, 1, 1, 1, -1, 1, 1, true, 500, false);
    EXPECT_EQ(t.d.vertices.size(), 130u);
    DrawCylinder(g, 0, 0, 0, 1, 1, 1, -1, 1, 1, false, 24, true);
    EXPECT_EQ(t.d.vertices.size(), 50u);  // the cone's strip: apex and rim 25 times
    DrawEllipsoid(g, 0, 0, 0, 1, 1, 1, -1, 1, 1, 24);
    EXPECT_EQ(t.d.vertices.size(), 50u);
    const double zs[] = {t.d.vertices.front().z, t.d.vertices.back().z};
    EXPECT_FLOAT_EQ(zs[1], 0);  // the last band ends at z1
    g.states.textureRepeat = false;
    t.d.vertices.clear();
    DrawWall(g, 5, 5, 0, 5, 5, 10, -1, 1, 1);
    EXPECT_TRUE(t.d.vertices.empty());
    EXPECT_FALSE(g.states.textureRepeat);
    DrawFloor(g, 0, 0, 0, 10, 10, 0, -1, 2, 3);
    ASSERT_EQ(t.d.vertices.size(), 4u);
    EXPECT_EQ(t.d.vertices[2].u, 2);
    EXPECT_EQ(t.d.vertices[2].v, 3);
    EXPECT_FALSE(g.states.textureRepeat);  // restored after the solid
}

TEST(Transforms, WorldStackAndDepth) {
    R3DGame t;
    // The origin goes to (100, 0, 0) and is then turned 90 degrees about z, landing at (0, -100).
    t.Num("d3d_transform_set_translation", {100.0, 0.0, 0.0});
    t.Num("d3d_transform_add_rotation_z", {90.0});
    const auto p = t.Apply(0, 0, 0);
    EXPECT_NEAR(p[0], 0, 1e-4);
    EXPECT_NEAR(p[1], -100, 1e-4);
    // The stack takes 1001 pushes, and the 1002nd returns 0. stack_top then brings back the pushed
    // matrix over the identity.
    for (int i = 0; i < 1001; ++i) ASSERT_EQ(t.Num("d3d_transform_stack_push"), 1) << i;
    EXPECT_EQ(t.Num("d3d_transform_stack_push"), 0);
    t.Num("d3d_transform_set_identity");
    EXPECT_EQ(t.Num("d3d_transform_stack_top"), 1);
    EXPECT_NEAR(t.Apply(0, 0, 0)[1], -100, 1e-4);
    t.Num("d3d_transform_stack_clear");
    EXPECT_EQ(t.Num("d3d_transform_stack_empty"), 1);
    EXPECT_EQ(t.Num("d3d_transform_stack_pop"), 0);
    EXPECT_EQ(t.Num("d3d_transform_stack_discard"), 0);
    // Outside 3D mode the depth is ignored; inside, 20000 is limited to 16000.
    t.Num("d3d_set_depth", {20000.0});
    EXPECT_EQ(t.game.graphics.states.depth, 0);  // outside 3D mode
    t.Num("d3d_start");
    t.Num("d3d_set_depth", {20000.0});
    EXPECT_EQ(t.game.graphics.states.depth, 16000);
    EXPECT_TRUE(t.game.graphics.states.hiddenSurface && t.game.graphics.states.perspective);
    t.Num("d3d_end");
    EXPECT_FALSE(t.game.graphics.states.mode3D || t.game.graphics.states.hiddenSurface);
}

TEST(Lighting, DirectionalAndPointLights) {
    R3DGame t;
    // 16777215 is 0xFFFFFF, so the light is white. A normal of (0, 0, 1) faces back up the light's
    // direction, so it is lit fully.
    t.Num("d3d_light_define_direction", {0.0, 0.0, 0.0, -1.0, 16777215.0});  // shining down the -z axis
    R3DVertex up{0, 0, 0, 0, 0, 1, 0xFF808080u, 0, 0};
    EXPECT_EQ(LitColor(t.d, up), 0xFF000000u);  // not enabled yet: no light at all
    t.Num("d3d_light_enable", {0.0, 1.0});
    EXPECT_EQ(LitColor(t.d, up), 0xFF808080u);  // facing the light: its own colour
    R3DVertex away = up;
    away.nz = -1;
    EXPECT_EQ(LitColor(t.d, away), 0xFF000000u);
    R3DVertex side = up;
    side.nx = 1, side.nz = 1;  // 45 degrees: cos 45 of the light
    // The normal (1, 0, 1) is normalised before use: 128 × √0.5 = 90.5, rounded to 91.
    EXPECT_EQ(LitColor(t.d, side) & 255, static_cast<uint32_t>(std::lround(128 * std::sqrt(0.5))));
    // A red point light 10 away with range 40: 1 / (1 + 4 * 10 / 40) = one half.
    t.Num("d3d_light_enable", {0.0, 0.0});
    t.Num("d3d_light_define_point", {1.0, 0.0, 0.0, 10.0, 40.0, 255.0});
    t.Num("d3d_light_enable", {1.0, 1.0});
    R3DVertex white{0, 0, 0, 0, 0, 1, 0xFFFFFFFFu, 0, 0};
    // Light 0 is off, so only the red point light counts: 255 × 0.5 = 127.5, which rounds to 0x80
    // red.
    EXPECT_EQ(LitColor(t.d, white), 0xFF800000u);
    // A range of 5 is shorter than the distance of 10, so the vertex gets no light.
    t.Num("d3d_light_define_point", {1.0, 0.0, 0.0, 10.0, 5.0, 255.0});  // out of its range
    EXPECT_EQ(LitColor(t.d, white), 0xFF000000u);
}
