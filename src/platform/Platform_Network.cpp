/*
 * Implements the network adapter over the POSIX socket calls and ENet: address helpers, ENet hosts
 * wrapped in CEnetHost, and non-blocking datagram sockets. CEnetHost gives each ENetPeer a nonzero
 * handle, stored both in the peer's data pointer and in peers_. A peer whose data pointer is null
 * has been dropped or has ended, and Poll discards its events. CreateNetHost makes a host only
 * after NetworkAvailable has started ENet.
 */
#include "platform/Platform_Network.h"

#include <arpa/inet.h>
#include <enet/enet.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <random>
#include <unordered_map>

namespace Platform {

bool NetworkAvailable() {
    // The function-local static runs the initialisation once per process; ENet's shutdown is
    // registered only when it started.
    static const bool available = [] {
        if (enet_initialize() != 0) return false;
        std::atexit(enet_deinitialize);
        return true;
    }();
    return available;
}

// The ip is in host order, so 0x7F000001 gives "127" from its top byte, then "0", "0" and "1".
std::string AddressText(uint32_t ip) {
    return std::to_string(ip >> 24) + "." + std::to_string((ip >> 16) & 255) + "." + std::to_string((ip >> 8) & 255) +
           "." + std::to_string(ip & 255);
}

bool ResolveHostName(const std::string& name, uint32_t& ip) {
    // An embedded NUL would cut the name short when it is passed as a C string, so such a name is
    // refused.
    if (name.empty() || name.find('\0') != std::string::npos) return false;
    in_addr a{};
    // Dotted text is parsed without the resolver; only other names reach getaddrinfo.
    if (inet_pton(AF_INET, name.c_str(), &a) == 1) {
        ip = ntohl(a.s_addr);
        return true;
    }
    addrinfo hints{};
    hints.ai_family = AF_INET;
    // Asking for one socket type returns each address once, not once per socket type.
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* list = nullptr;
    if (getaddrinfo(name.c_str(), nullptr, &hints, &list) != 0 || !list) return false;
    bool found = false;
    for (addrinfo* p = list; p; p = p->ai_next) {
        if (p->ai_family == AF_INET && p->ai_addr) {
            ip = ntohl(reinterpret_cast<const sockaddr_in*>(p->ai_addr)->sin_addr.s_addr);
            found = true;
            break;
        }
    }
    freeaddrinfo(list);
    return found;
}

std::string LocalAddressText() {
    // The host name's addresses, the first that others can reach; Linux systems often
    // resolve their own name to a loopback address only, and then the first address of an
    // interface that is up stands in for it.
    std::vector<uint32_t> addresses;
    // gethostname need not terminate a name it truncates; the zeroed buffer is one byte longer
    // than the length passed, so its last byte stays NUL.
    char name[257] = {};
    if (gethostname(name, 256) == 0) {
        addrinfo hints{};
        hints.ai_family = AF_INET;
        hints.ai_socktype = SOCK_DGRAM;
        addrinfo* list = nullptr;
        if (getaddrinfo(name, nullptr, &hints, &list) == 0) {
            for (addrinfo* p = list; p; p = p->ai_next)
                if (p->ai_family == AF_INET && p->ai_addr)
                    addresses.push_back(ntohl(reinterpret_cast<const sockaddr_in*>(p->ai_addr)->sin_addr.s_addr));
            freeaddrinfo(list);
        }
    }
    for (uint32_t ip : addresses)
        if (!IsLoopbackAddress(ip)) return AddressText(ip);
    ifaddrs* interfaces = nullptr;
    if (getifaddrs(&interfaces) == 0) {
        uint32_t found = 0;
        // The loop stops at the first address that is neither loopback nor 0; interfaces that are
        // down are skipped.
        for (ifaddrs* p = interfaces; p && !found; p = p->ifa_next) {
            if (!p->ifa_addr || p->ifa_addr->sa_family != AF_INET || !(p->ifa_flags & IFF_UP)) continue;
            const uint32_t ip = ntohl(reinterpret_cast<const sockaddr_in*>(p->ifa_addr)->sin_addr.s_addr);
            if (!IsLoopbackAddress(ip) && ip != 0) found = ip;
        }
        freeifaddrs(interfaces);
        if (found) return AddressText(found);
    }
    // By this point any resolved address is a loopback one, so the first of them is the last
    // resort.
    return addresses.empty() ? "" : AddressText(addresses.front());
}

int FreeUdpPort() {
    // The generator is seeded from random_device, so processes probing side by side try different
    // ports.
    std::mt19937 random(std::random_device{}());
    std::uniform_int_distribution<int> pick(20000, 32767);
    for (int attempt = 0; attempt < 200; ++attempt) {
        const int port = pick(random);
        // A socket that cannot be created says nothing about the port, so the search gives up with
        // 0.
        const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        if (fd < 0) return 0;
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_ANY);
        a.sin_port = htons(static_cast<uint16_t>(port));
        // The probe socket is closed at once, so the port is known free only at this moment;
        // another socket may bind it before the caller does.
        const bool free = bind(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0;
        close(fd);
        if (free) return port;
    }
    return 0;
}

std::vector<uint32_t> BroadcastAddresses() {
    std::vector<uint32_t> out;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) == 0) {
        for (ifaddrs* p = list; p; p = p->ifa_next) {
            if (!p->ifa_addr || p->ifa_addr->sa_family != AF_INET) continue;
            if (!(p->ifa_flags & IFF_UP) || !(p->ifa_flags & IFF_BROADCAST) || !p->ifa_broadaddr) continue;
            const uint32_t b = ntohl(reinterpret_cast<const sockaddr_in*>(p->ifa_broadaddr)->sin_addr.s_addr);
            // Two interfaces on one subnet share a broadcast address, which is listed once; 0 is
            // skipped.
            if (b != 0 && std::find(out.begin(), out.end(), b) == out.end()) out.push_back(b);
        }
        freeifaddrs(list);
    }
    // The limited broadcast address goes last, unless an interface already reported it.
    if (std::find(out.begin(), out.end(), 0xFFFFFFFFu) == out.end()) out.push_back(0xFFFFFFFFu);
    return out;
}

