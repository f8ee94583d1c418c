// The network manager's packet dispatcher: the library's connection events and the engine's own messages 127
// to 136. Every packet is hostile: each fixed-offset read is checked against the packet's length, and the
// messages that only one side of a connection may send are dropped with one error line when anyone else
// sends them.
#include "engine/network/NetworkManager.h"

#include "engine/core/utilities/Format.h"
#include "engine/core/utilities/Logging.h"
#include "engine/objects/MessageRegistry.h"
#include "platform/rudp/MessageIdentifiers.h"

namespace
{
// The bytes before a relayed client's own message: the message ID and the relay address.
constexpr uint32_t kRelayHeaderBytes = 1 + RakNet::kRelayAddressBytes;
// A time stamp: its marker and 64 bits of milliseconds.
constexpr uint32_t kTimeStampBytes = 1 + 8;

// Queues a message as reliable and ordered on channel 0, the channel the built-in RPCs use too, so
// messages to one peer keep the order in which they were sent. True means that the library
// accepted the message, not that it arrived.
bool SendReliable(RakNet::RakPeerInterface& peer, const RakNet::BitStream& stream,
                  const RakNet::SystemAddress& to)
{
    return peer.Send(&stream, RakNet::HIGH_PRIORITY, RakNet::RELIABLE_ORDERED, 0, to, false);
}

// Reads the 64-bit GUID that follows the message ID. A packet too short for it gives an empty
// text, so the error line is still written, only without a name.
std::string GuidTextAfterID(const RakNet::Packet& packet)
{
    RakNet::BitStream stream(packet.data, packet.length);
    stream.IgnoreBytes(1);
    uint64_t guid = 0;
    if (!stream.Read(guid))
        return std::string();
    return RakNet::RakNetGUID(guid).ToString();
}
} // namespace

