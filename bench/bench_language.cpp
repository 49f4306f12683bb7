// The language against Lua 5.4: the same programs, timed in the same run in alternating
// rounds (ours first in odd rounds, Lua first in even ones), in processor time. The table
// gives the median of each side and the median and range of the round-by-round ratios.
#include <lua.hpp>

#include <algorithm>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "code/Code_Exec.h"
#include "code/Code_Function.h"
#include "code/Code_Main.h"
#include "code/Variable_Main.h"
#include "game/Game_State.h"
#include "platform/Platform_System.h"

namespace {

// One benchmark program: a label for the table, the source for this language, and the same
// computation in Lua. Both sources must return the same number, because main compares them after
// every round.
struct RProgram {
    const char* name;
    const char* ours;
    const char* lua;
};

// Each program is sized so that Lua spends at least half a second on it, so start-up and
// timer noise do not decide the ratio. The Lua side is what a careful Lua programmer
// writes: locals declared `local`, strings built with table.concat. Array indices stop at
// 32000, so the one-dimensional case fills and sums 32,000 elements 2,048 times.
const RProgram kPrograms[] = {
    {"numeric loop, 80M iterations",
     "var i, s; s = 0; for (i = 0; i < 80000000; i += 1) { s = (s + i * 3) mod 1000; } return s;",
     "local s = 0 for i = 0, 79999999 do s = (s + i * 3) % 1000 end return s"},
    {"recursive fib(36) through a script", "return fib(36);",
     "local function fib(n) if n < 2 then return n end return fib(n - 1) + fib(n - 2) end return fib(36)"},
    {"1-D array, 2,048 x 32,000 elements filled and summed",
     "var a, k, i, s; s = 0; for (k = 0; k < 2048; k += 1) { for (i = 0; i < 32000; i += 1) a[i] = i; "
     "for (i = 0; i < 32000; i += 1) s += a[i]; } return s;",
     "local s = 0 local a = {} for k = 1, 2048 do for i = 0, 31999 do a[i] = i end "
     "for i = 0, 31999 do s = s + a[i] end end return s"},
    {"2-D array, 1000 x 1000 filled and summed 48 times",
     "var a, k, i, j, s; s = 0; for (k = 0; k < 48; k += 1) { for (i = 0; i < 1000; i += 1) for (j = 0; j < 1000; j += 1) "
     "a[i, j] = i + j; for (i = 0; i < 1000; i += 1) for (j = 0; j < 1000; j += 1) s += a[i, j]; } return s;",
     "local a = {} for i = 0, 999 do a[i] = {} end local s = 0 for k = 1, 48 do "
     "for i = 0, 999 do local r = a[i] for j = 0, 999 do r[j] = i + j end end "
     "for i = 0, 999 do local r = a[i] for j = 0, 999 do s = s + r[j] end end end return s"},
    {"string of 1,000,000 characters built and scanned, 6 times",
     "var k, s, i, n; n = 0; for (k = 0; k < 6; k += 1) { s = \"\"; for (i = 0; i < 1000000; i += 1) s += chr(65 + i mod 26); "
     "for (i = 1; i <= 1000000; i += 1) if (string_char_at(s, i) == \"A\") n += 1; } return n;",
     "local char, byte = string.char, string.byte local n = 0 for k = 1, 6 do local t = {} "
     "for i = 0, 999999 do t[#t + 1] = char(65 + i % 26) end local s = table.concat(t) "
     "for i = 1, 1000000 do if byte(s, i) == 65 then n = n + 1 end end end return n"},
    {"30,000,000 calls of abs", "var i, s; s = 0; for (i = 0; i < 30000000; i += 1) s += abs(-i); return s;",
     "local abs = math.abs local s = 0 for i = 0, 29999999 do s = s + abs(-i) end return s"},
    {"30,000,000 calls of a script", "var i, s; s = 0; for (i = 0; i < 30000000; i += 1) s = inc(s); return s;",
     "local function inc(x) return x + 1 end local s = 0 for i = 1, 30000000 do s = inc(s) end return s"},
    {"25,000,000 calls of a script with two locals",
     "var i, s; s = 0; for (i = 0; i < 25000000; i += 1) s = step(s); return s;",
     "local function step(x) local a = x + 1 local b = a * 2 return b - a end "
     "local s = 0 for i = 1, 25000000 do s = step(s) end return s"},
    {"with over 1,000 instances, 20,000 times", "repeat (20000) with (all) v += 1; return 0;",
     "local objs = {} for i = 1, 1000 do objs[i] = {v = 0} end "
     "for k = 1, 20000 do for _, o in ipairs(objs) do o.v = o.v + 1 end end return 0"},
};

// Processor time of one run, in milliseconds: what the program costs, whatever else the
// machine is doing.
double CpuMs(const std::function<void()>& run) {
    // std::clock counts processor time used by this process, not wall time. Dividing the tick
    // difference by CLOCKS_PER_SEC and scaling by 1000 gives milliseconds.
    const std::clock_t t0 = std::clock();
    run();
    return 1000.0 * static_cast<double>(std::clock() - t0) / CLOCKS_PER_SEC;
}

// The vector is taken by value, so sorting it does not reorder the caller's data. An even count
// averages the two middle values: {3, 1, 4, 2} sorts to 1, 2, 3, 4 and gives (2 + 3) / 2 = 2.5. In
// main it is only reached after at least one round has finished without failure.
double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// The name and the script are appended at matching positions, so a script's index is the same in
// both lists. The text is compiled later, in main.
void AddScript(RGame& game, const char* name, const char* text) {
    game.resources.resourceNames[kScripts].push_back(name);
    game.resources.scripts.emplace_back();
    game.resources.scripts.back().text = text;
}

}  // namespace

