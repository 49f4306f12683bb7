// Data structures against Lua 5.4 tables: a map of a million string keys (filled, searched,
// then given a million more keys once searched), a priority queue of a million entries and
// the sort of a million reals, timed in the same run and
// printed as ratios (ours / Lua). The ds_ handlers are called directly, so the structures
// are measured rather than the interpreter; the Lua side runs the same work as Lua code
// on tables (a binary heap for the priority queue, table.sort for the list). Each case
// runs five times on fresh data; the least processor time counts. The results are checked.
#include <lua.hpp>

#include <algorithm>
#include <ctime>
#include <cstdio>
#include <functional>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "code/Code_Function.h"
#include "game/Game_State.h"
#include "library/Function_Data_Structures.h"

namespace {

constexpr int kCount = 1000000;

// The least processor time of five runs, each after its untimed setup: what the work
// costs, whatever else the machine is doing.
double BestMs(const std::function<void()>& setup, const std::function<void()>& run) {
    double best = 1e300;
    for (int i = 0; i < 5; ++i) {
        setup();
        const std::clock_t t0 = std::clock();
        run();
        best = std::min(best, 1000.0 * static_cast<double>(std::clock() - t0) / CLOCKS_PER_SEC);
    }
    return best;
}

// A ds_ handler with its argument block, called as compiled code would call it.
struct RCall {
    const RFunctionEntry& entry;
    RValue args[kMaxArguments];
    RValue result;
    RCall(RGame& g, const char* name) : entry(g.language.functions.Entry(g.language.functions.Find(name))) {}
    const RValue& operator()(int32_t argc) {
        result = RValue();
        entry.handler(entry.state, nullptr, nullptr, argc, result, args);
        return result;
    }
};

void Run(lua_State* L, const char* code, bool* failed) {
    if (luaL_dostring(L, code) != LUA_OK) {
        std::fprintf(stderr, "lua: %s\n", lua_tostring(L, -1));
        *failed = true;
    }
}

// A Lua array from a list of C values, stored as a global.
template <class F>
void LuaArray(lua_State* L, const char* name, int n, F push) {
    lua_createtable(L, n, 0);
    for (int i = 0; i < n; ++i) {
        push(i);
        lua_rawseti(L, -2, i + 1);
    }
    lua_setglobal(L, name);
}

void Row(const char* what, double ours, double lua) {
    std::printf("| %s | %.1f | %.1f | %.2f |\n", what, ours, lua, ours / lua);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    const std::string only = argc > 1 ? argv[1] : "";
    RGame game;
    bool failed = false;
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);

    // The same data for both sides: keys in a shuffled order, looked up in another.
    std::mt19937_64 rng(20261213);
    std::vector<int> order(kCount), lookOrder(kCount);
    std::iota(order.begin(), order.end(), 0);
    std::shuffle(order.begin(), order.end(), rng);
    std::iota(lookOrder.begin(), lookOrder.end(), 0);
    std::shuffle(lookOrder.begin(), lookOrder.end(), rng);
    // Both sides hold the keys in insertion order, each string made in that order, and
    // the lookups in their own order sharing those strings.
    std::vector<RValue> insertKeys(kCount), lookKeys(kCount);
    std::vector<int> placeOf(kCount);
    for (int i = 0; i < kCount; ++i) {
        insertKeys[i] = RValue::Str("key" + std::to_string(order[i]));
        placeOf[order[i]] = i;
    }
    for (int i = 0; i < kCount; ++i) lookKeys[i] = insertKeys[placeOf[lookOrder[i]]];
    std::vector<double> priorities(kCount), reals(kCount);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (double& p : priorities) p = unit(rng);
    for (double& r : reals) r = unit(rng);

    std::printf("| work | Kelvra (ms) | Lua 5.4 (ms) | ratio |\n|---|---:|---:|---:|\n");

