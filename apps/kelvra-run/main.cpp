// kelvra-run: runs a game file, or the game appended to this program itself.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <algorithm>
#include <optional>
#include <random>

#include "code/Code_Function.h"
#include "code/Variable_BuiltIn.h"
#include "game/Game_Constants.h"
#include "game/Game_Startup.h"
#include "game/Game_State.h"
#include "game/Game_Watchdog.h"
#include "game/Player_Settings.h"
#include "library/Function_Math.h"
#include "library/Extension_Main.h"
#include "library/Included_Files.h"
#include "pack/Game_Project.h"
#include "pack/Game_Writer.h"
#include "platform/Platform_Audio.h"
#include "platform/Platform_Device.h"
#include "platform/Platform_Dialog.h"
#include "platform/Platform_Window.h"
#include "platform/Platform_File.h"
#include "platform/Platform_System.h"
#include "code/Code_State.h"
#include "run/IO_Main.h"
#include "run/Run_Replay.h"

namespace {

// The help text; the exit statuses it lists are the ones main returns: 0, 1, 2 from UsageError, 3
// for a fatal end, and 128 plus the signal number for a stop.
const char kUsage[] =
    "usage: kelvra-run [OPTIONS] GAMEFILE [GAME ARGUMENTS...]\n"
    "Runs a Kelvra game file, or a project folder as it is (packed in memory). Arguments\n"
    "after GAMEFILE belong to the game.\n"
    "\n"
    "Options:\n"
    "  --headless   no visible window and no sound device: drawing goes off screen, the\n"
    "               sound is mixed step by step (the same on every run), and message\n"
    "               boxes are written to standard error and answered with their default\n"
    "               button\n"
    "  --fast       run the steps back to back, without waiting for the room speed\n"
    "  --audio none run as if there were no sound device (also KELVRA_AUDIO=none)\n"
    "  --audio-out FILE.wav  mix the sound step by step and write it as a 16-bit stereo\n"
    "               WAV file when the game ends\n"
    "  --soundfont FILE  the General MIDI soundfont MIDI music plays with (also\n"
    "               KELVRA_SOUNDFONT; by default the system's)\n"
    "  --volume N   the volume everything is played at, 0 to 100 (100 by default), on top\n"
    "               of the game's own\n"
    "  --scale N|fit|integer  magnify the window by N (0.25 to 16), as much as fits the\n"
    "               desktop, or by the largest whole factor that fits (the default;\n"
    "               headless, no magnification); full screen fits the screen likewise\n"
    "  --filter nearest|linear  how the picture is smoothed when it is magnified (by\n"
    "               default as the game says)\n"
    "  --fullscreen, --windowed  start in full screen or in a window, whatever the game says\n"
    "  --save-dir DIR  the folder the game's files go to (its working directory); by\n"
    "               default the game's folder, or when that cannot be written\n"
    "               $XDG_DATA_HOME/kelvra-runner/GAME-ID\n"
    "  --max-steps N  end the game normally after N steps\n"
    "  --max-seconds N  end the game through its normal end after N seconds, even inside\n"
    "               code that loops for ever\n"
    "  --max-errors N  end the game as a fatal error does at its Nth run-time error\n"
    "  --replay FILE  take the input and the random seed from a replay file instead of\n"
    "               the window (docs/replay-format.md)\n"
    "  --record FILE  write the input of this run and its random seed to a replay file\n"
    "               when the game ends\n"
    "  --answers FILE  headless, the windows that ask the player (messages, questions,\n"
    "               text and number input, menus, the high-score name, colour, file and\n"
    "               directory dialogs) take their answers from FILE, one a line, in order;\n"
    "               a window finding no line left takes its default answer\n"
    "  --screenshot N:FILE  save the frame drawn in step N as a PNG file (repeatable)\n"
    "  --window-shot N:FILE  save the window as it shows the frame of step N, scaled into\n"
    "               it with its margins, as a PNG file (repeatable)\n"
    "  --debug      run in debug mode whatever the game says (the debug window's state: its\n"
    "               messages and watches)\n"
    "  --list-libraries  list the native libraries the game calls, directly or through its\n"
    "               extension packages, with the functions it uses and the native library\n"
    "               found for each (or where to put one), then exit\n"
    "  --log FILE   also write what goes to standard error into FILE\n"
    "  --builtins   list the built-in functions, variables and constants and exit\n"
    "  --gl-info    show the OpenGL renderer, version and extensions the runner draws with\n"
    "               and exit\n"
    "  --help       show this help and exit\n"
    "  --version    show the version and exit\n"
    "  --           end of options: the next argument is GAMEFILE\n"
    "Options that take a value also take it as --option=value.\n"
    "The player settings (--soundfont to --save-dir) are also read from\n"
    "$XDG_CONFIG_HOME/kelvra-runner/settings.ini (~/.config/... by default): a [default]\n"
    "section, and a [GAME-ID] section per game over it, with the options' names as keys\n"
    "(fullscreen = yes or no); the command line comes over both. None of them changes what\n"
    "the game's code sees.\n"
    "\n"
    "Ctrl+C, SIGTERM and SIGHUP end the game through its normal end (its Game End events run\n"
    "and its temporary files go); a second one ends it at once.\n"
    "\n"
    "Exit status: 0 the game ended; 1 the game could not be loaded or started, or a file of\n"
    "the run could not be written; 2 a mistake on the command line; 3 the game ended on a\n"
    "fatal error (or at --max-errors); 128 + N ended by signal N.\n";

// A usage mistake: one line, and where the whole story is.
int UsageError(const std::string& message) {
    // Status 2 is the status for a mistake on the command line that the help text names.
    std::fprintf(stderr, "kelvra-run: %s (see --help)\n", message.c_str());
    return 2;
}

// The options, for the nearest name to a mistyped one.
const char* const kOptionNames[] = {"--headless",  "--fast",       "--secure",         "--debug",     "--audio",
                                    "--audio-out", "--soundfont",  "--max-steps",      "--max-seconds", "--max-errors",
                                    "--replay",    "--record",     "--answers",        "--screenshot", "--window-shot",
                                    "--builtins",  "--help",       "--list-libraries", "--version",     "--gl-info",
                                    "--log",       "--volume",     "--scale",          "--filter",      "--fullscreen",
                                    "--windowed",  "--save-dir"};

// Edits from one name to the other: a letter inserted, removed, changed, or two swapped.
size_t EditDistance(const std::string& a, const std::string& b) {
    // d[i][j] holds the edits between the first i letters of a and the first j letters of b; the
    // first row and column count pure insertions or removals.
    std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1));
    for (size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
    for (size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
    for (size_t i = 1; i <= a.size(); ++i)
        for (size_t j = 1; j <= b.size(); ++j) {
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
            // A swap of two neighbouring letters counts as one edit, so "--fsat" is 1 from
            // "--fast" instead of 2.
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    return d[a.size()][b.size()];
}

int UnknownOption(const std::string& option) {
    // Only the part before any '=' is compared and reported, so "--scael=2" is checked as
    // "--scael".
    const std::string name = option.substr(0, option.find('='));
    const char* nearest = nullptr;
    // A candidate must come strictly under the threshold: "--fsat" has 6 letters, so best starts
    // at 2 and the distance 1 to "--fast" is accepted; on a tie the earlier entry in kOptionNames
    // is kept.
    size_t best = std::max<size_t>(1, name.size() / 3);  // a suggestion within a third of the name's letters
    for (const char* o : kOptionNames)
        if (const size_t d = EditDistance(name, o); d < best) best = d, nearest = o;
    return UsageError("unknown option '" + name + "'" + (nearest ? std::string("; did you mean '") + nearest + "'?" : ""));
}

// A whole number option of 0 or more.
bool ParseCount(const std::string& text, int64_t& out) {
    char* end = nullptr;
    out = std::strtoll(text.c_str(), &end, 10);
    // The whole text must be read as a number by strtoll: an empty text, "5x" and "-3" are
    // refused.
    return !text.empty() && *end == 0 && out >= 0;
}

// One line per built-in function, variable and constant, sorted by name.
int PrintBuiltins() {
    struct RLine {
        std::string name, text;
    };
    std::vector<RLine> lines;
    // A default RGame is made only to reach the built-in function and variable tables it holds; no
    // game is loaded.
    const RGame game;
    const CFunctionTable& functions = game.language.functions;
    for (int32_t i = 0; i < functions.Count(); ++i) {
        const RFunctionEntry& f = functions.Entry(i);
        // Each line keeps the bare name as its sort key; a function line also gives its argument
        // count and a constant line its value.
        lines.push_back({std::string(f.name), "function " + std::string(f.name) + " " + std::to_string(f.argumentCount)});
    }
    const CVariableTable& variables = game.language.variables;
    for (int32_t i = 0; i < variables.Count(); ++i)
        lines.push_back({std::string(variables.Entry(i).name), "variable " + std::string(variables.Entry(i).name)});
    for (size_t i = 0; i < kBuiltinConstantCount; ++i) {
        const RBuiltinConstant& c = kBuiltinConstants[i];
        lines.push_back({c.name, std::string("constant ") + c.name + " " + RealToString(c.value)});
    }
    // The stable sort keeps lines with the same name in the order they were added: function, then
    // variable, then constant.
    std::stable_sort(lines.begin(), lines.end(), [](const RLine& a, const RLine& b) { return a.name < b.name; });
    for (const RLine& l : lines) std::printf("%s\n", l.text.c_str());
    return 0;
}

// What the drawing device runs on, from a hidden window of its own.
int PrintDeviceInfo() {
    Platform::CWindow window;
    Platform::CDevice device;
    // Video start, window and device are tried in that order and the first failure skips the rest;
    // any of them failing gives status 1.
    if (!Platform::VideoStart(false) || !window.Create("kelvra-run", 64, 64, false) || !device.Create(window, 64, 64, false)) {
        std::fprintf(stderr, "kelvra-run: no OpenGL 3.3 drawing device here\n");
        return 1;
    }
    // The device's description is printed as it comes, with no newline added.
    std::fputs(device.Description().c_str(), stdout);
    return 0;
}

// The native libraries of a game: one line per library with the functions it gives and
// the native library found for it. Status 0 when every one was found.
int ListLibraries(RGame& game, const std::string& gamePath) {
    // The game is loaded first so its resources and the packages' files in the temporary directory
    // can be searched; a load failure gives status 1.
    if (!LoadGame(game, gamePath)) return 1;
    // The search is given the game's folder and the temporary directory that holds the packages'
    // files.
    const std::vector<RLibraryUse> uses = LibrariesOfGame(
        game.resources, Platform::DirectoryOf(Platform::AbsolutePath(gamePath)), game.files.tempDir.path);
    bool all = true;
    for (const RLibraryUse& u : uses) {
        std::string functions;
        // The functions are joined with ", ", with nothing before the first.
        for (const std::string& f : u.functions) functions += (functions.empty() ? "" : ", ") + f;
        std::string found = u.native.empty() ? "no native library" : "native: " + u.native;
        // When no native library was found but the Windows one is known, its name is added so the
        // player sees what the game expects.
        if (u.native.empty() && !u.foreign.empty()) found += " (only the Windows library " + u.foreign + ")";
        std::printf("%s (%s): %s; %s\n", u.file.c_str(), u.package.empty() ? "called directly" : ("package " + u.package).c_str(),
                    functions.c_str(), found.c_str());
        // all turns false at the first library without a native match and stays so; an empty list
        // leaves it true and the status 0.
        all = all && !u.native.empty();
    }
    // The hint on where libraries are looked for follows only when at least one was not found.
    if (uses.empty()) std::printf("the game calls no native library\n");
    else if (!all)
        std::printf("native libraries are looked for beside the game, in %s and on the system's library path\n",
                    UserLibraryFolder().c_str());
    return all ? 0 : 1;
}

// Ends the copy of standard error into the log file however the run ends.
struct RStandardErrorCopy {
    // Made in main before the log is opened, so the copy ends on every later return, early ones
    // included.
    ~RStandardErrorCopy() { Platform::StopCopyingStandardError(); }
};

// Removes the temporary directory however the run ends.
struct RTempDirectoryGuard {
    // Holds a reference to the game's directory record and removes what it names when main
    // returns: on the --list-libraries path, after a failed settings step, or after a normal end.
    RTempDirectory& dir;
    ~RTempDirectoryGuard() { RemoveTemporaryDirectory(dir); }
};

// Puts the player's settings in place for a loaded game; an exit status when the run
// cannot go on, else 0.
int ApplyPlayerSettings(RGame& game, const RPlayerSettings& settings, const std::string& gamePath, bool headless) {
    // Headless or with no display there is no desktop to fit the window to, and PresentationOf is
    // told so.
    Platform::SetWindowPresentation(PresentationOf(settings, headless || !DisplayPresent()));  // no desktop to fit
    // Each setting that is present overrides the game's own; an absent one leaves the value the
    // game was loaded with.
    if (settings.fullScreen) game.resources.settings.fullScreen = *settings.fullScreen;
    if (settings.volume) Platform::SetPlayerVolume(static_cast<float>(*settings.volume / 100));
    if (settings.soundFont) game.sound.soundFont = *settings.soundFont;
    const std::string gameFolder = Platform::DirectoryOf(Platform::AbsolutePath(gamePath));
    RPlayerSettings chosen = settings;
    // A non-empty saveDirLine marks a folder from the settings file, while a command line folder
    // was already checked in main. A folder failing the check is reported with saveDirLine printed
    // before "save-dir" and dropped, so the choice below falls back as though none were set.
    if (chosen.saveDir && !chosen.saveDirLine.empty()) {  // the option's folder was tried already
        if (const std::string problem = SaveFolderProblem(*chosen.saveDir); !problem.empty()) {
            std::fprintf(stderr, "kelvra-run: %ssave-dir: cannot use '%s': %s; ignored\n", chosen.saveDirLine.c_str(),
                         chosen.saveDir->c_str(), problem.c_str());
            chosen.saveDir.reset();
        }
    }
    // ChooseSaveFolder is told whether the game's folder can be written and the game id, which the
    // fallback folder in the help text is named by.
    const std::string saveFolder = ChooseSaveFolder(chosen, gameFolder, FolderWritable(gameFolder), game.resources.gameId);
    // The game's files are read and written relative to the working directory, so a folder that
    // cannot be made or entered stops the run with status 1.
    if (!Platform::CreateDirectories(saveFolder) || !Platform::ChangeDirectory(saveFolder)) {
        std::fprintf(stderr, "kelvra-run: cannot use the save folder '%s': %s\n", saveFolder.c_str(),
                     Platform::LastErrorText().c_str());
        return 1;
    }
    // Only a fallback folder is announced, never one the player named; reads then also reach into
    // the game's folder.
    if (!chosen.saveDir && saveFolder != gameFolder) {
        std::fprintf(stderr, "kelvra-run: the game's folder '%s' cannot be written; the game's files go to '%s'\n",
                     gameFolder.c_str(), saveFolder.c_str());
        Platform::SetReadThroughFolder(gameFolder);  // what the game ships beside it is still read
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    Platform::KeepFreedMemory();
    std::string gamePath;
    std::vector<std::string> gameArgs;
    // Environment variables give the first values; the options can only switch these on, never
    // off.
    bool headless = Platform::GetEnv("KELVRA_HEADLESS").value_or("") == "1";
    bool fast = false;
    bool secure = false;
    bool listLibraries = false;
    bool debug = false;
    bool noAudio = Platform::GetEnv("KELVRA_AUDIO").value_or("") == "none";
    std::string audioOut;
    RPlayerSettings playerOptions;  // the command line's player settings
    // maxSteps -1 and maxErrors 0 mean no limit: --max-steps accepts 0 and up, --max-errors only 1
    // and up.
    int64_t maxSteps = -1, maxErrors = 0;
    // Stays 0 unless --max-seconds gives a positive number; it goes to the watchdog.
    double maxSeconds = 0;
    // Collected while parsing and checked once parsing is done, so a run that could not write its
    // log, sound, pictures or recording is refused before it starts instead of failing at its end.
    std::vector<std::string> outputs;  // files the run writes, checked before it starts
    std::string logPath;
    std::string replayPath, recordPath, answersPath;
    std::vector<std::pair<int64_t, std::string>> screenshots, windowShots;

    const std::string self = Platform::SelfExecutablePath();
    // A program that carries its own game parses no options, so none of the checks that follow
    // parsing apply to it.
    if (!self.empty() && FileHasGameData(self)) {
        // A program made by kelvra-pack: every argument is the game's.
        gamePath = self;
        for (int i = 1; i < argc; ++i) gameArgs.emplace_back(argv[i]);
    } else {
        int i = 1;
        for (; i < argc; ++i) {
            std::string a = argv[i];
            if (a == "--") {
                ++i;
                break;
            }
            // The first argument that does not start with '-', or a lone "-", is the game file;
            // "--" ends the options and makes the next argument the game file even when it starts
            // with '-'.
            if (a.size() < 2 || a[0] != '-') break;
            // --name=value and --name value alike
            std::optional<std::string> inlineValue;
            // Only long options are split: "--scale=2" becomes the option "--scale" with the value
            // "2", while "-h=x" stays whole and is reported as unknown.
            if (const size_t eq = a.find('='); a.compare(0, 2, "--") == 0 && eq != std::string::npos)
                inlineValue = a.substr(eq + 1), a.erase(eq);
            // value takes the inline value when there is one, else the next argument, moving i
            // past it; it returns false when there is neither.
            auto value = [&](std::string& out) {
                if (inlineValue) return out = *inlineValue, true;
                if (i + 1 >= argc) return false;
                out = argv[++i];
                return true;
            };
            // flag is false for an option written with =value, so "--fast=1" misses every branch
            // and is refused below as taking no value.
            auto flag = [&] { return !inlineValue; };
            std::string v;
            if (a == "--headless" && flag()) headless = true;
            else if (a == "--fast" && flag()) fast = true;
            else if (a == "--secure" && flag()) secure = true;
            else if (a == "--list-libraries" && flag()) listLibraries = true;
            else if (a == "--debug" && flag()) debug = true;
            else if (a == "--audio") {
                if (!value(v) || v != "none") return UsageError("--audio takes 'none'");
                noAudio = true;
            }
            else if (a == "--soundfont" || a == "--volume" || a == "--scale" || a == "--filter" || a == "--save-dir") {
                if (!value(v)) return UsageError(a + " takes a value");
                // The setting is named by the option without its two leading dashes, the same key
                // the settings file uses.
                if (const std::string problem = SetPlayerSetting(playerOptions, a.substr(2), v, Platform::CurrentDirectory());
                    !problem.empty())
                    return UsageError(a + ": " + problem);
                // A folder named on the command line is checked here and refused as a usage
                // mistake, unlike one from the settings file, which ApplyPlayerSettings only warns
                // about and drops.
                if (a == "--save-dir")
                    if (const std::string problem = SaveFolderProblem(*playerOptions.saveDir); !problem.empty())
                        return UsageError(a + ": cannot use '" + v + "': " + problem);
            }
            else if ((a == "--fullscreen" || a == "--windowed") && flag()) playerOptions.fullScreen = a == "--fullscreen";
            else if (a == "--audio-out") {
                if (!value(v) || v.empty()) return UsageError("--audio-out takes a file name");
                // Output paths are made absolute now because ApplyPlayerSettings later changes the
                // working directory to the save folder.
                audioOut = Platform::AbsolutePath(v);
                outputs.push_back(audioOut);
            }
            else if (a == "--max-steps") {
                if (!value(v) || !ParseCount(v, maxSteps)) return UsageError("--max-steps takes a number of steps");
            }
            else if (a == "--max-seconds") {
                char* end = nullptr;
                // The parse happens inside the condition: zero, negative numbers and trailing text
                // are refused, and an empty text parses to 0 and is refused with them.
                if (!value(v) || (maxSeconds = std::strtod(v.c_str(), &end)) <= 0 || *end || v.empty())
                    return UsageError("--max-seconds takes a number of seconds above 0");
            }
            else if (a == "--max-errors") {
                // 0 would mean no limit, so it is refused here.
                if (!value(v) || !ParseCount(v, maxErrors) || maxErrors == 0)
                    return UsageError("--max-errors takes a number of errors of 1 or more");
            }
            else if (a == "--replay" || a == "--record") {
                // A later --replay or --record replaces an earlier one of the same kind; giving
                // both kinds is refused after parsing.
                if (!value(v) || v.empty()) return UsageError(a + " takes a file name");
                (a == "--replay" ? replayPath : recordPath) = v;
            }
            else if (a == "--answers") {
                if (!value(v) || v.empty()) return UsageError("--answers takes a file name");
                answersPath = v;
            }
            else if (a == "--screenshot" || a == "--window-shot") {
                // A missing value leaves v empty and fails the checks below with the same message.
                // "120:shot.png" gives step 120 and the file shot.png, "0:a.png" and "5:" are
                // refused, and because the split is at the first colon the file name may hold
                // colons.
                if (!value(v)) v.clear();
                const size_t colon = v.find(':');
                int64_t step = 0;
                if (colon == std::string::npos || !ParseCount(v.substr(0, colon), step) || step < 1 || colon + 1 >= v.size())
                    return UsageError(a + " takes STEP:FILE with a step of 1 or more");
                (a == "--screenshot" ? screenshots : windowShots)
                    .emplace_back(step, Platform::AbsolutePath(v.substr(colon + 1)));
                outputs.push_back(Platform::AbsolutePath(v.substr(colon + 1)));
            }
            else if ((a == "--help" || a == "-h") && flag()) return std::fputs(kUsage, stdout), 0;
            else if (a == "--builtins" && flag()) return PrintBuiltins();
            else if (a == "--gl-info" && flag()) return PrintDeviceInfo();
            else if (a == "--log") {
                if (!value(v) || v.empty()) return UsageError("--log takes a file name");
                logPath = Platform::AbsolutePath(v);
                outputs.push_back(logPath);
            }
            else if (a == "--version" && flag()) return std::printf("kelvra-run %s\n", KELVRA_VERSION), 0;
            else if (inlineValue && std::find_if(std::begin(kOptionNames), std::end(kOptionNames),
                                                 [&](const char* o) { return a == o; }) != std::end(kOptionNames))
                return UsageError(a + " takes no value");
            else return UnknownOption(a);
        }
        if (!replayPath.empty() && !recordPath.empty())
            return UsageError("--replay and --record cannot be used together");
        if (i >= argc) return UsageError("no game file given");
        gamePath = argv[i++];
        for (; i < argc; ++i) gameArgs.emplace_back(argv[i]);
        // A missing game file is a command line mistake, status 2, found before the log, the
        // display or the game are touched.
        if (!Platform::PathExists(gamePath)) return UsageError("cannot open '" + gamePath + "': No such file or directory");
        // A picture for a step past --max-steps could never be taken: with --max-steps 100,
        // "--screenshot 150:a.png" is refused.
        for (const auto& shots : {screenshots, windowShots})
            for (const auto& [step, file] : shots)
                if (maxSteps >= 0 && step > maxSteps)
                    return UsageError("the picture of step " + std::to_string(step) + " ('" + file +
                                      "') comes after the last step, " + std::to_string(maxSteps));
        // The recording file is checked with the other outputs, though the stored recordPath stays
        // as given until it is made absolute further down.
        if (!recordPath.empty()) outputs.push_back(Platform::AbsolutePath(recordPath));
        // WriteProblem gives a non-empty reason for an output that cannot be written; the first
        // one stops the run with status 2.
        for (const std::string& file : outputs)
            if (const std::string problem = Platform::WriteProblem(file); !problem.empty())
                return UsageError("cannot write '" + file + "': " + problem);
    }

    // Made before the copy starts so that its destructor ends the copy on every return below.
    RStandardErrorCopy logCopy;
    if (!logPath.empty()) {
        std::string error;
        if (!Platform::CopyStandardErrorTo(logPath, error)) {
            std::fprintf(stderr, "kelvra-run: cannot write '%s': %s\n", logPath.c_str(), error.c_str());
            return 1;
        }
    }
    // A window needs a display: without one a game would play unseen.
    if (!headless && !DisplayPresent()) {
        std::fputs("kelvra-run: no display found; use --headless to run without a window\n", stderr);
        return 1;
    }
    // The player's settings file: its mistakes are told and skipped, the run goes on.
    const RSettingsFile settingsFile = LoadSettingsFile(SettingsFilePath());
    // Each problem is printed and the run goes on with what the file got right.
    for (const std::string& problem : settingsFile.problems) std::fprintf(stderr, "kelvra-run: %s\n", problem.c_str());

    // A bad replay is refused before anything of the game is loaded.
    RReplay replay, recording;
    if (!replayPath.empty()) {
        std::string error;
        if (!LoadReplay(replayPath, replay, error)) {
            std::fprintf(stderr, "kelvra-run: %s\n", error.c_str());
            // A replay that cannot be loaded counts as a command line mistake, status 2.
            return 2;
        }
    }
    if (!recordPath.empty()) recordPath = Platform::AbsolutePath(recordPath);  // game code may change directory

    RGame game;
    // A project folder runs as it is: packed in memory, its folder the game's folder.
    if (Platform::DirectoryExists(gamePath)) {
        // The folder is packed afresh on every run with a seed from the random device, so the free
        // bytes differ between runs, unlike kelvra-pack's output.
        const std::string folder = Platform::AbsolutePath(gamePath);
        if (!Platform::FileExists(Platform::JoinPath(folder, "game.json"))) {
            std::fprintf(stderr, "kelvra-run: '%s' is a folder without a game.json\n", gamePath.c_str());
            return 1;
        }
        try {
            std::random_device seed;
            game.gameData = BuildGameFile(ReadProject(folder), seed());
        } catch (const std::exception& e) {
            std::fprintf(stderr, "kelvra-run: %s: %s\n", gamePath.c_str(), e.what());
            return 1;
        }
        // The .kvg name is never written; it only gives the game a path whose folder is the
        // project folder.
        gamePath = Platform::JoinPath(folder, Platform::FileNameOf(folder) + ".kvg");
    }
    if (!answersPath.empty()) {
        std::string error;
        // The answers are stored in game.dialogs; a file that cannot be loaded gives status 2.
        if (!LoadAnswers(game.dialogs, answersPath, error)) {
            std::fprintf(stderr, "kelvra-run: %s\n", error.c_str());
            return 2;
        }
    }
    gamePath = Platform::AbsolutePath(gamePath);  // the run works in the save folder
    game.files.programPath = gamePath;
    game.debugRequested = debug;
    game.files.parameters = gameArgs;
    // The option can switch secure mode on but keeps it on when it is already set.
    SetSecureMode(game.files, game.files.secureMode || secure);
    game.graphics.headless = headless;
    game.graphics.display = true;
    game.world.screenshots = screenshots;
    game.world.windowShots = windowShots;
    game.world.fastSteps = fast;
    game.world.maxSteps = maxSteps;
    game.sound.mode = noAudio ? EAudioMode::kNone : EAudioMode::kDevice;
    // Headless, and whenever the mix is written, the steps mix the sound: the same on every run.
    game.sound.loopback = headless || !audioOut.empty();
    game.sound.recordingPath = audioOut;
    game.graphics.applicationTitle = Platform::StripExtension(Platform::FileNameOf(gamePath));
    // Start-up message boxes (a game that cannot be loaded, above all) name the file.
    auto dialogs = CreateDialogs(headless, game.graphics.applicationTitle + " - " + gamePath);
    game.graphics.dialogs = dialogs.get();
    // Without a visible window the load progress is echoed instead of shown on screen; the two
    // flags are always opposite.
    game.loadWindow.echo = headless || !DisplayPresent();
    game.loadWindow.onScreen = !game.loadWindow.echo;

    // A stop from outside sets the running code's interrupt word; the game then ends through
    // its normal end, and a second stop removes the temporary directory and ends at once.
    Platform::WatchStopSignals(&game.language.interrupt, kInterruptStop);
    game.language.maxErrors = maxErrors;
    // The guard below is made right after, so every later return removes this directory.
    CreateTemporaryDirectory(game.files.tempDir, game.random, Platform::DirectoryOf(Platform::AbsolutePath(gamePath)),
                             *dialogs);
    RTempDirectoryGuard guard{game.files.tempDir};
    Platform::SetEmergencyDirectory(game.files.tempDir.path);
    if (!replayPath.empty()) {
        // Only a replay that holds a seed fixes the starting seed; otherwise the game's start seed
        // is left unset here.
        if (replay.hasSeed) game.world.seedGiven = true, game.world.startSeed = replay.seed;
        InputStartReplay(game.run, &replay);
    }
    if (!recordPath.empty()) {
        // The seed is chosen here rather than at game start so that a restart inside the
        // recorded run starts from it again, as it will when the recording is replayed.
        RRandom chosen;
        Reseed(chosen);
        game.world.seedGiven = true, game.world.startSeed = chosen.seed;
        // The recording fills during the run; its seed is added after Cleanup.
        InputStartRecording(game.run, &recording);
    }
    // Listing libraries loads the game, so it comes after the temporary directory exists, and it
    // returns before any player setting is applied or the game runs.
    if (listLibraries) return ListLibraries(game, gamePath);
    bool ran;
    {
        // The watchdog is scoped to loading and running, so --max-seconds counts the load too, and
        // it is gone before Cleanup and the saving of the recording.
        CRunWatchdog watchdog(game.language, maxSeconds, !headless && DisplayPresent());
        ran = LoadGame(game, gamePath);
        if (ran) {
            // The settings need the game id, so they are merged only after loading: the file's
            // [default] section, its game section over it, and the command line over both.
            const RPlayerSettings settings = SettingsForGame(settingsFile, game.resources.gameId, playerOptions);
            if (const int status = ApplyPlayerSettings(game, settings, gamePath, headless); status != 0) return status;
            ran = RunLoadedGame(game);
            // Keeping the window's size is tried whether the run succeeded or not; a failure to
            // keep it is only warned about.
            if (!RememberPlayerScale(SettingsFilePath(), game.resources.gameId))
                std::fprintf(stderr, "kelvra-run: cannot keep the window's size in '%s'\n", SettingsFilePath().c_str());
        }
    }
    if (!ran) {
        // A failure with no stop requested gives 1; with one, the status is 128 plus the signal,
        // for example 143 for SIGTERM, which is 15.
        if (!Platform::StopRequested()) return 1;
        std::fprintf(stderr, "kelvra-run: stopped while loading '%s'\n", gamePath.c_str());
        return 128 + Platform::StopSignal();
    }
    // Cleanup runs before the recording is saved.
    Cleanup(game);
    if (!recordPath.empty()) {
        // The seed saved is the start seed fixed before the run, so a replay of the recording
        // starts from the same seed.
        recording.seed = game.world.startSeed, recording.hasSeed = true;
        if (!SaveReplay(recordPath, recording)) {
            std::fprintf(stderr, "kelvra-run: cannot write the recording '%s': %s\n", recordPath.c_str(),
                         Platform::LastErrorText().c_str());
            return 1;
        }
    }
    // A game ended by a stop signal returns 128 plus its number, a fatal end or one at
    // --max-errors returns 3, and any other end returns 0.
    if (game.world.endedOnStop && Platform::StopSignal() != 0) return 128 + Platform::StopSignal();
    return game.world.endedFatally ? 3 : 0;
}
