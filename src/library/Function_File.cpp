/*
 * Implements the game-code functions for binary and text files, file search, file names, disk
 * space, running programs, the registry and INI files, plus a few read-only variables.
 * RegisterFileFunctions registers all of them. Their shared state lives in RFiles: numbered slots
 * of open binary and text files, with text slot 0 as the unnumbered file of file_open_*; the
 * current search results; a registry store created on first use; and one held INI file whose
 * writes wait in memory. Before a call touches the disk or hands control to other code, it writes
 * the waiting INI changes through WriteIniFirst. FlushGameFiles and CloseGameFiles write those
 * changes too.
 */
#include "library/Function_File.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include <strings.h>

#include "code/Code_Error.h"
#include "code/Code_Exec.h"
#include "code/Code_Function.h"
#include "code/Code_State.h"
#include "library/File_Names.h"
#include "library/File_Numbers.h"
#include "library/Included_Files.h"
#include "library/Ini_File.h"
#include "library/Library_Calls.h"
#include "platform/Platform_Process.h"
#include "platform/Platform_System.h"
#include "platform/Platform_Window.h"
#include "resources/Resource_Tables.h"

using Platform::CFile;
using Platform::EOpenMode;
using Platform::ERegistryRead;
using Platform::ERegistryRoot;
using Platform::RRegistryValue;

// Destroying RFiles closes every open file and writes any waiting INI changes.
RFiles::~RFiles() { CloseGameFiles(*this); }

namespace {

// Writes the held INI file when writes wait: "" when done, else why it could not be. The
// writes are then lost, and the file is read again at the next call.
std::string WriteHeldIni(RHeldIni& ini) {
    // When no write waits, no file is touched.
    if (!ini.changed) return "";
    // changed is cleared before the save, so a save that failed is not tried again at every later
    // call.
    ini.changed = false;
    if (ini.contents.Save(Platform::MapPath(ini.heldPath))) {
        // Records the file as this save left it, so CurrentIni sees no outside change and does not
        // reload what was just written.
        ini.seen = Platform::FileInfo(Platform::MapPath(ini.heldPath));
        return "";
    }
    const std::string why = "Cannot write the INI file " + ini.heldPath + ": " + Platform::LastErrorText();
    // With heldPath cleared, CurrentIni's held-file test fails and the file is loaded anew.
    ini.heldPath.clear();
    return why;
}

}  // namespace

void CloseGameFiles(RFiles& files) {
    // Failures go to standard error with the file's game name, because no game code receives a
    // run-time error here.
    auto close = [](CFile& f, const std::string& name) {
        if (f.IsOpen() && !f.Close())
            std::fprintf(stderr, "kelvra-run: could not finish writing the file '%s': %s\n", name.c_str(),
                         Platform::LastErrorText().c_str());
    };
    for (RBinaryFile& b : files.binaryFiles) close(b.file, b.name);
    for (RTextFile& t : files.textFiles) {
        close(t.file, t.name);
        // state 0 marks a text slot as free. Binary slots are judged by IsOpen instead.
        t.state = 0;
    }
    // The waiting INI changes are written after all files are closed.
    if (const std::string why = WriteHeldIni(files.ini); !why.empty()) std::fprintf(stderr, "kelvra-run: %s\n", why.c_str());
}

// Only binary files are flushed here, because TextWrite already flushes text files after every
// write.
void FlushGameFiles(RLanguage& language, RFiles& files) {
    for (RBinaryFile& b : files.binaryFiles)
        if (b.file.IsOpen() && !b.file.Flush())
            RuntimeError(language, "Error writing file " + b.name + ": " + Platform::LastErrorText(), false);
    if (const std::string why = WriteHeldIni(files.ini); !why.empty()) RuntimeError(language, why, false);
}

Platform::CRegistryStore& RegistryStore(RFiles& files) {
    // The store is created at its default path on the first call, and later calls reuse it.
    if (!files.registry) files.registry = std::make_unique<Platform::CRegistryStore>(Platform::CRegistryStore::DefaultPath());
    return *files.registry;
}

// For example, game id 42 gives the key \Software\Kelvra\42.
std::string GameRegistryKey(int32_t gameId) { return "\\Software\\Kelvra\\" + std::to_string(gameId); }

namespace {

constexpr const char* kPreferencesKey = "\\Software\\Kelvra\\Version 8\\Preferences";

// An integer value of the preferences (a 32-bit number; other kinds do not count).
std::optional<bool> PreferenceFlag(Platform::CRegistryStore& store, const char* name) {
    RRegistryValue v;
    // Every read result other than found, including a failed read, counts as no preference.
    if (store.Read(ERegistryRoot::kCurrentUser, kPreferencesKey, name, v) != ERegistryRead::kFound) return std::nullopt;
    if (v.kind != RRegistryValue::EKind::kInteger || v.data.size() != 4) return std::nullopt;
    // The flag is true when any of the four bytes is nonzero, so byte order does not matter.
    return v.data[0] != 0 || v.data[1] != 0 || v.data[2] != 0 || v.data[3] != 0;
}

}  // namespace

bool SecureModePreferred(Platform::CRegistryStore& store) {
    if (store.KeyExists(ERegistryRoot::kCurrentUser, kPreferencesKey) != ERegistryRead::kFound) return false;
    // A missing or malformed Warning value counts as false. When KelvraRunning is present it must
    // be true as well; when it is absent, Warning alone decides. For example, Warning=1 with no
    // KelvraRunning gives true, while Warning=1 with KelvraRunning=0 gives false.
    bool flag = PreferenceFlag(store, "Warning").value_or(false);
    if (auto running = PreferenceFlag(store, "KelvraRunning")) flag = flag && *running;
    return flag;
}

