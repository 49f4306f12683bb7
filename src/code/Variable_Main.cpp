#include "code/Variable_Main.h"

#include "code/Variable_BuiltIn.h"
#include "data/Support_Stream.h"
#include "run/Run_Global.h"

int32_t VariableId(RGame& game, std::string_view name) {
    int32_t builtin = FindVariable(name);
    if (builtin >= 0) return builtin;
    std::string key(name);
    auto it = game.language.variableIds.find(key);
    if (it != game.language.variableIds.end()) return it->second;
    const int32_t id = kFirstUserVariable + static_cast<int32_t>(game.language.variableNames.size());
    game.language.variableNames.push_back(key);
    game.language.variableIds.emplace(std::move(key), id);
    return id;
}

std::string VariableName(const RGame& game, int32_t id) {
    if (id < kFirstUserVariable) {
        if (id < 0 || id >= BuiltinVariableCount()) return "<unknown built-in variable>";
        return VariableEntry(id).name;
    }
    const int32_t i = id - kFirstUserVariable;
    if (i >= static_cast<int32_t>(game.language.variableNames.size())) return "<unknown variable>";
    return game.language.variableNames[i];
}

void StartGlobals(RGame& game) {
    game.language.globals.Clear();
    game.language.globalFlags.assign(10000, false);
}

void DeclareGlobal(RGame& game, int32_t id) {
    if (id < kFirstUserVariable) return;
    const size_t i = static_cast<size_t>(id - kFirstUserVariable);
    if (i >= game.language.globalFlags.size()) game.language.globalFlags.resize(i + 1000, false);
    game.language.globalFlags[i] = true;
    game.language.globals.Declare(id);
}

bool IsGlobal(const RGame& game, int32_t id) {
    if (id < kFirstUserVariable) return false;
    const size_t i = static_cast<size_t>(id - kFirstUserVariable);
    return i < game.language.globalFlags.size() && game.language.globalFlags[i];
}

void SaveGlobals(const RGame& game, CStream& s) {
    s.WriteInt(700);
    game.language.globals.Save(s);
    s.WriteInt(static_cast<int32_t>(game.language.globalFlags.size()));
    for (bool f : game.language.globalFlags) s.WriteBool(f);
}

void LoadGlobals(RGame& game, CStream& s) {
    if (s.ReadInt() != 700) return;
    game.language.globals.Load(s);
    int32_t n = s.ReadInt();
    s.CheckCount(n, 4);
    game.language.globalFlags.assign(static_cast<size_t>(n), false);
    for (int32_t i = 0; i < n; ++i) game.language.globalFlags[i] = s.ReadBool();
}

CInstance* FindInstance(RGame& game, int32_t id) {
    auto& list = game.world.instances;
    const int32_t n = static_cast<int32_t>(list.size());
    CInstance* found = nullptr;
    // An instance changed into another object leaves a marked one with the same id behind:
    // the live one is the one to find.
    if (game.language.found1 < n && list[game.language.found1]->id == id && !list[game.language.found1]->marked) {
        found = list[game.language.found1];
    } else if (game.language.found2 < n && list[game.language.found2]->id == id && !list[game.language.found2]->marked) {
        found = list[game.language.found2];
    } else {
        game.language.found2 = game.language.found1;
        for (int32_t i = n - 1; i >= 0; --i)
            if (list[i]->id == id && !list[i]->marked) {
                game.language.found1 = i;
                found = list[i];
                break;
            }
    }
    return found && !found->marked ? found : nullptr;
}

CInstance* FirstOfObject(RGame& game, int32_t object) {
    if (object < 0 || object >= static_cast<int32_t>(game.world.instancesByObject.size())) return nullptr;
    for (CInstance* inst : game.world.instancesByObject[object])
        if (!inst->marked) return inst;
    return nullptr;
}

bool ReadOfInstance(RGame& game, CInstance* inst, int32_t id, int32_t flatIndex, RValue& out) {
    if (id >= kFirstUserVariable) return inst->variables.Get(id, flatIndex, out, game.resources.settings.uninitialisedAsZero);
    if (id < 0 || id >= BuiltinVariableCount()) return false;
    out.SetReal(0);
    return VariableEntry(id).getter(game, inst, flatIndex, out);
}

bool WriteOfInstance(RGame& game, CInstance* inst, int32_t id, int32_t flatIndex, const RValue& v) {
    if (id >= kFirstUserVariable) {
        inst->variables.Set(id, flatIndex, v);
        return true;
    }
    if (id < 0 || id >= BuiltinVariableCount()) return false;
    const RVariableEntry& e = VariableEntry(id);
    if (!e.writable || !e.setter) return false;
    return e.setter(game, inst, flatIndex, v);
}

bool ReadVariable(RGame& game, RContext& ctx, int32_t designator, int32_t id, int32_t flatIndex, RValue& out) {
    const bool zero = game.resources.settings.uninitialisedAsZero;
    switch (designator) {
        case kLocal: return ctx.locals.Get(id, flatIndex, out, zero);
        case kNoPrefix:
            if (IsGlobal(game, id)) return game.language.globals.Get(id, flatIndex, out, zero);
            return ReadOfInstance(game, ctx.self, id, flatIndex, out);
        case kGlobal: return game.language.globals.Get(id, flatIndex, out, zero);
        case kNoone: return false;
        case kAll:
            for (CInstance* inst : game.world.instances)
                if (!inst->marked) return ReadOfInstance(game, inst, id, flatIndex, out);
            return false;
        case kOther: return ReadOfInstance(game, ctx.other, id, flatIndex, out);
        case kSelf: return ReadOfInstance(game, ctx.self, id, flatIndex, out);
        default: break;
    }
    if (designator < 0) return false;
    CInstance* inst = designator < kFirstUserVariable ? FirstOfObject(game, designator) : FindInstance(game, designator);
    return inst && ReadOfInstance(game, inst, id, flatIndex, out);
}

bool WriteVariable(RGame& game, RContext& ctx, int32_t designator, int32_t id, int32_t flatIndex, const RValue& v) {
    switch (designator) {
        case kLocal: ctx.locals.Set(id, flatIndex, v); return true;
        case kNoPrefix:
            if (IsGlobal(game, id)) {
                game.language.globals.Set(id, flatIndex, v);
                return true;
            }
            return WriteOfInstance(game, ctx.self, id, flatIndex, v);
        case kGlobal: game.language.globals.Set(id, flatIndex, v); return true;
        case kNoone: return false;
        case kOther: return WriteOfInstance(game, ctx.other, id, flatIndex, v);
        case kSelf: return WriteOfInstance(game, ctx.self, id, flatIndex, v);
        default: break;
    }
    if (designator < 0 && designator != kAll) return false;
    if (designator >= kFirstUserVariable) {
        CInstance* inst = FindInstance(game, designator);
        return !inst || WriteOfInstance(game, inst, id, flatIndex, v);
    }
    // All instances, or those of an object and its descendants, in list order. The list
    // may change while a setter runs, so walk it by position.
    static const std::vector<CInstance*> kNone;
    const std::vector<CInstance*>& list =
        designator == kAll ? game.world.instances
                           : designator < static_cast<int32_t>(game.world.instancesByObject.size()) ? game.world.instancesByObject[designator] : kNone;
    bool ok = true;
    for (size_t i = 0; i < list.size(); ++i)
        if (!list[i]->marked) ok = WriteOfInstance(game, list[i], id, flatIndex, v);
    return ok;
}
