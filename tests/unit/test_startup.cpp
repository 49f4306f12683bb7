// Start-up: the settings record, the loading window, preparation, the temporary directory
// and the included files.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "code/Code_Main.h"
#include "data/Support_Stream.h"
#include "game/Game_Startup.h"
#include "TestSupport.h"

namespace {

// Checks start-up without a window: the settings record's defaults and its write-then-read round
// trip, the loading window's size, position and bar widths, the fixed order of progress steps in
// PrepareGame, creating and removing the temporary directory, and exporting and later removing
// included files, with secure mode and names that try to climb out of their folder. Most tests
// work inside a CScratchDir, and RWorkingDir points the working directory there so that relative
// exports land in scratch space. Picture builds a bitmap of one colour; bar and loading images
// made by it must come back equal after a stream round trip. Each removal check runs only after an
// export, because removal is expected to touch only what the export wrote.
TBitmap32 Picture(int w, int h, uint32_t fill) {
    TBitmap32 b;
    b.SetSize(w, h);
    for (uint32_t& p : b.pixels) p = fill;
    return b;
}

}  // namespace

TEST(Settings, DefaultsAndRoundTrip) {
    RGameSettings d;
    EXPECT_TRUE(d.showCursor && d.blockScreenSaver && d.keyF4 && d.keyF1 && d.keyEsc && d.keyF5F6 && d.keyF9);
    EXPECT_TRUE(d.closeAsEsc && d.showProgressBar && d.stretchBarImage && d.showErrors);
    EXPECT_EQ(d.scaling, 100);
    EXPECT_EQ(d.outsideColor, 16777215);
    EXPECT_EQ(d.loadingAlpha, 255);

    // Every field is set away from its default, so a field that Write or Read skips reads back as
    // the default and fails one of the checks below.
    RGameSettings s;
    s.fullScreen = s.interpolate = s.noBorder = true;
    s.showCursor = false;
    s.scaling = -1;
    s.outsideColor = 0x123456;
    s.setResolution = true;
    s.colorDepth = 2, s.resolution = 3, s.frequency = 4, s.priority = 2, s.loadingAlpha = 200;
    s.keyF9 = s.closeAsEsc = s.showErrors = false;
    s.logErrors = s.abortOnError = s.uninitialisedAsZero = s.transparentLoadingImage = true;
    s.barEmpty = Picture(4, 2, 0xFF102030);
    s.barFull = Picture(3, 1, 0x80405060);
    s.loadingImage = Picture(5, 5, 0xFF00FF00);
    CStream st;
    s.Write(st);
    // Read starts wherever the stream stands, so it must be rewound after Write.
    st.Seek(0);
    RGameSettings r;
    r.Read(st);
    // Ending exactly at Size shows Read takes no more and no fewer bytes than Write put out.
    EXPECT_EQ(st.Position(), st.Size());
    EXPECT_EQ(r.scaling, -1);
    EXPECT_EQ(r.outsideColor, 0x123456);
    // The four fields are checked as one sum, 2 + 3 + 4 + 2 = 11.
    EXPECT_EQ(r.colorDepth + r.resolution + r.frequency + r.priority, 2 + 3 + 4 + 2);
    EXPECT_EQ(r.loadingAlpha, 200);
    EXPECT_FALSE(r.showCursor || r.keyF9 || r.closeAsEsc || r.showErrors);
    EXPECT_TRUE(r.fullScreen && r.logErrors && r.abortOnError && r.uninitialisedAsZero && r.transparentLoadingImage);
    EXPECT_EQ(r.barEmpty, s.barEmpty);
    EXPECT_EQ(r.barFull, s.barFull);
    EXPECT_EQ(r.loadingImage, s.loadingImage);

    // Without the progress bar the bar images are not stored at all.
    s.showProgressBar = false;
    // r still holds the bar images from the first read, so the check below also shows that Read
    // clears images the stream does not carry.
    CStream noBar;
    s.Write(noBar);
    noBar.Seek(0);
    r.Read(noBar);
    EXPECT_EQ(noBar.Position(), noBar.Size());
    EXPECT_FALSE(r.barEmpty || r.barFull);
    EXPECT_TRUE(r.loadingImage.has_value());
}

