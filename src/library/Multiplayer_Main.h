// The multiplayer state: the connection and session status, the modes, the
// lists of found sessions and of players, the message queue of 4000 entries with its read
// flags, the current message and the shared data table; and its rules over it.
// The service below (Multiplayer_Net) carries it over the network.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "code/Variable_Class.h"
#include "library/Multiplayer_Net.h"

namespace Multiplayer {

constexpr int32_t kQueueSize = 4000;
constexpr int32_t kMaxDataIndex = 1000000;

enum EConnectionKind : int32_t { kConnectionNone = 0, kConnectionIpx = 1, kConnectionTcpip = 2, kConnectionModem = 3, kConnectionSerial = 4 };
enum ESessionStatus : int32_t { kSessionNone = 0, kSessionHost = 1, kSessionJoined = 2 };

// One message, in memory (TMess): its sender (or addressee; 0 means all players), whether
// it is a message of game code or a shared-data update, its id and value.
struct RMessage {
    uint32_t player = 0;
    bool isMessage = true;
    int32_t id = 0;
    RValue value;
};

// The message queue: entries with read flags, a count and the first unread entry.
struct RMessageQueue {
    std::vector<RMessage> entries;  // `count` of them in use, at most kQueueSize
    std::vector<uint8_t> read;
    int32_t count = 0;
    int32_t firstUnread = 0;
    uint64_t dropped = 0;  // messages that found the queue full
};

// Appends unread; when the queue is full it is compacted first, and a message that still
// finds no room is dropped. False when dropped.
bool QueueAppend(RMessageQueue& q, RMessage message);
// The unread entries from the first unread on move to the front.
void QueueCompact(RMessageQueue& q);
// Takes the first unread entry matching `player` (0: any); false when there is none.
bool QueueTake(RMessageQueue& q, uint32_t player, RMessage& out);
int32_t QueueCount(const RMessageQueue& q, uint32_t player);
// Marks every matching entry read, then compacts.
void QueueClear(RMessageQueue& q, uint32_t player);

struct RListedSession {
    RGuid instance{};
    std::string name;
    Platform::RNetAddress address;
};

struct RListedPlayer {
    uint32_t id = 0;
    std::string name;
};

struct RMultiplayer {
    int32_t connectionKind = kConnectionNone;
    int32_t sessionStatus = kSessionNone;
    uint32_t localId = 0;
    std::string localName;
    bool sessionMode = false;  // new sessions let the host role move
    bool dataMode = true;      // shared data is sent guaranteed
    std::vector<RListedSession> sessions;
    std::vector<RListedPlayer> players;
    RMessageQueue queue;
    RMessage current;
    std::vector<RValue> sharedData;
    // The multiplayer object: the service of the open connection; none when unconnected.
    std::unique_ptr<CNetPlay> net;
    // The discovery port when mplay_init_tcpip names none (tests may change it).
    uint16_t defaultDiscoveryPort = kDefaultDiscoveryPort;
    // The service's waits, given to each new connection (tests shorten them).
    uint32_t findWaitMs = 1000, joinWaitMs = 5000;
    TNetHostFactory createHost;  // empty: ENet
    bool reportDropped = true;   // what was dropped is named on standard error at the end
    // The connection kinds this machine lacks, each said once on standard error.
    bool toldMissing[5] = {};
};

// What the functions need of the game beside the state: its identity.
struct RGameIdentity {
    int32_t gameId = 0;
    RGuid application{};
};

// mplay_init_ipx, _modem, _serial: these services do not exist here. Fails, and says so once
// on standard error.
bool InitMissingService(RMultiplayer& m, int32_t kind);
// mplay_init_tcpip: "host", "host:port", ":port" or "" (search the local networks).
bool InitTcpip(RMultiplayer& m, const RGameIdentity& game, const std::string& address);
// The host and the discovery port of an address text as mplay_init_tcpip reads it: the
// text after the first colon (at most 99 characters) read as a decimal number, 16 bits; the
// default port when there is none or it reads as 0.
void SplitAddress(const std::string& address, uint16_t defaultPort, std::string& host, uint16_t& port);
bool Connected(const RMultiplayer& m);
bool InSession(const RMultiplayer& m);
void EndConnection(RMultiplayer& m);

bool CreateSession(RMultiplayer& m, const std::string& sessionName, int32_t maxPlayers, const std::string& playerName);
int32_t FindSessions(RMultiplayer& m);
bool JoinSession(RMultiplayer& m, int32_t index, const std::string& playerName);
void EndSession(RMultiplayer& m);

// Refreshes the player list: the local player, then the others. Its count.
int32_t RefreshPlayers(RMultiplayer& m);
// The id of the first listed player with exactly this name (the list refreshed first);
// false when none has it.
bool PlayerIdByName(RMultiplayer& m, const std::string& name, uint32_t& id);

// Moves what arrived into the queue and the shared data.
void TakeIncoming(RMultiplayer& m);
bool SendMessage(RMultiplayer& m, uint32_t to, int32_t id, const RValue& value, bool guaranteed);
bool DataWrite(RMultiplayer& m, int64_t index, const RValue& value);
RValue DataRead(RMultiplayer& m, int64_t index);

// Every step: the service answers the network.
void ServiceMultiplayer(RMultiplayer& m);
// Sleeps about this long; while connected, the network is answered every millisecond
// meanwhile, so a host passes messages on without waiting for its next step.
void WaitServicing(RMultiplayer& m, int64_t microseconds);

}  // namespace Multiplayer
