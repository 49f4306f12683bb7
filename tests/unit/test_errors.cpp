// Reporting run-time errors: headers, the error window's decision, the settings that show,
// log and abort, and the log file.
#include <unistd.h>

#include <new>

#include "code/Code_Error.h"
#include "code/Code_Exec.h"
#include "code/Code_Function.h"
#include "code/Code_Main.h"
#include "game/Game_Startup.h"
#include "TestSupport.h"

namespace {

// Stands in for the error dialog without a window. It records each message with whether Ignore was
// offered and returns the scripted answer, where true means abort, so the tests can drive both
// choices.
class CScriptedWindow : public IErrorWindow {
public:
    std::vector<std::pair<std::string, bool>> asked;  // message, could ignore
    bool abort = false;
    bool AskAbort(const std::string& message, bool canIgnore) override {
        asked.emplace_back(message, canIgnore);
        return abort;
    }
};

}  // namespace

// The header's wording comes only from the language's event fields and the resource names, so a
// bare game is enough.
TEST(ErrorReporting, HeadersNameTheEventAndAction) {
    RGame game;
    game.resources.resourceNames[kObjects] = {"obj_player"};
    game.resources.resourceNames[kTimeLines] = {"", "tl_intro"};
    // Type 3 with number 2 must read as End Step, and action index 4 prints as action number 5,
    // counted from one.
    game.language.eventType = 3, game.language.eventNumber = 2, game.language.eventObject = 0, game.language.eventAction = 4;
    EXPECT_EQ(RuntimeErrorHeader(game.language, false),
              "ERROR in\r\naction number 5\r\nof End Step Event\r\nfor object obj_player:\r\n\r\n");
    // Object 7 has no name in the one-entry table, so it prints as <undefined>. The fatal flag
    // changes only the first word.
    game.language.eventObject = 7;
    EXPECT_EQ(RuntimeErrorHeader(game.language, true),
              "FATAL ERROR in\r\naction number 5\r\nof End Step Event\r\nfor object <undefined>:\r\n\r\n");
    // Type 100000 turns the header into a time-line one. The event number prints as the time step,
    // and the object index selects the time-line name, which is why index 1 has one.
    game.language.eventType = 100000, game.language.eventNumber = 30, game.language.eventObject = 1, game.language.eventAction = 0;
    EXPECT_EQ(RuntimeErrorHeader(game.language, false),
              "ERROR in\r\naction number 1\r\nat time step 30\r\nof time line tl_intro:\r\n\r\n");
}

TEST(ErrorReporting, SettingsDecideWhatHappens) {
    CScratchDir dir;
    RWorkingDir cwd(dir.Path());
    // Each case gives the three settings, whether the error is fatal and the scripted answer. It
    // then gives the expected dialog count, whether Ignore was offered and whether the game ends.
    struct Case {
        bool show, log, abortSetting, fatal, answerAbort;
        size_t dialogs;
        bool canIgnore, ends;
    } cases[] = {
        {true, false, false, false, false, 1, true, false},   // shown, ignored
        {true, false, false, false, true, 1, true, true},     // shown, aborted by the player
        {true, false, false, true, false, 1, false, true},    // fatal: no Ignore button
        {false, false, false, false, false, 0, false, false}, // only error_last
        {false, true, true, false, false, 0, false, true},    // abort on error without a dialog
        {true, false, true, false, false, 1, false, true},    // abort on error makes it fatal
    };
    for (const Case& c : cases) {
        // The five inputs are printed as digits so that a failing case can be told apart from the
        // others.
        SCOPED_TRACE(::testing::Message() << c.show << c.log << c.abortSetting << c.fatal << c.answerAbort);
        RGame game;
        CScriptedWindow window;
        window.abort = c.answerAbort;
        game.language.errorWindow = &window;
        game.language.showErrors = c.show;
        game.language.logErrors = c.log;
        game.language.abortOnError = c.abortSetting;
        RInputState& input = game.world.input;
        // The input state is dirtied before each report so that the checks below can see ShowError
        // reset it.
        input.keyboardString = "abc", input.lastKey = 65, input.keyDown[65] = true, input.mouseLastButton = 1;
        ShowError(game.language, "boom", c.fatal);
        // The keyboard and mouse state is cleared, dialog or not.
        EXPECT_EQ(std::string(input.keyboardString), "");
        EXPECT_EQ(input.lastKey, 0);
        EXPECT_FALSE(input.keyDown[65]);
        EXPECT_EQ(input.mouseLastButton, 0);
        EXPECT_EQ(window.asked.size(), c.dialogs);
        if (c.dialogs) {
            EXPECT_EQ(window.asked[0].second, c.canIgnore);
        }
        EXPECT_EQ(game.language.errorLast, "boom");
        EXPECT_TRUE(game.language.errorOccurred);
        EXPECT_EQ(game.language.aborting, c.ends);
        // The request is -400 in every case that ends the game and -1 in every case that does not.
        EXPECT_EQ(game.world.roomChangeRequest, c.ends ? -400 : -1);
        if (c.ends) {
            ShowError(game.language, "later", false);  // dropped once the game is ending
            EXPECT_EQ(game.language.errorLast, "boom");
        }
    }
}

