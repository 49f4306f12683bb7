#include "library/Support_Data_Structures.h"

#include <new>
#include <numeric>
#include <set>
#include <utility>

#include "data/Support_Stream.h"

// ---- Text form primitives ----

void WriteValue(CStream& s, const RValue& v) {
    s.WriteInt(v.kind);
    s.WriteReal(v.real);
    s.WriteInt(static_cast<int32_t>(v.str.size()));
    s.WriteBytes(v.str.data(), static_cast<int64_t>(v.str.size()));
}

RValue ReadValue(CStream& s) {
    RValue v;
    v.Load(s);
    return v;
}

namespace {

// Reads `count` values after checking the stream can hold them.
std::vector<RValue> ReadValues(CStream& s, int64_t count) {
    s.CheckCount(count, kMinValueBytes);
    std::vector<RValue> out;
    out.reserve(static_cast<size_t>(count));
    for (int64_t i = 0; i < count; ++i) out.push_back(ReadValue(s));
    return out;
}

// Runs a parse that raises EStreamError on truncated input.
template <class F>
EReadResult Guarded(F parse) {
    try {
        return parse();
    } catch (const EStreamError&) {
        return kReadDamaged;
    }
}

// Stacks and lists share their text form: kind, count, the items in order.
void WriteItems(CStream& s, int32_t kind, const std::vector<RValue>& items) {
    s.WriteInt(kind);
    s.WriteInt(static_cast<int32_t>(items.size()));
    for (const RValue& v : items) WriteValue(s, v);
}

EReadResult ReadItems(CStream& s, int32_t kind, std::vector<RValue>& items) {
    return Guarded([&] {
        if (s.ReadInt() != kind) return kReadWrongKind;
        const int32_t count = s.ReadInt();
        items = ReadValues(s, count);
        return kReadDone;
    });
}

}  // namespace

// ---- Stack ----

void CDS_Stack::Write(CStream& s) const { WriteItems(s, kTextKind, items); }
EReadResult CDS_Stack::Read(CStream& s) { return ReadItems(s, kTextKind, items); }

// ---- Queue ----

void CDS_Queue::Clear() {
    items.clear();
    items.shrink_to_fit();
    head = tail = 0;
}

void CDS_Queue::Enqueue(const RValue& v) {
    if (tail == static_cast<int32_t>(items.size())) items.resize(items.size() + 16);
    items[static_cast<size_t>(tail++)] = v;
}

bool CDS_Queue::Dequeue(RValue& out) {
    if (tail <= head) return false;
    out = items[static_cast<size_t>(head++)];
    // Once the used-up front outweighs the queued part, slide the queued items down;
    // the entries behind them keep their old values, as in a plain array.
    if (head >= 17 && head > tail / 2) {
        std::copy(items.begin() + head, items.begin() + tail, items.begin());
        tail -= head;
        head = 0;
    }
    return true;
}

void CDS_Queue::Write(CStream& s) const {
    s.WriteInt(kTextKind);
    s.WriteInt(tail);
    s.WriteInt(head);
    s.WriteInt(static_cast<int32_t>(items.size()));
    for (const RValue& v : items) WriteValue(s, v);
}

EReadResult CDS_Queue::Read(CStream& s) {
    return Guarded([&] {
        if (s.ReadInt() != kTextKind) return kReadWrongKind;
        const int32_t t = s.ReadInt();
        const int32_t h = s.ReadInt();
        const int32_t capacity = s.ReadInt();
        std::vector<RValue> array = ReadValues(s, capacity);
        if (h < 0 || h > t || t > capacity) return kReadDamaged;
        items = std::move(array);
        tail = t;
        head = h;
        return kReadDone;
    });
}

// ---- List ----

int32_t CDS_List::FindIndex(const RValue& v, double precision) const {
    for (size_t i = 0; i < items.size(); ++i)
        if (CompareValues(items[i], v, precision) == 0) return static_cast<int32_t>(i);
    return -1;
}

namespace {

// The plain insertion sort: an item moves to the front while the item before it compares
// greater (ascending) or smaller or equal (descending).
void InsertionSort(std::vector<RValue>& v, bool ascending, double precision) {
    for (size_t i = 1; i < v.size(); ++i) {
        RValue x = std::move(v[i]);
        size_t j = i;
        while (j > 0) {
            const int c = CompareValues(v[j - 1], x, precision);
            if (ascending ? c <= 0 : c > 0) break;
            v[j] = std::move(v[j - 1]);
            --j;
        }
        v[j] = std::move(x);
    }
}

bool NonFiniteReal(const RValue& v) { return !v.IsString() && !std::isfinite(v.real); }

}  // namespace

// With a tolerance, "equal" is not transitive, so an ordinary sort can disagree with the
// insertion sort. But for finite reals and strings the comparison is monotone along the
// exact order, which splits the items into clusters: runs of the exactly sorted items
// whose neighbours are within the tolerance. Items of different clusters always compare
// strictly, so the insertion sort keeps clusters apart in sorted order and arranges each
// cluster exactly as it would arrange that cluster's items alone. A cluster whose ends
// compare equal has every pair equal and comes out in original or reversed order; only
// the rare chains wider than the tolerance need the insertion sort itself.
void CDS_List::Sort(bool ascending, double precision) {
    const size_t n = items.size();
    if (n < 2) return;
    bool regular = !std::isnan(precision);
    bool allReal = true;
    for (const RValue& v : items) {
        if (NonFiniteReal(v)) regular = false;
        if (v.IsString()) allReal = false;
    }
    if (!regular) return InsertionSort(items, ascending, precision);

    std::vector<int32_t> order(n);
    if (allReal) {
        std::vector<std::pair<double, int32_t>> keys(n);
        for (size_t i = 0; i < n; ++i) keys[i] = {items[i].real, static_cast<int32_t>(i)};
        std::sort(keys.begin(), keys.end());
        for (size_t i = 0; i < n; ++i) order[i] = keys[i].second;
    } else {
        std::iota(order.begin(), order.end(), 0);
        std::sort(order.begin(), order.end(), [&](int32_t a, int32_t b) {
            if (OrderLess(items[a], items[b])) return true;
            if (OrderLess(items[b], items[a])) return false;
            return a < b;
        });
    }

    std::vector<std::pair<size_t, size_t>> clusters;  // [first, end) in `order`
    size_t first = 0;
    for (size_t i = 1; i <= n; ++i) {
        if (i == n || CompareValues(items[order[i - 1]], items[order[i]], precision) < 0) {
            clusters.emplace_back(first, i);
            first = i;
        }
    }
    if (!ascending) std::reverse(clusters.begin(), clusters.end());

    std::vector<RValue> out;
    out.reserve(n);
    std::vector<int32_t> original;
    std::vector<RValue> chain;
    for (const auto& [b, e] : clusters) {
        if (e - b == 1) {
            out.push_back(std::move(items[order[b]]));
            continue;
        }
        original.assign(order.begin() + b, order.begin() + e);
        std::sort(original.begin(), original.end());
        if (CompareValues(items[order[b]], items[order[e - 1]], precision) != 0) {
            chain.clear();
            for (int32_t i : original) chain.push_back(std::move(items[i]));
            InsertionSort(chain, ascending, precision);
            for (RValue& v : chain) out.push_back(std::move(v));
            continue;
        }
        // Every pair equal: ascending leaves them, descending reverses them.
        if (!ascending) std::reverse(original.begin(), original.end());
        for (int32_t i : original) out.push_back(std::move(items[i]));
    }
    items = std::move(out);
}