// ---- Packet hosts ----

namespace {

ENetAddress ToEnet(const RNetAddress& a) {
    ENetAddress e{};
    e.host = htonl(a.ip);  // ENet keeps the address in network order
    e.port = a.port;
    return e;
}
RNetAddress FromEnet(const ENetAddress& e) { return {ntohl(e.host), e.port}; }

class CEnetHost final : public INetHost {
public:
    CEnetHost(ENetHost* host, const RNetHostSettings& s) : host_(host), settings_(s) {}
    ~CEnetHost() override {
        // Whatever is queued (a last disconnection) still leaves before the socket closes.
        enet_host_flush(host_);
        enet_host_destroy(host_);
    }

    // Asks the socket for its bound address, so with port 0 this is the port the system picked;
    // when the query fails, the configured address's port is returned instead.
    uint16_t Port() const override {
        ENetAddress a{};
        if (enet_socket_get_address(host_->socket, &a) == 0) return a.port;
        return host_->address.port;
    }

    // The connection gets its handle here, before any event; when its kConnected event comes, Poll
    // finds the data pointer set and reuses that handle.
    uint32_t Connect(const RNetAddress& to, uint32_t data) override {
        const ENetAddress a = ToEnet(to);
        ENetPeer* peer = enet_host_connect(host_, &a, settings_.channels, data);
        if (!peer) return 0;
        return Adopt(peer);
    }

    bool Send(uint32_t handle, uint8_t channel, const void* data, size_t size, bool reliable) override {
        ENetPeer* peer = Find(handle);
        // A peer that is unknown or not yet connected refuses the packet, and so does a channel
        // beyond those the connection has.
        if (!peer || peer->state != ENET_PEER_STATE_CONNECTED || channel >= peer->channelCount) return false;
        ENetPacket* packet = enet_packet_create(
            data, size, reliable ? ENET_PACKET_FLAG_RELIABLE : ENET_PACKET_FLAG_UNRELIABLE_FRAGMENT);
        if (!packet) return false;
        if (enet_peer_send(peer, channel, packet) != 0) {
            // A refused packet that nothing references is still owned here and must be freed; one
            // that is referenced belongs to ENet.
            if (packet->referenceCount == 0) enet_packet_destroy(packet);
            return false;
        }
        return true;
    }

