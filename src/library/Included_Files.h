// The temporary directory of a run and the list of included files.
#pragma once

#include <string>
#include <vector>

#include "resources/Included_File.h"

struct RFiles;
struct RLanguage;
struct RResources;
class CStream;
class IDialogs;
struct RRandom;

struct RTempDirectory {
    std::string base;
    std::string path;  // host path, without a final separator
};

// Makes the run's directory under "tempdir.txt" (first line, looked for in `gameDir`),
// else $temp, $tmp, $TMPDIR, else the system's temporary folder; then the system's folder,
// then the current directory. Reports through `dialogs` when none can be made. The
// directory is held by this process while it runs; directories of this kind that no
// running process holds (left by killed runs) are removed first.
void CreateTemporaryDirectory(RTempDirectory& t, RRandom& rnd, const std::string& gameDir, IDialogs& dialogs);
void RemoveStaleTemporaryDirectories(const std::string& base);
// Removes the directory and what the run left in it; nothing outside it is touched.
void RemoveTemporaryDirectory(RTempDirectory& t);
// A name in the temporary directory that no file has yet: "a" + number + ext.
std::string NewTemporaryFileName(const RTempDirectory& t, RRandom& rnd, const std::string& ext);

// Section reader of the included files.
bool LoadIncludedFiles(std::vector<CDataFile>& files, CStream& body);
int FindIncludedFile(const std::vector<CDataFile>& files, const std::string& name);
// Writes a file to its export place, as at start.
void ExportIncludedFile(RLanguage& language, RFiles& files, CDataFile& f);
// Writes a file's bytes to a host path when it has them and overwriting is allowed; true
// when the file was written.
bool WriteIncludedFile(const CDataFile& f, const std::string& path);
bool ExportAllIncludedFiles(RLanguage& language, RResources& resources, RFiles& files);
// Deletes the files marked for removal that this run exported; a file it did not write
// (one the user had, kept because overwriting was off) stays.
void RemoveExportedIncludedFiles(RResources& resources);

// The game-code side: each reports its own run-time error.
void ExportIncludeFileByName(RLanguage& language, RResources& resources, RFiles& files, const std::string& fname);
void ExportIncludeFileToLocation(RLanguage& language, RResources& resources, RFiles& files, const std::string& fname, const std::string& location);
void DiscardIncludeFile(RLanguage& language, RResources& resources, const std::string& fname);
