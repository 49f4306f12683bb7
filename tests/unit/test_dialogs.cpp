// The windows that talk to the player: message texts, menus, the high-score table and its
// stored form, the game information's rich text and the message window's layout.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "TestVideo.h"
#include "code/Variable_Class.h"
#include "dialogs/Error_Window.h"
#include "dialogs/File_Dialogs.h"
#include "dialogs/Message_Text.h"
#include "dialogs/Rich_Text.h"
#include "dialogs/Score_Table.h"
#include "dialogs/Splash_Window.h"
#include "dialogs/Support_Message.h"
#include "platform/Platform_Input.h"
#include "platform/Platform_Png.h"
#include "platform/Platform_Registry.h"
#include "platform/Platform_System.h"
#include "platform/Platform_Window.h"

TEST(MessageText, PreparesValuesAndLineBreaks) {
    EXPECT_EQ(PrepareMessageText(RValue::Str("a#b")), "a\rb");
    EXPECT_EQ(PrepareMessageText(RValue::Str("a\\#b")), "a#b");
    EXPECT_EQ(PrepareMessageText(RValue::Str("#\\##")), "\r#\r");
    EXPECT_EQ(PrepareMessageText(RValue(2.5)), "2.50");
    EXPECT_EQ(PrepareMessageText(RValue(3.0)), "3");
    EXPECT_EQ(PrepareMessageText(RValue::Str(std::string("x\0\x01y", 4))), std::string("x\0\x01y", 4));
}

TEST(MessageText, ShortcutsAndMenus) {
    EXPECT_EQ(ShortcutLetter("&Retry"), 'R');
    EXPECT_EQ(ShortcutLetter("Re&try"), 'T');
    EXPECT_EQ(ShortcutLetter("OK"), 0);
    EXPECT_EQ(ShortcutLetter("OK&"), 0);
    EXPECT_EQ(CaptionWithoutShortcut("&Retry"), "Retry");
    EXPECT_EQ(CaptionWithoutShortcut("A&&B"), "A&B");

    const auto items = ParseMenu("a|-|b");
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].number, 0);
    EXPECT_EQ(items[1].number, -1);
    EXPECT_EQ(items[2].text, "b");
    EXPECT_EQ(items[2].number, 1);
    const auto empty = ParseMenu("");
    ASSERT_EQ(empty.size(), 1u);
    EXPECT_EQ(empty[0].number, 0);
    EXPECT_EQ(ParseMenu("x||-y|-")[3].number, -1);  // "-y" is an item, "-" alone a line
    EXPECT_EQ(ParseMenu("x||-y|-")[2].number, 2);
}

TEST(FileDialogs, FilterPairs) {
    const auto f = ParseFileFilter("Text files|*.txt;*.log|All|*.*|dangling");
    ASSERT_EQ(f.size(), 2u);
    EXPECT_EQ(f[0].first, "Text files");
    EXPECT_EQ(f[0].second, "*.txt;*.log");
    EXPECT_EQ(f[1].second, "*.*");
    EXPECT_TRUE(ParseFileFilter("").empty());
}

TEST(ScoreTable, StoredFormRoundTrips) {
    const std::string one = EncodeScoreEntry({"A", 1}, 0);
    EXPECT_EQ(one.size(), 34u);
    for (char ch : one) EXPECT_TRUE(ch >= 'A' && ch <= 'P') << one;
    struct RCase {
        std::string name;
        int32_t value, gameId;
    } cases[] = {{"A", 1, 0}, {"", 0, 777}, {"Zed the Great", 2147483647, 123456}, {std::string("\0\xff\x80", 3), 65536, 5}};
    for (const RCase& k : cases) {
        RScoreEntry e;
        ASSERT_TRUE(DecodeScoreEntry(EncodeScoreEntry({k.name, k.value}, k.gameId), k.gameId, e));
        EXPECT_EQ(e.name, k.name);
        EXPECT_EQ(e.value, k.value);
    }
    RScoreEntry negative;
    ASSERT_TRUE(DecodeScoreEntry(EncodeScoreEntry({"n", -1}, 0), 0, negative));
    EXPECT_EQ(negative.value, 255);  // only the low byte comes back
    // Long names are kept to what reading gives back.
    RScoreEntry longName;
    ASSERT_TRUE(DecodeScoreEntry(EncodeScoreEntry({std::string(2000, 'x'), 5}, 9), 9, longName));
    EXPECT_EQ(longName.name, std::string(kScoreNameLimit, 'x'));
    // Damaged texts are refused or read without harm.
    RScoreEntry d{"keep", 7};
    EXPECT_FALSE(DecodeScoreEntry("ABC", 0, d));
    EXPECT_FALSE(DecodeScoreEntry("", 0, d));
    EXPECT_EQ(d.name, "keep");
    EXPECT_TRUE(DecodeScoreEntry(std::string(600, '\xff'), 0, d));
}