// Acts on m_Packet, which must be set for the whole call. The ID is a parameter of its own because
// it need not be the packet's first byte: a state update may start with a time stamp, which
// MsgStateUpdate reads itself.
void NetworkManager::ProcessPacket(unsigned char messageID)
{
    RakNet::Packet& packet = *m_Packet;
    const RakNet::SystemAddress& sender = packet.systemAddress;
    const std::string senderText = sender.ToString();
    switch (messageID)
    {
    case RakNet::ID_UNCONNECTED_PING:
        return;
    // The library finds and runs the registered function, such as the built-in RPCs, and returns
    // null or the text of what went wrong.
    case RakNet::ID_RPC:
        if (const char* error = m_Peer->HandleRPCPacket(packet.data, packet.length, sender))
            NetworkError(nullptr, "%s", error);
        return;
    case RakNet::ID_CONNECTION_REQUEST_ACCEPTED:
        OnConnectionAccepted();
        return;
    case RakNet::ID_CONNECTION_ATTEMPT_FAILED:
        ReportError(
            Format("The connection request to %s failed. Are you sure the server can be connected to?",
                   senderText.c_str()));
        BroadcastNetworkMessage(kOnFailedToConnect, messageID);
        return;
    case RakNet::ID_ALREADY_CONNECTED:
        NetworkError(
            nullptr,
            "Failed to connect to %s because this system is already connected. This can occur when the "
            "network connection is disconnected too quickly for the remote system to receive the "
            "disconnect notification, for example when using Network.Disconnect(0).",
            senderText.c_str());
        BroadcastNetworkMessage(kOnFailedToConnect, messageID);
        return;
    case RakNet::ID_NEW_INCOMING_CONNECTION:
        // Tested before the server check, so that the tester's connection counts as the test's
        // answer and is neither taken for a client nor closed as unexpected.
        if (sender == m_ConnectionTesterAddress)
        {
            // The tester reached this peer's public address: the reachability test's answer.
            if (m_ConnectionTester != nullptr)
            {
                m_ConnectionTester->ReachedBack();
                m_ConnectionTesterStatus = 2;
            }
            return;
        }
        // The connection alone makes no player. The client gets its record and player ID when its
        // kIDRequestClientInit arrives.
        if (IsServer())
        {
            NetworkInfo(nullptr, "New connection established (%s)", senderText.c_str());
            return;
        }
        // Only a server accepts connections, so any other peer closes this one at once and
        // notifies the sender.
        m_Peer->CloseConnection(sender, true, 0, RakNet::LOW_PRIORITY);
        NetworkError(nullptr, "New incoming connection but not a server.");
        return;
    case RakNet::ID_NO_FREE_INCOMING_CONNECTIONS:
        ReportError("The system we attempted to connect to is not accepting new connections.");
        BroadcastNetworkMessage(kOnFailedToConnect, messageID);
        return;
    case RakNet::ID_DISCONNECTION_NOTIFICATION:
    case RakNet::ID_CONNECTION_LOST:
        OnConnectionClosed(messageID);
        return;
    case RakNet::ID_RSA_PUBLIC_KEY_MISMATCH:
        ReportError(
            "We preset an RSA public key which does not match what the system we connected to is using.");
        BroadcastNetworkMessage(kOnFailedToConnect, messageID);
        return;
    case RakNet::ID_CONNECTION_BANNED:
        ReportError("We are banned from the system we attempted to connect to.");
        BroadcastNetworkMessage(kOnFailedToConnect, messageID);
        return;
    case RakNet::ID_INVALID_PASSWORD:
        // Proxy and server have separate passwords; the sender's address shows which of the two
        // was refused.
        if (sender == m_ProxyAddress)
            ReportError(
                "The proxy server is using a password and has refused our connection because we did not "
                "set it correctly.");
        else
            ReportError(
                "The remote system is using a password and has refused our connection because we did not "
                "set the correct password.");
        BroadcastNetworkMessage(kOnFailedToConnect, messageID);
        return;
    case RakNet::ID_MODIFIED_PACKET:
        ReportError("A packet has been tampered with in transit.");
        return;
    case RakNet::ID_PONG:
        ReportLogEntry(Format("Received pong from %s", senderText.c_str()), __FILE__, __LINE__, kLogModeLog);
        // The first target to answer is the one connected to. The flag is cleared before the
        // connect, so pongs from further targets are only logged and start no second attempt.
        if (m_WaitingForNatTargets)
        {
            m_WaitingForNatTargets = false;
            ConnectToServer(sender.ToString(false), sender.port, m_ServerPassword);
        }
        return;
    case RakNet::ID_NAT_TARGET_NOT_CONNECTED:
        ReportError(Format("NAT target %s not connected to NAT facilitator %s\n",
                           GuidTextAfterID(packet).c_str(), senderText.c_str()));
        BroadcastNetworkMessage(kOnFailedToConnect, messageID);
        return;
    case RakNet::ID_NAT_CONNECTION_TO_TARGET_LOST:
        ReportError(Format("Connection to target %s lost\n", GuidTextAfterID(packet).c_str()));
        BroadcastNetworkMessage(kOnFailedToConnect, messageID);
        return;
    case RakNet::ID_NAT_PUNCHTHROUGH_FAILED:
    {
        RakNet::BitStream stream(packet.data, packet.length);
        stream.IgnoreBytes(1);
        bool initiator = false;
        // The bit tells whether this peer began the punchthrough. Only then was it trying to
        // connect, so only then do scripts hear of a failure. A packet that ends before the bit is
        // treated as the receiving side's.
        if (stream.ReadBit(initiator) && initiator)
        {
            ReportError(Format("Initiating NAT punchthrough attempt to target %s failed\n",
                               packet.guid.ToString().c_str()));
            BroadcastNetworkMessage(kOnFailedToConnect, messageID);
        }
        else
        {
            ReportError(Format("Receiving NAT punchthrough attempt from target %s failed\n",
                               packet.guid.ToString().c_str()));
        }
        return;
    }
    // A second byte other than 0 marks the side that asked for the punchthrough, which now has to
    // open the real connection. The other side only logs and waits for it.
    case RakNet::ID_NAT_PUNCHTHROUGH_SUCCEEDED:
        // A packet without its second byte is the accepting side's.
        if (packet.length >= 2 && packet.data[1] != 0)
        {
            NetworkInfo(nullptr, "Successfully performed NAT punchthrough to %s\n", senderText.c_str());
            // The punched address replaces the one known before, since MsgClientInit accepts its
            // message only from the address stored here.
            m_ServerAddress = sender;
            const std::string ip = sender.ToString(false);
            if (!m_Peer->Connect(ip.c_str(), sender.port,
                                 m_ServerPassword.empty() ? nullptr : m_ServerPassword.data(),
                                 static_cast<int>(m_ServerPassword.size()), 0, 12, 500))
                ReportError("Failed to connect. This is caused by an incorrect parameters, internal error or "
                            "too many existing connections.");
        }
        else
        {
            NetworkInfo(nullptr, "Successfully accepted NAT punchthrough connection from %s\n",
                        senderText.c_str());
        }
        return;
    // The whole packet is copied, header included, because MsgStateUpdate reads the optional time
    // stamp and the ID itself. Relayed updates reach the same method with the stream already
    // placed behind the relay header.
    case kIDStateUpdate:
    case kIDStateInitial:
        m_Stream.Reset();
        m_Stream.Write(reinterpret_cast<const char*>(packet.data), packet.length);
        MsgStateUpdate(sender);
        return;
    case kIDClientInit:
        MsgClientInit();
        return;
    case kIDRemoveRPCs:
        MsgRemoveRPCs();
        return;
    case kIDRequestInitialState:
        m_Stream.Reset();
        m_Stream.Write(reinterpret_cast<const char*>(packet.data), packet.length);
        MsgRequestInitialState(sender);
        return;
    case kIDRequestClientInit:
        // Registering hands out a player ID and view ID batches, which only the server may do.
        if (!IsServer())
        {
            NetworkError(nullptr, "Client init request from %s ignored: this peer is not a server",
                         senderText.c_str());
            return;
        }
        m_Stream.Reset();
        m_Stream.Write(reinterpret_cast<const char*>(packet.data), packet.length);
        // Skips the message ID, as RegisterNewClient expects the stream to stand at the protocol
        // version. The unassigned address passed next marks a client that is connected directly.
        m_Stream.IgnoreBytes(1);
        RegisterNewClient(RakNet::UNASSIGNED_SYSTEM_ADDRESS);
        return;
    case kIDProxyRelayedMessage:
        // Has to come first: the relayed message names its own sender, and that name may be
        // believed only when the proxy wrote it.
        if (!AcceptFromProxy(messageID))
            return;
        ProcessRelayedMessage();
        return;
    case kIDProxyServerInit:
        if (!AcceptFromProxy(messageID))
            return;
        MsgProxyServerInit();
        return;
    default:
        // An empty packet has no first byte to show, so 0 is printed for it.
        NetworkError(nullptr, "Unhandled message %d from %s", packet.length > 0 ? packet.data[0] : 0,
                     senderText.c_str());
        return;
    }
}

