// Multiplayer: the wire record and the protocol's packets, round trip and every
// malformed form; the message queue; the mplay_ functions of game code; and sessions between
// states of this process over 127.0.0.1 (create, find, join, messages, shared data, leaving,
// the host role moving, other games, hostile peers).
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <random>
#include <thread>

#include "TestSupport.h"
#include "library/Multiplayer_Main.h"
#include "library/Multiplayer_Wire.h"
#include "platform/Platform_Network.h"
#include "platform/Platform_System.h"

using namespace Multiplayer;

namespace {

// Builds one encoded record in a fresh buffer. AppendWireRecord appends, so the returned vector
// holds only this record's bytes.
std::vector<uint8_t> Record(bool isMessage, int32_t id, const RValue& v) {
    std::vector<uint8_t> out;
    AppendWireRecord(out, isMessage, id, v);
    return out;
}

// Decodes a whole buffer as exactly one record. The full vector size is passed, so the reader can
// report both too few bytes and bytes left over.
EWireError Read(const std::vector<uint8_t>& bytes, RWireRecord& r) { return ReadWireRecord(bytes.data(), bytes.size(), r); }
// Overload for tests that only check the error code and discard the decoded record.
EWireError Read(const std::vector<uint8_t>& bytes) {
    RWireRecord r;
    return Read(bytes, r);
}

// Overwrites four bytes starting at `at` with v, lowest byte first. It writes in place, so the
// buffer must already hold at least at + 4 bytes. For example, v = 4 writes 04 00 00 00, and v =
// -1 writes FF FF FF FF through the unsigned cast.
void PutI32(std::vector<uint8_t>& b, size_t at, int32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i));
}

}  // namespace

// ---- The wire record ----

TEST(MultiplayerWire, RealRecordIsFourteenBytesLittleEndian) {
    // The expected bytes give the layout: one kind byte (1 for a message), the id 0x01020304 as 04
    // 03 02 01, a value-kind byte of 0 for a real, then the eight bytes of the double 1.0 in
    // little-endian order. That makes 1 + 4 + 1 + 8 = 14 bytes.
    const std::vector<uint8_t> b = Record(true, 0x01020304, RValue(1.0));
    const std::vector<uint8_t> expected = {1, 4, 3, 2, 1, 0, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F};
    EXPECT_EQ(b, expected);
}

TEST(MultiplayerWire, StringRecordIsTenBytesAndTheText) {
    // A non-message record has kind byte 0. The id -2 is written in two's complement as FE FF FF
    // FF, and value kind 1 marks a string. Then come the length 3 as a four-byte little-endian
    // number and the raw text with no terminator: ten header bytes plus three.
    const std::vector<uint8_t> b = Record(false, -2, RValue::Str("abc"));
    const std::vector<uint8_t> expected = {0, 0xFE, 0xFF, 0xFF, 0xFF, 1, 3, 0, 0, 0, 'a', 'b', 'c'};
    EXPECT_EQ(b, expected);
}

TEST(MultiplayerWire, RoundTrips) {
    // The embedded zero and 0xFF bytes check that strings are carried by their length, not ended
    // by a terminator.
    const std::string withZeros("a\0b\xff", 4);
    // Covers zero, negative, huge and infinite reals, the empty string, embedded zeros, and a
    // string of exactly the 32000-byte limit.
    const std::vector<RValue> values = {RValue(0.0),       RValue(-1.5),          RValue(1e300),
                                        RValue(INFINITY),  RValue::Str(""),       RValue::Str("hello"),
                                        RValue::Str(withZeros), RValue::Str(std::string(32000, 'x'))};
    // Each combination of message flag, extreme id and value is encoded, then decoded. It must
    // come back equal with no error.
    for (bool isMessage : {true, false})
        for (int32_t id : {0, 1, -1, INT32_MAX, INT32_MIN})
            for (const RValue& v : values) {
                RWireRecord r;
                ASSERT_EQ(Read(Record(isMessage, id, v), r), EWireError::kNone);
                EXPECT_EQ(r.isMessage, isMessage);
                EXPECT_EQ(r.id, id);
                EXPECT_TRUE(r.value == v);
            }
    // NaN is checked on its own because it never compares equal to itself. The == above would fail
    // even for an exact round trip.
    RWireRecord r;
    ASSERT_EQ(Read(Record(true, 3, RValue(NAN)), r), EWireError::kNone);
    EXPECT_TRUE(std::isnan(r.value.real));
}

TEST(MultiplayerWire, LongStringIsCutTo32000Bytes) {
    // Only the first 32000 bytes are kept. The 'z' at index 31999 is the last byte inside the
    // limit, so finding it at the end of the decoded string proves the cut keeps the head and
    // drops the tail.
    std::string text(40000, 'a');
    text[31999] = 'z';
    const std::vector<uint8_t> b = Record(true, 1, RValue::Str(text));
    // Ten header bytes plus the 32000 kept bytes; the other 8000 are never written.
    EXPECT_EQ(b.size(), 10u + 32000u);
    RWireRecord r;
    ASSERT_EQ(Read(b, r), EWireError::kNone);
    ASSERT_EQ(r.value.str.size(), 32000u);
    EXPECT_EQ(r.value.str.view().back(), 'z');
}

TEST(MultiplayerWire, EveryTruncationIsTooShort) {
    for (const RValue& v : {RValue(2.5), RValue::Str("hello")}) {
        const std::vector<uint8_t> b = Record(true, 7, v);
        // Every prefix, from zero bytes up to one byte short of the full record, must be reported
        // as too short. It must never be misread as another error or as success.
        for (size_t n = 0; n < b.size(); ++n) {
            const std::vector<uint8_t> cut(b.begin(), b.begin() + n);
            EXPECT_EQ(Read(cut), EWireError::kTooShort) << n;
        }
    }
}

TEST(MultiplayerWire, BytesAfterTheValueAreRefused) {
    for (const RValue& v : {RValue(2.5), RValue::Str("hello"), RValue::Str("")}) {
        std::vector<uint8_t> b = Record(true, 7, v);
        // One extra zero byte after a complete record is enough to refuse it, so a buffer must
        // hold exactly one record.
        b.push_back(0);
        EXPECT_EQ(Read(b), EWireError::kTrailingBytes);
    }
}

TEST(MultiplayerWire, KindsOtherThanZeroAndOneAreRefused) {
    for (int kind : {2, 7, 128, 255}) {
        std::vector<uint8_t> b = Record(true, 7, RValue(1.0));
        // Byte 0 is the record kind; only 0 and 1 are accepted.
        b[0] = static_cast<uint8_t>(kind);
        EXPECT_EQ(Read(b), EWireError::kBadKind) << kind;
        b = Record(true, 7, RValue(1.0));
        // Byte 5 is the value kind, after the kind byte and the four id bytes. Only 0 (real) and 1
        // (string) are accepted.
        b[5] = static_cast<uint8_t>(kind);
        EXPECT_EQ(Read(b), EWireError::kBadValueKind) << kind;
    }
}

TEST(MultiplayerWire, StringLengthsOutsideTheBoundsAreRefused) {
    std::vector<uint8_t> b = Record(true, 7, RValue::Str("abc"));
    // The length field starts at offset 6, after kind, id and value kind. Negative lengths and
    // anything above 32000 are refused as bad lengths, whatever number of bytes follows.
    for (int32_t n : {-1, INT32_MIN, 32001, INT32_MAX}) {
        PutI32(b, 6, n);
        EXPECT_EQ(Read(b), EWireError::kBadLength) << n;
    }
    // Three text bytes are present. A stated length of 4 runs past the end, while 2 leaves one
    // byte over, so the two cases give different errors.
    PutI32(b, 6, 4);  // more than is there
    EXPECT_EQ(Read(b), EWireError::kTooShort);
    PutI32(b, 6, 2);  // less than is there
    EXPECT_EQ(Read(b), EWireError::kTrailingBytes);
    // A 40000-byte string said to be 32000 long with only 100 bytes behind it.
    std::vector<uint8_t> big = Record(true, 7, RValue::Str(std::string(100, 'q')));
    // 32000 is within bounds, so this refusal comes from there being only 100 text bytes, not from
    // the length check.
    PutI32(big, 6, 32000);
    EXPECT_EQ(Read(big), EWireError::kTooShort);
}

