/*
 * Implements the multiplayer layer for game code: the incoming message queue, the connection and
 * session state, the player list and the shared data table, all held in RMultiplayer. Only TCP/IP
 * connections are made, through a CNetPlay object owned by m.net. The calls must come in order:
 * connect, then create or find and join a session, then exchange messages or data, then end the
 * session and the connection. Incoming records reach the queue or the shared table only through
 * TakeIncoming. Read messages are flagged rather than removed, and QueueCompact squeezes out the
 * flagged ones.
 */
#include "library/Multiplayer_Main.h"

#include <algorithm>
#include <cstdio>

#include "platform/Platform_System.h"

namespace Multiplayer {

// ---- The queue ----

bool QueueAppend(RMessageQueue& q, RMessage message) {
    // A full queue is compacted first; a message is dropped and counted only when every slot still
    // holds an unread entry.
    if (q.count >= kQueueSize) QueueCompact(q);
    if (q.count >= kQueueSize) {
        ++q.dropped;
        return false;
    }
    // The storage vectors grow one slot at a time, up to kQueueSize, rather than being allocated
    // all at once.
    if (static_cast<int32_t>(q.entries.size()) <= q.count) {
        q.entries.resize(q.count + 1);
        q.read.resize(q.count + 1);
    }
    q.entries[q.count] = std::move(message);
    q.read[q.count] = 0;
    ++q.count;
    return true;
}

void QueueCompact(RMessageQueue& q) {
    int32_t n = 0;
    // Starts at firstUnread, because QueueTake keeps every entry before it read.
    for (int32_t i = q.firstUnread; i < q.count; ++i) {
        if (q.read[i]) continue;
        if (n != i) q.entries[n] = std::move(q.entries[i]);
        q.read[n] = 0;
        ++n;
    }
    for (int32_t i = n; i < q.count; ++i) q.entries[i] = RMessage{};  // no values kept alive
    q.count = n;
    q.firstUnread = 0;
}

namespace {
// Player 0 matches messages from any sender.
bool Matches(const RMessage& m, uint32_t player) { return player == 0 || m.player == player; }
}  // namespace

bool QueueTake(RMessageQueue& q, uint32_t player, RMessage& out) {
    for (int32_t i = q.firstUnread; i < q.count; ++i) {
        if (q.read[i] || !Matches(q.entries[i], player)) continue;
        out = q.entries[i];
        q.read[i] = 1;
        while (q.firstUnread < q.count && q.read[q.firstUnread]) ++q.firstUnread;
        return true;
    }
    return false;
}

int32_t QueueCount(const RMessageQueue& q, uint32_t player) {
    int32_t n = 0;
    for (int32_t i = q.firstUnread; i < q.count; ++i)
        if (!q.read[i] && Matches(q.entries[i], player)) ++n;
    return n;
}

void QueueClear(RMessageQueue& q, uint32_t player) {
    for (int32_t i = 0; i < q.count; ++i)
        if (Matches(q.entries[i], player)) q.read[i] = 1;
    QueueCompact(q);
}

// ---- Connections ----

bool Connected(const RMultiplayer& m) { return m.connectionKind >= kConnectionIpx; }
// Both tests rely on the order of the constants: kinds from kConnectionIpx upward count as
// connected, and statuses from kSessionHost upward count as in a session.
bool InSession(const RMultiplayer& m) { return m.sessionStatus >= kSessionHost; }

bool InitMissingService(RMultiplayer& m, int32_t kind) {
    if (Connected(m)) return false;
    // Warns on stderr at most once for each kind from 0 to 4; the result is false in every case.
    if (kind >= 0 && kind < 5 && !m.toldMissing[kind]) {
        m.toldMissing[kind] = true;
        const char* name = kind == kConnectionIpx ? "IPX" : kind == kConnectionModem ? "modem" : "serial cable";
        std::fprintf(stderr,
                     "multiplayer: this machine has no %s service (only TCP/IP connections exist here); the "
                     "connection fails\n",
                     name);
    }
    return false;
}

void SplitAddress(const std::string& address, uint16_t defaultPort, std::string& host, uint16_t& port) {
    const size_t colon = address.find(':');
    host = address.substr(0, colon);
    port = defaultPort;
    if (colon == std::string::npos) return;
    // Looks at no more than 99 characters after the first colon.
    const std::string text = address.substr(colon + 1, 99);
    // Read as a decimal number: leading blanks and a sign, then digits up to the first other
    // character; kept to 16 bits.
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    uint32_t v = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) v = v * 10 + static_cast<uint32_t>(text[i] - '0');
    // Unsigned arithmetic wraps and is then cut to 16 bits: "h:8080" gives 8080, "h:-1" gives
    // 65535, "h:70000" gives 4464, and "h:abc" gives 0, which keeps defaultPort.
    if (negative) v = 0u - v;
    const uint16_t p = static_cast<uint16_t>(v);
    if (p != 0) port = p;
}

bool InitTcpip(RMultiplayer& m, const RGameIdentity& game, const std::string& address) {
    if (Connected(m)) return false;
    if (!Platform::NetworkAvailable()) return false;
    RNetConfig c;
    c.gameId = game.gameId;
    c.application = game.application;
    SplitAddress(address, m.defaultDiscoveryPort, c.hostName, c.discoveryPort);
    c.findWaitMs = m.findWaitMs;
    c.joinWaitMs = m.joinWaitMs;
    // Settings are copied now, so changing these fields in m later does not affect this
    // connection.
    c.createHost = m.createHost;
    c.reportDropped = m.reportDropped;
    m.net = std::make_unique<CNetPlay>(std::move(c));
    m.connectionKind = kConnectionTcpip;
    return true;
}

