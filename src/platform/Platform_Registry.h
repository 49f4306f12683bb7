// The registry of the reference platform, kept for one user in one SQLite database: keys
// under four roots, each key holding named values of three kinds. Key paths and value
// names are matched without regard to letter case, as there.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Platform {

enum class ERegistryRoot : int32_t { kCurrentUser = 0, kLocalMachine = 1, kClassesRoot = 2, kUsers = 3 };

struct RRegistryValue {
    // The reference platform's kinds: text, bytes and a 32-bit integer.
    enum class EKind : int32_t { kString = 1, kBinary = 3, kInteger = 4 };
    EKind kind = EKind::kString;
    std::vector<uint8_t> data;  // the text's bytes, the bytes, or the integer little-endian
};

// What a read found.
enum class ERegistryRead { kFound, kMissing, kFailed };

class CRegistryStore {
public:
    // The store of this user: UserDataDirectory()/registry.sqlite3.
    static std::string DefaultPath();
    explicit CRegistryStore(std::string path);
    ~CRegistryStore();
    CRegistryStore(const CRegistryStore&) = delete;
    CRegistryStore& operator=(const CRegistryStore&) = delete;

    const std::string& Path() const { return path_; }
    // Why the last call failed: the store could not be opened, is damaged or stays locked.
    const std::string& Error() const { return error_; }

    // Reads never create the store; a store that does not exist holds nothing.
    ERegistryRead KeyExists(ERegistryRoot root, const std::string& key);
    ERegistryRead Read(ERegistryRoot root, const std::string& key, const std::string& name, RRegistryValue& out);
    // Creates the key and its parents. Each write is one transaction, committed to the
    // store's write-ahead log without waiting for the disk: a killed process keeps every
    // write it made.
    bool CreateKey(ERegistryRoot root, const std::string& key);
    bool Write(ERegistryRoot root, const std::string& key, const std::string& name, const RRegistryValue& value);

private:
    struct RImpl;
    bool Open(bool create);
    std::string path_, error_;
    std::unique_ptr<RImpl> impl_;
};

// A key path in the stored form: separated by single backslashes, none at either end.
std::string NormalRegistryKey(const std::string& key);

}  // namespace Platform
