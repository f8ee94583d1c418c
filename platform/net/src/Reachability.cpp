/*
 * Turns an address record into reachability flags, from an override text or from the kernel's
 * routing table. The record is checked first, then the environment variable, and the table is read
 * when no override is set. The table parser takes its text and its interface lookup as arguments,
 * so it can run on a made-up table; the live path hands it /proc/net/route and an ioctl query. No
 * state is kept between calls.
 */
#include "platform/net/Reachability.h"

#include <net/if.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <vector>

namespace net
{
namespace
{
constexpr unsigned kRouteUp = 0x0001;     // RTF_UP
constexpr unsigned kRouteReject = 0x0200; // RTF_REJECT

std::vector<std::string> Words(const std::string& line)
{
    std::istringstream in(line);
    return {std::istream_iterator<std::string>(in), std::istream_iterator<std::string>()};
}

// Accepts one to eight characters, which fit 32 bits, and requires strtoul to use them all, so
// "00FFxx" gives nothing instead of 0x00FF.
std::optional<uint32_t> Hex(const std::string& text)
{
    if (text.empty() || text.size() > 8)
        return std::nullopt;
    char* end = nullptr;
    const unsigned long value = std::strtoul(text.c_str(), &end, 16);
    if (end != text.c_str() + text.size())
        return std::nullopt;
    return static_cast<uint32_t>(value);
}

// The flags of a live interface from the kernel, asked through a datagram socket.
std::optional<unsigned> KernelInterfaceFlags(const std::string& name)
{
    // IFNAMSIZ counts the closing zero byte. The zeroed request supplies that byte, since the copy
    // below brings just the name's characters.
    if (name.empty() || name.size() >= IFNAMSIZ)
        return std::nullopt;
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return std::nullopt;
    ifreq request{};
    std::memcpy(request.ifr_name, name.c_str(), name.size());
    const int result = ioctl(fd, SIOCGIFFLAGS, &request);
    // Closed before the result is looked at, so the failure path releases the socket too.
    close(fd);
    if (result != 0)
        return std::nullopt;
    // The field is a signed short; going through unsigned short keeps a set top bit from spreading
    // into the upper half of the result.
    return static_cast<unsigned short>(request.ifr_flags);
}

std::optional<uint32_t> MachineFlags(uint32_t address)
{
    std::ifstream in("/proc/net/route");
    if (!in)
        return std::nullopt;
    const std::string table((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return ReachabilityFlagsFromRouteTable(table, address, &KernelInterfaceFlags);
}
} // namespace

std::optional<uint32_t> ReachabilityOverrideFlags(std::string_view setting)
{
    if (setting == "none")
        return 0u;
    if (setting == "carrier")
        return kReachabilityReachable | kReachabilityIsCellular;
    if (setting == "local")
        return kReachabilityReachable;
    return std::nullopt;
}

std::optional<uint32_t> ReachabilityFlagsFromRouteTable(std::string_view routeTable, uint32_t address,
                                                        const InterfaceFlagsLookup& interfaceFlags)
{
    std::istringstream in{std::string(routeTable)};
    std::string line;
    if (!std::getline(in, line))
        return std::nullopt;
    // The columns are found by their names in the head line.
    const std::vector<std::string> head = Words(line);
    // The column count stands for "not found", as no valid index can equal it.
    size_t iface = head.size(), destination = head.size(), flags = head.size(), mask = head.size();
    for (size_t i = 0; i < head.size(); ++i)
    {
        if (head[i] == "Iface")
            iface = i;
        else if (head[i] == "Destination")
            destination = i;
        else if (head[i] == "Flags")
            flags = i;
        else if (head[i] == "Mask")
            mask = i;
    }
    if (iface == head.size() || destination == head.size() || flags == head.size() || mask == head.size())
        return std::nullopt;
    uint32_t answer = 0;
    while (std::getline(in, line))
    {
        const std::vector<std::string> words = Words(line);
        if (words.empty())
            continue;
        // A row that does not fit the head line makes the whole table unreadable; it is not
        // skipped, because its columns could no longer be matched to their names.
        if (words.size() != head.size())
            return std::nullopt;
        const std::optional<uint32_t> routeDestination = Hex(words[destination]);
        const std::optional<uint32_t> routeFlags = Hex(words[flags]);
        const std::optional<uint32_t> routeMask = Hex(words[mask]);
        if (!routeDestination || !routeFlags || !routeMask)
            return std::nullopt;
        // The kernel writes both in the byte order of the address, so they compare as they are.
        if ((address & *routeMask) != *routeDestination)
            continue;
        if ((*routeFlags & kRouteUp) == 0 || (*routeFlags & kRouteReject) != 0)
            continue;
        // An empty lookup or an unknown interface leaves this row without effect. The loop goes on
        // after a match, so a malformed later row still turns the answer into nothing.
        const std::optional<unsigned> link = interfaceFlags ? interfaceFlags(words[iface]) : std::nullopt;
        if (link && (*link & IFF_UP) != 0 && (*link & IFF_RUNNING) != 0 && (*link & IFF_LOOPBACK) == 0)
            answer = kReachabilityReachable;
    }
    return answer;
}

std::optional<uint32_t> GetReachabilityFlags(const ReachabilityAddress& address)
{
    if (address.length != sizeof(ReachabilityAddress) || address.family != 2)
        return std::nullopt;
    const char* setting = std::getenv("TORVO_NET_REACHABILITY");
    // Once the variable holds text its answer is final: an unknown word returns nothing and does
    // not fall back to the machine.
    if (setting != nullptr && setting[0] != '\0')
        return ReachabilityOverrideFlags(setting);
    return MachineFlags(address.address);
}

} // namespace net
