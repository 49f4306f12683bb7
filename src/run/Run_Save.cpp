/*
 * Writes the game's counters, globals, global flags and every kept run-time room into one flat
 * stream, and reads such a stream back so that the running game changes only when the whole file
 * checks out. SaveGame writes the fields in a fixed order, and LoadSavedGame reads them in that
 * same order into locals and into rooms held by RInstanceList. It then swaps them into the world.
 * Both directions take a room's layout from SavedRoomFields, with a writer or a reader. game_load
 * only stores the file name and a load request for the world to act on between steps.
 */
#include "run/Run_Save.h"

#include <memory>
#include <vector>

#include "code/Code_Error.h"
#include "code/Code_Function.h"
#include "code/Instance_Class.h"
#include "data/Support_Stream.h"
#include "platform/Platform_File.h"
#include "run/Instance_Main.h"
#include "run/Room_Draw.h"
#include "run/Run_Context.h"
#include "run/Run_Main.h"
#include "run/Run_SaveFields.h"

namespace {

// Instances are owned by the list until the load is applied.
struct RInstanceList {
    // Raw owning pointers: the destructor deletes whatever is still here. LoadSavedGame swaps
    // these lists into the world's rooms, leaving them empty, so only the instances of a load that
    // fails are freed here.
    std::vector<CInstance*> list;
    ~RInstanceList() {
        for (CInstance* i : list) delete i;
    }
};

// One stored room as read from the file, not yet part of the world.
struct RLoadedRoom {
    CRoom room;
    RInstanceList instances, deactivated;
};

// If reading throws partway through, the returned holder is never made, and the lists already on
// its stack are destroyed and delete the instances they hold.
std::unique_ptr<RLoadedRoom> ReadRoom(const RRun& run, CStream& s) {
    auto out = std::make_unique<RLoadedRoom>();
    CStreamReader reader(s);
    SavedRoomFields(reader, out->room, out->instances.list, out->deactivated.list);
    return out;
}

// A save is refused only in secure mode, and only for a name that Platform::NameHasFolderPart
// flags.
bool SecureRefuses(const RRun& run, const std::string& fileName) {
    return run.files.secureMode && Platform::NameHasFolderPart(fileName);
}

// The one argument is the file name, taken as a string.
void F_game_save(RRun& g, CInstance*, CInstance*, int32_t, RValue&, RValue* args) {
    SaveGame(g, std::string(args[0].str.str()));
}
void F_game_load(RRun& g, CInstance*, CInstance*, int32_t, RValue&, RValue* args) {
    RequestLoad(g, std::string(args[0].str.str()));
}

}  // namespace

// Nothing is read here. The name is kept in loadFileName for the load that the pending request
// stands for.
void RequestLoad(RRun& run, const std::string& fileName) {
    run.world.loadFileName = fileName;
    run.world.roomChangeRequest = kRequestLoad;
}

// For example, a gameId of 42 gives "_save42.sav".
std::string QuickSaveName(const RRun& run) { return "_save" + std::to_string(run.resources.gameId) + ".sav"; }

// A refused or failed save is only a non-fatal error, and the running game is never changed.
void SaveGame(RRun& run, const std::string& fileName) {
    if (SecureRefuses(run, fileName)) {
        RuntimeError(run.language, "In secure mode you cannot save game to file " + fileName, false);
        return;
    }
    CStream s;
    // The write order here must match the read order in LoadSavedGame, field for field.
    s.WriteInt(kSaveVersion);
    s.WriteInt(run.resources.gameId);
    s.WriteInt(run.world.room);
    s.WriteInt(run.world.transitionKind);
    s.WriteInt(run.world.score);
    s.WriteInt(run.world.lives);
    s.WriteReal(run.world.health);
    s.WriteInt(run.world.cursorSprite);
    // The 64-bit step counter is narrowed to 32 bits. The load reads it back with ReadInt.
    s.WriteInt(static_cast<int32_t>(run.world.stepCounter));
    s.WriteBool(run.world.automaticDraw);
    // On load, this marker is checked before the globals, so a stream that has drifted out of step
    // throws EDamagedSave.
    s.WriteInt(kGlobalsMark);
    run.language.globals.Save(s);
    s.WriteInt(static_cast<int32_t>(run.language.globalFlags.size()));
    for (bool f : run.language.globalFlags) s.WriteBool(f);
    // There is one slot per room resource, not per runRooms entry. Rooms beyond runRooms, or with
    // no kept copy, are written as a single false.
    s.WriteInt(static_cast<int32_t>(run.resources.rooms.size()));
    CStreamWriter writer(s);
    for (int32_t r = 0; r < static_cast<int32_t>(run.resources.rooms.size()); ++r) {
        RRunRoom* kept = r < static_cast<int32_t>(run.world.runRooms.size()) ? run.world.runRooms[r].get() : nullptr;
        s.WriteBool(kept != nullptr);
        if (!kept) continue;
        // The current room's instances live in the game's lists while it is played.
        const bool current = r == run.world.room;
        SavedRoomFields(writer, kept->room, current ? run.world.instances : kept->instances,
                        current ? run.world.deactivated : kept->deactivated);
    }
    // The id counters come last. Load checks them against the range 0 to kMaxIdCounter.
    s.WriteInt(run.resources.lastInstanceId);
    s.WriteInt(run.resources.lastTileId);
    const std::string path = Platform::MapPath(fileName);
    // An unwritten file is reported as a non-fatal error, and the game goes on.
    if (!Platform::WriteFileAtomic(path, s.Data(), static_cast<size_t>(s.Size())))
        RuntimeError(run.language, "Failed to save game to file " + fileName, false);
}

