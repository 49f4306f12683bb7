// The multiplayer service under the mplay_ functions:
// one TCP/IP connection of a game, through which it finds, creates and joins sessions,
// knows the session's players, and sends wire records to one player or all, guaranteed or
// not. Sessions are stars: every guest is connected to the host, which relays what guests
// send each other and keeps the player list; when the host leaves a session whose host
// role moves, the player with the lowest id becomes the host and the others connect to
// it. docs/multiplayer.md gives the protocol.
//
// Everything that arrives is untrusted: each datagram and packet is checked for size and
// kind before use, and one that fails is dropped and counted. The waits are bounded (finding
// and joining, by the settings below); everything else happens in Service, which never
// waits and is called every step.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "library/Multiplayer_Wire.h"
#include "platform/Platform_Network.h"

namespace Multiplayer {

struct RFoundSession {
    RGuid instance{};
    std::string name;
    Platform::RNetAddress address;  // of the host's packet connections
};

struct RNetPlayer {
    uint32_t id = 0;
    std::string name;
};

struct RIncoming {
    uint32_t from = 0;
    RWireRecord record;
};

struct RNetStats {
    uint64_t malformed = 0;      // datagrams, packets and records refused for their size or kind
    uint64_t inboxDropped = 0;   // records that arrived while the inbox was full
    uint64_t undeliverable = 0;  // records for a player who is not (or no longer) in the session
};

// The inbox: records received and not yet taken by the game. Beyond either bound a new
// record is dropped and counted.
constexpr size_t kMaxInboxRecords = 65536;
constexpr size_t kMaxInboxBytes = 32u << 20;

using TNetHostFactory = std::function<std::unique_ptr<Platform::INetHost>(const Platform::RNetHostSettings&)>;

struct RNetConfig {
    int32_t gameId = 0;
    RGuid application{};
    std::string hostName;  // mplay_init_tcpip's host: "" searches the local networks
    uint16_t discoveryPort = kDefaultDiscoveryPort;
    // The waits, in milliseconds.
    uint32_t findWaitMs = 1000;      // for answers to a session query (ends at the first answer
                                     // of a host named by address)
    uint32_t joinWaitMs = 5000;      // for a join to be accepted
    uint32_t pendingJoinMs = 5000;   // for a new connection to ask to join, at the host
    uint32_t migrationWaitMs = 5000; // for the players to reach a new host
    // The packet transport; ENet when empty (tests and the fuzz target give their own).
    TNetHostFactory createHost;
    // Whether the end of the connection names what was dropped on standard error.
    bool reportDropped = true;
};

class CNetPlay {
public:
    explicit CNetPlay(RNetConfig config);
    // Leaves the session and waits up to half a second for the goodbyes to leave.
    ~CNetPlay();
    CNetPlay(const CNetPlay&) = delete;
    CNetPlay& operator=(const CNetPlay&) = delete;

    const RNetConfig& Config() const { return config_; }

    // A new session with the local player as its host; false when the discovery port or a
    // packet port cannot be had.
    bool Create(const std::string& sessionName, int32_t maxPlayers, bool migrate, const std::string& playerName,
                uint32_t& localId);
    // The sessions of this game that answer a query (sent to the host named at connection,
    // or broadcast on the local networks and to this machine), each once.
    std::vector<RFoundSession> Find();
    // Joins a found session as a new player, waiting up to joinWaitMs for the host's answer.
    bool Join(const RFoundSession& session, const std::string& playerName, uint32_t& localId);
    // Leaves the session (a host ends it, or hands it on when its host role moves).
    void Close();

    bool InSession() const { return session_ != nullptr; }
    // The session went away (its host left and the host role did not move, or the players
    // could not reach the new host); the player is alone until the game ends the session.
    bool Lost() const { return session_ && session_->lost; }
    bool IsHost() const { return session_ && session_->role == ERole::kHost; }
    uint32_t HostId() const { return session_ ? session_->hostId : 0; }
    RGuid SessionInstance() const { return session_ ? session_->instance : RGuid{}; }
    // The other players of the session, by id.
    std::vector<RNetPlayer> RemotePlayers() const;

