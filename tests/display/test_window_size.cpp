// The game's window dragged to another size by the player: the picture magnified to fit
// (in whole steps under --scale integer), the mouse mapped through it, and the size kept for
// the game's next run.
#include "Display_Harness.h"

namespace {

constexpr uint32_t kRed = 0xFFFF0000u, kBlack = 0xFF000000u;

// Whether the room's picture fills `picture` of the screen and black lies left of it.
bool Shows(const RScreenImage& s, const RRect& p) {
    return s.At(p.x + 1, p.y + 1) == kRed && s.At(p.x + p.width - 2, p.y + p.height - 2) == kRed &&
           s.At(p.x - 2, p.y + p.height / 2) != kRed;
}

}  // namespace

TEST(WindowSize, DraggedWindowMagnifiesThePictureAndIsKept) {
    CVirtualDisplay display;
    ASSERT_TRUE(display.Ready());
    const std::string config = ScratchFolder();
    {
        CRunner runner(display, {"--scale", "2", DisplayGame("full_screen")}, {"XDG_CONFIG_HOME=" + config});
        RRect window;
        unsigned long id = 0;
        ASSERT_TRUE(WaitUntil([&] { return display.FindWindow("Full screen", window, &id) && window.width == 640; }));
        display.ResizeWindow(id, 1000, 600);
        ASSERT_TRUE(WaitUntil([&] { return display.FindWindow("Full screen", window) && window.width == 1000; }));
        // 2.5 times: 800 x 600 in the middle, black either side.
        const RRect picture{window.x + 100, window.y, 800, 600};
        RScreenImage screen;
        EXPECT_TRUE(WaitUntil([&] { return Shows(screen = display.Shot(), picture); }));
        EXPECT_EQ(screen.At(window.x + 50, window.y + 300), kBlack);
        display.Click(picture.x + static_cast<int32_t>(100.5 * 2.5), picture.y + static_cast<int32_t>(50.5 * 2.5));
        EXPECT_TRUE(runner.WaitForOutput("click 100 50")) << runner.Out();
        display.Key("Escape");
        int status = -1;
        EXPECT_TRUE(runner.Wait(20, status));
    }
    const std::string settings = ReadText(config + "/kelvra-runner/settings.ini");
    EXPECT_NE(settings.find("[0]\nscale = 2.5\n"), std::string::npos) << settings;
    // The next run opens at the size the player left.
    CRunner again(display, {DisplayGame("full_screen")}, {"XDG_CONFIG_HOME=" + config});
    RRect window;
    EXPECT_TRUE(WaitUntil([&] { return display.FindWindow("Full screen", window) && window.width == 800; }))
        << window.width << "x" << window.height;
}

TEST(WindowSize, WholeStepsUnderIntegerScale) {
    CVirtualDisplay display;
    ASSERT_TRUE(display.Ready());
    CRunner runner(display, {DisplayGame("full_screen")});
    RRect window;
    unsigned long id = 0;
    ASSERT_TRUE(WaitUntil([&] { return display.FindWindow("Full screen", window, &id) && window.width == 960; }));
    display.ResizeWindow(id, 1100, 700);
    ASSERT_TRUE(WaitUntil([&] { return display.FindWindow("Full screen", window) && window.width == 1100; }));
    // 2.9 fits, twice it is: 640 x 480 in the middle.
    const RRect picture{window.x + 230, window.y + 110, 640, 480};
    EXPECT_TRUE(WaitUntil([&] { return Shows(display.Shot(), picture); }));
}
