/*
 * Carries one multiplayer session over a host made by the configured factory
 * (Platform::CreateNetHost when none is given), plus a UDP socket for discovery. A host keeps the
 * peers and the player list, hands out ids, forwards data packets between guests and delivers what
 * is meant for itself into the inbox. A guest connects, sends a join, and counts as joined once a
 * welcome and then a player list arrive. Service must run every step: it drains retired hosts,
 * handles events, runs the peer timers and answers queries. When the host of a migrating session
 * leaves, the lowest remaining id becomes host and the others reconnect to it.
 */
#include "library/Multiplayer_Net.h"

#include <algorithm>
#include <cstdio>
#include <random>

#include "platform/Platform_System.h"

namespace Multiplayer {

namespace {

using Platform::ENetEventKind;
using Platform::RNetAddress;
using Platform::RNetEvent;

constexpr uint32_t kLoopback = 0x7F000001;
// Events handled in one Service at most, so a flood cannot hold a step for long.
constexpr int kMaxEventsPerService = 20000;
// Discovery datagrams read in one Service at most, capped for the same reason as the events.
constexpr int kMaxQueriesPerService = 64;

int64_t Now() { return Platform::MonotonicMicroseconds(); }
// A deadline in microseconds; for example After(500) is Now() plus 500000.
int64_t After(uint32_t ms) { return Now() + int64_t(ms) * 1000; }

// Each draw of random_device gives four bytes, lowest byte first, so g.size() / 4 draws fill the
// id.
RGuid RandomGuid() {
    std::random_device device;
    RGuid g;
    for (size_t i = 0; i < g.size(); i += 4) {
        const uint32_t v = device();
        for (size_t j = 0; j < 4; ++j) g[i + j] = static_cast<uint8_t>(v >> (8 * j));
    }
    return g;
}

// The nonce pairs a Find's query with its replies, so answers to earlier or other searches are
// skipped.
uint32_t RandomNonce() { return std::random_device()(); }

// Names longer than kMaxNameLength bytes are cut to that length; shorter ones are kept whole.
std::string Cut(const std::string& s) { return s.substr(0, std::min(s.size(), kMaxNameLength)); }

}  // namespace

CNetPlay::CNetPlay(RNetConfig config) : config_(std::move(config)) {
    // An empty factory means the platform's own host.
    if (!config_.createHost) config_.createHost = Platform::CreateNetHost;
}

// Close sends the goodbyes and retires the host; the loop then services the retired hosts for up
// to 500 ms, sleeping 2 ms between rounds, and abandons whatever is left after that.
CNetPlay::~CNetPlay() {
    Close();
    // The goodbyes of the last session leave before the process may end.
    const int64_t end = After(500);
    while (!closing_.empty() && Now() < end) {
        ServiceClosing();
        if (!closing_.empty()) Platform::SleepMicroseconds(2000);
    }
    closing_.clear();
    if (config_.reportDropped && (stats_.malformed || stats_.inboxDropped))
        std::fprintf(stderr, "multiplayer: %llu malformed records and packets were dropped, %llu records found the inbox full\n",
                     static_cast<unsigned long long>(stats_.malformed),
                     static_cast<unsigned long long>(stats_.inboxDropped));
}

// Port 0 lets the system pick the port; Port() later tells which, and that port goes into the
// player entries and the discovery replies.
std::unique_ptr<Platform::INetHost> CNetPlay::NewHost() {
    Platform::RNetHostSettings s;
    s.port = 0;
    s.maxConnections = kMaxPlayers + 8;  // a few more for connections that are refused
    s.channels = kChannelCount;
    s.maxPacketSize = kMaxPacketSize;
    return config_.createHost(s);
}

// When the discovery port cannot be opened, Create fails; BecomeHost goes on without the socket.
bool CNetPlay::OpenDiscovery(RSession& s) {
    auto socket = std::make_unique<Platform::CDatagramSocket>(config_.discoveryPort, true);
    if (!socket->Valid()) {
        std::fprintf(stderr, "multiplayer: cannot listen for session queries on UDP port %u\n", config_.discoveryPort);
        return false;
    }
    s.discovery = std::move(socket);
    return true;
}

// ---- Sessions ----

bool CNetPlay::Create(const std::string& sessionName, int32_t maxPlayers, bool migrate, const std::string& playerName,
                      uint32_t& localId) {
    // One session at a time: a second Create or a Join fails until Close.
    if (session_) return false;
    auto s = std::make_unique<RSession>();
    s->net = NewHost();
    // On failure the partly built session goes away with s, and session_ stays empty.
    if (!s->net || !OpenDiscovery(*s)) return false;
    s->role = ERole::kHost;
    s->instance = RandomGuid();
    s->name = Cut(sessionName);
    // Zero or a negative count means kMaxPlayers, and a larger one is capped: a request of 5 stays
    // 5 while kMaxPlayers is at least 5.
    s->maxPlayers = static_cast<uint16_t>(maxPlayers >= 1 ? std::min(maxPlayers, kMaxPlayers) : kMaxPlayers);
    s->migrate = migrate;
    // The creating host is always player 1; guests are numbered from 2 on.
    s->localId = s->hostId = 1;
    s->nextId = 2;
    s->localName = Cut(playerName);
    // The host's own entry has no address of its own (ip 0) and the port of its host.
    s->players.push_back({s->localId, 0, s->net->Port(), s->localName});
    localId = s->localId;
    session_ = std::move(s);
    return true;
}

std::vector<RFoundSession> CNetPlay::Find() {
    std::vector<RFoundSession> found;
    std::vector<RNetAddress> targets;
    // A named host is queried alone; otherwise every broadcast address and the loopback address
    // are.
    const bool named = !config_.hostName.empty();
    if (named) {
        uint32_t ip = 0;
        if (!Platform::ResolveHostName(config_.hostName, ip)) return found;
        targets.push_back({ip, config_.discoveryPort});
    } else {
        for (uint32_t b : Platform::BroadcastAddresses()) targets.push_back({b, config_.discoveryPort});
        targets.push_back({kLoopback, config_.discoveryPort});
    }
    // A fresh socket on a system-chosen port sends the query, and the replies come back to it.
    Platform::CDatagramSocket socket(0, false);
    if (!socket.Valid()) return found;
    RDiscoveryQuery q;
    q.gameId = config_.gameId;
    q.application = config_.application;
    q.nonce = RandomNonce();
    const std::vector<uint8_t> query = WriteDiscoveryQuery(q);
    bool sent = false;
    // The send comes first in the expression, so every target is tried even after one succeeded;
    // the search fails only when no target took the query.
    for (const RNetAddress& t : targets) sent = socket.SendTo(t, query.data(), query.size()) || sent;
    if (!sent) return found;
    const int64_t end = After(config_.findWaitMs);
    std::vector<uint8_t> datagram;
    for (int64_t now = Now(); now < end; now = Now()) {
        // The remaining time is rounded up to whole milliseconds, so 1500 µs waits 2 ms rather
        // than 1 and the loop does not spin just before the end.
        if (!socket.WaitReadable(static_cast<uint32_t>((end - now + 999) / 1000))) continue;
        RNetAddress from;
        // Drains every waiting datagram, each read at most as long as a reply with the longest
        // name.
        while (socket.Receive(datagram, kDiscoveryReplyHeader + kMaxNameLength, from)) {
            RDiscoveryReply r;
            if (!ReadDiscoveryReply(datagram.data(), datagram.size(), r)) {
                ++stats_.malformed;
                continue;
            }
            // Answers for other games or other queries are not ours.
            if (r.nonce != q.nonce || r.gameId != config_.gameId || r.application != config_.application) continue;
            // One session can answer through several broadcast addresses and the loopback address;
            // the first reply per instance id is kept.
            const bool known = std::any_of(found.begin(), found.end(),
                                           [&](const RFoundSession& f) { return f.instance == r.session; });
            // The session is reached at the replier's IP but at the game port named in the reply,
            // not the discovery port.
            if (!known) found.push_back({r.session, r.name, {from.ip, r.port}});
        }
        if (named && !found.empty()) break;  // one host at one address answers once
    }
    return found;
}

bool CNetPlay::Join(const RFoundSession& found, const std::string& playerName, uint32_t& localId) {
    if (session_) return false;
    auto s = std::make_unique<RSession>();
    s->net = NewHost();
    if (!s->net) return false;
    s->role = ERole::kGuest;
    s->phase = EGuestPhase::kJoining;
    s->instance = found.instance;
    s->name = found.name;
    s->localName = Cut(playerName);
    s->hostAddress = found.address;
    // kConnectMagic travels as the connection data; a host that sees other data treats the peer as
    // misbehaving.
    s->hostPeer = s->net->Connect(found.address, kConnectMagic);
    if (!s->hostPeer) return false;
    s->deadline = After(config_.joinWaitMs);
    // The session is stored before the wait because HandleEvent works through session_.
    session_ = std::move(s);
    RSession& ses = *session_;
    // The only wait of a join: until the host welcomes and lists, refuses, or time runs out.
    while (!ses.lost && ses.phase == EGuestPhase::kJoining) {
        const int64_t now = Now();
        if (now >= ses.deadline) break;
        RNetEvent e;
        // Polls in slices of at most 50 ms, the remaining time rounded up as in Find.
        if (ses.net->Poll(e, static_cast<uint32_t>(std::min<int64_t>((ses.deadline - now + 999) / 1000, 50))))
            HandleEvent(e);
    }
    // A refusal, a lost connection or a timeout all end the join: the host connection is dropped
    // and the session discarded.
    if (ses.lost || ses.phase != EGuestPhase::kJoined) {
        ses.net->Drop(ses.hostPeer);
        session_.reset();
        inbox_.clear();  // nothing of a session never joined stays
        inboxBytes_ = 0;
        return false;
    }
    localId = ses.localId;
    return true;
}

void CNetPlay::Close() {
    if (!session_) return;
    RSession& s = *session_;
    // A migrating host says it is leaving, so the guests choose a new host; otherwise it closes
    // the session. A guest's own peers are only early arrivals and are refused.
    const uint32_t bye = s.role == ERole::kGuest ? kByeRefused : s.migrate ? kByeHostLeaving : kByeSessionClosed;
    // Peers that never joined or were already refused are always told kByeRefused.
    for (const RPeer& p : s.peers) s.net->Disconnect(p.handle, p.playerId && !p.refused ? bye : kByeRefused);
    // The guest's host learns with kByeLeaving that this player leaves.
    if (s.role == ERole::kGuest && s.hostPeer) s.net->Disconnect(s.hostPeer, kByeLeaving);
    s.net->Flush();
    // The host lives on for up to 2 s so the goodbyes can leave; ServiceClosing polls it
    // meanwhile.
    Retire(std::move(s.net), 2000);
    session_.reset();
    // What the session sent and the game did not take goes with it.
    inbox_.clear();
    inboxBytes_ = 0;
}

void CNetPlay::Retire(std::unique_ptr<Platform::INetHost> net, uint32_t waitMs) {
    // A host without open connections is not kept and is destroyed when `net` goes out of scope.
    if (net && net->Connections() > 0) closing_.push_back({std::move(net), After(waitMs)});
}

void CNetPlay::ServiceClosing() {
    const int64_t now = Now();
    for (RClosing& c : closing_) {
        RNetEvent e;
        // Up to 1000 events per retired host per call are polled only to keep the connection work
        // going; they are discarded.
        for (int i = 0; i < 1000 && c.net->Poll(e, 0); ++i) {
        }
    }
    // A retired host goes once its connections are all closed or its deadline passed.
    std::erase_if(closing_, [&](const RClosing& c) { return c.net->Connections() == 0 || now >= c.deadline; });
}

std::vector<RNetPlayer> CNetPlay::RemotePlayers() const {
    std::vector<RNetPlayer> out;
    // Empty when there is no session or it is lost; the local player is never listed, and the rest
    // come sorted by id.
    if (!session_ || session_->lost) return out;
    for (const RPlayerEntry& p : session_->players)
        if (p.id != session_->localId) out.push_back({p.id, p.name});
    std::sort(out.begin(), out.end(), [](const RNetPlayer& a, const RNetPlayer& b) { return a.id < b.id; });
    return out;
}

// ---- Sending and receiving ----

bool CNetPlay::Send(uint32_t to, bool isMessage, int32_t id, const RValue& value, bool guaranteed) {
    if (!session_ || session_->lost) return false;
    RSession& s = *session_;
    std::vector<uint8_t> record;
    AppendWireRecord(record, isMessage, id, value);
    // A record to oneself goes through encoding and decoding, so it reaches the inbox in the same
    // form as one from the network; it fails when it does not decode.
    if (to == s.localId) {  // to oneself: straight into the inbox
        RWireRecord r;
        if (ReadWireRecord(record.data(), record.size(), r) != EWireError::kNone) return false;
        Deliver(s.localId, std::move(r));
        return true;
    }
    // The packet carries sender and addressee so the host can forward it.
    const std::vector<uint8_t> packet = WriteData(s.localId, to, record);
    const uint8_t channel = guaranteed ? kChannelGuaranteed : kChannelPlain;
    bool sent = false;
    if (s.role == ERole::kHost) {
        // To everyone, the send counts as done and the results per peer are not checked; to one
        // player, it fails when no joined peer has that id.
        if (to == 0) {
            sent = true;  // to everyone, also when nobody else is there
            for (const RPeer& p : s.peers)
                if (p.playerId && !p.refused) s.net->Send(p.handle, channel, packet.data(), packet.size(), guaranteed);
        } else if (RPeer* p = PeerByPlayer(s, to)) {
            sent = s.net->Send(p->handle, channel, packet.data(), packet.size(), guaranteed);
        }
    } else {
        // A guest sends everything to the host, which forwards it, and only once joined and only
        // to 0 or a listed player.
        if (s.phase != EGuestPhase::kJoined) return false;
        const bool known = to == 0 || std::any_of(s.players.begin(), s.players.end(),
                                                  [&](const RPlayerEntry& p) { return p.id == to; });
        if (known) sent = s.net->Send(s.hostPeer, channel, packet.data(), packet.size(), guaranteed);
    }
    // Flushed now, not at the next Service.
    if (sent) s.net->Flush();
    return sent;
}

bool CNetPlay::Receive(RIncoming& out) {
    if (inbox_.empty()) return false;
    out = std::move(inbox_.front());
    inbox_.pop_front();
    // The same cost as Deliver counted, subtracted no further than zero.
    inboxBytes_ -= std::min(inboxBytes_, out.record.value.str.size() + sizeof(RIncoming));
    return true;
}

void CNetPlay::Deliver(uint32_t from, RWireRecord&& record) {
    // A record costs its string bytes plus the size of RIncoming; a full inbox, by count or by
    // bytes, drops the record and counts it.
    const size_t bytes = record.value.str.size() + sizeof(RIncoming);
    if (inbox_.size() >= kMaxInboxRecords || inboxBytes_ + bytes > kMaxInboxBytes) {
        ++stats_.inboxDropped;
        return;
    }
    inboxBytes_ += bytes;
    inbox_.push_back({from, std::move(record)});
}

// ---- Service ----

void CNetPlay::Service() {
    // Retired hosts are serviced even when there is no session.
    ServiceClosing();
    if (!session_) return;
    RSession& s = *session_;
    if (!s.net) return;
    RNetEvent e;
    // At most kMaxEventsPerService events per call; the rest wait for the next.
    for (int i = 0; i < kMaxEventsPerService && session_ && s.net->Poll(e, 0); ++i) HandleEvent(e);
    if (!session_) return;
    const int64_t now = Now();
    // Runs for guests too: peers that reached a guest early are refused when silent and dropped
    // when refused, as on a host.
    HostTimers(s, now);
    if (s.role == ERole::kHost) {
        AnswerQueries(s);
    } else if (s.phase == EGuestPhase::kReconnecting && now >= s.deadline) {
        // The new host could not be reached: the session is gone for this player.
        s.net->Drop(s.hostPeer);
        s.hostPeer = 0;
        s.lost = true;
    }
    s.net->Flush();
}

void CNetPlay::HandleEvent(RNetEvent& e) {
    if (!session_) return;
    // BecomeHost changes the role, so from then on events go to the host's side.
    if (session_->role == ERole::kHost) HostEvent(*session_, e);
    else GuestEvent(*session_, e);
}

CNetPlay::RPeer* CNetPlay::PeerByHandle(RSession& s, uint32_t handle) {
    for (RPeer& p : s.peers)
        if (p.handle == handle) return &p;
    return nullptr;
}

CNetPlay::RPeer* CNetPlay::PeerByPlayer(RSession& s, uint32_t id) {
    // 0 addresses every player, so it never names one peer; refused peers are skipped.
    if (id == 0) return nullptr;
    for (RPeer& p : s.peers)
        if (p.playerId == id && !p.refused) return &p;
    return nullptr;
}

// ---- The host's side ----

void CNetPlay::HostEvent(RSession& s, RNetEvent& e) {
    switch (e.kind) {
        case ENetEventKind::kConnected: {
            // A second connection event for a known handle is ignored.
            if (PeerByHandle(s, e.peer)) return;
            RPeer p;
            p.handle = e.peer;
            p.address = e.address;
            // The peer must ask to join before pendingJoinMs passes, or HostTimers refuses it.
            p.deadline = After(config_.pendingJoinMs);
            s.peers.push_back(p);
            // A wrong connection code keeps the peer only as refused, to be dropped after 2 s.
            if (e.data != kConnectMagic) Misbehaved(s, s.peers.back());
            return;
        }
        case ENetEventKind::kDisconnected: {
            RPeer* p = PeerByHandle(s, e.peer);
            if (!p) return;
            // A refused peer's entry is already gone (Misbehaved) or never existed (Refuse comes
            // before an id is given), so the list changes only for a joined peer.
            const uint32_t id = p->refused ? 0 : p->playerId;
            std::erase_if(s.peers, [&](const RPeer& q) { return q.handle == e.peer; });
            if (id) {
                std::erase_if(s.players, [&](const RPlayerEntry& q) { return q.id == id; });
                BroadcastPlayers(s);
            }
            return;
        }
        case ENetEventKind::kReceived: {
            RPeer* p = PeerByHandle(s, e.peer);
            // Packets from refused peers are ignored.
            if (p && !p->refused) HostPacket(s, *p, e);
            return;
        }
        case ENetEventKind::kNone: return;
    }
}

void CNetPlay::HostPacket(RSession& s, RPeer& peer, const RNetEvent& e) {
    const std::vector<uint8_t>& b = e.packet;
    if (!peer.playerId) {
        // A new connection says one thing first: that it joins. A guest keeps what comes
        // early, in case the host role moves to it: the others may reach it first.
        RJoinPacket join;
        // The join must come on the control channel, read correctly, and come once: a second join
        // while one is kept early is misbehaviour.
        if (e.channel != kChannelControl || !ReadJoin(b.data(), b.size(), join) || !peer.early.empty())
            return Misbehaved(s, peer);
        if (s.role == ERole::kGuest) {
            peer.early = b;
            return;
        }
        return HostJoin(s, peer, join);
    }
    // A joined peer speaks only on the two data channels.
    if (e.channel == kChannelGuaranteed || e.channel == kChannelPlain) return HostData(s, peer, e);
    Misbehaved(s, peer);  // a joined player has nothing more to say on the control channel
}

void CNetPlay::HostJoin(RSession& s, RPeer& peer, const RJoinPacket& join) {
    // The checks run in order: game, then session, then a rejoin or a new seat.
    if (join.gameId != config_.gameId || join.application != config_.application) return Refuse(s, peer, kRefuseWrongGame);
    if (join.session != s.instance) return Refuse(s, peer, kRefuseWrongSession);
    uint32_t id = 0;
    if (join.rejoinId != 0) {
        // Back after the host role moved here: only a player this session still waits for.
        auto it = std::find(s.awaiting.begin(), s.awaiting.end(), join.rejoinId);
        // A rejoin id must be awaited; taking it out of the list means the same id cannot come
        // back twice.
        if (it == s.awaiting.end()) return Refuse(s, peer, kRefuseUnknownPlayer);
        s.awaiting.erase(it);
        id = join.rejoinId;
        // The player keeps its id, but its address becomes the one of the new connection and its
        // name is taken again.
        for (RPlayerEntry& p : s.players)
            if (p.id == id) p.ip = peer.address.ip, p.port = peer.address.port, p.name = Cut(join.name);
    } else {
        // Awaited players hold their seats: with a limit of 4, two listed and one awaited admits a
        // new player, two awaited refuses it as full.
        if (s.players.size() + s.awaiting.size() >= s.maxPlayers || s.players.size() >= size_t(kMaxPlayers))
            return Refuse(s, peer, kRefuseFull);
        if (s.nextId == 0) s.nextId = 1;  // after four thousand million players
        id = s.nextId++;
        s.players.push_back({id, peer.address.ip, peer.address.port, Cut(join.name)});
    }
    peer.playerId = id;
    // The welcome goes first, then the list, which the guest accepts only after the welcome.
    const std::vector<uint8_t> welcome = WriteWelcome(id);
    s.net->Send(peer.handle, kChannelControl, welcome.data(), welcome.size(), true);
    BroadcastPlayers(s);
}

void CNetPlay::HostData(RSession& s, RPeer& peer, const RNetEvent& e) {
    RDataPacket d;
    // The sender named in the packet must be the peer's own id, so a guest cannot speak for
    // another player.
    if (!ReadData(e.packet.data(), e.packet.size(), d) || d.from != peer.playerId) {
        ++stats_.malformed;  // dropped; the connection stays (one bad record is not a reason to end it)
        return;
    }
    const bool guaranteed = e.channel == kChannelGuaranteed;
    auto forward = [&](const RPeer& to) {
        s.net->Send(to.handle, e.channel, e.packet.data(), e.packet.size(), guaranteed);
    };
    // A packet to everyone is forwarded unchanged, on its channel and with its guarantee, to every
    // other joined peer, and kept by the host as well.
    if (d.to == 0) {
        for (const RPeer& p : s.peers)
            if (p.playerId && !p.refused && p.handle != peer.handle) forward(p);
        Deliver(d.from, std::move(d.record));
    } else if (d.to == s.localId) {
        Deliver(d.from, std::move(d.record));
    } else if (RPeer* to = PeerByPlayer(s, d.to)) {
        forward(*to);
    } else {
        ++stats_.undeliverable;
    }
}

// The refusal goes guaranteed on the control channel before the disconnect; the peer stays, marked
// refused, until HostTimers drops it.
void CNetPlay::Refuse(RSession& s, RPeer& peer, uint8_t reason) {
    const std::vector<uint8_t> refuse = WriteRefuse(reason);
    s.net->Send(peer.handle, kChannelControl, refuse.data(), refuse.size(), true);
    s.net->Disconnect(peer.handle, kByeRefused);
    peer.refused = true;
    peer.deadline = After(2000);  // then dropped, said goodbye or not
}

// Counted as malformed; a joined player's entry is removed at once and the others get the smaller
// list.
void CNetPlay::Misbehaved(RSession& s, RPeer& peer) {
    ++stats_.malformed;
    const uint32_t id = peer.playerId;
    s.net->Disconnect(peer.handle, kByeMisbehaved);
    peer.refused = true;
    peer.deadline = After(2000);
    if (id) {
        std::erase_if(s.players, [&](const RPlayerEntry& q) { return q.id == id; });
        BroadcastPlayers(s);
    }
}

void CNetPlay::BroadcastPlayers(RSession& s) {
    RPlayersPacket list;
    list.session = s.instance;
    list.hostId = s.hostId;
    list.nextId = s.nextId;
    list.migrate = s.migrate;
    list.maxPlayers = s.maxPlayers;
    list.sessionName = s.name;
    // The host first, then the others by id.
    for (const RPlayerEntry& p : s.players)
        if (p.id == s.localId) list.players.push_back(p);
    for (const RPlayerEntry& p : s.players)
        if (p.id != s.localId) list.players.push_back(p);
    std::sort(list.players.begin() + 1, list.players.end(),
              [](const RPlayerEntry& a, const RPlayerEntry& b) { return a.id < b.id; });
    // The host's entry carries no IP, only its port; a guest reaches the host at the address it
    // already used.
    list.players[0].ip = 0;
    list.players[0].port = s.net->Port();
    std::vector<uint8_t> packet;
    // When the list cannot be written, nothing is sent.
    if (!WritePlayers(list, packet)) return;
    for (const RPeer& p : s.peers)
        if (p.playerId && !p.refused) s.net->Send(p.handle, kChannelControl, packet.data(), packet.size(), true);
}

void CNetPlay::HostTimers(RSession& s, int64_t now) {
    for (RPeer& p : s.peers) {
        // Handles are zeroed here and the peers erased after the loop, since erasing inside the
        // loop would break the iteration.
        if (p.refused && now >= p.deadline) {
            s.net->Drop(p.handle);
            p.handle = 0;
        } else if (!p.playerId && !p.refused && now >= p.deadline) {
            Refuse(s, p, kRefuseBadRequest);  // connected and never asked to join
        }
    }
    std::erase_if(s.peers, [](const RPeer& p) { return p.handle == 0; });
    // When the wait for migrating players ends, those still awaited are removed and the list is
    // sent again.
    if (!s.awaiting.empty() && now >= s.awaitingDeadline) {
        // Players who did not come back to the new host have left.
        for (uint32_t id : s.awaiting) std::erase_if(s.players, [&](const RPlayerEntry& q) { return q.id == id; });
        s.awaiting.clear();
        BroadcastPlayers(s);
    }
}

void CNetPlay::AnswerQueries(RSession& s) {
    if (!s.discovery) return;
    std::vector<uint8_t> datagram;
    Platform::RNetAddress from;
    // At most kMaxQueriesPerService datagrams per call, each read at most as long as a query.
    for (int i = 0; i < kMaxQueriesPerService && s.discovery->Receive(datagram, kDiscoveryQuerySize, from); ++i) {
        RDiscoveryQuery q;
        if (!ReadDiscoveryQuery(datagram.data(), datagram.size(), q)) {
            ++stats_.malformed;
            continue;
        }
        // Another game's query, or a full session: no answer (a full session is not offered).
        if (q.gameId != config_.gameId || q.application != config_.application) continue;
        if (s.players.size() + s.awaiting.size() >= s.maxPlayers) continue;
        RDiscoveryReply r;
        r.gameId = config_.gameId;
        r.application = config_.application;
        r.nonce = q.nonce;
        r.session = s.instance;
        // The reply names the game port; Find pairs it with the IP the reply came from.
        r.port = s.net->Port();
        r.players = static_cast<uint16_t>(s.players.size());
        r.maxPlayers = s.maxPlayers;
        r.migrate = s.migrate;
        r.name = s.name;
        const std::vector<uint8_t> reply = WriteDiscoveryReply(r);
        s.discovery->SendTo(from, reply.data(), reply.size());
    }
}

// ---- The guest's side ----

void CNetPlay::GuestEvent(RSession& s, RNetEvent& e) {
    // Events of other peers, or any while there is no host connection, go to the host's side: such
    // peers wait as pending, their join kept early for BecomeHost.
    if (e.peer != s.hostPeer || s.hostPeer == 0) {
        // Other players reaching this one after the host left, maybe before it knows: they
        // wait, and are sent away when the host role does not come here in time.
        HostEvent(s, e);
        return;
    }
    switch (e.kind) {
        case ENetEventKind::kConnected: {
            RJoinPacket join;
            join.gameId = config_.gameId;
            join.application = config_.application;
            join.session = s.instance;
            // While reconnecting, the join asks to come back under the same id, which the new host
            // must be awaiting.
            join.rejoinId = s.phase == EGuestPhase::kReconnecting ? s.localId : 0;
            join.name = s.localName;
            const std::vector<uint8_t> packet = WriteJoin(join);
            s.net->Send(s.hostPeer, kChannelControl, packet.data(), packet.size(), true);
            s.net->Flush();
            return;
        }
        case ENetEventKind::kDisconnected:
            s.hostPeer = 0;
            // The goodbye code of the disconnect decides in HostLost whether the host role moves.
            HostLost(s, e.data);
            return;
        case ENetEventKind::kReceived: break;
        case ENetEventKind::kNone: return;
    }
    const std::vector<uint8_t>& b = e.packet;
    if (e.channel == kChannelGuaranteed || e.channel == kChannelPlain) {
        RDataPacket d;
        if (!ReadData(b.data(), b.size(), d)) {
            ++stats_.malformed;
            return;
        }
        // Data before the welcome, or addressed to another player, is counted as undeliverable.
        if (!s.welcomed || (d.to != 0 && d.to != s.localId)) {
            ++stats_.undeliverable;
            return;
        }
        Deliver(d.from, std::move(d.record));
        return;
    }
    if (e.channel != kChannelControl || b.empty()) {
        ++stats_.malformed;
        return;
    }
    uint32_t id = 0;
    uint8_t reason = 0;
    RPlayersPacket list;
    if (ReadWelcome(b.data(), b.size(), id)) {
        // A second welcome, or one giving another id while reconnecting, is malformed.
        if (s.welcomed || (s.phase == EGuestPhase::kReconnecting && id != s.localId)) {
            ++stats_.malformed;
            return;
        }
        s.welcomed = true;
        s.localId = id;
    } else if (ReadRefuse(b.data(), b.size(), reason)) {
        s.net->Drop(s.hostPeer);
        s.hostPeer = 0;
        // A refusal ends the session; a waiting Join sees the loss and fails.
        s.lost = true;
        return;
    } else if (ReadPlayers(b.data(), b.size(), list)) {
        const bool listsMe = std::any_of(list.players.begin(), list.players.end(),
                                         [&](const RPlayerEntry& p) { return p.id == s.localId; });
        // A list counts only after the welcome, for this session, and when it names this player.
        if (!s.welcomed || list.session != s.instance || !listsMe) {
            ++stats_.malformed;
            return;
        }
        s.players = std::move(list.players);
        s.hostId = list.hostId;
        s.nextId = list.nextId;
        s.migrate = list.migrate;
        s.maxPlayers = list.maxPlayers;
        s.name = list.sessionName;
        s.listed = true;
    } else {
        ++stats_.malformed;
        return;
    }
    // Joined, both on a first join and after a reconnection, once the welcome and then the list
    // arrived.
    if (s.welcomed && s.listed && s.phase != EGuestPhase::kJoined) s.phase = EGuestPhase::kJoined;
}

void CNetPlay::HostLost(RSession& s, uint32_t bye) {
    const uint32_t oldHost = s.hostId;
    // The old host is removed first, so the successor is picked among the rest.
    std::erase_if(s.players, [&](const RPlayerEntry& p) { return p.id == oldHost; });
    // The host role moves only in a session that says so, when the host left or went
    // silent; not while joining, and not when the host closed the session or sent this
    // player away.
    const bool moves = s.migrate && s.phase == EGuestPhase::kJoined && (bye == kByeHostLeaving || bye == kByeLeaving);
    if (!moves || s.players.empty()) {
        s.lost = true;
        return;
    }
    // The lowest id succeeds, the same one on every guest holding the same list: with players 1
    // (host), 3 and 5, 3 becomes host and 5 reconnects to it.
    const auto next = std::min_element(s.players.begin(), s.players.end(),
                                       [](const RPlayerEntry& a, const RPlayerEntry& b) { return a.id < b.id; });
    s.hostId = next->id;
    if (next->id == s.localId) {
        BecomeHost(s);
        return;
    }
    // Reach the new host where the old one saw it; an address of the old host's own
    // machine is the old host's address as this player reached it.
    RNetAddress to{next->ip, next->port};
    if (Platform::IsLoopbackAddress(to.ip) || to.ip == 0) to.ip = s.hostAddress.ip;
    s.hostAddress = to;
    s.phase = EGuestPhase::kReconnecting;
    s.welcomed = s.listed = false;
    // The reconnection must finish by migrationWaitMs, else Service marks the session lost.
    s.deadline = After(config_.migrationWaitMs);
    s.hostPeer = s.net->Connect(to, kConnectMagic);
    // A connection that cannot even start loses the session at once.
    if (!s.hostPeer) s.lost = true;
}

void CNetPlay::BecomeHost(RSession& s) {
    s.role = ERole::kHost;
    s.hostId = s.localId;
    s.hostPeer = 0;
    // Every other listed player is awaited for migrationWaitMs; HostTimers removes those that do
    // not return.
    s.awaiting.clear();
    for (const RPlayerEntry& p : s.players)
        if (p.id != s.localId) s.awaiting.push_back(p.id);
    s.awaitingDeadline = After(config_.migrationWaitMs);
    // Answering queries is welcome but not needed: the players come back by address.
    auto socket = std::make_unique<Platform::CDatagramSocket>(config_.discoveryPort, true);
    if (socket->Valid()) s.discovery = std::move(socket);
    BroadcastPlayers(s);  // to nobody yet, or to those who came early (below)
    // Those who came before this player knew it was the host are answered now.
    for (size_t i = 0; i < s.peers.size(); ++i) {
        RPeer& p = s.peers[i];
        if (p.early.empty() || p.refused || p.playerId) continue;
        RJoinPacket join;
        const std::vector<uint8_t> early = std::move(p.early);
        p.early.clear();
        if (ReadJoin(early.data(), early.size(), join)) HostJoin(s, p, join);
    }
}

}  // namespace Multiplayer
