// kelvra-pack: packs project folders into game files and programs, unpacks any game back
// into a project folder, and shows what a game holds.

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "data/Support_Stream.h"
#include "game/Game_Startup.h"
#include "game/Game_State.h"
#include "library/Included_Files.h"
#include "pack/Game_Project.h"
#include "pack/Game_Writer.h"
#include "platform/Platform_CodePage.h"
#include "platform/Platform_Dialog.h"
#include "platform/Platform_File.h"

namespace {

// The text --help prints and every usage error points to; the pack, copy, unpack, info and check
// modes it lists are the ones main tells apart by the first argument and by what follows it.
const char kUsage[] =
    "usage: kelvra-pack PROJECT -o FILE [--executable] [--runner RUNNER] [--seed N]\n"
    "       kelvra-pack GAMEFILE -o FILE [--executable] [--runner RUNNER]\n"
    "       kelvra-pack --unpack GAMEFILE DIR [--code-page N]\n"
    "       kelvra-pack --info GAMEFILE\n"
    "       kelvra-pack --check PROJECT\n"
    "\n"
    "  PROJECT -o FILE      pack a project folder into a game file, started with kelvra-run;\n"
    "                       the same folder always gives the same bytes\n"
    "  --seed N             draw what the format leaves free (filler, scrambling) from N\n"
    "                       instead of from the folder's content\n"
    "  GAMEFILE -o FILE     copy the game of a game file or game program into a new file\n"
    "  --executable         write a program that runs the game by itself: a copy of the\n"
    "                       runner (kelvra-run beside kelvra-pack, or RUNNER) with the game\n"
    "  --unpack GAMEFILE DIR  write any game as a project folder (DIR must be new or empty)\n"
    "  --code-page N        the code page of the game's texts, 1250 to 1258 (1252); project\n"
    "                       files are UTF-8\n"
    "  --info GAMEFILE      show the game id, the settings and the resources of a game\n"
    "  --check PROJECT      check a project folder without writing anything: every problem\n"
    "                       with its file and field, code files no resource names, and the\n"
    "                       first error in compiling each part of the game's code\n"
    "  --help, --version\n";

// A failure of the work itself, as opposed to a usage mistake: the message goes to standard error
// with the program's prefix, and the status 1 lets a caller write return Fail(...) straight back
// out of main.
int Fail(const std::string& message) {
    std::fprintf(stderr, "kelvra-pack: %s\n", message.c_str());
    return 1;
}

// A usage mistake: one line, and where the whole story is.
int UsageError(const std::string& message) {
    std::fprintf(stderr, "kelvra-pack: %s (see --help)\n", message.c_str());
    // Status 2 keeps command line mistakes apart from failures of the work, which return 1.
    return 2;
}

// Writes through a temporary file and a rename, so a failed write (a full disk) leaves
// nothing behind, half done or not.
bool WriteOutput(const std::string& path, const std::vector<uint8_t>& bytes, bool executable) {
    // The mode 0755 lets everyone run the written file, 0644 only lets them read it.
    return Platform::WriteFileAtomic(path, bytes.data(), bytes.size(), executable ? 0755 : 0644);
}

// The game data of a file, from its magic number to the end.
bool ReadGameData(const std::string& path, std::vector<uint8_t>& data, std::string& error) {
    std::vector<uint8_t> bytes;
    // The comma expression sets the error text and returns false in one statement; the same
    // pattern recurs below.
    if (!Platform::ReadFile(path, bytes)) return error = "cannot read '" + path + "'", false;
    CStream file(std::move(bytes));
    // FindGameData searches the whole file, so this works alike for a plain game file and for a
    // program with a game appended; a stream error during the search leaves at at -1 and counts as
    // no game data.
    int64_t at = -1;
    try {
        at = FindGameData(file);
    } catch (const EStreamError&) {
    }
    if (at < 0) return error = "'" + path + "' holds no game data", false;
    // Everything before the found position, a runner or a plain header, is dropped, so only the
    // game data itself is carried into a new file.
    data.assign(file.Bytes().begin() + at, file.Bytes().end());
    return true;
}

// The game data goes after the runner (or the plain file header).
int WriteGame(const std::vector<uint8_t>& data, const std::string& output, bool exe, std::string runner) {
    std::vector<uint8_t> prefix;
    if (exe) {
        // Without --runner the runner is kelvra-run in the same folder as this program's own
        // executable.
        if (runner.empty()) runner = Platform::JoinPath(Platform::DirectoryOf(Platform::SelfExecutablePath()), "kelvra-run");
        if (!Platform::ReadFile(runner, prefix)) return Fail("cannot read the runner '" + runner + "'");
        // A runner that already carries a game would have that game found first when the program
        // starts, so the new one would never load.
        if (FileHasGameData(runner)) return Fail("the runner '" + runner + "' already carries a game");
    } else {
        prefix = PlainGameFileHeader();
    }
    std::vector<uint8_t> out = AttachGameData(prefix, data);
    // The runner looks at each candidate position in turn: make sure none inside the
    // prefix passes for the start of the game data.
    CStream check(out);
    // AttachGameData places the game data right after the prefix, so the first match must lie at
    // out.size() - data.size(), the prefix's length: with a prefix of 300000 bytes and 5000 bytes
    // of data it must be 300000, and any smaller position means the magic number turned up inside
    // the prefix.
    if (FindGameData(check) != static_cast<int64_t>(out.size() - data.size()))
        return Fail("the runner holds the game data's magic number; it cannot carry a game");
    if (!WriteOutput(output, out, true)) return Fail("cannot write '" + output + "'");
    return 0;
}

// A 64-bit FNV-1a hash of the bytes.
uint64_t ContentHash(const std::vector<uint8_t>& bytes) {
    // The FNV-1a 64-bit offset basis and prime; each byte is XORed in before the multiply, which
    // wraps modulo 2^64.
    uint64_t h = 14695981039346656037ull;
    for (uint8_t b : bytes) h = (h ^ b) * 1099511628211ull;
    return h;
}

// The game data of a project. What the format leaves free (the filler counts and the
// scrambling) is drawn from `seed`, or, without one, from a hash of the data written with
// seed 0: the same folder always gives the same bytes.
std::vector<uint8_t> PackedData(const RGameFileContent& content, std::optional<uint64_t> seed) {
    // With no seed given, a first pass with a generator seeded 0 gives bytes that depend on the
    // content alone; their hash then seeds the real pass, so the free choices vary from project to
    // project yet repeat for an unchanged folder.
    if (!seed) {
        std::mt19937 zero(0);
        CStream plain;
        WriteGameData(plain, content, zero);
        seed = ContentHash(plain.Bytes());
    }
    // mt19937 takes 32-bit words, so the 64-bit seed goes in as its low and high halves: the seed
    // 0x100000002 gives the words 2 and 1, and seeds that differ only in their upper bits still
    // give different streams.
    std::seed_seq words{static_cast<uint32_t>(*seed), static_cast<uint32_t>(*seed >> 32)};
    std::mt19937 rng(words);
    CStream out;
    WriteGameData(out, content, rng);
    return out.Bytes();
}

int CommandPack(const std::string& input, const std::string& output, bool exe, const std::string& runner,
                std::optional<uint64_t> seed) {
    std::vector<uint8_t> data;
    // A folder is packed from its project files with seed applied; anything else is taken as a
    // game file or game program whose game data is copied byte for byte, and seed has no effect on
    // it.
    if (Platform::DirectoryExists(input)) {
        try {
            data = PackedData(ReadProject(input), seed);
        } catch (const EProjectError& e) {
            // A project error's message is printed as it stands; any other exception is prefixed
            // with the folder it came from.
            return Fail(std::string(e.what()));
        } catch (const std::exception& e) {
            return Fail("cannot pack '" + input + "': " + e.what());
        }
    } else {
        std::string error;
        if (!ReadGameData(input, data, error)) return Fail(error);
    }
    return WriteGame(data, output, exe, runner);
}

// Loads a game as the runner does, with its packages' files in a temporary directory
// that `use` may read; messages go to standard error.
// `data`, when given, is the game file in memory, and `path` its name.
template <typename F>
int WithLoadedGame(const std::string& path, F use, std::vector<uint8_t> data = {}) {
    // When data is given the path need not exist: --check passes a made-up file name beside the
    // project so that the game's folder resolves to the project folder.
    if (data.empty() && !Platform::FileExists(path)) return Fail("no such file: '" + path + "'");
    RGame game;
    game.gameData = std::move(data);
    // The first argument true sends message boxes to standard error, as kelvra-run does when it
    // passes its headless flag there.
    auto dialogs = CreateDialogs(true, "kelvra-pack");
    game.graphics.dialogs = dialogs.get();
    CreateTemporaryDirectory(game.files.tempDir, game.random, Platform::DirectoryOf(Platform::AbsolutePath(path)), *dialogs);
    bool ok = false;
    // Any exception from loading is caught and shown as a message, leaving ok false and the status
    // 1.
    try {
        ok = LoadGameData(game, path);
    } catch (...) {
        game.graphics.dialogs->ShowMessage("Failed to load the game data. File seems corrupted.");
    }
    int status = 1;
    if (ok) {
        try {
            status = use(game);
        } catch (const std::exception& e) {
            status = Fail(e.what());
        }
    }
    // Reached whether loading failed, use returned, or use threw a standard exception, so the
    // temporary directory is not left behind in any of those cases.
    RemoveTemporaryDirectory(game.files.tempDir);
    return status;
}

// Wraps a name in double quotes so leading and trailing spaces stay visible; the text inside is
// not escaped.
std::string Quote(const std::string& s) { return "\"" + s + "\""; }

template <typename Names>
void PrintNames(const char* title, const Names& names) {
    // An empty name marks an unused slot: it counts toward the slot total but is not listed, and
    // each listed line shows its slot's index. Names {"a", "", "b"} print "3 slots, 2 present",
    // then lines for slots 0 and 2.
    int present = 0;
    for (const std::string& n : names) present += !n.empty();
    std::printf("%s: %zu slots, %d present\n", title, names.size(), present);
    for (size_t i = 0; i < names.size(); ++i)
        if (!names[i].empty()) std::printf("  %zu %s\n", i, names[i].c_str());
}

int PrintInfo(const RGame& game) {
    // The order here is the order of the kinds in resourceNames, which the loop below walks by
    // index from 0 to kResourceKinds - 1.
    static const char* kKinds[kResourceKinds] = {"sounds", "sprites", "backgrounds", "paths", "scripts",
                                                 "fonts", "time lines", "objects", "rooms"};
    const RGameSettings& s = game.resources.settings;
    std::printf("game id: %d\n", game.resources.gameId);
    std::printf("application id:");
    // Each byte of the application id is shown as two uppercase hexadecimal digits, separated by
    // spaces.
    for (uint8_t b : game.resources.applicationId) std::printf(" %02X", b);
    std::printf("\ndebug mode: %s\n", game.resources.debugMode ? "yes" : "no");
    std::printf("settings: full screen %d, scaling %d, priority %d, show errors %d, log errors %d, "
                "abort on error %d, uninitialised as zero %d\n",
                s.fullScreen, s.scaling, s.priority, s.showErrors, s.logErrors, s.abortOnError, s.uninitialisedAsZero);
    std::printf("extension packages: %zu\n", game.resources.extensionPackages.size());
    for (const CExtensionPackage& p : game.resources.extensionPackages)
        std::printf("  %s (%zu files)\n", Quote(p.name).c_str(), p.files.size());
    PrintNames("triggers", game.resources.triggerNames);
    std::printf("constants: %zu\n", game.resources.constantNames.size());
    // constantValues is read at the same indexes as constantNames, so the two lists are expected
    // to have the same length.
    for (size_t i = 0; i < game.resources.constantNames.size(); ++i)
        std::printf("  %s = %s\n", game.resources.constantNames[i].c_str(), game.resources.constantValues[i].c_str());
    for (int k = 0; k < kResourceKinds; ++k) PrintNames(kKinds[k], game.resources.resourceNames[k]);
    std::printf("last instance id: %d, last tile id: %d\n", game.resources.lastInstanceId, game.resources.lastTileId);
    std::printf("included files: %zu\n", game.resources.includedFiles.size());
    for (const CDataFile& f : game.resources.includedFiles)
        std::printf("  %s (%zu bytes, export kind %d)\n", Quote(f.fileName).c_str(), f.data.size(), f.exportKind);
    std::printf("library init code: %zu pieces\n", game.resources.libraryInitCode.size());
    std::printf("room order:");
    for (int32_t r : game.resources.roomOrder) std::printf(" %d", r);
    std::printf("\n");
    return 0;
}

// Every problem of a project, then its code compiled as the runner compiles it.
int CheckProjectFolder(const std::string& dir) {
    // CheckProject reports every problem and fills content; any problem stops the check with
    // status 1, so code is compiled only for a project that passes every check.
    if (!Platform::DirectoryExists(dir)) return Fail("no such project folder: '" + dir + "'");
    RGameFileContent content;
    const std::vector<std::string> problems = CheckProject(dir, &content);
    for (const std::string& p : problems) std::fprintf(stderr, "kelvra-pack: %s: %s\n", dir.c_str(), p.c_str());
    if (!problems.empty()) return 1;
    // The name FOLDER/FOLDERNAME.kvg is never written; it gives the loaded game a path whose
    // folder is the project folder.
    const std::string path = Platform::JoinPath(Platform::AbsolutePath(dir), Platform::FileNameOf(dir) + ".kvg");
    // The game file is built in memory with the fixed seed 1, loaded as the runner loads it and
    // compiled; CompileGame's result gives status 0 or 1, and "no problems" is printed only for 0.
    const int status = WithLoadedGame(path, [](RGame& game) { return CompileGame(game) ? 0 : 1; }, BuildGameFile(content, 1));
    if (status == 0) std::printf("%s: no problems\n", dir.c_str());
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    // The first argument picks the mode: --help, --version, --info, --check and --unpack take
    // their operands at fixed positions, and anything else is a pack or copy whose options may
    // come in any order.
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) return UsageError("nothing to do");
    const std::string& first = args[0];
    // The comma expressions print and then return status 0.
    if (first == "--help" || first == "-h") return std::fputs(kUsage, stdout), 0;
    if (first == "--version") return std::printf("kelvra-pack %s\n", KELVRA_VERSION), 0;
    if (first == "--info") {
        if (args.size() != 2) return UsageError("--info takes one game file");
        return WithLoadedGame(args[1], PrintInfo);
    }
    if (first == "--check") {
        if (args.size() != 2) return UsageError("--check takes one project folder");
        return CheckProjectFolder(args[1]);
    }
    if (first == "--unpack") {
        int32_t codePage = Platform::kDefaultCodePage;
        // The code page is accepted only as the fourth and fifth arguments; strtol must stop at
        // the string's end, so "1252x" is refused, and CodePageKnown decides which numbers pass.
        if (args.size() == 5 && args[3] == "--code-page") {
            char* end = nullptr;
            codePage = static_cast<int32_t>(std::strtol(args[4].c_str(), &end, 10));
            if (*end || !Platform::CodePageKnown(codePage)) return UsageError("--code-page takes 1250 to 1258");
        } else if (args.size() != 3) {
            return UsageError("--unpack takes a game file and a folder");
        }
        // The lambda takes args and codePage by reference and runs inside WithLoadedGame, while
        // the packages' files are still in the temporary directory WriteProject reads them from.
        return WithLoadedGame(args[1], [&](const RGame& game) {
            WriteProject(game.resources, game.files.tempDir.path, args[2], codePage);
            return 0;
        });
    }