// ---- The protocol's packets ----

TEST(MultiplayerPackets, RoundTrip) {
    // Every field gets a non-default value, including one byte each of the fixed-size application
    // and session arrays. A field the writer drops or swaps then shows up as a mismatch.
    RJoinPacket j;
    j.gameId = -5;
    j.application[3] = 9;
    j.session[15] = 1;
    j.rejoinId = 77;
    j.name = "Ada";
    std::vector<uint8_t> b = WriteJoin(j);
    RJoinPacket j2;
    ASSERT_TRUE(ReadJoin(b.data(), b.size(), j2));
    EXPECT_EQ(j2.gameId, -5);
    EXPECT_EQ(j2.application, j.application);
    EXPECT_EQ(j2.session, j.session);
    EXPECT_EQ(j2.rejoinId, 77u);
    EXPECT_EQ(j2.name, "Ada");

    uint32_t id = 0;
    // A welcome carries the id assigned to the joining player. A refusal carries a single reason
    // byte.
    b = WriteWelcome(12);
    ASSERT_TRUE(ReadWelcome(b.data(), b.size(), id));
    EXPECT_EQ(id, 12u);
    uint8_t reason = 0;
    b = WriteRefuse(kRefuseFull);
    ASSERT_TRUE(ReadRefuse(b.data(), b.size(), reason));
    EXPECT_EQ(reason, kRefuseFull);

    RPlayersPacket p;
    p.session[0] = 4;
    p.hostId = 1;
    p.nextId = 4;
    p.migrate = true;
    p.maxPlayers = 8;
    p.sessionName = "Room";
    p.players = {{1, 0, 5000, "Host"}, {3, 0x7F000001, 6000, "Guest"}};
    // Unlike the other writers, WritePlayers returns a bool, because it can refuse a list, as the
    // inconsistent-content test shows.
    ASSERT_TRUE(WritePlayers(p, b));
    RPlayersPacket p2;
    ASSERT_TRUE(ReadPlayers(b.data(), b.size(), p2));
    EXPECT_EQ(p2.hostId, 1u);
    EXPECT_EQ(p2.nextId, 4u);
    EXPECT_TRUE(p2.migrate);
    EXPECT_EQ(p2.maxPlayers, 8);
    EXPECT_EQ(p2.sessionName, "Room");
    ASSERT_EQ(p2.players.size(), 2u);
    EXPECT_EQ(p2.players[1].id, 3u);
    EXPECT_EQ(p2.players[1].ip, 0x7F000001u);
    EXPECT_EQ(p2.players[1].port, 6000);
    EXPECT_EQ(p2.players[1].name, "Guest");

    // A data packet wraps an encoded record with sender and receiver ids. Receiver 0 is the value
    // used in this file's sends to all players.
    b = WriteData(3, 0, Record(true, 9, RValue::Str("hi")));
    RDataPacket d;
    ASSERT_TRUE(ReadData(b.data(), b.size(), d));
    EXPECT_EQ(d.from, 3u);
    EXPECT_EQ(d.to, 0u);
    EXPECT_EQ(d.record.id, 9);
    EXPECT_EQ(d.record.value.str.view(), "hi");

    RDiscoveryQuery q{12, {}, 99};
    q.application[1] = 2;
    b = WriteDiscoveryQuery(q);
    // A discovery query always has the fixed size kDiscoveryQuerySize.
    EXPECT_EQ(b.size(), kDiscoveryQuerySize);
    RDiscoveryQuery q2;
    ASSERT_TRUE(ReadDiscoveryQuery(b.data(), b.size(), q2));
    EXPECT_EQ(q2.gameId, 12);
    EXPECT_EQ(q2.application, q.application);
    EXPECT_EQ(q2.nonce, 99u);

    // A reply describes one session: the port to join on, current and maximum player counts,
    // whether migration is on, and the session name.
    RDiscoveryReply r;
    r.gameId = 12;
    r.nonce = 99;
    r.port = 4321;
    r.players = 2;
    r.maxPlayers = 4;
    r.migrate = true;
    r.name = "Session";
    b = WriteDiscoveryReply(r);
    RDiscoveryReply r2;
    ASSERT_TRUE(ReadDiscoveryReply(b.data(), b.size(), r2));
    EXPECT_EQ(r2.port, 4321);
    EXPECT_EQ(r2.players, 2);
    EXPECT_EQ(r2.maxPlayers, 4);
    EXPECT_TRUE(r2.migrate);
    EXPECT_EQ(r2.name, "Session");
}

// The writer cuts a 1000-byte name to kMaxNameLength bytes, and the result still reads back.
TEST(MultiplayerPackets, NamesAreCutTo255Bytes) {
    RJoinPacket j;
    j.name = std::string(1000, 'n');
    const std::vector<uint8_t> b = WriteJoin(j);
    RJoinPacket j2;
    ASSERT_TRUE(ReadJoin(b.data(), b.size(), j2));
    EXPECT_EQ(j2.name.size(), kMaxNameLength);
}

TEST(MultiplayerPackets, EveryTruncationAndExtensionIsRefused) {
    RPlayersPacket p;
    p.hostId = 1;
    // Two entries give the players packet a variable-length list to cut through.
    p.players = {{1, 0, 5000, "Host"}, {2, 1, 6000, "Guest"}};
    std::vector<uint8_t> players;
    ASSERT_TRUE(WritePlayers(p, players));
    RJoinPacket j;
    j.name = "Ada";
    RDiscoveryReply r;
    r.port = 1;
    r.name = "S";
    // One packet of every kind. Each is cut to every shorter length and also extended by one byte.
    const std::vector<std::vector<uint8_t>> packets = {
        WriteJoin(j), WriteWelcome(5), WriteRefuse(1), players, WriteData(1, 2, Record(true, 1, RValue(1.0))),
        WriteDiscoveryQuery({}), WriteDiscoveryReply(r)};
    for (size_t k = 0; k < packets.size(); ++k) {
        const std::vector<uint8_t>& b = packets[k];
        // n runs one past the size. The case n == size is the extended one, since the full
        // unmodified packet would be readable.
        for (size_t n = 0; n <= b.size(); ++n) {
            std::vector<uint8_t> v(b.begin(), b.begin() + std::min(n, b.size()));
            if (n == b.size()) v.push_back(0);  // one byte too many
            RJoinPacket jj;
            uint32_t id;
            uint8_t why;
            RPlayersPacket pp;
            RDataPacket dd;
            RDiscoveryQuery qq;
            RDiscoveryReply rr;
            // All seven readers are tried on every variant. A cut or extended packet of one type
            // must not parse as its own type, nor as any other type.
            const bool read = ReadJoin(v.data(), v.size(), jj) || ReadWelcome(v.data(), v.size(), id) ||
                              ReadRefuse(v.data(), v.size(), why) || ReadPlayers(v.data(), v.size(), pp) ||
                              ReadData(v.data(), v.size(), dd) || ReadDiscoveryQuery(v.data(), v.size(), qq) ||
                              ReadDiscoveryReply(v.data(), v.size(), rr);
            EXPECT_FALSE(read) << "packet " << k << " at " << n << " bytes";
        }
    }
}