void CDS_List::Write(CStream& s) const { WriteItems(s, kTextKind, items); }
EReadResult CDS_List::Read(CStream& s) { return ReadItems(s, kTextKind, items); }

// ---- Map ----

CDS_Map::CDS_Map(const CDS_Map& o)
    : pool_(o.pool_), freeSlots_(o.freeSlots_), tags_(o.tags_), used_(o.used_), spread_(o.spread_),
      fenceTags_(o.fenceTags_), fenceStrings_(o.fenceStrings_), fencePrefix_(o.fencePrefix_), count_(o.count_),
      inOrder_(o.inOrder_) {
    blocks_.reserve(o.blocks_.size());
    for (const auto& b : o.blocks_) blocks_.push_back(std::make_unique<RBlock>(*b));
}

CDS_Map& CDS_Map::operator=(const CDS_Map& o) {
    if (this != &o) *this = CDS_Map(o);
    return *this;
}

CDS_Map::~CDS_Map() = default;

void CDS_Map::Clear() {
    pool_.clear();
    pool_.shrink_to_fit();
    freeSlots_.clear();
    tags_.clear();
    tags_.shrink_to_fit();
    used_ = 0;
    blocks_.clear();
    fenceTags_.clear();
    fenceStrings_.clear();
    fencePrefix_.clear();
    starts_.clear();
    startsValid_ = 0;
    count_ = 0;
    inOrder_ = true;
}

uint64_t CDS_Map::HashOf(std::string_view s) {
    uint64_t h = 0x9E3779B97F4A7C15ull ^ s.size();
    size_t i = 0;
    for (; i + 8 <= s.size(); i += 8) {
        uint64_t w;
        std::memcpy(&w, s.data() + i, 8);
        h = (h ^ w) * 0xFF51AFD7ED558CCDull;
        h ^= h >> 32;
    }
    uint64_t w = 0;
    std::memcpy(&w, s.data() + i, s.size() - i);
    return Mix(h ^ w);
}

// Half used when made, and at least 64 places.
size_t CDS_Map::CapacityFor(size_t entries) { return std::max<size_t>(64, entries * 2); }

// Linear probing from the home the tag names; only indexed entries carry their hash in
// the tag, so an entry is read only when it is almost surely the one.
int64_t CDS_Map::IndexFind(const RString& s, uint32_t want) const {
    const size_t n = tags_.size();
    for (size_t i = Start(Home(want));; i = i + 1 == n ? 0 : i + 1) {
        const uint32_t t = tags_[i];
        if (t == want && pool_[i].key.str == s) return static_cast<int64_t>(i);
        if (t == kEmpty) return -1;
    }
}

uint32_t CDS_Map::Claim(uint64_t home, uint32_t tag) const {
    const size_t n = tags_.size();
    size_t i = Start(home);
    while (tags_[i] > kDeleted) i = i + 1 == n ? 0 : i + 1;
    used_ += tags_[i] == kEmpty ? 1 : 0;
    tags_[i] = tag;
    return static_cast<uint32_t>(i);
}

// The first entry of each run of equal strings, in map order, marked kIndexed by its old
// position and every other entry kLive. The block tags settle most comparisons.
void CDS_Map::MarkFirsts(std::vector<uint32_t>& marks) const {
    const RBlock* before = nullptr;  // the block of the previous entry
    uint32_t last = 0;               // and its offset
    for (const auto& held : blocks_) {
        const RBlock& block = *held;
        for (uint32_t i = 0; i < block.count; ++i) {
            bool first = i >= block.reals;
            if (first && before) {
                const bool lastString = before != &block || last >= block.reals;
                if (before == &block) {
                    const uint64_t t = block.tags[i];
                    first = !lastString || t != block.tags[last] ||
                            ((t & 0xFF) == 8 && !(KeyOf(block, last).str == KeyOf(block, i).str));
                } else {
                    const RValue& previous = KeyOf(*before, last);
                    first = !previous.IsString() || !(previous.str == KeyOf(block, i).str);
                }
            }
            marks[block.slots[i]] = first ? kIndexed : kLive;
            before = &block;
            last = i;
        }
    }
}

// The old pool is walked in place order, so its entries and (as they were made in about
// that order) their strings are read in sequence. The writes land at random: the places a
// few entries ahead are fetched early, so that several misses are under way at once.
void CDS_Map::Arrange(size_t capacity) const {
    std::vector<uint32_t> marks = std::move(tags_);  // the tag of each old place
    if (marks.empty()) {
        marks.assign(pool_.size(), kEmpty);
        if (capacity > 0) {
            MarkFirsts(marks);
            for (size_t i = 0; i < marks.size(); ++i)
                if (marks[i] == kIndexed) marks[i] = IndexTag(HashOf(pool_[i].key.str.view()));
        } else {
            for (const auto& block : blocks_)
                for (uint32_t i = 0; i < block->count; ++i) marks[block->slots[i]] = kLive;
        }
    }
    std::vector<REntry> old = std::move(pool_);
    pool_ = std::vector<REntry>(capacity > 0 ? capacity : static_cast<size_t>(count_));
    freeSlots_.clear();
    freeSlots_.shrink_to_fit();
    tags_.assign(capacity, kEmpty);
    tags_.shrink_to_fit();
    used_ = 0;
    const uint64_t spread = spread_;
    spread_ += old.size();
    auto home = [&](size_t i) { return (marks[i] & kIndexed) == kIndexed ? Home(marks[i]) : SpreadHome(spread + i); };
    constexpr size_t kAhead = 16;
    std::vector<uint32_t> moved(old.size());
    uint32_t next = 0;
    for (size_t i = 0; i < old.size(); ++i) {
        if (capacity > 0 && i + kAhead < old.size() && marks[i + kAhead] > kDeleted) {
            const size_t ahead = Start(home(i + kAhead));
            __builtin_prefetch(&tags_[ahead], 1);
            __builtin_prefetch(&pool_[ahead], 1);
            __builtin_prefetch(&pool_[ahead].value, 1);  // an entry may span two lines
        }
        if (marks[i] <= kDeleted) continue;
        const uint32_t to = capacity > 0 ? Claim(home(i), marks[i]) : next++;
        ::new (&pool_[to]) REntry(std::move(old[i]));  // over an empty entry: written, never read
        moved[i] = to;
    }
    for (const auto& block : blocks_)
        for (uint32_t i = 0; i < block->count; ++i) block->slots[i] = moved[block->slots[i]];
}

