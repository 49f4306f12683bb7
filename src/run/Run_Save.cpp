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

namespace {

constexpr int32_t kSaveVersion = 540;
constexpr int32_t kGlobalsMark = 700;

// Raised for a stream that holds something else than the layout promises.
struct EDamagedSave {};

// The field lists of a saved room (see CStreamReader). Saved games keep positions, speeds
// and depths as reals, and what the game data leaves out: scales, blends, alphas, angles.

template <typename V>
void SavedInstanceFields(V& v, CInstance& i) {
    v.Int(i.id);
    v.Int(i.spriteIndex);
    v.Real(i.imageIndex);
    v.Real(i.imageSpeed);
    v.Real(i.imageXscale);
    v.Real(i.imageYscale);
    v.Real(i.imageAngle);
    v.Real(i.imageAlpha);
    v.Int(i.imageBlend);
    v.Int(i.maskIndex);
    v.Real(i.depth);
    v.Real(i.x);
    v.Real(i.y);
    v.Real(i.xstart);
    v.Real(i.ystart);
    v.Real(i.xprevious);
    v.Real(i.yprevious);
    v.Real(i.direction);
    v.Real(i.speed);
    v.Real(i.friction);
    v.Real(i.gravityDirection);
    v.Real(i.gravity);
    v.Real(i.hspeed);
    v.Real(i.vspeed);
    v.Int(i.bboxLeft);
    v.Int(i.bboxRight);
    v.Int(i.bboxTop);
    v.Int(i.bboxBottom);
    v.Bool(i.visible);
    v.Bool(i.solid);
    v.Bool(i.persistent);
    v.Int(i.objectIndex);
    for (int32_t& a : i.alarm) v.Int(a);
    v.Bool(i.marked);
    v.Bool(i.deactivateMark);
    v.Int(i.pathIndex);
    v.Real(i.pathPosition);
    v.Real(i.pathPositionPrevious);
    v.Real(i.pathSpeed);
    v.Real(i.pathScale);
    v.Real(i.pathOrientation);
    v.Int(i.pathEndAction);
    v.Real(i.pathXstart);
    v.Real(i.pathYstart);
    v.Int(i.timelineIndex);
    v.Real(i.timelinePosition);
    v.Real(i.timelineSpeed);
    v.Bool(i.timelineRunning);
    v.Bool(i.timelineLoop);
    v.String(i.creationCode);
    if constexpr (V::kReads) i.variables.Load(v.stream);
    else i.variables.Save(v.stream);
}

// Reading makes the instances; whoever holds the list owns them.
template <typename V>
void SavedInstancesFields(V& v, std::vector<CInstance*>& list) {
    v.List(list, 4);
    for (CInstance*& i : list) {
        if constexpr (V::kReads) i = new CInstance();
        SavedInstanceFields(v, *i);
    }
}

template <typename V>
void SavedLayerFields(V& v, CBack& b) {
    v.Bool(b.visible);
    v.Bool(b.foreground);
    v.Int(b.background);
    v.Real(b.x);
    v.Real(b.y);
    v.Bool(b.tileH);
    v.Bool(b.tileV);
    v.Real(b.xscale);
    v.Real(b.yscale);
    v.Real(b.hspeed);
    v.Real(b.vspeed);
    v.Int(b.blend);
    v.Real(b.alpha);
}

template <typename V>
void SavedViewFields(V& v, CView& w) {
    v.Bool(w.visible);
    ViewAreaFields(v, w);
    v.Real(w.angle);
    ViewFollowFields(v, w);
}

template <typename V>
void SavedTileFields(V& v, RTile& t) {
    v.Real(t.x);
    v.Real(t.y);
    v.Int(t.background);
    v.Int(t.left);
    v.Int(t.top);
    v.Int(t.width);
    v.Int(t.height);
    v.Real(t.depth);
    v.Int(t.id);
    v.Real(t.xscale);
    v.Real(t.yscale);
    v.Int(t.blend);
    v.Real(t.alpha);
    v.Bool(t.visible);
}

// A room with its active and its deactivated instances; every layer and view is stored.
template <typename V>
void SavedRoomFields(V& v, CRoom& r, std::vector<CInstance*>& instances, std::vector<CInstance*>& deactivated) {
    if (!v.Expect(kSaveVersion)) throw EDamagedSave();
    RoomSettingsFields(v, r);
    if (!v.Expect(CRoom::kLayers)) throw EDamagedSave();
    for (CBack& b : r.backgrounds) SavedLayerFields(v, b);
    v.Bool(r.viewsEnabled);
    if (!v.Expect(CRoom::kLayers)) throw EDamagedSave();
    for (CView& w : r.views) SavedViewFields(v, w);
    SavedInstancesFields(v, instances);
    SavedInstancesFields(v, deactivated);
    v.List(r.tiles, 4);
    for (RTile& t : r.tiles) SavedTileFields(v, t);
}

// Instances are owned by the list until the load is applied.
struct RInstanceList {
    std::vector<CInstance*> list;
    ~RInstanceList() {
        for (CInstance* i : list) delete i;
    }
};

struct RLoadedRoom {
    CRoom room;
    RInstanceList instances, deactivated;
};

std::unique_ptr<RLoadedRoom> ReadRoom(const RRun& run, CStream& s) {
    auto out = std::make_unique<RLoadedRoom>();
    CStreamReader reader(s);
    SavedRoomFields(reader, out->room, out->instances.list, out->deactivated.list);
    for (const RInstanceList* kept : {&out->instances, &out->deactivated})
        for (CInstance* i : kept->list) i->object = run.resources.ObjectList().Get(i->objectIndex);
    return out;
}

bool SecureRefuses(const RRun& run, const std::string& fileName) {
    return run.files.secureMode && fileName.find_first_of("\\/") != std::string::npos;
}

void F_game_save(RRun& g, CInstance*, CInstance*, int32_t, RValue&, RValue* args) {
    SaveGame(g, std::string(args[0].str.str()));
}
void F_game_load(RRun& g, CInstance*, CInstance*, int32_t, RValue&, RValue* args) {
    RequestLoad(g, std::string(args[0].str.str()));
}

}  // namespace