int main(int argc, char** argv) {
    // kelvra-bench-language [FILTER [ROUNDS]]: programs whose name contains FILTER.
    const std::string only = argc > 1 ? argv[1] : "";
    // A round count that is missing gives 5. One that is zero, negative or not a number is raised
    // to 1.
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    Platform::KeepFreedMemory();  // as kelvra-run does
    RGame game;
    StartGlobals(game.language);
    AddScript(game, "fib", "if (argument0 < 2) return argument0; return fib(argument0 - 1) + fib(argument0 - 2);");
    AddScript(game, "inc", "return argument0 + 1;");
    AddScript(game, "step", "var a, b; a = argument0 + 1; b = a * 2; return b - a;");
    // Every script is compiled before any program runs. A compile error prints the recorded
    // message and ends the run with status 1.
    for (CScript& s : game.resources.scripts) {
        s.code = std::make_unique<CCode>(s.text, false);
        if (!s.code->Compile(game.language)) {
            std::fprintf(stderr, "%s\n", game.language.recordedMessage.c_str());
            return 1;
        }
    }
    // The world lists hold raw pointers to these 1,000 instances, while `owned` keeps them alive
    // for the whole of main. Each instance starts with v = 0, which the with (all) program
    // increments.
    std::vector<std::unique_ptr<CInstance>> owned;
    game.world.instancesByObject.resize(1);
    for (int i = 0; i < 1000; ++i) {
        owned.push_back(std::make_unique<CInstance>(100001 + i, 0));
        owned.back()->variables.Set(VariableId(game.language, "v"), 0, RValue(0.0));
        game.world.instances.push_back(owned.back().get());
        game.world.instancesByObject[0].push_back(owned.back().get());
    }
    // The instance that runs the programs is never added to the world lists. Its id, 100000, is
    // distinct from the ids 100001 to 101000 given above.
    CInstance self(100000, 0);

    std::printf("%d rounds, processor time\n\n", rounds);
    std::printf("| program | Kelvra (ms) | Lua 5.4 (ms) | ratio, median | ratio, range |\n|---|---:|---:|---:|---:|\n");
    bool failed = false;
    for (const RProgram& p : kPrograms) {
        // An empty filter runs every program. Otherwise a program runs only if its name contains
        // the filter as a substring.
        if (!only.empty() && std::string(p.name).find(only) == std::string::npos) continue;
        CCode code(p.ours, false);
        if (!code.Compile(game.language)) {
            std::fprintf(stderr, "%s: %s\n", p.name, game.language.recordedMessage.c_str());
            return 1;
        }
        // Each program gets a fresh Lua state, closed after its rounds, so the heap left by one
        // program cannot affect the next.
        lua_State* L = luaL_newstate();
        luaL_openlibs(L);
        // Both sides must compute the same number: a fast wrong answer is no result.
        double oursValue = 0, luaValue = 0;
        auto runOurs = [&] {
            return CpuMs([&] {
                RValue result;
                if (!Execute(game.language, &self, &self, code, result)) {
                    std::fprintf(stderr, "%s: %s\n", p.name, game.language.recordedMessage.c_str());
                    failed = true;
                }
                // A result that is not a real is recorded as -1, so it fails the comparison below
                // unless Lua also returned -1.
                oursValue = result.IsReal() ? result.real : -1;
            });
        };
        auto runLua = [&] {
            return CpuMs([&] {
                if (luaL_dostring(L, p.lua) != LUA_OK) {
                    std::fprintf(stderr, "%s: %s\n", p.name, lua_tostring(L, -1));
                    failed = true;
                }
                // The value is read from the top of the stack before the stack is cleared. The
                // full garbage collection runs inside the timed region, so Lua's collection cost
                // counts against it.
                luaValue = lua_gettop(L) > 0 ? lua_tonumber(L, -1) : 0;
                lua_settop(L, 0);
                lua_gc(L, LUA_GCCOLLECT, 0);
            });
        };
        std::vector<double> ours, lua, ratios;
        for (int r = 0; r < rounds && !failed; ++r) {
            double o, l;
            // Round 0 runs this language first and round 1 runs Lua first, alternating from then
            // on. This spreads any advantage of running first or second over both sides.
            if (r % 2 == 0) o = runOurs(), l = runLua();
            else l = runLua(), o = runOurs();
            ours.push_back(o);
            lua.push_back(l);
            // A ratio above 1 means this language was slower: 600 ms here against 400 ms in Lua
            // gives 1.5.
            ratios.push_back(o / l);
            // The results are compared after every round, and a mismatch stops the rounds that
            // remain.
            if (oursValue != luaValue) {
                std::fprintf(stderr, "%s: %.17g here, %.17g in Lua\n", p.name, oursValue, luaValue);
                failed = true;
            }
        }
        lua_close(L);
        // The Lua state is closed before breaking out. Any later programs are skipped, and main
        // returns 1.
        if (failed) break;
        std::printf("| %s | %.0f | %.0f | %.2f | %.2f to %.2f |\n", p.name, Median(ours), Median(lua), Median(ratios),
                    *std::min_element(ratios.begin(), ratios.end()), *std::max_element(ratios.begin(), ratios.end()));
        // Flushing makes each row appear as soon as its program finishes, even when output goes to
        // a file or pipe.
        std::fflush(stdout);
    }
    return failed ? 1 : 0;
}