    void Disconnect(uint32_t handle, uint32_t data) override {
        // The handle stays in peers_ until Poll reports kDisconnected, so Connections keeps
        // counting it meanwhile.
        if (ENetPeer* peer = Find(handle)) enet_peer_disconnect_later(peer, data);
    }

    void Drop(uint32_t handle) override {
        auto it = peers_.find(handle);
        if (it == peers_.end()) return;
        ENetPeer* peer = it->second;
        peers_.erase(it);
        // Clearing the data pointer before the reset means that an ENetPeer slot reused by a later
        // incoming connection is adopted under a new handle, not reported under the old one.
        peer->data = nullptr;
        enet_peer_reset(peer);
    }

    bool Poll(RNetEvent& out, uint32_t timeoutMs) override {
        ENetEvent e{};
        for (;;) {
            // Each pass waits up to timeoutMs again, so skipped events can stretch the total wait
            // beyond it; a negative result (an error) also ends with no event.
            const int r = enet_host_service(host_, &e, timeoutMs);
            if (r <= 0) return false;
            out = RNetEvent{};
            out.address = FromEnet(e.peer->address);
            out.data = e.data;
            switch (e.type) {
                case ENET_EVENT_TYPE_CONNECT:
                    out.kind = ENetEventKind::kConnected;
                    // A connection started by Connect already has a handle; an incoming one is
                    // adopted here.
                    out.peer = e.peer->data ? Handle(e.peer) : Adopt(e.peer);
                    // No slowing down when the round trip grows: ENet would otherwise drop
                    // most unreliable packets of a burst at the sender and shrink the
                    // reliable window. Plain packets are plain datagrams, lost only where
                    // the network loses them. Set on this side only, once connected (the
                    // handshake checks that both sides agree on the settings it carries).
                    if (!settings_.throttle) e.peer->packetThrottleDeceleration = 0;
                    return true;
                case ENET_EVENT_TYPE_DISCONNECT:
                    if (!e.peer->data) continue;  // a dropped connection
                    out.kind = ENetEventKind::kDisconnected;
                    out.peer = Handle(e.peer);
                    // The handle leaves peers_, and clearing the data pointer makes a reuse of
                    // this ENetPeer get a fresh handle.
                    peers_.erase(out.peer);
                    e.peer->data = nullptr;
                    return true;
                case ENET_EVENT_TYPE_RECEIVE:
                    if (!e.peer->data) {
                        // Packets that arrive for a forgotten peer are freed unread.
                        enet_packet_destroy(e.packet);
                        continue;
                    }
                    out.kind = ENetEventKind::kReceived;
                    out.peer = Handle(e.peer);
                    out.channel = e.channelID;
                    // The bytes are copied, so the ENet packet can be destroyed before returning.
                    out.packet.assign(e.packet->data, e.packet->data + e.packet->dataLength);
                    enet_packet_destroy(e.packet);
                    return true;
                // Any other event type ends the poll with no event.
                default: return false;
            }
        }
    }

    void Flush() override { enet_host_flush(host_); }
    size_t Connections() const override { return peers_.size(); }

private:
    // The handle travels in the pointer-sized data field; the casts round-trip because a uint32_t
    // fits in uintptr_t.
    static uint32_t Handle(ENetPeer* peer) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(peer->data)); }
    uint32_t Adopt(ENetPeer* peer) {
        // Pre-increment makes the first handle 1, so 0 never names a connection.
        const uint32_t handle = ++lastHandle_;
        peer->data = reinterpret_cast<void*>(static_cast<uintptr_t>(handle));
        peers_[handle] = peer;
        // Every adopted peer, incoming or outgoing, gets the settings' minimum and maximum
        // time-outs.
        enet_peer_timeout(peer, 32, settings_.timeoutMinMs, settings_.timeoutMaxMs);
        return handle;
    }
    ENetPeer* Find(uint32_t handle) const {
        auto it = peers_.find(handle);
        return it == peers_.end() ? nullptr : it->second;
    }

    ENetHost* host_;
    RNetHostSettings settings_;
    std::unordered_map<uint32_t, ENetPeer*> peers_;
    uint32_t lastHandle_ = 0;
};

}  // namespace

