// File system adapter. Game code names files the way the reference platform did
// (backslashes, drive letters, any letter case); MapPath turns such a name into a host
// path. Everything else here takes host paths.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Platform {

// Backslashes become slashes; "X:" at the start becomes the folder that stands for that
// drive; each existing component is matched without regard to letter case when the exact
// name does not exist.
std::string MapPath(const std::string& path);
// The folder that stands for the root of a drive letter (created on first use).
std::string DriveRoot(char letter);

bool ReadFile(const std::string& path, std::vector<uint8_t>& out);
bool WriteFile(const std::string& path, const void* data, size_t size);
// Writes a temporary file beside `path` and renames it over `path` once complete, so a
// crash or a full disk never leaves a half-written file in place of the old one.
bool WriteFileAtomic(const std::string& path, const void* data, size_t size);
bool FileExists(const std::string& path);       // a regular file
bool DirectoryExists(const std::string& path);
bool PathExists(const std::string& path);       // anything, links included
// Creates the directory and any missing parents; true when it exists afterwards.
bool CreateDirectories(const std::string& path);
// Creates one directory, private to the user; false when it exists or cannot be made.
bool MakePrivateDirectory(const std::string& path);
bool DeleteFile(const std::string& path);

struct RDirEntry {
    std::string name;
    bool directory = false;  // a real directory, not a link to one
};
std::vector<RDirEntry> ListDirectory(const std::string& path);
bool RemoveDirectory(const std::string& path);  // only when empty

// A relative path taken from game data, reduced so that it stays inside the folder it is
// joined to: separators of either kind, no "..", "." or empty components, no root.
std::string ConfinedPath(const std::string& name);
std::string JoinPath(const std::string& dir, const std::string& name);
std::string DirectoryOf(const std::string& path);   // "" for a bare name
std::string FileNameOf(const std::string& path);
std::string StripExtension(const std::string& name);
std::string AbsolutePath(const std::string& path);
std::string CurrentDirectory();
std::string SystemTempDirectory();
std::string SelfExecutablePath();
std::optional<std::string> GetEnv(const std::string& name);

}  // namespace Platform
