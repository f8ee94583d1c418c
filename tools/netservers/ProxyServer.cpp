#include "platform/rudp/Log.h"
#include "tools/netservers/NetServers.h"

#include <set>

using namespace RakNet;

namespace netservers
{
RakNet::BitStream ProxyServer::WriteServerInit()
{
    BitStream init;
    init.Write(static_cast<unsigned char>(ID_PROXY_SERVER_INIT));
    init.Write(static_cast<int32_t>(1));
    return init;
}

void ProxyServer::Forward(const SystemAddress& server, const SystemAddress& client, const unsigned char* data, uint32_t length)
{
    BitStream message;
    message.Write(static_cast<unsigned char>(ID_PROXY_RELAYED_MESSAGE));
    WriteRelayAddress(message, client);
    message.Write(reinterpret_cast<const char*>(data), length);
    Reply(message, server);
}

void ProxyServer::Handle(Packet& packet)
{
    const std::string from = packet.systemAddress.ToString();
    const unsigned char id = packet.data[0];
    switch (id)
    {
    case ID_NEW_INCOMING_CONNECTION:
        return;
    case ID_DISCONNECTION_NOTIFICATION:
    case ID_CONNECTION_LOST:
    {
        if (const auto client = m_Clients.find(packet.systemAddress); client != m_Clients.end())
        {
            const unsigned char notice = ID_DISCONNECTION_NOTIFICATION;
            Forward(client->second, client->first, &notice, 1);
            m_Clients.erase(client);
        }
        if (m_Servers.erase(packet.systemAddress) > 0)
            std::erase_if(m_Clients, [&](const auto& entry) { return entry.second == packet.systemAddress; });
        return;
    }
    case ID_PROXY_SERVER_INIT:
    {
        BitStream in(packet.data, packet.length);
        in.IgnoreBytes(1);
        int32_t version = 0;
        if (!in.Read(version))
        {
            LogLine("Proxy: dropped a short server init from %s", from.c_str());
            return;
        }
        uint16_t relayPort = 0;
        if (const auto known = m_Servers.find(packet.systemAddress); known != m_Servers.end())
            relayPort = known->second;
        else
        {
            std::set<uint16_t> taken;
            for (const auto& [address, port] : m_Servers)
                taken.insert(port);
            for (uint32_t i = 0; i < m_RelayPortCount && relayPort == 0; ++i)
                if (!taken.count(static_cast<uint16_t>(m_FirstRelayPort + i)))
                    relayPort = static_cast<uint16_t>(m_FirstRelayPort + i);
            if (relayPort != 0)
                m_Servers[packet.systemAddress] = relayPort;
        }
        BitStream reply;
        reply.Write(static_cast<unsigned char>(ID_PROXY_SERVER_INIT));
        reply.Write(kProxyVersion);
        reply.Write(relayPort);
        Reply(reply, packet.systemAddress);
        return;
    }
    case ID_PROXY_CLIENT_INIT:
    {
        BitStream in(packet.data, packet.length);
        in.IgnoreBytes(1);
        int32_t version = 0;
        SystemAddress server;
        bool hasPassword = false;
        if (!in.Read(version) || !ReadRelayAddress(in, server) || !in.Read(hasPassword))
        {
            LogLine("Proxy: dropped a short client init from %s", from.c_str());
            return;
        }
        if (hasPassword)
        {
            uint64_t length = 0;
            if (!in.Read(length) || length > in.GetNumberOfUnreadBits() / 8 || !in.IgnoreBytes(static_cast<uint32_t>(length)))
            {
                LogLine("Proxy: dropped a client init from %s whose password runs past its end", from.c_str());
                return;
            }
        }
        if (!m_Servers.count(server))
        {
            LogLine("Proxy: %s asked for %s, which is not a server of this proxy", from.c_str(), server.ToString().c_str());
            return;
        }
        m_Clients[packet.systemAddress] = server;
        BitStream init;
        init.Write(static_cast<unsigned char>(ID_REQUEST_CLIENT_INIT));
        init.Write(kProxyVersion);
        Forward(server, packet.systemAddress, init.GetData(), init.GetNumberOfBytesUsed());
        return;
    }
    case ID_PROXY_CLIENT_MESSAGE:
    {
        const auto client = m_Clients.find(packet.systemAddress);
        if (client == m_Clients.end())
        {
            LogLine("Proxy: dropped a relayed message from %s, which has no server here", from.c_str());
            return;
        }
        if (packet.length < 2)
        {
            LogLine("Proxy: dropped an empty relayed message from %s", from.c_str());
            return;
        }
        Forward(client->second, client->first, packet.data + 1, packet.length - 1);
        return;
    }
    case ID_PROXY_SERVER_MESSAGE:
    {
        if (!m_Servers.count(packet.systemAddress))
        {
            LogLine("Proxy: dropped a relay prefix from %s, which is not a server of this proxy", from.c_str());
            return;
        }
        constexpr uint32_t kOffset = 1 + kRelayAddressBytes;
        BitStream in(packet.data, packet.length);
        in.IgnoreBytes(1);
        SystemAddress client;
        if (packet.length <= kOffset || !ReadRelayAddress(in, client))
        {
            LogLine("Proxy: dropped a short relay message (%u bytes) from %s", packet.length, from.c_str());
            return;
        }
        const auto known = m_Clients.find(client);
        if (known == m_Clients.end() || known->second != packet.systemAddress)
        {
            LogLine("Proxy: dropped a message from %s for %s, which is not its client", from.c_str(), client.ToString().c_str());
            return;
        }
        m_Peer->Send(reinterpret_cast<const char*>(packet.data + kOffset), static_cast<int>(packet.length - kOffset),
                     HIGH_PRIORITY, RELIABLE_ORDERED, 0, client, false);
        return;
    }
    default:
        LogLine("Proxy: dropped unknown message %u from %s", id, from.c_str());
    }
}
} // namespace netservers
