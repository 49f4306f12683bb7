// Builds the seed corpus of every fuzz target into OUT/<target>/ from the end-to-end games
// (project folders, their MIDI tunes, replays and INI files) and from small states of the engine:
//   fuzz-corpus OUT GAME_FOLDER...
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "Fuzz_Support.h"
#include "graphics/Graphics_3D.h"
#include "pack/Game_Project.h"
#include "pack/Game_Writer.h"
#include "platform/Platform_File.h"
#include "run/Run_Save.h"

namespace {

// Writes the bytes as OUT/target/name, creating the target folder first; a repeated name
// overwrites the earlier seed.
void Seed(const std::string& out, const std::string& target, const std::string& name, const std::string& bytes) {
    const std::string dir = Platform::JoinPath(out, target);
    Platform::CreateDirectories(dir);
    Platform::WriteFile(Platform::JoinPath(dir, name), bytes.data(), bytes.size());
}

std::string Text(const std::string& path) {
    std::vector<uint8_t> b;
    Platform::ReadFile(path, b);
    return std::string(b.begin(), b.end());
}

// The first resource description of a kind in a project, or "".
std::string FirstJson(const std::string& project, const char* kind) {
    // The length check skips a file named just ".json"; the first match in listing order wins.
    for (const Platform::RDirEntry& e : Platform::ListDirectory(Platform::JoinPath(project, kind)))
        if (e.name.size() > 5 && e.name.ends_with(".json")) return Text(Platform::JoinPath(Platform::JoinPath(project, kind), e.name));
    return "";
}

}  // namespace

int main(int argc, char** argv) {
    // With only OUT given the loop does nothing, games stays 0 and the exit status is 1.
    if (argc < 2) return std::fprintf(stderr, "usage: fuzz-corpus OUT GAME_FOLDER...\n"), 2;
    const std::string out = argv[1];
    int games = 0;
    for (int i = 2; i < argc; ++i) {
        const std::string folder = argv[i], name = Platform::FileNameOf(folder);
        // A folder holding a "game" subfolder packs that subfolder, but replays and INI files are
        // still taken from the folder itself.
        const std::string project = Platform::DirectoryExists(Platform::JoinPath(folder, "game")) ? Platform::JoinPath(folder, "game") : folder;
        if (!Platform::FileExists(Platform::JoinPath(project, "game.json"))) continue;
        try {
            const RGameFileContent content = ReadProject(project);
            CStream data;
            // A fixed seed keeps the packed data, and so the corpus, the same on every run.
            std::mt19937 rng(1);
            WriteGameData(data, content, rng);
            // Only packs that succeed are seeded and counted; the first four bytes are dropped
            // because the loader target starts after the magic.
            Seed(out, "loader", name, std::string(data.Bytes().begin() + 4, data.Bytes().end()));  // after the magic
            ++games;
        } catch (const EProjectError& e) {
            std::fprintf(stderr, "fuzz-corpus: %s: %s\n", name.c_str(), e.what());
        }
        // The leading byte picks the replaced file in the project target (0 game.json, 1 the room,
        // 2 the object); these seeds are written even when packing failed, and a missing room or
        // object leaves only that byte.
        Seed(out, "project", name + ".game", std::string(1, '\0') + Text(Platform::JoinPath(project, "game.json")));
        Seed(out, "project", name + ".room", std::string(1, '\1') + FirstJson(project, "rooms"));
        Seed(out, "project", name + ".object", std::string(1, '\2') + FirstJson(project, "objects"));
        for (const Platform::RDirEntry& e : Platform::ListDirectory(Platform::JoinPath(project, "sounds")))
            if (e.name.ends_with(".mid")) Seed(out, "midi", name + "." + e.name, Text(Platform::JoinPath(project, "sounds/" + e.name)));
        for (const Platform::RDirEntry& e : Platform::ListDirectory(folder)) {
            if (e.name.ends_with(".replay")) Seed(out, "replay", name + "." + e.name, Text(Platform::JoinPath(folder, e.name)));
            if (e.name.ends_with(".ini")) Seed(out, "ini", name + "." + e.name, Text(Platform::JoinPath(folder, e.name)));
        }
    }
    // One line for each event kind, including a text holding an escaped quote.
    Seed(out, "replay", "every_kind", "seed 7\n0 key_down left\n1 text \"a\\\"b\"\n2 mouse_move 1.5 2\n3 button_down left\n"
                                      "3 button_up right\n4 wheel_up\n5 joystick_axis 1 0 -32768\n6 close\n");
    // A byte order mark, CRLF lines, a comment and a quoted value, then a last section with bare
    // LF and no final newline.
    Seed(out, "ini", "plain", "\xEF\xBB\xBF; comment\r\n[main]\r\nkey = \"value\"\r\nother=1\r\n[second]\nx=y");

    C3DModel model;
    for (int kind = 0; kind < 4; ++kind) {
        RModelRecord r;
        r.kind = kind;
        // Values are kind * 10 + index * 0.5, e.g. kind 2, index 3 gives 21.5.
        for (size_t v = 0; v < r.values.size(); ++v) r.values[v] = kind * 10 + v * 0.5;
        model.records.push_back(r);
    }
    Seed(out, "model", "four_records", ModelText(model));

    RGame& game = SaveFuzzGame();
    // The save goes into the scratch folder, so it is removed when the process exits.
    const std::string save = Platform::JoinPath(FuzzScratch(), "seed.sav");
    SaveGame(game.run, save);
    Seed(out, "saved_game", "two_rooms", Text(save));

    // Seeding with byte k matches the text target, which picks kStructureKinds[data[0] % 6].
    for (int k = 0; k < 6; ++k) {
        const std::string kind = kStructureKinds[k];
        const RValue id = kind == "grid" ? CallFunction(game, "ds_grid_create", {RValue(2.0), RValue(2.0)})
                                         : CallFunction(game, ("ds_" + kind + "_create").c_str(), {});
        // The 2 by 2 grid gets text in cell (1, 0); the stack is pushed and the queue enqueued, so
        // every kind writes something non-empty.
        if (kind == "grid") CallFunction(game, "ds_grid_set", {id, RValue(1.0), RValue(0.0), RValue::Str("text")});
        else if (kind == "map") CallFunction(game, "ds_map_add", {id, RValue::Str("key"), RValue(2.5)});
        else if (kind == "priority") CallFunction(game, "ds_priority_add", {id, RValue::Str("a"), RValue(3.0)});
        else if (kind == "list") CallFunction(game, "ds_list_add", {id, RValue(1.0), RValue::Str("b")});
        else CallFunction(game, ("ds_" + kind + (kind == "stack" ? "_push" : "_enqueue")).c_str(), {id, RValue(4.0)});
        const RValue text = CallFunction(game, ("ds_" + kind + "_write").c_str(), {id});
        Seed(out, "structure_text", kind, std::string(1, static_cast<char>(k)) + std::string(text.str.view()));
    }
    std::printf("fuzz-corpus: %d games\n", games);
    return games > 0 ? 0 : 1;
}