void NetworkManager::ReportError(const std::string& text) const
{
    ReportLogEntry(text, __FILE__, __LINE__, kLogModeError);
}

// Writes the error line itself when it refuses, so the callers just return. All three conditions
// must hold: a client, or a server that does not use the proxy, refuses these messages even from
// the proxy's address.
bool NetworkManager::AcceptFromProxy(unsigned char messageID)
{
    // Only the proxy this server uses speaks for its relayed clients.
    if (IsServer() && m_UseProxy && m_Packet->systemAddress == m_ProxyAddress)
        return true;
    NetworkError(nullptr, "Proxy message %d from %s ignored: it is not the proxy of this server", messageID,
                 m_Packet->systemAddress.ToString().c_str());
    return false;
}

// One event covers connections to the facilitator, the proxy and the server, and the sender's
// address tells them apart. The helpers are tested first; whatever is left is a client's way to
// its server, and that ends with the init request.
void NetworkManager::OnConnectionAccepted()
{
    const RakNet::SystemAddress sender = m_Packet->systemAddress;
    const bool fromFacilitator = sender == m_FacilitatorAddress;
    const bool fromProxy = sender == m_ProxyAddress;
    // For a client the facilitator is only a step on the way. OpenNAT asks it for a path to the
    // target, and the connection itself follows when ID_NAT_PUNCHTHROUGH_SUCCEEDED arrives.
    if (m_NatPluginAttached && fromFacilitator && !IsServer())
    {
        NetworkInfo(nullptr, "Connected to facilitator at %s\n", sender.ToString().c_str());
        NetworkInfo(nullptr, "Doing NAT punch through to %s using %s\n", m_NatTarget.ToString().c_str(),
                    m_FacilitatorAddress.ToString().c_str());
        m_NatPunchthrough.OpenNAT(m_NatTarget, m_FacilitatorAddress);
        return;
    }
    // A server just keeps this connection open; OnConnectionClosed sets it up again when it is
    // lost.
    if (fromFacilitator && IsServer())
    {
        NetworkInfo(nullptr, "Connected to facilitator at %s\n", sender.ToString().c_str());
        return;
    }
    // Asks the proxy to relay for this server. The reply carries the same message ID and is
    // handled by MsgProxyServerInit, which learns the relay port from it.
    if (fromProxy && IsServer())
    {
        if (!m_UseProxy)
        {
            ReportError("Connected to proxy server but proxy support not enabled.");
            return;
        }
        m_Stream.Reset();
        m_Stream.Write(static_cast<unsigned char>(kIDProxyServerInit));
        m_Stream.Write(static_cast<int32_t>(1));
        if (SendReliable(*m_Peer, m_Stream, m_ProxyAddress))
            NetworkInfo(nullptr, "Sending init req. to proxy server at %s",
                        m_ProxyAddress.ToString().c_str());
        else
            ReportError("Failed to send server init to proxy server.");
        return;
    }

    m_Stream.Reset();
    bool sent;
    // Through the proxy the request must name the server it is meant for. m_ServerAddress still
    // holds that server here, as ConnectToServer stored it, and becomes the proxy's address only
    // in MsgClientInit.
    if (m_UseProxy)
    {
        m_Stream.Write(static_cast<unsigned char>(kIDProxyClientInit));
        m_Stream.Write(static_cast<int32_t>(1));
        RakNet::WriteRelayAddress(m_Stream, m_ServerAddress);
        // The flag tells the reader whether a length and the password's bytes follow; without a
        // password neither is written.
        m_Stream.Write(!m_ServerPassword.empty());
        if (!m_ServerPassword.empty())
        {
            m_Stream.Write(static_cast<uint64_t>(m_ServerPassword.size()));
            m_Stream.Write(m_ServerPassword.data(), static_cast<uint32_t>(m_ServerPassword.size()));
        }
        m_Stream.Write(m_NatPluginAttached);
        m_Stream.Write(static_cast<int32_t>(1));
        NetworkInfo(nullptr, "Sending init req. to %s, relayed through proxy",
                    m_ServerAddress.ToString().c_str());
        sent = SendReliable(*m_Peer, m_Stream, m_ProxyAddress);
    }
    else
    {
        // Stores the address exactly as the library reports it, because later messages from the
        // server are checked against it for equality.
        m_ServerAddress = sender;
        m_Stream.Write(static_cast<unsigned char>(kIDRequestClientInit));
        m_Stream.Write(static_cast<int32_t>(1));
        sent = SendReliable(*m_Peer, m_Stream, sender);
    }
    if (!sent)
        ReportError("Failed to send client init to server.");
    NetworkInfo(nullptr, "Connected to %s\n", sender.ToString().c_str());
}

