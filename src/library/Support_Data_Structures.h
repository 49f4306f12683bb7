// The six kinds of container game code creates: stacks, queues, lists, maps, priority
// queues and grids, each kind in a table of slots indexed from 0. Every element is an
// RValue; values are compared with the one game-wide precision.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "code/Variable_Class.h"

class CStream;

constexpr double kDefaultPrecision = 0.00000001;

// Byte order of two strings: -1, 0 or 1.
inline int CompareBytes(const RString& a, const RString& b) {
    const size_t na = a.size(), nb = b.size();
    const int c = std::memcmp(a.data(), b.data(), std::min(na, nb));
    if (c != 0) return c < 0 ? -1 : 1;
    return na < nb ? -1 : (na > nb ? 1 : 0);
}

// The comparison of every container: reals within the precision are equal (a precision
// of 0 means a relative tolerance of 1e-12, never below 1e-12), strings compare by
// bytes, and a real is smaller than a string. Note that NaN and infinities compare as
// the plain formula says: NaN is never equal and never smaller than a real.
inline int CompareReals(double a, double b, double precision) {
    double tolerance = precision;
    if (precision == 0.0) tolerance = std::max(std::min(std::fabs(a), std::fabs(b)) * 1e-12, 1e-12);
    if (std::fabs(a - b) <= tolerance) return 0;
    return a < b ? -1 : 1;
}
inline int CompareValues(const RValue& a, const RValue& b, double precision) {
    if (!a.IsString()) return b.IsString() ? -1 : CompareReals(a.real, b.real, precision);
    if (!b.IsString()) return 1;
    return CompareBytes(a.str, b.str);
}

// A strict total order without tolerance: reals by number (NaN above every other real),
// then strings by bytes. The tolerant comparison above is monotone along it, which is
// what lets sorted and tree searches reproduce the results of plain scans.
inline bool OrderLess(const RValue& a, const RValue& b) {
    if (!a.IsString()) {
        if (b.IsString()) return true;
        if (std::isnan(a.real)) return false;
        return std::isnan(b.real) || a.real < b.real;
    }
    if (!b.IsString()) return false;
    return CompareBytes(a.str, b.str) < 0;
}

// A real's IEEE bits made monotone: unsigned order of the result is numeric order (-0 is
// taken as 0, NaN is not allowed), and the real can be recovered.
inline uint64_t OrderedBits(double d) {
    if (d == 0.0) d = 0.0;
    uint64_t b;
    std::memcpy(&b, &d, 8);
    return (b >> 63) ? ~b : (b | uint64_t(1) << 63);
}
inline double FromOrderedBits(uint64_t t) {
    const uint64_t b = (t >> 63) ? (t & ~(uint64_t(1) << 63)) : ~t;
    double d;
    std::memcpy(&d, &b, 8);
    return d;
}

// The outcome of reading a text form.
enum EReadResult { kReadDone, kReadWrongKind, kReadDamaged };

// Text-form element encoding: kind, real part, string part.
void WriteValue(CStream& s, const RValue& v);
RValue ReadValue(CStream& s);
constexpr int64_t kMinValueBytes = 16;

class CDS_Stack {
public:
    std::vector<RValue> items;  // bottom first; the top is the last

    static constexpr int32_t kTextKind = 101;
    void Write(CStream& s) const;
    EReadResult Read(CStream& s);
};

class CDS_Queue {
public:
    // The whole array: its size is the capacity, grown by 16 entries when full. The
    // queued items are head to tail-1; the entries around them keep what they held.
    std::vector<RValue> items;
    int32_t head = 0;
    int32_t tail = 0;  // the number of items ever placed in the array since compaction

    int32_t Size() const { return tail - head; }
    void Clear();
    void Enqueue(const RValue& v);
    // False when empty. Compacts the array once enough of its front is used up.
    bool Dequeue(RValue& out);

    static constexpr int32_t kTextKind = 201;
    void Write(CStream& s) const;
    EReadResult Read(CStream& s);
};

class CDS_List {
public:
    std::vector<RValue> items;

    int32_t FindIndex(const RValue& v, double precision) const;
    // Ascending keeps equal items in their order, descending reverses them; the result is
    // that of an insertion sort with the tolerant comparison, computed in O(n log n) for
    // all but pathological inputs.
    void Sort(bool ascending, double precision);

    static constexpr int32_t kTextKind = 301;
    void Write(CStream& s) const;
    EReadResult Read(CStream& s);
};

