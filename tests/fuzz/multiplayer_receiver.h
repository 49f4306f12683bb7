// The receiving side of multiplayer fed arbitrary input, without a network: a host and a
// guest session over a stand-in packet host, each given events built from the input (raw
// packets on any channel, data packets with any record, joins, player lists, connections
// and disconnections of known and unknown peers), what arrived then taken into the game's
// queue and shared data; and every reader of the protocol given the raw bytes. Used by the
// libFuzzer target (fuzz_multiplayer.cpp) and by a unit test with random input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
#include <memory>
#include <vector>

#include "library/Multiplayer_Main.h"
#include "library/Multiplayer_Wire.h"
#include "platform/Platform_Network.h"

namespace MultiplayerFuzz {

using namespace Multiplayer;
using Platform::ENetEventKind;
using Platform::RNetEvent;

// A packet host that sends nowhere and hands out the events queued in it.
class CStandInHost : public Platform::INetHost {
public:
    std::deque<RNetEvent> events;
    size_t sent = 0;
    uint32_t lastPeer = 0;
    uint16_t Port() const override { return 4000; }
    uint32_t Connect(const Platform::RNetAddress&, uint32_t) override { return ++lastPeer; }
    bool Send(uint32_t, uint8_t, const void*, size_t size, bool) override {
        sent += size;
        return true;
    }
    void Disconnect(uint32_t, uint32_t) override {}
    void Drop(uint32_t) override {}
    bool Poll(RNetEvent& e, uint32_t) override {
        if (events.empty()) return false;
        e = std::move(events.front());
        events.pop_front();
        return true;
    }
    void Flush() override {}
    size_t Connections() const override { return 0; }
};

// Reads the input front to back; past its end every read gives 0.
class CInput {
public:
    CInput(const uint8_t* p, size_t n) : p_(p), n_(n) {}
    bool Empty() const { return pos_ >= n_; }
    uint8_t U8() { return pos_ < n_ ? p_[pos_++] : 0; }
    uint16_t U16() { return static_cast<uint16_t>(U8() | (U8() << 8)); }
    uint32_t U32() { return uint32_t(U16()) | uint32_t(U16()) << 16; }
    // A length: one byte, or two more after a 255 (so most events stay short).
    size_t Length() {
        const size_t n = U8();
        return n == 255 ? U16() : n;
    }
    std::vector<uint8_t> Bytes(size_t n) {
        n = std::min(n, n_ - std::min(pos_, n_));
        std::vector<uint8_t> out(p_ + pos_, p_ + pos_ + n);
        pos_ += n;
        return out;
    }

private:
    const uint8_t* p_;
    size_t n_;
    size_t pos_ = 0;
};

inline const RGuid kApplication = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
constexpr int32_t kGame = 77;

// A state whose packet hosts are stand-ins; `last` is the newest one made.
struct RStandInPlayer {
    RMultiplayer m;
    CStandInHost* last = nullptr;
    RStandInPlayer() {
        m.defaultDiscoveryPort = 0;  // a port of the system's choosing: nothing listens for it
        m.joinWaitMs = 0;
        m.reportDropped = false;
        m.createHost = [this](const Platform::RNetHostSettings&) {
            auto h = std::make_unique<CStandInHost>();
            last = h.get();
            return h;
        };
    }
};

inline RNetEvent Received(uint32_t peer, uint8_t channel, std::vector<uint8_t> packet) {
    RNetEvent e;
    e.kind = ENetEventKind::kReceived;
    e.peer = peer;
    e.channel = channel;
    e.packet = std::move(packet);
    return e;
}

// Builds an event from the input for a session whose known peers are 1 to 3.
inline RNetEvent NextEvent(CInput& in, const RGuid& session) {
    const uint8_t mode = in.U8();
    const uint32_t peer = 1 + in.U8() % 4;  // 4: a peer nobody knows
    const uint8_t channel = in.U8() % 4;   // 3: a channel the protocol does not use
    switch (mode % 8) {
        case 0:  // raw bytes
            return Received(peer, channel, in.Bytes(in.Length()));
        case 1: {  // a data packet around raw record bytes
            const uint32_t from = in.U8() % 4, to = in.U8() % 5;
            return Received(peer, 1 + channel % 2, WriteData(from, to, in.Bytes(in.Length())));
        }
        case 2: {  // a data packet around a record that reads
            const uint32_t from = in.U8() % 4, to = in.U8() % 5;
            std::vector<uint8_t> record;
            const bool isMessage = in.U8() & 1;
            const int32_t id = static_cast<int32_t>(in.U32());
            if (in.U8() & 1) {
                const std::vector<uint8_t> text = in.Bytes(in.Length());
                AppendWireRecord(record, isMessage, id,
                                 RValue::Str(std::string_view(reinterpret_cast<const char*>(text.data()), text.size())));
            } else {
                double v;
                const uint64_t bits = uint64_t(in.U32()) | uint64_t(in.U32()) << 32;
                std::memcpy(&v, &bits, 8);
                AppendWireRecord(record, isMessage, id, RValue(v));
            }
            return Received(peer, 1 + channel % 2, WriteData(from, to, record));
        }
        case 3: {  // a connection, with the right data or not
            RNetEvent e;
            e.kind = ENetEventKind::kConnected;
            e.peer = peer;
            e.address = {in.U32(), in.U16()};
            e.data = in.U8() & 1 ? kConnectMagic : in.U32();
            return e;
        }
        case 4: {  // a disconnection
            RNetEvent e;
            e.kind = ENetEventKind::kDisconnected;
            e.peer = peer;
            e.data = in.U8() % 6;
            return e;
        }
        case 5: {  // a join
            RJoinPacket j;
            j.gameId = in.U8() & 1 ? kGame : static_cast<int32_t>(in.U32());
            j.application = kApplication;
            j.session = in.U8() & 1 ? session : RGuid{};
            j.rejoinId = in.U8() % 5;
            const std::vector<uint8_t> name = in.Bytes(in.U8());
            j.name.assign(name.begin(), name.end());
            return Received(peer, channel, WriteJoin(j));
        }
        case 6: {  // a welcome or a player list
            if (in.U8() & 1) return Received(peer, channel, WriteWelcome(in.U8() % 5));
            RPlayersPacket p;
            p.session = in.U8() & 1 ? session : RGuid{};
            p.hostId = 1 + in.U8() % 4;
            p.nextId = in.U32();
            p.migrate = in.U8() & 1;
            p.maxPlayers = in.U16();
            const size_t count = in.U8() % 8;
            for (size_t i = 0; i < count; ++i) p.players.push_back({1 + in.U8() % 6u, in.U32(), in.U16(), "p"});
            std::vector<uint8_t> b;
            WritePlayers(p, b);
            return Received(peer, channel, b);
        }
        default:  // a refusal
            return Received(peer, channel, WriteRefuse(in.U8()));
    }
}

inline void TakeEverything(RMultiplayer& m) {
    TakeIncoming(m);
    RMessage msg;
    while (QueueTake(m.queue, 0, msg)) {
    }
    RefreshPlayers(m);
}

inline void ReadersOnRawBytes(const uint8_t* data, size_t size) {
    RWireRecord r;
    ReadWireRecord(data, size, r);
    RDiscoveryQuery q;
    ReadDiscoveryQuery(data, size, q);
    RDiscoveryReply a;
    ReadDiscoveryReply(data, size, a);
    RJoinPacket j;
    ReadJoin(data, size, j);
    uint32_t id;
    ReadWelcome(data, size, id);
    uint8_t why;
    ReadRefuse(data, size, why);
    RPlayersPacket p;
    ReadPlayers(data, size, p);
    RDataPacket d;
    ReadData(data, size, d);
}

// What one input reached.
struct RFed {
    bool hostReady = false;   // the host's session was made and its guest joined
    bool guestJoined = false; // the guest's join went through
    int events = 0;
    size_t hostQueued = 0, guestQueued = 0;  // messages that reached the games' queues
};

inline RFed Feed(const uint8_t* data, size_t size) {
    RFed fed;
    ReadersOnRawBytes(data, size);
    CInput in(data, size);
    const bool migrate = in.U8() & 1;

    // A host with a guest (peer 1, player 2) already joined.
    RStandInPlayer host;
    host.m.sessionMode = migrate;
    InitTcpip(host.m, {kGame, kApplication}, "");
    if (!CreateSession(host.m, "fuzz", 0, "host") || !host.last) return fed;
    RNetEvent e;
    e.kind = ENetEventKind::kConnected;
    e.peer = 1;
    e.data = kConnectMagic;
    host.m.net->HandleEvent(e);
    const RGuid hostSession = host.m.net->SessionInstance();
    RJoinPacket join;
    join.gameId = kGame;
    join.application = kApplication;
    join.session = hostSession;
    join.name = "guest";
    RNetEvent j = Received(1, kChannelControl, WriteJoin(join));
    host.m.net->HandleEvent(j);
    fed.hostReady = host.m.net->RemotePlayers().size() == 1;

    // A guest joined to a host (peer 1) with id 2, the host 1 and another guest 3 listed.
    RStandInPlayer guest;
    RGuid session{};
    session[0] = 9;
    guest.m.createHost = [&guest, session, migrate](const Platform::RNetHostSettings&) {
        auto h = std::make_unique<CStandInHost>();
        h->events.push_back([] {
            RNetEvent c;
            c.kind = ENetEventKind::kConnected;
            c.peer = 1;
            return c;
        }());
        h->events.push_back(Received(1, kChannelControl, WriteWelcome(2)));
        RPlayersPacket p;
        p.session = session;
        p.hostId = 1;
        p.nextId = 4;
        p.migrate = migrate;
        p.maxPlayers = 8;
        p.players = {{1, 0, 4000, "host"}, {2, 0x7F000001, 4001, "me"}, {3, 0x0A000001, 4002, "other"}};
        std::vector<uint8_t> b;
        WritePlayers(p, b);
        h->events.push_back(Received(1, kChannelControl, b));
        guest.last = h.get();
        return h;
    };
    guest.m.joinWaitMs = 1000;  // never waited for: the stand-in has the answers ready
    InitTcpip(guest.m, {kGame, kApplication}, "");
    guest.m.sessions.push_back({session, "fuzz", {0x7F000001, 4000}});
    const bool joined = JoinSession(guest.m, 0, "me");
    fed.guestJoined = joined;

    int n = 0;
    while (!in.Empty() && n++ < 4096) {
        const bool toGuest = in.U8() & 1;
        if (toGuest && joined) {
            RNetEvent ev = NextEvent(in, session);
            guest.m.net->HandleEvent(ev);
        } else {
            RNetEvent ev = NextEvent(in, hostSession);
            host.m.net->HandleEvent(ev);
        }
        if (n % 16 == 0) {
            TakeEverything(host.m);
            if (joined) TakeEverything(guest.m);
        }
    }
    fed.events = n;
    TakeIncoming(host.m);
    if (joined) TakeIncoming(guest.m);
    fed.hostQueued = static_cast<size_t>(host.m.queue.count);
    fed.guestQueued = static_cast<size_t>(guest.m.queue.count);
    TakeEverything(host.m);
    if (joined) TakeEverything(guest.m);
    // Sending still works (or fails cleanly) whatever state the input left.
    SendMessage(host.m, 0, 1, RValue(1.0), true);
    SendMessage(guest.m, 0, 1, RValue::Str("x"), false);
    DataWrite(host.m, 3, RValue(2.0));
    EndConnection(guest.m);
    EndConnection(host.m);
    return fed;
}

}  // namespace MultiplayerFuzz