    // Sends a wire record to a player (0: every other player); false when the session
    // cannot take it now (no session, lost, moving its host) or the player is unknown.
    bool Send(uint32_t to, bool isMessage, int32_t id, const RValue& value, bool guaranteed);
    // The oldest record received and not yet taken.
    bool Receive(RIncoming& out);
    size_t InboxSize() const { return inbox_.size(); }

    // Answers the network: connections, packets, session queries and time-outs. Never waits.
    void Service();
    // Handles one transport event of the session's host as Service does (the fuzz target
    // feeds events through here).
    void HandleEvent(Platform::RNetEvent& event);

    const RNetStats& Stats() const { return stats_; }

private:
    enum class ERole { kHost, kGuest };
    enum class EGuestPhase { kJoining, kJoined, kReconnecting };

    struct RPeer {
        uint32_t handle = 0;
        Platform::RNetAddress address;
        uint32_t playerId = 0;  // 0 while it has not joined
        bool refused = false;   // told to go; anything more from it is ignored
        std::vector<uint8_t> early;  // a join a guest received before the host role came to it
        int64_t deadline = 0;   // to join by, in microseconds of the monotonic clock
    };

    struct RSession {
        ERole role = ERole::kHost;
        RGuid instance{};
        std::string name;
        uint16_t maxPlayers = kMaxPlayers;
        bool migrate = false;
        uint32_t localId = 0;
        std::string localName;
        uint32_t hostId = 0;
        uint32_t nextId = 0;
        std::vector<RPlayerEntry> players;  // every player, the local one included
        std::unique_ptr<Platform::INetHost> net;
        std::unique_ptr<Platform::CDatagramSocket> discovery;  // the host's, for queries
        std::vector<RPeer> peers;  // a host's guests (and connections not yet joined)
        // A guest's connection to the host.
        EGuestPhase phase = EGuestPhase::kJoining;
        uint32_t hostPeer = 0;
        Platform::RNetAddress hostAddress;
        bool welcomed = false, listed = false;
        int64_t deadline = 0;  // to be accepted by (joining, or reaching a new host)
        // A new host's players still to come back after the host role moved to it.
        std::vector<uint32_t> awaiting;
        int64_t awaitingDeadline = 0;
        bool lost = false;
    };

    // A transport being closed: serviced until its goodbyes are acknowledged.
    struct RClosing {
        std::unique_ptr<Platform::INetHost> net;
        int64_t deadline = 0;
    };

    std::unique_ptr<Platform::INetHost> NewHost();
    bool OpenDiscovery(RSession& s);
    void HostEvent(RSession& s, Platform::RNetEvent& e);
    void GuestEvent(RSession& s, Platform::RNetEvent& e);
    void HostPacket(RSession& s, RPeer& peer, const Platform::RNetEvent& e);
    void HostJoin(RSession& s, RPeer& peer, const RJoinPacket& join);
    void HostData(RSession& s, RPeer& peer, const Platform::RNetEvent& e);
    void HostTimers(RSession& s, int64_t now);
    void AnswerQueries(RSession& s);
    void BroadcastPlayers(RSession& s);
    void Refuse(RSession& s, RPeer& peer, uint8_t reason);
    void Misbehaved(RSession& s, RPeer& peer);
    RPeer* PeerByHandle(RSession& s, uint32_t handle);
    RPeer* PeerByPlayer(RSession& s, uint32_t id);
    void HostLost(RSession& s, uint32_t bye);
    void BecomeHost(RSession& s);
    void Deliver(uint32_t from, RWireRecord&& record);
    void ServiceClosing();
    void Retire(std::unique_ptr<Platform::INetHost> net, uint32_t waitMs);

    RNetConfig config_;
    std::unique_ptr<RSession> session_;
    std::vector<RClosing> closing_;
    std::deque<RIncoming> inbox_;
    size_t inboxBytes_ = 0;
    RNetStats stats_;
};

}  // namespace Multiplayer