namespace {

using Args = RValue*;

void Error(RLibraryCalls& g, const std::string& message) { RuntimeError(g.language, message, false); }

// Waiting INI writes reach the disk before a file function or another program looks at
// files or changes them, so that it sees them and they never undo what it did.
void WriteIniFirst(RLibraryCalls& g) {
    // The failure is reported, and the calling function still goes on with its own work.
    if (const std::string why = WriteHeldIni(g.files.ini); !why.empty()) Error(g, why);
}

// The host path of a name from game code. A name the file system cannot hold (one with
// a NUL character) is an error and gives false.
bool HostPath(RLibraryCalls& g, const RValue& name, std::string& out) {
    // Every caller that maps a name therefore writes the waiting INI changes first.
    WriteIniFirst(g);
    const std::string_view n = name.str.view();
    // A string_view can hold an embedded NUL, which would cut the host path short at that point.
    if (n.find('\0') != std::string_view::npos) {
        Error(g, "A file name cannot contain the character chr(0).");
        return false;
    }
    out = Platform::MapPath(std::string(n));
    return true;
}

// A refusal of secure mode: the name has a folder part.
bool RefusedInSecureMode(RLibraryCalls& g, const std::string& name, const std::string& message) {
    // Only names with a folder part are refused, so a bare name in the working directory can still
    // be written in secure mode.
    if (!g.files.secureMode || !Platform::NameHasFolderPart(name)) return false;
    Error(g, message);
    return true;
}

int64_t Int(const RValue& v) { return RoundToInt64(v.real); }

// --- binary files ------------------------------------------------------------------------

RBinaryFile* OpenBinary(RLibraryCalls& g, const RValue& id) {
    // Valid ids run from 1 to kMaxOpenFiles and must be open, so 0, a negative id, an id past the
    // limit and a closed slot all give nullptr.
    const int64_t n = Int(id);
    if (n < 1 || n > kMaxOpenFiles || !g.files.binaryFiles[n].file.IsOpen()) return nullptr;
    return &g.files.binaryFiles[n];
}

void F_file_bin_open(RLibraryCalls& g, CInstance*, CInstance*, int32_t, RValue& r, Args a) {
    // -1 stays the result for every refusal or failure below.
    r.SetReal(-1);
    const std::string name(a[0].str.view());
    const int64_t mode = Int(a[1]);
    // Mode 0 opens for reading, mode 1 for update (kUpdate), and any other value for read and
    // write. Only nonzero modes are subject to the secure-mode check.
    if (mode != 0 && RefusedInSecureMode(g, name, "In secure mode you cannot write file " + name)) return;
    std::string path;
    if (!HostPath(g, a[0], path)) return;
    int32_t slot = 1;
    while (slot <= kMaxOpenFiles && g.files.binaryFiles[slot].file.IsOpen()) ++slot;
    if (slot > kMaxOpenFiles) return Error(g, "Cannot open another file (maximum exceeded).");
    CFile& f = g.files.binaryFiles[slot].file;
    bool ok;
    if (mode == 0) {
        // A missing file is created empty, then read.
        ok = (Platform::PathExists(path) || (f.Open(path, EOpenMode::kUpdate) && f.Close())) && f.Open(path, EOpenMode::kRead);
    } else {
        ok = f.Open(path, mode == 1 ? EOpenMode::kUpdate : EOpenMode::kReadWrite);
    }
    if (!ok) return Error(g, "Error opening binary file.");
    // The name is kept for the error messages of FlushGameFiles and CloseGameFiles.
    g.files.binaryFiles[slot].name = name;
    r.SetReal(slot);
}

void F_file_bin_rewrite(RLibraryCalls& g, CInstance*, CInstance*, int32_t, RValue&, Args a) {
    RBinaryFile* b = OpenBinary(g, a[0]);
    if (!b) return Error(g, "Trying to rewrite unopened file.");
    if (!b->file.Truncate()) Error(g, "Error rewriting file.");
}

void F_file_bin_close(RLibraryCalls& g, CInstance*, CInstance*, int32_t, RValue&, Args a) {
    RBinaryFile* b = OpenBinary(g, a[0]);
    if (!b) return Error(g, "Trying to close unopened file.");
    if (!b->file.Close()) Error(g, "Error closing file.");
}

void F_file_bin_size(RLibraryCalls& g, CInstance*, CInstance*, int32_t, RValue& r, Args a) {
    RBinaryFile* b = OpenBinary(g, a[0]);
    if (!b) return Error(g, "File is not opened.");
    // The platform reports a failure as a negative size.
    const int64_t n = b->file.Size();
    if (n < 0) return Error(g, "Error retrieving file size.");
    r.SetReal(static_cast<double>(n));
}

void F_file_bin_position(RLibraryCalls& g, CInstance*, CInstance*, int32_t, RValue& r, Args a) {
    RBinaryFile* b = OpenBinary(g, a[0]);
    if (!b) return Error(g, "File is not opened.");
    const int64_t n = b->file.Position();
    if (n < 0) return Error(g, "Error retrieving file position.");
    r.SetReal(static_cast<double>(n));
}

void F_file_bin_seek(RLibraryCalls& g, CInstance*, CInstance*, int32_t, RValue&, Args a) {
    RBinaryFile* b = OpenBinary(g, a[0]);
    if (!b) return Error(g, "File is not opened.");
    // The position is rounded to a 64-bit integer before seeking.
    if (!b->file.Seek(Int(a[1]))) Error(g, "Error seeking.");
}

// Reading past the end is an error, as it was for the reference's block reads.
void F_file_bin_read_byte(RLibraryCalls& g, CInstance*, CInstance*, int32_t, RValue& r, Args a) {
    RBinaryFile* b = OpenBinary(g, a[0]);
    if (!b) return Error(g, "File is not opened.");
    const int c = b->file.ReadByte();
    // A negative value from ReadByte means either the end of the file or a read failure, and both
    // are reported the same way.
    if (c < 0) return Error(g, "Error reading byte.");
    r.SetReal(c);
}

void F_file_bin_write_byte(RLibraryCalls& g, CInstance*, CInstance*, int32_t, RValue&, Args a) {
    RBinaryFile* b = OpenBinary(g, a[0]);
    if (!b) return Error(g, "File is not opened.");
    // Only the low 8 bits are written: 300 becomes 44, and -1 becomes 255.
    const uint8_t byte = static_cast<uint8_t>(Int(a[1]) & 0xFF);
    if (!b->file.Write(&byte, 1)) Error(g, "Error writing byte.");
}

// --- text files --------------------------------------------------------------------------

enum class ETextOpen { kRead, kWrite, kAppend };

// Opens `slot` (closed beforehand); false with the Part's message when the platform fails.
bool OpenText(RLibraryCalls& g, RTextFile& t, const std::string& name, const std::string& path, ETextOpen how) {
    // The array is indexed by the ETextOpen value, so its order must follow kRead, kWrite,
    // kAppend.
    static constexpr const char* kFailures[] = {"Error opening file for reading.", "Error opening file for writing.",
                                                "Error opening file for appending."};
    const EOpenMode mode = how == ETextOpen::kRead ? EOpenMode::kRead
                           : how == ETextOpen::kWrite ? EOpenMode::kWrite
                                                      : EOpenMode::kAppend;
    if (!t.file.Open(path, mode)) {
        Error(g, kFailures[static_cast<int>(how)]);
        return false;
    }
    // state 1 means open for reading and state 2 means open for writing or appending. NumberedText
    // and DefaultText select files by these values, and 0 means closed.
    t.state = how == ETextOpen::kRead ? 1 : 2;
    t.name = name;
    return true;
}

bool RefusedTextOpen(RLibraryCalls& g, const std::string& name, ETextOpen how) {
    // Opening for reading is never refused.
    if (how == ETextOpen::kRead) return false;
    return RefusedInSecureMode(g, name, (how == ETextOpen::kWrite ? "In secure mode you cannot write file "
                                                                   : "In secure mode you cannot append to file ") + name);
}

template <ETextOpen How>
void F_file_text_open(RLibraryCalls& g, CInstance*, CInstance*, int32_t, RValue& r, Args a) {
    r.SetReal(-1);
    const std::string name(a[0].str.view());
    if (RefusedTextOpen(g, name, How)) return;
    std::string path;
    if (!HostPath(g, a[0], path)) return;
    // A missing file gives -1 without an error.
    if (How == ETextOpen::kRead && !Platform::PathExists(path)) return;
    int32_t slot = 1;
    while (slot <= kMaxOpenFiles && g.files.textFiles[slot].state != 0) ++slot;
    if (slot > kMaxOpenFiles) return Error(g, "Cannot open another file (maximum exceeded).");
    // state is set only after a successful open, so the slot stays free when the open fails.
    if (OpenText(g, g.files.textFiles[slot], name, path, How)) r.SetReal(slot);
}

void CloseText(RLibraryCalls& g, RTextFile& t) {
    const bool ok = t.file.Close();
    t.state = 0;
    if (!ok) Error(g, "Error closing file.");
}

template <ETextOpen How>
void F_file_open(RLibraryCalls& g, CInstance*, CInstance*, int32_t, RValue&, Args a) {
    const std::string name(a[0].str.view());
    if (RefusedTextOpen(g, name, How)) return;
    // All file_open_* calls share slot 0. A file already open there is closed first, even when the
    // new open fails afterwards.
    RTextFile& t = g.files.textFiles[0];
    if (t.state != 0) CloseText(g, t);
    std::string path;
    if (!HostPath(g, a[0], path)) return;
    // A missing file leaves the default slot closed, with no error.
    if (How == ETextOpen::kRead && !Platform::PathExists(path)) return;
    OpenText(g, t, name, path, How);
}

void F_file_text_close(RLibraryCalls& g, CInstance*, CInstance*, int32_t, RValue&, Args a) {
    const int64_t n = Int(a[0]);
    // An id out of range is an error, but an in-range slot that is already closed is ignored
    // without one.
    if (n < 1 || n > kMaxOpenFiles) return Error(g, "Trying to close unexisting text file.");
    if (g.files.textFiles[n].state != 0) CloseText(g, g.files.textFiles[n]);
}

void F_file_close(RLibraryCalls& g, CInstance*, CInstance*, int32_t, RValue&, Args) {
    // Closing when nothing is open is not an error.
    if (g.files.textFiles[0].state != 0) CloseText(g, g.files.textFiles[0]);
}

// The numbered text file `id` when it is in `state`, else nothing.
RTextFile* NumberedText(RLibraryCalls& g, const RValue& id, int32_t state) {
    const int64_t n = Int(id);
    // The state must match exactly, so a read on a file opened for writing gets nullptr and the
    // caller's "not opened" error.
    if (n < 1 || n > kMaxOpenFiles || g.files.textFiles[n].state != state) return nullptr;
    return &g.files.textFiles[n];
}

RTextFile* DefaultText(RLibraryCalls& g, int32_t state) {
    return g.files.textFiles[0].state == state ? &g.files.textFiles[0] : nullptr;
}

bool LineEnd(int c) { return c == '\r' || c == '\n'; }

// The operations on an open text file; each reports its own platform failures.
enum class ETextRead { kString, kReal, kLine, kEof, kEoln };

void TextRead(RLibraryCalls& g, RTextFile& t, ETextRead what, RValue& r) {
    CFile& f = t.file;
    bool failed = false;
    // A PeekByte result of -2 is recorded as a failure. Every negative result, whether end of file
    // or failure, is returned as -1.
    auto peek = [&] {
        const int c = f.PeekByte();
        failed = failed || c == -2;
        return c < 0 ? -1 : c;
    };
    switch (what) {
        // Gives 1 at the end of the file, and also after a failed peek.
        case ETextRead::kEof: r.SetReal(peek() < 0 ? 1 : 0); return;
        case ETextRead::kEoln: {
            const int c = peek();
            // The end of the file counts as the end of a line too.
            r.SetReal(c < 0 || LineEnd(c) ? 1 : 0);
            return;
        }
        case ETextRead::kString: {
            std::string s;
            // kString returns the text before the line end. kLine calls the same reader with its
            // second argument true and discards the text.
            if (!f.ReadToLineEnd(s)) return Error(g, "Error reading string.");
            r.SetString(RString(s));
            return;
        }
        case ETextRead::kReal: {
            // ReadTextFileReal looks ahead through peek and consumes bytes through the second
            // lambda. The error depends only on the failure flag that peek sets.
            const double v = ReadTextFileReal(peek, [&] { f.ReadByte(); });
            if (failed) return Error(g, "Error reading real.");
            r.SetReal(v);
            return;
        }
        case ETextRead::kLine: {
            std::string rest;
            // readln leaves the result untouched.
            if (!f.ReadToLineEnd(rest, true)) Error(g, "Error reading line.");
            return;
        }
    }
}

template <ETextRead What>
void F_file_text_read(RLibraryCalls& g, CInstance*, CInstance*, int32_t, RValue& r, Args a) {
    RTextFile* t = NumberedText(g, a[0], 1);
    if (!t) return Error(g, "File is not opened for reading.");
    TextRead(g, *t, What, r);
}

template <ETextRead What>
void F_file_read(RLibraryCalls& g, CInstance*, CInstance*, int32_t, RValue& r, Args) {
    RTextFile* t = DefaultText(g, 1);
    const bool test = What == ETextRead::kEof || What == ETextRead::kEoln;
    // file_eof and file_eoln use a wording that differs from the other default-file reads.
    if (!t) return Error(g, test ? "File is not opened for reading." : "File not opened for reading.");
    TextRead(g, *t, What, r);
}

// Writes and flushes: what the game wrote is on disk when the call returns.
void TextWrite(RLibraryCalls& g, RTextFile* t, const std::string& text) {
    if (!t) return Error(g, "File not opened for writing.");
    // A failed write and a failed flush give the same message, which names the file and the
    // platform's error text.
    if (!t->file.Write(text.data(), text.size()) || !t->file.Flush())
        Error(g, "Error writing file " + t->name + ": " + Platform::LastErrorText());
}

void F_file_text_write_string(RLibraryCalls& g, CInstance*, CInstance*, int32_t, RValue&, Args a) {
    TextWrite(g, NumberedText(g, a[0], 2), std::string(a[1].str.view()));
}
void F_file_text_write_real(RLibraryCalls& g, CInstance*, CInstance*, int32_t, RValue&, Args a) {
    TextWrite(g, NumberedText(g, a[0], 2), TextFileReal(a[1].real));
}
void F_file_text_writeln(RLibraryCalls& g, CInstance*, CInstance*, int32_t, RValue&, Args a) {
    // The line end is always a carriage return and a line feed, whatever the host.
    TextWrite(g, NumberedText(g, a[0], 2), "\r\n");
}
void F_file_write_string(RLibraryCalls& g, CInstance*, CInstance*, int32_t, RValue&, Args a) {
    TextWrite(g, DefaultText(g, 2), std::string(a[0].str.view()));
}
void F_file_write_real(RLibraryCalls& g, CInstance*, CInstance*, int32_t, RValue&, Args a) {
    TextWrite(g, DefaultText(g, 2), TextFileReal(a[0].real));
}
void F_file_writeln(RLibraryCalls& g, CInstance*, CInstance*, int32_t, RValue&, Args) {
    TextWrite(g, DefaultText(g, 2), "\r\n");
}

// --- files and directories ---------------------------------------------------------------

void F_file_exists(RLibraryCalls& g, CInstance*, CInstance*, int32_t, RValue& r, Args a) {
    std::string path;
    // A name that HostPath rejects gives 0, after its error.
    r.SetReal(HostPath(g, a[0], path) && Platform::FileExists(path) ? 1 : 0);
}

void F_directory_exists(RLibraryCalls& g, CInstance*, CInstance*, int32_t, RValue& r, Args a) {
    std::string path;
    r.SetReal(HostPath(g, a[0], path) && Platform::DirectoryExists(path) ? 1 : 0);
}

void F_file_delete(RLibraryCalls& g, CInstance*, CInstance*, int32_t, RValue&, Args a) {
    const std::string name(a[0].str.view());
    if (RefusedInSecureMode(g, name, "In Secure mode you cannot delete file " + name)) return;
    std::string path;
    // A missing file is skipped silently. The result of DeleteFile is not checked.
    if (HostPath(g, a[0], path) && Platform::FileExists(path)) Platform::DeleteFile(path);
}

void F_file_rename(RLibraryCalls& g, CInstance*, CInstance*, int32_t, RValue&, Args a) {
    const std::string from(a[0].str.view()), to(a[1].str.view());
    // The secure-mode check covers both names.
    if (g.files.secureMode && (Platform::NameHasFolderPart(from) || Platform::NameHasFolderPart(to)))
        return Error(g, "In Secure mode you cannot rename file " + from + " into " + to);
    std::string pathFrom, pathTo;
    // The second name is mapped only when the first one maps.
    if (HostPath(g, a[0], pathFrom) && HostPath(g, a[1], pathTo)) Platform::MoveFile(pathFrom, pathTo);
}

void F_file_copy(RLibraryCalls& g, CInstance*, CInstance*, int32_t, RValue&, Args a) {
    const std::string from(a[0].str.view()), to(a[1].str.view());
    if (g.files.secureMode && (Platform::NameHasFolderPart(from) || Platform::NameHasFolderPart(to)))
        return Error(g, "In Secure mode you cannot copy file " + from + " to " + to);
    std::string pathFrom, pathTo;
    if (HostPath(g, a[0], pathFrom) && HostPath(g, a[1], pathTo)) Platform::CopyFileReplacing(pathFrom, pathTo);
}

void F_directory_create(RLibraryCalls& g, CInstance*, CInstance*, int32_t, RValue&, Args a) {
    const std::string name(a[0].str.view());
    if (RefusedInSecureMode(g, name, "In Secure mode you cannot create directory " + name)) return;
    std::string path;
    if (HostPath(g, a[0], path)) Platform::CreateDirectories(path);
}

// The attribute bits of the language's fa_ constants.
constexpr int32_t kReadOnly = 1, kHidden = 2, kSystem = 4, kDirectory = 16;

int32_t AttributeBits(const Platform::RFileInfo& info) {
    // kSystem is never set here, so asking only for the system bit always gives 0.
    return (info.readOnly ? kReadOnly : 0) | (info.hidden ? kHidden : 0) | (info.directory ? kDirectory : 0);
}

void F_file_attributes(RLibraryCalls& g, CInstance*, CInstance*, int32_t, RValue& r, Args a) {
    // -1 is the result when the name is rejected or the file has no information.
    r.SetReal(-1);
    std::string path;
    if (!HostPath(g, a[0], path)) return;
    const auto info = Platform::FileInfo(path);
    // Gives 1 when any requested bit is present. For example, a read-only folder has bits 17, so
    // mask 16 gives 1.
    if (info) r.SetReal((AttributeBits(*info) & Int(a[1])) != 0 ? 1 : 0);
}

void GiveNextFound(RFiles& files, RValue& r) {
    RFileSearch& s = files.search;
    // Gives an empty string with no search and after the last name.
    if (!s.active || s.next >= s.names.size()) return r.SetString(RString());
    r.SetString(RString(s.names[s.next++]));
}

// The whole folder is read at the first call, in name order (letter case aside), which
// a directory search of the reference gave on its usual file system.
void F_file_find_first(RLibraryCalls& g, CInstance*, CInstance*, int32_t, RValue& r, Args a) {
    WriteIniFirst(g);
    RFileSearch& s = g.files.search;
    // Any earlier search is discarded, even when this one fails.
    s = RFileSearch{};
    r.SetString(RString());
    std::string mask(a[0].str.view());
    if (mask.find('\0') != std::string::npos) return Error(g, "A file name cannot contain the character chr(0).");
    const size_t cut = mask.find_last_of("\\/:");
    const std::string folder = cut == std::string::npos ? "" : mask.substr(0, cut + 1);
    const std::string pattern = mask.substr(cut == std::string::npos ? 0 : cut + 1);
    // A mask without a folder lists "." directly, without MapPath.
    const std::string dir = folder.empty() ? "." : Platform::MapPath(folder);
    const int32_t wanted = static_cast<int32_t>(Int(a[1]));
    for (const Platform::RDirEntry& e : Platform::ListDirectory(dir)) {
        if (!MaskMatches(pattern, e.name)) continue;
        const auto info = Platform::FileInfo(Platform::JoinPath(dir, e.name));
        const int32_t bits = info ? AttributeBits(*info) : 0;
        // Hidden and directory entries are kept only when their bits appear in wanted, and
        // ordinary files are always kept. An entry without file information counts as an ordinary
        // file.
        if (bits & (kHidden | kSystem | kDirectory) & ~wanted) continue;
        s.names.push_back(e.name);
    }
    // Ties between names that differ only in case are broken by byte order, so "A.txt" comes
    // before "a.txt".
    std::sort(s.names.begin(), s.names.end(), [](const std::string& x, const std::string& y) {
        const int c = strcasecmp(x.c_str(), y.c_str());
        return c != 0 ? c < 0 : x < y;
    });
    // The search stays inactive when nothing matched, so find_next returns an empty string.
    s.active = !s.names.empty();
    GiveNextFound(g.files, r);
}

void F_file_find_next(RLibraryCalls& g, CInstance*, CInstance*, int32_t, RValue& r, Args) { GiveNextFound(g.files, r); }
void F_file_find_close(RLibraryCalls& g, CInstance*, CInstance*, int32_t, RValue&, Args) { g.files.search = RFileSearch{}; }

template <std::string (*Part)(const std::string&)>
void F_filename_part(RLibraryCalls&, CInstance*, CInstance*, int32_t, RValue& r, Args a) {
    r.SetString(RString(Part(std::string(a[0].str.view()))));
}
void F_filename_change_ext(RLibraryCalls&, CInstance*, CInstance*, int32_t, RValue& r, Args a) {
    r.SetString(RString(FileNameChangeExt(std::string(a[0].str.view()), std::string(a[1].str.view()))));
}

// disk_free and disk_size: a drive letter stands for the folder it is mapped to.
template <bool Free>
void F_disk_space(RLibraryCalls&, CInstance*, CInstance*, int32_t argc, RValue& r, Args a) {
    r.SetReal(-1);
    std::string where = ".";
    if (argc >= 1 && a[0].IsString() && !a[0].str.empty()) {
        // Only the first character counts, so "c:\" means drive C. A string starting with a
        // non-letter gives -1. A non-string or empty argument measures the working directory.
        const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(a[0].str.view()[0])));
        if (letter < 'A' || letter > 'Z') return;
        where = Platform::DriveRoot(letter);
    }
    // -1 stays the result when the platform has no figures.
    if (const auto d = Platform::DiskSpace(where)) r.SetReal(static_cast<double>(Free ? d->available : d->total));
}

