// The language against Lua 5.4: the same programs, timed in the same run, printed as
// ratios (ours / Lua). Each program runs three times; the fastest run counts.
#include <lua.hpp>

#include <chrono>
#include <cstdio>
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

struct RProgram {
    const char* name;
    const char* ours;
    const char* lua;
};

// Array indices stop at 32000, so the one-dimensional case fills and sums 32,000 elements
// 32 times: a million element writes and reads as well.
const RProgram kPrograms[] = {
    {"numeric loop, 10M iterations",
     "var i, s; s = 0; for (i = 0; i < 10000000; i += 1) { s = (s + i * 3) mod 1000; } return s;",
     "local s = 0 for i = 0, 9999999 do s = (s + i * 3) % 1000 end return s"},
    {"recursive fib(27) through a script", "return fib(27);",
     "local function fib(n) if n < 2 then return n end return fib(n - 1) + fib(n - 2) end return fib(27)"},
    {"1-D array, 32 x 32,000 elements filled and summed",
     "var a, k, i, s; s = 0; for (k = 0; k < 32; k += 1) { for (i = 0; i < 32000; i += 1) a[i] = i; "
     "for (i = 0; i < 32000; i += 1) s += a[i]; } return s;",
     "local s = 0 for k = 1, 32 do local a = {} for i = 0, 31999 do a[i] = i end "
     "for i = 0, 31999 do s = s + a[i] end end return s"},
    {"2-D array, 1000 x 1000 filled and summed",
     "var a, i, j, s; s = 0; for (i = 0; i < 1000; i += 1) for (j = 0; j < 1000; j += 1) a[i, j] = i + j; "
     "for (i = 0; i < 1000; i += 1) for (j = 0; j < 1000; j += 1) s += a[i, j]; return s;",
     "local a = {} for i = 0, 999 do local r = {} a[i] = r for j = 0, 999 do r[j] = i + j end end "
     "local s = 0 for i = 0, 999 do local r = a[i] for j = 0, 999 do s = s + r[j] end end return s"},
    {"string of 100,000 characters built and scanned",
     "var s, i, n; s = \"\"; for (i = 0; i < 100000; i += 1) s += \"x\"; n = 0; "
     "for (i = 1; i <= 100000; i += 1) if (string_char_at(s, i) == \"x\") n += 1; return n;",
     "local s = \"\" for i = 1, 100000 do s = s .. \"x\" end local n = 0 "
     "for i = 1, 100000 do if string.sub(s, i, i) == \"x\" then n = n + 1 end end return n"},
    {"1,000,000 calls of abs", "var i, s; s = 0; for (i = 0; i < 1000000; i += 1) s += abs(-i); return s;",
     "local abs = math.abs local s = 0 for i = 0, 999999 do s = s + abs(-i) end return s"},
    {"1,000,000 calls of a script", "var i, s; s = 0; for (i = 0; i < 1000000; i += 1) s = inc(s); return s;",
     "local function inc(x) return x + 1 end local s = 0 for i = 1, 1000000 do s = inc(s) end return s"},
    {"with over 1,000 instances, 1,000 times", "repeat (1000) with (all) v += 1; return 0;",
     "local objs = {} for i = 1, 1000 do objs[i] = {v = 0} end "
     "for k = 1, 1000 do for _, o in ipairs(objs) do o.v = o.v + 1 end end return 0"},
};

double BestMs(const std::function<void()>& run) {
    double best = 1e300;
    for (int i = 0; i < 3; ++i) {
        auto t0 = std::chrono::steady_clock::now();
        run();
        double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        if (ms < best) best = ms;
    }
    return best;
}

void AddScript(RGame& game, const char* name, const char* text) {
    game.resources.resourceNames[kScripts].push_back(name);
    game.resources.scripts.emplace_back();
    game.resources.scripts.back().text = text;
}

}  // namespace

int main(int argc, char** argv) {
    // An optional argument picks programs whose name contains it.
    const std::string only = argc > 1 ? argv[1] : "";
    Platform::KeepFreedMemory();  // as kelvra-run does
    RGame game;
    StartGlobals(game.language);
    AddScript(game, "fib", "if (argument0 < 2) return argument0; return fib(argument0 - 1) + fib(argument0 - 2);");
    AddScript(game, "inc", "return argument0 + 1;");
    for (CScript& s : game.resources.scripts) {
        s.code = std::make_unique<CCode>(s.text, false);
        if (!s.code->Compile(game.language)) {
            std::fprintf(stderr, "%s\n", game.language.recordedMessage.c_str());
            return 1;
        }
    }
    std::vector<std::unique_ptr<CInstance>> owned;
    game.world.instancesByObject.resize(1);
    for (int i = 0; i < 1000; ++i) {
        owned.push_back(std::make_unique<CInstance>(100001 + i, 0));
        owned.back()->variables.Set(VariableId(game.language, "v"), 0, RValue(0.0));
        game.world.instances.push_back(owned.back().get());
        game.world.instancesByObject[0].push_back(owned.back().get());
    }
    CInstance self(100000, 0);

    std::printf("| program | Kelvra (ms) | Lua 5.4 (ms) | ratio |\n|---|---:|---:|---:|\n");
    bool failed = false;
    for (const RProgram& p : kPrograms) {
        if (!only.empty() && std::string(p.name).find(only) == std::string::npos) continue;
        CCode code(p.ours, false);
        if (!code.Compile(game.language)) {
            std::fprintf(stderr, "%s: %s\n", p.name, game.language.recordedMessage.c_str());
            return 1;
        }
        RValue ourResult;
        const double ours = BestMs([&] {
            if (!Execute(game.language, &self, &self, code, ourResult)) {
                std::fprintf(stderr, "%s: %s\n", p.name, game.language.recordedMessage.c_str());
                failed = true;
            }
        });
        lua_State* L = luaL_newstate();
        luaL_openlibs(L);
        const double lua = BestMs([&] {
            if (luaL_dostring(L, p.lua) != LUA_OK) {
                std::fprintf(stderr, "%s: %s\n", p.name, lua_tostring(L, -1));
                failed = true;
            }
            lua_settop(L, 0);
        });
        lua_close(L);
        std::printf("| %s | %.1f | %.1f | %.2f |\n", p.name, ours, lua, ours / lua);
        std::fflush(stdout);
    }
    return failed ? 1 : 0;
}
