/*
 * Maps variable names to ids and back, keeps the globals with their declared flags, and routes
 * each read and write by designator. ReadVariable and WriteVariable pick the store (locals,
 * globals, or instances found through FindInstance and FirstOfObject). ReadOfInstance and
 * WriteOfInstance then split user ids, kept in the instance's own list, from built-in ids, served
 * by the getter and setter table.
 */
#include "code/Variable_Main.h"

#include "code/Code_State.h"
#include "code/Instance_Class.h"
#include "code/Variable_BuiltIn.h"
#include "data/Support_Stream.h"

// Built-in names are tried first, so a user name equal to a built-in one never gets an id of its
// own. New names get dense ids in order of first use: with two names known, the third gets
// kFirstUserVariable + 2, which VariableName turns back into position 2.
int32_t VariableId(RLanguage& language, std::string_view name) {
    int32_t builtin = language.variables.Find(name);
    if (builtin >= 0) return builtin;
    std::string key(name);
    auto it = language.variableIds.find(key);
    if (it != language.variableIds.end()) return it->second;
    const int32_t id = kFirstUserVariable + static_cast<int32_t>(language.variableNames.size());
    language.variableNames.push_back(key);
    language.variableIds.emplace(std::move(key), id);
    return id;
}

std::string VariableName(const RLanguage& language, int32_t id) {
    // Ids below kFirstUserVariable are positions in the built-in table; an id past either table
    // gives a placeholder text rather than failing.
    if (id < kFirstUserVariable) {
        if (id < 0 || id >= language.variables.Count()) return "<unknown built-in variable>";
        return std::string(language.variables.Entry(id).name);
    }
    const int32_t i = id - kFirstUserVariable;
    if (i >= static_cast<int32_t>(language.variableNames.size())) return "<unknown variable>";
    return language.variableNames[i];
}

void StartGlobals(RLanguage& language) {
    language.globals.Clear();
    language.globalFlags.assign(10000, false);
}

void DeclareGlobal(RLanguage& language, int32_t id) {
    // Built-in ids are never made global. The flags grow with 1000 spare entries: id
    // kFirstUserVariable + 10000 against 10000 flags resizes them to 11000.
    if (id < kFirstUserVariable) return;
    const size_t i = static_cast<size_t>(id - kFirstUserVariable);
    if (i >= language.globalFlags.size()) language.globalFlags.resize(i + 1000, false);
    language.globalFlags[i] = true;
    language.globals.Declare(id);
}

void SaveGlobals(const RLanguage& language, CStream& s) {
    // LoadGlobals expects this marker first, then the list, the flag count and the flags in this
    // order.
    s.WriteInt(700);
    language.globals.Save(s);
    s.WriteInt(static_cast<int32_t>(language.globalFlags.size()));
    for (bool f : language.globalFlags) s.WriteBool(f);
}

void LoadGlobals(RLanguage& language, CStream& s) {
    // Any other first number leaves the current globals and flags as they were.
    if (s.ReadInt() != 700) return;
    language.globals.Load(s);
    int32_t n = s.ReadInt();
    s.CheckCount(n, 4);
    language.globalFlags.assign(static_cast<size_t>(n), false);
    for (int32_t i = 0; i < n; ++i) language.globalFlags[i] = s.ReadBool();
}

CInstance* FindInstance(RLanguage& language, int32_t id) {
    auto& list = (*language.instances);
    const int32_t n = static_cast<int32_t>(list.size());
    CInstance* found = nullptr;
    // An instance changed into another object leaves a marked one with the same id behind:
    // the live one is the one to find.
    if (language.found1 < n && list[language.found1]->id == id && !list[language.found1]->marked) {
        found = list[language.found1];
    } else if (language.found2 < n && list[language.found2]->id == id && !list[language.found2]->marked) {
        found = list[language.found2];
    } else {
        // On a miss the old first cached position moves to the second. The scan runs from the end,
        // so the last unmarked entry with the id is taken and its position cached.
        language.found2 = language.found1;
        for (int32_t i = n - 1; i >= 0; --i)
            if (list[i]->id == id && !list[i]->marked) {
                language.found1 = i;
                found = list[i];
                break;
            }
    }
    return found && !found->marked ? found : nullptr;
}

CInstance* FirstOfObject(RLanguage& language, int32_t object) {
    if (object < 0 || object >= static_cast<int32_t>((*language.instancesByObject).size())) return nullptr;
    for (CInstance* inst : (*language.instancesByObject)[object])
        if (!inst->marked) return inst;
    return nullptr;
}

