// The network manager's side of remote procedure calls: relaying what a server received to the other players,
// sending to one player or to all, and the buffer of calls kept for players who join later.
#include "engine/core/utilities/Format.h"
#include "engine/core/utilities/Logging.h"
#include "engine/network/NetworkManager.h"
#include "platform/rudp/MessageIdentifiers.h"

namespace
{
// One RPC to one player: through the proxy with the relay prefix when the player is relayed.
bool SendRPC(RakNet::RakPeerInterface& peer, const std::string& name, const RakNet::BitStream& parameters,
             RakNet::PacketPriority priority, const NetworkPlayerRecord& player, const RakNet::Time& timestamp,
             const RakNet::SystemAddress& proxy)
{
    // Both branches send reliably and in order on channel 0, so a player's calls arrive in the
    // order they were sent.
    if (player.relayed)
        return peer.RPC(name.c_str(), &parameters, priority, RakNet::RELIABLE_ORDERED, 0, proxy, false, &timestamp,
                        RakNet::UNASSIGNED_NETWORK_ID, nullptr, kIDProxyServerMessage, player.address);
    return peer.RPC(name.c_str(), &parameters, priority, RakNet::RELIABLE_ORDERED, 0, player.address, false,
                    &timestamp, RakNet::UNASSIGNED_NETWORK_ID, nullptr);
}
} // namespace

// The low two bits of mode choose the receivers and bit 4 asks for buffering: mode 6 gives
// receivers 2 plus the buffer, so the call goes to the other players and is kept for late joiners.
// Only a server does either; elsewhere the call is just logged.
void NetworkManager::RelayRPC(const std::string& name, int32_t mode, const NetworkViewID& viewID, int32_t group,
                              RakNet::Time timestamp, const RakNet::SystemAddress& sender,
                              const RakNet::BitStream& parameters)
{
    NetworkLog(nullptr, "Relay RPC - name: %s - mode %d - sender %s", name.c_str(), mode % 4,
               sender.ToString().c_str());
    if (!IsServer())
        return;
    const int32_t receivers = mode & 3;
    // The sender is left out because SendScriptRPC runs a call addressed to all on the sender's
    // own machine; sending it back would run it there twice.
    if (receivers == 1 || receivers == 2)
        SendRPCToPlayers(name, parameters, RakNet::HIGH_PRIORITY, sender, &timestamp, group);
    if ((mode & 4) != 0)
        AddRPCToBuffer(name, AddressToPlayerID(sender), viewID, group, parameters);
}

// A failed send is logged and the loop goes on, so one unreachable player does not keep the call
// from the rest. Pass UNASSIGNED_SYSTEM_ADDRESS as excluded to leave nobody out.
void NetworkManager::SendRPCToPlayers(const std::string& name, const RakNet::BitStream& parameters,
                                      RakNet::PacketPriority priority, const RakNet::SystemAddress& excluded,
                                      const RakNet::Time* timestamp, int32_t group)
{
    // Taken once before the loop, so all receivers get the same time.
    const RakNet::Time now = timestamp != nullptr ? *timestamp : RakNet::GetTime();
    for (const NetworkPlayerRecord& player : m_Players)
    {
        if (player.address == excluded || !IsSendingEnabled(player.address, group) || player.disconnecting)
            continue;
        if (!SendRPC(*m_Peer, name, parameters, priority, player, now, m_ProxyAddress))
            NetworkError(nullptr, player.relayed ? "Couldn't send RPC function '%s' through proxy\n"
                                                 : "Couldn't send RPC function '%s'\n",
                         name.c_str());
    }
}

void NetworkManager::RelayRPCToPlayer(const std::string& name, const RakNet::BitStream& parameters,
                                      int32_t playerID)
{
    const NetworkPlayerRecord* target = nullptr;
    for (const NetworkPlayerRecord& player : m_Players)
    {
        if (player.playerID == playerID)
        {
            target = &player;
            break;
        }
    }
    if (target == nullptr)
    {
        NetworkError(nullptr, "Couldn't relay RPC call '%s' because the player %d is not connected", name.c_str(),
                     playerID);
        return;
    }
    if (target->relayed)
        NetworkLog(nullptr, "Server sending proxied relay specific target RPC '%s' to %s", name.c_str(),
                   target->address.ToString().c_str());
    if (!SendRPC(*m_Peer, name, parameters, RakNet::HIGH_PRIORITY, *target, RakNet::GetTime(), m_ProxyAddress))
        NetworkError(nullptr, "Couldn't relay RPC call '%s'", name.c_str());
}