// The first error of a run empties the file left by an earlier run. Each message is followed by
// three CRLF pairs, even one that holds line ends of its own.
TEST(ErrorReporting, LogIsEmptiedByTheFirstErrorOfARun) {
    CScratchDir dir;
    RWorkingDir cwd(dir.Path());
    dir.Write("game_errors.log", "from an earlier run");
    RGame game;
    game.language.showErrors = false;
    game.language.logErrors = true;
    ShowError(game.language, "one", false);
    ShowError(game.language, "two\r\nlines", false);
    EXPECT_EQ(ReadText("game_errors.log"), "one\r\n\r\n\r\ntwo\r\nlines\r\n\r\n\r\n");
}

// The first script reports a non-fatal show_error, then an unknown variable. ExecuteReported shows
// both in that order and returns false. The second script's fatal show_error goes through Execute
// instead.
TEST(ErrorReporting, ShowErrorFunctionAndReportedExecution) {
    RGame game;
    CScriptedWindow window;
    game.language.errorWindow = &window;
    game.resources.resourceNames[kObjects] = {"obj"};
    // Object index 0 matches the single name "obj" used by the expected header.
    CInstance self(100001, 0);
    RValue result;
    CCode code("show_error(\"x\", 0); y = 1 / zz;", false);
    ASSERT_TRUE(code.Compile(game.language));
    EXPECT_FALSE(ExecuteReported(game.language, &self, &self, code, result));
    ASSERT_EQ(window.asked.size(), 2u);
    EXPECT_EQ(window.asked[0].first, RuntimeErrorHeader(game.language, false) + "x");
    // zz begins at the 29th character of the code text, counting from one.
    EXPECT_TRUE(window.asked[1].first.ends_with("at position 29: Unknown variable zz")) << window.asked[1].first;
    EXPECT_FALSE(game.language.errorRecorded);  // reported, then cleared

    CCode fatal("show_error(\"y\", 1);", false);
    ASSERT_TRUE(fatal.Compile(game.language));
    // Execute returns true here even though the fatal error leaves the game aborting. The recorded
    // message is printed only if this check fails.
    EXPECT_TRUE(Execute(game.language, &self, &self, fatal, result)) << game.language.recordedMessage;
    EXPECT_EQ(window.asked.back().first, RuntimeErrorHeader(game.language, true) + "y");
    EXPECT_FALSE(window.asked.back().second);
    EXPECT_TRUE(game.language.aborting);
}

// Game code that runs out of memory ends the game as a fatal error does: the message says
// so, the Game End events run and what the game wrote is kept. (A built-in of the test
// stands for the allocation that fails: the address checker of test builds cannot give one
// back.)
TEST(ErrorReporting, RunningOutOfMemoryIsAFatalError) {
    // The game is built into a game file and loaded as the runner loads one, so the Create action
    // and the other-3 action run through the real loop. The other-3 action writes end.txt.
    CScratchDir dir;
    RWorkingDir cwd(dir.Path());
    RGameFileContent g;
    CObject o;
    o.Event(kEventCreate, 0).actions.push_back(CAction::CodeAction(
        "f = file_text_open_write(\"kept.txt\"); file_text_write_string(f, \"written\"); exhaust_memory(); "
        "file_text_write_string(f, \" and more\");"));
    o.Event(kEventOther, 3).actions.push_back(CAction::CodeAction(
        "e = file_text_open_write(\"end.txt\"); file_text_write_string(e, \"game end\"); file_text_close(e);"));
    g.resources[kObjects] = {PackRecord("obj", o)};
    CRoom room;
    room.creationCode = "instance_create(0, 0, obj);";
    g.resources[kRooms] = {PackRecord("rm", room)};
    RTestGame t;
    ASSERT_TRUE(LoadAsRunner(t, dir, BuildGameFile(g, 14)));
    // Registered after loading and before running, the built-in throws std::bad_alloc the moment
    // the Create code reaches it.
    t.game.language.functions.Add(
        "exhaust_memory", [](void*, CInstance*, CInstance*, int32_t, RValue&, RValue*) { throw std::bad_alloc(); }, nullptr, 0);
    CScriptedWindow window;
    t.game.language.errorWindow = &window;
    EXPECT_TRUE(RunLoadedGame(t.game));
    Cleanup(t.game);
    EXPECT_TRUE(t.game.world.endedFatally);
    ASSERT_EQ(window.asked.size(), 1u);
    EXPECT_EQ(window.asked[0].first, kOutOfMemoryMessage);
    EXPECT_FALSE(window.asked[0].second);
    // "written" reached the file although the code after the throw never ran, and end.txt shows
    // that the ending events still ran after the fatal error.
    EXPECT_EQ(ReadText(dir.File("kept.txt")), "written");
    EXPECT_EQ(ReadText(dir.File("end.txt")), "game end");
}
