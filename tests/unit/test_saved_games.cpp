// Saved games: a save loads back to the same state, every field of it; files that are not
// saved games, are another game's or are cut short are refused and leave the game as it was.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/time.h>
#include <unistd.h>

#include "code/Instance_Class.h"
#include "code/Variable_Main.h"
#include "platform/Platform_File.h"
#include "run/Instance_Main.h"
#include "run/Instance_Shape.h"
#include "run/Run_Main.h"
#include "run/Run_Save.h"
#include "run/Run_SaveFields.h"
#include "TestSupport.h"

namespace {

struct RSaveGame : RTestGame {
    CScratchDir dir;
    RSaveGame() {
        game.resources.gameId = 77;
        game.resources.objects.resize(1);
        game.resources.resourceNames[kObjects] = {"obj"};
        game.resources.resourceExists[kObjects] = {true};
        game.resources.rooms.resize(2);
        game.resources.rooms[1].persistent = true;
        game.resources.resourceNames[kRooms] = {"rm_a", "rm_b"};
        game.resources.resourceExists[kRooms] = {true, true};
        game.resources.roomOrder = {0, 1};
        game.resources.lastInstanceId = 100000;
        game.resources.rooms[0].AddInstance(game.resources, 5, 6, 0);
        game.resources.rooms[1].AddInstance(game.resources, 7, 8, 0);
        GameStart(game.run);
    }
    ~RSaveGame() { FreeAllInstances(game.run); }
    CInstance* First() { return game.world.instances.at(0); }
};

// Gives every field the saved-game field lists pass a value of its own, none a default.
struct RFillFields {
    static constexpr bool kReads = false;
    CStream scratch;
    CStream& stream = scratch;
    int32_t n = 0;
    void Int(int32_t& v) { v = 1000 + ++n; }
    void Real(double& v) { v = ++n + 0.25; }
    void Bool(bool& v) { v = !v; }
    void String(std::string& v) { v = "text" + std::to_string(++n); }
    bool Expect(int32_t) { return true; }
    template <typename T>
    void List(std::vector<T>&, int64_t) {}
};

// Writes down every value the field lists pass, in order.
struct RRecordFields {
    static constexpr bool kReads = false;
    CStream variables;  // the variable lists, saved as they are
    CStream& stream = variables;
    std::vector<std::string> seen;
    void Int(int32_t v) { seen.push_back("int " + std::to_string(v)); }
    void Real(double v) { seen.push_back("real " + std::to_string(v)); }
    void Bool(bool v) { seen.push_back(v ? "true" : "false"); }
    void String(const std::string& v) { seen.push_back("string " + v); }
    bool Expect(int32_t) { return true; }
    template <typename T>
    void List(std::vector<T>& list, int64_t) { seen.push_back("count " + std::to_string(list.size())); }
};

// Visits every kept room with its instances as a save does: the current room's instances
// are the game's own lists.
template <typename V>
void VisitRooms(RGame& game, V& v) {
    for (size_t r = 0; r < game.world.runRooms.size(); ++r) {
        RRunRoom* kept = game.world.runRooms[r].get();
        if (!kept) continue;
        const bool current = static_cast<int32_t>(r) == game.world.room;
        SavedRoomFields(v, kept->room, current ? game.world.instances : kept->instances,
                        current ? game.world.deactivated : kept->deactivated);
    }
}

}  // namespace

