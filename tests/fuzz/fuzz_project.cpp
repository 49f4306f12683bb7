// libFuzzer target: project folders. The first byte chooses the file the rest replaces in
// a small valid project; the packer reads it or names a mistake, and what it reads packs.
// A rest that starts with 0xFF is a fragment repeated: 0xFF, a count (two bytes, in
// hundreds), the fragment's length (a byte), the fragment, then the text after the
// repeats. Small inputs so reach files of any depth or size.
#include <algorithm>
#include <random>

#include "Fuzz_Support.h"
#include "pack/Game_Project.h"
#include "platform/Platform_File.h"

namespace {

std::string Expanded(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (size < 4 || data[0] != 0xFF) return text;
    const size_t length = std::min<size_t>(data[3], size - 4);
    // At most 8 MB of repeats: enough for any depth, and within the target's memory.
    const size_t count = std::min((data[1] | data[2] << 8) * size_t{100}, length ? (size_t{8} << 20) / length : 0);
    std::string out;
    out.reserve(count * length + size);
    for (size_t i = 0; i < count; ++i) out.append(text, 4, length);
    return out + text.substr(4 + length);
}

}  // namespace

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
    write(kFiles[data[0] % 5], Expanded(data + 1, size - 1));
    try {
        const RGameFileContent content = ReadProject(dir);
        CStream out;
        std::mt19937 rng(1);
        WriteGameData(out, content, rng);
    } catch (const EProjectError&) {
    }
    return 0;
}
