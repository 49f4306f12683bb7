// Input boxes as a player meets them: each starts from the default the game gives, typing
// replaces the selected default, the box has the keys as it opens, and nothing typed into
// it reaches the game.
#include "Display_Harness.h"

namespace {

// Waits for the game to ask, then for its box to show in the window.
void WaitForBox(CVirtualDisplay& display, CRunner& runner, const RRect& window, const std::string& asking,
                RScreenImage& before) {
    ASSERT_TRUE(runner.WaitForOutput(asking)) << runner.Err();
    RScreenImage shown;
    ASSERT_TRUE(WaitForNewPicture(display, window, before, shown)) << "no box for " << asking;
    before = shown;
}

}  // namespace

TEST(InputBoxes, StartFromTheirDefaultAndKeepTheirKeys) {
    CVirtualDisplay display;
    ASSERT_TRUE(display.Ready());
    CRunner runner(display, {"--scale", "2", DisplayGame("input_boxes")});
    RRect window;
    ASSERT_TRUE(WaitUntil([&] { return display.FindWindow("input_boxes", window); })) << runner.Err() << display.Titles();
    RScreenImage screen = display.Shot();
    // Each box as the game asks: what the player types (nothing: Return alone).
    const std::pair<const char*, const char*> answers[] = {{"ask 1", "500"}, {"ask 2", ""}, {"ask 3", "x"}, {"ask 4", "y"},
                                                           {"ask 5", ""},    {"ask 6", "€5"}, {"ask 7", "?5"}};
    RScreenImage euro;  // the box with the euro sign typed, then with a question mark
    for (const auto& [asking, typed] : answers) {
        WaitForBox(display, runner, window, asking, screen);
        if (*typed) display.Type(typed);
        if (*typed == '?') EXPECT_TRUE(Differs(euro, Settled(display, window), window)) << "the euro sign is drawn as '?'";
        else if (*typed) euro = Settled(display, window);
        display.Tap("Return");
    }
    int status = -1;
    ASSERT_TRUE(runner.Wait(30, status)) << runner.Out() << runner.Err();
    EXPECT_EQ(status, 0) << runner.Err();
    EXPECT_EQ(runner.Out(),
              "ask 1\nlives: 500\nask 2\nbet: 10\nask 3\nfirst: x\nask 4\nsecond: y\nask 5\nthird: Cleo\n"
              "ask 6\nprice: €5\nask 7\nprice: ?5\ngame saw: [] 0\n");
}
