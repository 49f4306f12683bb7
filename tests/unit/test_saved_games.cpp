// Saved games: a save loads back to the same state; files that are not saved games, are
// another game's or are cut short are refused and leave the game as it was.
#include "code/Instance_Class.h"
#include "code/Variable_Main.h"
#include "platform/Platform_File.h"
#include "run/Instance_Main.h"
#include "run/Instance_Shape.h"
#include "run/Run_Main.h"
#include "run/Run_Save.h"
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

}  // namespace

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
