#pragma once
// The peer library's plain values: a system's address, its 64-bit random GUID, a received packet, the
// library's clock.
#include <cstdint>
#include <string>

namespace RakNet
{
class BitStream;

// Milliseconds of a monotonic clock.
using Time = uint64_t;
Time GetTime();
void RakSleep(uint32_t milliseconds);

struct SystemAddress
{
    uint32_t binaryAddress = 0xFFFFFFFFu; // IPv4, network byte order
    uint16_t port = 0xFFFF;               // host byte order
    uint16_t systemIndex = 0xFFFF;

    SystemAddress() = default;
    SystemAddress(uint32_t networkOrderAddress, uint16_t hostPort) : binaryAddress(networkOrderAddress), port(hostPort) {}
    // "a.b.c.d" (or an empty text: unassigned) and a port. No names are resolved.
    SystemAddress(const char* dottedText, uint16_t hostPort);

    // Parses "a.b.c.d", optionally followed by "|port"; false (left unchanged) for anything else.
    bool SetBinaryAddress(const char* text);
    // "a.b.c.d|port" with the port, "a.b.c.d" without.
    std::string ToString(bool writePort = true) const;

    // Equality ignores the system index.
    bool operator==(const SystemAddress& other) const { return binaryAddress == other.binaryAddress && port == other.port; }
    bool operator!=(const SystemAddress& other) const { return !(*this == other); }
    bool operator<(const SystemAddress& other) const
    {
        return binaryAddress != other.binaryAddress ? binaryAddress < other.binaryAddress : port < other.port;
    }
};

struct RakNetGUID
{
    uint64_t g = UINT64_MAX;
    uint16_t systemIndex = 0xFFFF;

    RakNetGUID() = default;
    explicit RakNetGUID(uint64_t value) : g(value) {}
    // The decimal text of the 64 bits.
    std::string ToString() const;
    // false (left unchanged) unless the text is a whole decimal number of 64 bits.
    bool FromString(const char* text);
    // A fresh random GUID.
    static RakNetGUID Random();

    bool operator==(const RakNetGUID& other) const { return g == other.g; }
    bool operator!=(const RakNetGUID& other) const { return g != other.g; }
    bool operator<(const RakNetGUID& other) const { return g < other.g; }
};

extern const SystemAddress UNASSIGNED_SYSTEM_ADDRESS;
extern const RakNetGUID UNASSIGNED_RAKNET_GUID;

// The relay form of an address written by the proxy prefixes: the four address bytes each inverted, in
// network order, then the port in network order; six bytes.
void WriteRelayAddress(BitStream& stream, const SystemAddress& address);
bool ReadRelayAddress(BitStream& stream, SystemAddress& address);
constexpr uint32_t kRelayAddressBytes = 6;

struct Packet
{
    SystemAddress systemAddress;
    RakNetGUID guid;
    uint32_t length = 0;  // bytes
    uint32_t bitSize = 0; // length * 8
    unsigned char* data = nullptr;
    bool wasGeneratedLocally = false;
};

// What a registered remote procedure receives.
struct RPCParameters
{
    unsigned char* input = nullptr;
    uint32_t numberOfBitsOfData = 0;
    SystemAddress sender;
    Time remoteTimestamp = 0;
    const char* functionName = "";
    BitStream* replyToSender = nullptr;
    class RakPeerInterface* recipient = nullptr;
};
using RPCFunction = void (*)(RPCParameters*);

struct NetworkID
{
    uint16_t localSystemAddress = 65535;
};
extern const NetworkID UNASSIGNED_NETWORK_ID;
} // namespace RakNet