// Sorts the lost connection by address, helpers before players. The order matters: a helper that
// reached the end would be handled like a leaving player on a server, or like the lost server on a
// client.
void NetworkManager::OnConnectionClosed(unsigned char messageID)
{
    const RakNet::SystemAddress sender = m_Packet->systemAddress;
    // Connections to a former master server or facilitator may end without a word, as no player
    // stands behind them.
    if (IsServer() && (sender == m_OldMasterServerAddress || sender == m_OldFacilitatorAddress))
        return;
    if (sender == m_ConnectionTesterAddress)
        return;
    if (sender == m_FacilitatorAddress && IsServer())
    {
        const std::string ip = m_FacilitatorAddress.ToString(false);
        // Success means only that the new attempt has started. Its result arrives as a packet of
        // its own, and an accepted one ends in the facilitator branch of OnConnectionAccepted.
        if (m_Peer->Connect(ip.c_str(), m_FacilitatorAddress.port, nullptr, 0, 0, 12, 500, 0))
            ReportLogEntry("Connection lost to NAT facilitator, reconnecting.\n", __FILE__, __LINE__,
                           kLogModeLog);
        else
            ReportError(Format("Failed to reconnect to NAT facilitator at %s\n",
                               m_FacilitatorAddress.ToString().c_str()));
        return;
    }
    if (sender == m_ProxyAddress)
    {
        NetworkLog(nullptr, "Lost connection to proxy server at %s", sender.ToString().c_str());
        // A client reaches its server only through the proxy, so for its scripts this is the loss
        // of the server. A server only logs it.
        if (IsClient())
            BroadcastNetworkMessage(kOnDisconnectedFromServer, messageID);
        return;
    }
    if (IsServer())
    {
        // The line is written before RemovePlayer because the player ID can be looked up only
        // while the record exists.
        NetworkInfo(nullptr, "A client has disconnected from this server. Player ID %d, IP %s",
                    AddressToPlayerID(sender), sender.ToString().c_str());
        RemovePlayer(sender);
        return;
    }
    ReportLogEntry("The server has disconnected from the client. Most likely the server has shut down.",
                   __FILE__, __LINE__, kLogModeLog);
    ClientConnectionLost(messageID);
}

