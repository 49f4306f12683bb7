#include "data/Game_Container.h"

#include <filesystem>
#include <fstream>
#include <vector>

#include "data/Support_Stream.h"

int64_t FindGameData(CStream& file) {
    for (int64_t p = kFirstDataPosition;; p += kDataPositionStep) {
        if (p > file.Size()) return -1;
        file.Seek(p);
        if (file.ReadInt() == kGameMagic) return p;
    }
}

bool FileHasGameData(const std::string& path) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) return false;  // a FIFO would block
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    in.seekg(0, std::ios::end);
    const int64_t size = in.tellg();
    for (int64_t p = kFirstDataPosition; p + 8 <= size; p += kDataPositionStep) {
        uint8_t b[8];
        in.seekg(p);
        if (!in.read(reinterpret_cast<char*>(b), 8)) return false;
        CStream s(std::vector<uint8_t>(b, b + 8));
        // The format version after the magic keeps a stray constant in the program's own
        // code from passing for game data.
        if (s.ReadInt() == kGameMagic && s.ReadInt() == 800) return true;
    }
    return false;
}
