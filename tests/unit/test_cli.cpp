// The programs as a user runs them: options, exit statuses, game programs made by the
// packer, and the temporary directory left behind (none).
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include "TestSupport.h"

namespace {

struct RResult {
    int status = -1;
    std::string out, err;
};

RResult Shell(const CScratchDir& dir, const std::string& command) {
    const std::string tmp = dir.File("tmp");
    Platform::CreateDirectories(tmp);
    std::string full = "cd '" + dir.Path() + "' && env -u temp -u tmp -u DISPLAY -u WAYLAND_DISPLAY TMPDIR='" + tmp +
                       "' " + command + " >'" + dir.File("out.txt") + "' 2>'" + dir.File("err.txt") + "'";
    int rc = std::system(full.c_str());
    RResult r;
    r.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    r.out = ReadText(dir.File("out.txt"));
    r.err = ReadText(dir.File("err.txt"));
    return r;
}

bool TempLeftEmpty(const CScratchDir& dir) {
    for (const auto& e : Platform::ListDirectory(dir.File("tmp")))
        if (e.name != "." && e.name != "..") return false;
    return true;
}

const std::string kRun = KELVRA_RUN_PATH;
const std::string kPack = KELVRA_PACK_PATH;

// A game whose included file lands in the working directory and stays: proof it ran.
RGameFileContent MarkerGame() {
    RGameFileContent g = FullGameContent();
    CDataFile marker;
    marker.fileName = "ran.txt";
    marker.data = {'o', 'k'};
    marker.dataPresent = marker.dataStored = true;
    marker.exportKind = 2;
    marker.removeAtEnd = false;
    g.includedFiles.push_back(marker);
    CRoom first;  // the first room ends the game as soon as it has started
    first.creationCode = "game_end();";
    g.resources[kRooms][2] = PackRecord("rm_c", first);
    return g;
}

// A game whose instance loops for ever in its Create event (with no argument or one) and
// says so in its Game End event, where it loops for ever too with one argument; with two it
// reads a variable that does not exist every step.
RGameFileContent LoopingGame() {
    RGameFileContent g;
    CObject o;
    o.Event(kEventCreate, 0).actions.push_back(
        CAction::CodeAction("if (parameter_count() < 2) { show_debug_message(\"looping\"); while (true) {} }"));
    o.Event(kEventOther, 3).actions.push_back(
        CAction::CodeAction("show_debug_message(\"game end\"); if (parameter_count() == 1) do {} until false;"));
    o.Event(kEventStep, 0).actions.push_back(CAction::CodeAction("x = undefined_thing;"));
    g.resources[kObjects] = {PackRecord("obj", o)};
    CRoom room;
    room.creationCode = "instance_create(0, 0, obj);";
    g.resources[kRooms] = {PackRecord("rm", room)};
    return g;
}

}  // namespace

