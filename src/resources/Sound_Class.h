// CSound: a sound as the game data holds it: the complete file and how it is played.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class CStream;

class CSound {
public:
    int32_t kind = -1;      // 0 to 2 mixer, 3 multimedia file, -1 none
    std::string fileType;   // the extension of the file the sound came from
    std::string fileName;
    std::optional<std::vector<uint8_t>> data;  // the complete sound file
    bool preload = true;
    int32_t effects = 0;    // 1 chorus, 2 echo, 4 flanger, 8 gargle, 16 reverb, 32 compressor, 64 equalizer
    double volume = 1.0;
    double pan = 0.0;
    int32_t playerId = -1;  // the loaded sample in the player; -1 when not loaded
    std::string temporaryFile;

    static constexpr int32_t kVersion = 800;
    bool LoadRecord(CStream& s);
    void WriteRecord(CStream& s) const;
};
