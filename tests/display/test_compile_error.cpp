// A game that does not compile, started by a player: the box says what failed and where,
// as standard error does, in a text that scrolls.
#include "Display_Harness.h"

#include <algorithm>

TEST(CompileError, TheBoxShowsWhereTheCodeFails) {
    CVirtualDisplay display;
    ASSERT_TRUE(display.Ready());
    CRunner runner(display, {DisplayGame("compile_error")});
    RRect box;
    ASSERT_TRUE(WaitUntil([&] { return display.FindWindow("compile_error - ", box); })) << runner.Err() << display.Titles();
    const RScreenImage shown = Settled(display, box);
    shown.Crop(box).Save(ShotFolder() + "/compile-error.png");
    // The report's lines (header, object, line, source, caret, message) below the message.
    int32_t lines = 0;
    bool inLine = false;
    for (int32_t y = box.y; y < box.y + box.height - 40; ++y) {
        const RColourPair row = DominantColours(shown, {box.x + 12, y, std::min(box.width - 40, 500), 1}, 1);
        const bool ink = row.contrast > 7;
        if (ink && !inLine) ++lines;
        inLine = ink;
    }
    EXPECT_GE(lines, 7) << "the box does not show the report";
    display.Key("Return");
    int status = -1;
    ASSERT_TRUE(runner.Wait(20, status));
    EXPECT_EQ(status, 1);
    const std::string err = runner.Err();
    EXPECT_NE(err.find("for object obj_broken"), std::string::npos) << err;
    EXPECT_NE(err.find("Symbol ) expected."), std::string::npos) << err;
    EXPECT_EQ(err.find("Symbol ) expected."), err.rfind("Symbol ) expected.")) << "the report is told twice: " << err;
    EXPECT_NE(err.find("Failed to compile the actions in the objects."), std::string::npos) << err;
}