// Ctrl+C, SIGTERM, SIGHUP and the time limit end a run through the game's own end, even
// from inside a loop that never ends; a second signal ends it at once; nothing is left in
// the temporary folder either way, and directories of killed runs are cleared.
TEST(RunnerCommandLine, StopsLoopingGamesCleanly) {
    CScratchDir dir;
    dir.Write("loop.kvg", BuildGameFile(LoopingGame(), 11));
    // Waits (up to 30 s) until the game has written the line: signals come at known moments.
    auto waitFor = [](const std::string& line) {
        return "for i in $(seq 300); do grep -q \"" + line + "\" out.txt && break; sleep 0.1; done; ";
    };
    struct Case {
        std::string how;
        int status;
        std::string out;
    } cases[] = {
        {kRun + " --headless --max-seconds 0.5 loop.kvg", 0, "looping\ngame end\n"},
        {kRun + " --headless loop.kvg & p=$!; " + waitFor("looping") + "kill -TERM $p; wait $p", 143, "looping\ngame end\n"},
        {kRun + " --headless loop.kvg & p=$!; " + waitFor("looping") + "kill -INT $p; wait $p", 130, "looping\ngame end\n"},
        {kRun + " --headless loop.kvg & p=$!; " + waitFor("looping") + "kill -HUP $p; wait $p", 129, "looping\ngame end\n"},
        // The Game End event loops too: the second signal ends the process.
        {kRun + " --headless loop.kvg hang & p=$!; " + waitFor("looping") + "kill -TERM $p; " + waitFor("game end") +
             "kill -TERM $p; wait $p",
         143, "looping\ngame end\n"},
        // ... and the time limit ends it a few seconds later.
        {kRun + " --headless --max-seconds 0.5 loop.kvg hang", 3, "looping\ngame end\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        RResult r = Shell(dir, "sh -c '" + c.how + "'");
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_EQ(r.out, c.out);
        EXPECT_TRUE(TempLeftEmpty(dir));
    }

    // An error that comes every step is written once, with its count at the end; the
    // third error ends the run as a fatal error, with status 3.
    RResult once = Shell(dir, kRun + " --headless --max-steps 5 --log=run.log loop.kvg a b");
    EXPECT_EQ(once.status, 0);
    EXPECT_EQ(ReadText(dir.File("run.log")), once.err);  // --log keeps a copy of standard error
    EXPECT_EQ(once.out, "game end\n");
    size_t reports = 0;
    for (size_t at = 0; (at = once.err.find("undefined_thing", at)) != std::string::npos; ++at) ++reports;
    EXPECT_EQ(reports, 4u) << once.err;  // twice in the report, twice in the count's line
    EXPECT_NE(once.err.find("this error came 5 times in all"), std::string::npos) << once.err;
    EXPECT_EQ(Shell(dir, kRun + " --headless --max-errors=3 loop.kvg a b").status, 3);
    EXPECT_EQ(Shell(dir, kRun + " --headless --max-errors=4 --max-steps 1 loop.kvg a b").status, 0);

    // A directory a killed run left (nobody holds it, untouched for a while) goes at the
    // next start; a fresh one, or one that is not of this kind, stays.
    Platform::CreateDirectories(dir.File("tmp/kv_ttt_4242/sub"));
    dir.Write("tmp/kv_ttt_4242/sub/f.txt", std::vector<uint8_t>{'x'});
    Platform::CreateDirectories(dir.File("tmp/kv_ttt_77"));
    Platform::CreateDirectories(dir.File("tmp/kv_ttt_old_notes"));
    ASSERT_EQ(Shell(dir, "touch -d '2 minutes ago' tmp/kv_ttt_4242 tmp/kv_ttt_old_notes").status, 0);
    EXPECT_EQ(Shell(dir, kRun + " --headless --max-seconds 0.2 loop.kvg").status, 0);
    EXPECT_FALSE(Platform::PathExists(dir.File("tmp/kv_ttt_4242")));
    EXPECT_TRUE(Platform::DirectoryExists(dir.File("tmp/kv_ttt_77")));
    EXPECT_TRUE(Platform::DirectoryExists(dir.File("tmp/kv_ttt_old_notes")));
}

// A signal or the time limit while the game waits for a program ends the wait, the
// program and the game: the code after the call does not run.
TEST(RunnerCommandLine, StopsAWaitForAProgram) {
    CScratchDir dir;
    RGameFileContent g;
    CObject o;
    o.Event(kEventCreate, 0).actions.push_back(
        CAction::CodeAction("show_debug_message(\"waiting\"); execute_program(\"sh\", \"child.sh\", true); "
                            "show_debug_message(\"went on\");"));
    o.Event(kEventOther, 3).actions.push_back(CAction::CodeAction("show_debug_message(\"game end\");"));
    g.resources[kObjects] = {PackRecord("obj", o)};
    CRoom room;
    room.creationCode = "instance_create(0, 0, obj);";
    g.resources[kRooms] = {PackRecord("rm", room)};
    dir.Write("wait.kvg", BuildGameFile(g, 12));
    dir.Write("child.sh", std::string("echo $$ > child.pid; exec sleep 60\n"));
    const std::string started = "for i in $(seq 300); do test -s child.pid && break; sleep 0.1; done; ";
    struct Case {
        std::string how;
        int status;
    } cases[] = {
        {kRun + " --headless wait.kvg & p=$!; " + started + "kill -INT $p; wait $p", 130},
        {kRun + " --headless wait.kvg & p=$!; " + started + "kill -TERM $p; wait $p", 143},
        {kRun + " --headless --max-seconds 0.5 wait.kvg", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        Platform::DeleteFile(dir.File("child.pid"));
        RResult r = Shell(dir, "sh -c '" + c.how + "'");
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_EQ(r.out, "waiting\ngame end\n");
        const std::string pid = ReadText(dir.File("child.pid"));
        ASSERT_FALSE(pid.empty());
        EXPECT_FALSE(Platform::PathExists("/proc/" + pid.substr(0, pid.find('\n')))) << "the program still runs";
        EXPECT_TRUE(TempLeftEmpty(dir));
    }
}

TEST(RunnerCommandLine, OptionsAndExitStatuses) {
    CScratchDir dir;
    dir.Write("game.kvg", BuildGameFile(MarkerGame(), 5));
    dir.Write("broken.kvg", std::vector<uint8_t>(1906448, 0));

    RResult help = Shell(dir, kRun + " --help");
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind("usage: kelvra-run", 0), 0u);
    EXPECT_EQ(Shell(dir, kRun + " --version").status, 0);

    struct Case {
        std::string args;
        int status;
        std::string firstErrorLine;
    } cases[] = {
        {"--bogus game.kvg", 2, "kelvra-run: unknown option '--bogus' (see --help)"},
        {"--headles game.kvg", 2, "kelvra-run: unknown option '--headles'; did you mean '--headless'? (see --help)"},
        {"--fsat game.kvg", 2, "kelvra-run: unknown option '--fsat'; did you mean '--fast'? (see --help)"},
        {"--fast=yes game.kvg", 2, "kelvra-run: --fast takes no value (see --help)"},
        {"", 2, "kelvra-run: no game file given (see --help)"},
        {"--headless missing.kvg", 2, "kelvra-run: cannot open 'missing.kvg': No such file or directory (see --help)"},
        {"--max-steps=3 --screenshot 4:a.png game.kvg", 2,
         "kelvra-run: the picture of step 4 ('" + dir.File("a.png") + "') comes after the last step, 3 (see --help)"},
        {"--record nowhere/r.replay game.kvg", 2,
         "kelvra-run: cannot write '" + dir.File("nowhere/r.replay") + "': No such file or directory (see --help)"},
        {"--scale=big game.kvg", 2,
         "kelvra-run: --scale: 'big' is not a factor from 0.25 to 16, 'fit' or 'integer' (see --help)"},
        {"--volume 101 game.kvg", 2, "kelvra-run: --volume: '101' is not a volume from 0 to 100 (see --help)"},
        {"--filter soft game.kvg", 2, "kelvra-run: --filter: 'soft' is not 'nearest' or 'linear' (see --help)"},
        {"--windowed=no game.kvg", 2, "kelvra-run: --windowed takes no value (see --help)"},
        {"--save-dir", 2, "kelvra-run: --save-dir takes a value (see --help)"},
        {"--headless broken.kvg", 1, "Failed to load the game data. File seems corrupted."},
        {"--headless out.txt", 1, "Error: Not a valid game file."},
        {"--headless tmp", 1, "kelvra-run: 'tmp' is a folder without a game.json"},
        {"game.kvg", 1, "kelvra-run: no display found; use --headless to run without a window"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        RResult r = Shell(dir, kRun + " " + c.args);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.err.substr(0, r.err.find('\n')), c.firstErrorLine);
        if (c.status == 2) {
            EXPECT_EQ(r.err.find("usage: kelvra-run"), std::string::npos);  // one line, not the help
        }
        EXPECT_TRUE(TempLeftEmpty(dir));
    }

    // Options after the game file are the game's own.
    RResult ok = Shell(dir, kRun + " --headless --max-steps=100 game.kvg --bogus -x");
    EXPECT_EQ(ok.status, 0) << ok.err;
    EXPECT_EQ(ReadText(dir.File("ran.txt")), "ok");
    EXPECT_NE(ok.err.find("[100%] Ready"), std::string::npos);  // debug mode shows the loading texts
    EXPECT_TRUE(TempLeftEmpty(dir));
}

TEST(PackerCommandLine, ProgramsRunTheirOwnGame) {
    CScratchDir dir;
    dir.Write("game.kvg", BuildGameFile(MarkerGame(), 6));

    // A debug build's runner holds the game data's magic number in its debug sections, now
    // and then at a place where the loader looks for game data (the packer then rightly
    // refuses it); the runner without them is the program as shipped.
    ASSERT_EQ(Shell(dir, "strip --strip-debug -o runner " + kRun).status, 0);
    RResult exe = Shell(dir, kPack + " game.kvg -o prog --executable --runner runner");
    ASSERT_EQ(exe.status, 0) << exe.err;
    // Every argument belongs to the game, so --help does not reach the runner.
    RResult run = Shell(dir, "KELVRA_HEADLESS=1 ./prog --help");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out.find("usage:"), std::string::npos);
    EXPECT_EQ(ReadText(dir.File("ran.txt")), "ok");
    EXPECT_TRUE(TempLeftEmpty(dir));

    // A program cannot carry a second game; a plain file can be made back from it.
    EXPECT_EQ(Shell(dir, kPack + " game.kvg -o prog2 --executable --runner prog").status, 1);
    ASSERT_EQ(Shell(dir, kPack + " prog -o back.kvg").status, 0);
    Platform::DeleteFile(dir.File("ran.txt"));
    EXPECT_EQ(Shell(dir, kRun + " --headless back.kvg").status, 0);
    EXPECT_EQ(ReadText(dir.File("ran.txt")), "ok");

    RResult inspect = Shell(dir, kPack + " --info back.kvg");
    EXPECT_EQ(inspect.status, 0) << inspect.err;
    EXPECT_NE(inspect.out.find("game id: 424242"), std::string::npos);
    EXPECT_NE(inspect.out.find("  2 spr_c"), std::string::npos);
    EXPECT_EQ(Shell(dir, kPack + " --info ran.txt").status, 1);
    RResult usage = Shell(dir, kPack + " --frobnicate game.kvg");
    EXPECT_EQ(usage.status, 2);
    EXPECT_EQ(usage.err, "kelvra-pack: unknown option '--frobnicate' (see --help)\n");  // one line, not the help
}

