// Files, INI files, the registry, the command line, the environment and other programs
// for game code.
#pragma once

struct RLibraryCalls;
struct RLanguage;

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "library/Included_Files.h"
#include "library/Ini_File.h"
#include "platform/Platform_File.h"
#include "platform/Platform_Registry.h"

constexpr int32_t kMaxOpenFiles = 32;

// One text file of game code: 0 closed, 1 open for reading, 2 open for writing.
struct RTextFile {
    int32_t state = 0;
    std::string name;  // as game code gave it, for messages
    Platform::CFile file;
};

struct RBinaryFile {
    std::string name;
    Platform::CFile file;
};

// A running file_find_ search: the names found, sorted, and the next to give.
struct RFileSearch {
    bool active = false;
    std::vector<std::string> names;
    size_t next = 0;
};

// The INI file game code works with. What it holds stays in memory between calls and is
// written back whole (the file replaced in one step) at the end of the step, before any
// other file function, at ini_open of another file and when the game ends: a run cut short
// loses at most the writes of one step. The file is read again when it changed on disk
// while no write was waiting.
struct RHeldIni {
    std::string path;      // the file ini_open named, "" after ini_close
    std::string heldPath;  // the file `contents` holds, "" for none
    CIniFile contents;
    bool changed = false;  // writes not on disk yet
    std::optional<Platform::RFileInfo> seen;  // the file as it was last read or written
};

// What the file functions work with: the program and its parameters, the temporary
// directory of the run, the secure mode, and every file, search, INI file and registry
// root game code has open. Open files are flushed and closed when this goes.
struct RFiles {
    std::string programPath;               // parameter 0 as game code sees it
    std::vector<std::string> parameters;   // the game's own command-line arguments
    bool secureMode = false;
    RTempDirectory tempDir;

    std::array<RBinaryFile, kMaxOpenFiles + 1> binaryFiles;  // 1 to 32
    std::array<RTextFile, kMaxOpenFiles + 1> textFiles;      // 0 is the default text file
    RFileSearch search;
    RHeldIni ini;
    Platform::ERegistryRoot registryRoot = Platform::ERegistryRoot::kCurrentUser;
    std::unique_ptr<Platform::CRegistryStore> registry;  // opened at first use

    RFiles() = default;
    RFiles(const RFiles&) = delete;
    RFiles& operator=(const RFiles&) = delete;
    ~RFiles();
};

// The registry store of the user, opened at first use.
Platform::CRegistryStore& RegistryStore(RFiles& files);
// The game's own key, under the current user: \Software\Kelvra\<game id>.
std::string GameRegistryKey(int32_t gameId);
// Secure mode as the authoring tool's preferences ask for it (both values in its key).
bool SecureModePreferred(Platform::CRegistryStore& store);
// Flushes and closes every file game code left open and writes what waits for the INI
// file; a failure is reported on standard error with the file's name, since nobody else is
// left to tell.
void CloseGameFiles(RFiles& files);
// Hands what game code wrote to binary files and INI files to the system, at the end of
// each step, so that a run cut short loses at most the writes of one step. A failure is a
// run-time error naming the file.
void FlushGameFiles(RLanguage& language, RFiles& files);

void RegisterFileFunctions(RLanguage& language, RLibraryCalls& calls);
// Turns secure mode on or off for the game and for every file game code writes.
void SetSecureMode(RFiles& files, bool on);