bool ReadOfInstance(RLanguage& language, CInstance* inst, int32_t id, int32_t flatIndex, RValue& out) {
    // User ids read the instance's own list under the uninitialised-as-zero setting. Built-in ids
    // go to the getter table with `out` preset to the real 0, so a getter that stores nothing
    // yields 0.
    if (id >= kFirstUserVariable) return inst->variables.Get(id, flatIndex, out, language.uninitialisedAsZero);
    if (id < 0 || id >= language.variables.Count()) return false;
    out.SetReal(0);
    return language.variables.Get(id, inst, flatIndex, out);
}

bool WriteOfInstance(RLanguage& language, CInstance* inst, int32_t id, int32_t flatIndex, const RValue& v) {
    // Writes to user ids always report success, even when a negative flat index stores nothing. A
    // built-in id needs a writable entry with a setter, whose result is returned.
    if (id >= kFirstUserVariable) {
        inst->variables.Set(id, flatIndex, v);
        return true;
    }
    if (id < 0 || id >= language.variables.Count()) return false;
    const RVariableEntry& e = language.variables.Entry(id);
    if (!e.writable || !e.setter) return false;
    return e.setter(e.state, inst, flatIndex, v);
}

bool ReadVariable(RLanguage& language, RContext& ctx, int32_t designator, int32_t id, int32_t flatIndex, RValue& out) {
    const bool zero = language.uninitialisedAsZero;
    switch (designator) {
        case kLocal: return ctx.locals.Get(id, flatIndex, out, zero);
        case kNoPrefix:
            if (IsGlobal(language, id)) return language.globals.Get(id, flatIndex, out, zero);
            return ReadOfInstance(language, ctx.self, id, flatIndex, out);
        case kGlobal: return language.globals.Get(id, flatIndex, out, zero);
        case kNoone: return false;
        // Reads from the first unmarked instance of the whole list only.
        case kAll:
            for (CInstance* inst : (*language.instances))
                if (!inst->marked) return ReadOfInstance(language, inst, id, flatIndex, out);
            return false;
        case kOther: return ReadOfInstance(language, ctx.other, id, flatIndex, out);
        case kSelf: return ReadOfInstance(language, ctx.self, id, flatIndex, out);
        default: break;
    }
    if (designator < 0) return false;
    // A non-negative designator below kFirstUserVariable names an object, read through its first
    // unmarked instance; larger ones are instance ids. A missing instance makes the read fail.
    CInstance* inst = designator < kFirstUserVariable ? FirstOfObject(language, designator) : FindInstance(language, designator);
    return inst && ReadOfInstance(language, inst, id, flatIndex, out);
}

bool WriteVariable(RLanguage& language, RContext& ctx, int32_t designator, int32_t id, int32_t flatIndex, const RValue& v) {
    switch (designator) {
        case kLocal: ctx.locals.Set(id, flatIndex, v); return true;
        case kNoPrefix:
            if (IsGlobal(language, id)) {
                language.globals.Set(id, flatIndex, v);
                return true;
            }
            return WriteOfInstance(language, ctx.self, id, flatIndex, v);
        case kGlobal: language.globals.Set(id, flatIndex, v); return true;
        case kNoone: return false;
        case kOther: return WriteOfInstance(language, ctx.other, id, flatIndex, v);
        case kSelf: return WriteOfInstance(language, ctx.self, id, flatIndex, v);
        default: break;
    }
    // kAll is negative but, unlike the other unmatched negatives, goes on to the loop below.
    if (designator < 0 && designator != kAll) return false;
    if (designator >= kFirstUserVariable) {
        CInstance* inst = FindInstance(language, designator);
        // An instance id with no live instance counts as a successful write.
        return !inst || WriteOfInstance(language, inst, id, flatIndex, v);
    }
    // All instances, or those of an object and its descendants, in list order. The list
    // may change while a setter runs, so walk it by position.
    static const std::vector<CInstance*> kNone;
    const std::vector<CInstance*>& list =
        designator == kAll ? (*language.instances)
                           : designator < static_cast<int32_t>((*language.instancesByObject).size()) ? (*language.instancesByObject)[designator] : kNone;
    // The result is that of the last write only. Writes that succeed, fail and succeed return
    // true, and an empty list (including an object outside the table) returns true.
    bool ok = true;
    for (size_t i = 0; i < list.size(); ++i)
        if (!list[i]->marked) ok = WriteOfInstance(language, list[i], id, flatIndex, v);
    return ok;
}