void LoadSavedGame(RRun& run, const std::string& fileName) {
    const std::string path = Platform::MapPath(fileName);
    // A missing file is ignored without an error.
    if (!Platform::FileExists(path)) return;
    std::vector<uint8_t> bytes;
    if (!Platform::ReadFile(path, bytes)) {
        RuntimeError(run.language, "Failed to load game from file " + fileName, false);
        return;
    }
    // The stream takes the bytes. Reads past the end throw EStreamError, which is caught below.
    CStream s(std::move(bytes));
    // Everything is read into these first; the game changes only when the whole file is good.
    int32_t room = 0, transitionKind = 0, score = 0, lives = 0, cursorSprite = 0, stepCounter = 0;
    int32_t lastInstanceId = 0, lastTileId = 0;
    double health = 0;
    bool automaticDraw = true;
    CVariableList globals;
    std::vector<bool> flags;
    // Null entries stand for slots that were saved as not kept.
    std::vector<std::unique_ptr<RLoadedRoom>> rooms;
    try {
        // Version and game id are checked before anything else is read. A mismatch returns with
        // its own message rather than the damaged-file one.
        if (s.ReadInt() != kSaveVersion) {
            RuntimeError(run.language, "Cannot load game saved with other version.", false);
            return;
        }
        if (s.ReadInt() != run.resources.gameId) {
            RuntimeError(run.language, "This is a save file for a different game!", false);
            return;
        }
        room = s.ReadInt();
        transitionKind = s.ReadInt();
        score = s.ReadInt();
        lives = s.ReadInt();
        health = s.ReadReal();
        cursorSprite = s.ReadInt();
        stepCounter = s.ReadInt();
        automaticDraw = s.ReadBool();
        if (s.ReadInt() != kGlobalsMark) throw EDamagedSave();
        globals.Load(s);
        const int32_t n = s.ReadInt();
        s.CheckCount(n, 4);
        for (int32_t k = 0; k < n; ++k) flags.push_back(s.ReadBool());
        const int32_t m = s.ReadInt();
        s.CheckCount(m, 4);
        for (int32_t k = 0; k < m; ++k) rooms.push_back(s.ReadBool() ? ReadRoom(run, s) : nullptr);
        lastInstanceId = s.ReadInt();
        lastTileId = s.ReadInt();
        // Both counters must lie in 0 to kMaxIdCounter. A negative or larger value means the file
        // is damaged.
        for (int32_t counter : {lastInstanceId, lastTileId})
            if (counter < 0 || counter > RResources::kMaxIdCounter) throw EDamagedSave();
        // The current room must be among the stored ones, and be a room of this game.
        if (room < 0 || room >= m || room >= static_cast<int32_t>(run.resources.rooms.size()) || !rooms[room])
            throw EDamagedSave();
    } catch (const EStreamError&) {
        // Both exception kinds give the same message, and no world field has been touched yet.
        RuntimeError(run.language, "Failed to load game from file " + fileName + ": the file is damaged or incomplete.", false);
        return;
    } catch (const EDamagedSave&) {
        RuntimeError(run.language, "Failed to load game from file " + fileName + ": the file is damaged or incomplete.", false);
        return;
    }

    // From here on nothing can fail: every value has been read and checked.
    run.world.room = room;
    run.world.transitionKind = transitionKind;
    run.world.score = score;
    run.world.lives = lives;
    run.world.health = health;
    run.world.cursorSprite = cursorSprite;
    run.world.stepCounter = stepCounter;
    run.world.automaticDraw = automaticDraw;
    run.language.globals = std::move(globals);
    run.language.globalFlags = std::move(flags);
    // The old instances and kept rooms are freed before the loaded ones take their place.
    FreeRoomInstances(run);
    FreeRunRooms(run);
    // The size is the file's room count m. m can exceed the game's own room count, since only the
    // current room was checked against it.
    run.world.runRooms.resize(rooms.size());
    for (size_t k = 0; k < rooms.size(); ++k) {
        if (!rooms[k]) continue;
        auto kept = std::make_unique<RRunRoom>();
        kept->room = std::move(rooms[k]->room);
        kept->instances.swap(rooms[k]->instances.list);
        kept->deactivated.swap(rooms[k]->deactivated.list);
        run.world.runRooms[k] = std::move(kept);
    }
    // The check above guarantees that this slot is filled.
    RRunRoom& current = *run.world.runRooms[room];
    // The current room's instances go into the world's lists, the same place SaveGame took them
    // from.
    run.world.instances.swap(current.instances);
    run.world.deactivated.swap(current.deactivated);
    // The per-object lists must be rebuilt, because the instance lists they index have just been
    // replaced.
    RebuildObjectLists(run);
    run.resources.lastInstanceId = lastInstanceId;
    run.resources.lastTileId = lastTileId;
    SizeRegionForRoom(run);
}

namespace {

// Each entry gives a script name, its wrapper, and its argument count.
const RFunctionDefinition<RRun> kFunctions[] = {
    {"game_save", Fn<F_game_save>, 1},
    {"game_load", Fn<F_game_load>, 1},
};

}  // namespace

void RegisterSaveFunctions(RLanguage& language, RRun& run) {
    RegisterFunctions(language.functions, run, kFunctions);
}