TEST(ScoreTable, InsertionOrderTiesAndClearing) {
    Platform::CRegistryStore store(Platform::CRegistryStore::DefaultPath());
    CScoreTable table(store, 31337, "<nobody>");
    table.Clear();
    EXPECT_EQ(table.Insert({"A", 0}), -1);  // 0 is not above an empty entry
    EXPECT_EQ(table.Read(1).name, "<nobody>");
    EXPECT_EQ(table.Insert({"A", 1}), 1);
    table.Clear();
    const int32_t values[] = {100, 50, 10, 9, 8, 7, 6, 5, 4, 3};
    for (int32_t v : values) table.Insert({"p" + std::to_string(v), v});
    EXPECT_EQ(table.Insert({"tie", 50}), 3);  // below the equal one
    EXPECT_EQ(table.Read(2).name, "p50");
    EXPECT_EQ(table.Read(4).name, "p10");
    EXPECT_EQ(table.Read(10).value, 4);  // the old tenth is gone
    EXPECT_EQ(table.Insert({"low", 4}), -1);  // an eleventh place is no place
    EXPECT_EQ(table.Read(11).name, "<nobody>");
    EXPECT_TRUE(table.Failure().empty());
    // A value of another kind or form under a rank reads as empty.
    Platform::RRegistryValue junk;
    junk.kind = Platform::RRegistryValue::EKind::kInteger;
    junk.data = {1, 2, 3, 4};
    store.Write(Platform::ERegistryRoot::kCurrentUser, ScoreTableKey(31337), "Rank1", junk);
    EXPECT_EQ(table.Read(1).name, "<nobody>");
    table.Clear();
    EXPECT_EQ(table.Read(1).value, 0);
}

TEST(RichText, ReadsTheSubsetAndSkipsTheRest) {
    const RRichText t = ReadRichText(
        "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}{\\f1\\froman Times New Roman;}}"
        "{\\colortbl ;\\red255\\green0\\blue0;}{\\*\\generator Writer 1.0;}{\\info{\\title secret}}\n"
        "\\pard\\qc\\f1\\fs32\\b Title\\b0\\par\n"
        "\\pard\\f0\\fs20 a \\i it\\i0  \\ul u\\ulnone  \\cf1 red\\cf0 \\'e9\\u8364?\\unknownword9 z\\par}");
    ASSERT_EQ(t.paragraphs.size(), 2u);
    const RParagraph& title = t.paragraphs[0];
    EXPECT_EQ(title.align, EParagraphAlign::kCenter);
    ASSERT_EQ(title.runs.size(), 1u);
    EXPECT_EQ(title.runs[0].text, "Title");
    EXPECT_EQ(title.runs[0].font, "Times New Roman");
    EXPECT_EQ(title.runs[0].points, 16);
    EXPECT_TRUE(title.runs[0].bold);
    const RParagraph& body = t.paragraphs[1];
    EXPECT_EQ(body.align, EParagraphAlign::kLeft);
    EXPECT_EQ(t.PlainText(), "Title\na it u red\xe9?z");
    bool sawItalic = false, sawUnderline = false, sawRed = false;
    for (const RTextRun& r : body.runs) {
        sawItalic |= r.italic && r.text == "it";
        sawUnderline |= r.underline && r.text == "u";
        sawRed |= r.color == 255 && r.text == "red";
        EXPECT_EQ(r.font, "Arial");
    }
    EXPECT_TRUE(sawItalic && sawUnderline && sawRed);
}

TEST(RichText, PlainAndDamagedTexts) {
    EXPECT_EQ(ReadRichText("one\r\ntwo\nthree").PlainText(), "one\ntwo\nthree");
    EXPECT_EQ(ReadRichText("").paragraphs.size(), 1u);
    // Cut short, unbalanced, a dangling escape: read without failing.
    const char* damaged[] = {"{\\rtf1 abc", "{\\rtf1 }}}}x{{{", "{\\rtf1 a\\", "{\\rtf1 \\'4", "{\\rtf1{\\fonttbl{\\f0 Ari",
                             "{\\rtf1{\\colortbl\\red999999999999;", "{\\rtf1 \\fs-99999999999999 x\\cf77 y}"};
    for (const char* d : damaged) ReadRichText(d).PlainText();
    EXPECT_EQ(ReadRichText("{\\rtf1 abc").PlainText(), "abc");
}