const RValue* CDS_Map::FindValue(const RValue& k, double precision) const {
    if (inOrder_ && k.IsString() && count_ >= 64) {
        if (!Indexed()) {
            if (!KeyAt(Last()).IsString()) return nullptr;  // strings come last: there are none
            BuildIndex();
        }
        const int64_t i = IndexFind(k.str, IndexTag(HashOf(k.str.view())));
        return i < 0 ? nullptr : &pool_[static_cast<size_t>(i)].value;
    }
    const RPlace at = Lower(k, precision);
    return at && KeyEquals(at, k, precision) ? &ValueAt(at) : nullptr;
}

// With the index, a string with no equal key yet is the first of its kind (equal keys go
// after the ones there) and is placed on its hash's path; the map may still turn out of
// order, which drops the index.
uint32_t CDS_Map::NewSlot(const RValue& key, const RValue& value) {
    uint32_t slot;
    if (Indexed()) {
        if ((used_ + 1) * 4 > tags_.size() * 3) Arrange(CapacityFor(static_cast<size_t>(count_) + 1));
        const uint32_t tag = key.IsString() ? IndexTag(HashOf(key.str.view())) : kLive;
        slot = key.IsString() && IndexFind(key.str, tag) < 0 ? Claim(Home(tag), tag) : Claim(SpreadHome(++spread_), kLive);
    } else if (!freeSlots_.empty()) {
        slot = freeSlots_.back();
        freeSlots_.pop_back();
    } else {
        pool_.push_back(REntry{key, value});
        return static_cast<uint32_t>(pool_.size() - 1);
    }
    // A free place holds an empty entry, with nothing to release: building the new one over
    // it writes the place without reading it first, which in a large table is a cache miss
    // the processor need not wait for.
    ::new (&pool_[slot]) REntry{key, value};
    return slot;
}

uint64_t CDS_Map::KeyTag(const RValue& v, size_t skip) {
    if (v.IsString()) {
        // Seven bytes, zero-padded, then how many bytes remain, counted up to 8: with
        // equal bytes a shorter rest is a prefix of the longer one, and two rests of
        // fewer than 8 bytes are the same string.
        uint64_t t = 0;
        const size_t n = v.str.size();
        const char* p = v.str.data();
        for (size_t i = skip; i < skip + 7; ++i) t = t << 8 | (i < n ? static_cast<uint8_t>(p[i]) : 0u);
        return t << 8 | std::min<size_t>(n > skip ? n - skip : 0, 8);
    }
    return OrderedBits(v.real);
}

double CDS_Map::TagReal(uint64_t tag) { return FromOrderedBits(tag); }

size_t CDS_Map::SharedLength(const RValue& key, std::string_view prefix) {
    if (!key.IsString()) return 0;
    const size_t n = std::min(key.str.size(), prefix.size());
    const char* p = key.str.data();
    size_t i = 0;
    while (i < n && p[i] == prefix[i]) ++i;
    return i;
}

// Recomputes the shared prefix, the count of reals and the tags of an ordered block.
void CDS_Map::Retag(RBlock& block) const {
    block.prefixLength = 0;
    block.reals = 0;
    for (uint32_t i = 0; i < block.count; ++i) block.reals += KeyOf(block, i).IsString() ? 0 : 1;
    if (block.reals == 0 && block.count > 0) {
        const std::string_view first = KeyOf(block, 0).str.view().substr(0, kMaxPrefix);
        std::memcpy(block.prefix, first.data(), first.size());
        block.prefixLength = static_cast<uint32_t>(first.size());
        for (uint32_t i = 1; i < block.count; ++i)
            block.prefixLength = static_cast<uint32_t>(SharedLength(KeyOf(block, i), block.Prefix()));
    }
    for (uint32_t i = 0; i < block.count; ++i) block.tags[i] = KeyTag(KeyOf(block, i), block.prefixLength);
    block.Resample();
}

void CDS_Map::RetagFences() {
    for (size_t b = 0; b < blocks_.size(); ++b) {
        const RValue& key = KeyOf(*blocks_[b], 0);
        fenceTags_[b] = KeyTag(key, fencePrefix_.size());
        fenceStrings_[b] = key.IsString();
    }
}

void CDS_Map::SetFence(size_t b) {
    const RValue& key = KeyOf(*blocks_[b], 0);
    fenceStrings_[b] = key.IsString();
    if (blocks_.size() == 1) fencePrefix_.assign(key.IsString() ? key.str.view().substr(0, kMaxPrefix) : std::string_view());
    const size_t shared = SharedLength(key, fencePrefix_);
    if (shared < fencePrefix_.size()) {
        fencePrefix_.resize(shared);
        RetagFences();
    } else {
        fenceTags_[b] = KeyTag(key, fencePrefix_.size());
    }
}

void CDS_Map::RefreshStarts() const {
    starts_.resize(blocks_.size());
    if (startsValid_ >= blocks_.size()) return;
    int32_t pos = startsValid_ == 0 ? 0 : starts_[startsValid_ - 1] + static_cast<int32_t>(blocks_[startsValid_ - 1]->count);
    for (size_t b = startsValid_; b < blocks_.size(); ++b) {
        starts_[b] = pos;
        pos += static_cast<int32_t>(blocks_[b]->count);
    }
    startsValid_ = blocks_.size();
}

size_t CDS_Map::BlockOf(int32_t pos, size_t lo, size_t hi) const {
    auto it = std::upper_bound(starts_.begin() + static_cast<ptrdiff_t>(lo), starts_.begin() + static_cast<ptrdiff_t>(hi) + 1, pos);
    return static_cast<size_t>(it - starts_.begin()) - 1;
}

int32_t CDS_Map::PositionOf(RPlace at) const {
    if (!at) return -1;
    RefreshStarts();
    return starts_[static_cast<size_t>(at.block)] + at.offset;
}

CDS_Map::RPlace CDS_Map::PlaceOf(int32_t pos) const {
    if (pos < 0 || pos >= count_) return {};
    RefreshStarts();
    const size_t b = BlockOf(pos, 0, blocks_.size() - 1);
    return {static_cast<int32_t>(b), pos - starts_[b]};
}

