// libFuzzer target: MIDI tunes, as sounds and media give them to the synthesizer. A tune
// that opens plays looped for a few chunks; none may keep the synthesizer from returning.
#include <vector>

#include "platform/Platform_Audio.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string font = Platform::DefaultSoundFont();
    const std::vector<uint8_t> bytes(data, data + size);
    Platform::CMidiPlayer player;
    std::string error;
    if (!player.Open(bytes, 22050, font, error)) return 0;
    player.Start(true);
    std::vector<int16_t> frames(2 * 2048);
    for (int k = 0; k < 8; ++k) player.Render(frames.data(), 2048);
    return 0;
}