// Passes a state update to its view once the sender has been found entitled to it. The caller
// leaves m_Stream at the time stamp or message ID, which for a relayed update lies behind the
// relay header. The view's own data is not read until every test has passed.
void NetworkManager::MsgStateUpdate(const RakNet::SystemAddress& sender)
{
    unsigned char id = 0;
    if (!m_Stream.Read(id))
        return;
    uint64_t milliseconds = 0;
    bool stamped = false;
    // A stamped update is laid out as marker, 64 bits of milliseconds, then the real message ID,
    // so the ID is read a second time.
    if (id == RakNet::ID_TIMESTAMP)
    {
        if (!m_Stream.Read(milliseconds) || !m_Stream.Read(id))
        {
            NetworkError(nullptr, "Received a time-stamped state update that ends inside its header");
            return;
        }
        stamped = true;
    }
    NetworkViewID viewID;
    if (!viewID.Unpack(m_Stream))
    {
        NetworkError(nullptr, "Received a state update that ends inside its view ID");
        return;
    }
    // Looked up by the address passed in, which for a relayed update is the client's own and not
    // the proxy's. The client branch below compares the packet's address instead, as there the
    // question is who delivered it.
    const int32_t senderID = AddressToPlayerID(sender);
    NetworkView* view = ViewIDToNetworkView(viewID);
    if (view == nullptr)
    {
        NetworkError(nullptr, "Received state update for view id' %s' but the NetworkView doesn't exist",
                     viewID.ToString().c_str());
        return;
    }
    if (!IsReceivingEnabled(sender, view->GetGroup()))
    {
        NetworkInfo(view, "Received state update for view '%s' and ignored it because the channel %d is disabled.\n",
                    viewID.ToString().c_str(), view->GetGroup());
        return;
    }
    if (IsClient())
    {
        // This peer's own address is 0.0.0.0 with its port when it is bound to every interface.
        const RakNet::SystemAddress& owner = view->GetOwnerAddress();
        if (owner.binaryAddress != 0 || owner == GetOwnAddress())
        {
            NetworkError(view, "State update for an object this players owns has been received. Packet was ignored.");
            return;
        }
        const RakNet::SystemAddress& server = m_UseProxy ? m_ProxyAddress : m_ServerAddress;
        if (m_Packet->systemAddress != server)
        {
            NetworkError(view, "State update was received from someone else than the server. Packet was ignored. "
                               "Sender was %s",
                         sender.ToString().c_str());
            return;
        }
    }
    else if (IsServer() && (senderID == -1 || GetViewIDOwner(viewID) != senderID))
    {
        // Only the owner of a view speaks for it: anyone else would overwrite the state the server relays.
        NetworkError(view, "State update for view ID '%s' from %s, who does not own it. Packet was ignored.",
                     viewID.ToString().c_str(), sender.ToString().c_str());
        return;
    }
    NetworkMessageInfo info;
    // Turns milliseconds into seconds, so 1500 becomes 1.5. The value -1 marks an update that came
    // without a stamp.
    info.timestamp = stamped ? static_cast<double>(milliseconds) / 1000.0 : -1.0;
    info.sender = senderID;
    info.viewID = viewID;
    // The stream now stands at the view's own data, and the ID goes along to tell an initial state
    // from a plain update.
    view->Unpack(m_Stream, info, id);
}

// Answers a peer that lacks a view's full state. Nothing is sent from here: clearing the view's
// mark for the asker's slot is the whole effect.
void NetworkManager::MsgRequestInitialState(const RakNet::SystemAddress& sender)
{
    unsigned char id = 0;
    NetworkViewID viewID;
    if (!m_Stream.Read(id) || !viewID.Unpack(m_Stream))
    {
        NetworkError(nullptr, "Received an initial state request that ends inside its view ID");
        return;
    }
    const NetworkPlayerRecord* player = FindPlayer(sender);
    if (player == nullptr)
    {
        NetworkError(nullptr,
                     "Initial state request for view ID %s from %s, who is no player. Request ignored.",
                     viewID.ToString().c_str(), sender.ToString().c_str());
        return;
    }
    NetworkView* view = ViewIDToNetworkView(viewID);
    // No error for a missing view, as it may have been destroyed while the request was on its way.
    if (view == nullptr)
        return;
    // Only the peer that sends the view's state to the asker answers: the server for every view the asker
    // does not own, a client for its own views.
    const int32_t owner = GetViewIDOwner(viewID);
    // On a server, with a view owned by player 3, a request from player 3 is refused and one from
    // player 4 is served. A client answers only for views it owns, and a peer that is neither gets
    // false.
    const bool sends = IsServer() ? owner != player->playerID : IsClient() && owner == GetPlayerID();
    if (!sends)
    {
        NetworkError(
            view,
            "Initial state request for view ID %s from %s, who is sent no state of it. Request ignored.",
            viewID.ToString().c_str(), sender.ToString().c_str());
        return;
    }
    NetworkInfo(view, "Player %d asked for the full state of view ID %s", player->playerID,
                viewID.ToString().c_str());
    view->SetInitialStateSent(player->slot, false);
}

// Sending half of MsgRequestInitialState. It returns false without a peer, for an unknown player
// or when the send fails; true says that the request was queued, not that the state has come.
bool NetworkManager::RequestInitialState(const NetworkViewID& viewID, int32_t playerID)
{
    if (m_Peer == nullptr)
        return false;
    const NetworkPlayerRecord* player = nullptr;
    for (const NetworkPlayerRecord& record : m_Players)
        if (record.playerID == playerID)
            player = &record;
    if (player == nullptr)
        return false;
    RakNet::BitStream request;
    // The proxy needs an envelope in front of the request, made of its message ID and the client's
    // address. The request behind it is the same as for a direct client, but the message goes to
    // the proxy.
    if (player->relayed)
    {
        request.Write(static_cast<unsigned char>(kIDProxyServerMessage));
        RakNet::WriteRelayAddress(request, player->address);
    }
    request.Write(static_cast<unsigned char>(kIDRequestInitialState));
    viewID.Pack(request);
    NetworkInfo(nullptr, "Asking player %d for the full state of view ID %s", playerID,
                viewID.ToString().c_str());
    if (SendReliable(*m_Peer, request, player->relayed ? m_ProxyAddress : player->address))
        return true;
    NetworkError(nullptr, "Failed to ask player %d for the full state of view ID %s", playerID,
                 viewID.ToString().c_str());
    return false;
}