TEST(MessageWindow, LayoutFollowsTheLook) {
    RMessageLook look;
    RMessageLayout l = LayoutMessage(look, 348, 80, 26, 14, false, 21, 640, 480);
    EXPECT_EQ(l.clientWidth, 348);
    EXPECT_EQ(l.labelWidth, 300);
    EXPECT_EQ(l.clientHeight, 14 + 48 + 26);
    EXPECT_EQ(l.buttonTop, l.clientHeight - 16 - 26);
    EXPECT_EQ(l.buttonLeft[0], 24);
    EXPECT_EQ(l.buttonLeft[1], (348 - 80) / 2);
    EXPECT_EQ(l.buttonLeft[2], 348 - 80 - 24);
    EXPECT_EQ(l.left, (640 - 348) / 2);
    l = LayoutMessage(look, 348, 80, 26, 14, true, 21, 640, 480);
    EXPECT_EQ(l.clientHeight, 14 + 48 + 26 + 16 + 21);
    EXPECT_EQ(l.inputTop, l.buttonTop - 16 - 21);
    look.width = 500, look.height = 200, look.x = 5, look.y = 6;
    l = LayoutMessage(look, 348, 80, 26, 14, true, 21, 640, 480);
    EXPECT_EQ(l.clientWidth, 500);
    EXPECT_EQ(l.clientHeight, 200);
    EXPECT_EQ(l.left, 5);
    EXPECT_EQ(l.top, 6);
}

TEST(MessageWindow, PicturesAreKeyedByTheirCorner) {
    TBitmap32 b = BuiltinMessageButton(0);
    const TBitmap32 keyed = KeyedPicture(b);
    EXPECT_EQ(keyed.Pixel(0, keyed.height - 1) >> 24, 0u);
    EXPECT_EQ(keyed.Pixel(5, 5) >> 24, 255u);
    TBitmap32 opaque(2, 2);
    opaque.pixels = {0x10FF0000u, 0x00000000u, 0x80FFFFFFu, 0x11000000u};
    const TBitmap32 o = KeyedPicture(opaque);
    for (uint32_t p : o.pixels) EXPECT_EQ(p >> 24, 255u);
    TBitmap32 k(2, 1);
    k.pixels = {0x00123456u, 0xFF123456u};  // the bottom-left is transparent: its colour shows through
    EXPECT_EQ(KeyedPicture(k).pixels[1] >> 24, 0u);
    EXPECT_EQ(BuiltinMessageBackground().width, 348);
}

TEST(ErrorWindow, ReportKeepsEveryError) {
    std::string report;
    AppendErrorReport(report, "first\r\nline two");
    AppendErrorReport(report, "second");
    EXPECT_EQ(report, "\n" + std::string(43, '_') + "\nfirst\nline two\n\n" + std::string(43, '_') + "\nsecond");
}

TEST(Dialogs, HeadlessAnswersAndDefaults) {
    RTestGame t;
    RGame& g = t.game;
    RLanguage& l = g.language;
    g.dialogs.answers = {"2", "x", "", "7"};
    auto S = [](const char* s) { return RValue::Str(s); };
    EXPECT_EQ(CallBuiltin(l, "show_question", {S("q")}).real, 1);  // "2" names no button of it: the default, Yes
    EXPECT_EQ(CallBuiltin(l, "get_integer", {S("n"), 7.5}).real, 8);  // "x" is no number
    EXPECT_EQ(CallBuiltin(l, "get_string", {S("s"), S("def")}).str.str(), "");  // an empty line is an empty answer
    EXPECT_EQ(CallBuiltin(l, "show_menu", {S("a|b"), 3.0}).real, 3);  // 7 is no item
    // None left: the first button shown, the default colour.
    EXPECT_EQ(CallBuiltin(l, "show_message_ext", {S("m"), S(""), S("&Retry"), S("")}).real, 2);
    EXPECT_EQ(CallBuiltin(l, "get_color", {255.0}).real, 255);
    EXPECT_FALSE(l.errorOccurred);
    CallBuiltin(l, "message_button", {42.0});
    EXPECT_TRUE(l.errorOccurred);
    EXPECT_EQ(l.errorLast.find("Trying to set a non-existing message button") != std::string::npos, true);
}

