// Writes game files: the whole container with every section, a fresh permutation table
// and random filler. Used by kelvra-pack and by the tests.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "data/Game_Container.h"
#include "data/Support_Stream.h"
#include "resources/Extension_Class.h"
#include "resources/Included_File.h"
#include "resources/Resource_Tables.h"

class CStream;

struct RPackedResource {
    bool exists = false;
    std::string name;
    std::vector<uint8_t> record;  // the resource record that follows the name
};

struct RPackedPackage {
    CExtensionPackage package;
    std::vector<std::vector<uint8_t>> contents;  // per file; kind 3 files have none
    int32_t seed = 0;
};

struct RPackedTrigger {
    std::string name, condition, constantName;
    int32_t moment = 0;
};

// Section indices, in stored order.
enum ESection {
    kSecPackages, kSecTriggers, kSecConstants, kSecSounds, kSecSprites, kSecBackgrounds, kSecPaths,
    kSecScripts, kSecFonts, kSecTimeLines, kSecObjects, kSecRooms, kSecIncluded, kSecHelp,
    kSecInitCode, kSecRoomOrder, kSectionCount
};

struct RGameFileContent {
    int32_t formatVersion = 800;
    bool debugMode = false;
    int32_t settingsVersion = 800;
    RGameSettings settings;
    std::string graphicsLibraryName = "D3DX8.dll";
    std::vector<uint8_t> graphicsLibrary;
    int32_t gameId = 0;
    std::array<uint8_t, 16> applicationId{};
    std::array<int32_t, kSectionCount> sectionVersions{700, 800, 800, 800, 800, 800, 800, 800,
                                                       800, 800, 800, 800, 800, 800, 500, 700};
    std::vector<RPackedPackage> packages;
    std::vector<std::optional<RPackedTrigger>> triggers;
    std::vector<std::pair<std::string, std::string>> constants;
    std::array<std::vector<RPackedResource>, kResourceKinds> resources;
    int32_t lastInstanceId = 100000;
    int32_t lastTileId = 10000000;
    std::vector<CDataFile> includedFiles;
    RGameInformation gameInformation;
    std::vector<std::string> libraryInitCode;
    std::vector<int32_t> roomOrder{0};
};

// A script's entry: its record holds the code text.
RPackedResource PackScript(const std::string& name, const std::string& text);

// Entries of kinds whose records are written from their objects.
template <typename T>
RPackedResource PackRecord(const std::string& name, const T& resource) {
    CStream record;
    resource.WriteRecord(record);
    return {true, name, record.Bytes()};
}

// The game data from the magic number on.
void WriteGameData(CStream& out, const RGameFileContent& g, std::mt19937& rng);
// `prefix` (the runner program, or the header of a plain game file) padded to the next
// position where the runner looks for game data, followed by `gameData`.
std::vector<uint8_t> AttachGameData(const std::vector<uint8_t>& prefix, const std::vector<uint8_t>& gameData);
// The header of a plain game file: a line that lets the system start it with kelvra-run.
std::vector<uint8_t> PlainGameFileHeader();
// A complete plain game file.
std::vector<uint8_t> BuildGameFile(const RGameFileContent& g, uint32_t seed);
