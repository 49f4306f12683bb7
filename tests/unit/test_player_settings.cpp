// The player's settings: the values each key takes, the settings file with its sections and
// mistakes, the order in which the layers override each other, the window's magnification
// and where a game's files go.
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "TestSupport.h"
#include "game/Player_Settings.h"
#include "platform/Platform_Input.h"

namespace {

using Platform::EWindowScale;

std::string RealText(double x) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", x);
    return text;
}

// The settings of one layer as a short text, for comparing tables of cases.
std::string Describe(const RPlayerSettings& s) {
    std::string out;
    if (s.scale)
        out += std::string("scale=") +
               (*s.scale == EWindowScale::kFit ? "fit" : *s.scale == EWindowScale::kInteger ? "integer"
                                                                                              : RealText(*s.scaleFactor)) +
               " ";
    if (s.linearFilter) out += std::string("filter=") + (*s.linearFilter ? "linear" : "nearest") + " ";
    if (s.fullScreen) out += std::string("fullscreen=") + (*s.fullScreen ? "yes" : "no") + " ";
    if (s.volume) out += "volume=" + RealText(*s.volume) + " ";
    if (s.saveDir) out += "save-dir=" + *s.saveDir + " ";
    if (s.soundFont) out += "soundfont=" + *s.soundFont + " ";
    return out;
}

}  // namespace

