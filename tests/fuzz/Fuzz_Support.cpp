/*
 * Provides the helpers every fuzz target shares: a per-process scratch folder made once with
 * mkdtemp and removed at exit, a run's temporary directory placed inside it, one lazily built game
 * for saved-game loads, and a way to call built-in functions through their table entries.
 * FuzzScratch is the root the other helpers build on. SaveFuzzGame builds its game only on the
 * first call, and later calls return the same object with whatever state earlier inputs left in
 * it.
 */
#include "Fuzz_Support.h"

#include <cstdlib>

#include "platform/Platform_File.h"
#include "run/Instance_Main.h"
#include "run/Run_Main.h"

const char* const kStructureKinds[6] = {"stack", "queue", "list", "map", "priority", "grid"};

const std::string& FuzzScratch() {
    static const std::string path = [] {
        std::string t = Platform::JoinPath(Platform::SystemTempDirectory(), "kelvra-fuzz-XXXXXX");
        // mkdtemp replaces the XXXXXX in place, hence t.data(); without the folder no target can
        // run, so failure aborts.
        if (!mkdtemp(t.data())) std::abort();
        // The atexit callback must be a captureless lambda, so the path reaches it through this
        // static string.
        static std::string removed;
        removed = t;
        std::atexit([] { Platform::RemoveTree(removed); });
        return t;
    }();
    return path;
}

void MakeFuzzTemporaryDirectory(RTempDirectory& t) {
    static CSilentDialogs dialogs;
    const std::string base = FuzzScratch();
    const std::string line = base + "\n";
    // The base path, ending in a newline, is written into tempdir.txt before
    // CreateTemporaryDirectory runs.
    Platform::WriteFile(Platform::JoinPath(base, "tempdir.txt"), line.data(), line.size());
    RRandom random;
    CreateTemporaryDirectory(t, random, base, dialogs);  // "tempdir.txt" names the base
}

RGame& SaveFuzzGame() {
    static RGame* game = [] {
        static CSilentDialogs dialogs;
        auto* g = new RGame();  // lives as long as the process
        g->graphics.dialogs = &dialogs;
        g->language.showErrors = false;
        MakeFuzzTemporaryDirectory(g->files.tempDir);
        RResources& r = g->resources;
        r.gameId = 77;
        r.objects.resize(1);
        r.resourceNames[kObjects] = {"obj"};
        r.resourceExists[kObjects] = {true};
        r.rooms.resize(2);
        r.rooms[1].persistent = true;
        r.resourceNames[kRooms] = {"rm_a", "rm_b"};
        r.resourceExists[kRooms] = {true, true};
        r.roomOrder = {0, 1};
        r.lastInstanceId = 100000;
        r.rooms[0].AddInstance(r, 5, 6, 0);
        r.rooms[1].AddInstance(r, 7, 8, 0);
        // Rooms go 0, 1, 0, so both are visited and the persistent room 1 has left state behind
        // when a save is made.
        GameStart(g->run);
        EndRoom(g->run, false);
        StartRoom(g->run, 1, false);
        EndRoom(g->run, false);
        StartRoom(g->run, 0, false);
        return g;
    }();
    return *game;
}

RValue CallFunction(RGame& game, const char* name, std::vector<RValue> args) {
    const RFunctionEntry& e = game.language.functions.Entry(game.language.functions.Find(name));
    // The real count is taken before the resize, so the handler can read every slot up to
    // kMaxArguments while argc stays, say, 2 for two arguments.
    const auto argc = static_cast<int32_t>(args.size());
    args.resize(kMaxArguments);
    RValue result;
    e.handler(e.state, nullptr, nullptr, argc, result, args.data());
    return result;
}