TEST(MultiplayerPackets, InconsistentContentIsRefused) {
    std::vector<uint8_t> b;
    RPlayersPacket p;
    p.hostId = 1;
    // These lists encode fine but break rules the reader enforces: a duplicated id, a host id
    // missing from the list, and the reserved id 0.
    p.players = {{1, 0, 1, "a"}, {1, 0, 2, "b"}};  // an id twice
    ASSERT_TRUE(WritePlayers(p, b));
    RPlayersPacket out;
    EXPECT_FALSE(ReadPlayers(b.data(), b.size(), out));
    p.players = {{2, 0, 1, "a"}};  // the host not listed
    ASSERT_TRUE(WritePlayers(p, b));
    EXPECT_FALSE(ReadPlayers(b.data(), b.size(), out));
    p.players = {{1, 0, 1, "a"}, {0, 0, 1, "b"}};  // id 0 is nobody
    ASSERT_TRUE(WritePlayers(p, b));
    EXPECT_FALSE(ReadPlayers(b.data(), b.size(), out));
    // The writer itself refuses more than kMaxPlayers entries, so such a list never reaches the
    // wire.
    p.players.assign(kMaxPlayers + 1, RPlayerEntry{});
    EXPECT_FALSE(WritePlayers(p, b));
    // A name longer than 255 bytes in a packet.
    std::vector<uint8_t> join = WriteJoin({});
    join[join.size() - 2] = 0;
    join[join.size() - 1] = 1;  // 256
    join.resize(join.size() + 256, 'x');
    RJoinPacket j;
    EXPECT_FALSE(ReadJoin(join.data(), join.size(), j));
    // Welcome to nobody; data from nobody; a malformed record inside data.
    b = WriteWelcome(0);
    uint32_t id;
    EXPECT_FALSE(ReadWelcome(b.data(), b.size(), id));
    b = WriteData(0, 1, Record(true, 1, RValue(1.0)));
    RDataPacket d;
    EXPECT_FALSE(ReadData(b.data(), b.size(), d));
    // Byte 9 follows the packet type byte and the two four-byte ids (1 + 4 + 4), so it is the
    // wrapped record's kind byte. The optional last argument reports which record error made
    // ReadData fail.
    b = WriteData(1, 1, Record(true, 1, RValue(1.0)));
    b[9] = 3;
    EWireError e = EWireError::kNone;
    EXPECT_FALSE(ReadData(b.data(), b.size(), d, &e));
    EXPECT_EQ(e, EWireError::kBadKind);
    // Another protocol version or magic.
    b = WriteDiscoveryQuery({});
    // Changing byte 4 alone, or byte 0 alone, is enough to get a query refused.
    b[4] = 2;
    RDiscoveryQuery q;
    EXPECT_FALSE(ReadDiscoveryQuery(b.data(), b.size(), q));
    b = WriteDiscoveryQuery({});
    b[0] = 'X';
    EXPECT_FALSE(ReadDiscoveryQuery(b.data(), b.size(), q));
    RDiscoveryReply r;
    // A reply with port 0 is refused, since there would be nothing to connect to. r is reused as
    // the output.
    r.port = 0;  // no port to join
    b = WriteDiscoveryReply(r);
    EXPECT_FALSE(ReadDiscoveryReply(b.data(), b.size(), r));
}

// ---- The queue ----

namespace {
// Builds a message from `from` whose id and real value both equal id, so a taken message can be
// traced back to the order of appending.
RMessage Msg(uint32_t from, int32_t id) { return {from, true, id, RValue(id)}; }
}  // namespace

// QueueCount and QueueTake take a sender filter, where 0 means any sender. A take returns the
// oldest matching unread entry.
TEST(MultiplayerQueue, TakesInArrivalOrderWithTheFilter) {
    RMessageQueue q;
    QueueAppend(q, Msg(5, 1));
    QueueAppend(q, Msg(6, 2));
    QueueAppend(q, Msg(5, 3));
    EXPECT_EQ(QueueCount(q, 0), 3);
    EXPECT_EQ(QueueCount(q, 5), 2);
    EXPECT_EQ(QueueCount(q, 6), 1);
    RMessage m;
    // Filter 6 skips the unread entry 0 from player 5. firstUnread stays at 0 because that older
    // entry is still waiting.
    ASSERT_TRUE(QueueTake(q, 6, m));
    EXPECT_EQ(m.id, 2);
    EXPECT_EQ(q.firstUnread, 0);  // entry 0 is still unread
    // Once entry 0 is taken, firstUnread jumps over entry 1, which was already read, to entry 2.
    ASSERT_TRUE(QueueTake(q, 0, m));
    EXPECT_EQ(m.id, 1);
    EXPECT_EQ(q.firstUnread, 2);  // past both read entries
    EXPECT_FALSE(QueueTake(q, 6, m));
    ASSERT_TRUE(QueueTake(q, 0, m));
    EXPECT_EQ(m.id, 3);
    EXPECT_FALSE(QueueTake(q, 0, m));
}

TEST(MultiplayerQueue, FullQueueDropsUntilOneIsTaken) {
    RMessageQueue q;
    // Fills the queue to exactly kQueueSize. The next append fails and is counted in dropped
    // instead of overwriting an older message.
    for (int i = 0; i < kQueueSize; ++i) ASSERT_TRUE(QueueAppend(q, Msg(1, i)));
    EXPECT_FALSE(QueueAppend(q, Msg(1, 9999)));
    EXPECT_EQ(q.dropped, 1u);
    EXPECT_EQ(QueueCount(q, 0), kQueueSize);
    RMessage m;
    ASSERT_TRUE(QueueTake(q, 0, m));
    EXPECT_EQ(m.id, 0);
    // After one take, this append compacts the read entry away. count is back to kQueueSize,
    // firstUnread is reset to 0, and the queue is full again.
    EXPECT_TRUE(QueueAppend(q, Msg(1, 4000)));  // compacted: room for one
    EXPECT_EQ(q.count, kQueueSize);
    EXPECT_EQ(q.firstUnread, 0);
    EXPECT_FALSE(QueueAppend(q, Msg(1, 4001)));
    ASSERT_TRUE(QueueTake(q, 0, m));
    EXPECT_EQ(m.id, 1);
}

TEST(MultiplayerQueue, ClearDropsOnlyThatPlayersMessages) {
    RMessageQueue q;
    // Even i come from player 8 and odd i from player 7, five each. Clearing 7 removes its five
    // and compacts, so count drops to 5.
    for (int i = 0; i < 10; ++i) QueueAppend(q, Msg(i % 2 ? 7 : 8, i));
    QueueClear(q, 7);
    EXPECT_EQ(q.count, 5);
    EXPECT_EQ(QueueCount(q, 7), 0);
    EXPECT_EQ(QueueCount(q, 8), 5);
    RMessage m;
    // The oldest remaining message is id 0 from player 8. Clearing with 0 then empties the queue
    // of every sender.
    ASSERT_TRUE(QueueTake(q, 0, m));
    EXPECT_EQ(m.id, 0);
    QueueClear(q, 0);
    EXPECT_EQ(q.count, 0);
    EXPECT_FALSE(QueueTake(q, 0, m));
}

// ---- Addresses ----

TEST(MultiplayerAddress, ColonAndNumberGiveThePort) {
    // SplitAddress splits at the first colon and reads the port from the digits after it. With no
    // colon, or no digits after it, the default port is used.
    std::string host;
    uint16_t port = 0;
    SplitAddress("games.example:2300", 24610, host, port);
    EXPECT_EQ(host, "games.example");
    EXPECT_EQ(port, 2300);
    SplitAddress("", 24610, host, port);
    EXPECT_EQ(host, "");
    EXPECT_EQ(port, 24610);
    SplitAddress("10.0.0.1", 24610, host, port);
    EXPECT_EQ(host, "10.0.0.1");
    EXPECT_EQ(port, 24610);
    // Only the leading digits count. ":5000x" gives an empty host and port 5000, while "abc" has
    // no digits and gives the default.
    SplitAddress(":5000x", 24610, host, port);
    EXPECT_EQ(host, "");
    EXPECT_EQ(port, 5000);
    SplitAddress("h:abc", 24610, host, port);
    EXPECT_EQ(port, 24610);
    // The number is kept to 16 bits, so 70000 becomes 70000 - 65536 = 4464.
    SplitAddress("h:70000", 24610, host, port);  // 16 bits
    EXPECT_EQ(port, 70000 - 65536);
    SplitAddress("h:1:2", 24610, host, port);  // the first colon
    EXPECT_EQ(host, "h");
    EXPECT_EQ(port, 1);
}

