/*
 * Maps game-style names (backslashes, drive letters, names in any case) onto the local file
 * system, reads and writes whole files, and wraps a stdio stream for game code in CFile. Two
 * settings in this file steer the rest. The read-through folder lets MapPath find names missing
 * from the working directory there, and WriteTarget sends writes to such paths into the working
 * directory. Secure mode adds O_NOFOLLOW to writes and refuses game names that have folder parts.
 * Atomic writes and copies write a locked temporary file and rename it over the target.
 * Temporaries left by killed writers are found by testing their locks, and removed.
 */
#include "platform/Platform_File.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <strings.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <ctime>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace Platform {

namespace {

// lstat, so a dangling symbolic link still counts as existing.
bool Exists(const std::string& p) {
    struct stat st;
    return lstat(p.c_str(), &st) == 0;
}

// Finds an entry of `dir` whose name equals `name` without regard to ASCII case.
std::optional<std::string> FindNoCase(const std::string& dir, const std::string& name) {
    // An empty dir means the working directory. The first match in readdir order wins, so when
    // names differ only in case, which one is found depends on the directory's order.
    DIR* d = opendir(dir.empty() ? "." : dir.c_str());
    if (!d) return std::nullopt;
    std::optional<std::string> found;
    while (dirent* e = readdir(d)) {
        if (strcasecmp(e->d_name, name.c_str()) == 0) {
            found = e->d_name;
            break;
        }
    }
    closedir(d);
    return found;
}

std::string DataHome() {
    // Tries XDG_DATA_HOME, then HOME/.local/share, then the temporary directory; an empty variable
    // counts as unset.
    if (auto x = GetEnv("XDG_DATA_HOME"); x && !x->empty()) return *x;
    if (auto h = GetEnv("HOME"); h && !h->empty()) return *h + "/.local/share";
    return SystemTempDirectory();
}

bool IsRegularFile(int fd) {
    struct stat st;
    if (fstat(fd, &st) != 0) return false;
    if (S_ISREG(st.st_mode)) return true;
    // errno is set so the caller reports EISDIR for a directory and EINVAL for a FIFO, a device or
    // a socket.
    errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    return false;
}

}  // namespace

std::string UserDataDirectory() { return DataHome() + "/kelvra-runner"; }

std::string LastErrorText() { return std::strerror(errno); }

// Returns "" when the write would be allowed, otherwise the error text. For an existing path, the
// directory case and write access are checked. For a missing path, its folder must exist, be a
// directory, and allow both writing and searching.
std::string WriteProblem(const std::string& path) {
    struct stat st{};
    if (stat(path.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) return std::strerror(EISDIR);
        return access(path.c_str(), W_OK) == 0 ? "" : LastErrorText();
    }
    // A stat failure other than ENOENT, such as a parent that may not be searched, is reported as
    // it is.
    if (errno != ENOENT) return LastErrorText();
    const std::string dir = DirectoryOf(path).empty() ? "." : DirectoryOf(path);
    if (stat(dir.c_str(), &st) != 0) return LastErrorText();
    if (!S_ISDIR(st.st_mode)) return std::strerror(ENOTDIR);
    return access(dir.c_str(), W_OK | X_OK) == 0 ? "" : LastErrorText();
}

// The shared lock makes the exclusive, non-blocking probe in DirectoryAbandoned fail for as long
// as this process lives.
void HoldDirectory(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0 && flock(fd, LOCK_SH) != 0) close(fd);  // kept open: the lock lasts as long as the process
}

bool DirectoryAbandoned(const std::string& path) {
    struct stat st{};
    // A directory counts as abandoned only when it is a real directory (not a link) owned by this
    // user, unchanged for at least 60 seconds, and locked by no process. Any failed check answers
    // false, so the directory is kept.
    if (lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid()) return false;
    // A directory this young is kept, since its creator may not have taken its lock yet.
    if (time(nullptr) - st.st_mtime < 60) return false;
    const int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    const bool held = flock(fd, LOCK_EX | LOCK_NB) != 0;
    close(fd);
    return !held;
}

