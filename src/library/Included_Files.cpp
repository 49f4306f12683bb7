/*
 * Manages the run's private temporary directory and the included data files carried in the game's
 * resources. CreateTemporaryDirectory chooses a base folder, removes directories left by killed
 * runs, and then makes a fresh "kv_ttt_<n>" folder; NewTemporaryFileName picks names inside it,
 * and RemoveTemporaryDirectory deletes it at the end. LoadIncludedFiles fills the file list from a
 * stream section. ExportIncludedFile writes one file to its chosen place and records where it went
 * in exportedTo, which RemoveExportedIncludedFiles later uses to delete only what this run wrote.
 * The game-code entry points find a file by exact name and report their own run-time errors.
 */
#include "library/Included_Files.h"

#include <fstream>

#include "code/Code_Error.h"
#include "code/Code_State.h"
#include "data/Support_Stream.h"
#include "library/File_Names.h"
#include "library/Function_File.h"
#include "library/Function_Math.h"
#include "platform/Platform_Dialog.h"
#include "platform/Platform_File.h"
#include "resources/Resource_Tables.h"

namespace {

// Makes "<base>/kv_ttt_<n>" with a number no directory has yet. The path is kept even
// when the directory cannot be made.
bool MakeUnder(RTempDirectory& t, RRandom& rnd, const std::string& base) {
    t.base = base;
    Platform::CreateDirectories(base);
    // Gives up after 1000 random names, so a base crowded with existing "kv_ttt_" folders cannot
    // loop forever.
    for (int tries = 0; tries < 1000; ++tries) {
        std::string cand = Platform::JoinPath(base, "kv_ttt_" + std::to_string(RandomBelow(rnd, 100000)));
        if (Platform::PathExists(cand)) continue;
        t.path = cand;
        // Created private and never reused: a name that appeared meanwhile is skipped.
        if (Platform::MakePrivateDirectory(cand)) return Platform::HoldDirectory(cand), true;
        // Creation failed on a name that still does not exist, so the base itself is unusable and
        // retrying other names would not help.
        if (!Platform::PathExists(cand)) return false;
    }
    return false;
}

std::string FirstLine(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    std::string line;
    std::getline(in, line);
    // Strips a trailing CR so that a tempdir.txt saved with CR LF line ends still gives a clean
    // path.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

}  // namespace

void RemoveStaleTemporaryDirectories(const std::string& base) {
    for (const Platform::RDirEntry& e : Platform::ListDirectory(base)) {
        // Only names made of "kv_ttt_" followed by one or more digits qualify: "kv_ttt_42" passes,
        // while "kv_ttt_" and "kv_ttt_4a" are left alone, so other folders in a shared temp folder
        // are never removed.
        if (!e.directory || e.name.compare(0, 7, "kv_ttt_") != 0 || e.name.size() == 7 ||
            e.name.find_first_not_of("0123456789", 7) != std::string::npos)
            continue;
        const std::string full = Platform::JoinPath(base, e.name);
        if (Platform::DirectoryAbandoned(full)) Platform::RemoveTree(full);
    }
}

void CreateTemporaryDirectory(RTempDirectory& t, RRandom& rnd, const std::string& gameDir, IDialogs& dialogs) {
    const std::string systemTemp = Platform::SystemTempDirectory();
    std::string base = systemTemp;
    // An empty gameDir looks for tempdir.txt in the current directory.
    std::string tempdirFile = Platform::JoinPath(gameDir.empty() ? "." : gameDir, "tempdir.txt");
    if (Platform::FileExists(tempdirFile)) {
        base = Platform::MapPath(FirstLine(tempdirFile));
    } else {
        // The first of these variables that is set wins, and only when no tempdir.txt exists.
        for (const char* var : {"temp", "tmp", "TMPDIR"}) {
            if (auto v = Platform::GetEnv(var)) {
                base = Platform::MapPath(*v);
                break;
            }
        }
    }
    // Runs that were killed left their directories behind: no process holds them any more.
    RemoveStaleTemporaryDirectories(base);
    if (base != systemTemp) RemoveStaleTemporaryDirectories(systemTemp);
    // Reseeds before picking names, so the directory number does not follow the game's own random
    // sequence.
    Reseed(rnd);
    if (MakeUnder(t, rnd, base)) return;
    if (MakeUnder(t, rnd, systemTemp)) return;
    if (MakeUnder(t, rnd, Platform::CurrentDirectory())) return;
    dialogs.ShowMessage("Failed to create temp dir. This can cause serious problems with sounds, etc.");
}

void RemoveTemporaryDirectory(RTempDirectory& t) {
    if (t.path.empty()) return;
    Platform::RemoveTree(t.path);
    t.path.clear();
}

std::string NewTemporaryFileName(const RTempDirectory& t, RRandom& rnd, const std::string& ext) {
    while (true) {
        // Only checks that the name is free and creates nothing, so two calls made before either
        // file is written can return the same name.
        std::string name = Platform::JoinPath(t.path, "a" + std::to_string(RandomBelow(rnd, 100000)) + ext);
        if (!Platform::PathExists(name)) return name;
    }
}

bool LoadIncludedFiles(std::vector<CDataFile>& files, CStream& body) {
    files.clear();
    // A section whose leading value is not 800 is rejected before anything is read.
    if (body.ReadInt() != 800) return false;
    int32_t n = body.ReadInt();
    body.CheckCount(n, 4);
    files.resize(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) {
        CStream block = body.ReadCompressedBlock();
        // A bad record stops loading, leaving the remaining entries default-constructed after the
        // resize.
        if (!files[i].LoadRecord(block)) return false;
    }
    return true;
}

int FindIncludedFile(const std::vector<CDataFile>& files, const std::string& name) {
    // Exact, case-sensitive comparison; the first match wins and -1 means none.
    for (size_t i = 0; i < files.size(); ++i)
        if (files[i].fileName == name) return static_cast<int>(i);
    return -1;
}

bool WriteIncludedFile(const CDataFile& f, const std::string& path) {
    if (!f.dataPresent) return false;
    if (Platform::PathExists(path) && !f.overwrite) return false;
    return Platform::WriteFile(path, f.data.data(), f.data.size());  // failures are silent
}

namespace {

// The name stays inside its folder whatever it holds: drive letters, "..", either separator.
std::string InFolder(const std::string& folder, const std::string& name) {
    return Platform::MapPath(Platform::JoinPath(folder, Platform::ConfinedPath(name)));
}

}  // namespace

void ExportIncludedFile(RLanguage& language, RFiles& files, CDataFile& f) {
    if (!f.dataPresent || f.exportKind == 0) return;
    // Applies to every export kind, so in secure mode a name with a folder part is refused even
    // for the temporary directory.
    if (files.secureMode && Platform::NameHasFolderPart(f.fileName)) {
        RuntimeError(language, "In secure mode you cannot export a data file to " + f.fileName, false);
        return;
    }
    std::string target;
    switch (f.exportKind) {
        case 1: target = InFolder(files.tempDir.path, f.fileName); break;
        case 3: {
            if (files.secureMode) {
                RuntimeError(language, "In secure mode you cannot export a data file to an indicated directory.", false);
                return;
            }
            const std::string folder = Platform::MapPath(f.exportFolder);
            Platform::CreateDirectories(folder);
            target = InFolder(folder, f.fileName);
            break;
        }
        // Any nonzero kind other than 1 and 3 lands here: the confined name is joined to an empty
        // folder and then made absolute.
        default: target = Platform::AbsolutePath(InFolder("", f.fileName)); break;
    }
    // exportedTo is set only after a successful write; freeAfterExport releases the bytes even
    // when the write failed or was skipped.
    if (WriteIncludedFile(f, target)) f.exportedTo = target;
    if (f.freeAfterExport) f.ReleaseData();
}

bool ExportAllIncludedFiles(RLanguage& language, RResources& resources, RFiles& files) {
    for (CDataFile& f : resources.includedFiles) ExportIncludedFile(language, files, f);
    // Always returns true; each export failure is either reported inside ExportIncludedFile or
    // goes silent.
    return true;
}

void RemoveExportedIncludedFiles(RResources& resources) {
    for (CDataFile& f : resources.includedFiles) {
        if (f.removeAtEnd && !f.exportedTo.empty()) Platform::DeleteFile(f.exportedTo);
        // Clears exportedTo for every file, including those kept, so a second call deletes
        // nothing.
        f.exportedTo.clear();
    }
}

void ExportIncludeFileByName(RLanguage& language, RResources& resources, RFiles& files, const std::string& fname) {
    int i = FindIncludedFile(resources.includedFiles, fname);
    if (i < 0) return RuntimeError(language, "Trying to export non-existing file.", false);
    ExportIncludedFile(language, files, resources.includedFiles[i]);
}

void ExportIncludeFileToLocation(RLanguage& language, RResources& resources, RFiles& files, const std::string& fname, const std::string& location) {
    int i = FindIncludedFile(resources.includedFiles, fname);
    if (i < 0) return RuntimeError(language, "Trying to export non-existing file.", false);
    if (files.secureMode) return RuntimeError(language, "In secure mode you cannot export a file to a location.", false);
    // Skips exportedTo and ExportIncludedFile's export settings, so a file written here is never
    // removed at the end of the run.
    WriteIncludedFile(resources.includedFiles[i], Platform::MapPath(location));
}

void DiscardIncludeFile(RLanguage& language, RResources& resources, const std::string& fname) {
    int i = FindIncludedFile(resources.includedFiles, fname);
    if (i < 0) return RuntimeError(language, "Trying to discard non-existing file.", false);
    resources.includedFiles[i].ReleaseData();
}
