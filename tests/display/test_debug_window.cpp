// The debug window as a developer meets it: typing into its boxes, its menus by mouse and by
// keyboard, Execute Code, watches that show their values, Set Speed and the information
// windows.
#include "Display_Harness.h"

namespace {

// Places in the debug window's client area: the menus and the first watch's value cell.
constexpr int32_t kMenuY = 10, kToolsX = 118, kToolBarY = 34, kStopX = 186;
constexpr int32_t kItemX = 100, kGlobalY = 75, kInstancesY = 111, kMessagesY = 129;  // items of the Tools menu
constexpr int32_t kStatusY = 320, kPanelGapX = 117, kPausedY = 280;
constexpr int32_t kValueX = 155, kValueY = 100, kValueWidth = 100, kValueHeight = 16;

RRect Within(const RRect& window, int32_t x, int32_t y, int32_t w, int32_t h) {
    return {window.x + x, window.y + y, w, h};
}

// The window above its status bar, whose frame rate changes all the time.
RRect AboveStatus(const RRect& window) { return {window.x, window.y, window.width, window.height - 30}; }

}  // namespace

TEST(DebugWindow, TakesTypingAndItsMenusOpen) {
    CVirtualDisplay display;
    ASSERT_TRUE(display.Ready());
    CRunner runner(display, {"--debug", "--scale", "1", DisplayGame("debug_window")});
    RRect debug;
    unsigned long id = 0;
    ASSERT_TRUE(WaitUntil([&] { return display.FindWindow("Debug Information", debug, &id); })) << runner.Err();
    ASSERT_TRUE(runner.WaitForOutput("speed 30")) << runner.Err();
    display.Focus(id);
    const RRect still = AboveStatus(debug);
    RScreenImage before = Settled(display, still), after;

    // Execute Code by its shortcut: the box takes the code typed, Return runs it.
    display.Key("ctrl+e");
    ASSERT_TRUE(WaitForNewPicture(display, still, before, after)) << "no box for Execute Code";
    display.Type("show_debug_message(\"executed \" + string(7 * 6))");
    display.Key("Return");
    EXPECT_TRUE(runner.WaitForOutput("executed 42")) << runner.Out() << runner.Err();

    // A watch through the Watch menu, opened by its letter: its value shows in its row.
    before = Settled(display, still);
    display.Key("alt+w");
    ASSERT_TRUE(WaitForNewPicture(display, still, before, after)) << "the Watch menu does not open";
    display.Key("Down");
    display.Key("Return");  // Add
    before = Settled(display, still);
    display.Type("7 * 6");
    display.Key("Return");
    const RRect value = Within(debug, kValueX, kValueY, kValueWidth, kValueHeight);
    ASSERT_TRUE(WaitUntil([&] { return DominantColours(display.Shot(), value, 4).contrast > 4; }))
        << "the watch shows no value";
    after = display.Shot();
    ReadmePicture("debug-window.png", after.Crop(debug));

    // Set Speed through the Tools menu, opened by the mouse, its item chosen by keyboard.
    before = Settled(display, still);
    display.Click(debug.x + kToolsX, debug.y + kMenuY);
    ASSERT_TRUE(WaitForNewPicture(display, still, before, after)) << "the Tools menu does not open";
    display.Key("Down");  // an open menu starts on its first item
    before = Settled(display, still);
    display.Key("Return");  // Set Speed
    ASSERT_TRUE(WaitForNewPicture(display, still, before, after)) << "no box for Set Speed";
    display.Key("ctrl+a");  // the box's text, all of it: replaced by what is typed
    display.Type("5");
    display.Key("Return");
    EXPECT_TRUE(runner.WaitForOutput("speed 5")) << runner.Out();

    // The information windows through the Tools menu, their items clicked.
    const std::pair<int32_t, const char*> windows[] = {{kGlobalY, "Global Variables"}, {kInstancesY, "All Instances"},
                                                       {kMessagesY, "Messages"}};
    for (const auto& [y, title] : windows) {
        display.Focus(id);
        before = Settled(display, still);
        display.Click(debug.x + kToolsX, debug.y + kMenuY);
        ASSERT_TRUE(WaitForNewPicture(display, still, before, after)) << "the Tools menu does not open";
        display.Click(debug.x + kItemX, debug.y + y);
        EXPECT_TRUE(WaitUntil([&] { return display.WindowShown(title); })) << title << ": " << display.Titles();
    }

    // Paused, the status bar keeps its three panels apart.
    display.Focus(id);
    display.Key("ctrl+alt+p");
    ASSERT_TRUE(WaitUntil([&] { return DominantColours(display.Shot(), Within(debug, 4, kPausedY, 120, 16)).contrast > 4; }))
        << "no word that the game is paused";
    const RScreenImage paused = Settled(display, still);
    paused.Crop(debug).Save(ShotFolder() + "/debug-window-paused.png");
    EXPECT_LT(DominantColours(paused, Within(debug, kPanelGapX, kStatusY, 6, 16)).contrast, 1.5)
        << "the status bar's second panel runs into the third";

    // The tool bar's Stop ends the game.
    display.Focus(id);
    display.Click(debug.x + kStopX, debug.y + kToolBarY);
    int status = -1;
    EXPECT_TRUE(runner.Wait(20, status));
    EXPECT_EQ(status, 0);
}