std::string DriveRoot(char letter) {
    // Upper case is lowered so that C: and c: share a folder: 'C' gives drive_c under the data
    // home. The folder is created on every call.
    char l = static_cast<char>(letter >= 'A' && letter <= 'Z' ? letter - 'A' + 'a' : letter);
    std::string root = DataHome() + "/kelvra-runner/drive_" + std::string(1, l);
    CreateDirectories(root);
    return root;
}

namespace {

// Read by MapPath, when looking names up, and by WriteTarget, when redirecting writes.
std::string gReadThrough;  // see SetReadThroughFolder; "" for none

std::string MapPathHere(const std::string& path);

// The part of a path below the working directory ("" when it is not below it).
std::string BelowWorkingDirectory(const std::string& path) {
    // A relative path is returned with any leading "./" removed. An absolute one is returned only
    // when it starts with the working directory and a slash: with cwd /g, "/g/a/b" gives "a/b" and
    // "/h/x" gives "".
    if (path.empty()) return "";
    if (path[0] != '/') return path.rfind("./", 0) == 0 ? path.substr(2) : path;
    const std::string cwd = CurrentDirectory() + "/";
    return path.rfind(cwd, 0) == 0 ? path.substr(cwd.size()) : "";
}

// Where a file is written: a path in the read-through folder is written at the same place
// in the working directory, with what it holds copied there first when the write keeps it.
std::string WriteTarget(const std::string& path, bool keepContent) {
    // Paths outside the folder are left unchanged. With the folder /r and cwd /w, "/r/save/s1"
    // becomes "/w/save/s1", and /w/save is created.
    if (gReadThrough.empty() || path.rfind(gReadThrough + "/", 0) != 0) return path;
    const std::string cwd = CurrentDirectory();
    if (cwd.rfind(gReadThrough + "/", 0) == 0) return path;  // the working directory is in it
    const std::string target = JoinPath(cwd, path.substr(gReadThrough.size() + 1));
    CreateDirectories(DirectoryOf(target));
    // The copy is made only when the target does not exist yet, so a copy already written in the
    // working directory is never overwritten from the folder.
    if (keepContent && !Exists(target) && Exists(path)) CopyFileReplacing(path, target);
    return target;
}

}  // namespace

void SetReadThroughFolder(const std::string& folder) { gReadThrough = folder; }

namespace {

// Set through SetSecureWrites; read by NoFollow and GameWritePath.
bool gSecureWrites = false;

// Opens for writing never follow a symbolic link in secure mode.
int NoFollow() { return gSecureWrites ? O_NOFOLLOW : 0; }

}  // namespace

void SetSecureWrites(bool on) { gSecureWrites = on; }

bool NameHasFolderPart(const std::string& name) {
    // A leading letter and colon, such as "C:", or any slash or backslash, counts as a folder
    // part.
    const bool drive = name.size() >= 2 && name[1] == ':' && std::isalpha(static_cast<unsigned char>(name[0]));
    return drive || name.find_first_of("\\/") != std::string::npos;
}

bool GameWritePath(const std::string& name, std::string& path) {
    // Cleared first, so a refused name leaves path empty.
    path.clear();
    if (gSecureWrites && NameHasFolderPart(name)) return false;
    path = MapPath(name);
    return true;
}

std::string MapPath(const std::string& path) {
    const std::string here = MapPathHere(path);
    // The mapped path is returned as it is when there is no read-through folder, when it is empty,
    // or when it exists.
    if (gReadThrough.empty() || here.empty() || Exists(here)) return here;
    // A name of the working directory missing there is looked for in the read-through folder.
    const std::string below = BelowWorkingDirectory(here);
    // A name starting with ".." would leave the folder, so it is never looked up there.
    if (below.empty() || below == ".." || below.rfind("../", 0) == 0) return here;
    const std::string there = MapPathHere(JoinPath(gReadThrough, below));
    // The folder's copy is used only when it exists; otherwise the local name is kept, so writes
    // and errors refer to it.
    return Exists(there) ? there : here;
}

