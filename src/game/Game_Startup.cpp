/*
 * Loads a game file into RGame and prepares it to run. LoadGameData finds the game data in memory
 * or on disk, and ReadHeaderAndSettings checks its version numbers, reads the settings and shows
 * the loading window; LoadResources then walks kSections, each reader clearing and refilling one
 * part of game.resources from the unscrambled body in the order the file stores them. PrepareGame
 * runs kPrepareSteps (included files, extensions, constants, triggers, code, sounds) and sets up
 * the display, moving the loading window from 50 to 100 %, while CompileGame reruns only the
 * compiling steps. Each failure shows a message and returns false; LoadGame and RunLoadedGame turn
 * exceptions into a message or, for lack of memory, a fatal end.
 */
#include "game/Game_Startup.h"

#include <cstdio>
#include <fstream>
#include <new>

#include "code/Code_Error.h"
#include "code/Code_Function.h"
#include "code/Constant_Main.h"
#include "code/Script_Main.h"
#include "data/Support_Stream.h"
#include "dialogs/Splash_Window.h"
#include "game/Game_State.h"
#include "graphics/Graphics_Device.h"
#include "graphics/Graphics_Display.h"
#include "graphics/Graphics_Texture.h"
#include "library/Included_Files.h"
#include "platform/Platform_Dialog.h"
#include "platform/Platform_File.h"
#include "platform/Platform_System.h"
#include "platform/Platform_Window.h"
#include "resources/Trigger_Main.h"
#include "run/Instance_Main.h"
#include "run/Run_Main.h"

bool LoadGameData(RGame& game, const std::string& path) {
    std::vector<uint8_t> bytes;
    // Data already in memory wins over the path; moving it out and clearing leaves game.gameData
    // empty, so a later call reads from the path.
    if (!game.gameData.empty()) {
        bytes = std::move(game.gameData);
        game.gameData.clear();
    } else if (!Platform::ReadFile(path, bytes)) {
        ShowMessage(game, "Error: Cannot read the game file.");
        return false;
    }
    CStream file(std::move(bytes));
    // A negative result means no game data was found in the stream.
    if (FindGameData(file) < 0) {
        ShowMessage(game, "Error: Not a valid game file.");
        return false;
    }
    return ReadHeaderAndSettings(game, file);
}

bool ReadHeaderAndSettings(RGame& game, CStream& file) {
    // The file must hold 800 here and again after the debug flag; any other value stops the load.
    if (file.ReadInt() != 800) {
        ShowMessage(game, "Error: Wrong version number.");
        return false;
    }
    game.resources.debugMode = file.ReadBool();
    if (file.ReadInt() != 800) {
        ShowMessage(game, "Error: Error in resource data.");
        return false;
    }
    {
        // The settings come from their own compressed block, whose stream ends with this scope.
        CStream block = file.ReadCompressedBlock();
        game.resources.settings.Read(block);
    }
    const RGameSettings& settings = game.resources.settings;
    // The language takes its error-handling switches from the settings before any constant or code
    // is defined or compiled.
    game.language.uninitialisedAsZero = settings.uninitialisedAsZero;
    game.language.showErrors = settings.showErrors;
    game.language.logErrors = settings.logErrors;
    game.language.abortOnError = settings.abortOnError;
    // Reported before Show lays out the window, so this 1 % step reaches only the history.
    game.loadWindow.Progress(1, "Reading data");
    // Show moves the loading image and the bar pictures out of the settings.
    game.loadWindow.Show(game.resources.settings, game.resources.debugMode);
    // The graphics extension library of the reference platform travels in the data;
    // nothing here loads it, so it is read and dropped.
    file.ReadString();
    file.ReadCompressedBlock();
    return LoadResources(game, file);
}