CDS_Map::RPlace CDS_Map::Last() const {
    if (count_ == 0) return {};
    return {static_cast<int32_t>(blocks_.size()) - 1, static_cast<int32_t>(blocks_.back()->count) - 1};
}

CDS_Map::RPlace CDS_Map::Next(RPlace at) const {
    if (at.offset + 1 < static_cast<int32_t>(blocks_[at.block]->count)) return {at.block, at.offset + 1};
    if (at.block + 1 < static_cast<int32_t>(blocks_.size())) return {at.block + 1, 0};
    return {};
}

CDS_Map::RPlace CDS_Map::Prev(RPlace at) const {
    if (at.offset > 0) return {at.block, at.offset - 1};
    if (at.block > 0) return {at.block - 1, static_cast<int32_t>(blocks_[at.block - 1]->count) - 1};
    return {};
}

CDS_Map::RPlace CDS_Map::Lower(const RValue& k, double precision) const {
    if (count_ == 0) return {};
    if (inOrder_) return FencedSearch(k, precision, false);
    return PlaceOf(HalvingLower(k, precision));
}

CDS_Map::RPlace CDS_Map::Upper(const RValue& k, double precision) const {
    if (count_ == 0) return {};
    if (inOrder_) return FencedSearch(k, precision, true);
    return PlaceOf(HalvingUpper(k, precision));
}

// Halves while eight or more positions remain (middle (a + b) div 2; a smaller key
// continues above it, otherwise the middle stays the upper end), then scans upward.
// The block range of [a, b] narrows along with it, so locating a middle stays cheap.
int32_t CDS_Map::HalvingLower(const RValue& k, double precision) const {
    RefreshStarts();
    int32_t a = 0, b = count_ - 1;
    size_t ba = 0, bb = blocks_.size() - 1;
    while (b - a >= 8) {
        const int32_t m = a + (b - a) / 2;
        const size_t bm = BlockOf(m, ba, bb);
        const uint32_t off = static_cast<uint32_t>(m - starts_[bm]);
        if (CompareValues(KeyOf(*blocks_[bm], off), k, precision) < 0) {
            a = m + 1;
            ba = off + 1 < blocks_[bm]->count ? bm : bm + 1;
        } else {
            b = m;
            bb = bm;
        }
    }
    size_t bi = BlockOf(a, ba, bb);
    uint32_t off = static_cast<uint32_t>(a - starts_[bi]);
    for (int32_t i = a; i <= b; ++i, ++off) {
        if (off == blocks_[bi]->count) ++bi, off = 0;
        if (CompareValues(KeyOf(*blocks_[bi], off), k, precision) >= 0) return i;
    }
    return -1;
}

// The mirror image: a larger key continues below the middle, otherwise the middle stays
// the lower end; the short scan runs downward.
int32_t CDS_Map::HalvingUpper(const RValue& k, double precision) const {
    RefreshStarts();
    int32_t a = 0, b = count_ - 1;
    size_t ba = 0, bb = blocks_.size() - 1;
    while (b - a >= 8) {
        const int32_t m = a + (b - a) / 2;
        const size_t bm = BlockOf(m, ba, bb);
        const uint32_t off = static_cast<uint32_t>(m - starts_[bm]);
        if (CompareValues(KeyOf(*blocks_[bm], off), k, precision) > 0) {
            b = m - 1;
            bb = off > 0 ? bm : bm - 1;
        } else {
            a = m;
            ba = bm;
        }
    }
    size_t bi = BlockOf(b, ba, bb);
    int64_t off = b - starts_[bi];
    for (int32_t i = b; i >= a; --i, --off) {
        if (off < 0) --bi, off = static_cast<int64_t>(blocks_[bi]->count) - 1;
        if (CompareValues(KeyOf(*blocks_[bi], static_cast<size_t>(off)), k, precision) <= 0) return i;
    }
    return -1;
}

namespace {

// Compares a key, known by its kind and tag, with k: reals come back from their tags,
// strings differ by their tags unless equal, and only then is the key itself read.
struct RTaggedProbe {
    const RValue& k;
    uint64_t tag;  // k's tag with the same skip
    double precision;
    template <class F>
    int Compare(bool keyIsString, uint64_t keyTag, F key) const {
        if (k.IsString()) {
            if (!keyIsString) return -1;
            if (keyTag != tag) return keyTag < tag ? -1 : 1;
            if ((tag & 0xFF) < 8) return 0;  // the whole rest is in the tag
            return CompareBytes(key().str, k.str);
        }
        if (keyIsString) return 1;
        return CompareReals(FromOrderedBits(keyTag), k.real, precision);
    }
};

}  // namespace

// In exact order the keys that pass (below k for the lower search, not above it for the
// upper one) come first, so both levels are plain binary searches: the first block whose
// first key fails, then the block before it. A string that leaves the prefix all keys
// share is below or above all of them, which settles the search without reading keys.
CDS_Map::RPlace CDS_Map::FencedSearch(const RValue& k, double precision, bool upper) const {
    const size_t nb = blocks_.size();
    size_t lo = 0;
    const size_t shared = k.IsString() ? SharedLength(k, fencePrefix_) : 0;
    if (k.IsString() && shared < fencePrefix_.size()) {
        const bool below = shared == k.str.size() || static_cast<uint8_t>(k.str[shared]) < static_cast<uint8_t>(fencePrefix_[shared]);
        lo = below ? 0 : nb;
    } else {
        const RTaggedProbe probe{k, KeyTag(k, fencePrefix_.size()), precision};
        size_t hi = nb;
        while (lo < hi) {
            const size_t mid = lo + (hi - lo) / 2;
            const int c = probe.Compare(fenceStrings_[mid], fenceTags_[mid], [&]() -> const RValue& { return KeyOf(*blocks_[mid], 0); });
            if (upper ? c <= 0 : c < 0) lo = mid + 1;
            else hi = mid;
        }
    }
    if (lo == 0) return upper ? RPlace{} : RPlace{0, 0};
    return FindInBlock(lo - 1, k, precision, upper);
}