namespace {

std::string MapPathHere(const std::string& path) {
    std::string p = path;
    for (char& c : p)
        if (c == '\\') c = '/';
    // A drive prefix is swapped for its folder, with any slashes after it dropped: "C:\Save\a.dat"
    // becomes DriveRoot('C') + "/Save/a.dat".
    if (p.size() >= 2 && p[1] == ':' && ((p[0] >= 'A' && p[0] <= 'Z') || (p[0] >= 'a' && p[0] <= 'z'))) {
        std::string rest = p.substr(2);
        while (!rest.empty() && rest[0] == '/') rest.erase(0, 1);
        p = DriveRoot(p[0]) + (rest.empty() ? "" : "/" + rest);
    }
    // An existing path skips the directory scans.
    if (p.empty() || Exists(p)) return p;

    // Keep exact names where they exist; match the others without regard to case for as
    // long as a match is found.
    std::vector<std::string> comps;
    // Splits on '/' and keeps empty components: "/a//b" gives "", "a", "", "b". Running until i
    // equals the size also yields a last empty component after a trailing slash.
    for (size_t i = 0, j; i <= p.size(); i = j + 1) {
        j = p.find('/', i);
        if (j == std::string::npos) j = p.size();
        comps.push_back(p.substr(i, j - i));
    }
    // The leading slash is kept, and empty components are skipped, so repeated slashes collapse
    // into one.
    std::string out = p[0] == '/' ? "/" : "";
    bool matching = true;
    for (size_t k = 0; k < comps.size(); ++k) {
        const std::string& c = comps[k];
        if (c.empty()) continue;
        std::string cand = out + c;
        // Once a component has no match, the rest is copied unchanged, since there is no directory
        // left to look in; "." and ".." are never looked up.
        if (matching && c != "." && c != ".." && !Exists(cand)) {
            // For "data/Save.DAT" in a folder holding "DATA/save.dat", "data" matches "DATA", then
            // "Save.DAT" matches "save.dat", giving "DATA/save.dat".
            if (auto m = FindNoCase(out.empty() ? "." : out, c)) cand = out + *m;
            else matching = false;
        }
        out = cand;
        if (k + 1 < comps.size()) out += "/";
    }
    return out;
}

}  // namespace

bool ReadFile(const std::string& path, std::vector<uint8_t>& out, int64_t limit) {
    // Not blocking: opening a FIFO would wait for a writer before it could be refused.
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    struct stat st {};
    // The checks run on the descriptor, so the file checked is the file read. A file over the
    // limit is refused with EFBIG, anything but a regular file with EINVAL, and out is untouched
    // in both cases.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > limit) {
        close(fd);
        errno = S_ISREG(st.st_mode) ? EFBIG : EINVAL;
        return false;
    }
    out.clear();
    out.reserve(static_cast<size_t>(st.st_size));
    uint8_t buf[1 << 16];
    while (true) {
        ssize_t n = read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            close(fd);
            return false;
        }
        if (n == 0) break;
        // The limit is checked again for every chunk, because the size from fstat can go stale.
        if (static_cast<int64_t>(out.size()) + n > limit) {  // it grew while being read
            close(fd);
            errno = EFBIG;
            return false;
        }
        out.insert(out.end(), buf, buf + n);
    }
    close(fd);
    return true;
}

namespace {

// Writes all of [p, p + n) at the file's position.
bool WriteAll(int fd, const uint8_t* p, size_t n) {
    // Short writes go on from where they stopped and EINTR is retried; a write of 0 bytes counts
    // as failure, so the loop cannot spin.
    while (n > 0) {
        const ssize_t k = write(fd, p, n);
        if (k < 0 && errno == EINTR) continue;
        if (k <= 0) return false;
        p += k;
        n -= static_cast<size_t>(k);
    }
    return true;
}

}  // namespace