// Every field a save writes comes back on loading: each is first given a value that is
// no default, so a field written but dropped would show.
TEST(SavedGames, EveryFieldOfTheGameRoomsAndInstancesComesBack) {
    RSaveGame t;
    EndRoom(t.game.run, false);
    StartRoom(t.game.run, 1, false);  // the persistent room is kept
    EndRoom(t.game.run, false);
    StartRoom(t.game.run, 0, false);
    AddInstance(t.game.run, 0, 3, 4);
    ASSERT_TRUE(t.game.world.runRooms.at(0) && t.game.world.runRooms.at(1));
    t.game.world.runRooms[0]->room.AddTile(t.game.resources, RTile{});
    RFillFields fill;
    VisitRooms(t.game, fill);
    for (size_t r = 0; r < t.game.world.runRooms.size(); ++r)
        if (RRunRoom* kept = t.game.world.runRooms[r].get())
            for (auto* list : {&kept->instances, &kept->deactivated, &t.game.world.instances})
                for (CInstance* i : *list) {
                    i->objectIndex = 0;  // instances must stay instances of the game's objects
                    i->variables.Set(VariableId(t.game.language, "v"), 3, RValue::Str("kept " + std::to_string(i->id)));
                }
    RWorld& w = t.game.world;
    w.transitionKind = 5, w.score = 11, w.lives = 12, w.health = 13.5, w.cursorSprite = 14, w.stepCounter = 15;
    w.automaticDraw = false;
    t.game.language.globals.Set(VariableId(t.game.language, "g"), 0, RValue(16.0));
    t.game.language.globalFlags = {true, false, true};
    t.game.resources.lastInstanceId = 200017;
    t.game.resources.lastTileId = 10000018;

    RRecordFields before;
    VisitRooms(t.game, before);
    const std::string file = t.dir.File("every.sav");
    SaveGame(t.game.run, file);
    std::vector<uint8_t> saved;
    ASSERT_TRUE(Platform::ReadFile(file, saved));
    w.transitionKind = w.score = w.lives = w.cursorSprite = w.stepCounter = 0;
    w.health = 0, w.automaticDraw = true;
    t.game.language.globals = CVariableList();
    t.game.language.globalFlags.clear();
    t.game.resources.lastInstanceId = t.game.resources.lastTileId = 0;

    LoadSavedGame(t.game.run, file);
    ASSERT_FALSE(t.game.language.errorOccurred) << t.game.language.errorLast;
    RRecordFields after;
    VisitRooms(t.game, after);
    EXPECT_EQ(after.seen, before.seen);
    EXPECT_EQ(after.variables.Bytes(), before.variables.Bytes());
    EXPECT_EQ(w.room, 0);
    EXPECT_EQ(std::vector<double>({double(w.transitionKind), double(w.score), double(w.lives), w.health,
                                   double(w.cursorSprite), double(w.stepCounter), double(w.automaticDraw)}),
              std::vector<double>({5, 11, 12, 13.5, 14, 15, 0}));
    int32_t flat = 0;
    ASSERT_TRUE(t.game.language.globals.Find(VariableId(t.game.language, "g"), flat));
    EXPECT_EQ(*t.game.language.globals.Find(VariableId(t.game.language, "g"), flat), RValue(16.0));
    EXPECT_EQ(t.game.language.globalFlags, std::vector<bool>({true, false, true}));
    EXPECT_EQ(t.game.resources.lastInstanceId, 200017);
    EXPECT_EQ(t.game.resources.lastTileId, 10000018);
    // And what was loaded saves to the same bytes.
    SaveGame(t.game.run, file);
    std::vector<uint8_t> again;
    ASSERT_TRUE(Platform::ReadFile(file, again));
    EXPECT_EQ(again, saved);
}

TEST(SavedGames, LoadBringsBackTheSavedState) {
    RSaveGame t;
    // Visit the persistent room, leave it, then save in the first room.
    EndRoom(t.game.run, false);
    StartRoom(t.game.run, 1, false);
    t.First()->alarm[4] = 9;
    EndRoom(t.game.run, false);
    StartRoom(t.game.run, 0, false);
    CInstance* a = t.First();
    SetPosition(t.game.run, *a, 40, 50);
    a->variables.Set(VariableId(t.game.language, "v"), 0, RValue::Str("kept"));
    t.game.world.score = 12;
    const std::string file = t.dir.File("s.sav");
    SaveGame(t.game.run, file);
    const int32_t id = a->id;
    SetPosition(t.game.run, *a, 1, 1);
    AddInstance(t.game.run, 0, 0, 0);
    t.game.world.score = 0;
    LoadSavedGame(t.game.run, file);
    ASSERT_EQ(t.game.world.instances.size(), 1u);
    CInstance* b = t.First();
    EXPECT_EQ(b->id, id);
    EXPECT_EQ(b->x, 40);
    int32_t flat = 0;
    EXPECT_EQ(*b->variables.Find(VariableId(t.game.language, "v"), flat), RValue::Str("kept"));
    EXPECT_EQ(t.game.world.score, 12);
    ASSERT_TRUE(t.game.world.runRooms.at(1));  // the persistent room came back with its instance
    EXPECT_EQ(t.game.world.runRooms[1]->instances.at(0)->alarm[4], 9);
    EXPECT_FALSE(t.game.language.errorOccurred);
}

