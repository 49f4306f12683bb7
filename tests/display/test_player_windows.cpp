// The windows through which a game talks to the player, as a player meets them in a
// magnified window: a pop-up menu by mouse and keyboard, a message that grows with the
// window, F1 on a game without information, and the desktop's file dialog.
#include "Display_Harness.h"

namespace {

}  // namespace

// The game in a window magnified twice, running.
class PlayerWindows : public ::testing::Test {
protected:
    CVirtualDisplay display;
    CRunner runner{display, {"--scale", "2", DisplayGame("player_windows")}};
    RRect window;
    RScreenImage shown;

    void SetUp() override {
        ASSERT_TRUE(WaitUntil([&] { return display.FindWindow("Player windows", window); })) << runner.Err();
        display.Key("r");
        ASSERT_TRUE(runner.WaitForOutput("ready")) << runner.Err();
    }
    // Presses a key and waits for the window it opens: the area that changed, and the screen.
    RRect Open(const std::string& key) {
        const RScreenImage before = Settled(display, window);
        display.Key(key);
        if (!WaitForNewPicture(display, window, before, shown)) return {};
        return ChangedArea(before, shown, window);
    }
    // Q ends the game: its status.
    int Quit() {
        display.Key("q");
        int status = -1;
        EXPECT_TRUE(runner.Wait(20, status));
        return status;
    }
};

TEST_F(PlayerWindows, MenuAnswersMouseAndKeys) {
    const RRect menu = Open("m");
    ASSERT_GT(menu.width, 0) << "no menu";
    // The item under the mouse is lit.
    const RRect row{menu.x + 4, menu.y + menu.height / 2 - 6, menu.width - 8, 12};
    display.MoveMouse(row.x + row.width / 2, row.y + row.height / 2);
    EXPECT_TRUE(WaitUntil([&] { return Differs(shown, display.Shot(), row); }, 5)) << "no highlight under the mouse";
    display.Key("Escape");
    ASSERT_TRUE(runner.WaitForOutput("menu 9")) << runner.Out();
    // Arrow keys and Return: Apple, then Banana past the separator.
    display.MoveMouse(2, 2);
    ASSERT_GT(Open("m").width, 0);
    display.Key("Down");
    display.Key("Down");
    display.Key("Return");
    EXPECT_TRUE(runner.WaitForOutput("menu 1")) << runner.Out();
    Quit();
}

TEST_F(PlayerWindows, MessageGrowsWithTheWindow) {
    const RRect box = Open("t");
    ReadmePicture("message.png", shown.Crop(window));
    // The built-in window is 348 pixels of the game wide: twice that in a window magnified twice.
    EXPECT_NEAR(box.width, 2 * 348, 6) << "the message is not magnified with the window";
    display.Key("Return");
    EXPECT_TRUE(runner.WaitForOutput("message closed")) << runner.Out();
}

TEST_F(PlayerWindows, F1WithoutInformationSaysSo) {
    const RRect panel = Open("F1");
    ASSERT_GT(panel.width, 0) << "F1 shows nothing";
    EXPECT_LT(panel.height, window.height / 3) << "an empty box of the game information's size";
    shown.Crop(window).Save(ShotFolder() + "/no-information.png");
    EXPECT_GT(DominantColours(shown, panel).contrast, 7) << "the panel says nothing legible";
    display.Key("Escape");
    display.Key("r");
    EXPECT_EQ(Quit(), 0);
}

TEST_F(PlayerWindows, FileDialogIsTheGamesOwn) {
    display.Key("o");
    // The desktop's dialog, titled with the game's caption: a second window of that title.
    const auto dialogs = [&] {
        const std::string titles = display.Titles();
        size_t count = 0;
        for (size_t at = titles.find("'Player windows'"); at != std::string::npos; at = titles.find("'Player windows'", at + 1))
            ++count;
        return count;
    };
    ASSERT_TRUE(WaitUntil([&] { return dialogs() == 2; })) << display.Titles();
    Settled(display, {0, 0, 1280, 800});
    display.Key("Escape");
    ASSERT_TRUE(runner.WaitForOutput("file []")) << runner.Out() << runner.Err();
    Quit();
    const std::string err = runner.Err();
    EXPECT_EQ(err.find("Gtk"), std::string::npos) << err;
    EXPECT_EQ(err.find("zenity"), std::string::npos) << err;
}