// Long runs of zeros (the gap before a game file's data, 1.9 MB) are left as holes where
// the file system keeps them: the file reads the same and takes no room for them.
bool WriteFile(const std::string& name, const void* data, size_t size) {
    // keepContent is false: the write truncates, so nothing needs copying from the read-through
    // folder first.
    const std::string path = WriteTarget(name, false);
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | NoFollow(), 0644);
    if (fd < 0) return false;
    const uint8_t* p = static_cast<const uint8_t*>(data);
    // A hole is made only for a run of at least 16 aligned, all-zero 4096-byte blocks (64 KiB);
    // shorter runs are written out as data.
    constexpr size_t kBlock = 4096, kLeastHole = 16 * kBlock;
    const auto zero = [p](size_t at) { return std::all_of(p + at, p + at + kBlock, [](uint8_t b) { return b == 0; }); };
    bool ok = true;
    for (size_t at = 0; ok && at < size;) {
        // The next run of whole zero blocks long enough for a hole: [hole, end).
        size_t hole = size, end = size;
        // The search starts at the first block boundary at or after at; for example, at = 5000
        // gives b = 8192. Each run of zero blocks is measured, and a run that is too short is
        // skipped together with the non-zero block that ends it.
        for (size_t b = (at + kBlock - 1) / kBlock * kBlock; b + kBlock <= size;) {
            size_t e = b;
            while (e + kBlock <= size && zero(e)) e += kBlock;
            if (e - b >= kLeastHole) {
                hole = b, end = e;
                break;
            }
            b = e + kBlock;  // block e holds something
        }
        // Writes the data up to the hole, then seeks past the hole instead of writing zeros. When
        // no hole is found, hole and end are both size and the loop ends.
        ok = WriteAll(fd, p + at, hole - at) && (hole == size || lseek(fd, static_cast<off_t>(end), SEEK_SET) >= 0);
        at = end;
    }
    // Seeking alone does not lengthen a file, so ftruncate gives a file that ends in a hole its
    // full size.
    if (ok && ftruncate(fd, static_cast<off_t>(size)) != 0) ok = false;  // a hole at the end still counts
    // The descriptor is closed on every path, and a failing close also fails the write.
    return close(fd) == 0 && ok;
}

namespace {

// Temporary files of earlier writes of the same target that a killed process left behind.
// A writer holds a lock on its temporary file until it is renamed, so a file nobody locks
// (and that is not brand new, in case its writer has not taken the lock yet) is stale.
void RemoveStaleTemporaries(const std::string& dir, const std::string& prefix) {
    // Keeps only names made of the prefix and six more characters, the shape mkstemp gives; for
    // "save.dat" that is ".save.dat." plus six, 16 characters in all.
    const time_t now = time(nullptr);
    std::vector<std::string> names;  // only the names are read: a large folder costs no stat per file
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d)) {
            const std::string name = e->d_name;
            if (name.size() == prefix.size() + 6 && name.compare(0, prefix.size(), prefix) == 0) names.push_back(name);
        }
        closedir(d);
    }
    for (const std::string& name : names) {
        const std::string full = JoinPath(dir, name);
        // O_NONBLOCK keeps a FIFO with that name from blocking the open, and O_NOFOLLOW keeps a
        // link from being followed.
        const int fd = open(full.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (fd < 0) continue;
        struct stat st {};
        // Removed only when regular, at least 2 seconds old, and free for an exclusive lock; a
        // live writer holds LOCK_EX, so the probe fails while it writes.
        if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && now - st.st_mtime >= 2 && flock(fd, LOCK_EX | LOCK_NB) == 0)
            unlink(full.c_str());
        close(fd);
    }
}

}  // namespace

// Writes a temporary file in the target's folder and renames it over the target, so readers see
// either the old file or the new one, whole. The mode is set and fsync called before the rename,
// so the name never points at data that is not on disk.
bool WriteFileAtomic(const std::string& name, const void* data, size_t size, uint32_t mode) {
    const std::string path = WriteTarget(name, false);
    const std::string dir = DirectoryOf(path).empty() ? "." : DirectoryOf(path);
    const std::string prefix = "." + FileNameOf(path) + ".";
    // Runs before this write's own temporary exists, so that temporary cannot be removed as stale.
    RemoveStaleTemporaries(dir, prefix);
    std::string temp = JoinPath(dir, prefix + "XXXXXX");
    const int fd = mkstemp(temp.data());
    if (fd < 0) return false;
    // Taken right after mkstemp. The 2-second age rule in RemoveStaleTemporaries covers the moment
    // before it.
    flock(fd, LOCK_EX);  // released when the file is closed, or when this process dies
    const uint8_t* p = static_cast<const uint8_t*>(data);
    bool ok = true;
    while (ok && size > 0) {
        const ssize_t n = write(fd, p, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) ok = false;
        else p += n, size -= static_cast<size_t>(n);
    }
    ok = ok && fchmod(fd, static_cast<mode_t>(mode)) == 0 && fsync(fd) == 0;
    ok = close(fd) == 0 && ok;
    if (ok && rename(temp.c_str(), path.c_str()) == 0) return true;
    // On any failure the temporary is removed, and the target keeps its old content.
    unlink(temp.c_str());
    return false;
}