// Keys in ascending order with their values; equal keys may repeat. Logically one sorted
// array searched by halving. Entries lie in a pool, in no order, while blocks of slot
// numbers and order-preserving 8-byte key tags keep the order, so inserting in the middle
// moves a few hundred bytes at a million entries. While the keys are in exact order (no
// pair put out of order by the tolerance, no NaN or infinite key) the tolerant comparison
// splits them into one run of smaller keys and one of the rest, so any search finds what
// the halving finds: that case searches the blocks' first keys, then one block, by their
// tags, taken after the prefix the keys share. Otherwise the halving runs as written.
class CDS_Map {
public:
    // A place in the map: block and offset; block -1 for none.
    struct RPlace {
        int32_t block = -1, offset = 0;
        explicit operator bool() const { return block >= 0; }
    };

    CDS_Map() = default;
    CDS_Map(const CDS_Map& o);
    CDS_Map& operator=(const CDS_Map& o);
    CDS_Map(CDS_Map&&) = default;
    CDS_Map& operator=(CDS_Map&&) = default;
    ~CDS_Map();

    int32_t Count() const { return count_; }
    bool InOrder() const { return inOrder_; }
    void Clear();
    // The first entry whose key is not smaller than k, and the last whose key is not
    // larger, or none.
    RPlace Lower(const RValue& k, double precision) const;
    RPlace Upper(const RValue& k, double precision) const;
    RPlace First() const { return count_ > 0 ? RPlace{0, 0} : RPlace{}; }
    RPlace Last() const;
    RPlace Next(RPlace at) const;
    RPlace Prev(RPlace at) const;
    const RValue& KeyAt(RPlace at) const { return pool_[SlotAt(at)].key; }
    // Whether the key at the place equals k, mostly settled without reading the key.
    bool KeyEquals(RPlace at, const RValue& k, double precision) const;
    // The value of the first entry whose key equals k, or null.
    const RValue* FindValue(const RValue& k, double precision) const;
    RValue* FindValue(const RValue& k, double precision) {
        return const_cast<RValue*>(static_cast<const CDS_Map*>(this)->FindValue(k, precision));
    }
    RValue& ValueAt(RPlace at) { return pool_[SlotAt(at)].value; }
    const RValue& ValueAt(RPlace at) const { return pool_[SlotAt(at)].value; }
    // Inserts after the place, or at the front for none.
    void InsertAfter(RPlace at, const RValue& key, const RValue& value);
    void Erase(RPlace at);
    int32_t PositionOf(RPlace at) const;
    RPlace PlaceOf(int32_t pos) const;
    // Replaces the content by the given parallel arrays, taken as they are.
    void Assign(std::vector<RValue>&& keys, std::vector<RValue>&& values);

