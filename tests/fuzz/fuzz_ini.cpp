// libFuzzer target: INI files, read, changed and written back.
#include "Fuzz_Support.h"
#include "library/Ini_File.h"
#include "platform/Platform_File.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string file = Platform::JoinPath(FuzzScratch(), "fuzz.ini");
    if (!Platform::WriteFile(file, data, size)) return 0;
    CIniFile ini;
    if (!ini.Load(file)) return 0;
    ini.Read("main", "key");
    ini.Write("main", "key", "value");
    ini.DeleteKey("other", "k");
    ini.DeleteSection("gone");
    ini.Save(file);
    return 0;
}