    std::string input, output, runner;
    bool exe = false;
    std::optional<uint64_t> seed;
    // An -o or --runner with no following value fails its condition and falls through to the
    // leading-dash test, so a trailing -o is reported as the unknown option '-o'.
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if ((a == "-o" || a == "--output") && i + 1 < args.size()) output = args[++i];
        else if (a == "--runner" && i + 1 < args.size()) runner = args[++i];
        else if (a == "--seed") {
            char* end = nullptr;
            const std::string v = i + 1 < args.size() ? args[++i] : "";
            errno = 0;
            const unsigned long long n = std::strtoull(v.c_str(), &end, 10);
            // strtoull skips leading blanks and accepts a sign, turning "-1" into the largest
            // value, so the first character must be a digit; errno was cleared above because
            // strtoull only sets it, to ERANGE, for numbers past 18446744073709551615.
            if (v.empty() || !std::isdigit(static_cast<unsigned char>(v[0])) || *end || errno == ERANGE)
                return UsageError("--seed takes a whole number from 0 to 18446744073709551615");
            seed = n;
        }
        else if (a == "--executable") exe = true;
        else if (!a.empty() && a[0] == '-') return UsageError("unknown option '" + a + "'");
        else if (input.empty()) input = a;
        else return UsageError("unexpected argument '" + a + "'");
    }
    if (input.empty()) return UsageError("no project folder or game file given");
    if (output.empty()) return UsageError("no output file given (-o FILE)");
    if (!Platform::PathExists(input)) return Fail("no such project folder or game file: '" + input + "'");
    // The output must not replace what is read, nor land among the project's own files.
    const std::string out = Platform::ResolvedPath(output), in = Platform::ResolvedPath(input);
    // Both paths are resolved before comparing, and the added slash keeps a sibling from matching:
    // with the project /p/game, the output /p/game2.kvg does not start with /p/game/ and is
    // allowed.
    if (Platform::DirectoryExists(input) && (out == in || out.starts_with(in + "/")))
        return Fail("the output '" + output + "' lies inside the project folder '" + input + "'");
    // Writing over the game file being copied or over the runner being read would replace an input
    // of the run with its own output.
    if (out == in || (!runner.empty() && out == Platform::ResolvedPath(runner)))
        return Fail("the output '" + output + "' is one of the inputs");
    return CommandPack(input, output, exe, runner, seed);
}
