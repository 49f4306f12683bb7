// File system adapter. Game code names files the way the reference platform did
// (backslashes, drive letters, any letter case); MapPath turns such a name into a host
// path. Everything else here takes host paths.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace Platform {

// Backslashes become slashes; "X:" at the start becomes the folder that stands for that
// drive; each existing component is matched without regard to letter case when the exact
// name does not exist.
std::string MapPath(const std::string& path);
// When a game's files go to a folder other than the game's own (which cannot be written),
// the game's folder is read through: a name of the working directory that is missing
// there is found in `folder` (by MapPath), and writing a file of `folder` writes it at the
// same place in the working directory, copying it there first when the write keeps what it
// holds. "" for none.
void SetReadThroughFolder(const std::string& folder);
// Secure mode for the files game code writes. A game in secure mode may write only plain
// names of its working directory: a name with a folder part (either slash) or a drive
// letter is refused, and no write follows a symbolic link already there.
void SetSecureWrites(bool on);
// Whether a name game code gives reaches outside the working directory: it has a folder
// part (either slash) or a drive letter.
bool NameHasFolderPart(const std::string& name);
// The host path of a file game code names for writing, as MapPath gives it: the one way
// from a game's name to a file it writes. False (and no path) when secure mode refuses it.
bool GameWritePath(const std::string& name, std::string& path);
// The folder that stands for the root of a drive letter (created on first use).
std::string DriveRoot(char letter);

// A regular file's bytes (anything else, a FIFO or a device, is refused without waiting);
// false with errno EFBIG when it holds more than `limit` bytes.
bool ReadFile(const std::string& path, std::vector<uint8_t>& out, int64_t limit = INT64_MAX);
bool WriteFile(const std::string& path, const void* data, size_t size);
// Writes a temporary file beside `path` and renames it over `path` once complete, so a
// crash or a full disk never leaves a half-written file in place of the old one, nor the
// temporary file beside it. `mode` is the new file's permissions.
bool WriteFileAtomic(const std::string& path, const void* data, size_t size, uint32_t mode = 0644);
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
// Removes a file, or a directory with everything in it; links are removed, never followed.
void RemoveTree(const std::string& path);

// A relative path taken from game data, reduced so that it stays inside the folder it is
// joined to: separators of either kind, no "..", "." or empty components, no root.
std::string ConfinedPath(const std::string& name);
std::string JoinPath(const std::string& dir, const std::string& name);
std::string DirectoryOf(const std::string& path);   // "" for a bare name
std::string FileNameOf(const std::string& path);
std::string StripExtension(const std::string& name);
std::string AbsolutePath(const std::string& path);
// The absolute path with links, "." and ".." resolved; a part that does not exist yet is
// kept as it is.
std::string ResolvedPath(const std::string& path);
std::string CurrentDirectory();
// Makes `path` the process's working directory; false with errno when it cannot.
bool ChangeDirectory(const std::string& path);
std::string SystemTempDirectory();
std::string SelfExecutablePath();
std::optional<std::string> GetEnv(const std::string& name);
// The folder of the runner's own data for this user ($XDG_DATA_HOME/kelvra-runner).
std::string UserDataDirectory();
// The text of the last system error (errno) of this thread.
std::string LastErrorText();
// Why a file could not be written at this path ("" when it could): the system's reason.
std::string WriteProblem(const std::string& path);
// Marks a directory as in use by this process for as long as it runs: a lock the system
// drops when the process ends, however it ends. DirectoryAbandoned: no running process
// holds it and it has not changed for a minute (so one being made now is never taken).
void HoldDirectory(const std::string& path);
bool DirectoryAbandoned(const std::string& path);

// How game code opens a file. kRead needs an existing file; the others create a missing
// one. kWrite truncates, kAppend writes at the end, kUpdate and kReadWrite keep the
// contents and start at position 0.
enum class EOpenMode { kRead, kWrite, kAppend, kUpdate, kReadWrite };

// A regular file open for game code, buffered. Reading and writing may alternate. Every
// failure returns false (or -1) with errno set; the destructor flushes and closes.
class CFile {
public:
    CFile() = default;
    ~CFile();
    CFile(const CFile&) = delete;
    CFile& operator=(const CFile&) = delete;

    // Fails for a directory or anything else that is not a regular file.
    bool Open(const std::string& path, EOpenMode mode);
    bool IsOpen() const { return file_ != nullptr; }
    const std::string& Path() const { return path_; }
    // Flushes and closes; the file is closed afterwards even when this fails.
    bool Close();
    // The next byte, -1 at the end, -2 on failure.
    int ReadByte();
    int PeekByte();
    // Appends the bytes up to the next line end (CR, LF or CR LF) or to the end of the
    // file. The line end stays unread, or with `pastIt` is read as well.
    bool ReadToLineEnd(std::string& out, bool pastIt = false);
    bool Write(const void* data, size_t size);
    bool Flush();
    bool Seek(int64_t position);
    int64_t Position();
    int64_t Size();
    bool Truncate();  // to 0 bytes, position 0

private:
    enum class ELast { kNone, kRead, kWrite };
    bool Switch(ELast to);
    std::FILE* file_ = nullptr;
    std::string path_;
    ELast last_ = ELast::kNone;
};

// What the file system tells of one name.
struct RFileInfo {
    bool directory = false;
    bool readOnly = false;  // nobody may write it (no write permission bit)
    bool hidden = false;    // the name begins with a dot ("." and ".." excepted)
    // Which file and which version of it: a write or a replacement changes one of these.
    int64_t size = 0, modified = 0;  // bytes; the last change, in nanoseconds
    uint64_t identity = 0;           // the file system's number for the file
};
std::optional<RFileInfo> FileInfo(const std::string& path);
// Copies src over dst through a temporary file renamed into place, so dst is either the
// old file or the whole copy.
bool CopyFileReplacing(const std::string& src, const std::string& dst);
// Renames or moves a file or directory; refuses when `to` exists, so nothing is lost.
bool MoveFile(const std::string& from, const std::string& to);
// Total and free bytes (free for this user) of the file system holding `path`.
struct RDiskSpace {
    int64_t total = 0, available = 0;
};
std::optional<RDiskSpace> DiskSpace(const std::string& path);

}  // namespace Platform