TEST(PackerCommandLine, ProjectFoldersPackUnpackAndReportMistakes) {
    CScratchDir dir;
    dir.Write("game.kvg", BuildGameFile(MarkerGame(), 7));
    RResult unpack = Shell(dir, kPack + " --unpack game.kvg project");
    ASSERT_EQ(unpack.status, 0) << unpack.err;
    EXPECT_EQ(Shell(dir, kPack + " --unpack game.kvg project").status, 1);  // never over an existing project
    RResult pack = Shell(dir, kPack + " project -o again.kvg");
    ASSERT_EQ(pack.status, 0) << pack.err;
    EXPECT_EQ(Shell(dir, kRun + " --headless again.kvg").status, 0);
    EXPECT_EQ(ReadText(dir.File("ran.txt")), "ok");

    dir.Write("project/objects/obj_a.json", std::vector<uint8_t>{'{'});
    RResult bad = Shell(dir, kPack + " project -o broken.kvg");
    EXPECT_EQ(bad.status, 1);
    EXPECT_EQ(bad.err.rfind("kelvra-pack: objects/obj_a.json: bad JSON", 0), 0u) << bad.err;
    EXPECT_FALSE(Platform::PathExists(dir.File("broken.kvg")));
    EXPECT_FALSE(Platform::PathExists(dir.File("broken.kvg.part")));
}