    static constexpr int32_t kTextKind = 401;
    void Write(CStream& s) const;
    EReadResult Read(CStream& s);

private:
    static constexpr size_t kBlockMax = 128;
    static constexpr size_t kMaxPrefix = 64;
    struct REntry {
        RValue key, value;
    };
    static constexpr size_t kStride = 16, kSamples = kBlockMax / kStride - 1;
    struct alignas(64) RBlock {
        uint32_t count = 0;
        uint32_t reals = 0;                   // the real keys, which come first
        uint64_t samples[kSamples] = {};      // tags[kStride], tags[2 * kStride], ...: a first step in one line
        uint32_t prefixLength = 0;            // bytes every key starts with (none when a key is a real)
        char prefix[kMaxPrefix] = {};
        uint64_t tags[kBlockMax + 1] = {};    // KeyTag of each key after the prefix
        uint32_t slots[kBlockMax + 1] = {};   // the entries in the pool
        std::string_view Prefix() const { return {prefix, prefixLength}; }
        void Resample() {
            for (size_t i = 0; i < kSamples; ++i) samples[i] = tags[(i + 1) * kStride];
        }
    };
    // 64 bits ordered as the keys of one kind are: a real's IEEE bits made monotone (-0
    // taken as 0, so the real can be recovered), or eight bytes of a string from `skip` on,
    // for strings that share their first `skip` bytes (equal tags then say nothing).
    static uint64_t KeyTag(const RValue& v, size_t skip);
    static double TagReal(uint64_t tag);
    static size_t SharedLength(const RValue& key, std::string_view prefix);
    uint32_t SlotAt(RPlace at) const { return blocks_[static_cast<size_t>(at.block)]->slots[at.offset]; }
    const RValue& KeyOf(const RBlock& b, size_t offset) const { return pool_[b.slots[offset]].key; }
    uint32_t NewSlot(const RValue& key, const RValue& value);
    void Retag(RBlock& block) const;
    void RetagFences();
    RPlace FindInBlock(size_t block, const RValue& k, double precision, bool upper) const;
    int32_t HalvingLower(const RValue& k, double precision) const;
    int32_t HalvingUpper(const RValue& k, double precision) const;
    RPlace FencedSearch(const RValue& k, double precision, bool upper) const;
    // The block holding pos, searched among blocks lo to hi; positions must be current.
    size_t BlockOf(int32_t pos, size_t lo, size_t hi) const;
    void RefreshStarts() const;
    void Touched(size_t block) const { startsValid_ = std::min(startsValid_, block + 1); }
    void SetFence(size_t block);
    void CheckOrder(RPlace at, uint32_t realsBefore);
    // The string index. Built on the first string look-up of a large ordered map, it turns
    // the pool into an open-addressing table (linear probing, at most three quarters
    // used): the first entry of each distinct string sits on the probe path of the
    // string's hash, every other entry (reals, later equal strings) on that of a counter.
    // A tag per place, in an array beside the pool, says what the place holds, so a
    // look-up reads the tag and the entry at once and touches no other entry as a rule.
    // Dropped, with the pool packed again, when the order is lost.
    static constexpr uint32_t kEmpty = 0, kDeleted = 1, kLive = 2, kIndexed = 3;  // kIndexed: both low bits
    static uint64_t Mix(uint64_t h) {
        h ^= h >> 33;
        h *= 0xFF51AFD7ED558CCDull;
        h ^= h >> 33;
        h *= 0xC4CEB9FE1A85EC53ull;
        return h ^ (h >> 33);
    }
    static uint64_t HashOf(std::string_view s);
    // The tag of an indexed entry: 30 high bits of the hash, marked live and indexed. Its
    // home is taken from the tag, so a table grows without reading a key. Homes are 30-bit
    // fractions of the table, which can have any size.
    static uint32_t IndexTag(uint64_t hash) { return static_cast<uint32_t>(hash >> 32) | kIndexed; }
    static uint64_t Home(uint32_t tag) { return tag >> 2; }
    static uint64_t SpreadHome(uint64_t count) { return Mix(count) >> 34; }
    size_t Start(uint64_t home) const { return static_cast<size_t>(home * tags_.size() >> 30); }
    static size_t CapacityFor(size_t entries);
    bool Indexed() const { return !tags_.empty(); }
    int64_t IndexFind(const RString& s, uint32_t tag) const;  // position in the pool, or -1
    uint32_t Claim(uint64_t home, uint32_t tag) const;          // the first free position from home
    void MarkFirsts(std::vector<uint32_t>& marks) const;
    // Moves every entry into a fresh pool, a table of `capacity` positions or a packed array
    // for 0, and points the blocks at the new places.
    void Arrange(size_t capacity) const;
    void BuildIndex() const { Arrange(CapacityFor(static_cast<size_t>(count_))); }
    void DropIndex() { Arrange(0); }
    bool TagsInOrder(const RBlock& block, size_t a, size_t b, bool aString, bool bString) const;

    // The entries, and the free ones below the end while the pool is packed; look-ups may
    // rearrange them (the order of the map is in the blocks, which follow).
    mutable std::vector<REntry> pool_;
    mutable std::vector<uint32_t> freeSlots_;
    mutable std::vector<uint32_t> tags_;           // with the index: kEmpty, kDeleted, kLive or an IndexTag each
    mutable size_t used_ = 0;                      // positions not empty
    mutable uint64_t spread_ = 0;                  // a counter: the homes of entries placed off their hash
    std::vector<std::unique_ptr<RBlock>> blocks_;  // none empty
    std::vector<uint64_t> fenceTags_;              // each block's first key: its tag after the fence prefix
    std::vector<uint8_t> fenceStrings_;            // and whether it is a string
    std::string fencePrefix_;                      // bytes every block's first key starts with
    mutable std::vector<int32_t> starts_;          // position of each block's first entry
    mutable size_t startsValid_ = 0;               // blocks below this have current starts
    int32_t count_ = 0;
    bool inOrder_ = true;
};

// Pairs of value and priority in insertion order; deleting an entry moves the last one
// into its place. The minimum and maximum are those a scan from the first entry finds
// (the first of equal priorities wins), answered through a tree over the positions.
class CDS_Priority {
public:
    CDS_Priority();
    CDS_Priority(const CDS_Priority& o);
    CDS_Priority& operator=(const CDS_Priority& o);
    ~CDS_Priority();

    int32_t Count() const { return static_cast<int32_t>(values_.size()); }
    const RValue& Value(int32_t i) const { return values_[i]; }
    const RValue& Priority(int32_t i) const { return priorities_[i]; }
    void Clear();
    void Add(const RValue& value, const RValue& priority);
    void SetPriority(int32_t i, const RValue& priority);
    void Remove(int32_t i);
    // The first entry whose value equals v, or -1.
    int32_t FindValue(const RValue& v, double precision);
    // The entry a scan for the smallest (largest) priority stops at, or -1 when empty.
    int32_t FindMin(double precision);
    int32_t FindMax(double precision);

