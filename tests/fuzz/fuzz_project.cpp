// libFuzzer target: project folders. The first byte chooses the file the rest replaces in
// a small valid project; the packer reads it or names a mistake, and what it reads packs.
#include <random>

#include "Fuzz_Support.h"
#include "pack/Game_Project.h"
#include "platform/Platform_File.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const char* const kFiles[] = {"game.json", "rooms/rm.json", "objects/obj.json", "objects/obj/create.code",
                                         "scripts/scr.json"};
    static const std::string dir = Platform::JoinPath(FuzzScratch(), "project");
    auto write = [](const std::string& rel, const std::string& text) {
        const std::string path = Platform::JoinPath(dir, rel);
        Platform::CreateDirectories(Platform::DirectoryOf(path));
        Platform::WriteFile(path, text.data(), text.size());
    };
    write("game.json", "{\"format\": 1, \"room_order\": [\"rm\"]}");
    write("rooms/rm.json", "{\"index\": 0, \"instances\": [{\"x\": 1, \"y\": 2, \"object\": \"obj\"}]}");
    write("objects/obj.json", "{\"index\": 0, \"events\": {\"create\": \"objects/obj/create.code\"}}");
    write("objects/obj/create.code", "x = 1;");
    write("scripts/scr.json", "{\"index\": 0}");
    write("scripts/scr.code", "return 1;");
    if (size == 0) return 0;
    write(kFiles[data[0] % 5], std::string(reinterpret_cast<const char*>(data) + 1, size - 1));
    try {
        const RGameFileContent content = ReadProject(dir);
        CStream out;
        std::mt19937 rng(1);
        WriteGameData(out, content, rng);
    } catch (const EProjectError&) {
    }
    return 0;
}