// Numbers out of their limits, an output that would replace one of the inputs or land
// in the project, and links out of the project are refused with file and field named.
// The same folder always packs to the same bytes; --seed chooses other ones, which hold the
// same game.
TEST(PackerCommandLine, PacksAreReproducible) {
    CScratchDir dir;
    dir.Write("game.kvg", BuildGameFile(MarkerGame(), 9));
    ASSERT_EQ(Shell(dir, kPack + " --unpack game.kvg project").status, 0);
    for (const char* command : {" project -o a.kvg", " project -o b.kvg", " project -o c.kvg --seed 1",
                                " project -o d.kvg --seed 2", " project -o e.kvg --seed 1"}) {
        const RResult r = Shell(dir, kPack + command);
        EXPECT_EQ(r.status, 0) << command << r.err;
    }
    const auto bytes = [&](const char* name) {
        std::vector<uint8_t> b;
        EXPECT_TRUE(Platform::ReadFile(dir.File(name), b)) << name;
        return b;
    };
    EXPECT_TRUE(bytes("a.kvg") == bytes("b.kvg"));
    EXPECT_TRUE(bytes("c.kvg") == bytes("e.kvg"));
    EXPECT_FALSE(bytes("c.kvg") == bytes("d.kvg"));
    EXPECT_FALSE(bytes("a.kvg") == bytes("c.kvg"));
    const RResult info = Shell(dir, kPack + " --info d.kvg");
    EXPECT_EQ(info.status, 0) << info.err;
    EXPECT_EQ(info.out, Shell(dir, kPack + " --info a.kvg").out);
    for (const char* bad : {"--seed", "--seed x", "--seed -1", "--seed 18446744073709551616"}) {
        const RResult r = Shell(dir, kPack + " project -o f.kvg " + bad);
        EXPECT_EQ(r.status, 2) << bad;
        EXPECT_EQ(r.err, "kelvra-pack: --seed takes a whole number from 0 to 18446744073709551615 (see --help)\n") << bad;
    }
}

