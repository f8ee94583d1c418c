#pragma once
// The device's network facts: the Wi-Fi interface's hardware address as the platform reports it. Since
// iOS 7 the platform withholds hardware addresses and answers "02:00:00:00:00:00"; this stand-in does the
// same unless a setting names an interface (SetWifiInterface, else $TORVO_WIFI_INTERFACE), whose address
// is then read from /sys/class/net/<interface>/address in upper case.
#include <string>

namespace ak
{
extern const char* const kWithheldHardwareAddress; // "02:00:00:00:00:00"

void SetWifiInterface(const std::string& name); // empty: back to the environment or the withheld address
std::string WifiInterface();
// The address text "AA:BB:CC:DD:EE:FF"; empty when the named interface has no readable address.
std::string WifiHardwareAddress();
// Where interface folders are looked up (tests); empty: /sys/class/net.
void SetNetworkInterfaceRootForTests(const std::string& folder);
} // namespace ak
