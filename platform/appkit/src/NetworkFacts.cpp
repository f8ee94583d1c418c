/*
 * Finds the name of the Wi-Fi interface and reads its hardware address from the system's network
 * folder. The name comes from an explicit setting or else from the environment, and the result is
 * the address in upper case, a fixed placeholder when no interface is named, or an empty string
 * when reading or checking fails.
 */
#include "platform/appkit/NetworkFacts.h"

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <mutex>

namespace ak
{
const char* const kWithheldHardwareAddress = "02:00:00:00:00:00";

namespace
{
struct NetworkFactsState
{
    std::mutex mutex;
    std::string interface;
    std::string root;
};
NetworkFactsState& NetworkState()
{
    static NetworkFactsState s;
    return s;
}

bool IsAddressText(const std::string& text)
{
    if (text.size() != 17)
        return false;
    // Every third character, at indexes 2, 5, 8, 11 and 14, must be a colon; the other twelve must
    // be hex digits.
    for (size_t i = 0; i < text.size(); ++i)
        if (i % 3 == 2 ? text[i] != ':' : !std::isxdigit(static_cast<unsigned char>(text[i])))
            return false;
    return true;
}
} // namespace

void SetWifiInterface(const std::string& name)
{
    NetworkFactsState& s = NetworkState();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.interface = name;
}

std::string WifiInterface()
{
    NetworkFactsState& s = NetworkState();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!s.interface.empty())
        return s.interface;
    const char* env = std::getenv("TORVO_WIFI_INTERFACE");
    return env ? env : "";
}

void SetNetworkInterfaceRootForTests(const std::string& folder)
{
    NetworkFactsState& s = NetworkState();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.root = folder;
}

std::string WifiHardwareAddress()
{
    // Called before the lock below is taken: it locks the same mutex, which is not recursive.
    const std::string name = WifiInterface();
    if (name.empty())
        return kWithheldHardwareAddress;
    // The name must stay a single folder name once it is joined into the path.
    if (name.find('/') != std::string::npos || name == "." || name == "..")
        return std::string();
    std::string root;
    {
        NetworkFactsState& s = NetworkState();
        std::lock_guard<std::mutex> lock(s.mutex);
        root = s.root.empty() ? "/sys/class/net" : s.root;
    }
    std::ifstream in(root + "/" + name + "/address");
    std::string text;
    if (!std::getline(in, text))
        return std::string();
    for (char& c : text)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return IsAddressText(text) ? text : std::string();
}
} // namespace ak