    static constexpr int32_t kTextKind = 501;
    void Write(CStream& s) const;
    EReadResult Read(CStream& s);

private:
    struct CValueIndex;
    // Each priority's place in OrderLess as 64 bits: a real's ordered bits, then NaN,
    // then every string (strings tie and are compared in full). The tree keeps these
    // beside its positions, so walking it reads no priorities unless strings tie.
    static constexpr uint64_t kStringTag = ~uint64_t(0), kNaNTag = kStringTag - 1;
    static uint64_t PriorityTag(const RValue& p) {
        return p.IsString() ? kStringTag : std::isnan(p.real) ? kNaNTag : OrderedBits(p.real);
    }
    struct RNode {
        uint64_t tag = 0;
        int32_t index = -1;
    };
    int CompareEntries(int32_t i, uint64_t ti, int32_t j, uint64_t tj, double precision) const;
    int32_t ScanMin(double precision) const;
    int32_t ScanMax(double precision) const;
    // Node k's leftmost smallest (largest) entry and its tag; -1 for none.
    int32_t At(const std::vector<RNode>& tree, int32_t k, uint64_t& tag) const {
        if (k < leaves_) {
            tag = tree[static_cast<size_t>(k)].tag;
            return tree[static_cast<size_t>(k)].index;
        }
        const int32_t i = k - leaves_;
        if (i >= Count()) return -1;
        tag = tags_[static_cast<size_t>(i)];
        return i;
    }
    template <bool kMax> void Pull(std::vector<RNode>& tree, int32_t k);
    template <bool kMax> void Build(std::vector<RNode>& tree);
    void Rebuild();
    void Update(int32_t i);
    template <bool kMax> int32_t Query(const std::vector<RNode>& tree, int32_t lo, uint64_t& tag) const;
    template <class P> int32_t First(const std::vector<RNode>& tree, int32_t node, int32_t nodeLo, int32_t nodeHi, int32_t lo, const P& pred) const;
    template <bool kMax> int32_t FindExtreme(double precision);
    void Changed() { cachedMin_ = cachedMax_ = -1; }
    static bool NonFinite(const RValue& v) { return !v.IsString() && !std::isfinite(v.real); }
    void Tally(const RValue& value, const RValue& priority, int32_t delta) {
        nonFiniteValues_ += NonFinite(value) ? delta : 0;
        nonFinitePriorities_ += NonFinite(priority) ? delta : 0;
    }

    std::vector<RValue> values_, priorities_;
    std::vector<uint64_t> tags_;  // PriorityTag of each priority
    // Trees over the positions (inner nodes 1 to leaves_-1; the leaves are the entries):
    // the leftmost smallest, and largest, entry under each node with its tag. Each is
    // built on its first use and kept from then on.
    std::vector<RNode> minTree_, maxTree_;
    int32_t leaves_ = 16;
    // The tree searches rely on the comparison being monotone along OrderLess, which
    // holds for finite reals and strings; NaN and infinities fall back to plain scans.
    int32_t nonFinitePriorities_ = 0, nonFiniteValues_ = 0;
    int32_t cachedMin_ = -1, cachedMax_ = -1;
    double cachedMinPrecision_ = 0, cachedMaxPrecision_ = 0;
    std::unique_ptr<CValueIndex> index_;  // built on the first search by value
};

class CDS_Grid {
public:
    int32_t width = 0, height = 0;
    std::vector<RValue> cells;  // column by column: cell (x, y) at x * height + y

    static constexpr int64_t kMaxCells = int64_t(1) << 26;
    bool Has(int64_t x, int64_t y) const { return x >= 0 && y >= 0 && x < width && y < height; }
    RValue& Cell(int64_t x, int64_t y) { return cells[static_cast<size_t>(x * height + y)]; }
    const RValue& Cell(int64_t x, int64_t y) const { return cells[static_cast<size_t>(x * height + y)]; }
    // Cells inside both sizes keep their values, new cells hold 0. Sizes must be checked.
    void Resize(int32_t w, int32_t h);

    static constexpr int32_t kTextKind = 601;
    void Write(CStream& s) const;
    EReadResult Read(CStream& s);
};

struct RDataStructures {
    double precision = kDefaultPrecision;
    std::vector<std::unique_ptr<CDS_Stack>> stacks;
    std::vector<std::unique_ptr<CDS_Queue>> queues;
    std::vector<std::unique_ptr<CDS_List>> lists;
    std::vector<std::unique_ptr<CDS_Map>> maps;
    std::vector<std::unique_ptr<CDS_Priority>> priorities;
    std::vector<std::unique_ptr<CDS_Grid>> grids;
    // The empty slots of each table above (in that order) below its end, so that a new
    // container finds the lowest one without a scan.
    std::array<std::set<size_t>, 6> freeSlots;

    // Frees every container; the precision stays.
    void Clear();
};