// Within a block whose first key passes: the last passing key (upper) or the first
// failing one (lower), which may be the next block's first.
CDS_Map::RPlace CDS_Map::FindInBlock(size_t b, const RValue& k, double precision, bool upper) const {
    const RBlock& block = *blocks_[b];
    size_t l = 1, h = block.count;
    if (k.IsString() && SharedLength(k, block.Prefix()) < block.prefixLength) {
        l = h;  // past every key of the block: its first key passes and shares the prefix
    } else {
        const RTaggedProbe probe{k, KeyTag(k, block.prefixLength), precision};
        // First the samples, then the stretch between two of them.
        for (size_t i = 0; i < kSamples && (i + 1) * kStride < h; ++i) {
            const size_t at = (i + 1) * kStride;
            const int c = probe.Compare(at >= block.reals, block.samples[i], [&]() -> const RValue& { return KeyOf(block, at); });
            if (upper ? c <= 0 : c < 0) {
                l = at + 1;
            } else {
                h = at;
                break;
            }
        }
        while (l < h) {
            const size_t mid = l + (h - l) / 2;
            const int c = probe.Compare(mid >= block.reals, block.tags[mid], [&]() -> const RValue& { return KeyOf(block, mid); });
            if (upper ? c <= 0 : c < 0) l = mid + 1;
            else h = mid;
        }
    }
    if (upper) return {static_cast<int32_t>(b), static_cast<int32_t>(l) - 1};
    if (l < block.count) return {static_cast<int32_t>(b), static_cast<int32_t>(l)};
    if (b + 1 < blocks_.size()) return {static_cast<int32_t>(b) + 1, 0};
    return {};
}

// Whether key a (before) and key b (after) of one ordered block are in exact order.
bool CDS_Map::TagsInOrder(const RBlock& block, size_t a, size_t b, bool aString, bool bString) const {
    if (aString != bString) return bString;
    if (block.tags[a] != block.tags[b]) return block.tags[a] < block.tags[b];
    return !aString || (block.tags[a] & 0xFF) < 8 || CompareBytes(KeyOf(block, a).str, KeyOf(block, b).str) <= 0;
}

bool CDS_Map::KeyEquals(RPlace at, const RValue& k, double precision) const {
    if (inOrder_) {
        const RBlock& block = *blocks_[static_cast<size_t>(at.block)];
        const size_t off = static_cast<size_t>(at.offset);
        if (k.IsString() && SharedLength(k, block.Prefix()) == block.prefixLength) {
            const RTaggedProbe probe{k, KeyTag(k, block.prefixLength), precision};
            return probe.Compare(off >= block.reals, block.tags[off], [&]() -> const RValue& { return KeyOf(block, off); }) == 0;
        }
        if (!k.IsString() && off < block.reals) return CompareReals(TagReal(block.tags[off]), k.real, precision) == 0;
    }
    return CompareValues(KeyAt(at), k, precision) == 0;
}

// Exact order survives an insertion when the new key sits between its neighbours. The
// block's real keys came first before it: `realsBefore` of them.
void CDS_Map::CheckOrder(RPlace at, uint32_t realsBefore) {
    const RBlock& block = *blocks_[static_cast<size_t>(at.block)];
    const size_t off = static_cast<size_t>(at.offset);
    const RValue& key = KeyOf(block, off);
    const bool isString = key.IsString();
    if (!isString && !std::isfinite(key.real)) {
        inOrder_ = false;
        return;
    }
    if (off > 0 && !TagsInOrder(block, off - 1, off, off - 1 >= realsBefore, isString)) inOrder_ = false;
    if (off + 1 < block.count) {
        if (!TagsInOrder(block, off, off + 1, isString, off >= realsBefore)) inOrder_ = false;
    } else if (const RPlace after = Next(at)) {
        if (OrderLess(KeyAt(after), key)) inOrder_ = false;
    }
}

void CDS_Map::InsertAfter(RPlace at, const RValue& key, const RValue& value) {
    if (blocks_.empty()) {
        blocks_.push_back(std::make_unique<RBlock>());
        fenceTags_.push_back(0);
        fenceStrings_.push_back(0);
        at = {};
    }
    const size_t b = at ? static_cast<size_t>(at.block) : 0;
    const size_t off = at ? static_cast<size_t>(at.offset) + 1 : 0;
    const uint32_t slot = NewSlot(key, value);
    RBlock& block = *blocks_[b];
    const size_t tail = block.count - off;
    std::memmove(&block.tags[off + 1], &block.tags[off], tail * sizeof(uint64_t));
    std::memmove(&block.slots[off + 1], &block.slots[off], tail * sizeof(uint32_t));
    block.slots[off] = slot;
    ++block.count;
    ++count_;
    Touched(b);
    RPlace placed{static_cast<int32_t>(b), static_cast<int32_t>(off)};
    if (inOrder_) {
        const uint32_t realsBefore = block.reals;
        if (SharedLength(key, block.Prefix()) < block.prefixLength) {
            Retag(block);
        } else {
            block.tags[off] = KeyTag(key, block.prefixLength);
            block.reals += key.IsString() ? 0 : 1;
            block.Resample();
        }
        CheckOrder(placed, realsBefore);
        if (inOrder_ && off == 0) SetFence(b);
        if (!inOrder_ && Indexed()) DropIndex();
    }
    if (block.count > kBlockMax) {
        const uint32_t half = block.count / 2;
        auto upper = std::make_unique<RBlock>();
        upper->count = block.count - half;
        std::memcpy(upper->tags, &block.tags[half], upper->count * sizeof(uint64_t));
        std::memcpy(upper->slots, &block.slots[half], upper->count * sizeof(uint32_t));
        block.count = half;
        block.Resample();
        upper->Resample();
        blocks_.insert(blocks_.begin() + static_cast<ptrdiff_t>(b) + 1, std::move(upper));
        fenceTags_.insert(fenceTags_.begin() + static_cast<ptrdiff_t>(b) + 1, 0);
        fenceStrings_.insert(fenceStrings_.begin() + static_cast<ptrdiff_t>(b) + 1, 0);
        if (inOrder_) {
            Retag(*blocks_[b]);
            Retag(*blocks_[b + 1]);
            SetFence(b + 1);
        }
    }
}

