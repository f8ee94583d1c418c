// Reachability from a routing table and the interfaces' flags, and the setting that overrides the machine.
#include <gtest/gtest.h>

#include <net/if.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <string>

#include "platform/net/Reachability.h"

namespace
{
// Checks two ways of getting reachability flags: parsing route table text together with interface
// flags, and reading an environment variable. The first test sends each table through a helper
// that wraps a map of interface flags as the lookup the parser calls, so it needs no real network.
// The second test calls the public query itself and changes process-wide environment state, which
// it saves first and puts back at the end. In both, an empty optional means no answer could be
// given, while 0 is a real answer of not reachable.
constexpr char kHead[] =
    "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n";
// A default route through eth0 and the link's own subnet 192.0.2.0/24, as the kernel writes them.
constexpr char kDefaultRoute[] = "eth0\t00000000\t010200C0\t0003\t0\t0\t100\t00000000\t0\t0\t0\n";
constexpr char kSubnetRoute[] = "eth0\t000200C0\t00000000\t0001\t0\t0\t100\t00FFFFFF\t0\t0\t0\n";

// Both IFF_UP and IFF_RUNNING matter: the cases below that leave out either one expect 0.
constexpr unsigned kLive = IFF_UP | IFF_RUNNING | IFF_BROADCAST;
// 192.0.2.5 in network byte order.
constexpr uint32_t kOnSubnet = 0x050200C0u;

std::optional<uint32_t> Flags(const std::string& table, uint32_t address,
                              std::map<std::string, unsigned> links)
{
    return net::ReachabilityFlagsFromRouteTable(table, address,
                                                [links](const std::string& name) -> std::optional<unsigned>
                                                {
                                                    auto found = links.find(name);
                                                    // An unknown name gives an empty optional rather
                                                    // than 0, so the parser can tell a missing interface
                                                    // from one with no flags set.
                                                    if (found == links.end())
                                                        return std::nullopt;
                                                    return found->second;
                                                });
}

TEST(Reachability, TheRouteTableAndInterfacesDecide)
{
    // A std::string, because two character arrays cannot be joined with +.
    const std::string head = kHead;
    struct Case
    {
        const char* what;
        std::string table;
        uint32_t address;
        std::map<std::string, unsigned> links;
        // Malformed text expects nullopt; a well-formed table without a usable route expects 0,
        // even when it holds only the head line.
        std::optional<uint32_t> flags;
    };
    // The route flags column is hexadecimal: 0001 is up, 0002 gateway, 0200 reject. So 0003 is a
    // usable gateway route, 0002 is not up, and 0201 is up but rejecting. In the case with two
    // default routes, the live one has the worse metric (600 against 100) and still counts.
    const Case cases[] = {
        {"a default route over a live interface",
         head + kDefaultRoute + kSubnetRoute,
         0,
         {{"eth0", kLive}},
         net::kReachabilityReachable},
        {"the interface is down", head + kDefaultRoute, 0, {{"eth0", IFF_BROADCAST}}, 0u},
        {"the interface has no carrier", head + kDefaultRoute, 0, {{"eth0", IFF_UP | IFF_BROADCAST}}, 0u},
        {"the interface is unknown", head + kDefaultRoute, 0, {}, 0u},
        {"no default route", head + kSubnetRoute, 0, {{"eth0", kLive}}, 0u},
        {"an address on the subnet without a default route",
         head + kSubnetRoute,
         kOnSubnet,
         {{"eth0", kLive}},
         net::kReachabilityReachable},
        {"a default route through the loopback",
         head + "lo\t00000000\t00000000\t0001\t0\t0\t0\t00000000\t0\t0\t0\n",
         0,
         {{"lo", IFF_UP | IFF_RUNNING | IFF_LOOPBACK}},
         0u},
        {"a default route that is not up",
         head + "eth0\t00000000\t010200C0\t0002\t0\t0\t100\t00000000\t0\t0\t0\n",
         0,
         {{"eth0", kLive}},
         0u},
        {"a rejecting default route",
         head + "eth0\t00000000\t00000000\t0201\t0\t0\t0\t00000000\t0\t0\t0\n",
         0,
         {{"eth0", kLive}},
         0u},
        {"a second default route that is live",
         head + "wlan0\t00000000\t010200C0\t0003\t0\t0\t600\t00000000\t0\t0\t0\n" + kDefaultRoute,
         0,
         {{"eth0", IFF_BROADCAST}, {"wlan0", kLive}},
         net::kReachabilityReachable},
        {"only the head line", head, 0, {{"eth0", kLive}}, 0u},
        {"an empty text", "", 0, {{"eth0", kLive}}, std::nullopt},
        {"not a route table", "hello world\n", 0, {{"eth0", kLive}}, std::nullopt},
        {"a row of the wrong width", head + "eth0\t00000000\t0003\n", 0, {{"eth0", kLive}}, std::nullopt},
        {"a row that is not hexadecimal",
         head + "eth0\t0000000Z\t010200C0\t0003\t0\t0\t100\t00000000\t0\t0\t0\n",
         0,
         {{"eth0", kLive}},
         std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Flags(c.table, c.address, c.links), c.flags) << c.what;
}

TEST(Reachability, TheSettingOverridesTheMachine)
{
    const char* before = std::getenv("TORVO_NET_REACHABILITY");
    // Copied before the first setenv, which may invalidate the text getenv returned. Afterwards
    // the old pointer is only compared with null.
    const std::string kept = before != nullptr ? before : "";
    struct Case
    {
        const char* setting;
        std::optional<uint32_t> flags;
    };
    const Case cases[] = {
        {"none", 0u},
        {"carrier", net::kReachabilityReachable | net::kReachabilityIsCellular},
        {"local", net::kReachabilityReachable},
        {"wifi", std::nullopt},
    };
    for (const Case& c : cases)
    {
        // The last argument asks for overwriting; without it the first setting would stay for
        // every later case.
        setenv("TORVO_NET_REACHABILITY", c.setting, 1);
        EXPECT_EQ(net::GetReachabilityFlags(net::ReachabilityAddress{}), c.flags) << c.setting;
    }
    // A record that is not a 16-byte IPv4 record cannot be asked about.
    setenv("TORVO_NET_REACHABILITY", "local", 1);
    // The setting is "local", which gave a reachable answer above, so the empty result here comes
    // from the family alone.
    net::ReachabilityAddress ipv6;
    ipv6.family = 30;
    EXPECT_EQ(net::GetReachabilityFlags(ipv6), std::nullopt);
    // EXPECT_EQ does not leave the test on failure, so this restore still runs. A variable that
    // was unset is removed rather than left behind as an empty string.
    if (before != nullptr)
        setenv("TORVO_NET_REACHABILITY", kept.c_str(), 1);
    else
        unsetenv("TORVO_NET_REACHABILITY");
}
} // namespace
