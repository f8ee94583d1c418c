#pragma once
// platform/net: network reachability. Answers the flags of the device's reachability service for an IPv4
// address record: whether traffic to that address can leave the machine now, and whether it would go over
// the carrier's data network. The zero address stands for the internet in general.
//
// On Linux the answer comes from the machine, read anew on every call: the address is reachable when the
// routing table (/proc/net/route) holds an up route to it (for the zero address, the default route) whose
// interface is up, running and not the loopback. Linux has no carrier data network here, so the cellular
// flag is never set by the machine.
//
// The environment variable TORVO_NET_REACHABILITY overrides the machine (tests and CI machines may have no
// network, or one the run must not depend on): "none" reports not reachable, "carrier" reachable over the
// carrier data network, "local" reachable over the local network. An empty or unset variable reads the
// machine; any other text makes the flags unreadable.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace net
{

// Flag values of the reachability answer.
enum ReachabilityFlag : uint32_t
{
    kReachabilityTransientConnection = 1u << 0,
    kReachabilityReachable = 1u << 1,
    kReachabilityConnectionRequired = 1u << 2,
    kReachabilityIsLocalAddress = 1u << 16,
    kReachabilityIsDirect = 1u << 17,
    kReachabilityIsCellular = 1u << 18,
};

// An IPv4 address record as the reachability service takes it.
struct ReachabilityAddress
{
    uint8_t length = 16;
    uint8_t family = 2;   // IPv4
    uint16_t port = 0;    // network byte order
    uint32_t address = 0; // network byte order
    uint8_t zero[8] = {};
};
static_assert(sizeof(ReachabilityAddress) == 16);

// The flags for the address; nothing when they cannot be read (a record that is not a 16-byte IPv4
// record, an unreadable routing table, an unknown override text).
std::optional<uint32_t> GetReachabilityFlags(const ReachabilityAddress& address);

// The flags of an override text: "none", "carrier" or "local"; nothing for any other text.
std::optional<uint32_t> ReachabilityOverrideFlags(std::string_view setting);

// The interface flags (IFF_UP, IFF_RUNNING, IFF_LOOPBACK, ...) of a named interface; nothing when the
// interface is unknown.
using InterfaceFlagsLookup = std::function<std::optional<unsigned>(const std::string& name)>;

// The machine's flags for an address (network byte order) from the text of a routing table in the
// layout of /proc/net/route and the interfaces' flags: reachable when an up route covers the address (for
// the zero address: a default route) through an interface that is up, running and not the loopback.
// Nothing when the text is not such a table.
std::optional<uint32_t> ReachabilityFlagsFromRouteTable(std::string_view routeTable, uint32_t address,
                                                        const InterfaceFlagsLookup& interfaceFlags);

} // namespace net