// --- included files, command line, environment, programs ---------------------------------

void F_export_include_file(RLibraryCalls& g, CInstance*, CInstance*, int32_t, RValue&, Args a) {
    WriteIniFirst(g);
    ExportIncludeFileByName(g.language, g.resources, g.files, a[0].str.str());
}
void F_export_include_file_location(RLibraryCalls& g, CInstance*, CInstance*, int32_t, RValue&, Args a) {
    WriteIniFirst(g);
    ExportIncludeFileToLocation(g.language, g.resources, g.files, a[0].str.str(), a[1].str.str());
}
void F_discard_include_file(RLibraryCalls& g, CInstance*, CInstance*, int32_t, RValue&, Args a) {
    WriteIniFirst(g);
    DiscardIncludeFile(g.language, g.resources, a[0].str.str());
}

// Parameter 0 is the game file (the program, for a game carried by the runner itself);
// the runner's own options are not among them.
void F_parameter_count(RLibraryCalls& g, CInstance*, CInstance*, int32_t, RValue& r, Args) {
    // The count excludes parameter 0, so parameter_string(parameter_count()) gives the last
    // parameter.
    r.SetReal(static_cast<double>(g.files.parameters.size()));
}
void F_parameter_string(RLibraryCalls& g, CInstance*, CInstance*, int32_t, RValue& r, Args a) {
    const int64_t n = RoundToInt64(a[0].real);
    // With two parameters, 1 and 2 give parameters[0] and parameters[1], while 3 and any negative
    // number give "".
    if (n == 0) r.SetString(RString(g.files.programPath));
    else if (n > 0 && n <= static_cast<int64_t>(g.files.parameters.size())) r.SetString(RString(g.files.parameters[n - 1]));
    else r.SetString(RString());
}
void F_environment_get_variable(RLibraryCalls&, CInstance*, CInstance*, int32_t, RValue& r, Args a) {
    // An unset variable gives "".
    r.SetString(RString(Platform::GetEnv(a[0].str.str()).value_or("")));
}

