/*
 * Serializes and parses every multiplayer wire format: the wire record, the discovery query and
 * reply datagrams, and the join, welcome, refuse, players and data packets. Each writer appends
 * little-endian fields through the Put helpers. Each reader walks the bytes with CReader, whose
 * failure flag sticks, so a run of reads can be checked once at the end. The caller's output is
 * written only after every check passes, so a refused input leaves it untouched. Names are cut to
 * kMaxNameLength when written and refused above it when read.
 */
#include "library/Multiplayer_Wire.h"

#include <algorithm>
#include <cstring>

namespace Multiplayer {

namespace {

// Little-endian writes.
void PutU8(std::vector<uint8_t>& o, uint8_t v) { o.push_back(v); }
// Low byte first: 0x1234 is written as 0x34, 0x12.
void PutU16(std::vector<uint8_t>& o, uint16_t v) {
    o.push_back(static_cast<uint8_t>(v));
    o.push_back(static_cast<uint8_t>(v >> 8));
}
void PutU32(std::vector<uint8_t>& o, uint32_t v) {
    for (int i = 0; i < 4; ++i) o.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void PutI32(std::vector<uint8_t>& o, int32_t v) { PutU32(o, static_cast<uint32_t>(v)); }
// The double's bit pattern is copied through memcpy rather than converted, so its exact bits are
// sent, low byte first.
void PutF64(std::vector<uint8_t>& o, double v) {
    uint64_t bits;
    std::memcpy(&bits, &v, 8);
    for (int i = 0; i < 8; ++i) o.push_back(static_cast<uint8_t>(bits >> (8 * i)));
}
void PutBytes(std::vector<uint8_t>& o, const void* p, size_t n) {
    const auto* b = static_cast<const uint8_t*>(p);
    o.insert(o.end(), b, b + n);
}
void PutGuid(std::vector<uint8_t>& o, const RGuid& g) { PutBytes(o, g.data(), g.size()); }
// A name: a 16-bit length, then the bytes, cut to kMaxNameLength.
void PutName(std::vector<uint8_t>& o, const std::string& s) {
    // A 300-byte name is written with length 255 and only its first 255 bytes, so ReadName's bound
    // check accepts it.
    const size_t n = std::min(s.size(), kMaxNameLength);
    PutU16(o, static_cast<uint16_t>(n));
    PutBytes(o, s.data(), n);
}

// Little-endian reads that never pass the end: a read past it clears `ok` and gives 0.
class CReader {
public:
    CReader(const uint8_t* p, size_t n) : p_(p), n_(n) {}
    bool ok = true;
    size_t Left() const { return n_ - pos_; }
    // Once ok is false every later Take fails too, so reads after a short input give zeros and the
    // caller can test ok once; `at` points into the caller's buffer and nothing is copied.
    bool Take(size_t n, const uint8_t*& at) {
        if (!ok || n > Left()) return ok = false;
        at = p_ + pos_;
        pos_ += n;
        return true;
    }
    uint8_t U8() {
        const uint8_t* a;
        return Take(1, a) ? a[0] : 0;
    }
    uint16_t U16() {
        const uint8_t* a;
        return Take(2, a) ? static_cast<uint16_t>(a[0] | (a[1] << 8)) : 0;
    }
    uint32_t U32() {
        const uint8_t* a;
        if (!Take(4, a)) return 0;
        return uint32_t(a[0]) | uint32_t(a[1]) << 8 | uint32_t(a[2]) << 16 | uint32_t(a[3]) << 24;
    }
    int32_t I32() { return static_cast<int32_t>(U32()); }
    double F64() {
        const uint8_t* a;
        if (!Take(8, a)) return 0;
        uint64_t bits = 0;
        for (int i = 0; i < 8; ++i) bits |= uint64_t(a[i]) << (8 * i);
        double v;
        std::memcpy(&v, &bits, 8);
        return v;
    }
    RGuid Guid() {
        RGuid g{};
        const uint8_t* a;
        if (Take(16, a)) std::memcpy(g.data(), a, 16);
        return g;
    }
    // A name of at most kMaxNameLength bytes; a longer one fails the read.
    std::string Name() {
        const uint16_t n = U16();
        if (n > kMaxNameLength) return ok = false, std::string();
        const uint8_t* a;
        // A length within the bound but longer than the remaining bytes clears ok through Take and
        // gives an empty name.
        if (!Take(n, a)) return {};
        return std::string(reinterpret_cast<const char*>(a), n);
    }
    bool Magic(const char (&m)[5]) {
        const uint8_t* a;
        // A mismatched magic clears ok even though the four bytes were taken, so a caller that
        // ignores the result still fails at Done.
        return Take(4, a) && std::memcmp(a, m, 4) == 0 ? true : (ok = false);
    }
    // Every byte used and nothing failed.
    bool Done() const { return ok && pos_ == n_; }

private:
    const uint8_t* p_;
    size_t n_;
    size_t pos_ = 0;
};

}  // namespace

// The switch names every enumerator; "?" is only reached for a value cast from outside them.
const char* WireErrorText(EWireError e) {
    switch (e) {
        case EWireError::kNone: return "none";
        case EWireError::kTooShort: return "too short";
        case EWireError::kBadKind: return "bad record kind";
        case EWireError::kBadValueKind: return "bad value kind";
        case EWireError::kBadLength: return "bad string length";
        case EWireError::kTrailingBytes: return "bytes after the value";
    }
    return "?";
}

// Layout: kind byte (1 message, 0 shared data), 32-bit id, value kind byte (1 string, 0 real),
// then a 32-bit length and the text, or an 8-byte double. A real takes 14 bytes; the string "abc"
// takes 10 + 3 = 13.
void AppendWireRecord(std::vector<uint8_t>& out, bool isMessage, int32_t id, const RValue& value) {
    PutU8(out, isMessage ? 1 : 0);
    PutI32(out, id);
    if (value.IsString()) {
        // The written length is the cut one, so the reader's kMaxWireString check accepts any
        // record written here.
        const size_t n = std::min<size_t>(value.str.size(), kMaxWireString);
        PutU8(out, 1);
        PutI32(out, static_cast<int32_t>(n));
        PutBytes(out, value.str.data(), n);
    } else {
        PutU8(out, 0);
        PutF64(out, value.real);
    }
}

// The checks run in order and the first failure is returned: a first byte of 2 gives kBadKind
// before the id is read, and a 3-byte input reads its kind but fails the id, giving kTooShort.
EWireError ReadWireRecord(const uint8_t* data, size_t size, RWireRecord& out) {
    CReader r(data, size);
    const uint8_t kind = r.U8();
    // An empty input fails here.
    if (!r.ok) return EWireError::kTooShort;
    if (kind > 1) return EWireError::kBadKind;
    const int32_t id = r.I32();
    const uint8_t valueKind = r.U8();
    if (!r.ok) return EWireError::kTooShort;
    if (valueKind > 1) return EWireError::kBadValueKind;
    RValue value;
    if (valueKind == 1) {
        const int32_t n = r.I32();
        if (!r.ok) return EWireError::kTooShort;
        // A negative length is refused before Take, so it is never cast to a huge size_t.
        if (n < 0 || n > kMaxWireString) return EWireError::kBadLength;
        const uint8_t* text;
        if (!r.Take(static_cast<size_t>(n), text)) return EWireError::kTooShort;
        value = RValue::Str(std::string_view(reinterpret_cast<const char*>(text), static_cast<size_t>(n)));
    } else {
        value = RValue(r.F64());
        if (!r.ok) return EWireError::kTooShort;
    }
    // A 15-byte real record ends here with kTrailingBytes.
    if (r.Left() != 0) return EWireError::kTrailingBytes;
    // The output is written only after every check has passed.
    out.isMessage = kind == 1;
    out.id = id;
    out.value = std::move(value);
    return EWireError::kNone;
}

// ---- Discovery ----

std::vector<uint8_t> WriteDiscoveryQuery(const RDiscoveryQuery& q) {
    std::vector<uint8_t> o;
    PutBytes(o, "KVMQ", 4);
    PutU32(o, kProtocolVersion);
    PutI32(o, q.gameId);
    PutGuid(o, q.application);
    PutU32(o, q.nonce);
    return o;
}

// Exactly 32 bytes: 4 magic, 4 version, 4 game id, 16 application, 4 nonce. Magic's result is not
// tested here; its failure leaves ok false and Done refuses the query.
bool ReadDiscoveryQuery(const uint8_t* data, size_t size, RDiscoveryQuery& q) {
    if (size != kDiscoveryQuerySize) return false;
    CReader r(data, size);
    r.Magic("KVMQ");
    if (r.U32() != kProtocolVersion) return false;
    RDiscoveryQuery t;
    t.gameId = r.I32();
    t.application = r.Guid();
    t.nonce = r.U32();
    if (!r.Done()) return false;
    // Only the form is checked; matching the game id and application is left to the caller.
    q = t;
    return true;
}

// The fixed part is 58 bytes (4+4+4+16+4+16, four 16-bit fields, and the name's 16-bit length),
// then the name bytes.
std::vector<uint8_t> WriteDiscoveryReply(const RDiscoveryReply& p) {
    std::vector<uint8_t> o;
    PutBytes(o, "KVMR", 4);
    PutU32(o, kProtocolVersion);
    PutI32(o, p.gameId);
    PutGuid(o, p.application);
    PutU32(o, p.nonce);
    PutGuid(o, p.session);
    PutU16(o, p.port);
    PutU16(o, p.players);
    PutU16(o, p.maxPlayers);
    PutU16(o, p.migrate ? 1 : 0);
    PutName(o, p.name);
    return o;
}

bool ReadDiscoveryReply(const uint8_t* data, size_t size, RDiscoveryReply& p) {
    // From 58 bytes for an empty name up to 58 + 255 = 313.
    if (size < kDiscoveryReplyHeader || size > kDiscoveryReplyHeader + kMaxNameLength) return false;
    CReader r(data, size);
    r.Magic("KVMR");
    if (r.U32() != kProtocolVersion) return false;
    RDiscoveryReply t;
    t.gameId = r.I32();
    t.application = r.Guid();
    t.nonce = r.U32();
    t.session = r.Guid();
    t.port = r.U16();
    t.players = r.U16();
    t.maxPlayers = r.U16();
    const uint16_t flags = r.U16();
    t.name = r.Name();
    // Port 0 cannot be connected to, and a flags value above 1 is refused.
    if (!r.Done() || t.port == 0 || flags > 1) return false;
    t.migrate = flags == 1;
    p = std::move(t);
    return true;
}

// ---- Packets ----

std::vector<uint8_t> WriteJoin(const RJoinPacket& p) {
    // Unlike the discovery datagrams, packets begin with their one-byte type rather than a
    // four-byte magic.
    std::vector<uint8_t> o;
    PutU8(o, kPacketJoin);
    PutU32(o, kProtocolVersion);
    PutI32(o, p.gameId);
    PutGuid(o, p.application);
    PutGuid(o, p.session);
    PutU32(o, p.rejoinId);
    PutName(o, p.name);
    return o;
}

bool ReadJoin(const uint8_t* data, size_t size, RJoinPacket& p) {
    CReader r(data, size);
    // The || stops at a wrong type, so the version is read only for a join packet.
    if (r.U8() != kPacketJoin || r.U32() != kProtocolVersion) return false;
    RJoinPacket t;
    t.gameId = r.I32();
    t.application = r.Guid();
    t.session = r.Guid();
    t.rejoinId = r.U32();
    t.name = r.Name();
    if (!r.Done()) return false;
    p = std::move(t);
    return true;
}

// Five bytes: type and player id.
std::vector<uint8_t> WriteWelcome(uint32_t playerId) {
    std::vector<uint8_t> o;
    PutU8(o, kPacketWelcome);
    PutU32(o, playerId);
    return o;
}

bool ReadWelcome(const uint8_t* data, size_t size, uint32_t& playerId) {
    CReader r(data, size);
    if (r.U8() != kPacketWelcome) return false;
    const uint32_t id = r.U32();
    // Id 0 is refused because a player id is never 0.
    if (!r.Done() || id == 0) return false;
    playerId = id;
    return true;
}

// Two bytes: type and reason; ReadRefuse takes any reason byte.
std::vector<uint8_t> WriteRefuse(uint8_t reason) { return {kPacketRefuse, reason}; }

bool ReadRefuse(const uint8_t* data, size_t size, uint8_t& reason) {
    CReader r(data, size);
    if (r.U8() != kPacketRefuse) return false;
    const uint8_t why = r.U8();
    if (!r.Done()) return false;
    reason = why;
    return true;
}

// An oversized list returns false before `o` is cleared, so on failure `o` keeps its old contents.
bool WritePlayers(const RPlayersPacket& p, std::vector<uint8_t>& o) {
    if (p.players.size() > static_cast<size_t>(kMaxPlayers)) return false;
    o.clear();
    PutU8(o, kPacketPlayers);
    PutGuid(o, p.session);
    PutU32(o, p.hostId);
    PutU32(o, p.nextId);
    PutU16(o, p.migrate ? 1 : 0);
    PutU16(o, p.maxPlayers);
    PutName(o, p.sessionName);
    // The count fits 16 bits because it was checked against kMaxPlayers above.
    PutU16(o, static_cast<uint16_t>(p.players.size()));
    for (const RPlayerEntry& e : p.players) {
        PutU32(o, e.id);
        PutU32(o, e.ip);
        PutU16(o, e.port);
        PutName(o, e.name);
    }
    return true;
}

bool ReadPlayers(const uint8_t* data, size_t size, RPlayersPacket& p) {
    CReader r(data, size);
    if (r.U8() != kPacketPlayers) return false;
    RPlayersPacket t;
    t.session = r.Guid();
    t.hostId = r.U32();
    t.nextId = r.U32();
    const uint16_t flags = r.U16();
    t.maxPlayers = r.U16();
    t.sessionName = r.Name();
    const uint16_t count = r.U16();
    // These checks run after the whole header is read: count must be 1 to kMaxPlayers and the host
    // id nonzero.
    if (!r.ok || flags > 1 || count == 0 || count > kMaxPlayers || t.hostId == 0) return false;
    t.migrate = flags == 1;
    t.players.reserve(count);
    bool hasHost = false;
    // The loop stops as soon as a read fails, and Done below refuses the packet; the duplicate
    // scan is at most 64 × 64 comparisons.
    for (uint16_t i = 0; i < count && r.ok; ++i) {
        RPlayerEntry e;
        e.id = r.U32();
        e.ip = r.U32();
        e.port = r.U16();
        e.name = r.Name();
        // A failed read also yields id 0, which ends the read here.
        if (e.id == 0) return false;
        for (const RPlayerEntry& seen : t.players)
            if (seen.id == e.id) return false;  // every id once
        // The host id must name one of the listed players, or the packet is refused.
        hasHost = hasHost || e.id == t.hostId;
        t.players.push_back(std::move(e));
    }
    if (!r.Done() || !hasHost) return false;
    p = std::move(t);
    return true;
}

// Nine header bytes (type, sender, addressee), then the record bytes as given; the record itself
// is not checked here.
std::vector<uint8_t> WriteData(uint32_t from, uint32_t to, const std::vector<uint8_t>& record) {
    std::vector<uint8_t> o;
    o.reserve(9 + record.size());
    PutU8(o, kPacketData);
    PutU32(o, from);
    PutU32(o, to);
    PutBytes(o, record.data(), record.size());
    return o;
}

bool ReadData(const uint8_t* data, size_t size, RDataPacket& p, EWireError* error) {
    // A wrong type byte or a zero sender returns false with the error still kNone, so only a
    // nonzero error means the record inside was refused.
    if (error) *error = EWireError::kNone;
    CReader r(data, size);
    if (r.U8() != kPacketData) return false;
    const uint32_t from = r.U32();
    const uint32_t to = r.U32();
    if (!r.ok) {
        if (error) *error = EWireError::kTooShort;
        return false;
    }
    if (from == 0) return false;  // 0 is nobody
    RWireRecord record;
    // The header reads succeeded, so exactly 9 bytes were taken and size - 9 cannot underflow.
    const EWireError e = ReadWireRecord(data + 9, size - 9, record);
    if (error) *error = e;
    if (e != EWireError::kNone) return false;
    p.from = from;
    p.to = to;
    p.record = std::move(record);
    return true;
}

}  // namespace Multiplayer
