#include "tools/netservers/NetServers.h"

namespace netservers
{
bool ServerBase::Start(uint16_t port, const std::string& host, uint16_t maxConnections)
{
    if (IsRunning())
        return false;
    m_Peer.reset(RakNet::RakPeerInterface::GetInstance());
    RakNet::SocketDescriptor socket(port, host.c_str());
    if (!m_Peer->Startup(maxConnections, 0, &socket, 1))
    {
        m_Peer.reset();
        return false;
    }
    m_Peer->SetMaximumIncomingConnections(maxConnections);
    OnStarted();
    return true;
}

void ServerBase::Stop()
{
    if (m_Peer)
        m_Peer->Shutdown(100);
    m_Peer.reset();
}

uint16_t ServerBase::Port() const
{
    return m_Peer ? m_Peer->GetInternalID().port : 0;
}

RakNet::SystemAddress ServerBase::Address() const
{
    if (!m_Peer)
        return RakNet::UNASSIGNED_SYSTEM_ADDRESS;
    RakNet::SystemAddress address = m_Peer->GetInternalID();
    if (address.binaryAddress == 0)
        address.SetBinaryAddress("127.0.0.1");
    return address;
}

void ServerBase::Update()
{
    if (!m_Peer)
        return;
    while (RakNet::Packet* packet = m_Peer->ReceiveIgnoreRPC())
    {
        if (packet->length > 0)
            Handle(*packet);
        m_Peer->DeallocatePacket(packet);
    }
}

bool ServerBase::Reply(const RakNet::BitStream& message, const RakNet::SystemAddress& target)
{
    return m_Peer->Send(&message, RakNet::HIGH_PRIORITY, RakNet::RELIABLE_ORDERED, 0, target, false);
}
} // namespace netservers
