// libFuzzer target: replay files. What is read writes back as a text that reads back to
// the same replay.
#include <cstdlib>
#include <string>

#include "run/Run_Replay.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    RReplay replay, again;
    std::string error;
    if (!ParseReplay(std::string(reinterpret_cast<const char*>(data), size), "fuzz", replay, error)) return 0;
    const std::string text = FormatReplay(replay);
    if (!ParseReplay(text, "again", again, error) || FormatReplay(again) != text) std::abort();
    return 0;
}