void RequestLoad(RRun& run, const std::string& fileName) {
    run.world.loadFileName = fileName;
    run.world.roomChangeRequest = kRequestLoad;
}

std::string QuickSaveName(const RRun& run) { return "_save" + std::to_string(run.resources.gameId) + ".sav"; }

void SaveGame(RRun& run, const std::string& fileName) {
    if (SecureRefuses(run, fileName)) {
        RuntimeError(run.language, "In secure mode you cannot save game to file " + fileName, false);
        return;
    }
    CStream s;
    s.WriteInt(kSaveVersion);
    s.WriteInt(run.resources.gameId);
    s.WriteInt(run.world.room);
    s.WriteInt(run.world.transitionKind);
    s.WriteInt(run.world.score);
    s.WriteInt(run.world.lives);
    s.WriteReal(run.world.health);
    s.WriteInt(run.world.cursorSprite);
    s.WriteInt(static_cast<int32_t>(run.world.stepCounter));
    s.WriteBool(run.world.automaticDraw);
    s.WriteInt(kGlobalsMark);
    run.language.globals.Save(s);
    s.WriteInt(static_cast<int32_t>(run.language.globalFlags.size()));
    for (bool f : run.language.globalFlags) s.WriteBool(f);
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
    s.WriteInt(run.resources.lastInstanceId);
    s.WriteInt(run.resources.lastTileId);
    const std::string path = Platform::MapPath(fileName);
    if (!Platform::WriteFileAtomic(path, s.Data(), static_cast<size_t>(s.Size())))
        RuntimeError(run.language, "Failed to save game to file " + fileName, false);
}

void LoadSavedGame(RRun& run, const std::string& fileName) {
    const std::string path = Platform::MapPath(fileName);
    if (!Platform::FileExists(path)) return;
    std::vector<uint8_t> bytes;
    if (!Platform::ReadFile(path, bytes)) {
        RuntimeError(run.language, "Failed to load game from file " + fileName, false);
        return;
    }
    CStream s(std::move(bytes));
    // Everything is read into these first; the game changes only when the whole file is good.
    int32_t room = 0, transitionKind = 0, score = 0, lives = 0, cursorSprite = 0, stepCounter = 0;
    int32_t lastInstanceId = 0, lastTileId = 0;
    double health = 0;
    bool automaticDraw = true;
    CVariableList globals;
    std::vector<bool> flags;
    std::vector<std::unique_ptr<RLoadedRoom>> rooms;
    try {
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
        // The current room must be among the stored ones, and be a room of this game.
        if (room < 0 || room >= m || room >= static_cast<int32_t>(run.resources.rooms.size()) || !rooms[room])
            throw EDamagedSave();
    } catch (const EStreamError&) {
        RuntimeError(run.language, "Failed to load game from file " + fileName + ": the file is damaged or incomplete.", false);
        return;
    } catch (const EDamagedSave&) {
        RuntimeError(run.language, "Failed to load game from file " + fileName + ": the file is damaged or incomplete.", false);
        return;
    }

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
    FreeRoomInstances(run);
    FreeRunRooms(run);
    run.world.runRooms.resize(rooms.size());
    for (size_t k = 0; k < rooms.size(); ++k) {
        if (!rooms[k]) continue;
        auto kept = std::make_unique<RRunRoom>();
        kept->room = std::move(rooms[k]->room);
        kept->instances.swap(rooms[k]->instances.list);
        kept->deactivated.swap(rooms[k]->deactivated.list);
        run.world.runRooms[k] = std::move(kept);
    }
    RRunRoom& current = *run.world.runRooms[room];
    run.world.instances.swap(current.instances);
    run.world.deactivated.swap(current.deactivated);
    RebuildObjectLists(run);
    run.resources.lastInstanceId = lastInstanceId;
    run.resources.lastTileId = lastTileId;
    SizeRegionForRoom(run);
}

namespace {

const RFunctionDefinition<RRun> kFunctions[] = {
    {"game_save", Fn<F_game_save>, 1},
    {"game_load", Fn<F_game_load>, 1},
};

}  // namespace

void RegisterSaveFunctions(RLanguage& language, RRun& run) {
    RegisterFunctions(language.functions, run, kFunctions);
}
