#include "code/Variable_BuiltIn.h"

#include <cstdio>
#include <ctime>
#include <unordered_map>
#include <vector>

#include "code/Code_Function.h"
#include "platform/Platform_File.h"
#include "platform/Platform_System.h"
#include "run/Run_Global.h"

namespace {

struct RVariableTable {
    std::vector<RVariableEntry> entries;
    std::unordered_map<std::string, int32_t> first;
};

RVariableTable& Table() {
    static RVariableTable t;
    return t;
}

// Arguments: argument0..15 and argument[i]; an index outside 0..15 means argument0.
int32_t ArgumentIndex(int32_t i) { return i >= 0 && i < 16 ? i : 0; }

template <int N>
bool GetArgumentN(RGame& game, CInstance*, int32_t, RValue& r) {
    r = game.language.arguments[N];
    return true;
}
template <int N>
bool SetArgumentN(RGame& game, CInstance*, int32_t, const RValue& v) {
    game.language.WriteArgument(N, v);
    return true;
}
bool GetArgument(RGame& game, CInstance*, int32_t i, RValue& r) {
    r = game.language.arguments[ArgumentIndex(i)];
    return true;
}
bool SetArgument(RGame& game, CInstance*, int32_t i, const RValue& v) {
    game.language.WriteArgument(ArgumentIndex(i), v);
    return true;
}


#define REAL_GETTER(name, expr)                                        \
    bool name(RGame& game, CInstance*, int32_t index, RValue& r) {    \
        (void)game;                                                    \
        (void)index;                                                   \
        r.SetReal(static_cast<double>(expr));                          \
        return true;                                                   \
    }
#define STRING_GETTER(name, expr)                                      \
    bool name(RGame& game, CInstance*, int32_t, RValue& r) {          \
        (void)game;                                                    \
        r.SetString(RString(expr));                                    \
        return true;                                                   \
    }

REAL_GETTER(GetArgumentRelative, game.language.argumentRelative ? 1 : 0)
REAL_GETTER(GetGameId, game.resources.gameId)
REAL_GETTER(GetSecureMode, game.files.secureMode ? 1 : 0)
REAL_GETTER(GetDebugMode, game.resources.debugMode ? 1 : 0)
REAL_GETTER(GetErrorOccurred, game.language.errorOccurred ? 1 : 0)
REAL_GETTER(GetVersion, 800)
REAL_GETTER(GetInstanceCount, game.world.instances.size())
REAL_GETTER(GetInstanceId, index >= 0 && index < static_cast<int32_t>(game.world.instances.size()) ? game.world.instances[index]->id : -4)
REAL_GETTER(GetEventType, game.language.eventType)
REAL_GETTER(GetEventNumber, game.language.eventNumber)
REAL_GETTER(GetEventObject, game.language.eventObject)
REAL_GETTER(GetEventAction, game.language.eventAction)
REAL_GETTER(GetCurrentTime, static_cast<uint32_t>(Platform::PerformanceCounter() / 1000000))
STRING_GETTER(GetErrorLast, game.language.errorLast)
STRING_GETTER(GetWorkingDirectory, Platform::CurrentDirectory())
STRING_GETTER(GetTempDirectory, game.files.tempDir.path)
STRING_GETTER(GetProgramDirectory, Platform::DirectoryOf(Platform::AbsolutePath(game.files.programPath)))

bool SetErrorOccurred(RGame& game, CInstance*, int32_t, const RValue& v) {
    game.language.errorOccurred = IsTrue(v.real);
    return true;
}
bool SetErrorLast(RGame& game, CInstance*, int32_t, const RValue& v) {
    // A real stores its text form's absence: the design only ever writes strings here.
    game.language.errorLast = v.IsString() ? v.str.str() : std::string();
    return true;
}

std::tm LocalNow() {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    return tm;
}
REAL_GETTER(GetCurrentYear, LocalNow().tm_year + 1900)
REAL_GETTER(GetCurrentMonth, LocalNow().tm_mon + 1)
REAL_GETTER(GetCurrentDay, LocalNow().tm_mday)
REAL_GETTER(GetCurrentWeekday, LocalNow().tm_wday + 1)
REAL_GETTER(GetCurrentHour, LocalNow().tm_hour)
REAL_GETTER(GetCurrentMinute, LocalNow().tm_min)
REAL_GETTER(GetCurrentSecond, LocalNow().tm_sec)

}  // namespace

bool RegisterVariable(const char* name, TVariableGetter getter, TVariableSetter setter, bool writable) {
    RVariableTable& t = Table();
    if (t.entries.size() >= kMaxBuiltinVariables) {
        std::fprintf(stderr, "INTERNAL ERROR: Adding too many variables\n");
        return false;
    }
    const int32_t id = static_cast<int32_t>(t.entries.size());
    t.entries.push_back({name, getter, setter, writable});
    t.first.emplace(name, id);
    return true;
}

int32_t FindVariable(std::string_view name) {
    RegisterBuiltins();
    const RVariableTable& t = Table();
    auto it = t.first.find(std::string(name));
    return it == t.first.end() ? -1 : it->second;
}

const RVariableEntry& VariableEntry(int32_t id) { return Table().entries[id]; }

int32_t BuiltinVariableCount() {
    RegisterBuiltins();
    return static_cast<int32_t>(Table().entries.size());
}

void RegisterLanguageVariables() {
    RegisterVariable("argument_relative", GetArgumentRelative, nullptr, false);
    RegisterVariable("argument", GetArgument, SetArgument, true);
#define ARG(n) RegisterVariable("argument" #n, GetArgumentN<n>, SetArgumentN<n>, true)
    ARG(0); ARG(1); ARG(2); ARG(3); ARG(4); ARG(5); ARG(6); ARG(7);
    ARG(8); ARG(9); ARG(10); ARG(11); ARG(12); ARG(13); ARG(14); ARG(15);
#undef ARG
    RegisterVariable("game_id", GetGameId, nullptr, false);
    RegisterVariable("working_directory", GetWorkingDirectory, nullptr, false);
    RegisterVariable("temp_directory", GetTempDirectory, nullptr, false);
    RegisterVariable("program_directory", GetProgramDirectory, nullptr, false);
    RegisterVariable("instance_count", GetInstanceCount, nullptr, false);
    RegisterVariable("instance_id", GetInstanceId, nullptr, false);
    RegisterVariable("current_time", GetCurrentTime, nullptr, false);
    RegisterVariable("current_year", GetCurrentYear, nullptr, false);
    RegisterVariable("current_month", GetCurrentMonth, nullptr, false);
    RegisterVariable("current_day", GetCurrentDay, nullptr, false);
    RegisterVariable("current_weekday", GetCurrentWeekday, nullptr, false);
    RegisterVariable("current_hour", GetCurrentHour, nullptr, false);
    RegisterVariable("current_minute", GetCurrentMinute, nullptr, false);
    RegisterVariable("current_second", GetCurrentSecond, nullptr, false);
    RegisterVariable("event_type", GetEventType, nullptr, false);
    RegisterVariable("event_number", GetEventNumber, nullptr, false);
    RegisterVariable("event_object", GetEventObject, nullptr, false);
    RegisterVariable("event_action", GetEventAction, nullptr, false);
    RegisterVariable("secure_mode", GetSecureMode, nullptr, false);
    RegisterVariable("debug_mode", GetDebugMode, nullptr, false);
    RegisterVariable("error_occurred", GetErrorOccurred, SetErrorOccurred, true);
    RegisterVariable("error_last", GetErrorLast, SetErrorLast, true);
    RegisterVariable("kelvra_version", GetVersion, nullptr, false);
}