namespace {

// Standard framing: version 800, count, then one compressed block per slot. Each slot
// keeps its name; `record` reads the resource record after it.
template <typename F>
bool ReadStandardSection(RGame& game, EResourceKind kind, CStream& body, F record) {
    // Both lists are cleared before the version check, so a failed section leaves them empty or
    // partly filled.
    RNameList& names = game.resources.resourceNames[kind];
    std::vector<bool>& exists = game.resources.resourceExists[kind];
    names.clear();
    exists.clear();
    if (body.ReadInt() != 800) return false;
    int32_t n = body.ReadInt();
    // The count goes through the stream's check before any list is sized from it.
    body.CheckCount(n, 4);
    names.resize(static_cast<size_t>(n));
    exists.resize(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) {
        CStream block = body.ReadCompressedBlock();
        // A slot flagged absent keeps an empty name, exists false and no record call.
        if (!block.ReadBool()) continue;
        exists[i] = true;
        names[i] = block.ReadString();
        // Stops at the first record that fails; later slots are not read.
        if (!record(i, block)) return false;
    }
    return true;
}

bool ReadExtensionPackages(RGame& game, CStream& body) {
    game.resources.extensionPackages.clear();
    // The version check uses the package class's own constant rather than 800.
    if (body.ReadInt() != CExtensionPackage::kVersion) return false;
    int32_t n = body.ReadInt();
    body.CheckCount(n, 4);
    game.resources.extensionPackages.resize(static_cast<size_t>(n));
    for (CExtensionPackage& p : game.resources.extensionPackages)
        if (!p.LoadRecord(body, game.files.tempDir.path)) return false;
    return true;
}

// Trigger entries carry no name of their own: the record holds it.
bool ReadTriggers(RGame& game, CStream& body) {
    game.resources.triggers.clear();
    game.resources.triggerNames.clear();
    game.resources.triggerConstantNames.clear();
    if (body.ReadInt() != 800) return false;
    int32_t n = body.ReadInt();
    body.CheckCount(n, 4);
    game.resources.triggers.resize(static_cast<size_t>(n));
    game.resources.triggerNames.resize(static_cast<size_t>(n));
    game.resources.triggerConstantNames.resize(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) {
        CStream block = body.ReadCompressedBlock();
        if (!block.ReadBool()) continue;
        // The record supplies the name and constant name copied into the parallel lists; an absent
        // slot leaves all three entries at their defaults.
        if (!game.resources.triggers[i].LoadRecord(block)) return false;
        game.resources.triggerNames[i] = game.resources.triggers[i].name;
        game.resources.triggerConstantNames[i] = game.resources.triggers[i].constantName;
    }
    return true;
}

bool ReadConstants(RGame& game, CStream& body) {
    game.resources.constantNames.clear();
    game.resources.constantValues.clear();
    if (body.ReadInt() != 800) return false;
    int32_t n = body.ReadInt();
    // Each constant is two strings, name then value, appended in file order.
    body.CheckCount(n, 8);
    for (int32_t i = 0; i < n; ++i) {
        game.resources.constantNames.push_back(body.ReadString());
        game.resources.constantValues.push_back(body.ReadString());
    }
    return true;
}

// A kind whose records are read into a list parallel to its names.
template <typename List>
bool ReadRecords(RGame& game, EResourceKind kind, CStream& body, List& list) {
    list.clear();
    RRecordContext context{game.language, game.resources, game.graphics.dialogs};
    const bool ok = ReadStandardSection(game, kind, body, [&](int32_t i, CStream& block) {
        // Resizing inside the callback keeps list[i] valid, since the names already have their
        // final size when records are read.
        list.resize(game.resources.resourceNames[kind].size());
        // The record reader gets the shared context (language, resources, dialogs) when the type
        // has such an overload and only the stream otherwise, chosen at compile time.
        if constexpr (requires { list[i].LoadRecord(block, context); })
            return list[i].LoadRecord(block, context);
        else
            return list[i].LoadRecord(block);
    });
    // Resized again after the loop, so the list matches the names even when no slot exists or a
    // record failed; a failed version check leaves it empty.
    list.resize(game.resources.resourceNames[kind].size());
    return ok;
}

bool ReadSounds(RGame& game, CStream& body) { return ReadRecords(game, kSounds, body, game.resources.sounds); }
bool ReadSprites(RGame& game, CStream& body) { return ReadRecords(game, kSprites, body, game.resources.sprites); }
bool ReadBackgrounds(RGame& game, CStream& body) {
    return ReadRecords(game, kBackgrounds, body, game.resources.backgrounds);
}
bool ReadFonts(RGame& game, CStream& body) { return ReadRecords(game, kFonts, body, game.resources.fonts); }
bool ReadPaths(RGame& game, CStream& body) { return ReadRecords(game, kPaths, body, game.resources.paths); }
bool ReadScripts(RGame& game, CStream& body) { return ReadRecords(game, kScripts, body, game.resources.scripts); }
bool ReadTimeLines(RGame& game, CStream& body) { return ReadRecords(game, kTimeLines, body, game.resources.timeLines); }
bool ReadObjects(RGame& game, CStream& body) { return ReadRecords(game, kObjects, body, game.resources.objects); }

bool ReadRooms(RGame& game, CStream& body) {
    // The two id counters follow the rooms section itself, outside its blocks.
    if (!ReadRecords(game, kRooms, body, game.resources.rooms)) return false;
    game.resources.lastInstanceId = body.ReadInt();
    game.resources.lastTileId = body.ReadInt();
    // Each counter must lie in 0..kMaxIdCounter; a negative or larger value fails the rooms
    // section.
    for (int32_t counter : {game.resources.lastInstanceId, game.resources.lastTileId})
        if (counter < 0 || counter > RResources::kMaxIdCounter) return false;
    return true;
}

bool ReadIncludedFiles(RGame& game, CStream& body) { return LoadIncludedFiles(game.resources.includedFiles, body); }

bool ReadGameInformation(RGame& game, CStream& body) {
    // Game information is version 800 and one compressed block; its reader reports no failure.
    if (body.ReadInt() != 800) return false;
    CStream block = body.ReadCompressedBlock();
    game.resources.gameInformation.ReadBlock(block);
    return true;
}

bool ReadLibraryInitCode(RGame& game, CStream& body) {
    game.resources.libraryInitCode.clear();
    // This section's version is 500, not 800.
    if (body.ReadInt() != 500) return false;
    int32_t n = body.ReadInt();
    body.CheckCount(n, 4);
    for (int32_t i = 0; i < n; ++i) game.resources.libraryInitCode.push_back(body.ReadString());
    return true;
}

bool ReadRoomOrder(RGame& game, CStream& body) {
    game.resources.roomOrder.clear();
    // Version 700 and at least one room; an empty order fails the load.
    if (body.ReadInt() != 700) return false;
    int32_t n = body.ReadInt();
    if (n < 1) return false;
    body.CheckCount(n, 4);
    for (int32_t i = 0; i < n; ++i) game.resources.roomOrder.push_back(body.ReadInt());
    return true;
}

struct RSection {
    int progress;
    const char* text;
    bool (*read)(RGame&, CStream&);
};

// The table order is the file's section order, each reader consuming its section from the same
// body stream; the numbers are the percentages shown as each section starts. Example: sprites run
// from 10 % until backgrounds report 23 %.
const RSection kSections[] = {
    {0, "Loading extension packages", ReadExtensionPackages},
    {5, "Loading triggers", ReadTriggers},
    {6, "Loading constants", ReadConstants},
    {7, "Loading sounds", ReadSounds},
    {10, "Loading sprites", ReadSprites},
    {23, "Loading backgrounds", ReadBackgrounds},
    {30, "Loading paths", ReadPaths},
    {32, "Loading scripts", ReadScripts},
    {34, "Loading fonts", ReadFonts},
    {36, "Loading time lines", ReadTimeLines},
    {38, "Loading objects", ReadObjects},
    {40, "Loading rooms", ReadRooms},
    {43, "Loading included files", ReadIncludedFiles},
    {45, "Loading help", ReadGameInformation},
    {47, "Loading library init code", ReadLibraryInitCode},
    {49, "Loading room order", ReadRoomOrder},
};

}  // namespace

