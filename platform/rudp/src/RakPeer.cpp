#include "platform/rudp/Log.h"
#include "platform/rudp/RakPeerInterface.h"

#include <enet/enet.h>

#include <algorithm>
#include <cstring>
#include <mutex>

namespace RakNet
{
namespace
{
// The peer whose host is being serviced on this thread: ENet's intercept callback has no user pointer.
thread_local RakPeerInterface* t_Servicing = nullptr;

int ENET_CALLBACK InterceptCallback(ENetHost* host, ENetEvent*)
{
    if (!t_Servicing)
        return 0;
    const SystemAddress sender(host->receivedAddress.host, host->receivedAddress.port);
    return t_Servicing->InterceptDatagram(host->receivedData, static_cast<uint32_t>(host->receivedDataLength), sender);
}

std::once_flag g_EnetInit;

void InitializeEnet()
{
    std::call_once(g_EnetInit, [] { enet_initialize(); });
}

// The handshake's own message, initiator to acceptor: [4, GUID (8), password length (2), password].
constexpr uint32_t kRequestHeaderBytes = 1 + 8 + 2;
// The acceptor's answer: [14, initiator's address as seen (4 raw + 2), acceptor's GUID (8)].
constexpr uint32_t kAcceptBytes = 1 + 6 + 8;

uint64_t ReadBigEndian64(const unsigned char* bytes)
{
    uint64_t value = 0;
    for (int i = 0; i < 8; ++i)
        value = (value << 8) | bytes[i];
    return value;
}

void WriteBigEndian64(unsigned char* bytes, uint64_t value)
{
    for (int i = 7; i >= 0; --i, value >>= 8)
        bytes[i] = static_cast<unsigned char>(value);
}

Packet* NewPacket(const SystemAddress& sender, RakNetGUID guid, const unsigned char* data, uint32_t length)
{
    Packet* packet = new Packet;
    packet->systemAddress = sender;
    packet->guid = guid;
    packet->length = length;
    packet->bitSize = length * 8;
    packet->data = new unsigned char[length > 0 ? length : 1];
    if (length > 0)
        std::memcpy(packet->data, data, length);
    return packet;
}
} // namespace

RakPeerInterface* RakPeerInterface::GetInstance()
{
    return new RakPeerInterface;
}

void RakPeerInterface::DestroyInstance(RakPeerInterface* peer)
{
    delete peer;
}

RakPeerInterface::RakPeerInterface() : m_Guid(RakNetGUID::Random())
{
    InitializeEnet();
}

RakPeerInterface::~RakPeerInterface()
{
    Shutdown(0);
    for (PluginInterface* plugin : m_Plugins)
        plugin->OnDetach();
}

bool RakPeerInterface::Startup(uint32_t maxConnections, uint32_t, const SocketDescriptor* socketDescriptors,
                               uint32_t socketDescriptorCount)
{
    if (m_Host || maxConnections == 0)
        return false;
    ENetAddress address{};
    address.host = ENET_HOST_ANY;
    address.port = 0;
    if (socketDescriptors && socketDescriptorCount > 0)
    {
        address.port = socketDescriptors[0].port;
        if (!socketDescriptors[0].hostAddress.empty())
        {
            SystemAddress parsed;
            if (!parsed.SetBinaryAddress(socketDescriptors[0].hostAddress.c_str()))
                return false;
            address.host = parsed.binaryAddress;
        }
    }
    // Pending handshakes get slots of their own beyond the connection limit, so a flood of them cannot take
    // the place of a system that completes its handshake.
    m_Host = enet_host_create(&address, maxConnections + kMaxPendingHandshakes, 1, 0, 0);
    if (!m_Host)
        return false;
    m_Host->intercept = InterceptCallback;
    m_Host->maximumPacketSize = kMaximumMessageBytes;
    ENetAddress bound{};
    enet_socket_get_address(m_Host->socket, &bound);
    m_BoundAddress = SystemAddress(bound.host, bound.port);
    m_BoundAddress.systemIndex = 0;
    m_MaxConnections = maxConnections;
    return true;
}

void RakPeerInterface::Shutdown(uint32_t blockDurationMs, unsigned char, PacketPriority)
{
    if (!m_Host)
        return;
    // With no time to wait, the host goes without a word: the others see the connection lost.
    bool anyConnected = false;
    for (auto& remote : m_Remotes)
    {
        if (remote->state != State::Connected)
            continue;
        for (PluginInterface* plugin : m_Plugins)
            plugin->OnClosedConnection(remote->address, remote->guid);
        if (remote->peer && blockDurationMs > 0)
        {
            enet_peer_disconnect(remote->peer, 1);
            remote->state = State::Closing;
            anyConnected = true;
        }
    }
    enet_host_flush(m_Host);
    if (anyConnected && blockDurationMs > 0)
    {
        // Wait for the notices to be acknowledged, servicing nothing but the disconnections.
        const Time end = GetTime() + blockDurationMs;
        ENetEvent event;
        RakPeerInterface* const outer = t_Servicing;
        t_Servicing = nullptr; // unconnected datagrams are not answered any more
        while (GetTime() < end && m_Host->connectedPeers > 0)
        {
            if (enet_host_service(m_Host, &event, 10) > 0 && event.type == ENET_EVENT_TYPE_RECEIVE)
                enet_packet_destroy(event.packet);
        }
        t_Servicing = outer;
    }
    enet_host_destroy(m_Host);
    m_Host = nullptr;
    m_Remotes.clear();
    for (Packet* packet : m_Queue)
        DeallocatePacket(packet);
    m_Queue.clear();
    m_BoundAddress = UNASSIGNED_SYSTEM_ADDRESS;
    m_FirstExternalID = UNASSIGNED_SYSTEM_ADDRESS;
}

RakPeerInterface::Remote* RakPeerInterface::FindByAddress(const SystemAddress& address)
{
    for (auto& remote : m_Remotes)
        if (remote->address == address && remote->state != State::Closing)
            return remote.get();
    return nullptr;
}

const RakPeerInterface::Remote* RakPeerInterface::FindByAddress(const SystemAddress& address) const
{
    return const_cast<RakPeerInterface*>(this)->FindByAddress(address);
}

RakPeerInterface::Remote* RakPeerInterface::FindByEnet(ENetPeer* peer)
{
    for (auto& remote : m_Remotes)
        if (remote->peer == peer)
            return remote.get();
    return nullptr;
}

void RakPeerInterface::ForgetEnetPeer(ENetPeer* peer)
{
    m_Remotes.erase(std::remove_if(m_Remotes.begin(), m_Remotes.end(),
                                   [peer](const std::unique_ptr<Remote>& remote) { return remote->peer == peer; }),
                    m_Remotes.end());
}

bool RakPeerInterface::Connect(const char* host, uint16_t remotePort, const char* passwordData, int passwordDataLength,
                               unsigned, unsigned sendConnectionAttemptCount, unsigned timeBetweenSendConnectionAttemptsMS,
                               Time timeoutTime)
{
    if (!m_Host || !host || remotePort == 0)
        return false;
    SystemAddress target;
    if (!target.SetBinaryAddress(host))
        return false;
    target.port = remotePort;
    if (Remote* existing = FindByAddress(target))
    {
        if (existing->state != State::Connected)
            return false;
        PushEvent(ID_ALREADY_CONNECTED, *existing);
        return true;
    }
    ENetAddress address{};
    address.host = target.binaryAddress;
    address.port = target.port;
    ENetPeer* peer = enet_host_connect(m_Host, &address, 1, 0);
    if (!peer)
        return false;
    const uint32_t attempts = std::max(1u, sendConnectionAttemptCount);
    const uint32_t wait = attempts * std::max(1u, timeBetweenSendConnectionAttemptsMS);
    enet_peer_timeout(peer, 0, wait, wait);
    auto remote = std::make_unique<Remote>();
    remote->peer = peer;
    remote->address = target;
    remote->state = State::Connecting;
    remote->incoming = false;
    if (passwordData && passwordDataLength > 0)
        remote->password.assign(passwordData, static_cast<size_t>(passwordDataLength));
    remote->timeoutMs = timeoutTime > 0 ? timeoutTime : m_DefaultTimeoutMs;
    remote->deadline = GetTime() + wait + kHandshakeTimeoutMs;
    m_Remotes.push_back(std::move(remote));
    enet_host_flush(m_Host);
    return true;
}

void RakPeerInterface::CloseConnection(const SystemAddress& target, bool sendDisconnectionNotification, unsigned char,
                                       PacketPriority)
{
    Remote* remote = FindByAddress(target);
    if (!remote)
        return;
    const bool wasConnected = remote->state == State::Connected;
    if (wasConnected)
        for (PluginInterface* plugin : m_Plugins)
            plugin->OnClosedConnection(remote->address, remote->guid);
    if (remote->peer && sendDisconnectionNotification && wasConnected)
    {
        enet_peer_disconnect(remote->peer, 1);
        remote->state = State::Closing;
        enet_host_flush(m_Host);
        return;
    }
    Drop(*remote);
}

void RakPeerInterface::Drop(Remote& remote)
{
    ENetPeer* peer = remote.peer;
    if (peer)
    {
        enet_peer_reset(peer);
        ForgetEnetPeer(peer);
        return;
    }
    m_Remotes.erase(std::remove_if(m_Remotes.begin(), m_Remotes.end(),
                                   [&remote](const std::unique_ptr<Remote>& r) { return r.get() == &remote; }),
                    m_Remotes.end());
}

bool RakPeerInterface::IsConnected(const SystemAddress& address, bool includeInProgress, bool includeDisconnecting) const
{
    for (const auto& remote : m_Remotes)
    {
        if (remote->address != address)
            continue;
        if (remote->state == State::Connected)
            return true;
        if (includeDisconnecting && remote->state == State::Closing)
            return true;
        if (includeInProgress && (remote->state == State::Connecting || remote->state == State::AwaitingReply ||
                                  remote->state == State::Pending))
            return true;
    }
    return false;
}

void RakPeerInterface::SetTimeoutTime(Time timeMs, const SystemAddress& target)
{
    const Time value = timeMs > 0 ? timeMs : kDefaultTimeoutMs;
    if (target == UNASSIGNED_SYSTEM_ADDRESS)
        m_DefaultTimeoutMs = value;
    for (auto& remote : m_Remotes)
        if (target == UNASSIGNED_SYSTEM_ADDRESS || remote->address == target)
        {
            remote->timeoutMs = value;
            if (remote->peer && remote->state == State::Connected)
                enet_peer_timeout(remote->peer, 0, static_cast<uint32_t>(value), static_cast<uint32_t>(value));
        }
}

uint16_t RakPeerInterface::NumberOfConnections() const
{
    uint16_t count = 0;
    for (const auto& remote : m_Remotes)
        if (remote->state == State::Connected)
            ++count;
    return count;
}

bool RakPeerInterface::GetConnectionList(SystemAddress* systems, uint16_t* count) const
{
    if (!count)
        return false;
    uint16_t written = 0;
    for (const auto& remote : m_Remotes)
        if (remote->state == State::Connected)
        {
            if (systems && written >= *count)
                break;
            if (systems)
                systems[written] = remote->address;
            ++written;
        }
    *count = written;
    return true;
}

SystemAddress RakPeerInterface::GetInternalID(const SystemAddress&, int) const
{
    return m_BoundAddress;
}

SystemAddress RakPeerInterface::GetExternalID(const SystemAddress& target) const
{
    if (target == UNASSIGNED_SYSTEM_ADDRESS)
        return m_FirstExternalID;
    const Remote* remote = FindByAddress(target);
    return remote ? remote->externalID : UNASSIGNED_SYSTEM_ADDRESS;
}

RakNetGUID RakPeerInterface::GetGuidFromSystemAddress(const SystemAddress& address) const
{
    if (address == UNASSIGNED_SYSTEM_ADDRESS)
        return m_Guid;
    const Remote* remote = FindByAddress(address);
    return remote && remote->state == State::Connected ? remote->guid : UNASSIGNED_RAKNET_GUID;
}

SystemAddress RakPeerInterface::GetSystemAddressFromGuid(const RakNetGUID& guid) const
{
    if (guid == m_Guid)
        return m_BoundAddress;
    for (const auto& remote : m_Remotes)
        if (remote->state == State::Connected && remote->guid == guid)
            return remote->address;
    return UNASSIGNED_SYSTEM_ADDRESS;
}

void RakPeerInterface::SetIncomingPassword(const char* passwordData, int passwordDataLength)
{
    if (passwordData && passwordDataLength > 0)
        m_IncomingPassword.assign(passwordData, static_cast<size_t>(passwordDataLength));
    else
        m_IncomingPassword.clear();
}

void RakPeerInterface::GetIncomingPassword(char* passwordData, int* passwordDataLength) const
{
    if (!passwordDataLength)
        return;
    const int length = std::min<int>(*passwordDataLength, static_cast<int>(m_IncomingPassword.size()));
    if (passwordData && length > 0)
        std::memcpy(passwordData, m_IncomingPassword.data(), static_cast<size_t>(length));
    *passwordDataLength = passwordData ? length : static_cast<int>(m_IncomingPassword.size());
}

bool RakPeerInterface::SendTo(Remote& remote, const unsigned char* data, uint32_t length, bool reliable)
{
    if (!remote.peer || length == 0)
        return remote.peer == nullptr && length > 0; // an injected connection takes nothing back
    ENetPacket* packet = enet_packet_create(data, length, reliable ? ENET_PACKET_FLAG_RELIABLE : 0);
    if (!packet)
        return false;
    if (enet_peer_send(remote.peer, 0, packet) < 0)
    {
        enet_packet_destroy(packet);
        return false;
    }
    return true;
}

bool RakPeerInterface::Send(const BitStream* stream, PacketPriority priority, PacketReliability reliability,
                            char orderingChannel, const SystemAddress& target, bool broadcast)
{
    if (!stream)
        return false;
    return Send(reinterpret_cast<const char*>(stream->GetData()), static_cast<int>(stream->GetNumberOfBytesUsed()),
                priority, reliability, orderingChannel, target, broadcast);
}

bool RakPeerInterface::Send(const char* data, int length, PacketPriority, PacketReliability reliability, char,
                            const SystemAddress& target, bool broadcast)
{
    if (!m_Host || !data || length <= 0 || static_cast<uint32_t>(length) > kMaximumMessageBytes)
        return false;
    const bool reliable = reliability == RELIABLE || reliability == RELIABLE_ORDERED || reliability == RELIABLE_SEQUENCED;
    const auto* bytes = reinterpret_cast<const unsigned char*>(data);
    bool sent = false;
    if (broadcast)
    {
        for (auto& remote : m_Remotes)
            if (remote->state == State::Connected && remote->address != target)
                sent = SendTo(*remote, bytes, static_cast<uint32_t>(length), reliable) || sent;
        sent = true;
    }
    else
    {
        Remote* remote = FindByAddress(target);
        if (!remote || remote->state != State::Connected)
            return false;
        sent = SendTo(*remote, bytes, static_cast<uint32_t>(length), reliable);
    }
    enet_host_flush(m_Host);
    return sent;
}

void RakPeerInterface::PushPacket(const SystemAddress& sender, RakNetGUID guid, const unsigned char* data, uint32_t length)
{
    m_Queue.push_back(NewPacket(sender, guid, data, length));
}

void RakPeerInterface::QueuePacket(const SystemAddress& sender, RakNetGUID guid, const unsigned char* data, uint32_t length)
{
    Packet* packet = NewPacket(sender, guid, data, length);
    packet->wasGeneratedLocally = true;
    m_Queue.push_back(packet);
}

void RakPeerInterface::PushEvent(unsigned char id, const Remote& remote)
{
    Packet* packet = NewPacket(remote.address, remote.guid, &id, 1);
    packet->wasGeneratedLocally = true;
    m_Queue.push_back(packet);
}

void RakPeerInterface::Refuse(Remote& remote, unsigned char reason)
{
    SendTo(remote, &reason, 1, true);
    if (remote.peer)
    {
        enet_peer_disconnect_later(remote.peer, 0);
        remote.state = State::Closing;
    }
    else
        Drop(remote);
}

void RakPeerInterface::HandleHandshakeRequest(Remote& remote, const unsigned char* data, uint32_t length)
{
    const std::string from = remote.address.ToString();
    if (length < kRequestHeaderBytes)
    {
        LogLine("Dropped a short connection request (%u bytes) from %s", length, from.c_str());
        Drop(remote);
        return;
    }
    const uint16_t passwordLength = static_cast<uint16_t>((data[9] << 8) | data[10]);
    if (passwordLength > length - kRequestHeaderBytes)
    {
        LogLine("Dropped a connection request from %s whose password runs past its end", from.c_str());
        Drop(remote);
        return;
    }
    const std::string password(reinterpret_cast<const char*>(data + kRequestHeaderBytes), passwordLength);
    const RakNetGUID guid(ReadBigEndian64(data + 1));
    if (password != m_IncomingPassword)
    {
        Refuse(remote, ID_INVALID_PASSWORD);
        return;
    }
    uint32_t incoming = 0;
    for (const auto& other : m_Remotes)
    {
        if (other->state != State::Connected)
            continue;
        if (other->incoming)
            ++incoming;
        if (other->guid == guid)
        {
            LogLine("Refused %s: its GUID %s is another connected system's", from.c_str(), guid.ToString().c_str());
            Refuse(remote, ID_CONNECTION_BANNED);
            return;
        }
    }
    if (guid == m_Guid || guid == UNASSIGNED_RAKNET_GUID)
    {
        LogLine("Refused %s: its GUID %s is not its own", from.c_str(), guid.ToString().c_str());
        Refuse(remote, ID_CONNECTION_BANNED);
        return;
    }
    if (incoming >= m_MaxIncoming || NumberOfConnections() >= m_MaxConnections)
    {
        Refuse(remote, ID_NO_FREE_INCOMING_CONNECTIONS);
        return;
    }
    unsigned char reply[kAcceptBytes];
    reply[0] = ID_CONNECTION_REQUEST_ACCEPTED;
    std::memcpy(reply + 1, &remote.address.binaryAddress, 4);
    reply[5] = static_cast<unsigned char>(remote.address.port >> 8);
    reply[6] = static_cast<unsigned char>(remote.address.port);
    WriteBigEndian64(reply + 7, m_Guid.g);
    if (!SendTo(remote, reply, sizeof(reply), true))
    {
        Drop(remote);
        return;
    }
    remote.guid = guid;
    MarkConnected(remote, ID_NEW_INCOMING_CONNECTION);
}

void RakPeerInterface::HandleHandshakeReply(Remote& remote, const unsigned char* data, uint32_t length)
{
    const unsigned char id = data[0];
    if (id == ID_INVALID_PASSWORD || id == ID_NO_FREE_INCOMING_CONNECTIONS || id == ID_CONNECTION_BANNED)
    {
        PushEvent(id, remote);
        if (remote.peer)
            enet_peer_disconnect(remote.peer, 0);
        remote.state = State::Closing;
        return;
    }
    if (id != ID_CONNECTION_REQUEST_ACCEPTED || length < kAcceptBytes)
    {
        LogLine("Dropped message %u (%u bytes) from %s before its connection was accepted", id, length,
                remote.address.ToString().c_str());
        return;
    }
    SystemAddress seen;
    std::memcpy(&seen.binaryAddress, data + 1, 4);
    seen.port = static_cast<uint16_t>((data[5] << 8) | data[6]);
    remote.externalID = seen;
    if (m_FirstExternalID == UNASSIGNED_SYSTEM_ADDRESS)
        m_FirstExternalID = seen;
    remote.guid = RakNetGUID(ReadBigEndian64(data + 7));
    MarkConnected(remote, ID_CONNECTION_REQUEST_ACCEPTED);
}

void RakPeerInterface::MarkConnected(Remote& remote, unsigned char event)
{
    remote.state = State::Connected;
    if (remote.peer)
        enet_peer_timeout(remote.peer, 0, static_cast<uint32_t>(remote.timeoutMs), static_cast<uint32_t>(remote.timeoutMs));
    PushEvent(event, remote);
    for (PluginInterface* plugin : m_Plugins)
        plugin->OnNewConnection(remote.address, remote.guid, remote.incoming);
}

void RakPeerInterface::HandleEnetMessage(Remote& remote, const unsigned char* data, uint32_t length)
{
    if (length == 0)
    {
        LogLine("Dropped an empty message from %s", remote.address.ToString().c_str());
        return;
    }
    switch (remote.state)
    {
    case State::Pending:
        if (data[0] != ID_CONNECTION_REQUEST)
        {
            LogLine("Dropped message %u from %s before its connection request", data[0], remote.address.ToString().c_str());
            Drop(remote);
            return;
        }
        HandleHandshakeRequest(remote, data, length);
        return;
    case State::AwaitingReply:
    case State::Connecting:
        HandleHandshakeReply(remote, data, length);
        return;
    case State::Connected:
        if (data[0] == ID_CONNECTION_REQUEST || data[0] == ID_CONNECTION_REQUEST_ACCEPTED)
        {
            LogLine("Dropped a second handshake message %u from %s", data[0], remote.address.ToString().c_str());
            return;
        }
        // A time stamp is 8 bytes, followed by the message's own ID.
        if (data[0] == ID_TIMESTAMP && length < 10)
        {
            LogLine("Dropped a short time-stamped message (%u bytes) from %s", length, remote.address.ToString().c_str());
            return;
        }
        PushPacket(remote.address, remote.guid, data, length);
        return;
    case State::Closing:
        return;
    }
}

void RakPeerInterface::Service()
{
    if (!m_Host)
        return;
    RakPeerInterface* const outer = t_Servicing;
    t_Servicing = this;
    ENetEvent event;
    while (m_Host && enet_host_service(m_Host, &event, 0) > 0)
    {
        Remote* remote = event.peer ? FindByEnet(event.peer) : nullptr;
        switch (event.type)
        {
        case ENET_EVENT_TYPE_CONNECT:
            if (remote && remote->state == State::Connecting)
            {
                // Our attempt reached the other host: send the request.
                std::vector<unsigned char> request(kRequestHeaderBytes + remote->password.size());
                request[0] = ID_CONNECTION_REQUEST;
                WriteBigEndian64(request.data() + 1, m_Guid.g);
                request[9] = static_cast<unsigned char>(remote->password.size() >> 8);
                request[10] = static_cast<unsigned char>(remote->password.size());
                std::memcpy(request.data() + kRequestHeaderBytes, remote->password.data(), remote->password.size());
                SendTo(*remote, request.data(), static_cast<uint32_t>(request.size()), true);
                remote->state = State::AwaitingReply;
                remote->deadline = GetTime() + kHandshakeTimeoutMs;
            }
            else if (!remote)
            {
                if (GetPendingHandshakeCount() >= kMaxPendingHandshakes)
                {
                    enet_peer_reset(event.peer);
                    break;
                }
                auto added = std::make_unique<Remote>();
                added->peer = event.peer;
                added->address = SystemAddress(event.peer->address.host, event.peer->address.port);
                added->state = State::Pending;
                added->incoming = true;
                added->timeoutMs = m_DefaultTimeoutMs;
                added->deadline = GetTime() + kHandshakeTimeoutMs;
                // A handshake that never completes is given up by ENet within the same time.
                enet_peer_timeout(event.peer, 0, kHandshakeTimeoutMs, kHandshakeTimeoutMs);
                m_Remotes.push_back(std::move(added));
            }
            break;
        case ENET_EVENT_TYPE_RECEIVE:
            if (remote)
                HandleEnetMessage(*remote, event.packet->data, static_cast<uint32_t>(event.packet->dataLength));
            enet_packet_destroy(event.packet);
            break;
        case ENET_EVENT_TYPE_DISCONNECT:
            if (remote)
            {
                if (remote->state == State::Connecting || remote->state == State::AwaitingReply)
                    PushEvent(ID_CONNECTION_ATTEMPT_FAILED, *remote);
                else if (remote->state == State::Connected)
                {
                    PushEvent(event.data == 1 ? ID_DISCONNECTION_NOTIFICATION : ID_CONNECTION_LOST, *remote);
                    for (PluginInterface* plugin : m_Plugins)
                        plugin->OnClosedConnection(remote->address, remote->guid);
                }
                ForgetEnetPeer(event.peer);
            }
            break;
        case ENET_EVENT_TYPE_NONE:
            break;
        }
    }
    // Handshakes that took too long end here.
    const Time now = GetTime();
    std::vector<Remote*> expired;
    for (auto& remote : m_Remotes)
        if ((remote->state == State::Pending || remote->state == State::AwaitingReply) && now >= remote->deadline)
            expired.push_back(remote.get());
    for (Remote* remote : expired)
    {
        if (remote->state == State::AwaitingReply)
            PushEvent(ID_CONNECTION_ATTEMPT_FAILED, *remote);
        Drop(*remote);
    }
    if (m_Host)
        enet_host_flush(m_Host);
    t_Servicing = outer;
}

uint32_t RakPeerInterface::GetPendingHandshakeCount() const
{
    uint32_t count = 0;
    for (const auto& remote : m_Remotes)
        if (remote->state == State::Pending)
            ++count;
    return count;
}

Packet* RakPeerInterface::Receive()
{
    return ReceiveInternal(true);
}

Packet* RakPeerInterface::ReceiveIgnoreRPC()
{
    return ReceiveInternal(false);
}

Packet* RakPeerInterface::ReceiveInternal(bool runRPCs)
{
    if (!m_InService)
    {
        m_InService = true;
        Service();
        for (PluginInterface* plugin : m_Plugins)
            plugin->Update();
        m_InService = false;
    }
    while (!m_Queue.empty())
    {
        Packet* packet = m_Queue.front();
        m_Queue.pop_front();
        bool taken = false;
        for (PluginInterface* plugin : m_Plugins)
            if (plugin->OnReceive(packet) == RR_STOP_PROCESSING_AND_DEALLOCATE)
            {
                taken = true;
                break;
            }
        if (!taken && runRPCs && packet->length > 0)
        {
            const bool stamped = packet->data[0] == ID_TIMESTAMP && packet->length > 9;
            if (packet->data[0] == ID_RPC || (stamped && packet->data[9] == ID_RPC))
            {
                if (const char* error = HandleRPCPacket(packet->data, packet->length, packet->systemAddress))
                    LogLine("%s", error);
                taken = true;
            }
        }
        if (taken)
        {
            DeallocatePacket(packet);
            continue;
        }
        return packet;
    }
    return nullptr;
}

void RakPeerInterface::DeallocatePacket(Packet* packet)
{
    if (!packet)
        return;
    delete[] packet->data;
    delete packet;
}

void RakPeerInterface::RegisterAsRemoteProcedureCall(const char* uniqueID, RPCFunction function)
{
    if (uniqueID && uniqueID[0] != '\0' && std::strlen(uniqueID) <= 255 && function)
        m_RPCs[uniqueID] = function;
}

void RakPeerInterface::UnregisterAsRemoteProcedureCall(const char* uniqueID)
{
    if (uniqueID)
        m_RPCs.erase(uniqueID);
}

bool RakPeerInterface::RPC(const char* uniqueID, const BitStream* parameters, PacketPriority priority,
                           PacketReliability reliability, char orderingChannel, const SystemAddress& target, bool broadcast,
                           const Time* includedTimestamp, NetworkID networkID, BitStream* replyFromTarget)
{
    return RPC(uniqueID, parameters, priority, reliability, orderingChannel, target, broadcast, includedTimestamp,
               networkID, replyFromTarget, 0, UNASSIGNED_SYSTEM_ADDRESS);
}

bool RakPeerInterface::RPC(const char* uniqueID, const BitStream* parameters, PacketPriority priority,
                           PacketReliability reliability, char orderingChannel, const SystemAddress& target, bool broadcast,
                           const Time* includedTimestamp, NetworkID, BitStream*, unsigned char prefixID,
                           const SystemAddress& prefixAddress)
{
    if (!uniqueID)
        return false;
    const size_t nameLength = std::strlen(uniqueID);
    if (nameLength == 0 || nameLength > 255)
        return false;
    BitStream message;
    if (prefixID != 0)
    {
        message.Write(prefixID);
        if (prefixID == 134)
            WriteRelayAddress(message, prefixAddress);
    }
    if (includedTimestamp)
        message.WriteRow(static_cast<unsigned char>(ID_TIMESTAMP), static_cast<uint64_t>(*includedTimestamp));
    message.WriteRow(static_cast<unsigned char>(ID_RPC), static_cast<uint8_t>(nameLength));
    message.Write(uniqueID, static_cast<uint32_t>(nameLength));
    const uint32_t bits = parameters ? parameters->GetNumberOfBitsUsed() : 0;
    message.Write(bits);
    if (bits > 0)
        message.WriteBits(parameters->GetData(), bits, false);
    return Send(&message, priority, reliability, orderingChannel, target, broadcast);
}

const char* RakPeerInterface::HandleRPCPacket(const unsigned char* data, uint32_t length, const SystemAddress& sender)
{
    auto fail = [this, &sender](const std::string& text) {
        m_RPCError = text + " (from " + sender.ToString() + ")";
        return m_RPCError.c_str();
    };
    if (!data || length == 0)
        return fail("Empty RPC packet");
    BitStream stream(data, length);
    unsigned char id = 0;
    stream.Read(id);
    Time timestamp = 0;
    if (id == ID_TIMESTAMP)
    {
        if (!stream.Read(timestamp) || !stream.Read(id))
            return fail("Truncated time stamp in RPC packet");
    }
    if (id != ID_RPC)
        return fail("Not an RPC packet (message " + std::to_string(id) + ")");
    uint8_t nameLength = 0;
    std::string name;
    if (!stream.Read(nameLength) || nameLength == 0 || stream.GetNumberOfUnreadBits() < nameLength * 8u)
        return fail("Truncated RPC name");
    name.resize(nameLength);
    stream.Read(name.data(), nameLength);
    uint32_t bits = 0;
    if (!stream.Read(bits))
        return fail("Truncated RPC parameter length");
    if (bits > stream.GetNumberOfUnreadBits())
        return fail("RPC '" + name + "' claims " + std::to_string(bits) + " bits of parameters but carries " +
                    std::to_string(stream.GetNumberOfUnreadBits()));
    const auto found = m_RPCs.find(name);
    if (found == m_RPCs.end())
        return fail("RPC '" + name + "' is not registered");
    std::vector<unsigned char> input((bits + 7) / 8 + 1, 0);
    stream.ReadBits(input.data(), bits, false);
    BitStream reply;
    RPCParameters call;
    call.input = bits > 0 ? input.data() : nullptr;
    call.numberOfBitsOfData = bits;
    call.sender = sender;
    call.remoteTimestamp = timestamp;
    call.functionName = found->first.c_str();
    call.replyToSender = &reply;
    call.recipient = this;
    found->second(&call);
    return nullptr;
}

bool RakPeerInterface::SendUnconnected(const SystemAddress& target, const unsigned char* data, uint32_t length)
{
    if (!m_Host || target == UNASSIGNED_SYSTEM_ADDRESS || length + kUnconnectedMagicBytes > ENET_PROTOCOL_MAXIMUM_MTU)
        return false;
    std::vector<unsigned char> datagram(kUnconnectedMagic, kUnconnectedMagic + kUnconnectedMagicBytes);
    datagram.insert(datagram.end(), data, data + length);
    ENetAddress address{};
    address.host = target.binaryAddress;
    address.port = target.port;
    ENetBuffer buffer;
    buffer.data = datagram.data();
    buffer.dataLength = datagram.size();
    return enet_socket_send(m_Host->socket, &address, &buffer, 1) == static_cast<int>(datagram.size());
}

bool RakPeerInterface::Ping(const char* host, uint16_t remotePort, bool onlyReplyOnAcceptingConnections)
{
    SystemAddress target;
    if (!host || !target.SetBinaryAddress(host))
        return false;
    target.port = remotePort;
    unsigned char ping[9];
    ping[0] = onlyReplyOnAcceptingConnections ? ID_UNCONNECTED_PING_OPEN_CONNECTIONS : ID_UNCONNECTED_PING;
    WriteBigEndian64(ping + 1, GetTime());
    return SendUnconnected(target, ping, sizeof(ping));
}

void RakPeerInterface::SetOfflinePingResponse(const char* data, uint32_t length)
{
    m_OfflinePingResponse.assign(data ? data : "", data ? std::min<uint32_t>(length, 400) : 0);
}

int RakPeerInterface::InterceptDatagram(const unsigned char* data, uint32_t length, const SystemAddress& sender)
{
    if (length < kUnconnectedMagicBytes || std::memcmp(data, kUnconnectedMagic, kUnconnectedMagicBytes) != 0)
        return 0;
    HandleUnconnected(data + kUnconnectedMagicBytes, length - kUnconnectedMagicBytes, sender);
    return 1;
}

void RakPeerInterface::HandleUnconnected(const unsigned char* data, uint32_t length, const SystemAddress& sender)
{
    if (length == 0)
    {
        LogLine("Dropped an empty unconnected datagram from %s", sender.ToString().c_str());
        return;
    }
    const unsigned char id = data[0];
    if (id == ID_UNCONNECTED_PING || id == ID_UNCONNECTED_PING_OPEN_CONNECTIONS)
    {
        if (length < 9)
        {
            LogLine("Dropped a short ping (%u bytes) from %s", length, sender.ToString().c_str());
            return;
        }
        if (id == ID_UNCONNECTED_PING_OPEN_CONNECTIONS && NumberOfConnections() >= m_MaxIncoming)
            return;
        std::vector<unsigned char> pong(9 + m_OfflinePingResponse.size());
        pong[0] = ID_PONG;
        std::memcpy(pong.data() + 1, data + 1, 8);
        std::memcpy(pong.data() + 9, m_OfflinePingResponse.data(), m_OfflinePingResponse.size());
        SendUnconnected(sender, pong.data(), static_cast<uint32_t>(pong.size()));
        return;
    }
    if (id == ID_PONG)
    {
        if (length < 9)
        {
            LogLine("Dropped a short pong (%u bytes) from %s", length, sender.ToString().c_str());
            return;
        }
        Packet* packet = NewPacket(sender, UNASSIGNED_RAKNET_GUID, data, length);
        m_Queue.push_back(packet);
        return;
    }
    for (PluginInterface* plugin : m_Plugins)
        if (plugin->OnUnconnectedMessage(data, length, sender))
            return;
    LogLine("Dropped unknown unconnected message %u from %s", id, sender.ToString().c_str());
}

void RakPeerInterface::AttachPlugin(PluginInterface* plugin)
{
    if (plugin && std::find(m_Plugins.begin(), m_Plugins.end(), plugin) == m_Plugins.end())
    {
        m_Plugins.push_back(plugin);
        plugin->OnAttach(this);
    }
}

void RakPeerInterface::DetachPlugin(PluginInterface* plugin)
{
    const auto found = std::find(m_Plugins.begin(), m_Plugins.end(), plugin);
    if (found != m_Plugins.end())
    {
        m_Plugins.erase(found);
        plugin->OnDetach();
    }
}

void RakPeerInterface::InjectDatagram(const SystemAddress& sender, const unsigned char* data, uint32_t length)
{
    if (!data)
        return;
    if (InterceptDatagram(data, length, sender) == 0)
        InjectConnectedMessage(sender, data, length);
}

void RakPeerInterface::InjectConnectedMessage(const SystemAddress& sender, const unsigned char* data, uint32_t length)
{
    if (length > kMaximumMessageBytes)
    {
        LogLine("Dropped an oversized message (%u bytes) from %s", length, sender.ToString().c_str());
        return;
    }
    Remote* remote = FindByAddress(sender);
    if (!remote)
    {
        if (GetPendingHandshakeCount() >= kMaxPendingHandshakes)
            return;
        auto added = std::make_unique<Remote>();
        added->address = sender;
        added->state = State::Pending;
        added->incoming = true;
        added->timeoutMs = m_DefaultTimeoutMs;
        added->deadline = GetTime() + kHandshakeTimeoutMs;
        remote = added.get();
        m_Remotes.push_back(std::move(added));
    }
    HandleEnetMessage(*remote, data, length);
}
} // namespace RakNet