void CDS_Map::Erase(RPlace at) {
    const size_t b = static_cast<size_t>(at.block), off = static_cast<size_t>(at.offset);
    RBlock& block = *blocks_[b];
    const uint32_t slot = block.slots[off];
    bool handedOver = false;
    if (Indexed()) {
        // An indexed first entry hands its place over to the next entry when that has the
        // same key, which moves there.
        if ((tags_[slot] & kIndexed) == kIndexed) {
            const RPlace next = Next(at);
            if (next && KeyAt(next).IsString() && KeyAt(next).str == pool_[slot].key.str) {
                const uint32_t from = SlotAt(next);
                pool_[slot] = std::move(pool_[from]);
                pool_[from] = REntry{};
                tags_[from] = kDeleted;
                blocks_[static_cast<size_t>(next.block)]->slots[next.offset] = slot;
                handedOver = true;
            }
        }
        if (!handedOver) {
            pool_[slot] = REntry{};
            tags_[slot] = kDeleted;
        }
    } else {
        pool_[slot] = REntry{};
        freeSlots_.push_back(slot);
    }
    if (off < block.reals) --block.reals;
    const size_t tail = block.count - off - 1;
    std::memmove(&block.tags[off], &block.tags[off + 1], tail * sizeof(uint64_t));
    std::memmove(&block.slots[off], &block.slots[off + 1], tail * sizeof(uint32_t));
    --block.count;
    --count_;
    block.Resample();
    Touched(b);
    if (block.count == 0) {
        blocks_.erase(blocks_.begin() + static_cast<ptrdiff_t>(b));
        fenceTags_.erase(fenceTags_.begin() + static_cast<ptrdiff_t>(b));
        fenceStrings_.erase(fenceStrings_.begin() + static_cast<ptrdiff_t>(b));
        startsValid_ = std::min(startsValid_, b);
        if (count_ == 0) Clear();  // an empty map is in order again
        return;
    }
    if (inOrder_ && off == 0) SetFence(b);
    // Keep blocks from thinning out so the block table stays short.
    if (block.count < kBlockMax / 4 && b + 1 < blocks_.size() && block.count + blocks_[b + 1]->count <= kBlockMax / 2) {
        const RBlock& next = *blocks_[b + 1];
        std::memcpy(&block.tags[block.count], next.tags, next.count * sizeof(uint64_t));
        std::memcpy(&block.slots[block.count], next.slots, next.count * sizeof(uint32_t));
        block.count += next.count;
        block.Resample();
        blocks_.erase(blocks_.begin() + static_cast<ptrdiff_t>(b) + 1);
        fenceTags_.erase(fenceTags_.begin() + static_cast<ptrdiff_t>(b) + 1);
        fenceStrings_.erase(fenceStrings_.begin() + static_cast<ptrdiff_t>(b) + 1);
        if (inOrder_) Retag(block);
    }
}

void CDS_Map::Assign(std::vector<RValue>&& keys, std::vector<RValue>&& values) {
    Clear();
    const size_t n = keys.size();
    for (size_t i = 0; i < n; ++i) {
        const RValue& k = keys[i];
        if ((!k.IsString() && !std::isfinite(k.real)) || (i > 0 && OrderLess(k, keys[i - 1]))) inOrder_ = false;
    }
    pool_.reserve(n);
    for (size_t i = 0; i < n; ++i) pool_.push_back(REntry{std::move(keys[i]), std::move(values[i])});
    constexpr size_t kFill = kBlockMax * 3 / 4;
    for (size_t i = 0; i < n; i += kFill) {
        auto block = std::make_unique<RBlock>();
        block->count = static_cast<uint32_t>(std::min(n, i + kFill) - i);
        for (uint32_t j = 0; j < block->count; ++j) block->slots[j] = static_cast<uint32_t>(i + j);
        if (inOrder_) Retag(*block);
        blocks_.push_back(std::move(block));
    }
    count_ = static_cast<int32_t>(n);
    fenceTags_.assign(blocks_.size(), 0);
    fenceStrings_.assign(blocks_.size(), 0);
    if (inOrder_ && n > 0) {
        const RValue& first = KeyOf(*blocks_[0], 0);
        if (first.IsString()) fencePrefix_.assign(first.str.view().substr(0, kMaxPrefix));
        for (const auto& block : blocks_) fencePrefix_.resize(SharedLength(KeyOf(*block, 0), fencePrefix_));
        RetagFences();
    }
}

void CDS_Map::Write(CStream& s) const {
    s.WriteInt(kTextKind);
    s.WriteInt(count_);
    for (const auto& block : blocks_)
        for (uint32_t i = 0; i < block->count; ++i) WriteValue(s, pool_[block->slots[i]].key);
    for (const auto& block : blocks_)
        for (uint32_t i = 0; i < block->count; ++i) WriteValue(s, pool_[block->slots[i]].value);
}

EReadResult CDS_Map::Read(CStream& s) {
    return Guarded([&] {
        if (s.ReadInt() != kTextKind) return kReadWrongKind;
        const int32_t count = s.ReadInt();
        s.CheckCount(count, 2 * kMinValueBytes);
        std::vector<RValue> keys = ReadValues(s, count);
        std::vector<RValue> values = ReadValues(s, count);
        Assign(std::move(keys), std::move(values));
        return kReadDone;
    });
}

// ---- Priority queue ----

// Entries ordered by value (OrderLess, then position), for finding the first entry whose
// value equals a given one without a scan: the entries equal to a value form one run.
struct CDS_Priority::CValueIndex {
    struct RProbe {  // entries comparing smaller than *v come first
        const RValue* v;
        double precision;
    };
    struct RAfter {  // entries not after *v in the order come first
        const RValue* v;
    };
    struct RLess {
        using is_transparent = void;
        const std::vector<RValue>* values;
        const RValue& At(int32_t i) const { return (*values)[static_cast<size_t>(i)]; }
        bool operator()(int32_t a, int32_t b) const {
            if (OrderLess(At(a), At(b))) return true;
            if (OrderLess(At(b), At(a))) return false;
            return a < b;
        }
        bool operator()(int32_t a, const RProbe& p) const { return CompareValues(At(a), *p.v, p.precision) < 0; }
        bool operator()(const RProbe& p, int32_t a) const { return CompareValues(At(a), *p.v, p.precision) > 0; }
        bool operator()(int32_t a, const RAfter& p) const { return !OrderLess(*p.v, At(a)); }
        bool operator()(const RAfter& p, int32_t a) const { return OrderLess(*p.v, At(a)); }
    };
    std::set<int32_t, RLess> entries;
    explicit CValueIndex(const std::vector<RValue>* values) : entries(RLess{values}) {}
};

CDS_Priority::CDS_Priority() = default;

CDS_Priority::CDS_Priority(const CDS_Priority& o)
    : values_(o.values_), priorities_(o.priorities_), tags_(o.tags_), minTree_(o.minTree_), maxTree_(o.maxTree_),
      leaves_(o.leaves_), nonFinitePriorities_(o.nonFinitePriorities_), nonFiniteValues_(o.nonFiniteValues_) {}

CDS_Priority& CDS_Priority::operator=(const CDS_Priority& o) {
    if (this == &o) return *this;
    index_.reset();
    values_ = o.values_;
    priorities_ = o.priorities_;
    tags_ = o.tags_;
    minTree_ = o.minTree_;
    maxTree_ = o.maxTree_;
    leaves_ = o.leaves_;
    nonFinitePriorities_ = o.nonFinitePriorities_;
    nonFiniteValues_ = o.nonFiniteValues_;
    Changed();
    return *this;
}