bool FileExists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool DirectoryExists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool PathExists(const std::string& path) { return Exists(path); }

// Parents are created first by recursion. mkdir's own result is ignored, so a folder made
// meanwhile by someone else still counts, and only the final DirectoryExists decides.
bool CreateDirectories(const std::string& path) {
    if (path.empty()) return false;
    if (DirectoryExists(path)) return true;
    std::string parent = DirectoryOf(path);
    // DirectoryOf("/") is "/", so the parent != path test stops the recursion at the root.
    if (!parent.empty() && parent != path) CreateDirectories(parent);
    mkdir(path.c_str(), 0755);
    return DirectoryExists(path);
}

// Fails when the name exists already, so the caller knows it made the folder itself, mode 0700.
bool MakePrivateDirectory(const std::string& path) { return mkdir(path.c_str(), 0700) == 0; }

bool DeleteFile(const std::string& path) { return unlink(path.c_str()) == 0; }

std::vector<RDirEntry> ListDirectory(const std::string& path) {
    std::vector<RDirEntry> out;
    DIR* d = opendir(path.c_str());
    if (!d) return out;
    while (dirent* e = readdir(d)) {
        RDirEntry entry;
        entry.name = e->d_name;
        struct stat st;
        std::string full = JoinPath(path, entry.name);
        // lstat, so a link to a directory is listed as no directory, and RemoveTree unlinks it
        // rather than going into it. "." and ".." are listed too.
        entry.directory = lstat(full.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
        out.push_back(std::move(entry));
    }
    closedir(d);
    return out;
}

bool RemoveDirectory(const std::string& path) { return rmdir(path.c_str()) == 0; }

// Depth first: the contents go before the rmdir. Failures are ignored, so parts can remain.
void RemoveTree(const std::string& path) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) return;
    if (!S_ISDIR(st.st_mode)) {
        unlink(path.c_str());  // a link is removed, never followed
        return;
    }
    for (const RDirEntry& e : ListDirectory(path))
        if (e.name != "." && e.name != "..") RemoveTree(JoinPath(path, e.name));
    rmdir(path.c_str());
}

// --- files of game code ------------------------------------------------------------------

CFile::~CFile() { Close(); }

bool CFile::Open(const std::string& name, EOpenMode mode) {
    Close();
    // Reads use the name as given. Every write mode goes through WriteTarget, and every mode but
    // kWrite also keeps the content, so read-through data is copied first.
    const std::string path = mode == EOpenMode::kRead ? name : WriteTarget(name, mode != EOpenMode::kWrite);
    int flags = O_CLOEXEC | (mode == EOpenMode::kRead ? 0 : NoFollow());
    const char* how = "rb";
    switch (mode) {
        case EOpenMode::kRead: flags |= O_RDONLY; break;
        case EOpenMode::kWrite: flags |= O_WRONLY | O_CREAT | O_TRUNC, how = "wb"; break;
        case EOpenMode::kAppend: flags |= O_WRONLY | O_CREAT | O_APPEND, how = "ab"; break;
        // kUpdate neither truncates nor appends: bytes past those written keep their old values.
        case EOpenMode::kUpdate: flags |= O_WRONLY | O_CREAT, how = "wb"; break;
        case EOpenMode::kReadWrite: flags |= O_RDWR | O_CREAT, how = "r+b"; break;
    }
    // A truncating open must not empty a directory's name or a device: check first.
    if (struct stat st; stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        return false;
    }
    const int fd = open(path.c_str(), flags, 0644);
    if (fd < 0) return false;
    // Checked again on the descriptor, in case the name changed between stat and open.
    if (!IsRegularFile(fd)) {
        const int e = errno;
        close(fd);
        errno = e;
        return false;
    }
    file_ = fdopen(fd, how);  // fdopen never truncates
    if (!file_) {
        const int e = errno;
        close(fd);
        errno = e;
        return false;
    }
    path_ = path;
    // A fresh stream has no last direction, so the first read or write needs no seek.
    last_ = ELast::kNone;
    return true;
}