// Makes a player of the client behind the current packet and sends it its first IDs. m_Stream must
// stand at the client's protocol version and is then reused for the reply. An unassigned address
// means a direct client; any other is the client's address behind the proxy.
void NetworkManager::RegisterNewClient(const RakNet::SystemAddress& relayedAddress)
{
    const RakNet::Packet& packet = *m_Packet;
    // Counts up before use, so after a highest ID of 4 the new player is 5. The number of a player
    // who left is not given out again here.
    const int32_t playerID = ++m_HighestPlayerID;
    int32_t version = 0;
    // The version is only logged and turns no client away. If the message ends before it, the log
    // shows 0.
    m_Stream.Read(version);
    NetworkLog(nullptr, "Network protocol version %d connected", version);
    m_Stream.Reset();

    NetworkPlayerRecord player;
    player.playerID = playerID;
    player.slot = AllocatePlayerSlot();
    player.guid = packet.guid.ToString();
    if (relayedAddress != RakNet::UNASSIGNED_SYSTEM_ADDRESS)
    {
        player.address = relayedAddress;
        player.relayed = true;
        NetworkInfo(nullptr, "Registering new proxied client %s", relayedAddress.ToString().c_str());
        // The relay header goes into the stream first, and the init message written below follows
        // it directly, so one send carries both.
        m_Stream.Write(static_cast<unsigned char>(kIDProxyServerMessage));
        RakNet::WriteRelayAddress(m_Stream, relayedAddress);
    }
    else
    {
        player.address = packet.systemAddress;
    }
    m_Players.push_back(player);

    const uint32_t batchSize = m_ViewIDAllocator.GetBatchSize();
    // A negative minimum counts as none. Cast directly, -1 would become 4294967295 and ask for a
    // vast number of batches.
    const uint32_t minimum = m_MinimumViewIDs > 0 ? static_cast<uint32_t>(m_MinimumViewIDs) : 0u;
    // Rounds up to whole batches: with a size of 50, a minimum of 100 gives 99 / 50 + 1 = 2
    // batches, and 101 gives 3. A minimum of 0 still gives one batch. A size of 0 is handled first
    // because it would divide by zero.
    const uint32_t batches = batchSize == 0 ? 1u : (minimum > 0 ? (minimum - 1) / batchSize + 1 : 1u);
    // MsgClientInit reads these fields in this order, so the two must change together: version,
    // the server's player ID, the client's own, batch size, batch count and then the batches.
    m_Stream.Write(static_cast<unsigned char>(kIDClientInit));
    m_Stream.Write(static_cast<int32_t>(1));
    m_Stream.Write(m_PlayerID);
    m_Stream.Write(playerID);
    m_Stream.Write(batchSize);
    m_Stream.Write(batches);
    for (uint32_t i = 0; i < batches; ++i)
        m_Stream.Write(m_ViewIDAllocator.AllocateBatch(playerID));
    NetworkLog(nullptr, "Allocated %d batches of size %d for player %d", static_cast<int>(batches),
               static_cast<int>(batchSize), playerID);

    // Goes to the address the packet came from. For a relayed client that is the proxy, which
    // finds the receiver in the header written above.
    if (SendReliable(*m_Peer, m_Stream, packet.systemAddress))
        NetworkInfo(nullptr, "Sent initalization to player %d", playerID);
    else
        ReportError("Failed to send initialization message to new client");
    // Follows the init message, which gives the client its player ID and its record of the server.
    // Scripts hear of the new player last, when its record is complete and its first messages are
    // queued.
    SendBufferedRPCs(player);
    BroadcastNetworkMessage(kOnPlayerConnected, playerID);
}