bool LoadResources(RGame& game, CStream& file) {
    CStream body = UnscrambleBody(file);
    int32_t c = body.ReadInt();
    // A count and that many 4-byte values are skipped; a count of zero or less skips nothing more.
    if (c > 0) body.Skip(int64_t(c) * 4);
    body.ReadInt();  // reserved
    game.resources.gameId = body.ReadInt();
    // 16 raw bytes go straight into the application id.
    body.ReadBytes(game.resources.applicationId.data(), 16);
    for (const RSection& sec : kSections) {
        game.loadWindow.Progress(sec.progress, sec.text);
        if (!sec.read(game, body)) {
            // Extension packages get their own message before the generic one, so two boxes show.
            if (sec.read == ReadExtensionPackages) ShowMessage(game, "Error in loading extension packages.");
            ShowMessage(game, "Error: Error in resource data.");
            return false;
        }
    }
    return true;
}

void SetPriority(const RGame& game) {
    // 1: one step above normal; 2: high. Anything else leaves the priority alone.
    if (game.resources.settings.priority == 1) Platform::SetNiceValue(-5);
    else if (game.resources.settings.priority == 2) Platform::SetNiceValue(-10);
}

bool SetDisplayMode(RGame& game) {
    // Without a display (tests) the same state is kept, and nothing is drawn.
    if (game.graphics.display && !Platform::VideoStart(game.graphics.headless)) {
        ShowMessage(game, "Failed to initialize Direct3D. Old graphics cards do not support this. Also make sure "
                          "version 8.0 or later of DirectX is installed on your machine.");
        return false;
    }
    if (!DisplaySetUp(game.graphics, game.resources.settings)) return false;
    // The device starts at 640 × 480 with the game's vertical-sync setting, after DisplaySetUp has
    // run.
    if (game.graphics.display && !DeviceInitialise(game.graphics, 640, 480, game.resources.settings.verticalSync)) return false;
    SetInterpolation(game.graphics, game.resources.settings.interpolate);
    CreateAllTextures(game.graphics, game.resources);
    BeginScene(game.graphics);
    return true;
}