bool EndsWithExe(const std::string& name) {
    // The test ignores case, so "GAME.EXE" matches.
    return name.size() >= 4 && strcasecmp(name.c_str() + name.size() - 4, ".exe") == 0;
}

// The program a command line names, as a host path or a name to find on PATH: a name
// with a folder part is mapped; a bare name is taken from the working directory when a
// program of that name is there. A Windows program ("x.exe") also runs as a native
// program of the same name without ".exe".
std::string LocateProgram(const std::string& name) {
    // For example, "tool.exe" tries "tool.exe" first and then "tool".
    std::vector<std::string> candidates{name};
    if (EndsWithExe(name)) candidates.push_back(name.substr(0, name.size() - 4));
    for (const std::string& c : candidates) {
        // A name with \, / or : is mapped and accepted only when FindProgram finds it there. It is
        // never looked up on PATH.
        if (c.find_first_of("\\/:") != std::string::npos) {
            if (const std::string p = Platform::MapPath(c); !Platform::FindProgram(p).empty()) return p;
            continue;
        }
        // The "./" prefix makes the bare name a path into the working directory rather than a name
        // to look up.
        if (const std::string local = Platform::MapPath(c); Platform::FileExists(local) &&
                                                           !Platform::FindProgram("./" + local).empty())
            return "./" + local;
        // Otherwise the bare name itself is returned for PATH lookup, not the path that
        // FindProgram found.
        if (!Platform::FindProgram(c).empty()) return c;
    }
    return "";
}