// ---- The functions of game code without a network ----

namespace {
// Calls a registered builtin by name, as game code would, with no network servicing before or
// after.
RValue Call(RTestGame& t, const std::string& name, const std::vector<RValue>& args = {}) {
    return CallBuiltin(t.game.language, name, args);
}
}  // namespace

// Each builtin must be registered under its name with the listed argument count. A missing name
// fails before its count is read.
TEST(MultiplayerFunctions, AllTwentyNineAreRegistered) {
    RTestGame t;
    const std::pair<const char*, int> expected[] = {
        {"mplay_init_ipx", 0},        {"mplay_init_tcpip", 1},       {"mplay_init_modem", 2},
        {"mplay_init_serial", 5},     {"mplay_connect_status", 0},   {"mplay_end", 0},
        {"mplay_session_mode", 1},    {"mplay_session_create", 3},   {"mplay_session_find", 0},
        {"mplay_session_name", 1},    {"mplay_session_join", 2},     {"mplay_session_status", 0},
        {"mplay_session_end", 0},     {"mplay_player_find", 0},      {"mplay_player_name", 1},
        {"mplay_player_id", 1},       {"mplay_data_write", 2},       {"mplay_data_read", 1},
        {"mplay_data_mode", 1},       {"mplay_message_send", 3},     {"mplay_message_send_guaranteed", 3},
        {"mplay_message_receive", 1}, {"mplay_message_id", 0},       {"mplay_message_value", 0},
        {"mplay_message_player", 0},  {"mplay_message_name", 0},     {"mplay_message_count", 1},
        {"mplay_message_clear", 1},   {"mplay_ipaddress", 0}};
    for (const auto& [name, argc] : expected) {
        const int32_t id = t.game.language.functions.Find(name);
        ASSERT_GE(id, 0) << name;
        EXPECT_EQ(t.game.language.functions.Entry(id).argumentCount, argc) << name;
    }
}

TEST(MultiplayerFunctions, MissingServicesFailWithOneLine) {
    RTestGame t;
    // Stderr is captured across all four failing initialisations so its lines can be counted.
    testing::internal::CaptureStderr();
    EXPECT_EQ(Call(t, "mplay_init_ipx").real, 0);
    // The IPX call is made twice, yet the count below allows one line per missing service, so a
    // repeated failure is reported only once.
    EXPECT_EQ(Call(t, "mplay_init_ipx").real, 0);
    EXPECT_EQ(Call(t, "mplay_init_modem", {RValue::Str(""), RValue::Str("555")}).real, 0);
    EXPECT_EQ(Call(t, "mplay_init_serial", {1.0, 57600.0, 0.0, 0.0, 0.0}).real, 0);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("no IPX service"), std::string::npos) << err;
    EXPECT_NE(err.find("no modem service"), std::string::npos) << err;
    EXPECT_NE(err.find("no serial cable service"), std::string::npos) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 3) << err;  // once each
    // None of the failed initialisations leaves a connection behind.
    EXPECT_EQ(Call(t, "mplay_connect_status").real, 0);
}

// With no initialised connection, every query gives its empty result: 0 for numbers, the empty
// string for names, and "(unknown)" for a message's sender name.
TEST(MultiplayerFunctions, UnconnectedResults) {
    RTestGame t;
    EXPECT_EQ(Call(t, "mplay_session_find").real, 0);
    EXPECT_EQ(Call(t, "mplay_session_name", {0.0}).str.view(), "");
    EXPECT_EQ(Call(t, "mplay_session_join", {0.0, RValue::Str("p")}).real, 0);
    EXPECT_EQ(Call(t, "mplay_session_create", {RValue::Str("s"), 0.0, RValue::Str("p")}).real, 0);
    EXPECT_EQ(Call(t, "mplay_player_find").real, 0);
    EXPECT_EQ(Call(t, "mplay_player_name", {0.0}).str.view(), "");
    EXPECT_EQ(Call(t, "mplay_player_id", {0.0}).real, 0);
    EXPECT_EQ(Call(t, "mplay_data_write", {1.0, 5.0}).real, 0);
    EXPECT_EQ(Call(t, "mplay_data_read", {1.0}).real, 0);
    EXPECT_EQ(Call(t, "mplay_message_send", {0.0, 1.0, 2.0}).real, 0);
    EXPECT_EQ(Call(t, "mplay_message_receive", {0.0}).real, 0);
    EXPECT_EQ(Call(t, "mplay_message_count", {0.0}).real, 0);
    EXPECT_EQ(Call(t, "mplay_message_name").str.view(), "(unknown)");
    EXPECT_EQ(Call(t, "mplay_message_id").real, 0);
    // Even with no message taken, the value is a real, not a string.
    EXPECT_TRUE(Call(t, "mplay_message_value").IsReal());
    EXPECT_EQ(Call(t, "mplay_session_status").real, 0);
    Call(t, "mplay_end");  // nothing to end
}

TEST(MultiplayerFunctions, ModesRoundToPositive) {
    RTestGame t;
    // The argument is rounded before use: 0.6 rounds to 1 and turns the mode on.
    Call(t, "mplay_session_mode", {0.6});
    EXPECT_TRUE(t.game.multiplayer.sessionMode);
    Call(t, "mplay_session_mode", {0.5});  // rounds to 0 (ties to even)
    EXPECT_FALSE(t.game.multiplayer.sessionMode);
    Call(t, "mplay_data_mode", {0.0});
    EXPECT_FALSE(t.game.multiplayer.dataMode);
    Call(t, "mplay_data_mode", {1.0});
    EXPECT_TRUE(t.game.multiplayer.dataMode);
}

TEST(MultiplayerFunctions, IpAddressIsDottedOrEmpty) {
    RTestGame t;
    // An empty result is allowed. Any other result must have three dots and nothing but digits and
    // dots.
    const std::string a = Call(t, "mplay_ipaddress").str.str();
    if (!a.empty()) {
        EXPECT_EQ(std::count(a.begin(), a.end(), '.'), 3) << a;
        EXPECT_EQ(a.find_first_not_of("0123456789."), std::string::npos) << a;
    }
}

// ---- Sessions over 127.0.0.1 ----

