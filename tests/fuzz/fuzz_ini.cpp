// libFuzzer target: INI files, read and changed in memory.
#include "Fuzz_Support.h"
#include "library/Ini_File.h"
#include "platform/Platform_File.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // One file, reused and overwritten by every input.
    static const std::string file = Platform::JoinPath(FuzzScratch(), "fuzz.ini");
    if (!Platform::WriteFile(file, data, size)) return 0;
    CIniFile ini;
    // Inputs that fail to load end here; the rest go through a read, a write and two deletions.
    if (!ini.Load(file)) return 0;
    ini.Read("main", "key");
    ini.Write("main", "key", "value");
    ini.DeleteKey("other", "k");
    ini.DeleteSection("gone");
    return 0;
}
