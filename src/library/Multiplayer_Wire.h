// The bytes of multiplayer: the wire record (one message or shared-data
// update) and the datagrams and packets of the protocol that carries it between runners
// (docs/multiplayer.md), each with a writer and a reader that checks every size and kind.
// Everything here is pure: no state, no network.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "code/Variable_Class.h"

namespace Multiplayer {

// ---- The wire record ----

constexpr int32_t kMaxWireString = 32000;   // a longer string is sent as its first 32000 bytes
constexpr size_t kMaxWireRecord = 33000;    // the receive buffer: holds the largest record
constexpr size_t kRealRecordSize = 14;      // 1 + 4 + 1 + 8
constexpr size_t kStringRecordHeader = 10;  // 1 + 4 + 1 + 4, then the text

struct RWireRecord {
    bool isMessage = true;  // false: a shared-data update
    int32_t id = 0;         // the message id or the shared-data index
    RValue value;
};

// Why a record was refused.
enum class EWireError {
    kNone,
    kTooShort,       // fewer bytes than the fields need (a cut header or text)
    kBadKind,        // the first byte is neither 0 nor 1
    kBadValueKind,   // the value kind byte is neither 0 nor 1
    kBadLength,      // a string length below 0 or above 32000
    kTrailingBytes,  // bytes after the value
};
const char* WireErrorText(EWireError error);

// Appends the record; a string value is cut to its first 32000 bytes.
void AppendWireRecord(std::vector<uint8_t>& out, bool isMessage, int32_t id, const RValue& value);
// Reads exactly one record filling all `size` bytes.
EWireError ReadWireRecord(const uint8_t* data, size_t size, RWireRecord& out);

// ---- The protocol ----

constexpr uint16_t kDefaultDiscoveryPort = 24610;  // UDP: session queries and their answers
constexpr uint32_t kProtocolVersion = 1;
constexpr uint32_t kConnectMagic = 0x4B4D5031;  // "KMP1": the data of every connection request
// ENet channels: control packets, and the data packets sent guaranteed or not.
constexpr uint8_t kChannelControl = 0, kChannelGuaranteed = 1, kChannelPlain = 2, kChannelCount = 3;
constexpr size_t kMaxNameLength = 255;  // session and player names are cut to this many bytes
constexpr int32_t kMaxPlayers = 64;     // in one session, the host included
constexpr size_t kMaxPacketSize = 65536;  // any larger packet is refused by the transport

using RGuid = std::array<uint8_t, 16>;

enum EPacketType : uint8_t {
    kPacketJoin = 1,     // guest -> host: to join, or to join again after the host role moved
    kPacketWelcome = 2,  // host -> guest: the guest's player id
    kPacketRefuse = 3,   // host -> guest: why not (the connection is then ended)
    kPacketPlayers = 4,  // host -> every guest: the session and its players, after every change
    kPacketData = 5,     // either way: a wire record with its sender and addressee
};

enum ERefuseReason : uint8_t {
    kRefuseWrongGame = 1,       // another game id, application identifier or protocol version
    kRefuseWrongSession = 2,    // not the session asked for (or no session here now)
    kRefuseFull = 3,            // the session has its maximum number of players
    kRefuseUnknownPlayer = 4,   // joining again with an id the session does not know
    kRefuseBadRequest = 5,      // anything else
};

// The data of a disconnection, telling a guest what happened.
enum EByeReason : uint32_t {
    kByeLeaving = 0,        // the player leaves the session (or the connection just ends)
    kByeSessionClosed = 1,  // the host ends a session whose host role does not move
    kByeHostLeaving = 2,    // the host leaves a session whose host role moves
    kByeRefused = 3,        // after a refusal
    kByeMisbehaved = 4,     // the peer sent something it must not; it is not let back in
};

struct RJoinPacket {
    int32_t gameId = 0;
    RGuid application{};
    RGuid session{};
    uint32_t rejoinId = 0;  // 0 to join as a new player; the player's id to join a moved host
    std::string name;
};

struct RPlayerEntry {
    uint32_t id = 0;
    uint32_t ip = 0;      // as the host sees the player (0 for the host itself)
    uint16_t port = 0;    // the UDP port of the player's connection
    std::string name;
};

struct RPlayersPacket {
    RGuid session{};
    uint32_t hostId = 0;
    uint32_t nextId = 0;  // the id the next new player gets
    bool migrate = false;
    uint16_t maxPlayers = 0;
    std::string sessionName;
    std::vector<RPlayerEntry> players;  // the host first
};

struct RDataPacket {
    uint32_t from = 0;
    uint32_t to = 0;  // 0: every player
    RWireRecord record;
};

struct RDiscoveryQuery {
    int32_t gameId = 0;
    RGuid application{};
    uint32_t nonce = 0;
};

struct RDiscoveryReply {
    int32_t gameId = 0;
    RGuid application{};
    uint32_t nonce = 0;
    RGuid session{};
    uint16_t port = 0;  // of the host's packet connections
    uint16_t players = 0;
    uint16_t maxPlayers = 0;
    bool migrate = false;
    std::string name;
};

constexpr size_t kDiscoveryQuerySize = 32;
constexpr size_t kDiscoveryReplyHeader = 58;

std::vector<uint8_t> WriteDiscoveryQuery(const RDiscoveryQuery& q);
bool ReadDiscoveryQuery(const uint8_t* data, size_t size, RDiscoveryQuery& q);
std::vector<uint8_t> WriteDiscoveryReply(const RDiscoveryReply& r);
bool ReadDiscoveryReply(const uint8_t* data, size_t size, RDiscoveryReply& r);

std::vector<uint8_t> WriteJoin(const RJoinPacket& p);
bool ReadJoin(const uint8_t* data, size_t size, RJoinPacket& p);
std::vector<uint8_t> WriteWelcome(uint32_t playerId);
bool ReadWelcome(const uint8_t* data, size_t size, uint32_t& playerId);
std::vector<uint8_t> WriteRefuse(uint8_t reason);
bool ReadRefuse(const uint8_t* data, size_t size, uint8_t& reason);
// False when the list holds more than kMaxPlayers entries.
bool WritePlayers(const RPlayersPacket& p, std::vector<uint8_t>& out);
bool ReadPlayers(const uint8_t* data, size_t size, RPlayersPacket& p);
std::vector<uint8_t> WriteData(uint32_t from, uint32_t to, const std::vector<uint8_t>& record);
// The record inside is checked too; `error` tells why it was refused.
bool ReadData(const uint8_t* data, size_t size, RDataPacket& p, EWireError* error = nullptr);

}  // namespace Multiplayer