// A player at an off-screen window: input posted to the window before a window opens.
struct RPlayerGame : RTestGame {
    bool ok = false;
    std::string oldDisplay;
    RPlayerGame() {
        if (const char* d = std::getenv("DISPLAY")) oldDisplay = d;
        setenv("DISPLAY", ":kelvra-test", 1);  // the windows believe a player sits there
        if (!Platform::VideoStart(true)) return;
        game.graphics.display = true;
        game.graphics.window = std::make_unique<Platform::CWindow>();
        ok = game.graphics.window->Create("test", 640, 480, false) && DeviceInitialise(game.graphics, 640, 480, false);
    }
    ~RPlayerGame() {
        if (oldDisplay.empty()) unsetenv("DISPLAY");
        else setenv("DISPLAY", oldDisplay.c_str(), 1);
    }
    static void Key(int32_t vk) {
        RInputEvent e;
        e.kind = EInputEventKind::kKeyDown;
        e.a = vk;
        Platform::PostWindowInput(e);
    }
    static void Type(const std::string& text) {
        RInputEvent e;
        e.kind = EInputEventKind::kText;
        e.text = text;
        Platform::PostWindowInput(e);
    }
};

TEST(Dialogs, PlayerClosesWindowsWithKeys) {
    RPlayerGame t;
    if (!t.ok) GTEST_SKIP() << "no off-screen OpenGL here";
    RLanguage& l = t.game.language;
    auto S = [](const char* s) { return RValue::Str(s); };
    RPlayerGame::Key(13);  // Enter: the first button shown
    EXPECT_EQ(CallBuiltin(l, "show_message_ext", {S("m"), S(""), S("&Retry"), S("&Cancel")}).real, 2);
    RPlayerGame::Type("c");  // a shortcut letter, either case
    EXPECT_EQ(CallBuiltin(l, "show_message_ext", {S("m"), S(""), S("&Retry"), S("&Cancel")}).real, 3);
    RPlayerGame::Key(27);  // Escape
    EXPECT_EQ(CallBuiltin(l, "show_question", {S("q")}).real, 0);
    RPlayerGame::Key(32);  // Space without an input box: the first button, Yes
    EXPECT_EQ(CallBuiltin(l, "show_question", {S("q")}).real, 1);
    RPlayerGame::Key(27);
    EXPECT_EQ(CallBuiltin(l, "show_menu", {S("a|-|b"), 5.0}).real, 5);
    // A name typed for a new entry of the table, with a backspace.
    CallBuiltin(l, "highscore_clear", {});
    RPlayerGame::Type("Ann");
    RPlayerGame::Key(8);
    RPlayerGame::Type("y");
    RPlayerGame::Key(13);
    CallBuiltin(l, "highscore_show", {40.0});
    EXPECT_EQ(CallBuiltin(l, "highscore_name", {1.0}).str.str(), "Any");
    EXPECT_EQ(CallBuiltin(l, "highscore_value", {1.0}).real, 40);
    // Any bytes, very long words and far too many lines are laid out within the window.
    std::string wild(70000, 'W');
    for (int i = 0; i < 32; ++i) wild += std::string(1, static_cast<char>(i)) + "#x\\#";
    wild += std::string("\xff\x80\0end", 6);
    RPlayerGame::Key(13);
    CallBuiltin(l, "show_message", {RValue::Str(wild)});
    // The error window: Escape aborts.
    RPlayerGame::Key(27);
    EXPECT_TRUE(t.game.errorWindow.AskAbort("boom", true));
    EXPECT_NE(t.game.dialogs.errorReport.find("boom"), std::string::npos);
}

TEST(Splash, SettingsAndPictureSizes) {
    RTestGame t;
    RLanguage& l = t.game.language;
    RSplashSettings& s = t.game.dialogs.splash;
    auto S = [](const char* x) { return RValue::Str(x); };
    CallBuiltin(l, "splash_set_stop_key", {0.5});
    EXPECT_FALSE(s.stopKey);  // 0.5 rounds to 0
    CallBuiltin(l, "splash_set_stop_key", {0.6});
    EXPECT_TRUE(s.stopKey);
    CallBuiltin(l, "splash_set_position", {-1.0, 100.0});
    EXPECT_EQ(s.left, -1);
    EXPECT_EQ(s.topPosition, 100);
    CallBuiltin(l, "show_image", {S("none.png"), 1.0, 0.0});  // missing, but the settings stay
    EXPECT_TRUE(s.fullScreen);
    EXPECT_FALSE(s.inGameWindow);
    CallBuiltin(l, "action_splash_settings", {S("Cap"), 1.0, 1.0, 0.0, 1.0});
    EXPECT_EQ(s.caption, "Cap");
    EXPECT_FALSE(s.inGameWindow || s.fullScreen);  // kind 1: a normal window
    EXPECT_FALSE(s.closeButton);
    EXPECT_TRUE(s.stopKey);
    EXPECT_FALSE(s.stopMouse);
    int32_t w = 0, h = 0;
    SplashPictureSize(1, 320, 240, 640, 480, w, h);
    EXPECT_EQ(w, 320);
    SplashPictureSize(0, 320, 240, 640, 480, w, h);
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 480);
    SplashPictureSize(-1, 100, 400, 640, 480, w, h);  // fitted, keeping the aspect
    EXPECT_EQ(w, 120);
    EXPECT_EQ(h, 480);
    t.game.files.secureMode = true;
    l.errorLast.clear();
    CallBuiltin(l, "action_splash_web", {S("https://example.org"), 1.0});
    EXPECT_NE(l.errorLast.find("In secure mode you cannot open webpages."), std::string::npos);
}