TEST(SavedGames, BadFilesAreRefusedAndChangeNothing) {
    RSaveGame t;
    const std::string file = t.dir.File("s.sav");
    SaveGame(t.game.run, file);
    std::vector<uint8_t> good;
    ASSERT_TRUE(Platform::ReadFile(file, good));
    SetPosition(t.game.run, *t.First(), 99, 98);
    t.game.world.score = 3;
    auto refused = [&](const std::vector<uint8_t>& bytes, const std::string& message) {
        Platform::WriteFile(file, bytes.data(), bytes.size());
        t.game.language.errorLast.clear();
        LoadSavedGame(t.game.run, file);
        EXPECT_NE(t.game.language.errorLast.find(message), std::string::npos) << t.game.language.errorLast;
        ASSERT_EQ(t.game.world.instances.size(), 1u);
        EXPECT_EQ(t.First()->x, 99);
        EXPECT_EQ(t.game.world.score, 3);
    };
    // Cut short anywhere.
    for (size_t n = 8; n < good.size(); n += 13)
        refused(std::vector<uint8_t>(good.begin(), good.begin() + n), "the file is damaged or incomplete");
    std::vector<uint8_t> other = good;
    other[0] = 0x1D;  // version 541
    refused(other, "Cannot load game saved with other version.");
    other = good;
    other[4] = 78;  // game id
    refused(other, "This is a save file for a different game!");
    // A missing file does nothing; in secure mode a directory part is refused.
    t.game.language.errorLast.clear();
    LoadSavedGame(t.game.run, t.dir.File("missing.sav"));
    EXPECT_EQ(t.game.language.errorLast, "");
    t.game.files.secureMode = true;
    SaveGame(t.game.run, t.dir.File("x.sav"));
    EXPECT_NE(t.game.language.errorLast.find("In secure mode you cannot save game to file"), std::string::npos);
    EXPECT_FALSE(Platform::FileExists(t.dir.File("x.sav")));
}

// Saving removes what saves of the same file left behind when their process was killed,
// and nothing that may still be written.
TEST(SavedGames, SavingRemovesStaleTemporaryFilesOfTheSameFile) {
    RSaveGame t;
    const timeval old[2] = {{1000, 0}, {1000, 0}};
    for (const char* name : {".s.sav.Ab12Cd", ".s.sav.zzzzzz", ".s.sav.locked", ".other.sav.Ab12Cd", ".s.sav.fresh1"}) {
        t.dir.Write(name, "partial");
        if (std::string(name) != ".s.sav.fresh1") utimes(t.dir.File(name).c_str(), old);
    }
    const int held = open(t.dir.File(".s.sav.locked").c_str(), O_RDONLY);  // a save still being written
    ASSERT_EQ(flock(held, LOCK_EX), 0);
    SaveGame(t.game.run, t.dir.File("s.sav"));
    EXPECT_TRUE(Platform::FileExists(t.dir.File("s.sav")));
    EXPECT_FALSE(Platform::PathExists(t.dir.File(".s.sav.Ab12Cd")));
    EXPECT_FALSE(Platform::PathExists(t.dir.File(".s.sav.zzzzzz")));
    EXPECT_TRUE(Platform::PathExists(t.dir.File(".s.sav.locked")));
    EXPECT_TRUE(Platform::PathExists(t.dir.File(".s.sav.fresh1")));  // its writer may not hold its lock yet
    EXPECT_TRUE(Platform::PathExists(t.dir.File(".other.sav.Ab12Cd")));
    close(held);
}