void ReportMissingProgram(RLibraryCalls& g, const std::string& prog, const std::string& name) {
    // Names ending in ".exe" get the longer message.
    if (EndsWithExe(name))
        return Error(g, "Cannot execute " + prog + ": " + name +
                            " is a Windows program and no program of that name exists on this system");
    Error(g, "Cannot execute " + prog);
}

void F_execute_program(RLibraryCalls& g, CInstance*, CInstance*, int32_t, RValue&, Args a) {
    WriteIniFirst(g);
    const std::string prog(a[0].str.view()), arg(a[1].str.view());
    if (g.files.secureMode) return Error(g, "In Secure mode you cannot execute program " + prog);
    if ((prog + arg).find('\0') != std::string::npos) return Error(g, "Cannot execute " + prog);
    // prog and arg are split as one command line, so argv[0] is the first word of the joined text,
    // not necessarily all of prog.
    std::vector<std::string> argv = Platform::SplitCommandLine(prog + " " + arg);
    if (argv.empty()) return Error(g, "Cannot execute " + prog);
    const std::string name = argv[0];
    // The located path replaces argv[0], while the messages keep quoting the game's own prog.
    argv[0] = LocateProgram(name);
    if (argv[0].empty()) return ReportMissingProgram(g, prog, name);
    std::string why;
    const int64_t pid = Platform::StartProgram(argv, why);
    if (pid < 0) return Error(g, "Cannot execute " + prog);
    // A false third argument returns at once, and the program runs on alone.
    if (!IsTrue(a[2].real)) return;
    // The game stands still; only the window keeps being painted meanwhile. A stop request
    // ends the program too, and the game's code stops where it looks at the request.
    Platform::WaitForProgram(pid, Platform::PumpWindowEvents);
}

bool IsWebAddress(const std::string& s) {
    return s.find("://") != std::string::npos || strncasecmp(s.c_str(), "www.", 4) == 0 ||
           strncasecmp(s.c_str(), "mailto:", 7) == 0;
}

// A program runs with the arguments; a document, folder or web address goes to the
// desktop's handler.
void F_execute_shell(RLibraryCalls& g, CInstance*, CInstance*, int32_t, RValue&, Args a) {
    WriteIniFirst(g);
    const std::string prog(a[0].str.view()), arg(a[1].str.view());
    if (g.files.secureMode) return Error(g, "In Secure mode you cannot execute program " + prog);
    if ((prog + arg).find('\0') != std::string::npos) return Error(g, "Cannot execute " + prog);
    std::string why;
    // A web address skips program lookup, and arg is not used.
    if (IsWebAddress(prog)) {
        if (!Platform::OpenWithDesktop(prog, why)) Error(g, "Cannot execute " + prog);
        return;
    }
    const std::string program = LocateProgram(prog);
    if (!program.empty()) {
        // Unlike execute_program, prog is not split: only arg is split, and the located program
        // goes first. execute_shell never waits for the program.
        std::vector<std::string> argv = Platform::SplitCommandLine(arg);
        argv.insert(argv.begin(), program);
        if (Platform::StartProgram(argv, why) < 0) Error(g, "Cannot execute " + prog);
        return;
    }
    const std::string path = Platform::MapPath(prog);
    // Anything that is not a program must exist after mapping. It is then given to the desktop
    // without arg.
    if (!Platform::PathExists(path)) return ReportMissingProgram(g, prog, prog);
    if (!Platform::OpenWithDesktop(path, why)) Error(g, "Cannot execute " + prog);
}

