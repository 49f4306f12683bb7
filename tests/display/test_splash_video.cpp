// A looped video splash shown to a player, of a file whose header claims an absurd frame
// rate: it plays, and the first SIGTERM ends it and the game as closing the window would.
#include "Display_Harness.h"

#include <signal.h>

TEST(SplashVideo, AnAbsurdFrameRatePlaysAndTheFirstSignalEndsIt) {
    CVirtualDisplay display;
    ASSERT_TRUE(display.Ready());
    CRunner runner(display, {"--save-dir", ScratchFolder(), DisplayGame("runaway_video")});
    ASSERT_TRUE(runner.WaitForOutput("showing")) << runner.Err();
    // A while of playing: the splash keeps its window painted and the runner answers.
    RRect window;
    ASSERT_TRUE(WaitUntil([&] { return display.FindWindow("runaway_video", window); })) << runner.Err() << display.Titles();
    WaitUntil([] { return false; }, 1.0);
    ASSERT_TRUE(runner.Running()) << runner.Err();
    runner.Signal(SIGTERM);
    int status = -1;
    ASSERT_TRUE(runner.Wait(20, status)) << "the splash does not heed the signal";
    EXPECT_EQ(status, 143) << runner.Err();
    EXPECT_EQ(runner.Out(), "showing\n");
}
