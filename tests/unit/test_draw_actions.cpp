// What the drawing actions do besides drawing: the full-screen menu, the snapshot and the
// errors of missing sprites; and the caption, cursor and replacing actions.
#include <gtest/gtest.h>

#include "code/Instance_Class.h"
#include "graphics/Graphics_Device.h"
#include "platform/Platform_Window.h"
#include "resources/BM32_Bitmap.h"
#include "TestSupport.h"

namespace {

// Each case forces the window state first, so every call starts from a known value. Argument 0
// toggled the state both ways, 1 took a full screen down, 2 turned it on or kept it, and 3 left a
// full screen as it was.
TEST(DrawActions, FullscreenMenuSwitchesOrSets) {
    RTestGame t;  // no window: the window state alone
    CInstance self(0, 0);
    // The reference stays bound to the window's flag, so each check reads the state that the
    // action just left.
    const bool& full = t.game.graphics.win.fullScreen;
    struct RCase {
        const char* call;
        bool before, after;
    } cases[] = {
        {"action_fullscreen(0)", false, true}, {"action_fullscreen(0)", true, false},
        {"action_fullscreen(1)", true, false}, {"action_fullscreen(2)", false, true},
        {"action_fullscreen(2)", true, true},  {"action_fullscreen(3)", true, true},  // not in the menu
    };
    for (const RCase& c : cases) {
        SetWindowFullScreen(t.game.graphics, c.before);
        t.Call(&self, c.call);
        EXPECT_EQ(full, c.after) << c.call << " from " << c.before;
    }
}

// Drawing a missing sprite reports it as draw_sprite does; life images of one draw nothing
// and say nothing.
TEST(DrawActions, MissingSpriteErrorsOnlyWhereDrawSpriteWould) {
    RTestGame t;
    CInstance self(0, 0);
    // With three lives and no sprite 99, the life-image action must record no error. The streamed
    // errorLast is printed only when the check fails.
    t.game.world.lives = 3;
    t.Call(&self, "action_draw_life_images(0, 0, 99)");
    EXPECT_FALSE(t.game.language.errorOccurred) << t.game.language.errorLast;
    t.Call(&self, "action_draw_sprite(99, 0, 0, 0)");
    EXPECT_NE(t.game.language.errorLast.find("Trying to draw non-existing sprite."), std::string::npos) << t.game.language.errorLast;
}

TEST(DrawActions, SnapshotSavesTheScreenOrReportsAnEmptyName) {
    RTestGame t;
    RGame& g = t.game;
    CInstance self(0, 0);
    t.Call(&self, "action_snapshot(\"\")");
    EXPECT_NE(g.language.errorLast.find("Trying to save screen to empty image file name."), std::string::npos) << g.language.errorLast;

    // The empty-name error needs no video, so it is checked first. Saving a real screen needs a
    // window and an OpenGL device, and the test skips, rather than fails, where either cannot be
    // made.
    if (!Platform::VideoStart(true)) GTEST_SKIP() << "no video here";
    g.graphics.window = std::make_unique<Platform::CWindow>();
    if (!g.graphics.window->Create("test", 32, 24, false) || !DeviceInitialise(g.graphics, 32, 24, false))
        GTEST_SKIP() << "no off-screen OpenGL here";
    CScratchDir dir;
    ClearTarget(g.graphics, 0x0000FF);  // red
    t.Call(&self, "action_snapshot(\"" + dir.File("shot.png") + "\")");
    TBitmap32 shot;
    ASSERT_TRUE(shot.LoadFromFile(dir.File("shot.png")));
    EXPECT_EQ(shot.width, 32);
    EXPECT_EQ(shot.height, 24);
    // A 32 by 24 target cleared to one colour must save as an image of the same size. The pixel
    // read back must hold that colour in the form the loaded bitmap reports.
    EXPECT_EQ(shot.Pixel(5, 5), 0xFFFF0000u);
}

TEST(DrawActions, CaptionCursorAndReplacing) {
    RTestGame t;
    RGame& g = t.game;
    CInstance self(0, 0);
    // The arguments alternate a show flag and a caption. 0 hides the score, 1 shows lives and
    // health, and the two later captions are stored as given.
    t.Call(&self, "action_set_caption(0, 'Points: ', 1, 'Ships: ', 1, 'Shield: ')");
    EXPECT_FALSE(g.graphics.showScore);
    EXPECT_TRUE(g.graphics.showLives && g.graphics.showHealth);
    EXPECT_EQ(g.graphics.captionLives, "Ships: ");
    EXPECT_EQ(g.graphics.captionHealth, "Shield: ");
    // Sprite 3 with a second argument of 0 is kept as the world's cursor sprite, while the window
    // cursor goes to -1. The later call with 1 brings the window cursor back to 0.
    t.Call(&self, "action_set_cursor(3, 0)");
    EXPECT_EQ(g.world.cursorSprite, 3);
    EXPECT_EQ(g.graphics.win.cursor, -1);  // hidden
    t.Call(&self, "action_set_cursor(-1, 1)");
    EXPECT_EQ(g.graphics.win.cursor, 0);

    // Replacing a sprite from an image file keeps its origin; missing ones report it.
    g.resources.sprites.resize(1);
    // The tables are filled by hand so that sprite 0 exists with a name. Its origin is set to 3, 2
    // so the replacement can be seen to keep it.
    g.resources.resourceNames[kSprites] = {"spr"};
    g.resources.resourceExists[kSprites] = {true};
    g.resources.sprites[0].xOrigin = 3, g.resources.sprites[0].yOrigin = 2;
    CScratchDir dir;
    // An 8 by 4 picture split into 2 frames gives two images 4 wide. Every pixel holds one value,
    // so any change made by the load shows at frame 0's corner.
    TBitmap32 picture(8, 4);
    for (uint32_t& p : picture.pixels) p = 0xFF00FF00u;
    ASSERT_TRUE(picture.SaveToPng(dir.File("two.png")));
    t.Call(&self, "action_replace_sprite(0, '" + dir.File("two.png") + "', 2)");
    EXPECT_EQ(g.resources.sprites[0].ImageCount(), 2);
    EXPECT_EQ(g.resources.sprites[0].Width(), 4);
    EXPECT_EQ(g.resources.sprites[0].xOrigin, 3);
    EXPECT_EQ(g.resources.sprites[0].images[0].Pixel(0, 0), 0xFF00FF00u);  // nothing taken out
    // Index 4 is past the only sprite, so each replace action must report its missing-resource
    // message instead of reading 'x.png'.
    t.Call(&self, "action_replace_sprite(4, 'x.png', 1)");
    EXPECT_NE(g.language.errorLast.find("Trying to replace non-existing sprite."), std::string::npos) << g.language.errorLast;
    t.Call(&self, "action_replace_background(4, 'x.png')");
    EXPECT_NE(g.language.errorLast.find("Trying to replace non-existing background."), std::string::npos) << g.language.errorLast;
}

}  // namespace