void NetworkManager::AddRPCToBuffer(const std::string& name, int32_t playerID, const NetworkViewID& viewID,
                                    int32_t group, const RakNet::BitStream& parameters)
{
    // A client that buffers without end would grow the server's memory and every late joiner's start-up.
    int32_t held = 0;
    // Counted afresh for each call, so there is no per-player counter to keep in step when
    // RemoveRPCs erases entries.
    for (const BufferedRPC& entry : m_RPCBuffer)
        held += entry.playerID == playerID ? 1 : 0;
    // A negative limit turns the cap off and 0 refuses every call; with a limit of 2, a player's
    // third call is dropped.
    if (m_MaxBufferedRPCsPerPlayer >= 0 && held >= m_MaxBufferedRPCsPerPlayer)
    {
        NetworkError(nullptr, "RPC '%s' of player %d not buffered: the player already has %d buffered RPCs",
                     name.c_str(), playerID, held);
        return;
    }
    BufferedRPC entry;
    entry.name = name;
    entry.viewID = viewID;
    entry.playerID = playerID;
    entry.group = group;
    // Copies from the start of the data whatever has been read so far, so the view ID and mode
    // bits stay in front of the arguments. The length is in whole bytes: 35 bits used become 5
    // bytes, and DecodeRPCArguments leaves the 5 padding bits unread.
    entry.parameters.Write(reinterpret_cast<const char*>(parameters.GetData()), parameters.GetNumberOfBytesUsed());
    m_RPCBuffer.push_back(std::move(entry));
    NetworkInfo(nullptr, "Added RPC '%s' to buffer.", name.c_str());
}

// Replays the buffer front to back, the order in which AddRPCToBuffer filled it. That method
// stores no time of call, hence the single timestamp taken here.
void NetworkManager::SendBufferedRPCs(const NetworkPlayerRecord& player)
{
    const RakNet::Time now = RakNet::GetTime();
    for (const BufferedRPC& entry : m_RPCBuffer)
    {
        if (SendRPC(*m_Peer, entry.name, entry.parameters, RakNet::HIGH_PRIORITY, player, now, m_ProxyAddress))
            continue;
        ReportError(player.relayed ? "Couldn't send buffered RPCs to proxied client"
                                   : "Couldn't send buffered RPCs to client");
    }
}

// On a client this only asks the server; otherwise it edits the buffer directly. An entry must
// pass all three filters, where player -1, an unassigned view ID and a mask of all ones each match
// everything.
void NetworkManager::RemoveRPCs(int32_t playerID, const NetworkViewID& viewID, uint32_t groupMask)
{
    if (IsClient())
    {
        // The field order is a contract with MsgRemoveRPCs, which skips the message byte and then
        // reads player, view ID and mask.
        m_Stream.Reset();
        m_Stream.Write(static_cast<unsigned char>(kIDRemoveRPCs));
        m_Stream.Write(playerID);
        viewID.Pack(m_Stream);
        m_Stream.Write(groupMask);
        if (m_Peer->Send(&m_Stream, RakNet::HIGH_PRIORITY, RakNet::RELIABLE_ORDERED, 0, m_ServerAddress, false))
            NetworkInfo(nullptr, "Sent remove RPCs player command to server");
        else
            NetworkError(nullptr, "Failed to send remove RPCs command to network");
        return;
    }
    const bool anyView = viewID == NetworkViewID::GetUnassigned();
    int32_t removed = 0;
    for (auto entry = m_RPCBuffer.begin(); entry != m_RPCBuffer.end();)
    {
        // Groups share bits modulo 32: group 33 is tested by bit 1, so a mask of 2 matches groups
        // 1 and 33. The cast keeps the shift count within 0 to 31 even for a negative group.
        const bool inGroup = ((groupMask >> (static_cast<uint32_t>(entry->group) % 32u)) & 1u) != 0;
        if (inGroup && (anyView || viewID == entry->viewID) && (playerID == -1 || playerID == entry->playerID))
        {
            NetworkInfo(nullptr, "RPC %s with %s, player ID %d and group %d, removed from RPC buffer.",
                        entry->name.c_str(), entry->viewID.ToString().c_str(), entry->playerID, entry->group);
            entry = m_RPCBuffer.erase(entry);
            ++removed;
            continue;
        }
        ++entry;
    }
    NetworkInfo(nullptr, "%d RPC function were removed with RemoveRPC", removed);
}

void NetworkManager::MsgRemoveRPCs()
{
    const RakNet::Packet& packet = *m_Packet;
    // -1 stands for an address that belongs to no player, but RemoveRPCs takes it as any player.
    // Refusing it here, and demanding playerID == senderID below, keeps a remote command from
    // using that wildcard.
    const int32_t senderID = AddressToPlayerID(packet.systemAddress);
    if (!IsServer() || senderID == -1)
    {
        NetworkError(nullptr, "Remove RPCs command from %s ignored: only a server's players may send it",
                     packet.systemAddress.ToString().c_str());
        return;
    }
    m_Stream.Reset();
    m_Stream.Write(reinterpret_cast<const char*>(packet.data), packet.length);
    m_Stream.IgnoreBytes(1);
    int32_t playerID = 0;
    NetworkViewID viewID;
    uint32_t groupMask = 0;
    if (!m_Stream.Read(playerID) || !viewID.Unpack(m_Stream) || !m_Stream.Read(groupMask))
    {
        NetworkError(nullptr, "Remove RPCs command from %s ignored: it ends early",
                     packet.systemAddress.ToString().c_str());
        return;
    }
    // A client removes only the calls it sent itself: the others' buffered calls are not its to clear.
    if (playerID != senderID)
    {
        NetworkError(nullptr, "Remove RPCs command from %s for player %d ignored: a client removes only its own",
                     packet.systemAddress.ToString().c_str(), playerID);
        return;
    }
    RemoveRPCs(playerID, viewID, groupMask);
}
