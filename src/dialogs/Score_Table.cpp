/*
 * Encodes score entries as letter strings and keeps a game's table of ranks in the registry store.
 * Each entry becomes 16 base-256 digits of the value, lowest first, then the name's bytes. Each
 * element is salted by its position and the game id and written as two letters from A to P.
 * CScoreTable reads and writes one value per rank through store_, keeping the store's error in
 * failure_.
 */
#include "dialogs/Score_Table.h"

#include <vector>

#include "platform/Platform_Registry.h"

namespace {

// 32-bit arithmetic that wraps as the stored form was made with.
int32_t Add32(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b)); }
int32_t Mul32(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b)); }

std::string RankName(int32_t rank) { return "Rank" + std::to_string(rank); }

}  // namespace

std::string EncodeScoreEntry(const RScoreEntry& entry, int32_t gameId) {
    const std::string name = entry.name.substr(0, kScoreNameLimit);
    std::vector<int32_t> e;
    e.reserve(16 + name.size());
    int32_t v = entry.value;
    for (int k = 0; k < 16; ++k) {
        e.push_back(v % 256);  // truncating: a negative value gives negative digits
        v /= 256;
    }
    for (unsigned char c : name) e.push_back(c);
    std::string out;
    out.reserve(e.size() * 2);
    for (size_t k = 0; k < e.size(); ++k) {
        // Element k gets k + 1 and the game id added modulo 256: value 5 with game id 0 starts
        // "AG" (5 + 1 = 6), then "AC".
        const int32_t x = Add32(Add32(e[k], static_cast<int32_t>(k + 1)), gameId) % 256;
        out += static_cast<char>('A' + x / 16);
        out += static_cast<char>('A' + x % 16);
    }
    return out;
}

bool DecodeScoreEntry(const std::string& text, int32_t gameId, RScoreEntry& entry) {
    const size_t pairs = text.size() / 2;
    if (text.size() % 2 != 0 || pairs < 16) return false;
    const size_t used = std::min<size_t>(pairs, 16 + kScoreNameLimit);
    std::vector<int32_t> x(used);
    for (size_t k = 0; k < used; ++k) {
        const int32_t hi = static_cast<unsigned char>(text[2 * k]) - 65;
        const int32_t lo = static_cast<unsigned char>(text[2 * k + 1]) - 65;
        // Undoes the salt and brings the result into 0..255: "AG" at position 0 with game id 0
        // gives 6 - 1 = 5.
        int32_t d = Add32(Add32(hi * 16 + lo, -static_cast<int32_t>(k + 1)), -gameId) % 256;
        if (d < 0) d += 256;
        x[k] = d;
    }
    // Only the first four digits make the value, wrapping in 32 bits; digits 4 to 15 are read but
    // not used.
    entry.value = Add32(Add32(x[0], Mul32(256, x[1])), Add32(Mul32(65536, x[2]), Mul32(16777216, x[3])));
    entry.name.clear();
    for (size_t k = 16; k < used; ++k) entry.name += static_cast<char>(x[k]);
    return true;
}

std::string ScoreTableKey(int32_t gameId) { return "\\Software\\Kelvra\\Scores\\" + std::to_string(gameId); }

RScoreEntry CScoreTable::Read(int32_t rank) {
    RScoreEntry entry{nobody_, 0};
    Platform::RRegistryValue value;
    const auto found = store_.Read(Platform::ERegistryRoot::kCurrentUser, ScoreTableKey(gameId_), RankName(rank), value);
    // Only a failed read records the error; a missing value reads as (nobody, 0) and leaves
    // failure_ as it is.
    if (found == Platform::ERegistryRead::kFailed) failure_ = store_.Error();
    if (found != Platform::ERegistryRead::kFound) return entry;
    RScoreEntry stored;
    const std::string text(value.data.begin(), value.data.end());
    // A value that is not a string or does not decode also reads as (nobody, 0).
    if (value.kind == Platform::RRegistryValue::EKind::kString && DecodeScoreEntry(text, gameId_, stored))
        entry = stored;
    return entry;
}

void CScoreTable::Write(int32_t rank, const RScoreEntry& entry) {
    const std::string text = EncodeScoreEntry(entry, gameId_);
    Platform::RRegistryValue value;
    value.kind = Platform::RRegistryValue::EKind::kString;
    value.data.assign(text.begin(), text.end());
    if (!store_.Write(Platform::ERegistryRoot::kCurrentUser, ScoreTableKey(gameId_), RankName(rank), value))
        failure_ = store_.Error();
}

int32_t CScoreTable::Insert(const RScoreEntry& entry) {
    for (int32_t i = 1; i <= kScoreRanks; ++i) {
        if (Read(i).value >= entry.value) continue;
        // Moves ranks i..9 down one, starting at the bottom, so each entry is copied before it is
        // overwritten: 85 inserted into 100, 90, 80, ... takes rank 3 and pushes ranks 3..9 to
        // 4..10.
        for (int32_t d = kScoreRanks - 1; d >= i; --d) Write(d + 1, Read(d));
        Write(i, entry);
        return i;
    }
    return -1;
}

void CScoreTable::Clear() {
    for (int32_t i = 1; i <= kScoreRanks; ++i) Write(i, {nobody_, 0});
}