TEST(PlayerSettings, ValuesOfEachKey) {
    CScratchDir dir;
    dir.Write("font.sf2", std::string("sf"));
    struct Case {
        std::string key, value, settings, problem;
    } cases[] = {
        {"scale", "2", "scale=2 ", ""},
        {"scale", "1.5", "scale=1.5 ", ""},
        {"scale", "FIT", "scale=fit ", ""},
        {"scale", "integer", "scale=integer ", ""},
        {"scale", "0", "", "'0' is not a factor from 0.25 to 16, 'fit' or 'integer'"},
        {"scale", "17", "", "'17' is not a factor from 0.25 to 16, 'fit' or 'integer'"},
        {"scale", "2x", "", "'2x' is not a factor from 0.25 to 16, 'fit' or 'integer'"},
        {"filter", "linear", "filter=linear ", ""},
        {"filter", "Nearest", "filter=nearest ", ""},
        {"filter", "smooth", "", "'smooth' is not 'nearest' or 'linear'"},
        {"fullscreen", "yes", "fullscreen=yes ", ""},
        {"fullscreen", "off", "fullscreen=no ", ""},
        {"fullscreen", "maybe", "", "'maybe' is not 'yes' or 'no'"},
        {"volume", "0", "volume=0 ", ""},
        {"volume", "62.5", "volume=62.5 ", ""},
        {"volume", "101", "", "'101' is not a volume from 0 to 100"},
        {"volume", "-1", "", "'-1' is not a volume from 0 to 100"},
        {"volume", "loud", "", "'loud' is not a volume from 0 to 100"},
        {"save-dir", "saves", "save-dir=" + dir.File("saves") + " ", ""},
        {"save-dir", "/abs/saves", "save-dir=/abs/saves ", ""},
        {"save-dir", "font.sf2", "", "'font.sf2' is not a folder"},
        {"save-dir", "", "", "an empty folder name"},
        {"soundfont", "font.sf2", "soundfont=" + dir.File("font.sf2") + " ", ""},
        {"soundfont", "none.sf2", "", "'none.sf2' is not a soundfont file"},
        {"colour", "red", "", "not a setting (scale, filter, fullscreen, save-dir, volume, soundfont)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key + " = " + c.value);
        RPlayerSettings s;
        EXPECT_EQ(SetPlayerSetting(s, c.key, c.value, dir.Path()), c.problem);
        EXPECT_EQ(Describe(s), c.settings);
    }
}

// Each mistake is one line naming the file, the line and the key, and is skipped; the rest
// of the file counts.
TEST(PlayerSettings, FileSectionsAndMistakes) {
    const std::string text =
        "\xEF\xBB\xBF; the player's settings\r\n"
        "scale = 2\n"
        "[Default]\n"
        "Scale = integer\n"
        "volume = 80\n"
        "filter = fuzzy\n"
        "\n"
        "# a game of mine\n"
        "[12345]\n"
        "volume=40\n"
        "fullscreen = yes\n"
        "volume\n"
        "[other]\n"
        "volume = 10\n"
        "[7]\n"
        "scale = 3";
    const RSettingsFile file = ParseSettingsFile(text, "/home/p/.config/kelvra-runner/settings.ini");
    EXPECT_EQ(Describe(file.defaults), "scale=integer volume=80 ");
    ASSERT_EQ(file.games.size(), 2u);
    EXPECT_EQ(Describe(file.games.at(12345)), "fullscreen=yes volume=40 ");
    EXPECT_EQ(Describe(file.games.at(7)), "scale=3 ");
    const std::string f = "/home/p/.config/kelvra-runner/settings.ini:";
    EXPECT_EQ(file.problems, (std::vector<std::string>{
                                 f + "6: filter: 'fuzzy' is not 'nearest' or 'linear'; ignored",
                                 f + "12: 'volume' is not KEY = VALUE; ignored",
                                 f + "13: '[other]' is not [default] or [GAME ID]; its lines are ignored",
                             }));
}

TEST(PlayerSettings, CommandLineOverGameOverDefaults) {
    RSettingsFile file;
    SetPlayerSetting(file.defaults, "scale", "fit", "/");
    SetPlayerSetting(file.defaults, "volume", "80", "/");
    SetPlayerSetting(file.defaults, "filter", "linear", "/");
    SetPlayerSetting(file.games[5], "volume", "40", "/");
    SetPlayerSetting(file.games[5], "scale", "3", "/");
    RPlayerSettings none, line;
    SetPlayerSetting(line, "scale", "integer", "/");
    line.fullScreen = false;
    struct Case {
        int64_t gameId;
        const RPlayerSettings& commandLine;
        std::string settings;
    } cases[] = {
        {1, none, "scale=fit filter=linear volume=80 "},
        {5, none, "scale=3 filter=linear volume=40 "},
        {5, line, "scale=integer filter=linear fullscreen=no volume=40 "},
        {1, line, "scale=integer filter=linear fullscreen=no volume=80 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gameId);
        EXPECT_EQ(Describe(SettingsForGame(file, c.gameId, c.commandLine)), c.settings);
    }
}

TEST(PlayerSettings, WindowMagnification) {
    using Platform::RWindowPresentation;
    struct Case {
        RWindowPresentation presentation;
        int32_t width, height;
        double scale;
    } cases[] = {
        {{EWindowScale::kInteger, 1, -1}, 320, 240, 4},  // 1920 × 1000 holds 320 × 240 four times
        {{EWindowScale::kInteger, 1, -1}, 640, 480, 2},
        {{EWindowScale::kInteger, 1, -1}, 1024, 768, 1},
        {{EWindowScale::kInteger, 1, -1}, 2560, 1440, 1000.0 / 1440},  // larger than the desktop: fitted
        {{EWindowScale::kFit, 1, -1}, 640, 480, 1000.0 / 480},
        {{EWindowScale::kFixed, 2.5, -1}, 2560, 1440, 2.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        EXPECT_DOUBLE_EQ(Platform::ChooseWindowScale(c.presentation, c.width, c.height, 1920, 1000), c.scale);
    }
    // Unset, a window is magnified by the whole factor that fits, headless by none.
    const RPlayerSettings unset;
    EXPECT_EQ(PresentationOf(unset, false).scale, EWindowScale::kInteger);
    EXPECT_EQ(PresentationOf(unset, true).scale, EWindowScale::kFixed);
    EXPECT_EQ(PresentationOf(unset, true).factor, 1);
    EXPECT_EQ(PresentationOf(unset, true).filter, -1);
}

TEST(PlayerSettings, FilePlaceAndSaveFolder) {
    CScratchDir dir;
    const std::string config = Platform::GetEnv("XDG_CONFIG_HOME").value_or("");
    setenv("XDG_CONFIG_HOME", dir.File("config").c_str(), 1);
    EXPECT_EQ(SettingsFilePath(), dir.File("config/kelvra-runner/settings.ini"));
    setenv("XDG_CONFIG_HOME", "", 1);
    EXPECT_EQ(SettingsFilePath(), Platform::GetEnv("HOME").value_or("") + "/.config/kelvra-runner/settings.ini");
    if (config.empty()) unsetenv("XDG_CONFIG_HOME");
    else setenv("XDG_CONFIG_HOME", config.c_str(), 1);

    Platform::CreateDirectories(dir.File("game"));
    EXPECT_TRUE(FolderWritable(dir.File("game")));
    EXPECT_FALSE(FolderWritable(dir.File("none")));
    RPlayerSettings s;
    EXPECT_EQ(ChooseSaveFolder(s, dir.File("game"), true, 42), dir.File("game"));
    EXPECT_EQ(ChooseSaveFolder(s, dir.File("game"), false, 42), Platform::JoinPath(Platform::UserDataDirectory(), "42"));
    s.saveDir = dir.File("saves");
    EXPECT_EQ(ChooseSaveFolder(s, dir.File("game"), false, 42), dir.File("saves"));
}

// A game whose files go to a data folder still reads what it ships in its own folder; a
// write of such a file goes to the data folder, keeping what it held when the write keeps it.
TEST(PlayerSettings, TheGameFolderIsReadThrough) {
    CScratchDir dir;
    Platform::CreateDirectories(dir.File("game/Levels"));
    Platform::CreateDirectories(dir.File("data"));
    dir.Write("game/Levels/One.txt", std::string("level"));
    dir.Write("game/log.txt", std::string("old "));
    dir.Write("game/new.txt", std::string("x"));
    RWorkingDir cwd(dir.File("data"));
    Platform::SetReadThroughFolder(dir.File("game"));

    EXPECT_EQ(Platform::MapPath("levels\\one.txt"), dir.File("game/Levels/One.txt"));
    EXPECT_EQ(Platform::MapPath(dir.File("data/LOG.TXT")), dir.File("game/log.txt"));
    EXPECT_EQ(Platform::MapPath("missing.txt"), "missing.txt");
    EXPECT_EQ(Platform::MapPath("../game/log.txt"), "../game/log.txt");  // only names of the working directory

    Platform::CFile log;
    ASSERT_TRUE(log.Open(Platform::MapPath("log.txt"), Platform::EOpenMode::kAppend));
    ASSERT_TRUE(log.Write("new", 3));
    ASSERT_TRUE(log.Close());
    EXPECT_EQ(ReadText(dir.File("data/log.txt")), "old new");
    EXPECT_EQ(ReadText(dir.File("game/log.txt")), "old ");
    EXPECT_EQ(Platform::MapPath("log.txt"), "log.txt");  // the working directory's own now

    ASSERT_TRUE(Platform::WriteFileAtomic(Platform::MapPath("new.txt"), "y", 1));
    EXPECT_EQ(ReadText(dir.File("data/new.txt")), "y");
    EXPECT_EQ(ReadText(dir.File("game/new.txt")), "x");
    Platform::SetReadThroughFolder("");
    EXPECT_EQ(Platform::MapPath("levels\\one.txt"), "levels/one.txt");
}

// The game's window magnified: the game sees its own client area, and the mouse over the
// window at its own size; full screen magnifies the game's window to fit the screen.
TEST(PlayerSettings, AMagnifiedWindowShowsTheGameItsOwnSizes) {
    ASSERT_TRUE(Platform::VideoStart(true));
    Platform::SetWindowPresentation({EWindowScale::kFixed, 2, -1});
    Platform::CWindow window;
    ASSERT_TRUE(window.Create("game", 640, 480, false));
    window.PresentForPlayer();
    window.SetClientRect({100, 100, 80, 60});
    EXPECT_EQ(Platform::WindowPlacementOf(window.Handle()).scale, 1);  // chosen when first shown
    window.SetVisible(true);
    EXPECT_EQ(Platform::WindowPlacementOf(window.Handle()).scale, 2);
    const Platform::RWindowRect r = window.ClientRect();
    EXPECT_EQ(std::vector<int32_t>({r.x, r.y, r.width, r.height}), std::vector<int32_t>({100, 100, 80, 60}));
    window.SetFullScreen(true);
    const Platform::RWindowPlacement full = Platform::WindowPlacementOf(window.Handle());
    EXPECT_EQ(full.scale, 2);  // the factor asked for fits the screen
    EXPECT_EQ(std::vector<int32_t>({full.width, full.height}), std::vector<int32_t>({80, 60}));
    window.SetFullScreen(false);
    EXPECT_EQ(Platform::WindowPlacementOf(window.Handle()).scale, 2);

    std::vector<RInputEvent> events;
    Platform::PollInput(events);
    RInputEvent move;
    move.kind = EInputEventKind::kMouseMove, move.x = 21, move.y = 15;
    Platform::PostWindowInput(move);  // sent to the window at twice the size, read back at the game's
    events.clear();
    Platform::PollInput(events);
    const auto m = std::find_if(events.begin(), events.end(),
                                [](const RInputEvent& e) { return e.kind == EInputEventKind::kMouseMove; });
    ASSERT_NE(m, events.end());
    EXPECT_EQ(m->x, 21);
    EXPECT_EQ(m->y, 15);
    Platform::SetWindowPresentation({});
}

// The player's choice kept in the settings file: the game's line replaced, or added to its
// section, or a new section; comments and other sections as they were.
TEST(PlayerSettings, AGameSettingIsWrittenIntoItsSection) {
    const struct {
        std::string text, expected;
    } cases[] = {
        {"", "[42]\nscale = 3\n"},
        {"; mine\n[default]\nvolume = 80", "; mine\n[default]\nvolume = 80\n\n[42]\nscale = 3\n"},
        {"[42]\nScale = fit ; old\nvolume = 5\n[7]\nscale = 2\n", "[42]\nscale = 3\nvolume = 5\n[7]\nscale = 2\n"},
        {"[ 42 ]\nvolume = 5\n\n; next\n[default]\n", "[ 42 ]\nvolume = 5\nscale = 3\n\n; next\n[default]\n"},
        {"[42]\n", "[42]\nscale = 3\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(SetGameSetting(c.text, 42, "scale", "3"), c.expected);
        EXPECT_EQ(ParseSettingsFile(c.expected, "settings.ini").games.at(42).scaleFactor, 3);
    }
}
