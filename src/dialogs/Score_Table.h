// The table of the ten best scores of a game, kept in the registry store under the game's
// id: one string value per rank ("Rank1" to "Rank10") holding the name and the value in a
// letter code salted with the rank and the game id.
#pragma once

#include <cstdint>
#include <string>

namespace Platform {
class CRegistryStore;
}

struct RScoreEntry {
    std::string name;
    int32_t value = 0;
};

constexpr int32_t kScoreRanks = 10;
// Names longer than this are cut when stored: reading decodes no more than this.
constexpr size_t kScoreNameLimit = 240;

std::string EncodeScoreEntry(const RScoreEntry& entry, int32_t gameId);
// False when the text is not of the stored form (odd, or shorter than a value); the
// entry is then left as it is.
bool DecodeScoreEntry(const std::string& text, int32_t gameId, RScoreEntry& entry);

// The key of a game's table: "\Software\Kelvra\Scores\" and the id.
std::string ScoreTableKey(int32_t gameId);

// The table of one game in a store. A missing key or value reads as (nobody, 0); a store
// that cannot be used reads the same and its failure is kept in `failure`.
class CScoreTable {
public:
    CScoreTable(Platform::CRegistryStore& store, int32_t gameId, std::string nobody)
        : store_(store), gameId_(gameId), nobody_(std::move(nobody)) {}
    RScoreEntry Read(int32_t rank);
    void Write(int32_t rank, const RScoreEntry& entry);
    // Places a value below the equal and greater ones, moving the lower entries down (the
    // tenth is lost). The rank it took, or -1 when it does not reach the table.
    int32_t Insert(const RScoreEntry& entry);
    // Every rank becomes (nobody, 0).
    void Clear();
    // Why the store failed, empty while it works.
    const std::string& Failure() const { return failure_; }

private:
    Platform::CRegistryStore& store_;
    int32_t gameId_;
    std::string nobody_, failure_;
};
