#include "platform/rudp/NatTypeDetectionClient.h"

#include "platform/rudp/Log.h"

#include <algorithm>

namespace RakNet
{
bool NatTypeDetectionClient::DetectNATType(const SystemAddress& tester)
{
    if (!m_Peer)
        return false;
    const unsigned char request = ID_NAT_TYPE_DETECTION_REQUEST;
    if (!m_Peer->SendUnconnected(tester, &request, 1))
        return false;
    if (std::find(m_Asked.begin(), m_Asked.end(), tester) == m_Asked.end())
        m_Asked.push_back(tester);
    return true;
}

bool NatTypeDetectionClient::OnUnconnectedMessage(const unsigned char* data, uint32_t length, const SystemAddress& sender)
{
    if (data[0] != ID_NAT_TYPE_DETECTION_RESULT)
        return false;
    const auto asked = std::find(m_Asked.begin(), m_Asked.end(), sender);
    if (asked == m_Asked.end())
    {
        LogLine("Dropped a NAT type answer from %s, which was not asked", sender.ToString().c_str());
        return true;
    }
    if (length < 2)
    {
        LogLine("Dropped a short NAT type answer from %s", sender.ToString().c_str());
        return true;
    }
    m_Asked.erase(asked);
    const unsigned char result[2] = {ID_NAT_TYPE_DETECTION_RESULT, data[1]};
    m_Peer->QueuePacket(sender, UNASSIGNED_RAKNET_GUID, result, sizeof(result));
    return true;
}
} // namespace RakNet