bool CFile::Close() {
    // Closing nothing succeeds; fclose also closes the descriptor taken over by fdopen.
    if (!file_) return true;
    const bool ok = std::fclose(file_) == 0;
    file_ = nullptr;
    return ok;
}

// Between reading and writing the stream must be positioned or flushed.
bool CFile::Switch(ELast to) {
    // When the direction changes, a seek to the current position satisfies stdio's rule. Seek and
    // Truncate reset last_ to kNone, so after them no extra seek is made.
    if (last_ != ELast::kNone && last_ != to && std::fseek(file_, 0, SEEK_CUR) != 0) return false;
    last_ = to;
    return true;
}

// Returns the byte (0 to 255), -1 at the end, and -2 for an error or no open file. The error flag
// is cleared, so a later call tries again.
int CFile::ReadByte() {
    if (!file_ || !Switch(ELast::kRead)) return -2;
    std::clearerr(file_);  // the end seen before is no end once the file has grown
    const int c = std::getc(file_);
    if (c != EOF) return c;
    return std::ferror(file_) ? (std::clearerr(file_), -2) : -1;
}

int CFile::PeekByte() {
    const int c = ReadByte();
    // Only a real byte is pushed back; the end or an error is reported again by the next read.
    if (c >= 0) std::ungetc(c, file_);
    return c;
}

// Appends to out, without clearing it, the bytes up to a CR or LF. With pastIt the terminator is
// consumed, a CR LF pair as one; without it the terminator stays for the next read. The result is
// false only for a stream error; the end of the file gives true.
bool CFile::ReadToLineEnd(std::string& out, bool pastIt) {
    if (!file_ || !Switch(ELast::kRead)) return false;
    flockfile(file_);  // one lock for the line, not one a byte
    clearerr_unlocked(file_);  // the end seen before is no end once the file has grown
    char run[256];
    size_t n = 0;
    int c;
    while ((c = getc_unlocked(file_)) != EOF && c != '\r' && c != '\n') {
        run[n++] = static_cast<char>(c);
        // Bytes are gathered in 256-byte runs and appended a run at a time.
        if (n == sizeof run) out.append(run, n), n = 0;
    }
    out.append(run, n);
    if (c != EOF && !pastIt) {
        std::ungetc(c, file_);
    } else if (c == '\r') {
        const int next = getc_unlocked(file_);
        // A lone CR ends the line, and a byte other than LF after it is pushed back.
        if (next != '\n' && next != EOF) std::ungetc(next, file_);
    }
    const bool failed = ferror_unlocked(file_) != 0;
    if (failed) clearerr_unlocked(file_);
    funlockfile(file_);
    return !failed;
}

bool CFile::Write(const void* data, size_t size) {
    if (!file_ || !Switch(ELast::kWrite)) return false;
    // A short write fails, and its error flag is cleared so later writes are tried afresh.
    if (std::fwrite(data, 1, size, file_) == size) return true;
    std::clearerr(file_);
    return false;
}

bool CFile::Flush() {
    if (!file_) return false;
    // Only writes leave anything to flush, so after reads this succeeds at once.
    if (last_ != ELast::kWrite || std::fflush(file_) == 0) return true;
    std::clearerr(file_);
    return false;
}

bool CFile::Seek(int64_t position) {
    // A negative position is refused with EINVAL. last_ is reset because the seek already
    // satisfies any direction change.
    if (!file_ || position < 0) return errno = EINVAL, false;
    last_ = ELast::kNone;
    return fseeko(file_, position, SEEK_SET) == 0;
}

