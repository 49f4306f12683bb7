// Full screen as a player meets it: the game's window magnified to fit the screen as the
// player asks (--scale), centred on black, the mouse mapped through it; from the command
// line, F4 and Alt+Enter alike.
#include "Display_Harness.h"

namespace {

constexpr uint32_t kRed = 0xFFFF0000u, kBlack = 0xFF000000u;

struct RFullScreenCase {
    const char* name;
    std::vector<std::string> options;
    const char* keys;  // pressed once the game shows in its window; none: it starts in full screen
    double scale;
    RRect picture;     // where the room's 320 x 240 shows on the 1280 x 800 screen
};

bool Shows(const RScreenImage& s, const RRect& p) {
    const bool inside = s.At(p.x + 1, p.y + 1) == kRed && s.At(p.x + p.width - 2, p.y + p.height - 2) == kRed;
    const bool border = (p.x < 2 || s.At(p.x - 2, p.y + p.height / 2) == kBlack) &&
                        (p.y < 2 || s.At(p.x + p.width / 2, p.y - 2) == kBlack);
    return inside && border;
}

}  // namespace

TEST(FullScreen, MagnifiesAsTheWindowDoesOnBlack) {
    const RFullScreenCase cases[] = {
        {"whole factor", {"--fullscreen"}, nullptr, 3, {160, 40, 960, 720}},
        {"fit", {"--fullscreen", "--scale", "fit"}, nullptr, 800.0 / 240, {106, 0, 1067, 800}},
        {"F4", {"--scale", "2"}, "F4", 2, {320, 160, 640, 480}},
        {"Alt+Enter", {"--scale", "2"}, "alt+Return", 2, {320, 160, 640, 480}},
    };
    for (const RFullScreenCase& c : cases) {
        SCOPED_TRACE(c.name);
        CVirtualDisplay display;
        ASSERT_TRUE(display.Ready());
        std::vector<std::string> arguments = c.options;
        arguments.push_back(DisplayGame("full_screen"));
        CRunner runner(display, arguments);
        RRect window;
        ASSERT_TRUE(WaitUntil([&] { return display.FindWindow("Full screen", window); })) << runner.Err();
        if (c.keys) {
            ASSERT_TRUE(runner.WaitForOutput("full screen 0")) << runner.Err();
            display.Key(c.keys);
        }
        ASSERT_TRUE(runner.WaitForOutput("full screen 1")) << runner.Out() << runner.Err();
        RScreenImage screen;
        const bool shown = WaitUntil([&] { return Shows(screen = display.Shot(), c.picture); });
        screen.Save(ShotFolder() + "/full-screen-" + std::to_string(&c - cases) + ".png");
        ASSERT_TRUE(shown) << "the picture is not where it should be";
        EXPECT_EQ(screen.At(4, 4), kBlack) << "the screen's corner is not black";
        // A click lands on the room point under it.
        display.Click(c.picture.x + static_cast<int32_t>(100.5 * c.scale), c.picture.y + static_cast<int32_t>(50.5 * c.scale));
        EXPECT_TRUE(runner.WaitForOutput("click 100 50")) << runner.Out();
    }
}