TEST(PackerCommandLine, RefusesBadNumbersOutputsAmongTheInputsAndLinksOutside) {
    CScratchDir dir;
    RGameFileContent g = MarkerGame();
    CRoom room;
    room.caption = "Caf\xE9";  // a legacy game's text: a byte of its code page
    g.resources[kRooms][0] = PackRecord("rm_a", room);
    const std::vector<uint8_t> game = BuildGameFile(g, 8);
    dir.Write("game.kvg", game);
    RResult unpack = Shell(dir, kPack + " --unpack game.kvg project");
    ASSERT_EQ(unpack.status, 0) << unpack.err;
    EXPECT_NE(ReadText(dir.File("project/rooms/rm_a.json")).find("Caf\xC3\xA9"), std::string::npos);
    const std::string gameJson = ReadText(dir.File("project/game.json"));
    dir.Write("outside.code", "return 1;");
    struct Case {
        std::string setUp, command, error;
    } cases[] = {
        {"\"slots\": {\"sprites\": 2000000000}", "project -o a.kvg",
         "kelvra-pack: game.json: slots.sprites: expected 0 to 1000001"},
        {"\"slots\": {\"sounds\": -5}", "project -o a.kvg", "kelvra-pack: game.json: slots.sounds: expected 0 to 1000001"},
        {"\"last_instance_id\": 2147483000", "project -o a.kvg",
         "kelvra-pack: game.json: last_instance_id: expected 0 to 1000000000"},
        {"", "project -o project/game.json", "kelvra-pack: the output 'project/game.json' lies inside the project folder 'project'"},
        {"", "project -o project/../project/x.kvg", "kelvra-pack: the output 'project/../project/x.kvg' lies inside the project folder 'project'"},
        {"", "game.kvg -o ./game.kvg", "kelvra-pack: the output './game.kvg' is one of the inputs"},
        {"link", "project -o a.kvg",
         "kelvra-pack: scripts/scr_a.json: code: 'scripts/scr_a.code' is a link that leads outside the project"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command + " " + c.setUp);
        // A field given again at the end wins over the unpacker's.
        const bool field = !c.setUp.empty() && c.setUp != "link";
        dir.Write("project/game.json", field ? gameJson.substr(0, gameJson.rfind('}')) + ", " + c.setUp + "}" : gameJson);
        if (c.setUp == "link") {
            Platform::DeleteFile(dir.File("project/scripts/scr_a.code"));
            ASSERT_EQ(symlink("../../outside.code", dir.File("project/scripts/scr_a.code").c_str()), 0);
        }
        RResult r = Shell(dir, kPack + " " + c.command);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, c.error + "\n");
        EXPECT_FALSE(Platform::PathExists(dir.File("a.kvg")));
    }
    // A disk that fills up (here a limit on the size of files) leaves neither the output
    // nor a part of it.
    ASSERT_GT(game.size(), 16u * 512);
    RResult full = Shell(dir, "sh -c \"trap '' XFSZ; ulimit -f 16; exec " + kPack + " game.kvg -o a.kvg\"");
    EXPECT_EQ(full.status, 1);
    EXPECT_EQ(full.err, "kelvra-pack: cannot write 'a.kvg'\n");
    for (const Platform::RDirEntry& e : Platform::ListDirectory(dir.Path()))
        EXPECT_EQ(e.name.find("a.kvg"), std::string::npos) << e.name;
    EXPECT_EQ(ReadText(dir.File("project/game.json")), gameJson);
    std::vector<uint8_t> still;
    ASSERT_TRUE(Platform::ReadFile(dir.File("game.kvg"), still));
    EXPECT_TRUE(still == game);
}

