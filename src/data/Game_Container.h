// The container of the game data: where it starts in a file, after the runner program or
// the header of a plain game file.
#pragma once

#include <cstdint>
#include <string>

class CStream;

// The magic number at the start of the game data and the first place it is looked for.
constexpr int32_t kGameMagic = 1234321;
constexpr int64_t kFirstDataPosition = 1896448;
constexpr int64_t kDataPositionStep = 10000;

// Finds the start of the game data in a file's bytes: the first candidate position holding
// the magic. -1 when the candidates pass the end; a candidate too close to the end to hold
// an int raises EStreamError.
int64_t FindGameData(CStream& file);
// Whether a file carries game data, looked up without reading it whole (the runner's
// question about its own executable).
bool FileHasGameData(const std::string& path);