std::unique_ptr<INetHost> CreateNetHost(const RNetHostSettings& s) {
    if (!NetworkAvailable()) return nullptr;
    ENetAddress a{};
    a.host = ENET_HOST_ANY;
    a.port = s.port;
    // Zero connections or zero channels become one; the two zeros leave both bandwidths unlimited.
    ENetHost* host = enet_host_create(&a, std::max<size_t>(1, s.maxConnections), std::max<uint8_t>(1, s.channels), 0, 0);
    if (!host) return nullptr;
    host->maximumPacketSize = s.maxPacketSize;
    host->maximumWaitingData = s.maxWaitingData;
    return std::make_unique<CEnetHost>(host, s);
}

// ---- Datagram sockets ----

CDatagramSocket::CDatagramSocket(uint16_t port, bool shared) {
    // The socket is non-blocking, so Receive returns at once when nothing waits.
    fd_ = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd_ < 0) return;
    const int one = 1;
    // Without SO_BROADCAST, a sendto to a broadcast address fails.
    setsockopt(fd_, SOL_SOCKET, SO_BROADCAST, &one, sizeof one);
    if (shared) setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_ANY);
    a.sin_port = htons(port);
    // On failure fd_ is -1, so Valid is false, and the other methods return false or 0.
    if (bind(fd_, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0) {
        close(fd_);
        fd_ = -1;
    }
}

CDatagramSocket::~CDatagramSocket() {
    if (fd_ >= 0) close(fd_);
}

uint16_t CDatagramSocket::Port() const {
    sockaddr_in a{};
    socklen_t n = sizeof a;
    if (fd_ < 0 || getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &n) != 0) return 0;
    return ntohs(a.sin_port);
}

bool CDatagramSocket::SendTo(const RNetAddress& to, const void* data, size_t size) {
    if (fd_ < 0) return false;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(to.ip);
    a.sin_port = htons(to.port);
    // MSG_NOSIGNAL turns a broken send into an error rather than a signal; a partial send counts
    // as failure.
    return sendto(fd_, data, size, MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&a), sizeof a) ==
           static_cast<ssize_t>(size);
}

bool CDatagramSocket::Receive(std::vector<uint8_t>& data, size_t capacity, RNetAddress& from) {
    if (fd_ < 0) return false;
    data.resize(capacity);
    sockaddr_in a{};
    socklen_t n = sizeof a;
    // MSG_TRUNC makes recvfrom return the datagram's full length even when fewer bytes were
    // copied; with capacity 512 and a 600-byte datagram, r is 600 and data ends up 513 bytes long.
    const ssize_t r = recvfrom(fd_, data.data(), capacity, MSG_TRUNC, reinterpret_cast<sockaddr*>(&a), &n);
    // When no datagram waits, the non-blocking call fails here as well.
    if (r < 0) {
        data.clear();
        return false;
    }
    // A longer datagram was cut: keep one byte more than the capacity so it reads as too long.
    if (static_cast<size_t>(r) > capacity) data.push_back(0);
    else data.resize(static_cast<size_t>(r));
    from = {ntohl(a.sin_addr.s_addr), ntohs(a.sin_port)};
    return true;
}

bool CDatagramSocket::WaitReadable(uint32_t timeoutMs) {
    if (fd_ < 0) return false;
    pollfd p{fd_, POLLIN, 0};
    // The wait is capped at 60000 ms, which keeps the int cast positive. An error, or a hang-up
    // reported without POLLIN, yields false.
    return poll(&p, 1, static_cast<int>(std::min<uint32_t>(timeoutMs, 60000))) > 0 && (p.revents & POLLIN);
}

}  // namespace Platform
