// The network adapter of the multiplayer functions: packet hosts over UDP with reliable and
// unreliable channels (ENet), plain datagram sockets for finding sessions on the local
// network, and the machine's names and addresses. Only this adapter includes ENet and the
// socket headers. Nothing here ever blocks longer than the wait a caller asks for.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Platform {

// An IPv4 address and a UDP port, both in host byte order (127.0.0.1 is 0x7F000001).
struct RNetAddress {
    uint32_t ip = 0;
    uint16_t port = 0;
    bool operator==(const RNetAddress&) const = default;
};

// Starts the network library once; false when the machine offers no networking.
bool NetworkAvailable();
// Dotted decimal text of an address ("127.0.0.1").
std::string AddressText(uint32_t ip);
// An address in 127.0.0.0/8.
inline bool IsLoopbackAddress(uint32_t ip) { return (ip >> 24) == 127; }
// Resolves a dotted address or a host name to its first IPv4 address; false when it cannot.
// A name may ask the system's resolver, which has its own time-outs.
bool ResolveHostName(const std::string& name, uint32_t& ip);
// The machine's own address as dotted decimal text: the first IPv4 address its host name
// resolves to that is not a loopback address, else the first address of an interface that
// is up, else the loopback address the name resolved to; "" when there is none.
std::string LocalAddressText();
// Where a query reaches every machine of the local networks: the broadcast address of each
// interface that is up and can broadcast, and 255.255.255.255.
std::vector<uint32_t> BroadcastAddresses();

// A UDP port free on every interface now, picked at random between 20000 and 32767 (below
// the range the system hands out by itself, so that no other socket takes it meanwhile);
// 0 when none was found. For tests and benchmarks that run several sessions side by side.
int FreeUdpPort();

// ---- Packet hosts (ENet) ----

enum class ENetEventKind { kNone, kConnected, kDisconnected, kReceived };

struct RNetEvent {
    ENetEventKind kind = ENetEventKind::kNone;
    uint32_t peer = 0;  // the connection's handle: never 0, never reused by one host
    RNetAddress address;  // the other side's address
    uint32_t data = 0;    // the data given with the connection or the disconnection
    uint8_t channel = 0;  // of a received packet
    std::vector<uint8_t> packet;
};

// One UDP socket carrying connections to other hosts, each with numbered channels on which
// packets arrive in order, reliably (resent until acknowledged) or not.
class INetHost {
public:
    virtual ~INetHost() = default;
    // The UDP port the host listens on.
    virtual uint16_t Port() const = 0;
    // Starts a connection; its kConnected event (or a kDisconnected one when it fails) comes
    // through Poll. 0 when there is no free connection slot.
    virtual uint32_t Connect(const RNetAddress& to, uint32_t data) = 0;
    // Queues a packet on a channel; false when the peer is unknown or the packet cannot be
    // queued. Queued packets leave at the next Poll or Flush.
    virtual bool Send(uint32_t peer, uint8_t channel, const void* data, size_t size, bool reliable) = 0;
    // Ends a connection after what is queued for it has been sent; kDisconnected follows.
    virtual void Disconnect(uint32_t peer, uint32_t data) = 0;
    // Forgets a connection at once, without telling the other side; no event follows.
    virtual void Drop(uint32_t peer) = 0;
    // The next event, waiting up to `timeoutMs` for one (0: not at all). Sends what is
    // queued and answers the protocol's own traffic meanwhile.
    virtual bool Poll(RNetEvent& event, uint32_t timeoutMs) = 0;
    // Sends what is queued now.
    virtual void Flush() = 0;
    // The connections not yet ended (connecting, connected or disconnecting).
    virtual size_t Connections() const = 0;
};

struct RNetHostSettings {
    uint16_t port = 0;  // 0: the system chooses
    size_t maxConnections = 64;
    uint8_t channels = 1;
    size_t maxPacketSize = 65536;  // larger packets are refused on both sides
    size_t maxWaitingData = 4u << 20;  // bytes one connection may hold in reassembly
    // The time a connection may stay silent before it counts as lost (ENet's peer time-out).
    uint32_t timeoutMinMs = 3000, timeoutMaxMs = 8000;
    // ENet's throttle, which drops unreliable packets at the sender while the round trip
    // grows; off, they leave as they are sent.
    bool throttle = false;
};
// A host listening on every interface; nullptr when the port cannot be had.
std::unique_ptr<INetHost> CreateNetHost(const RNetHostSettings& settings);

// ---- Datagram sockets (session discovery) ----

class CDatagramSocket {
public:
    // A socket on `port` of every interface (0: the system chooses), able to send
    // broadcasts. With `shared`, other sockets that ask for sharing may bind the same port
    // (several hosts of one machine then all hear a broadcast query). Invalid when the
    // port cannot be had.
    CDatagramSocket(uint16_t port, bool shared);
    ~CDatagramSocket();
    CDatagramSocket(const CDatagramSocket&) = delete;
    CDatagramSocket& operator=(const CDatagramSocket&) = delete;

    bool Valid() const { return fd_ >= 0; }
    uint16_t Port() const;
    bool SendTo(const RNetAddress& to, const void* data, size_t size);
    // One waiting datagram (at most `capacity` bytes; a longer one is cut and reported as
    // longer than `capacity`), without waiting. False when none waits.
    bool Receive(std::vector<uint8_t>& data, size_t capacity, RNetAddress& from);
    // Waits up to `timeoutMs` for a datagram; true when one waits.
    bool WaitReadable(uint32_t timeoutMs);

private:
    int fd_ = -1;
};

}  // namespace Platform