void EndConnection(RMultiplayer& m) {
    if (!Connected(m)) return;
    // Closes the session before destroying the CNetPlay it uses.
    EndSession(m);
    m.net.reset();
    m.connectionKind = kConnectionNone;
}

// ---- Sessions ----

bool CreateSession(RMultiplayer& m, const std::string& sessionName, int32_t maxPlayers, const std::string& playerName) {
    if (!Connected(m) || InSession(m) || !m.net) return false;
    uint32_t id = 0;
    // The CNetPlay object supplies the local player's id; nothing changes when creation fails.
    if (!m.net->Create(sessionName, maxPlayers, m.sessionMode, playerName, id)) return false;
    m.localId = id;
    m.localName = playerName;
    m.sessionStatus = kSessionHost;
    return true;
}

int32_t FindSessions(RMultiplayer& m) {
    if (!Connected(m) || !m.net) return 0;
    m.sessions.clear();
    // Replaces the list only when connected; JoinSession indexes into the list from the latest
    // successful call.
    for (RFoundSession& f : m.net->Find()) m.sessions.push_back({f.instance, std::move(f.name), f.address});
    return static_cast<int32_t>(m.sessions.size());
}

bool JoinSession(RMultiplayer& m, int32_t index, const std::string& playerName) {
    if (!Connected(m) || InSession(m) || !m.net) return false;
    if (index < 0 || index >= static_cast<int32_t>(m.sessions.size())) return false;
    const RListedSession& s = m.sessions[index];
    uint32_t id = 0;
    if (!m.net->Join({s.instance, s.name, s.address}, playerName, id)) return false;
    m.localId = id;
    m.localName = playerName;
    m.sessionStatus = kSessionJoined;
    return true;
}

void EndSession(RMultiplayer& m) {
    if (!Connected(m) || !InSession(m)) return;
    if (m.net) m.net->Close();
    m.sessionStatus = kSessionNone;
}

// ---- Players ----

int32_t RefreshPlayers(RMultiplayer& m) {
    // Cleared first, so a call made outside a session leaves an empty list.
    m.players.clear();
    if (!Connected(m) || !InSession(m) || !m.net) return 0;
    m.net->Service();  // the latest list
    // The local player always comes first, followed by the remote players in the order CNetPlay
    // reports them.
    m.players.push_back({m.localId, m.localName});
    for (RNetPlayer& p : m.net->RemotePlayers()) m.players.push_back({p.id, std::move(p.name)});
    return static_cast<int32_t>(m.players.size());
}

bool PlayerIdByName(RMultiplayer& m, const std::string& name, uint32_t& id) {
    // Refreshes the list on every call; the first exact name match wins.
    RefreshPlayers(m);
    for (const RListedPlayer& p : m.players)
        if (p.name == name) {
            id = p.id;
            return true;
        }
    return false;
}

// ---- Messages and shared data ----

namespace {

// The table grows to hold `index` (new entries the real 0).
void GrowData(RMultiplayer& m, int64_t index) {
    if (static_cast<int64_t>(m.sharedData.size()) <= index) m.sharedData.resize(static_cast<size_t>(index) + 1);
}

}  // namespace

void TakeIncoming(RMultiplayer& m) {
    if (!m.net) return;
    m.net->Service();
    RIncoming in;
    while (m.net->Receive(in)) {
        if (in.record.isMessage) {
            // When the queue is full the message is lost and counted in dropped.
            QueueAppend(m.queue, {in.from, true, in.record.id, std::move(in.record.value)});
        } else if (in.record.id >= 0 && in.record.id <= kMaxDataIndex) {
            GrowData(m, in.record.id);
            m.sharedData[in.record.id] = std::move(in.record.value);
        }
    }
}

bool SendMessage(RMultiplayer& m, uint32_t to, int32_t id, const RValue& value, bool guaranteed) {
    if (!Connected(m) || !InSession(m) || !m.net) return false;
    return m.net->Send(to, true, id, value, guaranteed);
}

bool DataWrite(RMultiplayer& m, int64_t index, const RValue& value) {
    if (!Connected(m) || !InSession(m) || !m.net || index < 0 || index > kMaxDataIndex) return false;
    GrowData(m, index);
    if (!m.net->Send(0, false, static_cast<int32_t>(index), value, m.dataMode)) return false;
    // The local copy changes only after the send succeeds, so a failed write leaves the old value.
    m.sharedData[index] = value;
    return true;
}

RValue DataRead(RMultiplayer& m, int64_t index) {
    if (!Connected(m) || !InSession(m) || index < 0 || index > kMaxDataIndex) return RValue();
    GrowData(m, index);
    // Takes pending records first, so the value read is the latest one received; an out-of-range
    // index returns a default RValue without servicing.
    TakeIncoming(m);
    return m.sharedData[index];
}

void ServiceMultiplayer(RMultiplayer& m) {
    if (m.net) m.net->Service();
}

void WaitServicing(RMultiplayer& m, int64_t microseconds) {
    if (!m.net) {
        Platform::SleepMicroseconds(microseconds);
        return;
    }
    const int64_t end = Platform::MonotonicMicroseconds() + microseconds;
    for (int64_t now = Platform::MonotonicMicroseconds(); now < end; now = Platform::MonotonicMicroseconds()) {
        m.net->Service();
        // Sleeps at most 1000 µs between services: a 2500 µs wait sleeps about 1000, 1000 and then
        // 500; a wait of zero or less returns at once.
        Platform::SleepMicroseconds(std::min<int64_t>(end - now, 1000));
    }
}

}  // namespace Multiplayer