// The file's lines, each ended by a carriage return, run as game code.
void F_execute_file(RLibraryCalls& g, CInstance* self, CInstance* other, int32_t argc, RValue& result, Args args) {
    // With no arguments nothing happens, not even the INI write.
    if (argc < 1) return;
    WriteIniFirst(g);
    // The file is opened in binary mode, so a carriage return stays at the line's end and is
    // removed by hand. Lines ended by CR LF and by LF alone give the same result.
    std::ifstream in(Platform::MapPath(args[0].str.str()), std::ios::binary);
    if (!in) return RuntimeError(g.language, "Trying to execute non-existing file.", false);
    std::string text, line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        text += line;
        // Every line, the last included, gets a carriage return. For example, "a\r\nb" becomes
        // "a\rb\r".
        text += '\r';
    }
    // Arguments after the file name become the arguments of the executed code. The label names the
    // source in error messages.
    ExecuteString(g.language, self, other, text, args + 1, argc - 1, result, "file to be executed");
}

// --- registry ----------------------------------------------------------------------------

// A store that cannot be used is reported; a missing key or value is not.
void StoreFailure(RLibraryCalls& g, Platform::CRegistryStore& store) {
    // The message includes the store's path and its own error text.
    Error(g, "Cannot use the registry store " + store.Path() + ": " + store.Error());
}

RRegistryValue RealValue(double x) {
    RRegistryValue v;
    // A real is stored as 8 binary bytes, low byte first on every host. For example, 1.0 (bits
    // 0x3FF0000000000000) is stored as 00 00 00 00 00 00 F0 3F.
    v.kind = RRegistryValue::EKind::kBinary;
    v.data.resize(8);
    uint64_t bits;
    std::memcpy(&bits, &x, 8);
    for (int i = 0; i < 8; ++i) v.data[i] = static_cast<uint8_t>(bits >> (8 * i));
    return v;
}

RRegistryValue StringValue(std::string_view s) {
    RRegistryValue v;
    // The string's bytes are stored as they are, with no terminating NUL.
    v.data.assign(s.begin(), s.end());
    return v;
}

void RegistryWrite(RLibraryCalls& g, ERegistryRoot root, const std::string& key, const std::string& name,
                   const RRegistryValue& v) {
    Platform::CRegistryStore& store = RegistryStore(g.files);
    if (!store.Write(root, key, name, v)) StoreFailure(g, store);
}

// A value of the wrong kind reads as missing.
void RegistryRead(RLibraryCalls& g, ERegistryRoot root, const std::string& key, const std::string& name, bool real,
                  RValue& r) {
    // 0 or "" stays the result for every case below that does not read a value.
    if (real) r.SetReal(0);
    else r.SetString(RString());
    Platform::CRegistryStore& store = RegistryStore(g.files);
    RRegistryValue v;
    const ERegistryRead got = store.Read(root, key, name, v);
    // Only a failed store is reported, and a missing key or value is not.
    if (got == ERegistryRead::kFailed) return StoreFailure(g, store);
    if (got != ERegistryRead::kFound) return;
    // A real must be an 8-byte binary value, and a string must be a string value. Any other kind
    // leaves the default from above.
    if (real && v.kind == RRegistryValue::EKind::kBinary && v.data.size() == 8) {
        uint64_t bits = 0;
        for (int i = 0; i < 8; ++i) bits |= static_cast<uint64_t>(v.data[i]) << (8 * i);
        double x;
        std::memcpy(&x, &bits, 8);
        r.SetReal(x);
    } else if (!real && v.kind == RRegistryValue::EKind::kString) {
        r.SetString(RString(std::string_view(reinterpret_cast<const char*>(v.data.data()), v.data.size())));
    }
}

void RegistryExists(RLibraryCalls& g, ERegistryRoot root, const std::string& key, const std::string& name, RValue& r) {
    r.SetReal(0);
    Platform::CRegistryStore& store = RegistryStore(g.files);
    // The key is created before the value is read, so an existence test on a missing key leaves
    // that key behind.
    if (!store.CreateKey(root, key)) return StoreFailure(g, store);
    RRegistryValue v;
    const ERegistryRead got = store.Read(root, key, name, v);
    if (got == ERegistryRead::kFailed) return StoreFailure(g, store);
    r.SetReal(got == ERegistryRead::kFound ? 1 : 0);
}

std::string OwnKey(RLibraryCalls& g) { return GameRegistryKey(g.resources.gameId); }

void F_registry_write_string(RLibraryCalls& g, CInstance*, CInstance*, int32_t, RValue&, Args a) {
    // The game's own key always lives under the current user, whatever registry_set_root chose.
    RegistryWrite(g, ERegistryRoot::kCurrentUser, OwnKey(g), a[0].str.str(), StringValue(a[1].str.view()));
}
void F_registry_write_real(RLibraryCalls& g, CInstance*, CInstance*, int32_t, RValue&, Args a) {
    RegistryWrite(g, ERegistryRoot::kCurrentUser, OwnKey(g), a[0].str.str(), RealValue(a[1].real));
}
template <bool Real>
void F_registry_read(RLibraryCalls& g, CInstance*, CInstance*, int32_t, RValue& r, Args a) {
    RegistryRead(g, ERegistryRoot::kCurrentUser, OwnKey(g), a[0].str.str(), Real, r);
}
void F_registry_exists(RLibraryCalls& g, CInstance*, CInstance*, int32_t, RValue& r, Args a) {
    RegistryExists(g, ERegistryRoot::kCurrentUser, OwnKey(g), a[0].str.str(), r);
}
void F_registry_set_root(RLibraryCalls& g, CInstance*, CInstance*, int32_t, RValue&, Args a) {
    const int64_t root = Int(a[0]);
    // Roots 0 to 3 are taken as given. Any other value falls back to the current user without an
    // error, so 7 gives kCurrentUser.
    g.files.registryRoot = root >= 0 && root <= 3 ? static_cast<ERegistryRoot>(root) : ERegistryRoot::kCurrentUser;
}
template <bool Real>
void F_registry_write_ext(RLibraryCalls& g, CInstance*, CInstance*, int32_t, RValue&, Args a) {
    const std::string key(a[0].str.view());
    // Secure mode refuses every _ext write, but _ext reads and existence tests stay allowed.
    if (g.files.secureMode) return Error(g, "In Secure mode you cannot write registry entries in " + key);
    RegistryWrite(g, g.files.registryRoot, key, a[1].str.str(), Real ? RealValue(a[2].real) : StringValue(a[2].str.view()));
}
template <bool Real>
void F_registry_read_ext(RLibraryCalls& g, CInstance*, CInstance*, int32_t, RValue& r, Args a) {
    RegistryRead(g, g.files.registryRoot, a[0].str.str(), a[1].str.str(), Real, r);
}
void F_registry_exists_ext(RLibraryCalls& g, CInstance*, CInstance*, int32_t, RValue& r, Args a) {
    RegistryExists(g, g.files.registryRoot, a[0].str.str(), a[1].str.str(), r);
}

// --- INI files ---------------------------------------------------------------------------

constexpr size_t kMaxIniText = 2047;

void F_ini_open(RLibraryCalls& g, CInstance*, CInstance*, int32_t, RValue&, Args a) {
    const std::string name(a[0].str.view());
    // The folder test comes before the NUL test, so a name with both errors reports the folder.
    if (Platform::NameHasFolderPart(name)) return Error(g, "INI files must be located in the same directory as the program");
    if (name.find('\0') != std::string::npos) return Error(g, "A file name cannot contain the character chr(0).");
    // The path is fixed against the working directory at open time, so a later change of directory
    // does not move it.
    const std::string path = Platform::JoinPath(Platform::CurrentDirectory(), name);
    // Switching to another file writes the old file's waiting changes. Reopening the same file
    // keeps them waiting.
    if (path != g.files.ini.heldPath) WriteIniFirst(g);
    // Only the path is set here, and CurrentIni loads the file when it is first used.
    g.files.ini.path = path;
}