CDS_Priority::~CDS_Priority() = default;

void CDS_Priority::Clear() {
    index_.reset();
    values_.clear();
    priorities_.clear();
    tags_.clear();
    values_.shrink_to_fit();
    priorities_.shrink_to_fit();
    tags_.shrink_to_fit();
    minTree_.clear();
    maxTree_.clear();
    minTree_.shrink_to_fit();
    maxTree_.shrink_to_fit();
    leaves_ = 16;
    nonFinitePriorities_ = nonFiniteValues_ = 0;
    Changed();
}

// The comparison of two entries' priorities, from their tags when both are reals.
int CDS_Priority::CompareEntries(int32_t i, uint64_t ti, int32_t j, uint64_t tj, double precision) const {
    if (ti < kNaNTag && tj < kNaNTag) return CompareReals(FromOrderedBits(ti), FromOrderedBits(tj), precision);
    return CompareValues(priorities_[static_cast<size_t>(i)], priorities_[static_cast<size_t>(j)], precision);
}

namespace {

// Whether entry b lies strictly beyond entry a in OrderLess (below it for the minimum
// tree, above it for the maximum one); -1 is no entry. Equal tags are equal
// priorities, except strings, which are compared in full.
template <bool kMax>
inline bool Beyond(const std::vector<RValue>& p, int32_t a, uint64_t ta, int32_t b, uint64_t tb, uint64_t stringTag) {
    if (b < 0) return false;
    if (a < 0) return true;
    if (ta != tb) return kMax ? tb > ta : tb < ta;
    if (ta != stringTag) return false;
    return kMax ? OrderLess(p[static_cast<size_t>(a)], p[static_cast<size_t>(b)])
                : OrderLess(p[static_cast<size_t>(b)], p[static_cast<size_t>(a)]);
}

}  // namespace

template <bool kMax>
void CDS_Priority::Pull(std::vector<RNode>& tree, int32_t k) {
    uint64_t ta = 0, tb = 0;
    const int32_t a = At(tree, 2 * k, ta), b = At(tree, 2 * k + 1, tb);
    RNode& node = tree[static_cast<size_t>(k)];
    if (Beyond<kMax>(priorities_, a, ta, b, tb, kStringTag)) node = {tb, b};
    else node = {ta, a};
}

template <bool kMax>
void CDS_Priority::Build(std::vector<RNode>& tree) {
    tree.assign(static_cast<size_t>(leaves_), RNode{});
    for (int32_t k = leaves_ - 1; k >= 1; --k) Pull<kMax>(tree, k);
}

void CDS_Priority::Rebuild() {
    int32_t leaves = 16;
    while (leaves < Count()) leaves *= 2;
    leaves_ = leaves;
    if (!minTree_.empty()) Build<false>(minTree_);
    if (!maxTree_.empty()) Build<true>(maxTree_);
}

void CDS_Priority::Update(int32_t i) {
    if (!minTree_.empty())
        for (int32_t k = (leaves_ + i) >> 1; k >= 1; k >>= 1) Pull<false>(minTree_, k);
    if (!maxTree_.empty())
        for (int32_t k = (leaves_ + i) >> 1; k >= 1; k >>= 1) Pull<true>(maxTree_, k);
}

// The leftmost extreme entry from lo to the end.
template <bool kMax>
int32_t CDS_Priority::Query(const std::vector<RNode>& tree, int32_t lo, uint64_t& tag) const {
    int32_t l = leaves_ + lo, r = 2 * leaves_, left = -1, right = -1;
    uint64_t tl = 0, tr = 0, t = 0;
    for (; l < r; l >>= 1, r >>= 1) {
        if (l & 1) {
            const int32_t i = At(tree, l++, t);
            if (Beyond<kMax>(priorities_, left, tl, i, t, kStringTag)) left = i, tl = t;
        }
        if (r & 1) {
            const int32_t i = At(tree, --r, t);
            if (!Beyond<kMax>(priorities_, i, t, right, tr, kStringTag)) right = i, tr = t;  // the left one wins ties
        }
    }
    if (Beyond<kMax>(priorities_, left, tl, right, tr, kStringTag)) left = right, tl = tr;
    tag = tl;
    return left;
}

// The first position from lo on whose priority satisfies pred, where pred holds for a
// down-set of the order in the minimum tree (an up-set in the maximum tree), so a node
// holds such a position exactly when its extreme entry does.
template <class P>
int32_t CDS_Priority::First(const std::vector<RNode>& tree, int32_t node, int32_t nodeLo, int32_t nodeHi, int32_t lo, const P& pred) const {
    if (nodeHi < lo) return -1;
    uint64_t t = 0;
    const int32_t i = At(tree, node, t);
    if (i < 0 || (nodeLo >= lo && !pred(i, t))) return -1;
    if (nodeLo == nodeHi) return nodeLo;
    const int32_t mid = nodeLo + (nodeHi - nodeLo) / 2;
    const int32_t r = First(tree, 2 * node, nodeLo, mid, lo, pred);
    return r >= 0 ? r : First(tree, 2 * node + 1, mid + 1, nodeHi, lo, pred);
}

int32_t CDS_Priority::ScanMin(double precision) const {
    int32_t best = 0;
    for (int32_t i = 1; i < Count(); ++i)
        if (CompareValues(priorities_[i], priorities_[best], precision) < 0) best = i;
    return best;
}

int32_t CDS_Priority::ScanMax(double precision) const {
    int32_t best = 0;
    for (int32_t i = 1; i < Count(); ++i)
        if (CompareValues(priorities_[i], priorities_[best], precision) > 0) best = i;
    return best;
}

// The scan keeps a best entry and moves on to the first later entry that compares
// smaller (larger). With a tolerance that chain is not simply the first smallest entry,
// so it is followed through the tree. Let m be the most extreme priority after the
// current best b, first at jm, and call "band" the entries m does not compare beyond.
// Nothing compares beyond a band entry, and the chain cannot pass jm without landing in
// the band, so when the first band entry after b is jm itself the chain ends there.
// Only when other band entries come earlier is the chain followed one link at a time.
template <bool kMax>
int32_t CDS_Priority::FindExtreme(double precision) {
    const int32_t n = Count();
    std::vector<RNode>& tree = kMax ? maxTree_ : minTree_;
    if (tree.empty()) Build<kMax>(tree);
    const int sign = kMax ? 1 : -1;  // the sign of "beyond"
    int32_t b = 0;
    while (b < n - 1) {
        const uint64_t tb = tags_[static_cast<size_t>(b)];
        uint64_t tm = 0;
        // From the first entry the extreme after it is the root's, unless that is entry 0.
        const int32_t jm = b == 0 ? At(tree, 1, tm) : Query<kMax>(tree, b + 1, tm);
        if (jm == 0 || CompareEntries(jm, tm, b, tb, precision) * sign <= 0) break;
        const int32_t f = First(tree, 1, 0, leaves_ - 1, b + 1, [&](int32_t i, uint64_t t) {
            return CompareEntries(jm, tm, i, t, precision) * sign <= 0;
        });
        if (f == jm) {
            b = jm;
            break;
        }
        const int32_t from = b;
        const int32_t next = First(tree, 1, 0, leaves_ - 1, b + 1, [&](int32_t i, uint64_t t) {
            return CompareEntries(i, t, from, tb, precision) * sign > 0;
        });
        if (next < 0) break;  // cannot happen: jm itself compares beyond
        b = next;
    }
    return b;
}