namespace {

struct RPrepareStep {
    int progress;
    const char* text;
    const char* failure;
    bool (*run)(RGame&);
    bool compiles;  // part of compiling the game's code (nothing written beside the game)
};

// The constants of the game data, in order; stops at the first failure, shown.
bool DefineConstants(RGame& game) {
    const RResources& r = game.resources;
    for (size_t i = 0; i < r.constantNames.size(); ++i) {
        std::string problem;
        // At the first bad constant its problem text is shown here, and PrepareGame then shows the
        // step's own failure as well.
        if (!DefineConstant(game.language, r.constantNames[i], r.constantValues[i], &problem)) {
            ShowMessage(game, problem);
            return false;
        }
    }
    return true;
}

bool ExportGameIncludedFiles(RGame& game) {
    return ExportAllIncludedFiles(game.language, game.resources, game.files);
}
bool PrepareGameSounds(RGame& game) {
    // Sound shares the graphics dialogs pointer.
    game.sound.dialogs = game.graphics.dialogs;
    return PrepareSounds(game.soundCalls);
}
bool PrepareGameExtensions(RGame& game) {
    // A game's own native libraries are looked for beside the game file.
    game.extensions.externals.gameFolder = Platform::DirectoryOf(Platform::AbsolutePath(game.files.programPath));
    return PrepareExtensionPackages(game.extensionCalls);
}
bool CompileGameScripts(RGame& game) { return CompileScripts(game.language, game.resources.scripts); }
bool PrepareGameTriggers(RGame& game) { return PrepareTriggers(game.language, game.resources); }
bool PrepareGameTimelines(RGame& game) { return PrepareTimelineActions(game.language, game.resources); }
bool PrepareGameObjects(RGame& game) { return PrepareObjectActions(game.language, game.resources); }

// Files are extracted first and sounds prepared last; the six steps with compiles set are all that
// CompileGame runs.
const RPrepareStep kPrepareSteps[] = {
    {50, "Extracting included files", "Failed to extract the included files.", ExportGameIncludedFiles, false},
    {55, "Preparing extension pacakges", "Failed to prepare extension packages.", PrepareGameExtensions, true},
    {60, "Preparing constants", "Failed to define the constants.", DefineConstants, true},
    {61, "Preparing triggers", "Failed to prepare triggers.", PrepareGameTriggers, true},
    {62, "Compiling scripts", "Failed to compile the scripts.", CompileGameScripts, true},
    {70, "Compiling time line actions", "Failed to compile the actions in the time lines.", PrepareGameTimelines, true},
    {72, "Compiling object actions", "Failed to compile the actions in the objects.", PrepareGameObjects, true},
    {80, "Preparing sounds", "Failed to prepare the sounds.", PrepareGameSounds, false},
};

}  // namespace