int64_t CFile::Position() { return file_ ? static_cast<int64_t>(ftello(file_)) : -1; }

int64_t CFile::Size() {
    // The flush comes first so buffered writes are counted in the size from fstat.
    if (!file_ || !Flush()) return -1;
    struct stat st;
    return fstat(fileno(file_), &st) == 0 ? static_cast<int64_t>(st.st_size) : -1;
}

bool CFile::Truncate() {
    if (!file_ || !Flush()) return false;
    last_ = ELast::kNone;
    // Empties the file and moves back to its start; last_ is reset because the seek serves as the
    // direction switch.
    return ftruncate(fileno(file_), 0) == 0 && fseeko(file_, 0, SEEK_SET) == 0;
}

// --- names in the file system ------------------------------------------------------------

std::optional<RFileInfo> FileInfo(const std::string& path) {
    struct stat st;
    // stat follows links, so the information describes the link's target.
    if (stat(path.c_str(), &st) != 0) return std::nullopt;
    RFileInfo info;
    info.directory = S_ISDIR(st.st_mode);
    // Read-only only when nobody has write permission.
    info.readOnly = (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
    const std::string name = FileNameOf(path);
    // Dot names, except "." and "..", count as hidden.
    info.hidden = !name.empty() && name[0] == '.' && name != "." && name != "..";
    info.size = static_cast<int64_t>(st.st_size);
    // Nanoseconds since the epoch, in one 64-bit value.
    info.modified = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    info.identity = static_cast<uint64_t>(st.st_ino);
    return info;
}

bool CopyFileReplacing(const std::string& src, const std::string& target) {
    // The target goes through WriteTarget; the copy is written to a temporary file and renamed
    // over it, as WriteFileAtomic does.
    const std::string dst = WriteTarget(target, false);
    const int in = open(src.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return false;
    struct stat st;
    // A source that is not a regular file, or a target that is a directory, is refused before any
    // temporary file is made.
    if (!IsRegularFile(in) || fstat(in, &st) != 0 || DirectoryExists(dst)) {
        close(in);
        return false;
    }
    const std::string dir = DirectoryOf(dst);
    std::string temp = JoinPath(dir.empty() ? "." : dir, "." + FileNameOf(dst) + ".XXXXXX");
    const int out = mkstemp(temp.data());
    if (out < 0) {
        close(in);
        return false;
    }
    bool ok = true;
    char buf[1 << 16];
    while (ok) {
        const ssize_t n = read(in, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        for (ssize_t done = 0; ok && done < n;) {
            const ssize_t w = write(out, buf + done, static_cast<size_t>(n - done));
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) ok = false;
            else done += w;
        }
    }
    close(in);
    // The permission bits, including setuid, setgid and sticky (07777), come from the source;
    // fsync runs before the rename.
    ok = ok && fchmod(out, st.st_mode & 07777) == 0 && fsync(out) == 0;
    ok = close(out) == 0 && ok;
    if (ok && rename(temp.c_str(), dst.c_str()) == 0) return true;
    // errno is kept across the unlink, so the caller sees the cause of the failure.
    const int e = errno;
    unlink(temp.c_str());
    errno = e;
    return false;
}

bool MoveFile(const std::string& from, const std::string& to) {
    // Never overwrites: EEXIST when the target exists, ENOENT when the source is missing.
    if (!Exists(from) || Exists(to)) return errno = Exists(to) ? EEXIST : ENOENT, false;
    if (rename(from.c_str(), to.c_str()) == 0) return true;
    // Only EXDEV for a regular file falls back to copying; a directory moved across file systems
    // fails.
    if (errno != EXDEV || !FileExists(from)) return false;
    // Across file systems a file is copied, then the original removed.
    return CopyFileReplacing(from, to) && unlink(from.c_str()) == 0;
}

std::optional<RDiskSpace> DiskSpace(const std::string& path) {
    struct statvfs v;
    if (statvfs(path.c_str(), &v) != 0) return std::nullopt;
    RDiskSpace d;
    // Block counts times the fragment size give bytes; available is f_bavail, the space an
    // unprivileged user may use.
    d.total = static_cast<int64_t>(v.f_blocks) * static_cast<int64_t>(v.f_frsize);
    d.available = static_cast<int64_t>(v.f_bavail) * static_cast<int64_t>(v.f_frsize);
    return d;
}

std::string ConfinedPath(const std::string& name) {
    // A drive letter has no meaning inside the folder; it goes before the components are
    // looked at, so that "C:.." cannot become "..".
    const bool drive = name.size() >= 2 && name[1] == ':';
    std::string out, comp;
    auto flush = [&] {
        // Empty, "." and ".." components are dropped, so "C:..\a/./b" gives "a/b", and the result
        // is always relative.
        if (!comp.empty() && comp != "." && comp != "..") out += (out.empty() ? "" : "/") + comp;
        comp.clear();
    };
    for (size_t i = drive ? 2 : 0; i < name.size(); ++i) {
        if (name[i] == '/' || name[i] == '\\') flush();
        else comp += name[i];
    }
    flush();
    return out;
}

std::string JoinPath(const std::string& dir, const std::string& name) {
    // An empty dir returns the name unchanged, and a trailing slash gets no second one.
    if (dir.empty()) return name;
    if (dir.back() == '/') return dir + name;
    return dir + "/" + name;
}

std::string DirectoryOf(const std::string& path) {
    // "a" gives "", "/a" gives "/", and "/a/b" gives "/a".
    size_t k = path.find_last_of('/');
    if (k == std::string::npos) return "";
    if (k == 0) return "/";
    return path.substr(0, k);
}

std::string FileNameOf(const std::string& path) {
    size_t k = path.find_last_of('/');
    return k == std::string::npos ? path : path.substr(k + 1);
}

std::string StripExtension(const std::string& name) {
    size_t k = name.find_last_of('.');
    // A leading dot does not start an extension: ".profile" stays as it is.
    return k == std::string::npos || k == 0 ? name : name.substr(0, k);
}

std::string CurrentDirectory() {
    char buf[PATH_MAX];
    // Returns "." when getcwd fails, for example for a path longer than PATH_MAX.
    return getcwd(buf, sizeof buf) ? std::string(buf) : std::string(".");
}

bool ChangeDirectory(const std::string& path) { return chdir(path.c_str()) == 0; }

std::string AbsolutePath(const std::string& path) {
    if (!path.empty() && path[0] == '/') return path;
    return JoinPath(CurrentDirectory(), path);
}

std::string ResolvedPath(const std::string& path) {
    const std::string abs = AbsolutePath(path);
    // realpath resolves only existing paths. For a missing one, the parent is resolved recursively
    // and the last name added: "/real/link/new", with link pointing to /x, gives "/x/new".
    if (char* r = realpath(abs.c_str(), nullptr)) {
        std::string out = r;
        std::free(r);
        return out;
    }
    const std::string dir = DirectoryOf(abs), name = FileNameOf(abs);
    if (dir.empty() || dir == abs) return abs;
    const std::string parent = ResolvedPath(dir);
    // A ".." at the end of a missing path steps up from the resolved parent, never above "/".
    if (name == "..") return DirectoryOf(parent).empty() ? "/" : DirectoryOf(parent);
    if (name == "." || name.empty()) return parent;
    return JoinPath(parent, name);
}

std::string SystemTempDirectory() {
    if (auto t = GetEnv("TMPDIR"); t && !t->empty()) return *t;
    return "/tmp";
}

std::string SelfExecutablePath() {
    char buf[PATH_MAX];
    // Reads the process's /proc link. One byte of the buffer is left for the terminator, and an
    // unreadable link gives "".
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return "";
    buf[n] = 0;
    return buf;
}

std::optional<std::string> GetEnv(const std::string& name) {
    const char* v = std::getenv(name.c_str());
    // nullopt means unset, which callers can tell apart from a variable set to "".
    if (!v) return std::nullopt;
    return std::string(v);
}

}  // namespace Platform
