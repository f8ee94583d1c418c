#include "platform/rudp/RakNetTypes.h"

#include "platform/rudp/BitStream.h"

#include <arpa/inet.h>

#include <chrono>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <thread>

namespace RakNet
{
const SystemAddress UNASSIGNED_SYSTEM_ADDRESS;
const RakNetGUID UNASSIGNED_RAKNET_GUID;
const NetworkID UNASSIGNED_NETWORK_ID;

Time GetTime()
{
    using namespace std::chrono;
    return static_cast<Time>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void RakSleep(uint32_t milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

SystemAddress::SystemAddress(const char* dottedText, uint16_t hostPort) : port(hostPort)
{
    if (dottedText && dottedText[0] != '\0')
        SetBinaryAddress(dottedText);
}

bool SystemAddress::SetBinaryAddress(const char* text)
{
    if (!text)
        return false;
    std::string host(text);
    std::string portText;
    if (const size_t bar = host.find('|'); bar != std::string::npos)
    {
        portText = host.substr(bar + 1);
        host.resize(bar);
    }
    in_addr parsed{};
    if (inet_pton(AF_INET, host.c_str(), &parsed) != 1)
        return false;
    uint16_t parsedPort = port;
    if (!portText.empty())
    {
        char* end = nullptr;
        const unsigned long value = std::strtoul(portText.c_str(), &end, 10);
        if (*end != '\0' || value > 65535)
            return false;
        parsedPort = static_cast<uint16_t>(value);
    }
    binaryAddress = parsed.s_addr;
    port = parsedPort;
    return true;
}

std::string SystemAddress::ToString(bool writePort) const
{
    in_addr address{};
    address.s_addr = binaryAddress;
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &address, text, sizeof(text));
    std::string result(text);
    if (writePort)
        result += "|" + std::to_string(port);
    return result;
}

std::string RakNetGUID::ToString() const
{
    char text[24];
    std::snprintf(text, sizeof(text), "%" PRIu64, g);
    return text;
}

bool RakNetGUID::FromString(const char* text)
{
    if (!text || text[0] < '0' || text[0] > '9')
        return false;
    errno = 0;
    char* end = nullptr;
    const unsigned long long value = std::strtoull(text, &end, 10);
    if (*end != '\0' || errno == ERANGE)
        return false;
    g = value;
    return true;
}

RakNetGUID RakNetGUID::Random()
{
    static thread_local std::mt19937_64 generator{std::random_device{}()};
    RakNetGUID guid;
    do
        guid.g = generator();
    while (guid.g == UINT64_MAX);
    return guid;
}

void WriteRelayAddress(BitStream& stream, const SystemAddress& address)
{
    const uint32_t inverted = ~address.binaryAddress;
    stream.WriteBits(reinterpret_cast<const unsigned char*>(&inverted), 32);
    stream.Write(address.port);
}

bool ReadRelayAddress(BitStream& stream, SystemAddress& address)
{
    if (stream.GetNumberOfUnreadBits() < kRelayAddressBytes * 8)
        return false;
    uint32_t inverted = 0;
    stream.ReadBits(reinterpret_cast<unsigned char*>(&inverted), 32);
    address.binaryAddress = ~inverted;
    return stream.Read(address.port);
}
} // namespace RakNet