bool PrepareGame(RGame& game) {
    // Process priority is set from the loaded settings before any step.
    SetPriority(game);
    for (const RPrepareStep& step : kPrepareSteps) {
        game.loadWindow.Progress(step.progress, step.text);
        if (!step.run(game)) {
            // The loading window is closed before any message box appears.
            game.loadWindow.Close();
            // The box also shows what failed to compile, and where, as standard error got it.
            const std::string& report = game.dialogs.errorReport;
            // The report box needs a compiling step, a non-empty error report and a dialogs
            // object; otherwise the plain failure text is shown.
            if (step.compiles && !report.empty() && game.graphics.dialogs) game.graphics.dialogs->ShowReport(step.failure, report);
            else ShowMessage(game, step.failure);
            return false;
        }
    }
    game.loadWindow.Progress(90, "Preparing graphics");
    if (!SetDisplayMode(game)) {  // reports nothing of its own
        // Sound was prepared at 80 %, so a display failure releases it.
        ReleaseSound(game.sound);
        return false;
    }
    game.loadWindow.Progress(100, "Ready");
    // Closed at 100 % once the display is ready, so the main loop starts with no loading window.
    game.loadWindow.Close();
    return true;
}

bool CompileGame(RGame& game) {
    bool ok = true;
    for (const RPrepareStep& step : kPrepareSteps) {
        // Clearing the abort flag before each step lets every compiling step run and report, so
        // one call shows every failing part; steps without compiles set are skipped.
        game.language.aborting = false;  // each part is compiled on its own, after another's failure too
        if (step.compiles && !step.run(game)) {
            ShowMessage(game, step.failure);
            ok = false;
        }
    }
    // False when any compiling step failed.
    return ok;
}

bool LoadGame(RGame& game, const std::string& path) {
    try {
        return LoadGameData(game, path);
    } catch (...) {
        ShowMessage(game, "Failed to load the game data. File seems corrupted.");
        return false;
    }
}

// The game runs only when loading succeeded.
bool RunGame(RGame& game, const std::string& path) { return LoadGame(game, path) && RunLoadedGame(game); }

bool RunLoadedGame(RGame& game) {
    // Debug mode keeps what the debug window shows: the messages and the watches.
    game.debug.enabled = game.resources.debugMode || game.debugRequested;
    // Only in debug mode do the library's debug messages get a target.
    if (game.debug.enabled) game.libraryCalls.debugMessages = &game.debug.messages;
    try {
        if (!PrepareGame(game)) return false;
        MainLoop(game.run);
        return true;
    } catch (const std::bad_alloc&) {  // again in the Game End events: the run is over
        std::fprintf(stderr, "kelvra-run: %s\n", kOutOfMemoryMessage);
        game.world.endedFatally = true;
        return true;
    } catch (...) {
        // Any other exception from preparing or the loop gives a message and false.
        ShowMessage(game, "Unexpected error occured when running the game.");
        return false;
    }
}

void Cleanup(RGame& game) {
    // Order: repeated error reports first, then the splash, instances, graphics device, sound, and
    // last the exported included files.
    game.errorWindow.ReportRepeats();
    CloseOpenSplash(game.dialogsCalls);
    FreeAllInstances(game.run);
    DeviceRelease(game.graphics);
    ReleaseSound(game.sound);
    RemoveExportedIncludedFiles(game.resources);
}
