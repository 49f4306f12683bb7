// What a hostile game can pile up in one go: 100,000 particle types created one after
// another, 100,000 points added to one path (then 10,000 positions asked of it), 10,000
// reals written to the registry store and 10,000 to one INI file in one step (with the end
// of the step, where the file is written), and a 50 MB text file read line by line with
// file_text_read_string. Each case runs in a fresh game whose working directory and data
// home are a scratch folder, so the user's own store is never touched. Wall-clock times,
// since the writes wait for the disk.
//
// kelvra-bench-storage [CASE [COUNT]]: only the cases whose name contains CASE, with
// COUNT operations instead of the usual number (the text file: COUNT megabytes).
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "code/Code_Function.h"
#include "game/Game_State.h"
#include "library/Function_File.h"
#include "platform/Platform_File.h"

namespace {

double Seconds(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// A built-in function called as compiled code calls it.
struct RBuiltin {
    const RFunctionEntry& entry;
    RValue operator()(std::vector<RValue> args = {}) const {
        const int32_t argc = static_cast<int32_t>(args.size());
        args.resize(kMaxArguments);
        RValue result;
        entry.handler(entry.state, nullptr, nullptr, argc, result, args.data());
        return result;
    }
};

// A fresh game in the scratch folder.
struct RBenchGame {
    std::unique_ptr<RGame> game = std::make_unique<RGame>();
    RBuiltin Function(const char* name) {
        const int32_t id = game->language.functions.Find(name);
        if (id < 0) std::fprintf(stderr, "no function %s\n", name), std::exit(1);
        return {game->language.functions.Entry(id)};
    }
    RValue Call(const char* name, std::vector<RValue> args = {}) { return Function(name)(std::move(args)); }
    // The step ends: what the step loop does after each step for files.
    void EndStep() { FlushGameFiles(game->language, game->files); }
};

RValue S(const std::string& s) { return RValue::Str(s); }

struct RCase {
    const char* name;
    int64_t count;
    void (*run)(int64_t count);
};

void Report(const char* what, int64_t count, double seconds, const char* unit = "operation") {
    std::printf("%-44s %10.3f s %10.2f us a %s\n", what, seconds, seconds * 1e6 / static_cast<double>(count), unit);
}

void ParticleTypes(int64_t count) {
    RBenchGame g;
    const auto t0 = std::chrono::steady_clock::now();
    const RBuiltin create = g.Function("part_type_create");
    double last = 0;
    for (int64_t i = 0; i < count; ++i) last = create().real;
    const double s = Seconds(t0);
    Report(("part_type_create x " + std::to_string(count)).c_str(), count, s);
    if (last != static_cast<double>(count - 1)) std::printf("  wrong id: %.0f\n", last);
}

void PathPoints(int64_t count) {
    RBenchGame g;
    const double path = g.Call("path_add").real;
    uint32_t r = 12345;
    auto next = [&] { return (r = r * 1103515245u + 12345u) >> 16 & 1023; };
    const RBuiltin add = g.Function("path_add_point"), x = g.Function("path_get_x");
    auto t0 = std::chrono::steady_clock::now();
    for (int64_t i = 0; i < count; ++i) add({path, double(next()), double(next()), 100.0});
    Report(("path_add_point x " + std::to_string(count)).c_str(), count, Seconds(t0));
    // Positions along it; their sum shows that every build computes the same path.
    const int64_t queries = count / 10;
    double sum = 0;
    t0 = std::chrono::steady_clock::now();
    for (int64_t i = 0; i < queries; ++i) sum += x({path, double(i) / double(queries)}).real;
    Report(("  path_get_x x " + std::to_string(queries)).c_str(), queries, Seconds(t0));
    std::printf("  length %.17g, sum of x %.17g\n", g.Call("path_get_length", {path}).real, sum);
}

void RegistryReals(int64_t count) {
    RBenchGame g;
    const RBuiltin write = g.Function("registry_write_real");
    const auto t0 = std::chrono::steady_clock::now();
    for (int64_t i = 0; i < count; ++i) write({S("value" + std::to_string(i)), double(i)});
    g.EndStep();
    Report(("registry_write_real x " + std::to_string(count)).c_str(), count, Seconds(t0));
    g.game.reset();
    RBenchGame again;
    if (again.Call("registry_read_real", {S("value" + std::to_string(count - 1))}).real != double(count - 1))
        std::printf("  the last value did not read back\n");
}

void IniReals(int64_t count) {
    RBenchGame g;
    g.Call("ini_open", {S("bench.ini")});
    const RBuiltin write = g.Function("ini_write_real");
    const auto t0 = std::chrono::steady_clock::now();
    for (int64_t i = 0; i < count; ++i) write({S("scores"), S("key" + std::to_string(i)), double(i)});
    g.EndStep();
    Report(("ini_write_real x " + std::to_string(count)).c_str(), count, Seconds(t0));
    g.Call("ini_close");
    g.Call("ini_open", {S("bench.ini")});
    if (g.Call("ini_read_real", {S("scores"), S("key" + std::to_string(count - 1)), -1.0}).real != double(count - 1))
        std::printf("  the last value did not read back\n");
}

void TextRead(int64_t megabytes) {
    // Lines of 20 to 139 letters, ended by CR LF.
    std::string text;
    const size_t size = static_cast<size_t>(megabytes) << 20;
    text.reserve(size + 256);
    uint32_t r = 777;
    while (text.size() < size) {
        r = r * 1103515245u + 12345u;
        text.append(20 + (r >> 16) % 120, static_cast<char>('a' + (r >> 8) % 26));
        text += "\r\n";
    }
    Platform::WriteFile("bench.txt", text.data(), text.size());
    RBenchGame g;
    const double f = g.Call("file_text_open_read", {S("bench.txt")}).real;
    size_t bytes = 0;
    int64_t lines = 0;
    const RBuiltin eof = g.Function("file_text_eof"), read = g.Function("file_text_read_string"),
                   readln = g.Function("file_text_readln");
    const auto t0 = std::chrono::steady_clock::now();
    while (eof({f}).real == 0) {
        bytes += read({f}).str.view().size() + 2;
        readln({f});
        ++lines;
    }
    const double s = Seconds(t0);
    g.Call("file_text_close", {f});
    std::printf("%-44s %10.3f s %10.1f MB/s (%lld lines)\n", ("file_text_read_string, " + std::to_string(megabytes) + " MB").c_str(),
                s, static_cast<double>(bytes) / 1048576.0 / s, static_cast<long long>(lines));
    if (bytes != text.size()) std::printf("  read %zu bytes of %zu\n", bytes, text.size());
    Platform::DeleteFile("bench.txt");
}

const RCase kCases[] = {
    {"particles", 100000, ParticleTypes}, {"paths", 100000, PathPoints}, {"registry", 10000, RegistryReals},
    {"ini", 10000, IniReals},             {"text", 50, TextRead},
};

}  // namespace

int main(int argc, char** argv) {
    const std::string filter = argc > 1 ? argv[1] : "";
    const int64_t count = argc > 2 ? std::atoll(argv[2]) : 0;
    std::string scratch = Platform::SystemTempDirectory() + "/kelvra-bench-storage-XXXXXX";
    if (!mkdtemp(scratch.data())) return std::fprintf(stderr, "no scratch folder\n"), 1;
    setenv("XDG_DATA_HOME", (scratch + "/data").c_str(), 1);
    const std::string home = Platform::CurrentDirectory();
    Platform::ChangeDirectory(scratch);
    for (const RCase& c : kCases)
        if (std::string(c.name).find(filter) != std::string::npos) c.run(count > 0 ? count : c.count);
    Platform::ChangeDirectory(home);
    Platform::RemoveTree(scratch);
    return 0;
}