int32_t CDS_Priority::FindMin(double precision) {
    if (Count() == 0) return -1;
    if (cachedMin_ < 0 || cachedMinPrecision_ != precision) {
        cachedMin_ = nonFinitePriorities_ > 0 || std::isnan(precision) ? ScanMin(precision) : FindExtreme<false>(precision);
        cachedMinPrecision_ = precision;
    }
    return cachedMin_;
}

int32_t CDS_Priority::FindMax(double precision) {
    if (Count() == 0) return -1;
    if (cachedMax_ < 0 || cachedMaxPrecision_ != precision) {
        cachedMax_ = nonFinitePriorities_ > 0 || std::isnan(precision) ? ScanMax(precision) : FindExtreme<true>(precision);
        cachedMaxPrecision_ = precision;
    }
    return cachedMax_;
}

void CDS_Priority::Add(const RValue& value, const RValue& priority) {
    values_.push_back(value);
    priorities_.push_back(priority);
    tags_.push_back(PriorityTag(priority));
    Tally(value, priority, 1);
    const int32_t i = Count() - 1;
    if (Count() > leaves_) Rebuild();
    else Update(i);
    if (index_) index_->entries.insert(i);
    Changed();
}

void CDS_Priority::SetPriority(int32_t i, const RValue& priority) {
    Tally(RValue(), priorities_[i], -1);
    priorities_[i] = priority;
    tags_[static_cast<size_t>(i)] = PriorityTag(priority);
    Tally(RValue(), priority, 1);
    Update(i);
    Changed();
}

void CDS_Priority::Remove(int32_t i) {
    const int32_t last = Count() - 1;
    if (index_) {
        index_->entries.erase(i);
        if (i != last) index_->entries.erase(last);
    }
    Tally(values_[i], priorities_[i], -1);
    if (i != last) {
        values_[i] = std::move(values_[last]);
        priorities_[i] = std::move(priorities_[last]);
        tags_[static_cast<size_t>(i)] = tags_[static_cast<size_t>(last)];
    }
    values_.pop_back();
    priorities_.pop_back();
    tags_.pop_back();
    Update(last);
    if (i != last) {
        Update(i);
        if (index_) index_->entries.insert(i);
    }
    Changed();
}

int32_t CDS_Priority::FindValue(const RValue& v, double precision) {
    const int32_t n = Count();
    const bool indexable = nonFiniteValues_ == 0 && !NonFinite(v) && !std::isnan(precision);
    if (!indexable || (!index_ && n < 32)) {
        for (int32_t i = 0; i < n; ++i)
            if (CompareValues(values_[i], v, precision) == 0) return i;
        return -1;
    }
    if (!index_) {
        index_ = std::make_unique<CValueIndex>(&values_);
        for (int32_t i = 0; i < n; ++i) index_->entries.insert(i);
    }
    // The entries equal to v follow those smaller than v; within each run of one exact
    // value the first entry has the lowest position.
    auto& entries = index_->entries;
    auto it = entries.lower_bound(CValueIndex::RProbe{&v, precision});
    int32_t best = -1;
    while (it != entries.end() && CompareValues(values_[*it], v, precision) == 0) {
        if (best < 0 || *it < best) best = *it;
        it = entries.lower_bound(CValueIndex::RAfter{&values_[*it]});
    }
    return best;
}

void CDS_Priority::Write(CStream& s) const {
    s.WriteInt(kTextKind);
    s.WriteInt(Count());
    for (const RValue& p : priorities_) WriteValue(s, p);
    for (const RValue& v : values_) WriteValue(s, v);
}

EReadResult CDS_Priority::Read(CStream& s) {
    return Guarded([&] {
        if (s.ReadInt() != kTextKind) return kReadWrongKind;
        const int32_t count = s.ReadInt();
        s.CheckCount(count, 2 * kMinValueBytes);
        std::vector<RValue> priorities = ReadValues(s, count);
        std::vector<RValue> values = ReadValues(s, count);
        index_.reset();
        values_ = std::move(values);
        priorities_ = std::move(priorities);
        nonFinitePriorities_ = nonFiniteValues_ = 0;
        tags_.clear();
        for (int32_t i = 0; i < count; ++i) {
            Tally(values_[i], priorities_[i], 1);
            tags_.push_back(PriorityTag(priorities_[i]));
        }
        Rebuild();
        Changed();
        return kReadDone;
    });
}

// ---- Grid ----

void CDS_Grid::Resize(int32_t w, int32_t h) {
    std::vector<RValue> next(static_cast<size_t>(int64_t(w) * h));
    const int32_t keepW = std::min(w, width), keepH = std::min(h, height);
    for (int32_t x = 0; x < keepW; ++x)
        for (int32_t y = 0; y < keepH; ++y)
            next[static_cast<size_t>(int64_t(x) * h + y)] = std::move(cells[static_cast<size_t>(int64_t(x) * height + y)]);
    cells = std::move(next);
    width = w;
    height = h;
}

void CDS_Grid::Write(CStream& s) const {
    s.WriteInt(kTextKind);
    s.WriteInt(width);
    s.WriteInt(height);
    for (const RValue& v : cells) WriteValue(s, v);
}

EReadResult CDS_Grid::Read(CStream& s) {
    return Guarded([&] {
        if (s.ReadInt() != kTextKind) return kReadWrongKind;
        const int32_t w = s.ReadInt();
        const int32_t h = s.ReadInt();
        if (w < 0 || h < 0 || int64_t(w) * h > kMaxCells) return kReadDamaged;
        cells = ReadValues(s, int64_t(w) * h);
        width = w;
        height = h;
        return kReadDone;
    });
}

// ---- The tables ----

void RDataStructures::Clear() {
    stacks.clear();
    queues.clear();
    lists.clear();
    maps.clear();
    priorities.clear();
    grids.clear();
    for (std::set<size_t>& f : freeSlots) f.clear();
}