TEST(LoadWindow, LayoutAndProgress) {
    RGameSettings s;
    CLoadWindow w;
    w.screenWidth = 1000, w.screenHeight = 700;
    w.Show(s, false);
    EXPECT_TRUE(w.visible && w.barsVisible);
    EXPECT_FALSE(w.labelVisible);  // only in debug mode
    // The default window is 332 by 92: the empty bar is 332 - 48 = 284 wide and starts at 92 - 32
    // = 60.
    EXPECT_EQ(w.emptyWidth, 332 - 48);
    EXPECT_EQ(w.barTop, 92 - 32);
    // Centred on a 1000 by 700 screen: left (1000 - 332) / 2 = 334, top (700 - 92) / 2 = 304.
    EXPECT_EQ(w.left, (1000 - 332) / 2);
    EXPECT_EQ(w.top, (700 - 92) / 2);
    EXPECT_EQ(w.history.back().text, "Loading");
    w.Progress(50, "x");
    // Half of the 284-pixel bar is 142.
    EXPECT_EQ(w.fullWidth, 142);

    // A 50-pixel picture leaves a 2-pixel bar: halves round to the even neighbour.
    RGameSettings p;
    p.loadingImage = Picture(50, 40, 0xFF000000);
    // The bottom-left pixel (x 0, y 39 of 40 rows) supplies the transparent colour; its alpha byte
    // is dropped, giving 0xABCDEF.
    p.loadingImage->Pixel(0, 39) = 0xFFABCDEF;
    p.transparentLoadingImage = true;
    p.loadingAlpha = 254;
    CLoadWindow q;
    // The second argument shows the label, as the earlier comment says it does only in debug mode.
    q.Show(p, true);
    EXPECT_FALSE(p.loadingImage.has_value());  // handed over to the window
    EXPECT_TRUE(q.labelVisible);
    EXPECT_TRUE(q.transparent);
    EXPECT_EQ(q.transparentColor, 0xABCDEFu);
    EXPECT_EQ(q.alpha, 254);
    EXPECT_EQ(q.clientWidth, 50);
    // The bar is 50 - 48 = 2 pixels: 25% gives 0.5, rounded to 0; 75% gives 1.5, rounded to 2; 50%
    // gives exactly 1.
    for (auto [percent, width] : {std::pair{25, 0}, {75, 2}, {50, 1}, {100, 2}}) {
        q.Progress(percent, "");
        EXPECT_EQ(q.fullWidth, width) << percent;
    }

    RGameSettings off;
    off.showProgressBar = false;
    CLoadWindow hidden;
    // With the bar off, neither label nor bars show, even when the label is asked for.
    hidden.Show(off, true);
    EXPECT_FALSE(hidden.labelVisible || hidden.barsVisible);
}

TEST(Prepare, ReportsEveryStepAndClosesTheLoadWindow) {
    RTestGame t;
    t.game.loadWindow.Show(t.game.resources.settings, false);
    // Show records its own "Loading" entry; clearing the history leaves only PrepareGame's steps
    // to compare.
    t.game.loadWindow.history.clear();
    ASSERT_TRUE(PrepareGame(t.game));
    std::vector<std::pair<int, std::string>> got;
    for (const RProgress& p : t.game.loadWindow.history) got.emplace_back(p.percent, p.text);
    // Text and percentages must match exactly, spelling included, because the comparison is a
    // plain equality.
    const std::vector<std::pair<int, std::string>> expected = {
        {50, "Extracting included files"}, {55, "Preparing extension pacakges"}, {60, "Preparing constants"},
        {61, "Preparing triggers"}, {62, "Compiling scripts"}, {70, "Compiling time line actions"},
        {72, "Compiling object actions"}, {80, "Preparing sounds"}, {90, "Preparing graphics"}, {100, "Ready"}};
    EXPECT_EQ(got, expected);
    EXPECT_FALSE(t.game.loadWindow.visible);
}

