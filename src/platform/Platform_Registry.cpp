/*
 * Stores registry keys and values in an SQLite file: one table of key paths, and one of values
 * keyed by root, path and name. CRegistryStore opens the database on first use (reads never create
 * the file, writes do), applies the schema, and keeps a CStatements cache of prepared statements
 * that CStatement borrows for a single use and resets afterwards. Every key path passes through
 * NormalRegistryKey before it is bound. Each write goes through WriteKeyAnd, which inserts the key
 * and each parent prefix and then the value, all inside one immediate transaction.
 */
#include "platform/Platform_Registry.h"

#include <sqlite3.h>

#include <utility>

#include "platform/Platform_File.h"

namespace Platform {

namespace {

// Keys and values; COLLATE NOCASE matches ASCII letters without regard to case.
constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS registry_keys ("
    "  root INTEGER NOT NULL, path TEXT NOT NULL COLLATE NOCASE, PRIMARY KEY (root, path));"
    "CREATE TABLE IF NOT EXISTS registry_values ("
    "  root INTEGER NOT NULL, path TEXT NOT NULL COLLATE NOCASE, name TEXT NOT NULL COLLATE NOCASE,"
    "  kind INTEGER NOT NULL, data BLOB NOT NULL, PRIMARY KEY (root, path, name));";

// The statements of a connection, each prepared at its first use and kept.
class CStatements {
public:
    explicit CStatements(sqlite3* db) : db_(db) {}
    ~CStatements() {
        // Every cached statement is finalized here, and RImpl destroys this object before it
        // closes the connection.
        for (const auto& [sql, s] : prepared_) sqlite3_finalize(s);
    }
    CStatements(const CStatements&) = delete;
    CStatements& operator=(const CStatements&) = delete;
    sqlite3* Db() const { return db_; }
    // Null when it cannot be prepared.
    sqlite3_stmt* Get(const char* sql) {
        // The lookup compares the SQL text by pointer, not by content, so each call site passes
        // the same literal each time. A linear scan suffices for the seven statements used here.
        for (const auto& [text, s] : prepared_)
            if (text == sql) return s;
        sqlite3_stmt* s = nullptr;
        // A failed prepare is not cached, so the next Get tries again.
        if (sqlite3_prepare_v2(db_, sql, -1, &s, nullptr) != SQLITE_OK) return nullptr;
        prepared_.emplace_back(sql, s);
        return s;
    }

private:
    sqlite3* db_;
    std::vector<std::pair<const char*, sqlite3_stmt*>> prepared_;
};

// One use of a kept statement, reset on every path out: a statement left stepping would
// keep its transaction open.
class CStatement {
public:
    CStatement(CStatements& statements, const char* sql) : s_(statements.Get(sql)) {}
    ~CStatement() {
        // Clearing the bindings as well keeps a later use from picking up this use's values.
        if (s_) sqlite3_reset(s_), sqlite3_clear_bindings(s_);
    }
    CStatement(const CStatement&) = delete;
    CStatement& operator=(const CStatement&) = delete;
    bool Ok() const { return s_ != nullptr; }
    sqlite3_stmt* operator*() const { return s_; }
    void Bind(int i, int64_t v) { sqlite3_bind_int64(s_, i, v); }
    // SQLITE_TRANSIENT makes SQLite copy the text, so a temporary such as NormalRegistryKey's
    // result may be destroyed before the step.
    void Bind(int i, const std::string& v) { sqlite3_bind_text(s_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT); }
    void BindBlob(int i, const std::vector<uint8_t>& v) {
        // A non-null pointer with length 0 binds an empty blob, which satisfies the NOT NULL data
        // column even when the vector has no storage.
        sqlite3_bind_blob(s_, i, v.empty() ? "" : static_cast<const void*>(v.data()), static_cast<int>(v.size()), SQLITE_TRANSIENT);
    }
    int Step() { return sqlite3_step(s_); }
    // A statement with nothing to read back, stepped and reset.
    bool Run() { return Ok() && Step() == SQLITE_DONE && sqlite3_reset(s_) == SQLITE_OK; }

private:
    sqlite3_stmt* s_ = nullptr;
};

}  // namespace

struct CRegistryStore::RImpl {
    sqlite3* db = nullptr;
    std::unique_ptr<CStatements> statements;
    ~RImpl() {
        // Statements must be finalized before sqlite3_close, which otherwise refuses to close a
        // connection that still has them.
        statements.reset();
        sqlite3_close(db);
    }
};

std::string CRegistryStore::DefaultPath() { return UserDataDirectory() + "/registry.sqlite3"; }

CRegistryStore::CRegistryStore(std::string path) : path_(std::move(path)) {}
CRegistryStore::~CRegistryStore() = default;

// Example: "/Software//Game\" becomes "Software\Game". A leading separator is dropped, a run of
// separators collapses to one backslash and a trailing one is removed; letter case is kept.
std::string NormalRegistryKey(const std::string& key) {
    std::string out;
    for (char c : key) {
        if (c == '\\' || c == '/') {
            if (!out.empty() && out.back() != '\\') out += '\\';
        } else {
            out += c;
        }
    }
    if (!out.empty() && out.back() == '\\') out.pop_back();
    return out;
}

bool CRegistryStore::Open(bool create) {
    if (impl_) return true;
    // A read on a missing file fails here with error_ left empty, which the readers turn into
    // kMissing rather than kFailed.
    if (!create && !PathExists(path_)) return false;
    if (create) CreateDirectories(DirectoryOf(path_));
    auto impl = std::make_unique<RImpl>();
    const int flags = SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0);
    if (sqlite3_open_v2(path_.c_str(), &impl->db, flags, nullptr) != SQLITE_OK) {
        // sqlite3_open_v2 may return a connection even when it fails; RImpl's destructor closes it
        // when `impl` goes out of scope.
        error_ = impl->db ? sqlite3_errmsg(impl->db) : "out of memory";
        return false;
    }
    // Another game may hold the store for a moment; wait for it rather than fail.
    sqlite3_busy_timeout(impl->db, 2000);
    char* message = nullptr;
    // IF NOT EXISTS makes the schema harmless to run on every open.
    if (sqlite3_exec(impl->db, kSchema, nullptr, nullptr, &message) != SQLITE_OK) {
        error_ = message ? message : sqlite3_errmsg(impl->db);
        sqlite3_free(message);
        return false;
    }
    // Commits go to a log beside the store, written without waiting for the disk: a killed
    // process loses nothing it committed and never leaves a torn store; a power cut may
    // lose the last commits. Another process's store in the older mode stays in it.
    sqlite3_exec(impl->db, "PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL", nullptr, nullptr, nullptr);
    impl->statements = std::make_unique<CStatements>(impl->db);
    // impl_ is set only after every step succeeded, so a failed open is tried again on the next
    // call.
    impl_ = std::move(impl);
    return true;
}

ERegistryRead CRegistryStore::KeyExists(ERegistryRoot root, const std::string& key) {
    error_.clear();
    if (!Open(false)) return error_.empty() ? ERegistryRead::kMissing : ERegistryRead::kFailed;
    CStatement s(*impl_->statements, "SELECT 1 FROM registry_keys WHERE root = ? AND path = ?");
    if (!s.Ok()) return error_ = sqlite3_errmsg(impl_->db), ERegistryRead::kFailed;
    s.Bind(1, static_cast<int64_t>(root));
    s.Bind(2, NormalRegistryKey(key));
    const int rc = s.Step();
    // The primary key allows at most one matching row.
    if (rc == SQLITE_ROW) return ERegistryRead::kFound;
    if (rc == SQLITE_DONE) return ERegistryRead::kMissing;
    error_ = sqlite3_errmsg(impl_->db);
    return ERegistryRead::kFailed;
}

ERegistryRead CRegistryStore::Read(ERegistryRoot root, const std::string& key, const std::string& name,
                                   RRegistryValue& out) {
    error_.clear();
    if (!Open(false)) return error_.empty() ? ERegistryRead::kMissing : ERegistryRead::kFailed;
    CStatement s(*impl_->statements, "SELECT kind, data FROM registry_values WHERE root = ? AND path = ? AND name = ?");
    if (!s.Ok()) return error_ = sqlite3_errmsg(impl_->db), ERegistryRead::kFailed;
    s.Bind(1, static_cast<int64_t>(root));
    s.Bind(2, NormalRegistryKey(key));
    s.Bind(3, name);
    const int rc = s.Step();
    if (rc == SQLITE_DONE) return ERegistryRead::kMissing;
    if (rc != SQLITE_ROW) return error_ = sqlite3_errmsg(impl_->db), ERegistryRead::kFailed;
    out.kind = static_cast<RRegistryValue::EKind>(sqlite3_column_int(*s, 0));
    // An empty blob comes back as a null pointer with 0 bytes, which gives an empty `data`.
    const auto* bytes = static_cast<const uint8_t*>(sqlite3_column_blob(*s, 1));
    out.data.assign(bytes, bytes + sqlite3_column_bytes(*s, 1));
    return ERegistryRead::kFound;
}

namespace {

// The key and each of its parents, in one transaction with `more` (which may add to it).
template <typename F>
bool WriteKeyAnd(CStatements& statements, ERegistryRoot root, const std::string& key, std::string& error, F more) {
    sqlite3* db = statements.Db();
    // BEGIN IMMEDIATE takes the write lock at once, so a busy store is waited for within the busy
    // timeout here rather than failing at the first insert.
    if (!CStatement(statements, "BEGIN IMMEDIATE").Run()) return error = sqlite3_errmsg(db), false;
    bool ok = true;
    {
        CStatement s(statements, "INSERT OR IGNORE INTO registry_keys (root, path) VALUES (?, ?)");
        ok = s.Ok();
        // Example: "A\B\C" inserts "A", then "A\B", then "A\B\C". The search starts at end+1, so a
        // backslash already found is skipped. npos makes substr take the whole key and ends the
        // loop.
        for (size_t end = 0; ok && end != std::string::npos;) {
            end = key.find('\\', end + 1);
            s.Bind(1, static_cast<int64_t>(root));
            s.Bind(2, key.substr(0, end));
            ok = s.Run();
        }
    }
    // `more` runs inside the open transaction, and only if every key row went in.
    ok = ok && more();
    if (ok && CStatement(statements, "COMMIT").Run()) return true;
    error = sqlite3_errmsg(db);
    // Rolling back covers both a failed step and a failed COMMIT, so no key rows are left without
    // their value.
    CStatement(statements, "ROLLBACK").Run();
    return false;
}

}  // namespace

bool CRegistryStore::CreateKey(ERegistryRoot root, const std::string& key) {
    error_.clear();
    if (!Open(true)) return false;
    return WriteKeyAnd(*impl_->statements, root, NormalRegistryKey(key), error_, [] { return true; });
}

bool CRegistryStore::Write(ERegistryRoot root, const std::string& key, const std::string& name,
                           const RRegistryValue& value) {
    error_.clear();
    if (!Open(true)) return false;
    // The key is normalised once and used for both the key rows and the value row, so the two
    // agree.
    const std::string k = NormalRegistryKey(key);
    return WriteKeyAnd(*impl_->statements, root, k, error_, [&] {
        CStatement s(*impl_->statements,
                     "INSERT INTO registry_values (root, path, name, kind, data) VALUES (?, ?, ?, ?, ?) "
                     "ON CONFLICT (root, path, name) DO UPDATE SET kind = excluded.kind, data = excluded.data");
        if (!s.Ok()) return false;
        s.Bind(1, static_cast<int64_t>(root));
        s.Bind(2, k);
        s.Bind(3, name);
        s.Bind(4, static_cast<int64_t>(value.kind));
        s.BindBlob(5, value.data);
        return s.Run();
    });
}

}  // namespace Platform