namespace {

// A UDP port free now, for one test's session queries.
uint16_t FreePort() {
    // Binding to port 0 lets the system pick a free UDP port. The socket closes when s leaves
    // scope, so the test's players can then use that port for discovery.
    Platform::CDatagramSocket s(0, false);
    return s.Port();
}

// One game per player, all in this process, each with its own sockets.
struct RPlayer {
    RTestGame t;
    // m refers into t. t is declared first, so it is built before the reference is bound.
    RMultiplayer& m = t.game.multiplayer;
    explicit RPlayer(uint16_t port, int32_t gameId = 4242) {
        // Players built with the same gameId and applicationId byte see each other's sessions. The
        // gameId argument lets a test make a player of another game.
        t.game.resources.gameId = gameId;
        t.game.resources.applicationId[0] = 0xAB;
        m.defaultDiscoveryPort = port;
        // A find waits 1.5 seconds for replies and a join up to 5 seconds. Within that time, the
        // server thread of WhileServing must answer.
        m.findWaitMs = 1500;
        m.joinWaitMs = 5000;
    }
    RValue Call(const std::string& name, const std::vector<RValue>& args = {}) {
        return CallBuiltin(t.game.language, name, args);
    }
};

// Runs `action` while another thread answers the network for `others` (a find or a join
// waits for them, and everything here runs on one thread otherwise).
void WhileServing(std::vector<RMultiplayer*> others, const std::function<void()>& action) {
    // Besides this flag, the two threads share the games in others. The callers' actions only use
    // games not in that list, since the server thread services those games without a lock.
    std::atomic<bool> done{false};
    std::thread server([&] {
        while (!done) {
            // Each pass services every listed game once, then sleeps a millisecond so the loop
            // does not spin.
            for (RMultiplayer* m : others) ServiceMultiplayer(*m);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    // action blocks this thread in a find or a join that waits for replies produced by the server
    // thread.
    action();
    done = true;
    // Joining before returning means no servicing goes on once the caller uses the served games
    // directly.
    server.join();
}

// Services every player until `condition` holds or five seconds pass.
bool ServeUntil(std::vector<RMultiplayer*> all, const std::function<bool()>& condition) {
    // The deadline is five seconds in microseconds: 5,000,000.
    const int64_t end = Platform::MonotonicMicroseconds() + 5000000;
    while (Platform::MonotonicMicroseconds() < end) {
        // Every game is serviced before the condition is checked, so even a condition that already
        // holds costs one round of servicing.
        for (RMultiplayer* m : all) ServiceMultiplayer(*m);
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

// host and guest in one session, the guest joined as "Bob", the host "Ada".
void Pair(RPlayer& host, RPlayer& guest, const std::string& address = "127.0.0.1") {
    ASSERT_EQ(host.Call("mplay_init_tcpip", {RValue::Str(address)}).real, 1);
    // The host creates its session before the guest initialises, so the session exists when the
    // guest searches.
    ASSERT_EQ(host.Call("mplay_session_create", {RValue::Str("Ada's room"), 0.0, RValue::Str("Ada")}).real, 1);
    ASSERT_EQ(guest.Call("mplay_init_tcpip", {RValue::Str(address)}).real, 1);
    // Only the host is served in the background; the guest's calls block on this thread.
    WhileServing({&host.m}, [&] {
        ASSERT_EQ(guest.Call("mplay_session_find").real, 1);
        EXPECT_EQ(guest.Call("mplay_session_name", {0.0}).str.view(), "Ada's room");
        ASSERT_EQ(guest.Call("mplay_session_join", {0.0, RValue::Str("Bob")}).real, 1);
    });
}

}  // namespace

TEST(MultiplayerSession, CreateFindJoinAndPlayers) {
    // Each session test takes its own free port, so sessions from other tests are not found.
    const uint16_t port = FreePort();
    RPlayer host(port), guest(port);
    Pair(host, guest);
    // Connect status is 2 once connected. Session status is 1 for the host and 2 for a guest.
    EXPECT_EQ(host.Call("mplay_connect_status").real, 2);
    EXPECT_EQ(host.Call("mplay_session_status").real, 1);
    EXPECT_EQ(guest.Call("mplay_session_status").real, 2);
    // The guest knows both players from the join itself, with no further servicing.
    ASSERT_EQ(guest.Call("mplay_player_find").real, 2);
    // Index 0 is the calling player itself: Bob for the guest, with id 2. The host Ada is at index
    // 1, with id 1.
    EXPECT_EQ(guest.Call("mplay_player_name", {0.0}).str.view(), "Bob");
    EXPECT_EQ(guest.Call("mplay_player_name", {1.0}).str.view(), "Ada");
    EXPECT_EQ(guest.Call("mplay_player_id", {1.0}).real, 1);
    EXPECT_EQ(guest.Call("mplay_player_id", {0.0}).real, 2);
    // The host learns of Bob only once both games are serviced, so the test waits until its list
    // has two players.
    ASSERT_TRUE(ServeUntil({&host.m, &guest.m}, [&] { return host.Call("mplay_player_find").real == 2; }));
    EXPECT_EQ(host.Call("mplay_player_name", {0.0}).str.view(), "Ada");
    EXPECT_EQ(host.Call("mplay_player_name", {1.0}).str.view(), "Bob");
    // An index past the end of the list gives an empty name.
    EXPECT_EQ(host.Call("mplay_player_name", {2.0}).str.view(), "");
    // A second create or join while in the session fails and changes nothing.
    EXPECT_EQ(host.Call("mplay_session_create", {RValue::Str("x"), 0.0, RValue::Str("y")}).real, 0);
    EXPECT_EQ(guest.Call("mplay_session_join", {0.0, RValue::Str("z")}).real, 0);
    // Re-initialising while in a session also fails.
    EXPECT_EQ(host.Call("mplay_init_tcpip", {RValue::Str("")}).real, 0);
    EXPECT_EQ(host.Call("mplay_session_status").real, 1);
}

TEST(MultiplayerSession, MessagesBothWaysGuaranteedAndPlain) {
    const uint16_t port = FreePort();
    RPlayer host(port), guest(port);
    Pair(host, guest);
    // The host must list Bob before messages are sent; otherwise sends addressed to the name "Bob"
    // would find nobody.
    ASSERT_TRUE(ServeUntil({&host.m, &guest.m}, [&] { return host.Call("mplay_player_find").real == 2; }));
    // Players can be addressed by id, by name, or by 0 for everyone. The value may be a string or
    // a real.
    EXPECT_EQ(guest.Call("mplay_message_send", {1.0, 10.0, RValue::Str("plain to host")}).real, 1);
    EXPECT_EQ(guest.Call("mplay_message_send_guaranteed", {RValue::Str("Ada"), 11.0, 3.25}).real, 1);
    EXPECT_EQ(host.Call("mplay_message_send_guaranteed", {0.0, 20.0, RValue::Str("to all")}).real, 1);
    EXPECT_EQ(host.Call("mplay_message_send", {RValue::Str("Bob"), 21.0, -1.0}).real, 1);
    // An unknown name or id makes the send return 0 and queues nothing, so each side expects
    // exactly two messages.
    EXPECT_EQ(host.Call("mplay_message_send", {RValue::Str("Nobody"), 22.0, 0.0}).real, 0);
    EXPECT_EQ(host.Call("mplay_message_send", {99.0, 22.0, 0.0}).real, 0);  // no such player
    ASSERT_TRUE(ServeUntil({&host.m, &guest.m}, [&] {
        return host.Call("mplay_message_count", {0.0}).real == 2 && guest.Call("mplay_message_count", {0.0}).real == 2;
    }));
    // Filter 2 counts only Bob's messages, and both of the host's come from him. Player 5 does not
    // exist, so its count is 0.
    EXPECT_EQ(host.Call("mplay_message_count", {2.0}).real, 2);
    EXPECT_EQ(host.Call("mplay_message_count", {5.0}).real, 0);
    // The receive filter also takes a name. The test expects Bob's plain send, id 10, to be the
    // oldest message.
    ASSERT_EQ(host.Call("mplay_message_receive", {RValue::Str("Bob")}).real, 1);
    EXPECT_EQ(host.Call("mplay_message_id").real, 10);
    EXPECT_EQ(host.Call("mplay_message_value").str.view(), "plain to host");
    EXPECT_EQ(host.Call("mplay_message_player").real, 2);
    EXPECT_EQ(host.Call("mplay_message_name").str.view(), "Bob");
    ASSERT_EQ(host.Call("mplay_message_receive", {0.0}).real, 1);
    EXPECT_EQ(host.Call("mplay_message_id").real, 11);
    EXPECT_EQ(host.Call("mplay_message_value").real, 3.25);
    // Both messages have been taken, so a third receive finds nothing.
    EXPECT_EQ(host.Call("mplay_message_receive", {0.0}).real, 0);
    ASSERT_EQ(guest.Call("mplay_message_receive", {1.0}).real, 1);
    EXPECT_EQ(guest.Call("mplay_message_id").real, 20);
    EXPECT_EQ(guest.Call("mplay_message_value").str.view(), "to all");
    EXPECT_EQ(guest.Call("mplay_message_name").str.view(), "Ada");
    // Clearing by sender 1 removes the host's remaining message to Bob, the one sent by name,
    // leaving none.
    guest.Call("mplay_message_clear", {1.0});
    EXPECT_EQ(guest.Call("mplay_message_count", {0.0}).real, 0);
    // To oneself.
    EXPECT_EQ(guest.Call("mplay_message_send", {2.0, 30.0, 1.0}).real, 1);
    ASSERT_EQ(guest.Call("mplay_message_receive", {2.0}).real, 1);
    EXPECT_EQ(guest.Call("mplay_message_name").str.view(), "Bob");
}

TEST(MultiplayerSession, GuestsReachEachOtherThroughTheHost) {
    const uint16_t port = FreePort();
    // Three players: Ada hosts, with Bob (a, id 2) and Cy (b, id 3) as guests.
    RPlayer host(port), a(port), b(port);
    Pair(host, a);
    ASSERT_EQ(b.Call("mplay_init_tcpip", {RValue::Str("127.0.0.1")}).real, 1);
    // The host and Bob are both served while Cy joins, so both can answer.
    WhileServing({&host.m, &a.m}, [&] {
        ASSERT_EQ(b.Call("mplay_session_find").real, 1);
        ASSERT_EQ(b.Call("mplay_session_join", {0.0, RValue::Str("Cy")}).real, 1);
    });
    // Servicing continues until Bob lists three players, since he learns of Cy only after the
    // join.
    ASSERT_TRUE(ServeUntil({&host.m, &a.m, &b.m}, [&] { return a.Call("mplay_player_find").real == 3; }));
    EXPECT_EQ(a.Call("mplay_player_name", {2.0}).str.view(), "Cy");
    // Bob sends once to Cy by name and once to everyone. The wait below expects Cy to get both and
    // the host only the broadcast.
    EXPECT_EQ(a.Call("mplay_message_send_guaranteed", {RValue::Str("Cy"), 1.0, RValue::Str("hi Cy")}).real, 1);
    EXPECT_EQ(a.Call("mplay_message_send_guaranteed", {0.0, 2.0, RValue::Str("hi all")}).real, 1);
    ASSERT_TRUE(ServeUntil({&host.m, &a.m, &b.m}, [&] {
        return b.Call("mplay_message_count", {2.0}).real == 2 && host.Call("mplay_message_count", {0.0}).real == 1;
    }));
    // Cy takes the direct message first, and it names Bob as the sender.
    ASSERT_EQ(b.Call("mplay_message_receive", {0.0}).real, 1);
    EXPECT_EQ(b.Call("mplay_message_value").str.view(), "hi Cy");
    EXPECT_EQ(b.Call("mplay_message_name").str.view(), "Bob");
    ASSERT_EQ(host.Call("mplay_message_receive", {0.0}).real, 1);
    EXPECT_EQ(host.Call("mplay_message_value").str.view(), "hi all");
    // A message to everyone is not delivered back to its sender.
    EXPECT_EQ(a.Call("mplay_message_count", {0.0}).real, 0);  // not back to the sender
}

TEST(MultiplayerSession, SharedDataIsSeenOnReading) {
    const uint16_t port = FreePort();
    RPlayer host(port), guest(port);
    Pair(host, guest);
    ASSERT_TRUE(ServeUntil({&host.m, &guest.m}, [&] { return host.Call("mplay_player_find").real == 2; }));
    // The writer reads its own value at once, before any servicing.
    EXPECT_EQ(host.Call("mplay_data_write", {5.0, RValue::Str("five")}).real, 1);
    EXPECT_EQ(host.Call("mplay_data_read", {5.0}).str.view(), "five");
    // Index 1000000 is accepted, while 1000001 and -1 are refused. Reading out of range gives 0.
    EXPECT_EQ(guest.Call("mplay_data_write", {1000000.0, 2.5}).real, 1);
    EXPECT_EQ(guest.Call("mplay_data_write", {1000001.0, 5.0}).real, 0);
    EXPECT_EQ(guest.Call("mplay_data_read", {1000001.0}).real, 0);
    EXPECT_EQ(guest.Call("mplay_data_write", {-1.0, 5.0}).real, 0);
    // Each side sees the other's write only after servicing. The string at 5 and the real at
    // 1000000 travel in opposite directions.
    ASSERT_TRUE(ServeUntil({&host.m, &guest.m}, [&] {
        return guest.Call("mplay_data_read", {5.0}).str.view() == "five" && host.Call("mplay_data_read", {1000000.0}).real == 2.5;
    }));
    host.Call("mplay_data_mode", {0.0});  // plain
    // In plain mode, a new value at the same index still reaches the guest and replaces the string
    // with a real.
    EXPECT_EQ(host.Call("mplay_data_write", {5.0, 6.0}).real, 1);
    ASSERT_TRUE(ServeUntil({&host.m, &guest.m}, [&] { return guest.Call("mplay_data_read", {5.0}).real == 6.0; }));
}

TEST(MultiplayerSession, AGuestLeaves) {
    const uint16_t port = FreePort();
    RPlayer host(port), guest(port);
    Pair(host, guest);
    ASSERT_TRUE(ServeUntil({&host.m, &guest.m}, [&] { return host.Call("mplay_player_find").real == 2; }));
    // Ending the session keeps the connection: session status goes to 0, connect status stays 2,
    // and the player list empties.
    guest.Call("mplay_session_end");
    EXPECT_EQ(guest.Call("mplay_session_status").real, 0);
    EXPECT_EQ(guest.Call("mplay_connect_status").real, 2);
    EXPECT_EQ(guest.Call("mplay_player_find").real, 0);
    // The host drops Bob once the departure has been serviced; after that, a send to his id 2
    // fails.
    ASSERT_TRUE(ServeUntil({&host.m, &guest.m}, [&] { return host.Call("mplay_player_find").real == 1; }));
    EXPECT_EQ(host.Call("mplay_message_send", {2.0, 1.0, 1.0}).real, 0);
    // The guest may join again, as a new player.
    WhileServing({&host.m}, [&] {
        ASSERT_EQ(guest.Call("mplay_session_find").real, 1);
        ASSERT_EQ(guest.Call("mplay_session_join", {0.0, RValue::Str("Bob again")}).real, 1);
    });
    guest.Call("mplay_player_find");
    // The rejoined guest gets id 3, not its old 2, so ids are not reused within a session.
    EXPECT_EQ(guest.Call("mplay_player_id", {0.0}).real, 3);
    // mplay_end closes the connection as well, and the host sees this as the player leaving.
    guest.Call("mplay_end");
    EXPECT_EQ(guest.Call("mplay_connect_status").real, 0);
    ASSERT_TRUE(ServeUntil({&host.m, &guest.m}, [&] { return host.Call("mplay_player_find").real == 1; }));
}

TEST(MultiplayerSession, HostLeavingEndsASessionWithoutMigration) {
    const uint16_t port = FreePort();
    RPlayer host(port), guest(port);
    Pair(host, guest);
    ASSERT_TRUE(ServeUntil({&host.m, &guest.m}, [&] { return host.Call("mplay_player_find").real == 2; }));
    // With session mode off, the host ending its session does not hand the session to anyone.
    host.Call("mplay_session_end");
    // The guest's list shrinks to itself once the departure reaches it.
    ASSERT_TRUE(ServeUntil({&host.m, &guest.m}, [&] { return guest.Call("mplay_player_find").real == 1; }));
    EXPECT_EQ(guest.Call("mplay_session_status").real, 2);  // the game's own state until it ends it
    // With no host, broadcasts and shared-data writes fail.
    EXPECT_EQ(guest.Call("mplay_message_send_guaranteed", {0.0, 1.0, 1.0}).real, 0);
    EXPECT_EQ(guest.Call("mplay_data_write", {1.0, 1.0}).real, 0);
    guest.Call("mplay_session_end");
    // After the guest ends too, a new search finds nothing, since no one hosts the session any
    // more.
    EXPECT_EQ(guest.Call("mplay_session_find").real, 0);
}

TEST(MultiplayerSession, HostRoleMovesToTheLowestId) {
    const uint16_t port = FreePort();
    RPlayer host(port), a(port), b(port);
    // Session mode 1, set before the create, turns host migration on for this session.
    host.Call("mplay_session_mode", {1.0});
    Pair(host, a);
    ASSERT_EQ(b.Call("mplay_init_tcpip", {RValue::Str("127.0.0.1")}).real, 1);
    WhileServing({&host.m, &a.m}, [&] {
        ASSERT_EQ(b.Call("mplay_session_find").real, 1);
        ASSERT_EQ(b.Call("mplay_session_join", {0.0, RValue::Str("Cy")}).real, 1);
    });
    ASSERT_TRUE(ServeUntil({&host.m, &a.m, &b.m}, [&] { return a.Call("mplay_player_find").real == 3; }));
    // The host ends everything; Bob and Cy carry on, served without it.
    host.Call("mplay_end");
    // Bob (id 2) becomes the host; Cy reaches him.
    ASSERT_TRUE(ServeUntil({&a.m, &b.m}, [&] {
        return a.m.net->IsHost() && a.Call("mplay_player_find").real == 2 && b.Call("mplay_player_find").real == 2 &&
               b.Call("mplay_message_send_guaranteed", {RValue::Str("Bob"), 5.0, RValue::Str("moved")}).real == 1;
    }));
    // Cy's list puts the new host Bob at index 1, after Cy himself.
    EXPECT_EQ(b.Call("mplay_player_name", {1.0}).str.view(), "Bob");
    // Bob's session status is still 2 after taking over.
    EXPECT_EQ(a.Call("mplay_session_status").real, 2);
    // Filter 3 counts only Cy's messages.
    ASSERT_TRUE(ServeUntil({&a.m, &b.m}, [&] { return a.Call("mplay_message_count", {3.0}).real == 1; }));
    ASSERT_EQ(a.Call("mplay_message_receive", {0.0}).real, 1);
    EXPECT_EQ(a.Call("mplay_message_value").str.view(), "moved");
    // The session is still found, now at Bob's.
    RPlayer d(port);
    ASSERT_EQ(d.Call("mplay_init_tcpip", {RValue::Str("127.0.0.1")}).real, 1);
    WhileServing({&a.m, &b.m}, [&] {
        ASSERT_EQ(d.Call("mplay_session_find").real, 1);
        EXPECT_EQ(d.Call("mplay_session_name", {0.0}).str.view(), "Ada's room");
        ASSERT_EQ(d.Call("mplay_session_join", {0.0, RValue::Str("Di")}).real, 1);
    });
    d.Call("mplay_player_find");
    // Di gets id 4, so numbering continues from the ids used before the move instead of
    // restarting.
    EXPECT_EQ(d.Call("mplay_player_id", {0.0}).real, 4);
}

TEST(MultiplayerSession, OtherGamesNeverSeeTheSession) {
    const uint16_t port = FreePort();
    // The other player differs only in gameId 999; its applicationId byte is the same.
    RPlayer host(port), other(port, 999);
    ASSERT_EQ(host.Call("mplay_init_tcpip", {RValue::Str("127.0.0.1")}).real, 1);
    ASSERT_EQ(host.Call("mplay_session_create", {RValue::Str("mine"), 0.0, RValue::Str("Ada")}).real, 1);
    ASSERT_EQ(other.Call("mplay_init_tcpip", {RValue::Str("127.0.0.1")}).real, 1);
    // Only games with the same id get a discovery reply, so the other game's find returns 0.
    WhileServing({&host.m}, [&] { EXPECT_EQ(other.Call("mplay_session_find").real, 0); });
    // Joining by address anyway is refused.
    RNetConfig c;
    c.gameId = 999;
    c.application = host.t.game.resources.applicationId;
    CNetPlay net(c);
    // The host's packet port, from a query of the right game.
    RPlayer same(port);
    ASSERT_EQ(same.Call("mplay_init_tcpip", {RValue::Str("127.0.0.1")}).real, 1);
    WhileServing({&host.m}, [&] { ASSERT_EQ(same.Call("mplay_session_find").real, 1); });
    // The session name is left empty; the join uses only the instance and the address.
    const RFoundSession s{same.m.sessions[0].instance, "", same.m.sessions[0].address};
    uint32_t id = 0;
    WhileServing({&host.m}, [&] { EXPECT_FALSE(net.Join(s, "Mallory", id)); });
    // The refused join adds no player.
    EXPECT_EQ(host.Call("mplay_player_find").real, 1);
}

TEST(MultiplayerSession, AFullSessionIsNotOffered) {
    const uint16_t port = FreePort();
    RPlayer host(port), guest(port), third(port);
    ASSERT_EQ(host.Call("mplay_init_tcpip", {RValue::Str("127.0.0.1")}).real, 1);
    // The session is created with a limit of 2 players.
    ASSERT_EQ(host.Call("mplay_session_create", {RValue::Str("two"), 2.0, RValue::Str("Ada")}).real, 1);
    ASSERT_EQ(guest.Call("mplay_init_tcpip", {RValue::Str("127.0.0.1")}).real, 1);
    WhileServing({&host.m}, [&] {
        ASSERT_EQ(guest.Call("mplay_session_find").real, 1);
        ASSERT_EQ(guest.Call("mplay_session_join", {0.0, RValue::Str("Bob")}).real, 1);
    });
    // A shorter find wait, because this search is expected to find nothing and so waits out the
    // full time.
    third.m.findWaitMs = 300;
    ASSERT_EQ(third.Call("mplay_init_tcpip", {RValue::Str("127.0.0.1")}).real, 1);
    // With two of two players in, the host does not offer the session.
    WhileServing({&host.m, &guest.m}, [&] { EXPECT_EQ(third.Call("mplay_session_find").real, 0); });
}

TEST(MultiplayerSession, HostilePeersAreCountedAndDropped) {
    const uint16_t port = FreePort();
    RPlayer host(port), guest(port);
    Pair(host, guest);
    ASSERT_TRUE(ServeUntil({&host.m, &guest.m}, [&] { return host.Call("mplay_player_find").real == 2; }));
    // A bare transport host with the game's channel count, used to send hand-made packets.
    Platform::RNetHostSettings settings;
    settings.channels = kChannelCount;
    auto raw = Platform::CreateNetHost(settings);
    ASSERT_TRUE(raw);
    // The host's packet port comes from the session the guest found.
    const uint16_t hostPort = guest.m.sessions[0].address.port;
    // Wrong connection data: sent away.
    uint32_t stranger = raw->Connect({0x7F000001, hostPort}, 12345);
    // Right data, then garbage of every kind.
    uint32_t peer = raw->Connect({0x7F000001, hostPort}, kConnectMagic);
    bool connected = false, strangerGone = false;
    ASSERT_TRUE(ServeUntil({&host.m, &guest.m}, [&] {
        Platform::RNetEvent e;
        while (raw->Poll(e, 0)) {
            if (e.kind == Platform::ENetEventKind::kConnected && e.peer == peer) connected = true;
            if (e.kind == Platform::ENetEventKind::kDisconnected && e.peer == stranger) strangerGone = true;
        }
        return connected && strangerGone;
    }));
    const uint64_t before = host.m.net->Stats().malformed;
    std::vector<uint8_t> data = WriteData(2, 0, Record(true, 1, RValue(1.0)));  // pretends to be Bob
    // This peer connected with the right data but never sent a join. Its data, claiming to come
    // from Bob, is counted as malformed.
    raw->Send(peer, kChannelGuaranteed, data.data(), data.size(), true);
    raw->Flush();
    ASSERT_TRUE(ServeUntil({&host.m, &guest.m}, [&] {
        Platform::RNetEvent e;
        // Events are drained so this transport keeps running; none of them are checked.
        while (raw->Poll(e, 0)) {
        }
        return host.m.net->Stats().malformed > before;
    }));
    // Nothing was queued and Bob is still listed, so the forged sender id did not touch him.
    EXPECT_EQ(host.Call("mplay_message_count", {0.0}).real, 0);
    EXPECT_EQ(host.Call("mplay_player_find").real, 2);  // Bob is still there
    // A joined peer's bad records are dropped, the peer stays.
    const uint64_t counted = host.m.net->Stats().malformed;
    auto evil = Platform::CreateNetHost(settings);
    // A second bare transport, which joins properly as Eve.
    uint32_t e2 = evil->Connect({0x7F000001, hostPort}, kConnectMagic);
    bool welcomed = false;
    ASSERT_TRUE(ServeUntil({&host.m, &guest.m}, [&] {
        Platform::RNetEvent e;
        while (evil->Poll(e, 0)) {
            // The join goes out as soon as the connection is up. It carries the host's game id,
            // its application and the session instance the guest found.
            if (e.kind == Platform::ENetEventKind::kConnected) {
                RJoinPacket j;
                j.gameId = 4242;
                j.application = host.t.game.resources.applicationId;
                j.session = guest.m.sessions[0].instance;
                j.name = "Eve";
                const std::vector<uint8_t> b = WriteJoin(j);
                evil->Send(e2, kChannelControl, b.data(), b.size(), true);
            }
            // Only a welcome on the control channel counts; other events are ignored.
            if (e.kind == Platform::ENetEventKind::kReceived && e.channel == kChannelControl && !e.packet.empty() &&
                e.packet[0] == kPacketWelcome)
                welcomed = true;
        }
        return welcomed;
    }));
    // Eve is the third player, so the packets below carry her id, 3.
    std::vector<uint8_t> bad = WriteData(3, 0, Record(true, 1, RValue::Str("x")));
    bad.push_back(1);  // a byte too many
    evil->Send(e2, kChannelPlain, bad.data(), bad.size(), true);
    // 60000 bytes of value 5 do not form a valid packet.
    std::vector<uint8_t> garbage(60000, 5);
    evil->Send(e2, kChannelGuaranteed, garbage.data(), garbage.size(), true);
    // A valid message from Eve to the host, with id 77, sent after the two bad packets.
    const std::vector<uint8_t> good = WriteData(3, 1, Record(true, 77, RValue::Str("fine")));
    evil->Send(e2, kChannelGuaranteed, good.data(), good.size(), true);
    evil->Flush();
    ASSERT_TRUE(ServeUntil({&host.m, &guest.m}, [&] {
        Platform::RNetEvent e;
        while (evil->Poll(e, 0)) {
        }
        // Waiting for the good message also shows that Eve was kept after her two bad packets.
        return host.Call("mplay_message_count", {3.0}).real == 1;
    }));
    // Exactly the two bad packets were counted.
    EXPECT_EQ(host.m.net->Stats().malformed, counted + 2);
    ASSERT_EQ(host.Call("mplay_message_receive", {3.0}).real, 1);
    EXPECT_EQ(host.Call("mplay_message_id").real, 77);
    // A packet above the transport's limit is never taken in; the session goes on.
    Platform::RNetHostSettings big = settings;
    // This host may send packets of up to 1 << 20 = 1048576 bytes.
    big.maxPacketSize = 1 << 20;
    auto huge = Platform::CreateNetHost(big);
    uint32_t e3 = huge->Connect({0x7F000001, hostPort}, kConnectMagic);
    bool hugeConnected = false;
    ASSERT_TRUE(ServeUntil({&host.m, &guest.m}, [&] {
        Platform::RNetEvent e;
        while (huge->Poll(e, 0))
            if (e.kind == Platform::ENetEventKind::kConnected) hugeConnected = true;
        return hugeConnected;
    }));
    std::vector<uint8_t> oversized(200000, 1);
    // The send succeeds on the sender's side, since 200000 bytes are under its own limit.
    EXPECT_TRUE(huge->Send(e3, kChannelControl, oversized.data(), oversized.size(), true));
    huge->Flush();
    // Bob's message is the marker: its arrival shows the session kept working after the oversized
    // packet.
    EXPECT_EQ(guest.Call("mplay_message_send_guaranteed", {1.0, 78.0, 0.0}).real, 1);
    ASSERT_TRUE(ServeUntil({&host.m, &guest.m}, [&] {
        Platform::RNetEvent e;
        while (huge->Poll(e, 0)) {
        }
        return host.Call("mplay_message_count", {2.0}).real == 1;
    }));
    // The huge peer never joined, so the list still holds three players.
    EXPECT_EQ(host.Call("mplay_player_find").real, 3);  // Ada, Bob, Eve
}

TEST(MultiplayerSession, QueueKeeps4000AndDropsTheRest) {
    const uint16_t port = FreePort();
    RPlayer host(port);
    // An empty address is accepted as well. No guest is needed, since the messages go to the
    // host's own id 1.
    ASSERT_EQ(host.Call("mplay_init_tcpip", {RValue::Str("")}).real, 1);
    ASSERT_EQ(host.Call("mplay_session_create", {RValue::Str("s"), 0.0, RValue::Str("Ada")}).real, 1);
    // All 4001 sends to itself return 1, even though the last one is dropped by the full queue.
    for (int i = 0; i < 4001; ++i) ASSERT_EQ(host.Call("mplay_message_send", {1.0, double(i), 0.0}).real, 1);
    EXPECT_EQ(host.Call("mplay_message_count", {0.0}).real, 4000);
    EXPECT_EQ(host.m.queue.dropped, 1u);
    // Taking the oldest message, id 0, frees one slot. The next send then fits, and dropped stays
    // at 1.
    ASSERT_EQ(host.Call("mplay_message_receive", {0.0}).real, 1);
    EXPECT_EQ(host.Call("mplay_message_id").real, 0);
    ASSERT_EQ(host.Call("mplay_message_send", {1.0, 5000.0, 0.0}).real, 1);
    EXPECT_EQ(host.Call("mplay_message_count", {0.0}).real, 4000);
    EXPECT_EQ(host.m.queue.dropped, 1u);
}

// ---- The receiving side against random input (the fuzz target's body) ----

#include "../fuzz/multiplayer_receiver.h"

TEST(MultiplayerFuzz, RandomInputIsDroppedOrTaken) {
    // The fixed seed makes the 1000 rounds the same on every run.
    std::mt19937 random(24);
    int events = 0;
    size_t queued = 0;
    for (int round = 0; round < 1000; ++round) {
        // Each round feeds between 0 and 2999 random bytes. Even so, Feed must always set up a
        // host and a joined guest.
        std::vector<uint8_t> data(random() % 3000);
        for (uint8_t& b : data) b = static_cast<uint8_t>(random());
        const MultiplayerFuzz::RFed fed = MultiplayerFuzz::Feed(data.data(), data.size());
        ASSERT_TRUE(fed.hostReady);
        ASSERT_TRUE(fed.guestJoined);
        events += fed.events;
        queued += fed.hostQueued + fed.guestQueued;
    }
    // Across all rounds many events are played, and at least some random bytes form records that
    // read and are queued.
    EXPECT_GT(events, 10000);
    EXPECT_GT(queued, 0u);  // some random records read, and were taken
}

TEST(MultiplayerFuzz, WellFormedDataReachesBothGames) {
    // To the guest (odd byte): mode 2 (a record that reads), peer 1 (the host), channel 1,
    // from player 1, to everyone, a message, id 0x01020304, a real, 0.0; then the same to
    // the host (even byte) from its guest (peer 1, player 2).
    const std::vector<uint8_t> input = {0,  // no migration
                                        1, 2, 0, 0, 1, 0, 1, 4, 3, 2, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                        0, 2, 0, 0, 2, 0, 1, 4, 3, 2, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    // The two well-formed inputs give exactly two events, each queuing one message on its side.
    const MultiplayerFuzz::RFed fed = MultiplayerFuzz::Feed(input.data(), input.size());
    EXPECT_EQ(fed.events, 2);
    EXPECT_EQ(fed.guestQueued, 1u);
    EXPECT_EQ(fed.hostQueued, 1u);
}