// Client side of RegisterNewClient: takes over the player ID and view ID batches and makes this
// peer a client. Nothing is stored until the sender and the whole header have been checked.
void NetworkManager::MsgClientInit()
{
    const RakNet::Packet& packet = *m_Packet;
    // Only the server this client connected to hands out player IDs, and only once.
    const RakNet::SystemAddress& expected = m_UseProxy ? m_ProxyAddress : m_ServerAddress;
    // The peer type set below makes IsClient true, so a second init is refused and can't change
    // the player ID of a running client.
    if (IsServer() || IsClient() || packet.systemAddress != expected)
    {
        NetworkError(nullptr, "Client init from %s ignored: it is not the server this peer connects to",
                     packet.systemAddress.ToString().c_str());
        return;
    }
    m_Stream.Reset();
    m_Stream.Write(reinterpret_cast<const char*>(packet.data), packet.length);
    m_Stream.IgnoreBytes(1);
    int32_t protocol = 0, serverPlayer = 0, ownPlayer = 0;
    uint32_t batchSize = 0, batchCount = 0;
    // The reads stop at the first one that fails. Each batch takes 32 bits, so with 96 bits left a
    // count of 3 passes and 4 is refused, and the loop below can't run past the end.
    if (!m_Stream.Read(protocol) || !m_Stream.Read(serverPlayer) || !m_Stream.Read(ownPlayer) ||
        !m_Stream.Read(batchSize) || !m_Stream.Read(batchCount) ||
        batchCount > m_Stream.GetNumberOfUnreadBits() / 32)
    {
        NetworkError(nullptr, "Client init from %s ignored: its batch list is damaged",
                     packet.systemAddress.ToString().c_str());
        return;
    }
    m_PlayerID = ownPlayer;
    // The allocator learns the batch size and the two player IDs before it is fed, as the batches
    // arrive as bare indices.
    m_ViewIDAllocator.Setup(batchSize, m_MinimumViewIDs > 0 ? static_cast<uint32_t>(m_MinimumViewIDs) : 0u,
                            serverPlayer, ownPlayer);
    for (uint32_t i = 0; i < batchCount; ++i)
    {
        uint32_t batch = 0;
        m_Stream.Read(batch);
        m_ViewIDAllocator.FeedAvailableBatch(batch);
    }
    NetworkPlayerRecord server;
    server.playerID = serverPlayer;
    server.slot = 0;
    server.address = packet.systemAddress;
    m_Players.push_back(server);
    m_PeerType = kNetworkClient;
    m_GroupSendingMask = 0xFFFFFFFFu;
    // From here on the proxy stands in for the server, so code that sends to m_ServerAddress, such
    // as NetworkInstantiate, reaches it without asking whether a proxy is used. The real server's
    // address was needed only for the init request.
    if (m_UseProxy)
        m_ServerAddress = m_ProxyAddress;
    // Broadcast after the player ID, the batches and the server's record are in place, so a script
    // may use the network as soon as it hears of the connection.
    BroadcastNetworkMessage(kOnConnectedToServer);
    NetworkInfo(nullptr, "Set player ID to %d\n", ownPlayer);
}

// Unwraps a message the proxy passes on for a client and handles it as if that client had sent it.
// The relayed address replaces the packet's own as the sender, so player lookups and ownership
// tests fall on the client and not on the proxy.
void NetworkManager::ProcessRelayedMessage()
{
    const RakNet::Packet& packet = *m_Packet;
    m_Stream.Reset();
    m_Stream.Write(reinterpret_cast<const char*>(packet.data), packet.length);
    m_Stream.IgnoreBytes(1);
    RakNet::SystemAddress relayed;
    // The length must be greater than the header, not equal to it, because the byte right behind
    // the header is read next as the inner message ID.
    if (packet.length <= kRelayHeaderBytes || !RakNet::ReadRelayAddress(m_Stream, relayed))
    {
        NetworkError(nullptr, "Relayed message from %s ignored: it ends inside its header",
                     packet.systemAddress.ToString().c_str());
        return;
    }
    unsigned char inner = packet.data[kRelayHeaderBytes];
    // Looks past the time stamp at the real ID without moving m_Stream, as MsgStateUpdate reads
    // the stamp again. Marker and time take 1 + 8 = 9 bytes, so the message needs at least 10
    // bytes behind the relay header.
    if (inner == RakNet::ID_TIMESTAMP)
    {
        if (packet.length <= kRelayHeaderBytes + kTimeStampBytes)
        {
            NetworkError(nullptr, "Relayed message from %s ignored: it ends inside its time stamp",
                         packet.systemAddress.ToString().c_str());
            return;
        }
        inner = packet.data[kRelayHeaderBytes + kTimeStampBytes];
    }
    switch (inner)
    {
    case RakNet::ID_RPC:
        // The library gets the bytes behind the header together with the client's address, so the
        // called function sees that client as its sender.
        if (const char* error = m_Peer->HandleRPCPacket(packet.data + kRelayHeaderBytes,
                                                        packet.length - kRelayHeaderBytes, relayed))
            NetworkError(nullptr, "Error receiving proxy RPC: %s", error);
        return;
    // The connection to the proxy itself stays up when one of its clients leaves, so this relayed
    // notice is what leads to RemovePlayer for a proxied client.
    case RakNet::ID_DISCONNECTION_NOTIFICATION:
        NetworkInfo(nullptr, "A proxied client has disconnected from this server. Player ID %d, IP %s",
                    AddressToPlayerID(relayed), relayed.ToString().c_str());
        RemovePlayer(relayed);
        return;
    case kIDStateUpdate:
    case kIDStateInitial:
        NetworkLog(nullptr, "State update from client %s, through proxy", relayed.ToString().c_str());
        MsgStateUpdate(relayed);
        return;
    case kIDRequestInitialState:
        MsgRequestInitialState(relayed);
        return;
    case kIDRequestClientInit:
    {
        // Two numbers follow the inner ID. The first is logged here as the proxy's version, which
        // leaves the stream at the second, the one RegisterNewClient reads as the client's
        // protocol version.
        m_Stream.IgnoreBytes(1);
        int32_t proxyVersion = 0;
        m_Stream.Read(proxyVersion);
        NetworkLog(nullptr, "Proxy version %d", proxyVersion);
        RegisterNewClient(relayed);
        return;
    }
    default:
        NetworkError(nullptr, "Unhandled relayed message %d from %s", inner,
                     m_ProxyAddress.ToString().c_str());
        return;
    }
}