    if (only.empty() || only == "map") {
        RCall create(game, "ds_map_create"), destroy(game, "ds_map_destroy"), add(game, "ds_map_add"),
            find(game, "ds_map_find_value");
        double id = -1;
        const double insert = BestMs(
            [&] {
                if (id >= 0) destroy.args[0] = id, destroy(1);
                id = create(0).real;
            },
            [&] {
                add.args[0] = id;
                for (int i = 0; i < kCount; ++i) {
                    add.args[1] = insertKeys[i];
                    add.args[2] = double(order[i]);
                    add(3);
                }
            });
        double sum = 0;
        const double lookup = BestMs([&] { sum = 0; },
                                     [&] {
                                         find.args[0] = id;
                                         for (int i = 0; i < kCount; ++i) {
                                             find.args[1] = lookKeys[i];
                                             sum += find(2).real;
                                         }
                                     });
        const double expected = double(kCount) * (kCount - 1) / 2;
        if (sum != expected) std::fprintf(stderr, "map: lookups summed to %.0f, not %.0f\n", sum, expected), failed = true;
        // A searched map carries its string index, which insertion keeps up: each run adds a
        // million more keys to an untimed copy of it.
        std::vector<RValue> moreKeys(kCount);
        for (int i = 0; i < kCount; ++i) moreKeys[i] = RValue::Str("key" + std::to_string(kCount + order[i]));
        RCall copy(game, "ds_map_copy"), size(game, "ds_map_size");
        const double work = create(0).real;
        const double insertMore = BestMs(
            [&] {
                copy.args[0] = work, copy.args[1] = id;
                copy(2);
            },
            [&] {
                add.args[0] = work;
                for (int i = 0; i < kCount; ++i) {
                    add.args[1] = moreKeys[i];
                    add.args[2] = double(i);
                    add(3);
                }
            });
        size.args[0] = work;
        if (size(1).real != 2.0 * kCount) std::fprintf(stderr, "map: %.0f keys after adding more\n", size(1).real), failed = true;
        destroy.args[0] = work;
        destroy(1);

        LuaArray(L, "KEYS", kCount, [&](int i) { lua_pushlstring(L, insertKeys[i].str.data(), insertKeys[i].str.size()); });
        LuaArray(L, "LOOK", kCount, [&](int i) { lua_pushlstring(L, lookKeys[i].str.data(), lookKeys[i].str.size()); });
        Run(L, "local keys = KEYS local v = {} for i = 1, #keys do v[i] = tonumber(string.sub(keys[i], 4)) end VALS = v",
            &failed);
        const double luaInsert = BestMs([&] { Run(L, "MAP = nil collectgarbage()", &failed); },
                                        [&] {
                                            Run(L, "local keys, vals, t = KEYS, VALS, {} "
                                                   "for i = 1, #keys do t[keys[i]] = vals[i] end MAP = t",
                                                &failed);
                                        });
        const double luaLookup = BestMs([] {}, [&] {
            Run(L, "local look, t, s = LOOK, MAP, 0 for i = 1, #look do s = s + t[look[i]] end LOOKSUM = s", &failed);
        });
        LuaArray(L, "MORE", kCount, [&](int i) { lua_pushlstring(L, moreKeys[i].str.data(), moreKeys[i].str.size()); });
        const double luaInsertMore = BestMs(
            [&] {
                Run(L, "WORK = nil collectgarbage() local t = {} for k, v in pairs(MAP) do t[k] = v end WORK = t", &failed);
            },
            [&] { Run(L, "local more, t = MORE, WORK for i = 1, #more do t[more[i]] = i end", &failed); });
        Row("map: insert 1,000,000 string keys", insert, luaInsert);
        Row("map: look up 1,000,000 string keys", lookup, luaLookup);
        Row("map: insert 1,000,000 more string keys once searched", insertMore, luaInsertMore);
        destroy.args[0] = id;
        destroy(1);
        Run(L, "MAP, KEYS, LOOK, VALS, MORE, WORK = nil collectgarbage()", &failed);
    }