// What the file holds stays held, its writes waiting for the end of the step.
void F_ini_close(RLibraryCalls& g, CInstance*, CInstance*, int32_t, RValue&, Args) { g.files.ini.path.clear(); }

bool SameFile(const std::optional<Platform::RFileInfo>& a, const std::optional<Platform::RFileInfo>& b) {
    // Two missing files count as the same, while one missing and one present differ.
    if (!a || !b) return !a && !b;
    // Size, modification time and identity must all match.
    return a->size == b->size && a->modified == b->modified && a->identity == b->identity;
}

// The current INI file, read when it is not held or changed on disk since while no write
// waited; nullptr (reported) without one or when it cannot be read.
CIniFile* CurrentIni(RLibraryCalls& g, const char* withoutFile) {
    RHeldIni& ini = g.files.ini;
    if (ini.path.empty()) {
        Error(g, withoutFile);
        return nullptr;
    }
    const std::string path = Platform::MapPath(ini.path);
    auto now = Platform::FileInfo(path);
    // The held contents are reused when they belong to the open path and either writes wait, so
    // disk changes are ignored and the waiting writes win, or the disk copy is unchanged.
    if (ini.heldPath == ini.path && (ini.changed || SameFile(now, ini.seen))) return &ini.contents;
    // Cleared before loading, so a failed load leaves no file held.
    ini.heldPath.clear();
    ini.changed = false;
    if (!ini.contents.Load(path)) {
        Error(g, "Cannot read the INI file " + ini.path + ": " + Platform::LastErrorText());
        return nullptr;
    }
    ini.heldPath = ini.path;
    // seen holds the information taken before the load, so a change during the load shows up at
    // the next call.
    ini.seen = std::move(now);
    return &ini.contents;
}

constexpr const char* kIniRead = "Trying to read from undefined INI file";
constexpr const char* kIniWrite = "Trying to write to undefined INI file";
constexpr const char* kIniChange = "Trying to change undefined INI file";

std::string IniText(const CIniFile& ini, const RValue* a, std::string fallback) {
    // A missing key gives the fallback. Both a read value and the fallback are cut to 2047
    // characters.
    std::string s = ini.Read(a[0].str.str(), a[1].str.str()).value_or(std::move(fallback));
    if (s.size() > kMaxIniText) s.resize(kMaxIniText);
    return s;
}

// A write that would not read back as written (it would make a line of another kind, or
// more lines) is refused with a run-time error, and nothing is written.
void IniWrite(RLibraryCalls& g, const RValue* a, const std::string& value) {
    CIniFile* ini = CurrentIni(g, kIniWrite);
    if (!ini) return;
    // Write returns an empty string on success, and otherwise the reason for the refusal.
    if (const std::string why = ini->Write(a[0].str.str(), a[1].str.str(), value); !why.empty())
        return Error(g, "Cannot write the INI file " + g.files.ini.path + ": " + why);
    // Only a successful write marks the file changed. It reaches the disk later through
    // WriteHeldIni.
    g.files.ini.changed = true;
}

void F_ini_read_string(RLibraryCalls& g, CInstance*, CInstance*, int32_t, RValue& r, Args a) {
    r.SetString(RString());
    if (const CIniFile* ini = CurrentIni(g, kIniRead)) r.SetString(RString(IniText(*ini, a, a[2].str.str())));
}
void F_ini_read_real(RLibraryCalls& g, CInstance*, CInstance*, int32_t, RValue& r, Args a) {
    r.SetReal(0);
    // The default real is turned into text and back, the same path a stored value takes.
    if (const CIniFile* ini = CurrentIni(g, kIniRead)) r.SetReal(IniTextToReal(IniText(*ini, a, IniRealText(a[2].real))));
}
void F_ini_write_string(RLibraryCalls& g, CInstance*, CInstance*, int32_t, RValue&, Args a) { IniWrite(g, a, a[2].str.str()); }
void F_ini_write_real(RLibraryCalls& g, CInstance*, CInstance*, int32_t, RValue&, Args a) {
    IniWrite(g, a, IniRealText(a[2].real));
}
void F_ini_key_exists(RLibraryCalls& g, CInstance*, CInstance*, int32_t, RValue& r, Args a) {
    r.SetReal(0);
    // A key counts as present whenever Read gives a value, even an empty one.
    if (const CIniFile* ini = CurrentIni(g, kIniRead)) r.SetReal(ini->Read(a[0].str.str(), a[1].str.str()) ? 1 : 0);
}
void F_ini_section_exists(RLibraryCalls& g, CInstance*, CInstance*, int32_t, RValue& r, Args a) {
    r.SetReal(0);
    if (const CIniFile* ini = CurrentIni(g, kIniRead)) r.SetReal(ini->HasSection(a[0].str.str()) ? 1 : 0);
}
void F_ini_key_delete(RLibraryCalls& g, CInstance*, CInstance*, int32_t, RValue&, Args a) {
    CIniFile* ini = CurrentIni(g, kIniChange);
    // changed is set only when something was actually deleted.
    if (ini && ini->DeleteKey(a[0].str.str(), a[1].str.str())) g.files.ini.changed = true;
}
void F_ini_section_delete(RLibraryCalls& g, CInstance*, CInstance*, int32_t, RValue&, Args a) {
    CIniFile* ini = CurrentIni(g, kIniChange);
    if (ini && ini->DeleteSection(a[0].str.str())) g.files.ini.changed = true;
}

// --- variables ---------------------------------------------------------------------------

bool GetGameId(RLibraryCalls& g, CInstance*, int32_t, RValue& r) {
    r.SetReal(g.resources.gameId);
    return true;
}
bool GetDebugMode(RLibraryCalls& g, CInstance*, int32_t, RValue& r) {
    r.SetReal(g.resources.debugMode ? 1 : 0);
    return true;
}
bool GetSecureMode(RLibraryCalls& g, CInstance*, int32_t, RValue& r) {
    r.SetReal(g.files.secureMode ? 1 : 0);
    return true;
}
bool GetWorkingDirectory(RLibraryCalls&, CInstance*, int32_t, RValue& r) {
    r.SetString(RString(Platform::CurrentDirectory()));
    return true;
}
bool GetTempDirectory(RLibraryCalls& g, CInstance*, int32_t, RValue& r) {
    r.SetString(RString(g.files.tempDir.path));
    return true;
}
bool GetProgramDirectory(RLibraryCalls& g, CInstance*, int32_t, RValue& r) {
    // The directory comes from the absolute form of the program path.
    r.SetString(RString(Platform::DirectoryOf(Platform::AbsolutePath(g.files.programPath))));
    return true;
}

