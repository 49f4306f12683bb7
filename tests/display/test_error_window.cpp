// The error window as a player meets it: legible, answering its keys, and every report on
// standard error (and so in --log) whatever the player chose.
#include "Display_Harness.h"

namespace {

// The window's places at its own size: the text box and the Abort button, below a title bar.
constexpr double kWidth = 499, kTitle = 22;
RRect Scaled(const RRect& panel, double x, double y, double w, double h) {
    const double g = panel.width / kWidth;
    return {panel.x + static_cast<int32_t>(x * g), panel.y + static_cast<int32_t>(y * g), static_cast<int32_t>(w * g),
            static_cast<int32_t>(h * g)};
}

}  // namespace

TEST(ErrorWindow, IsLegibleAndEveryReportReachesStandardError) {
    CVirtualDisplay display;
    ASSERT_TRUE(display.Ready());
    CRunner runner(display, {"--scale", "2", "--log", "run.log", DisplayGame("error_window")});
    RRect window;
    ASSERT_TRUE(WaitUntil([&] { return display.FindWindow("Error test", window); })) << runner.Err() << display.Titles();
    const RScreenImage room = Settled(display, window);
    display.Key("space");
    ASSERT_TRUE(runner.WaitForOutput("first error")) << runner.Err();
    RScreenImage shown;
    ASSERT_TRUE(WaitForNewPicture(display, window, room, shown));
    const RRect panel = ChangedArea(room, shown, window);
    ASSERT_GT(panel.width, 300) << "the error window is not in the game window";
    ReadmePicture("error-window.png", shown.Crop(window));

    const RColourPair report = DominantColours(shown, Scaled(panel, 8, kTitle + 8, 481, 305));
    EXPECT_GE(report.contrast, 7.0) << std::hex << "text " << report.ink << " on " << report.background;
    const RColourPair abort = DominantColours(shown, Scaled(panel, 8, kTitle + 328, 75, 25));
    EXPECT_GE(abort.contrast, 7.0) << std::hex << "caption " << abort.ink << " on " << abort.background << std::dec
                                   << " panel " << panel.x << "," << panel.y << " " << panel.width << "x" << panel.height;

    display.Key("alt+i");  // Ignore: the game goes on
    ASSERT_TRUE(runner.WaitForOutput("second error")) << runner.Err();
    EXPECT_NE(runner.Err().find("The first report: a sprite went missing."), std::string::npos) << runner.Err();
    ASSERT_TRUE(WaitUntil([&] { return Differs(shown, display.Shot(), panel); }));
    Settled(display, window);
    display.Key("Return");  // Abort, the default button
    int status = -1;
    ASSERT_TRUE(runner.Wait(20, status));
    EXPECT_EQ(status, 3);
    const std::string err = runner.Err();
    EXPECT_NE(err.find("The second report: the level file is damaged."), std::string::npos) << err;
    EXPECT_NE(err.find("aborted"), std::string::npos) << "no word of why the game ended: " << err;
    const std::string log = ReadText(runner.Folder() + "/run.log");
    EXPECT_NE(log.find("The first report"), std::string::npos) << log;
    EXPECT_NE(log.find("The second report"), std::string::npos) << log;
}