// Inputs that never end: a FIFO as the game file, a replay from a device or with endless
// lines. Each is refused at once.
TEST(RunnerCommandLine, RefusesInputsThatNeverEnd) {
    CScratchDir dir;
    dir.Write("game.kvg", BuildGameFile(MarkerGame(), 9));
    ASSERT_EQ(mkfifo(dir.File("fifo.kvg").c_str(), 0600), 0);
    dir.Write("long.replay", std::string(70000, ' ') + "\n");
    dir.Write("marked.replay", "\xEF\xBB\xBFseed 5\n");
    struct Case {
        std::string args;
        int status;
        std::string firstErrorLine;
    } cases[] = {
        {"--headless fifo.kvg", 1, "Error: Cannot read the game file."},
        {"--headless --replay /dev/zero game.kvg", 2, "kelvra-run: /dev/zero: cannot open the file (a regular file is needed)"},
        {"--headless --replay long.replay game.kvg", 2, "kelvra-run: long.replay:1: line longer than 65536 characters"},
        {"--headless --replay marked.replay game.kvg", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        RResult r = Shell(dir, "timeout 20 " + kRun + " " + c.args);
        EXPECT_EQ(r.status, c.status);
        if (!c.firstErrorLine.empty()) {
            EXPECT_EQ(r.err.substr(0, r.err.find('\n')), c.firstErrorLine);
        }
        EXPECT_TRUE(TempLeftEmpty(dir));
    }
}

TEST(RunnerCommandLine, RunsGameCodeAndListsTheBuiltins) {
    CScratchDir dir;
    RGameFileContent g;
    g.resources[kScripts] = {PackScript("twice", "return argument0 * 2;")};
    g.constants = {{"START", "20"}};
    g.libraryInitCode = {"show_debug_message(\"twice: \" + string(twice(START + 1)));\r\nshow_debug_message(1 / 3);\r\n"
                         "show_debug_message(string(parameter_count()) + \" \" + parameter_string(0) + \" \" + "
                         "parameter_string(2) + parameter_string(3));",
                         "x = ;"};
    dir.Write("game.kvg", BuildGameFile(g, 9));
    RResult r = Shell(dir, kRun + " --headless game.kvg one --two");
    EXPECT_EQ(r.out, "twice: 42\n0.33\n2 " + dir.File("game.kvg") + " --two\n");  // the program path in full
    // The second piece does not compile: the error ends the game.
    EXPECT_NE(r.err.find("COMPILATION ERROR in library initialization code"), std::string::npos) << r.err;

    RResult builtins = Shell(dir, kRun + " --builtins");
    EXPECT_EQ(builtins.status, 0);
    int constants = 0;
    for (size_t at = 0; (at = builtins.out.find("\nconstant ", at)) != std::string::npos; ++at) ++constants;
    EXPECT_EQ(constants + (builtins.out.rfind("constant ", 0) == 0), 289);
    EXPECT_NE(builtins.out.find("constant c_red 255\n"), std::string::npos);
    EXPECT_NE(builtins.out.find("function execute_string -1\n"), std::string::npos);
    EXPECT_NE(builtins.out.find("variable argument0\n"), std::string::npos);
}

// A project folder runs as it is, packed in memory, with nothing written beside it; a
// mistake in it is named with its file and field.
TEST(RunnerCommandLine, RunsProjectFoldersDirectly) {
    CScratchDir dir;
    const std::string game = std::string(KELVRA_GAMES_DIR) + "/alarms";
    RResult r = Shell(dir, kRun + " --headless --fast --max-steps 7 '" + game + "/game'");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, ReadText(game + "/expected.txt"));
    ASSERT_EQ(Shell(dir, "cp -r '" + game + "/game' project && echo '{' > project/game.json").status, 0);
    RResult bad = Shell(dir, kRun + " --headless project");
    EXPECT_EQ(bad.status, 1);
    EXPECT_EQ(bad.err.rfind("kelvra-run: project: game.json: bad JSON", 0), 0u) << bad.err;
    Platform::CreateDirectories(dir.File("empty"));
    EXPECT_EQ(Shell(dir, kRun + " --headless empty").err, "kelvra-run: 'empty' is a folder without a game.json\n");
}