    if (only.empty() || only == "priority") {
        RCall create(game, "ds_priority_create"), destroy(game, "ds_priority_destroy"), add(game, "ds_priority_add"),
            deleteMin(game, "ds_priority_delete_min");
        double id = -1;
        const double adding = BestMs(
            [&] {
                if (id >= 0) destroy.args[0] = id, destroy(1);
                id = create(0).real;
            },
            [&] {
                add.args[0] = id;
                for (int i = 0; i < kCount; ++i) {
                    add.args[1] = priorities[i];  // the value is the priority, to check the order cheaply
                    add.args[2] = priorities[i];
                    add(3);
                }
            });
        // Deleting empties the queue, so each run refills an untimed copy first.
        RCall copy(game, "ds_priority_copy");
        const double full = id;
        double work = create(0).real;
        bool ordered = true;
        const double deleting = BestMs(
            [&] {
                copy.args[0] = work, copy.args[1] = full;
                copy(2);
            },
            [&] {
                deleteMin.args[0] = work;
                double last = -1;
                for (int i = 0; i < kCount; ++i) {
                    const double p = deleteMin(1).real;
                    if (p < last - 1e-8) ordered = false;  // equal within the precision keep their order
                    last = p;
                }
            });
        if (!ordered) std::fprintf(stderr, "priority: delete_min out of order\n"), failed = true;

        LuaArray(L, "PRIOS", kCount, [&](int i) { lua_pushnumber(L, priorities[i]); });
        const char* luaAdd =
            "local prios = PRIOS local hp, hv, size = {}, {}, 0 "
            "for i = 1, #prios do "
            "  local p = prios[i] size = size + 1 local j = size "
            "  while j > 1 do local parent = j // 2 if hp[parent] <= p then break end "
            "    hp[j] = hp[parent] hv[j] = hv[parent] j = parent end "
            "  hp[j] = p hv[j] = p "
            "end HP, HV, HN = hp, hv, size";
        const char* luaDelete =
            "local hp, hv, size, last, ok = HP, HV, HN, -1, true "
            "while size > 0 do "
            "  local top = hp[1] if top < last then ok = false end last = top "
            "  local p, v = hp[size], hv[size] hp[size] = nil hv[size] = nil size = size - 1 "
            "  if size > 0 then local j = 1 "
            "    while true do local c = 2 * j if c > size then break end "
            "      if c < size and hp[c + 1] < hp[c] then c = c + 1 end "
            "      if hp[c] >= p then break end hp[j] = hp[c] hv[j] = hv[c] j = c end "
            "    hp[j] = p hv[j] = v end "
            "end assert(ok)";
        const double luaAdding = BestMs([&] { Run(L, "HP, HV = nil collectgarbage()", &failed); },
                                        [&] { Run(L, luaAdd, &failed); });
        const double luaDeleting = BestMs([&] { Run(L, luaAdd, &failed); }, [&] { Run(L, luaDelete, &failed); });
        Row("priority: add 1,000,000 entries", adding, luaAdding);
        Row("priority: delete_min 1,000,000 entries", deleting, luaDeleting);
        destroy.args[0] = full, destroy(1);
        destroy.args[0] = work, destroy(1);
        Run(L, "HP, HV, PRIOS = nil collectgarbage()", &failed);
    }

    if (only.empty() || only == "sort") {
        RCall create(game, "ds_list_create"), add(game, "ds_list_add"), copy(game, "ds_list_copy"),
            sort(game, "ds_list_sort"), value(game, "ds_list_find_value");
        const double master = create(0).real, work = create(0).real;
        add.args[0] = master;
        for (double r : reals) add.args[1] = r, add(2);
        const double sorting = BestMs(
            [&] {
                copy.args[0] = work, copy.args[1] = master;
                copy(2);
            },
            [&] {
                sort.args[0] = work, sort.args[1] = 1.0;
                sort(2);
            });
        value.args[0] = work;
        for (int i = 1; i < kCount; i += 997) {
            value.args[1] = double(i - 1);
            const double a = value(2).real;
            value.args[1] = double(i);
            if (value(2).real < a - 1e-8) std::fprintf(stderr, "sort: out of order at %d\n", i), failed = true;
        }
        LuaArray(L, "REALS", kCount, [&](int i) { lua_pushnumber(L, reals[i]); });
        const double luaSorting = BestMs(
            [&] { Run(L, "local src, t = REALS, {} for i = 1, #src do t[i] = src[i] end SORTME = t", &failed); },
            [&] { Run(L, "table.sort(SORTME)", &failed); });
        Row("list: sort 1,000,000 reals", sorting, luaSorting);
        RCall destroy(game, "ds_list_destroy");  // their slots free again for the next case
        destroy.args[0] = master, destroy(1);
        destroy.args[0] = work, destroy(1);
    }

    if (only.empty() || only == "create") {
        // Each new list takes the lowest empty slot; with every slot in use that is the end.
        constexpr int kLists = 400000;
        RCall create(game, "ds_list_create"), destroy(game, "ds_list_destroy");
        bool made = false;
        const double creating = BestMs(
            [&] {
                for (int i = 0; made && i < kLists; ++i) destroy.args[0] = double(i), destroy(1);
                made = true;
            },
            [&] {
                for (int i = 0; i < kLists; ++i)
                    if (create(0).real != i) std::fprintf(stderr, "create: list %d in another slot\n", i), failed = true, i = kLists;
            });
        const double luaCreating = BestMs([&] { Run(L, "LISTS = nil collectgarbage()", &failed); },
                                          [&] { Run(L, "local t = {} for i = 1, 400000 do t[i] = {} end LISTS = t", &failed); });
        Row("create 400,000 lists", creating, luaCreating);
    }

    lua_close(L);
    return failed ? 1 : 0;
}
