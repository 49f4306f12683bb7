// The sprite and background functions of game code: getters, errors, files, textures,
// gradients, masks, merging and images taken from the screen.
#include <gtest/gtest.h>

#include <set>

#include "code/Instance_Class.h"
#include "graphics/Graphics_Device.h"
#include "platform/Platform_Window.h"
#include "resources/BM32_Bitmap.h"
#include "run/Function_Resource.h"
#include "run/Instance_Shape.h"
#include "TestSupport.h"

namespace {

// An opaque grey with each of the three channels set to v. For example, Grey(64) is 0xFF404040.
uint32_t Grey(int v) { return 0xFF000000u | uint32_t(v) * 0x010101u; }

// Sprite 0 "spr_a" (two 4 × 3 images, origin 1, 2, box 0,1 - 3,2), an empty slot 1, sprite
// 2 "spr_small" (one opaque 2 × 2 image) and background 0 "bk" (5 × 2).
struct RImageGame : RTestGame {
    // The instance passed as the caller to every call.
    CInstance self{0, 0};
    RImageGame() {
        // The box is computed before use so that the bbox getters read 0,1 - 3,2.
        game.resources.sprites.push_back(TwoImageSprite());
        game.resources.sprites[0].ComputeBoundingBox();
        // An empty sprite at index 1, marked as missing below, puts a missing sprite in the middle
        // of the list.
        game.resources.sprites.emplace_back();
        CSprite& small = game.resources.sprites.emplace_back();
        small.images.assign(1, TBitmap32(2, 2));
        // Every pixel gets the same opaque value, which the merge test looks for later.
        for (uint32_t& p : small.images[0].pixels) p = 0xFF00FF00u;
        small.BuildMasks(false, 0, 0, 0, 0, 0, 0, 0);
        game.resources.resourceNames[kSprites] = {"spr_a", "", "spr_small"};
        game.resources.resourceExists[kSprites] = {true, false, true};
        // A 5 × 2 background of one colour, so background_get_width and background_get_height read
        // 5 and 2.
        game.resources.backgrounds.emplace_back().CreateColour(5, 2, 0x0000FF);
        game.resources.resourceNames[kBackgrounds] = {"bk"};
        game.resources.resourceExists[kBackgrounds] = {true};
        // Textures are made once every image exists, so the texture check starts from one texture
        // per image.
        CreateAllTextures(game.graphics, game.resources);
    }
    // Runs one or more calls separated by semicolons and returns what CallEach returns.
    RValue Call(const std::string& code) { return CallEach(&self, code); }
    double Real(const std::string& code) { return Call(code).real; }
    // Every existing image has a texture of its own and no other texture is in use.
    void ExpectTexturesMatchImages() {
        // Collects every texture id seen. insert fails on a repeat, so two images sharing one
        // texture fail the check.
        std::set<int32_t> ids;
        size_t images = 0;
        for (size_t i = 0; i < game.resources.sprites.size(); ++i) {
            // Slots that do not exist, such as empty sprite 1 or a deleted resource, are skipped
            // and count no images.
            if (!ResourceExists(game.resources, kSprites, int64_t(i))) continue;
            const CSprite& s = game.resources.sprites[i];
            ASSERT_EQ(s.textures.size(), s.images.size()) << "sprite " << i;
            images += s.images.size();
            for (int32_t id : s.textures) EXPECT_TRUE(TextureExists(game.graphics, id) && ids.insert(id).second) << id;
        }
        for (size_t i = 0; i < game.resources.backgrounds.size(); ++i) {
            if (!ResourceExists(game.resources, kBackgrounds, int64_t(i))) continue;
            // A background counts as one image with one texture.
            ++images;
            const int32_t id = game.resources.backgrounds[i].texture;
            EXPECT_TRUE(TextureExists(game.graphics, id) && ids.insert(id).second) << "background " << i;
        }
        // The total of inUse over all slots must equal the number of existing images, so a texture
        // left in use by a deleted or replaced image fails the test.
        size_t inUse = 0;
        for (const RTexture& t : game.graphics.textures.slots) inUse += t.inUse;
        EXPECT_EQ(inUse, images);
    }
};

// Wraps a path in double quotes so it can be placed in game code as a string literal.
std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

TEST(ResourceImages, GettersNamesAndSetters) {
    RImageGame t;
    const struct {
        const char* code;
        double value;
    } reals[] = {
        {"sprite_exists(0.4)", 1},      {"sprite_exists(1)", 0},          {"sprite_exists(-1)", 0},
        {"sprite_get_number(0)", 2},    {"sprite_get_width(0)", 4},       {"sprite_get_height(0)", 3},
        {"sprite_get_xoffset(0)", 1},   {"sprite_get_yoffset(0)", 2},     {"sprite_get_bbox_left(0)", 0},
        {"sprite_get_bbox_top(0)", 1},  {"sprite_get_bbox_right(0)", 3},  {"sprite_get_bbox_bottom(0)", 2},
        {"sprite_get_width(1)", -1},    {"sprite_get_bbox_left(9)", -1},  {"sprite_get_number(1)", -1},
        {"background_exists(0)", 1},    {"background_exists(1)", 0},      {"background_get_width(0)", 5},
        {"background_get_height(0)", 2}, {"background_get_width(1)", -1}, {"background_get_height(-1)", -1},
    };
    // sprite_exists(0.4) is 1, so the fractional index reaches sprite 0. Missing sprite 1, index 9
    // and index -1 give -1 from every getter.
    for (const auto& c : reals) EXPECT_EQ(t.Real(c.code), c.value) << c.code;
    const struct {
        const char* code;
        const char* text;
    } texts[] = {
        {"sprite_name(0)", "spr_a"},           {"sprite_get_name(2)", "spr_small"},
        {"sprite_name(1)", "<undefined>"},     {"background_get_name(0)", "bk"},
        {"background_name(3)", "<undefined>"},
    };
    for (const auto& c : texts) EXPECT_EQ(t.Call(c.code).str.view(), c.text) << c.code;

    // 2.5 becomes 2 and 3.5 becomes 4, each rounded to the nearest even integer. The call on
    // missing sprite 1 must leave no error, as the check at the end shows.
    t.Call("sprite_set_offset(0, 2.5, 3.5); sprite_set_offset(1, 7, 7)");  // halves to even
    EXPECT_EQ(t.game.resources.sprites[0].xOrigin, 2);
    EXPECT_EQ(t.game.resources.sprites[0].yOrigin, 4);
    // The deleted sprite's width is -1 and its name "<undefined>".
    EXPECT_EQ(t.Real("sprite_delete(2)"), 1);
    // Reads after the delete behave like those of a missing sprite.
    EXPECT_EQ(t.Real("sprite_get_width(2)"), -1);
    EXPECT_EQ(t.Call("sprite_name(2)").str.view(), "<undefined>");
    EXPECT_FALSE(t.game.language.errorOccurred) << t.game.language.errorLast;
    // The deleted sprite's textures must be released as well.
    t.ExpectTexturesMatchImages();
}

TEST(ResourceImages, ErrorsReportAndLeaveZero) {
    RImageGame t;
    // Each call targets a missing sprite or background (slot 1, or an index past the end) or gives
    // an empty file name. Each is expected to return 0 and leave its message.
    const struct {
        const char* code;
        const char* message;
    } cases[] = {
        {"sprite_replace(1, 'a.png', 1, 0, 0, 0, 0)", "Trying to replace non-existing sprite."},
        {"sprite_replace_sprite(7, 'a.spr')", "Trying to replace non-existing sprite."},
        {"sprite_add_from_screen(1, 0, 0, 4, 4, 0, 0)", "Trying to add to non-existing sprite."},
        {"sprite_delete(1)", "Trying to delete non-existing sprite."},
        {"sprite_duplicate(1)", "Trying to duplicate non-existing sprite."},
        {"sprite_assign(0, 1)", "Error assigning a sprite."},
        {"sprite_assign(3, 0)", "Error assigning a sprite."},
        {"sprite_merge(1, 0)", "Trying to merge to non-existing sprite."},
        {"sprite_merge(0, 1)", "Trying to merge from non-existing sprite."},
        {"sprite_save(1, 0, 'a.png')", "Trying to save non-existing sprite bitmap."},
        {"sprite_save(0, 0, '')", "Trying to save sprite bitmap to empty image file name."},
        {"sprite_save_strip(1, 'a.png')", "Trying to save non-existing sprite bitmap."},
        {"sprite_save_strip(0, '')", "Trying to save sprite bitmap to empty image file name."},
        {"sprite_collision_mask(1, 0, 0, 0, 0, 0, 0, 0, 0)", "Trying to set collision mode for non-existing sprite."},
        {"background_replace(1, 'a.png', 0, 0)", "Trying to replace non-existing background."},
        {"background_replace_background(1, 'a.bkg')", "Trying to replace non-existing background."},
        {"background_delete(1)", "Trying to delete non-existing background."},
        {"background_duplicate(1)", "Trying to duplicate non-existing background."},
        {"background_assign(0, 1)", "Error assigning a background."},
        {"background_save(1, 'a.png')", "Trying to save non-existing background bitmap."},
        {"background_save(0, '')", "Trying to save background bitmap to empty image file name."},
    };
    for (const auto& c : cases) {
        // Cleared first, or the substring check could pass on a message left by an earlier case.
        t.game.language.errorLast.clear();
        EXPECT_EQ(t.Real(c.code), 0) << c.code;
        EXPECT_NE(t.game.language.errorLast.find(c.message), std::string::npos) << c.code << ": " << t.game.language.errorLast;
    }
    // No failed call may create or drop a texture.
    t.ExpectTexturesMatchImages();
}

// Loads, failed loads, copies and deletions keep one texture per image and no stale ones.
TEST(ResourceImages, AddReplaceCopyAndDelete) {
    RImageGame t;
    CScratchDir dir;
    // A 6 × 2 strip of opaque pixels whose value rises by 40 per column, saved as a PNG for game
    // code to load.
    TBitmap32 strip(6, 2);
    for (int x = 0; x < 6; ++x) strip.Pixel(x, 0) = strip.Pixel(x, 1) = 0xFF000000u | uint32_t(x * 40);
    ASSERT_TRUE(strip.SaveToPng(dir.File("strip.png")));
    // none.png is never written, so every load from it fails.
    const std::string png = Quoted(dir.File("strip.png")), missing = Quoted(dir.File("none.png"));

    // A failed add leaves the count, and the next add takes the index it would have had.
    EXPECT_EQ(t.Real("sprite_add(" + missing + ", 3, 0, 0, 0, 0)"), -1);
    // Failed adds return -1 and leave the sprite count at 3, so the next add still gets index 3.
    EXPECT_EQ(t.Real("background_add(" + missing + ", 0, 0)"), -1);
    EXPECT_EQ(t.Real("sprite_add_sprite(" + missing + ")"), -1);
    EXPECT_EQ(t.game.resources.resourceNames[kSprites].size(), 3u);
    // Three images cut from a 6-wide strip are each 2 wide, so 3 · 100 + 2 = 302.
    EXPECT_EQ(t.Real("sprite_add(" + png + ", 3, 0, 0, 1, 1)"), 3);
    EXPECT_EQ(t.Call("sprite_name(3)").str.view(), "__newsprite3");
    EXPECT_EQ(t.Real("sprite_get_number(3)") * 100 + t.Real("sprite_get_width(3)"), 302);
    // The background takes the whole strip, width 6, at index 1 after bk.
    EXPECT_EQ(t.Real("background_add(" + png + ", 0, 0)"), 1);
    EXPECT_EQ(t.Real("background_get_width(1)"), 6);

    // A failed replace returns 0 and keeps sprite 0's two images. A replace that succeeds with 2
    // images from the strip gives width 6 / 2 = 3.
    EXPECT_EQ(t.Real("sprite_replace(0, " + missing + ", 1, 0, 0, 0, 0)"), 0);
    EXPECT_EQ(t.Real("sprite_get_number(0)"), 2);
    EXPECT_EQ(t.Real("sprite_replace(0, " + png + ", 2, 0, 0, 0, 0)"), 1);
    EXPECT_EQ(t.Real("sprite_get_width(0)"), 3);
    EXPECT_EQ(t.Real("background_replace(0, " + png + ", 0, 0)"), 1);
    EXPECT_EQ(t.Real("background_get_width(0)"), 6);
    t.ExpectTexturesMatchImages();

    // The duplicate takes index 4 and has equal pixels.
    EXPECT_EQ(t.Real("sprite_duplicate(3)"), 4);
    EXPECT_EQ(t.game.resources.sprites[4].images, t.game.resources.sprites[3].images);
    // sprite_assign(2, 2) assigns a sprite to itself. The checks below expect this to raise no
    // error and leave the textures consistent.
    t.Call("sprite_assign(1, 2); sprite_assign(2, 2); background_assign(0, 1)");  // fills the empty slot 1
    EXPECT_EQ(t.Real("sprite_get_width(1)"), 2);
    // Background 0 now holds a copy of background 1, and its duplicate takes index 2.
    EXPECT_EQ(t.Real("background_duplicate(0)"), 2);
    // Each delete returns 1.
    EXPECT_EQ(t.Real("sprite_delete(3) + background_delete(1)"), 2);
    // Alpha is taken from sprite 2 into sprite 0, and from background 2 into background 0. Neither
    // call may report an error.
    t.Call("sprite_set_alpha_from_sprite(0, 2); background_set_alpha_from_background(0, 2)");
    EXPECT_FALSE(t.game.language.errorOccurred) << t.game.language.errorLast;
    t.ExpectTexturesMatchImages();
}

TEST(ResourceImages, SaveWritesPngOrBitmap) {
    RImageGame t;
    CScratchDir dir;
    // Marks one pixel of image 1 so the strip shows where that image lands.
    t.game.resources.sprites[0].images[1].Pixel(0, 0) = 0xFF102030u;
    // '%' is replaced by the file path. The file's first bytes must match magic, whatever the case
    // of the extension, and strip.bmp is expected to start with the PNG signature. Image 2 does
    // not exist, so nothing is written for it. The strip is 8 wide because its two 4-wide images
    // sit side by side.
    const struct {
        const char* code;
        const char* file;
        const char* magic;  // "" when nothing is written
        int width;
    } cases[] = {
        {"sprite_save(0, 1, '%')", "shot.PNG", "\x89PNG", 4},
        {"sprite_save(0, 1, '%')", "shot.bmp", "BM", 4},
        {"sprite_save(0, 2, '%')", "none.png", "", 0},
        {"sprite_save_strip(0, '%')", "strip.bmp", "\x89PNG", 8},
        {"background_save(0, '%')", "back.Png", "\x89PNG", 5},
        {"background_save(0, '%')", "back.bmp", "BM", 5},
    };
    for (const auto& c : cases) {
        std::string code = c.code;
        code.replace(code.find('%'), 1, dir.File(c.file));
        t.Call(code);
        // A missing file reads as empty, which matches the empty magic.
        const std::string bytes = Platform::FileExists(dir.File(c.file)) ? ReadText(dir.File(c.file)) : "";
        EXPECT_EQ(bytes.substr(0, std::string(c.magic).size()), c.magic) << c.file;
        // Width 0 marks the case with no file to load back.
        if (!c.width) continue;
        TBitmap32 back;
        ASSERT_TRUE(back.LoadFromFile(dir.File(c.file))) << c.file;
        EXPECT_EQ(back.width, c.width) << c.file;
        // In a BMP file the bits-per-pixel field sits at byte offset 28, after the 14-byte file
        // header and the info header's size, width, height and planes. It must read 32.
        if (bytes.substr(0, 2) == "BM") EXPECT_EQ(bytes[28], 32) << c.file << ": bits per pixel";
    }
    TBitmap32 strip;
    ASSERT_TRUE(strip.LoadFromFile(dir.File("strip.bmp")));
    EXPECT_EQ(strip.Pixel(4, 0), 0xFF102030u);  // image 1 at x = 4
    EXPECT_EQ(strip.Pixel(7, 2), 0x80FFFFFFu);
    EXPECT_FALSE(t.game.language.errorOccurred) << t.game.language.errorLast;
}

// Black to white (or the colours given) at chosen pixels of each kind.
TEST(ResourceImages, GradientKinds) {
    RImageGame t;
    // Each case makes a w × h background of one kind and checks one pixel. Colour 0x123456 comes
    // back as pixel 0xFF563412: its bytes in reverse order, with full alpha. In kind 0, x 1 of 4
    // gives 255 · 1/4 = 63.75, rounded to 64. In kind 1, y 2 of 4 gives 127.5, which rounds to 128
    // (even). With col2 0x050505, 5 · 2/4 = 2.5 rounds to 2.
    const struct {
        int w, h, col1, col2, kind, x, y;
        uint32_t pixel;
    } cases[] = {
        {4, 2, 0, 0xFFFFFF, 0, 1, 1, Grey(64)},      {4, 2, 0, 0xFFFFFF, 0, 3, 0, Grey(191)},
        {2, 4, 0, 0xFFFFFF, 1, 0, 2, Grey(128)},     {2, 4, 0, 0x050505, 1, 1, 2, Grey(2)},  // 2.5 to even
        {7, 5, 0, 0xFFFFFF, 2, 1, 1, Grey(128)},     {7, 5, 0, 0xFFFFFF, 2, 3, 2, Grey(255)},
        {7, 5, 0, 0xFFFFFF, 2, 5, 3, Grey(128)},     {7, 5, 0, 0xFFFFFF, 2, 6, 4, Grey(0)},
        {6, 6, 0, 0xFFFFFF, 3, 1, 2, Grey(85)},      {6, 6, 0, 0xFFFFFF, 3, 1, 1, Grey(0)},
        {6, 6, 0, 0xFFFFFF, 3, 2, 2, Grey(170)},     {5, 1, 0, 0xFFFFFF, 4, 3, 0, Grey(255)},
        {5, 1, 0, 0xFFFFFF, 4, 4, 0, Grey(128)},     {1, 5, 0, 0xFFFFFF, 5, 0, 1, Grey(128)},
        {4, 4, 0, 0xFFFFFF, 6, 0, 2, Grey(128)},     {4, 4, 0, 0xFFFFFF, 6, 3, 0, Grey(191)},
        {4, 4, 0, 0xFFFFFF, 7, 0, 3, Grey(64)},     {4, 4, 0, 0xFFFFFF, 8, 0, 0, Grey(191)},
        {4, 4, 0, 0xFFFFFF, 8, 1, 1, Grey(64)},      {4, 4, 0, 0xFFFFFF, 8, 3, 3, Grey(0)},
        {4, 4, 0, 0xFFFFFF, 9, 3, 0, Grey(191)},     {4, 4, 0, 0xFFFFFF, 10, 0, 3, Grey(191)},
        {4, 4, 0, 0xFFFFFF, 11, 3, 3, Grey(191)},    {4, 4, 0, 0xFFFFFF, 11, 0, 0, Grey(0)},
        {3, 2, 0x123456, 0xFFFFFF, 12, 2, 1, 0xFF563412u},  // another kind: col1 alone
        {1, 3, 0x0000FF, 0xFFFFFF, 2, 0, 1, 0xFFFF0000u},   // no m to divide by: col1
    };
    for (const auto& c : cases) {
        const std::string code = "background_create_gradient(" + std::to_string(c.w) + ", " + std::to_string(c.h) +
                                 ", " + std::to_string(c.col1) + ", " + std::to_string(c.col2) + ", " +
                                 std::to_string(c.kind) + ")";
        // The result is the new background's index. The size is packed as w · 100 + h so one
        // comparison covers both.
        const int64_t index = int64_t(t.Real(code));
        ASSERT_TRUE(ResourceExists(t.game.resources, kBackgrounds, index)) << code;
        const TBitmap32& image = t.game.resources.backgrounds[index].image;
        ASSERT_EQ(image.width * 100 + image.height, c.w * 100 + c.h) << code;
        EXPECT_EQ(image.Pixel(c.x, c.y), c.pixel) << code << " at " << c.x << ", " << c.y;
    }
    // Sizes below 1 count as 1; a plain colour background is opaque.
    EXPECT_EQ(t.game.resources.backgrounds[int64_t(t.Real("background_create_gradient(0, -3, 255, 0, 0)"))].image.width, 1);
    // 1193046 is 0x123456, so the expected pixel is 0xFF563412.
    const TBitmap32& plain = t.game.resources.backgrounds[int64_t(t.Real("background_create_color(3, 2, 1193046)"))].image;
    EXPECT_EQ(plain.Pixel(2, 1), 0xFF563412u);
    // Each gradient and colour background must have received its own texture.
    t.ExpectTexturesMatchImages();
}

TEST(ResourceImages, CollisionMaskBoxOrderAndMergeSizes) {
    RImageGame t;
    // left 1, top 0, right 2, bottom 1, rectangle
    t.Call("sprite_collision_mask(0, 0, 2, 1, 0, 2, 1, 1, 0)");
    // The box read back in the order left, top, right, bottom must equal 1, 0, 2, 1 as given in
    // the call.
    EXPECT_EQ(std::vector<double>({t.Real("sprite_get_bbox_left(0)"), t.Real("sprite_get_bbox_top(0)"),
                                   t.Real("sprite_get_bbox_right(0)"), t.Real("sprite_get_bbox_bottom(0)")}),
              std::vector<double>({1, 0, 2, 1}));
    // After this call the sprite has one mask, although it has two images.
    EXPECT_EQ(t.game.resources.sprites[0].masks.size(), 1u);

    // The 2 × 2 images join sprite 0 at its 4 × 3; the 4 × 3 ones join sprite 2 at 2 × 2.
    t.Call("sprite_merge(0, 2); sprite_merge(2, 0)");
    // Sprite 0 gains sprite 2's one image, for 3 in all. The new image is 4 × 3 (4 · 10 + 3 = 43),
    // and its corner pixel (3,2) holds the small sprite's value, which a 2 × 2 image copied only
    // into the top left would not reach.
    ASSERT_EQ(t.Real("sprite_get_number(0)"), 3);
    EXPECT_EQ(t.game.resources.sprites[0].images[2].width * 10 + t.game.resources.sprites[0].images[2].height, 43);
    EXPECT_EQ(t.game.resources.sprites[0].images[2].Pixel(3, 2), 0xFF00FF00u);
    // Sprite 2 then holds its own image plus sprite 0's three, all 2 × 2 (packed as 22).
    ASSERT_EQ(t.Real("sprite_get_number(2)"), 4);
    for (const TBitmap32& b : t.game.resources.sprites[2].images) EXPECT_EQ(b.width * 10 + b.height, 22);
    // Right edge 1 is the last column of a 2-wide image.
    EXPECT_EQ(t.Real("sprite_get_bbox_right(2)"), 1);
    t.ExpectTexturesMatchImages();
}

TEST(ResourceImages, FromTheScreen) {
    RImageGame t;
    RGame& g = t.game;
    // Without a device the new sprite has no images and the background an empty image.
    EXPECT_EQ(t.Real("sprite_create_from_screen(0, 0, 8, 8, 0, 0, 0, 0)"), 3);
    // Index 3 comes after spr_a, the empty slot and spr_small. Without a device no image is
    // captured.
    EXPECT_EQ(t.Real("sprite_get_number(3)"), 0);
    // Adding from the screen without a device leaves sprite 0 at two images.
    t.Call("sprite_add_from_screen(0, 0, 0, 8, 8, 0, 0)");
    EXPECT_EQ(t.Real("sprite_get_number(0)"), 2);

    // Skipped where no video or off-screen OpenGL context is available.
    if (!Platform::VideoStart(true)) GTEST_SKIP() << "no video here";
    g.graphics.window = std::make_unique<Platform::CWindow>();
    if (!g.graphics.window->Create("test", 32, 24, false) || !DeviceInitialise(g.graphics, 32, 24, false))
        GTEST_SKIP() << "no off-screen OpenGL here";
    // Textures are made again now that a device exists.
    CreateAllTextures(g.graphics, g.resources);
    SetViewport(g.graphics, 0, 0, 32, 24);
    SetCamera2D(g.graphics, 0, 0, 32, 24, 0);
    ClearTarget(g.graphics, 0x0000FF);  // red
    t.Call("draw_set_color(c_blue); draw_rectangle(4, 4, 12, 12, false)");
    // The flag after the size is set here. Its effect shows at the corner pixel, which is
    // transparent here but kept when the same call is made with 0. The origin is 3, 5 and is read
    // back as 35.
    const int32_t index = int32_t(t.Real("sprite_create_from_screen(0, 0, 16, 16, 1, 0, 3, 5)"));
    ASSERT_EQ(index, 4);
    const CSprite& s = g.resources.sprites[index];
    ASSERT_EQ(s.ImageCount(), 1);
    // The capture is 16 × 16, packed as 1616.
    EXPECT_EQ(s.images[0].width * 100 + s.images[0].height, 1616);
    EXPECT_EQ(s.images[0].Pixel(0, 0) >> 24, 0u);  // the red of the bottom-left corner went
    EXPECT_EQ(s.images[0].Pixel(8, 8), 0xFF0000FFu);
    EXPECT_EQ(s.xOrigin * 10 + s.yOrigin, 35);
    // The box may lie one pixel either way of the rectangle's columns 4 and 12.
    EXPECT_TRUE(s.left >= 3 && s.left <= 5 && s.right >= 11 && s.right <= 13) << s.left << " " << s.right;

    // Both flags are 0 here, so the red corner stays opaque.
    t.Call("sprite_add_from_screen(" + std::to_string(index) + ", 0, 0, 8, 8, 0, 0)");
    ASSERT_EQ(s.ImageCount(), 2);
    EXPECT_EQ(s.images[1].width * 100 + s.images[1].height, 1616);
    EXPECT_EQ(s.images[1].Pixel(0, 0), 0xFFFF0000u);  // kept: no background removal

    // A 10 × 6 region (packed as 1006) taken at 2, 2. Its pixel at 5,5 is expected to read the
    // same colour as the rectangle pixel in the sprite.
    const int32_t back = int32_t(t.Real("background_create_from_screen(2, 2, 10, 6, 0, 0)"));
    EXPECT_EQ(g.resources.backgrounds[back].image.width * 100 + g.resources.backgrounds[back].image.height, 1006);
    EXPECT_EQ(g.resources.backgrounds[back].image.Pixel(5, 5), 0xFF0000FFu);
    EXPECT_FALSE(g.language.errorOccurred) << g.language.errorLast;
    // Every capture must have received its own texture, and nothing stale may remain.
    t.ExpectTexturesMatchImages();
}

}  // namespace
