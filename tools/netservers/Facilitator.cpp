#include "platform/rudp/Log.h"
#include "platform/rudp/NatPunchthroughClient.h"
#include "tools/netservers/NetServers.h"

#include <algorithm>

using namespace RakNet;

namespace netservers
{
namespace
{
// Punch-throughs one system may have running at a time.
constexpr long kMaxAttemptsPerSystem = 8;

void WriteConnectAtTime(BitStream& message, RakNetGUID other, const SystemAddress& address, bool initiator)
{
    message.Write(static_cast<unsigned char>(ID_NAT_CONNECT_AT_TIME));
    message.Write(other.g);
    message.WriteBits(reinterpret_cast<const unsigned char*>(&address.binaryAddress), 32);
    message.Write(address.port);
    message.Write(static_cast<uint8_t>(initiator ? 1 : 0));
}
} // namespace

void Facilitator::Handle(Packet& packet)
{
    const Time now = GetTime();
    std::erase_if(m_Attempts, [now](const Attempt& attempt) { return now - attempt.start > 2 * kPunchTimeoutMs; });
    const unsigned char id = packet.data[0];
    if (id == ID_DISCONNECTION_NOTIFICATION || id == ID_CONNECTION_LOST)
    {
        // The initiators of attempts towards a system that went away learn it.
        for (const Attempt& attempt : m_Attempts)
            if (attempt.targetAddress == packet.systemAddress)
            {
                BitStream lost;
                lost.Write(static_cast<unsigned char>(ID_NAT_CONNECTION_TO_TARGET_LOST));
                lost.Write(attempt.target.g);
                Reply(lost, attempt.initiator);
            }
        std::erase_if(m_Attempts, [&](const Attempt& attempt) {
            return attempt.targetAddress == packet.systemAddress || attempt.initiator == packet.systemAddress;
        });
        return;
    }
    if (id == ID_NEW_INCOMING_CONNECTION)
        return;
    if (id != ID_NAT_PUNCHTHROUGH_REQUEST)
    {
        LogLine("Facilitator: dropped unknown message %u from %s", id, packet.systemAddress.ToString().c_str());
        return;
    }
    BitStream in(packet.data, packet.length);
    in.IgnoreBytes(1);
    uint64_t target = 0;
    if (!in.Read(target))
    {
        LogLine("Facilitator: dropped a short punch-through request from %s", packet.systemAddress.ToString().c_str());
        return;
    }
    const RakNetGUID targetGuid(target);
    const SystemAddress targetAddress = m_Peer->GetSystemAddressFromGuid(targetGuid);
    if (targetAddress == UNASSIGNED_SYSTEM_ADDRESS || targetAddress == packet.systemAddress || targetGuid == m_Peer->GetMyGUID())
    {
        BitStream notConnected;
        notConnected.Write(static_cast<unsigned char>(ID_NAT_TARGET_NOT_CONNECTED));
        notConnected.Write(target);
        Reply(notConnected, packet.systemAddress);
        return;
    }
    const auto pending = std::count_if(m_Attempts.begin(), m_Attempts.end(),
                                       [&](const Attempt& attempt) { return attempt.initiator == packet.systemAddress; });
    if (pending >= kMaxAttemptsPerSystem)
    {
        LogLine("Facilitator: %s already has %ld punch-throughs running; this one is dropped",
                packet.systemAddress.ToString().c_str(), static_cast<long>(pending));
        return;
    }
    BitStream toInitiator;
    WriteConnectAtTime(toInitiator, targetGuid, targetAddress, true);
    BitStream toTarget;
    WriteConnectAtTime(toTarget, packet.guid, packet.systemAddress, false);
    Reply(toInitiator, packet.systemAddress);
    Reply(toTarget, targetAddress);
    m_Attempts.push_back({packet.systemAddress, targetGuid, targetAddress, now});
}
} // namespace netservers