// The proxy's reply to the request sent in OnConnectionAccepted. A port other than 0 is the one
// the proxy relays on and is kept; 0 means that it had none to give.
void NetworkManager::MsgProxyServerInit()
{
    const RakNet::Packet& packet = *m_Packet;
    RakNet::BitStream stream(packet.data, packet.length);
    stream.IgnoreBytes(1);
    int32_t version = 0;
    uint16_t port = 0;
    if (!stream.Read(version) || !stream.Read(port))
    {
        NetworkError(nullptr, "Proxy server init from %s ignored: it is too short",
                     packet.systemAddress.ToString().c_str());
        return;
    }
    NetworkLog(nullptr, "Proxy version %d", version);
    if (port != 0)
    {
        m_RelayPort = port;
        NetworkLog(nullptr, "Successfully initialized relay service from proxy server. Using port %u.", port);
        // Both outcomes reach scripts as the same message, and its argument tells them apart: -2
        // when a relay port was given, -1 when not.
        BroadcastNetworkMessage(kOnServerInitialized, -2);
    }
    else
    {
        NetworkLog(nullptr,
                   "Failed to initialize relay service from proxy server. No available ports reported.");
        BroadcastNetworkMessage(kOnServerInitialized, -1);
    }
}

// Starts a connection and returns at once: 0 when the attempt is under way, -2 when the one to the
// proxy could not be started and -3 for a direct one. The outcome comes later as a packet, and the
// player ID is set only by MsgClientInit.
int32_t NetworkManager::ConnectToServer(const std::string& ip, uint16_t port, const std::string& password)
{
    // With the plugin still attached, OnConnectionAccepted would take a connection to the
    // facilitator's address as the start of a punchthrough, so a plain connect removes it first.
    if (m_NatPluginAttached)
    {
        m_Peer->DetachPlugin(&m_NatPunchthrough);
        m_NatPluginAttached = false;
    }
    // Through the proxy the library connects to the proxy; the server address names the server until its
    // init.
    if (m_UseProxy)
    {
        ResolveAddressOnce(m_ProxyAddress, kDefaultProxyHost, kDefaultProxyAlternateHost,
                           "Cannot resolve proxy address, make sure you are connected to the internet before "
                           "connecting to a server.");
        const std::string proxyIP = m_ProxyAddress.ToString(false);
        // Only the proxy's own password is used for this connection. The server's password travels
        // later, inside the init request that OnConnectionAccepted writes.
        if (!m_Peer->Connect(proxyIP.c_str(), m_ProxyAddress.port,
                             m_ProxyPassword.empty() ? nullptr : m_ProxyPassword.data(),
                             static_cast<int>(m_ProxyPassword.size()), 0, 12, 500, 0))
        {
            ReportError(Format("Failed to connect to proxy server at %s\n", proxyIP.c_str()));
            return -2;
        }
        NetworkInfo(nullptr, "Sent connect request to proxy at %s\n", proxyIP.c_str());
        m_ServerAddress = RakNet::SystemAddress(ip.c_str(), port);
        if (!password.empty())
            m_ServerPassword = password;
    }
    else
    {
        // Stored before the attempt, since the init request and the check in MsgClientInit depend
        // on it once the server answers.
        m_ServerAddress = RakNet::SystemAddress(ip.c_str(), port);
        m_ServerPassword = password;
        if (!m_Peer->Connect(ip.c_str(), port, password.empty() ? nullptr : password.data(),
                             static_cast<int>(password.size()), 0, 12, 500, 0))
        {
            ReportError("Failed to connect. This is caused by an incorrect parameters, internal error or too many "
                        "existing connections.");
            return -3;
        }
    }
    NetworkInfo(nullptr, "Running as client. No player ID set yet.");
    return 0;
}
