#include "platform/rudp/Log.h"
#include "tools/netservers/NetServers.h"

using namespace RakNet;

namespace netservers
{
// Answers the NAT type detection request (an unconnected 107) with the configured type.
class ConnectionTesterServer::NatTypeAnswerer : public PluginInterface
{
public:
    explicit NatTypeAnswerer(const uint8_t& type) : m_Type(type) {}
    bool OnUnconnectedMessage(const unsigned char* data, uint32_t, const SystemAddress& sender) override
    {
        if (data[0] != ID_NAT_TYPE_DETECTION_REQUEST)
            return false;
        const unsigned char answer[2] = {ID_NAT_TYPE_DETECTION_RESULT, m_Type};
        m_Peer->SendUnconnected(sender, answer, sizeof(answer));
        return true;
    }

private:
    const uint8_t& m_Type;
};

ConnectionTesterServer::ConnectionTesterServer() : m_Answerer(std::make_unique<NatTypeAnswerer>(m_NatType)) {}

ConnectionTesterServer::~ConnectionTesterServer()
{
    if (m_Peer)
        m_Peer->DetachPlugin(m_Answerer.get());
}

void ConnectionTesterServer::OnStarted()
{
    m_Peer->AttachPlugin(m_Answerer.get());
}

void ConnectionTesterServer::Handle(Packet& packet)
{
    const unsigned char id = packet.data[0];
    const auto connectBack = m_ConnectBacks.find(packet.systemAddress);
    if (connectBack != m_ConnectBacks.end() && id >= ID_CONNECTION_REQUEST_ACCEPTED && id <= ID_INVALID_PASSWORD &&
        id != ID_NEW_INCOMING_CONNECTION)
    {
        // The outcome of a connect-back: reached (the requester saw our connection) or not (254).
        const SystemAddress requester = connectBack->second;
        m_ConnectBacks.erase(connectBack);
        if (id == ID_CONNECTION_REQUEST_ACCEPTED)
            m_Peer->CloseConnection(packet.systemAddress, true);
        else
        {
            BitStream failed;
            failed.Write(static_cast<unsigned char>(ID_CONNECTION_TEST_FAILED));
            Reply(failed, requester);
        }
        return;
    }
    if (id == ID_NEW_INCOMING_CONNECTION || id == ID_DISCONNECTION_NOTIFICATION || id == ID_CONNECTION_LOST)
        return;
    if (id != ID_CONNECTION_TEST_REQUEST)
    {
        LogLine("Connection tester: dropped unknown message %u from %s", id, packet.systemAddress.ToString().c_str());
        return;
    }
    BitStream in(packet.data, packet.length);
    in.IgnoreBytes(1);
    int32_t port = 0;
    if (!in.Read(port) || port <= 0 || port > 65535)
    {
        LogLine("Connection tester: dropped a malformed test request from %s", packet.systemAddress.ToString().c_str());
        return;
    }
    SystemAddress target = packet.systemAddress;
    target.port = static_cast<uint16_t>(port);
    if (m_ConnectBacks.count(target) || m_Peer->IsConnected(target, true, true))
        return;
    if (!m_Peer->Connect(target.ToString(false).c_str(), target.port, nullptr, 0, 0, m_Attempts, m_IntervalMs))
    {
        BitStream failed;
        failed.Write(static_cast<unsigned char>(ID_CONNECTION_TEST_FAILED));
        Reply(failed, packet.systemAddress);
        return;
    }
    m_ConnectBacks[target] = packet.systemAddress;
}
} // namespace netservers
