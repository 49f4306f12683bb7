// Project folders: a game as plain files an author edits and keeps in version control
// (JSON descriptions, code as text files, images as PNG files, other data as the files they
// are). `kelvra-pack` turns a folder into game data and any game back into a folder.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "pack/Game_Writer.h"

struct RResources;

// A problem in a project folder, named by file and field.
class EProjectError : public std::runtime_error {
public:
    EProjectError(const std::string& file, const std::string& field, const std::string& message)
        : std::runtime_error(file + (field.empty() ? "" : ": " + field) + ": " + message) {}
};

// Reads the project folder `dir` into the content of a game file. Throws EProjectError.
RGameFileContent ReadProject(const std::string& dir);
// Reads the project folder as ReadProject does, but goes on past each problem: the list of
// them ("FILE: FIELD: what is wrong"), or when there is none, the code files no resource
// names; with no problem at all, the content read is put in `content` (when given).
std::vector<std::string> CheckProject(const std::string& dir, RGameFileContent* content);

// Writes a loaded game as a project folder into `dir`, which must not exist or be empty.
// Throws EProjectError when it cannot. The game's texts are taken to be of `codePage`
// (Windows-1250 to 1258) and written as UTF-8.
// The package files of the game are found in `tempDir`, where loading put them.
void WriteProject(const RResources& resources, const std::string& tempDir, const std::string& dir, int32_t codePage = 1252);