// With a player, splashes end as their settings say, in the game window or in a window of
// their own, and a video's sound is mixed while its frames show.
TEST(Splash, PlayerSplashesEnd) {
    RPlayerGame t;
    if (!t.ok) GTEST_SKIP() << "no off-screen OpenGL here";
    CScratchDir dir;
    std::vector<uint8_t> png;
    ASSERT_TRUE(Platform::EncodePngExact(2, 2, {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu}, png));
    dir.Write("picture.png", png);
    RTestVideo video;
    video.colors = {0xFF0000, 0x0000FF};  // 0.2 s
    video.soundSeconds = 0.2;
    std::string error;
    ASSERT_TRUE(WriteTestVideo(dir.File("clip.nut"), video, error)) << error;
    RSound& sound = t.game.sound;
    sound.loopback = true;
    sound.recordingPath = dir.File("mix.wav");
    StartSound(sound);
    RLanguage& l = t.game.language;
    auto S = [&](const char* name) { return RValue::Str(dir.File(name)); };
    struct RCase {
        double inGameWindow;
        const char* function;
        std::vector<RValue> args;
        int32_t key;  // posted before it shows; 0 none
    } cases[] = {
        {1, "splash_show_image", {S("picture.png"), 0.0}, 27},     // Escape ends it
        {0, "splash_show_image", {S("picture.png"), 100.0}, 0},    // its own window, its delay
        {1, "splash_show_video", {S("clip.nut"), 0.0}, 0},         // the end of the video
        {0, "splash_show_video", {S("clip.nut"), 0.0}, 0},
    };
    for (const RCase& k : cases) {
        CallBuiltin(l, "splash_set_main", {k.inGameWindow});
        if (k.key) RPlayerGame::Key(k.key);
        const size_t mixed = sound.recording.size();
        CallBuiltin(l, k.function, k.args);
        EXPECT_FALSE(l.errorOccurred) << l.errorLast;
        if (std::string(k.function) == "splash_show_video") {
            // About 0.2 s of mix, the tone in it.
            const std::vector<int16_t> part(sound.recording.begin() + static_cast<std::ptrdiff_t>(mixed), sound.recording.end());
            EXPECT_GE(part.size(), size_t(2 * 44100 * 0.15)) << k.inGameWindow;
            EXPECT_GT(*std::max_element(part.begin(), part.end()), 4000) << k.inGameWindow;
        }
    }
    // Interrupt off, in a window of its own: the call returns at once and the splash stays
    // open beside the game, a frame after each step, until its delay has passed.
    CallBuiltin(l, "splash_set_main", {0.0});
    CallBuiltin(l, "splash_set_interrupt", {0.0});
    CallBuiltin(l, "splash_show_image", {S("picture.png"), 150.0});
    EXPECT_FALSE(l.errorOccurred) << l.errorLast;
    EXPECT_TRUE(t.game.dialogs.openSplash);
    SplashWindowStep(t.game.dialogsCalls);
    EXPECT_TRUE(t.game.dialogs.openSplash);
    for (int k = 0; k < 100 && t.game.dialogs.openSplash; ++k) {
        Platform::SleepMicroseconds(10000);
        SplashWindowStep(t.game.dialogsCalls);
    }
    EXPECT_FALSE(t.game.dialogs.openSplash);
    // A new splash while one is open takes its place; game end closes it.
    CallBuiltin(l, "splash_show_image", {S("picture.png"), 0.0});
    CallBuiltin(l, "splash_show_image", {S("picture.png"), 0.0});
    EXPECT_TRUE(t.game.dialogs.openSplash);
    CloseOpenSplash(t.game.dialogsCalls);
    EXPECT_FALSE(t.game.dialogs.openSplash);
    CallBuiltin(l, "splash_set_interrupt", {1.0});
    sound.recordingPath.clear();
    ReleaseSound(sound);
}