// The empty third field gives these variables no setter.
const RVariableDefinition<RLibraryCalls> kVariables[] = {
    {"game_id", Getter<GetGameId>, {}},
    {"working_directory", Getter<GetWorkingDirectory>, {}},
    {"temp_directory", Getter<GetTempDirectory>, {}},
    {"program_directory", Getter<GetProgramDirectory>, {}},
    {"secure_mode", Getter<GetSecureMode>, {}},
    {"debug_mode", Getter<GetDebugMode>, {}},
};

// Each count is the number of arguments its handler reads. kAnyArguments marks disk_free,
// disk_size and execute_file, which test argc themselves.
const RFunctionDefinition<RLibraryCalls> kFunctions[] = {
    {"file_bin_open", Fn<F_file_bin_open>, 2},
    {"file_bin_rewrite", Fn<F_file_bin_rewrite>, 1},
    {"file_bin_close", Fn<F_file_bin_close>, 1},
    {"file_bin_size", Fn<F_file_bin_size>, 1},
    {"file_bin_position", Fn<F_file_bin_position>, 1},
    {"file_bin_seek", Fn<F_file_bin_seek>, 2},
    {"file_bin_read_byte", Fn<F_file_bin_read_byte>, 1},
    {"file_bin_write_byte", Fn<F_file_bin_write_byte>, 2},
    {"file_text_open_read", Fn<F_file_text_open<ETextOpen::kRead>>, 1},
    {"file_text_open_write", Fn<F_file_text_open<ETextOpen::kWrite>>, 1},
    {"file_text_open_append", Fn<F_file_text_open<ETextOpen::kAppend>>, 1},
    {"file_text_close", Fn<F_file_text_close>, 1},
    {"file_text_read_string", Fn<F_file_text_read<ETextRead::kString>>, 1},
    {"file_text_read_real", Fn<F_file_text_read<ETextRead::kReal>>, 1},
    {"file_text_readln", Fn<F_file_text_read<ETextRead::kLine>>, 1},
    {"file_text_eof", Fn<F_file_text_read<ETextRead::kEof>>, 1},
    {"file_text_eoln", Fn<F_file_text_read<ETextRead::kEoln>>, 1},
    {"file_text_write_string", Fn<F_file_text_write_string>, 2},
    {"file_text_write_real", Fn<F_file_text_write_real>, 2},
    {"file_text_writeln", Fn<F_file_text_writeln>, 1},
    {"file_open_read", Fn<F_file_open<ETextOpen::kRead>>, 1},
    {"file_open_write", Fn<F_file_open<ETextOpen::kWrite>>, 1},
    {"file_open_append", Fn<F_file_open<ETextOpen::kAppend>>, 1},
    {"file_close", Fn<F_file_close>, 0},
    {"file_read_string", Fn<F_file_read<ETextRead::kString>>, 0},
    {"file_read_real", Fn<F_file_read<ETextRead::kReal>>, 0},
    {"file_readln", Fn<F_file_read<ETextRead::kLine>>, 0},
    {"file_eof", Fn<F_file_read<ETextRead::kEof>>, 0},
    {"file_eoln", Fn<F_file_read<ETextRead::kEoln>>, 0},
    {"file_write_string", Fn<F_file_write_string>, 1},
    {"file_write_real", Fn<F_file_write_real>, 1},
    {"file_writeln", Fn<F_file_writeln>, 0},
    {"file_exists", Fn<F_file_exists>, 1},
    {"file_delete", Fn<F_file_delete>, 1},
    {"file_rename", Fn<F_file_rename>, 2},
    {"file_copy", Fn<F_file_copy>, 2},
    {"directory_exists", Fn<F_directory_exists>, 1},
    {"directory_create", Fn<F_directory_create>, 1},
    {"file_find_first", Fn<F_file_find_first>, 2},
    {"file_find_next", Fn<F_file_find_next>, 0},
    {"file_find_close", Fn<F_file_find_close>, 0},
    {"file_attributes", Fn<F_file_attributes>, 2},
    {"filename_name", Fn<F_filename_part<FileNameName>>, 1},
    {"filename_path", Fn<F_filename_part<FileNamePath>>, 1},
    {"filename_dir", Fn<F_filename_part<FileNameDir>>, 1},
    {"filename_drive", Fn<F_filename_part<FileNameDrive>>, 1},
    {"filename_ext", Fn<F_filename_part<FileNameExt>>, 1},
    {"filename_change_ext", Fn<F_filename_change_ext>, 2},
    {"export_include_file", Fn<F_export_include_file>, 1},
    {"export_include_file_location", Fn<F_export_include_file_location>, 2},
    {"discard_include_file", Fn<F_discard_include_file>, 1},
    {"disk_free", Fn<F_disk_space<true>>, kAnyArguments},
    {"disk_size", Fn<F_disk_space<false>>, kAnyArguments},
    {"execute_program", Fn<F_execute_program>, 3},
    {"execute_shell", Fn<F_execute_shell>, 2},
    {"execute_file", Fn<F_execute_file>, kAnyArguments},
    {"parameter_count", Fn<F_parameter_count>, 0},
    {"parameter_string", Fn<F_parameter_string>, 1},
    {"environment_get_variable", Fn<F_environment_get_variable>, 1},
    {"registry_write_string", Fn<F_registry_write_string>, 2},
    {"registry_write_real", Fn<F_registry_write_real>, 2},
    {"registry_read_string", Fn<F_registry_read<false>>, 1},
    {"registry_read_real", Fn<F_registry_read<true>>, 1},
    {"registry_exists", Fn<F_registry_exists>, 1},
    {"registry_set_root", Fn<F_registry_set_root>, 1},
    {"registry_write_string_ext", Fn<F_registry_write_ext<false>>, 3},
    {"registry_write_real_ext", Fn<F_registry_write_ext<true>>, 3},
    {"registry_read_string_ext", Fn<F_registry_read_ext<false>>, 2},
    {"registry_read_real_ext", Fn<F_registry_read_ext<true>>, 2},
    {"registry_exists_ext", Fn<F_registry_exists_ext>, 2},
    {"ini_open", Fn<F_ini_open>, 1},
    {"ini_close", Fn<F_ini_close>, 0},
    {"ini_read_string", Fn<F_ini_read_string>, 3},
    {"ini_read_real", Fn<F_ini_read_real>, 3},
    {"ini_write_string", Fn<F_ini_write_string>, 3},
    {"ini_write_real", Fn<F_ini_write_real>, 3},
    {"ini_key_exists", Fn<F_ini_key_exists>, 2},
    {"ini_section_exists", Fn<F_ini_section_exists>, 1},
    {"ini_key_delete", Fn<F_ini_key_delete>, 2},
    {"ini_section_delete", Fn<F_ini_section_delete>, 1},
};

}  // namespace

void RegisterFileFunctions(RLanguage& language, RLibraryCalls& calls) {
    // Functions and variables are registered first, and the secure-mode choice comes last.
    RegisterFunctions(language.functions, calls, kFunctions);
    RegisterVariables(language.variables, calls, kVariables);
    // Secure mode as the preferences ask; the runner's --secure may turn it on as well.
    SetSecureMode(calls.files, calls.files.secureMode || SecureModePreferred(RegistryStore(calls.files)));
}

void SetSecureMode(RFiles& files, bool on) {
    // Keeps the flag and the platform's secure-write setting in step.
    files.secureMode = on;
    Platform::SetSecureWrites(on);
}