// The native libraries a game needs, listed before it is run: found in the user's library
// folder, or not, with where to put one.
TEST(RunnerCommandLine, ListsTheNativeLibrariesOfAGame) {
    CScratchDir dir;
    const std::string game = std::string(KELVRA_GAMES_DIR) + "/external_calls/game";
    ASSERT_EQ(Shell(dir, kPack + " '" + game + "' -o calls.kvg").status, 0);
    Platform::CreateDirectories(dir.File("data/kelvra-runner/libraries"));
    std::vector<uint8_t> library;
    ASSERT_TRUE(Platform::ReadFile(KELVRA_TEST_LIBRARY, library));
    dir.Write("data/kelvra-runner/libraries/libtestlib.so", library);
    const std::string run = "XDG_DATA_HOME='" + dir.File("data") + "' " + kRun + " --headless --list-libraries calls.kvg";
    RResult r = Shell(dir, run);
    EXPECT_EQ(r.status, 1) << r.err;  // missing.dll has no native library
    EXPECT_NE(r.out.find("testlib.dll (called directly): tl_answer, tl_greet"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("testlib.dll (package Test Library): tl_twice"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("libtestlib.so"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("missing.dll (called directly): f; no native library"), std::string::npos) << r.out;
    EXPECT_TRUE(TempLeftEmpty(dir));
}

// The player's settings file is read, each mistake in it told on one line and skipped; the
// game's files go to the save folder asked for, else to the game's folder, else (a folder
// that cannot be written) to the runner's data folder for the game.
TEST(RunnerCommandLine, PlayerSettingsAndTheSaveFolder) {
    CScratchDir dir;
    Platform::CreateDirectories(dir.File("games"));
    Platform::CreateDirectories(dir.File("config/kelvra-runner"));
    dir.Write("games/game.kvg", BuildGameFile(MarkerGame(), 5));
    dir.Write("config/kelvra-runner/settings.ini", std::string("[default]\nvolume = 50\nvolume = 300\n[5x]\n"));
    const std::string env = "XDG_CONFIG_HOME='" + dir.File("config") + "' XDG_DATA_HOME='" + dir.File("data") + "' ";
    const std::string file = dir.File("config/kelvra-runner/settings.ini");

    RResult r = Shell(dir, env + kRun + " --headless games/game.kvg");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err.substr(0, r.err.find("\n[")),
              "kelvra-run: " + file + ":3: volume: '300' is not a volume from 0 to 100; ignored\n"
              "kelvra-run: " + file + ":4: '[5x]' is not [default] or [GAME ID]; its lines are ignored");
    EXPECT_EQ(ReadText(dir.File("games/ran.txt")), "ok");  // the game's folder, not the current one
    EXPECT_FALSE(Platform::PathExists(dir.File("ran.txt")));

    r = Shell(dir, env + kRun + " --headless --save-dir saves games/game.kvg");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadText(dir.File("saves/ran.txt")), "ok");

    // A save folder that cannot be made: the settings file's line is skipped, the option is
    // a mistake of the command line.
    const std::string cannot = dir.File("games/game.kvg/saves");  // below a file, for root too
    dir.Write("config/kelvra-runner/settings.ini", "[424242]\nsave-dir = " + cannot + "\n");
    Platform::DeleteFile(dir.File("games/ran.txt"));
    r = Shell(dir, env + kRun + " --headless games/game.kvg");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("kelvra-run: " + file + ":2: save-dir: cannot use '" + cannot + "': Not a directory; ignored\n"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(ReadText(dir.File("games/ran.txt")), "ok");
    r = Shell(dir, env + kRun + " --headless --save-dir games/game.kvg/saves games/game.kvg");
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_EQ(r.err, "kelvra-run: --save-dir: cannot use 'games/game.kvg/saves': Not a directory (see --help)\n");

    if (geteuid() != 0) {  // root writes anywhere
        Platform::DeleteFile(dir.File("games/ran.txt"));
        chmod(dir.File("games").c_str(), 0555);
        r = Shell(dir, env + kRun + " --headless games/game.kvg");
        chmod(dir.File("games").c_str(), 0755);
        EXPECT_EQ(r.status, 0) << r.err;
        const std::string data = dir.File("data/kelvra-runner/424242");
        EXPECT_NE(r.err.find("kelvra-run: the game's folder '" + dir.File("games") +
                             "' cannot be written; the game's files go to '" + data + "'\n"),
                  std::string::npos)
            << r.err;
        EXPECT_EQ(ReadText(data + "/ran.txt"), "ok");
    }
}

// --check reads a project as packing does but writes nothing, and tells every problem with
// its file and field, the code files nothing names and a compile error; a resource without
// an index takes the next free one.
TEST(PackerCommandLine, ChecksProjectsWithoutWriting) {
    CScratchDir dir;
    const std::string game = std::string(KELVRA_GAMES_DIR) + "/alarms/game";
    const auto fresh = [&] { ASSERT_EQ(Shell(dir, "rm -rf p && cp -r '" + game + "' p").status, 0); };
    fresh();
    const std::string before = Shell(dir, "find p -printf '%p %s %T@\\n' | sort").out;

    RResult clean = Shell(dir, kPack + " --check p");
    EXPECT_EQ(clean.status, 0) << clean.err;
    EXPECT_EQ(clean.out, "p: no problems\n");
    EXPECT_EQ(Shell(dir, "find p -printf '%p %s %T@\\n' | sort").out, before);  // nothing written

    const std::string objA = ReadText(game + "/objects/obj_a.json");
    struct Case {
        std::vector<std::pair<std::string, std::string>> files;
        std::vector<std::string> errors;
    } cases[] = {
        {{{"p/objects/obj_a.json", "{\"solid\": 2," + objA.substr(1)},
          {"p/objects/obj_c.json", "{\"index\": 3, \"parent\": \"obj_z\"}"}},
         {"kelvra-pack: p: objects/obj_a.json: solid: expected true or false",
          "kelvra-pack: p: objects/obj_c.json: parent: no resource named 'obj_z' in objects"}},
        {{{"p/objects/obj_a/alarm_9.code", "x = 1;"}, {"p/stray.code", "y = 2;"}},
         {"kelvra-pack: p: objects/obj_a/alarm_9.code: no resource names this code file",
          "kelvra-pack: p: stray.code: no resource names this code file"}},
        {{{"p/objects/obj_d.json", "{\"index\": 1}"}},
         {"kelvra-pack: p: objects/obj_d.json: index: duplicate index 1 (also in objects/obj_b.json)"}},
        {{{"p/objects/obj_b/alarm_1.code", "x = ;"}}, {"___________________________________________"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.files[0].first);
        fresh();
        for (const auto& [file, text] : c.files) dir.Write(file, text);
        RResult r = Shell(dir, kPack + " --check p");
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        std::vector<std::string> lines;
        for (size_t at = 0; at < r.err.size();) {
            const size_t end = std::min(r.err.find('\n', at), r.err.size());
            lines.push_back(r.err.substr(at, end - at));
            at = end + 1;
        }
        lines.resize(std::min(lines.size(), c.errors.size()));
        EXPECT_EQ(lines, c.errors) << r.err;
    }
    // A compile error in each part of the code is told (a part stops at its first).
    Platform::CreateDirectories(dir.File("p/scripts"));
    dir.Write("p/scripts/bad.json", std::string("{}"));
    dir.Write("p/scripts/bad.code", std::string("return * 2;"));
    const std::string compiled = Shell(dir, kPack + " --check p").err;
    EXPECT_NE(compiled.find("COMPILATION ERROR in Script: bad"), std::string::npos) << compiled;
    EXPECT_NE(compiled.find("COMPILATION ERROR in code action"), std::string::npos) << compiled;

    // New resources without an index: after the highest index, in the order of their names.
    fresh();
    dir.Write("p/objects/obj_f.json", std::string("{}"));
    dir.Write("p/objects/obj_e.json", std::string("{\"parent\": \"obj_f\"}"));
    ASSERT_EQ(Shell(dir, kPack + " p -o g.kvg").status, 0);
    RResult info = Shell(dir, kPack + " --info g.kvg");
    EXPECT_NE(info.out.find("objects: 6 slots, 6 present\n  0 obj_a\n  1 obj_b\n  2 obj_clock\n  3 obj_c\n  4 obj_e\n  5 obj_f\n"),
              std::string::npos)
        << info.out;
}
