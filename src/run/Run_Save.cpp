#include "run/Run_Save.h"

#include <memory>
#include <vector>

#include "code/Code_Error.h"
#include "code/Code_Function.h"
#include "data/Support_Stream.h"
#include "run/Room_Draw.h"
#include "platform/Platform_File.h"
#include "code/Instance_Class.h"
#include "run/Instance_Main.h"
#include "run/Run_Context.h"
#include "run/Run_Main.h"

namespace {

constexpr int32_t kSaveVersion = 540;
constexpr int32_t kGlobalsMark = 700;

void WriteInstance(CStream& s, const CInstance& i) {
    s.WriteInt(i.id);
    s.WriteInt(i.spriteIndex);
    for (double v : {i.imageIndex, i.imageSpeed, i.imageXscale, i.imageYscale, i.imageAngle, i.imageAlpha}) s.WriteReal(v);
    s.WriteInt(i.imageBlend);
    s.WriteInt(i.maskIndex);
    s.WriteReal(i.depth);
    for (double v : {i.x, i.y, i.xstart, i.ystart, i.xprevious, i.yprevious, i.direction, i.speed, i.friction,
                     i.gravityDirection, i.gravity, i.hspeed, i.vspeed})
        s.WriteReal(v);
    for (int32_t v : {i.bboxLeft, i.bboxRight, i.bboxTop, i.bboxBottom}) s.WriteInt(v);
    for (bool v : {i.visible, i.solid, i.persistent}) s.WriteBool(v);
    s.WriteInt(i.objectIndex);
    for (int32_t a : i.alarm) s.WriteInt(a);
    s.WriteBool(i.marked);
    s.WriteBool(i.deactivateMark);
    s.WriteInt(i.pathIndex);
    for (double v : {i.pathPosition, i.pathPositionPrevious, i.pathSpeed, i.pathScale, i.pathOrientation}) s.WriteReal(v);
    s.WriteInt(i.pathEndAction);
    s.WriteReal(i.pathXstart);
    s.WriteReal(i.pathYstart);
    s.WriteInt(i.timelineIndex);
    s.WriteReal(i.timelinePosition);
    s.WriteReal(i.timelineSpeed);
    s.WriteBool(i.timelineRunning);
    s.WriteBool(i.timelineLoop);
    s.WriteString(i.creationCode);
    i.variables.Save(s);
}

void ReadInstance(CStream& s, CInstance& i) {
    i.id = s.ReadInt();
    i.spriteIndex = s.ReadInt();
    for (double* v : {&i.imageIndex, &i.imageSpeed, &i.imageXscale, &i.imageYscale, &i.imageAngle, &i.imageAlpha})
        *v = s.ReadReal();
    i.imageBlend = s.ReadInt();
    i.maskIndex = s.ReadInt();
    i.depth = s.ReadReal();
    for (double* v : {&i.x, &i.y, &i.xstart, &i.ystart, &i.xprevious, &i.yprevious, &i.direction, &i.speed, &i.friction,
                      &i.gravityDirection, &i.gravity, &i.hspeed, &i.vspeed})
        *v = s.ReadReal();
    for (int32_t* v : {&i.bboxLeft, &i.bboxRight, &i.bboxTop, &i.bboxBottom}) *v = s.ReadInt();
    for (bool* v : {&i.visible, &i.solid, &i.persistent}) *v = s.ReadBool();
    i.objectIndex = s.ReadInt();
    for (int32_t& a : i.alarm) a = s.ReadInt();
    i.marked = s.ReadBool();
    i.deactivateMark = s.ReadBool();
    i.pathIndex = s.ReadInt();
    for (double* v : {&i.pathPosition, &i.pathPositionPrevious, &i.pathSpeed, &i.pathScale, &i.pathOrientation})
        *v = s.ReadReal();
    i.pathEndAction = s.ReadInt();
    i.pathXstart = s.ReadReal();
    i.pathYstart = s.ReadReal();
    i.timelineIndex = s.ReadInt();
    i.timelinePosition = s.ReadReal();
    i.timelineSpeed = s.ReadReal();
    i.timelineRunning = s.ReadBool();
    i.timelineLoop = s.ReadBool();
    i.creationCode = s.ReadString();
    i.variables.Load(s);
}

void WriteInstances(CStream& s, const std::vector<CInstance*>& list) {
    s.WriteInt(static_cast<int32_t>(list.size()));
    for (const CInstance* i : list) WriteInstance(s, *i);
}

void WriteRoom(CStream& s, const CRoom& r, const std::vector<CInstance*>& instances,
               const std::vector<CInstance*>& deactivated) {
    s.WriteInt(kSaveVersion);
    s.WriteString(r.caption);
    s.WriteInt(r.width);
    s.WriteInt(r.height);
    s.WriteInt(r.speed);
    s.WriteBool(r.persistent);
    s.WriteInt(r.backgroundColor);
    s.WriteBool(r.drawBackgroundColor);
    s.WriteString(r.creationCode);
    s.WriteInt(static_cast<int32_t>(r.backgrounds.size()));
    for (const CBack& b : r.backgrounds) {
        s.WriteBool(b.visible);
        s.WriteBool(b.foreground);
        s.WriteInt(b.background);
        s.WriteReal(b.x);
        s.WriteReal(b.y);
        s.WriteBool(b.tileH);
        s.WriteBool(b.tileV);
        for (double v : {b.xscale, b.yscale, b.hspeed, b.vspeed}) s.WriteReal(v);
        s.WriteInt(b.blend);
        s.WriteReal(b.alpha);
    }
    s.WriteBool(r.viewsEnabled);
    s.WriteInt(static_cast<int32_t>(r.views.size()));
    for (CView v : r.views) {
        s.WriteBool(v.visible);
        const auto ints = v.StoredInts();
        for (size_t k = 0; k < 8; ++k) s.WriteInt(*ints[k]);
        s.WriteReal(v.angle);
        for (size_t k = 8; k < ints.size(); ++k) s.WriteInt(*ints[k]);
    }
    WriteInstances(s, instances);
    WriteInstances(s, deactivated);
    s.WriteInt(static_cast<int32_t>(r.tiles.size()));
    for (const RTile& t : r.tiles) {
        s.WriteReal(t.x);
        s.WriteReal(t.y);
        for (int32_t v : {t.background, t.left, t.top, t.width, t.height}) s.WriteInt(v);
        s.WriteReal(t.depth);
        s.WriteInt(t.id);
        s.WriteReal(t.xscale);
        s.WriteReal(t.yscale);
        s.WriteInt(t.blend);
        s.WriteReal(t.alpha);
        s.WriteBool(t.visible);
    }
}

// Raised for a stream that holds something else than the layout promises.
struct EDamagedSave {};

// Instances are owned by the list until the load is applied.
struct RInstanceList {
    std::vector<CInstance*> list;
    ~RInstanceList() {
        for (CInstance* i : list) delete i;
    }
};

void ReadInstances(const RRun& run, CStream& s, RInstanceList& out) {
    const int32_t n = s.ReadInt();
    s.CheckCount(n, 4);
    for (int32_t k = 0; k < n; ++k) {
        out.list.push_back(new CInstance());
        ReadInstance(s, *out.list.back());
        out.list.back()->object = run.resources.ObjectList().Get(out.list.back()->objectIndex);
    }
}

struct RLoadedRoom {
    CRoom room;
    RInstanceList instances, deactivated;
};

std::unique_ptr<RLoadedRoom> ReadRoom(const RRun& run, CStream& s) {
    if (s.ReadInt() != kSaveVersion) throw EDamagedSave();
    auto out = std::make_unique<RLoadedRoom>();
    CRoom& r = out->room;
    r.caption = s.ReadString();
    r.width = s.ReadInt();
    r.height = s.ReadInt();
    r.speed = s.ReadInt();
    r.persistent = s.ReadBool();
    r.backgroundColor = s.ReadInt();
    r.drawBackgroundColor = s.ReadBool();
    r.creationCode = s.ReadString();
    if (s.ReadInt() != static_cast<int32_t>(r.backgrounds.size())) throw EDamagedSave();
    for (CBack& b : r.backgrounds) {
        b.visible = s.ReadBool();
        b.foreground = s.ReadBool();
        b.background = s.ReadInt();
        b.x = s.ReadReal();
        b.y = s.ReadReal();
        b.tileH = s.ReadBool();
        b.tileV = s.ReadBool();
        for (double* v : {&b.xscale, &b.yscale, &b.hspeed, &b.vspeed}) *v = s.ReadReal();
        b.blend = s.ReadInt();
        b.alpha = s.ReadReal();
    }
    r.viewsEnabled = s.ReadBool();
    if (s.ReadInt() != static_cast<int32_t>(r.views.size())) throw EDamagedSave();
    for (CView& v : r.views) {
        v.visible = s.ReadBool();
        const auto ints = v.StoredInts();
        for (size_t k = 0; k < 8; ++k) *ints[k] = s.ReadInt();
        v.angle = s.ReadReal();
        for (size_t k = 8; k < ints.size(); ++k) *ints[k] = s.ReadInt();
    }
    ReadInstances(run, s, out->instances);
    ReadInstances(run, s, out->deactivated);
    const int32_t tiles = s.ReadInt();
    s.CheckCount(tiles, 4);
    r.tiles.resize(static_cast<size_t>(tiles));
    for (RTile& t : r.tiles) {
        t.x = s.ReadReal();
        t.y = s.ReadReal();
        for (int32_t* v : {&t.background, &t.left, &t.top, &t.width, &t.height}) *v = s.ReadInt();
        t.depth = s.ReadReal();
        t.id = s.ReadInt();
        t.xscale = s.ReadReal();
        t.yscale = s.ReadReal();
        t.blend = s.ReadInt();
        t.alpha = s.ReadReal();
        t.visible = s.ReadBool();
    }
    return out;
}

bool SecureRefuses(const RRun& run, const std::string& fileName) {
    return run.files.secureMode && fileName.find_first_of("\\/") != std::string::npos;
}

void FnGameSave(RRun& g, CInstance*, CInstance*, int32_t, RValue&, RValue* args) {
    SaveGame(g, std::string(args[0].str.str()));
}
void FnGameLoad(RRun& g, CInstance*, CInstance*, int32_t, RValue&, RValue* args) {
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
    for (int32_t r = 0; r < static_cast<int32_t>(run.resources.rooms.size()); ++r) {
        const RRunRoom* kept = r < static_cast<int32_t>(run.world.runRooms.size()) ? run.world.runRooms[r].get() : nullptr;
        s.WriteBool(kept != nullptr);
        if (!kept) continue;
        // The current room's instances live in the game's lists while it is played.
        const bool current = r == run.world.room;
        WriteRoom(s, kept->room, current ? run.world.instances : kept->instances,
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
    {"game_save", Fn<FnGameSave>, 1},
    {"game_load", Fn<FnGameLoad>, 1},
};

}  // namespace

void RegisterSaveFunctions(RLanguage& language, RRun& run) {
    RegisterFunctions(language.functions, run, kFunctions);
}