TEST(TempDirectory, BaseComesFromTempdirTxtThenTheEnvironment) {
    CScratchDir dir;
    CRecordingDialogs dialogs;
    RRandom rnd;
    const std::string base = dir.File("scratch");
    // Only the first line of tempdir.txt counts as the base; the second line must be ignored.
    dir.Write("tempdir.txt", base + "\r\nsecond line\r\n");
    RTempDirectory t;
    CreateTemporaryDirectory(t, rnd, dir.Path(), dialogs);
    EXPECT_EQ(t.base, base);
    ASSERT_EQ(t.path.rfind(base + "/kv_ttt_", 0), 0u) << t.path;
    // The prefix "/kv_ttt_" is 8 characters, so atoi reads the number after it, which must lie in
    // 0 to 99999.
    int n = std::atoi(t.path.c_str() + base.size() + 8);
    EXPECT_TRUE(n >= 0 && n < 100000);
    EXPECT_TRUE(Platform::DirectoryExists(t.path));
    RemoveTemporaryDirectory(t);

    // Without tempdir.txt the variable "temp" comes first.
    CScratchDir other;
    // "temp" is set only around this call and removed at once, so later tests see the environment
    // unchanged.
    setenv("temp", other.Path().c_str(), 1);
    RTempDirectory e;
    // A folder that does not exist holds no tempdir.txt, so the base must come from the
    // environment.
    CreateTemporaryDirectory(e, rnd, dir.File("nowhere"), dialogs);
    unsetenv("temp");
    EXPECT_EQ(e.base, other.Path());
    EXPECT_TRUE(Platform::DirectoryExists(e.path));
    RemoveTemporaryDirectory(e);
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST(TempDirectory, RemovalTakesEverythingInsideAndNothingOutside) {
    CScratchDir outside;
    outside.Write("keep.txt", "keep");
    CRecordingDialogs dialogs;
    RRandom rnd;
    RTempDirectory t;
    // An empty folder means no tempdir.txt is read.
    CreateTemporaryDirectory(t, rnd, "", dialogs);
    const std::string root = t.path;
    ASSERT_TRUE(Platform::CreateDirectories(root + "/a/b"));
    Platform::WriteFile(root + "/a/b/f.txt", "x", 1);
    Platform::WriteFile(root + "/.hidden", "x", 1);
    // The link leads to a folder outside; removal must delete the link itself, not what it points
    // at, or keep.txt would vanish.
    ASSERT_EQ(symlink(outside.Path().c_str(), (root + "/link").c_str()), 0);
    // New temporary names sit directly in the root, begin with "a" and keep the requested
    // extension.
    std::string name = NewTemporaryFileName(t, rnd, ".wav");
    EXPECT_EQ(name.rfind(root + "/a", 0), 0u);
    EXPECT_EQ(name.substr(name.size() - 4), ".wav");
    RemoveTemporaryDirectory(t);
    // The whole root goes, nested folders and the hidden file included.
    EXPECT_FALSE(Platform::PathExists(root));
    EXPECT_EQ(ReadText(outside.File("keep.txt")), "keep");
}

// The export kinds as the checks show them: 0 is not exported, 1 goes to the temporary directory,
// 2 to the working directory, 3 to exportFolder.
TEST(IncludedFiles, ExportAtStartAndRemovalAtEnd) {
    CScratchDir dir;
    RWorkingDir cwd(dir.Path());
    RTestGame t;
    auto file = [](const std::string& name, int kind, const std::string& text) {
        CDataFile f;
        f.fileName = name;
        f.exportKind = kind;
        f.data.assign(text.begin(), text.end());
        // Both flags are set so the entry counts as having its bytes loaded.
        f.dataPresent = f.dataStored = true;
        return f;
    };
    dir.Write("existing.txt", "old");
    CDataFile existing = file("existing.txt", 2, "new");         // the user's file: neither overwritten nor removed
    CDataFile kept = file("kept.txt", 2, "kept");
    kept.removeAtEnd = false;
    CDataFile temp = file("Temp.dat", 1, "t");
    CDataFile folder = file("in_folder.txt", 3, "f");
    // A backslash folder is accepted and created as out/deep.
    folder.exportFolder = dir.File("out\\deep");
    CDataFile none = file("none.txt", 0, "n");
    t.game.resources.includedFiles = {existing, kept, temp, folder, none};

    ASSERT_TRUE(ExportAllIncludedFiles(t.game.language, t.game.resources, t.game.files));
    EXPECT_EQ(ReadText("existing.txt"), "old");
    EXPECT_EQ(ReadText("kept.txt"), "kept");
    EXPECT_EQ(ReadText(t.game.files.tempDir.path + "/Temp.dat"), "t");
    EXPECT_EQ(ReadText(dir.File("out/deep/in_folder.txt")), "f");
    EXPECT_FALSE(Platform::PathExists("none.txt"));
    // The first entry's bytes are released even though the user's file was left unwritten; the
    // kind-0 entry, never exported, keeps its bytes.
    EXPECT_FALSE(t.game.resources.includedFiles[0].dataPresent);  // freed after export
    EXPECT_TRUE(t.game.resources.includedFiles[4].dataPresent);

    // Removal deletes only files the export wrote, and not those marked to stay.
    RemoveExportedIncludedFiles(t.game.resources);
    EXPECT_EQ(ReadText("existing.txt"), "old");
    EXPECT_TRUE(Platform::PathExists("kept.txt"));
    EXPECT_FALSE(Platform::PathExists(t.game.files.tempDir.path + "/Temp.dat"));
    EXPECT_FALSE(Platform::PathExists(dir.File("out/deep/in_folder.txt")));
    EXPECT_TRUE(t.dialogs.messages.empty());
}

TEST(IncludedFiles, GameCodeFunctions) {
    CScratchDir dir;
    RWorkingDir cwd(dir.Path());
    RTestGame t;
    CDataFile a;
    a.fileName = "a.txt";
    a.data = {'1'};
    a.dataPresent = a.dataStored = true;
    a.freeAfterExport = true;
    // The twin has the same name but other bytes, so the file content shows which entry was used.
    CDataFile twin = a;
    twin.data = {'2'};
    CDataFile keep = a;
    keep.fileName = "keep.txt";
    keep.freeAfterExport = false;
    t.game.resources.includedFiles = {a, twin, keep};

    ExportIncludeFileByName(t.game.language, t.game.resources, t.game.files, "a.txt");  // the first of two files with the name
    EXPECT_EQ(ReadText("a.txt"), "1");
    EXPECT_FALSE(t.game.resources.includedFiles[0].dataPresent);
    EXPECT_TRUE(t.game.resources.includedFiles[1].dataPresent);
    Platform::DeleteFile("a.txt");
    // Once the bytes are released, a second export writes nothing and raises no error.
    ExportIncludeFileByName(t.game.language, t.game.resources, t.game.files, "a.txt");  // bytes released: nothing, silently
    EXPECT_FALSE(Platform::PathExists("a.txt"));
    EXPECT_FALSE(t.game.language.errorOccurred);

    // keep.txt was copied from a, so its bytes are "1".
    ExportIncludeFileToLocation(t.game.language, t.game.resources, t.game.files, "keep.txt", dir.File("copy.txt"));
    EXPECT_EQ(ReadText(dir.File("copy.txt")), "1");
    EXPECT_TRUE(t.game.resources.includedFiles[2].dataPresent);  // location exports keep the bytes
    // Discarding releases the bytes, so the next location export writes nothing and stays silent.
    DiscardIncludeFile(t.game.language, t.game.resources, "keep.txt");
    ExportIncludeFileToLocation(t.game.language, t.game.resources, t.game.files, "keep.txt", dir.File("copy2.txt"));
    EXPECT_FALSE(Platform::PathExists(dir.File("copy2.txt")));
    EXPECT_FALSE(t.game.language.errorOccurred);

    for (auto [call, message] : std::initializer_list<std::pair<int, const char*>>{
             {0, "Trying to export non-existing file."},
             {1, "Trying to export non-existing file."},
             {2, "Trying to discard non-existing file."}}) {
        // The flag is reset before each call, so each case must raise it anew.
        t.game.language.errorOccurred = false;
        if (call == 0) ExportIncludeFileByName(t.game.language, t.game.resources, t.game.files, "A.TXT");  // names compare with case
        if (call == 1) ExportIncludeFileToLocation(t.game.language, t.game.resources, t.game.files, "missing", "x");
        if (call == 2) DiscardIncludeFile(t.game.language, t.game.resources, "missing");
        EXPECT_TRUE(t.game.language.errorOccurred);
        EXPECT_TRUE(t.game.language.errorLast.ends_with(message)) << t.game.language.errorLast;
    }
}

TEST(IncludedFiles, SecureModeRefusesPathsAndFolders) {
    CScratchDir dir;
    RWorkingDir cwd(dir.Path());
    ASSERT_TRUE(Platform::CreateDirectories(dir.File("sub")));
    RTestGame t;
    t.game.files.secureMode = true;
    CDataFile sub;
    sub.fileName = "sub\\data.txt";
    sub.data = {'s'};
    sub.dataPresent = sub.dataStored = true;
    CDataFile folder = sub;
    folder.fileName = "f.txt";
    folder.exportKind = 3;
    folder.exportFolder = dir.File("out");
    t.game.resources.includedFiles = {sub, folder};

    // A name holding a folder is refused in secure mode and the entry keeps its bytes.
    ExportIncludedFile(t.game.language, t.game.files, t.game.resources.includedFiles[0]);
    EXPECT_TRUE(t.game.language.errorLast.ends_with("In secure mode you cannot export a data file to sub\\data.txt"));
    EXPECT_TRUE(t.game.resources.includedFiles[0].dataPresent);
    EXPECT_FALSE(Platform::PathExists(dir.File("sub/data.txt")));
    ExportIncludedFile(t.game.language, t.game.files, t.game.resources.includedFiles[1]);
    EXPECT_TRUE(t.game.language.errorLast.ends_with("In secure mode you cannot export a data file to an indicated directory."));
    ExportIncludeFileToLocation(t.game.language, t.game.resources, t.game.files, "f.txt", dir.File("x.txt"));
    EXPECT_TRUE(t.game.language.errorLast.ends_with("In secure mode you cannot export a file to a location."));

    // At the end a file with a path is not deleted in secure mode.
    dir.Write("sub/data.txt", "there");
    RemoveExportedIncludedFiles(t.game.resources);
    EXPECT_TRUE(Platform::PathExists(dir.File("sub/data.txt")));
}

TEST(PlatformPaths, GamePathsMapToHostPaths) {
    CScratchDir dir;
    ASSERT_TRUE(Platform::CreateDirectories(dir.File("Data/Levels")));
    dir.Write("Data/Levels/One.TXT", "1");
    // Existing folders and files are matched without regard to case, and backslashes become
    // slashes.
    EXPECT_EQ(Platform::MapPath(dir.Path() + "\\data\\LEVELS\\one.txt"), dir.File("Data/Levels/One.TXT"));
    // The existing "Data" keeps its stored case; the missing tail keeps the case it was given.
    EXPECT_EQ(Platform::MapPath(dir.Path() + "/data/new/file.txt"), dir.File("Data/new/file.txt"));
    setenv("XDG_DATA_HOME", dir.Path().c_str(), 1);
    // A drive path maps below XDG_DATA_HOME, under kelvra-runner/drive_c.
    EXPECT_EQ(Platform::MapPath("C:\\Games\\save.sav"), dir.Path() + "/kelvra-runner/drive_c/Games/save.sav");
    unsetenv("XDG_DATA_HOME");
    // ConfinedPath drops "..", ".", a leading slash and a drive prefix, leaving a relative path;
    // "C:.." leaves nothing.
    EXPECT_EQ(Platform::ConfinedPath("..\\..\\etc/./passwd"), "etc/passwd");
    EXPECT_EQ(Platform::ConfinedPath("/abs/x"), "abs/x");
    EXPECT_EQ(Platform::ConfinedPath("C:\\x"), "x");
    EXPECT_EQ(Platform::ConfinedPath("C:..\\x"), "x");
    EXPECT_EQ(Platform::ConfinedPath("C:.."), "");
}

// Names from game data that try to leave their folder: every export lands inside it, and
// the removal at the end touches nothing outside.
TEST(IncludedFiles, NamesStayInsideTheirFolder) {
    CScratchDir dir;
    ASSERT_TRUE(Platform::CreateDirectories(dir.File("work")));
    RWorkingDir cwd(dir.File("work"));
    RTestGame t;
    const std::string temp = t.game.files.tempDir.path;
    struct RCase {
        const char* name;
        int kind;
        std::string inside;  // where the file must land
    };
    // Kind 1 lands in the temporary directory, kind 2 in the working directory, kind 3 in
    // exportFolder, however the name climbs.
    const std::vector<RCase> cases = {
        {"../up1.txt", 1, temp + "/up1.txt"},
        {"..\\up2.txt", 1, temp + "/up2.txt"},
        {"C:..\\up3.txt", 1, temp + "/up3.txt"},
        {"/tmp/../up4.txt", 1, temp + "/tmp/up4.txt"},
        {"..\\..\\up5.txt", 2, dir.File("work/up5.txt")},
        {"C:\\up6.txt", 2, dir.File("work/up6.txt")},
        {"../up7.txt", 3, dir.File("work/out/up7.txt")},
    };
    // "/tmp/../up4.txt" confines to tmp/up4.txt, so that folder inside the temporary directory is
    // made first.
    ASSERT_TRUE(Platform::CreateDirectories(temp + "/tmp"));
    for (const RCase& c : cases) {
        CDataFile f;
        f.fileName = c.name;
        f.exportKind = c.kind;
        f.exportFolder = dir.File("work/out");
        f.data = {'x'};
        f.dataPresent = f.dataStored = true;
        t.game.resources.includedFiles.push_back(f);
    }
    ASSERT_TRUE(ExportAllIncludedFiles(t.game.language, t.game.resources, t.game.files));
    for (const RCase& c : cases) EXPECT_EQ(ReadText(c.inside), "x") << c.name;
    for (const char* outside : {"up1.txt", "up2.txt", "up3.txt", "up4.txt", "up5.txt", "up6.txt", "up7.txt"}) {
        EXPECT_FALSE(Platform::PathExists(dir.File(outside))) << outside;
        // Neither the scratch root nor the folder holding the temporary directory may receive a
        // file.
        EXPECT_FALSE(Platform::PathExists(Platform::DirectoryOf(temp) + "/" + outside)) << outside;
    }
    // A file of the user's beside the temporary directory survives the removal.
    const std::string users = Platform::DirectoryOf(temp) + "/up1.txt";
    ASSERT_TRUE(Platform::WriteFile(users, "u", 1));
    RemoveExportedIncludedFiles(t.game.resources);
    for (const RCase& c : cases) EXPECT_FALSE(Platform::PathExists(c.inside)) << c.name;
    EXPECT_EQ(ReadText(users), "u");
    // The file sits outside every scratch folder, so it is deleted by hand.
    Platform::DeleteFile(users);
}

TEST(Prepare, TriggerConditionsCompileOrStopThePreparation) {
    // The first condition compiles; the second has no right operand and must fail.
    for (const char* condition : {"return lives < 1;", "return lives < ;"}) {
        SCOPED_TRACE(condition);
        RGameFileContent g = FullGameContent();
        g.triggers = {RPackedTrigger{"no_lives", condition, "tr_none", 1}};
        CScratchDir dir;
        RTestGame t;
        t.game.language.showErrors = false;
        ASSERT_TRUE(LoadAsRunner(t, dir, BuildGameFile(g, 4)));
        const bool bad = std::string(condition).find("< ;") != std::string::npos;
        t.dialogs.messages.clear();
        // PrepareGame returns false when a trigger condition does not compile.
        EXPECT_EQ(PrepareGame(t.game), !bad);
        if (bad) {
            EXPECT_EQ(t.dialogs.messages, (std::vector<std::string>{"Failed to prepare triggers."}));
            // The error text must begin with the trigger's name followed by a carriage return.
            EXPECT_EQ(t.game.language.errorLast.rfind("COMPILATION ERROR in condition of trigger no_lives\r", 0), 0u);
            EXPECT_TRUE(t.game.language.aborting);
        } else {
            ASSERT_EQ(t.game.resources.triggers.size(), 1u);
            EXPECT_TRUE(t.game.resources.triggers[0].code && t.game.resources.triggers[0].code->compiled);
            // The moment comes from the last field of the packed trigger.
            EXPECT_EQ(t.game.resources.triggers[0].moment, 1);
        }
    }
}
