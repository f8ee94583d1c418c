/*
 * Runs one peer of a multiplayer session on RakNet: it starts or joins a session, tracks the
 * connected players, pumps incoming packets and sends out the state of networked views. Both
 * session starts go through Disconnect first, which brings players, slots, masks and IDs back to a
 * known idle state. NetworkUpdate drives the rest: it drains packets to the dispatcher or the
 * master server interface, checks the NAT wait and the connection tester, and sends view states at
 * the configured rate. Views hang on intrusive lists whose sentinels live in the manager, and each
 * player slot indexes the per-player sync state kept inside those views.
 */
#include "engine/network/NetworkManager.h"

#include <chrono>
#include <cstdarg>
#include <utility>

#include "engine/core/utilities/Format.h"
#include "engine/core/utilities/Logging.h"
#include "engine/network/MasterServerInterface.h"
#include "engine/network/NetworkScriptRPC.h"
#include "engine/objects/GameObjectUtility.h"
#include "engine/objects/MessageRegistry.h"
#include "engine/objects/ObjectTransfer.h"
#include "engine/interfaces/InputManager.h"
#include "engine/interfaces/TimeManager.h"
#include "engine/serialize/SerializeTraitsMap.h"
#include "platform/rudp/MessageIdentifiers.h"

TORVO_IMPLEMENT_CLASS(NetworkManager, "NetworkManager")

namespace
{
// The built-in remote procedures every manager registers with its peer.
const std::pair<const char*, RakNet::RPCFunction> kBuiltinRPCs[] = {
    {"__RPCNetworkInstantiate", &NetworkManager::RPCNetworkInstantiate},
    {"__RPCReceiveViewIDBatch", &NetworkManager::RPCReceiveViewIDBatch},
    {"__RPCRequestViewIDBatch", &NetworkManager::RPCRequestViewIDBatch},
    {"__RPCNetworkDestroy", &NetworkManager::RPCNetworkDestroy},
};

// Truncates to whole seconds. It times the NAT target wait and the connection tester, while the
// send rate runs on RealtimeSinceStartup.
int64_t SecondsSinceEpoch()
{
    using namespace std::chrono;
    return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

// Without a TimeManager it falls back to RakNet's millisecond clock, so a reading of 1500 becomes
// 1.5 seconds.
double RealtimeSinceStartup()
{
    if (TimeManager* time = GetTimeManagerPtr())
        return time->GetRealtime();
    return static_cast<double>(RakNet::GetTime()) / 1000.0;
}

// Shared tail of NetworkError, NetworkInfo and NetworkLog, which do the level check before
// calling. The file and line reported are those of this function, not of the code that raised the
// message; a null object is logged as instance ID 0.
void WriteLeveled(const Object* object, uint32_t mode, const char* format, va_list args)
{
    std::string text = VFormat(format, args);
    ReportLogEntry(text.c_str(), __FILE__, __LINE__, mode, object != nullptr ? object->GetInstanceID() : 0);
}
} // namespace

// Besides the base class data, only these three settings go through serialization. The reverse map
// m_PrefabToAsset is derived from m_AssetToPrefab and rebuilt in AfterLoad, so a change to the one
// must keep the other in step.
template <class TransferFunction> void NetworkManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_DebugLevel, "m_DebugLevel");
    transfer.Transfer(m_Sendrate, "m_Sendrate");
    transfer.Transfer(m_AssetToPrefab, "m_AssetToPrefab");
}

TORVO_IMPLEMENT_OBJECT_SERIALIZE(NetworkManager)

NetworkManager::NetworkManager(MemoryLabel label, CreationRegistration mode) : GlobalGameManager(label, mode)
{
    // The sentinels must form valid empty lists before anything walks them: the Disconnect call
    // further down already iterates m_AllViews.
    m_SyncedViews.MakeSentinel();
    m_UnsyncedViews.MakeSentinel();
    m_AllViews.MakeSentinel();
    m_ViewIDAllocator.Setup(kViewIDBatchSize, kMinimumViewIDs, 0, -1);
    m_Peer = RakNet::RakPeerInterface::GetInstance();
    m_MessageQueueRunning = true;
    for (const auto& [name, function] : kBuiltinRPCs)
        m_Peer->RegisterAsRemoteProcedureCall(name, function);
    AttachScriptRPCs(*this);
    // The library pings connected systems on its own; there is no switch to turn on.
    m_NatPluginAttached = false;
    m_MinimumViewIDs = static_cast<int32_t>(kMinimumViewIDs);
    // Reuses the session teardown to give the session fields their idle values. It needs m_Peer,
    // since with resetSecurity set it also turns off security and clears the incoming password.
    Disconnect(0, true);
    m_ServerAddress = RakNet::UNASSIGNED_SYSTEM_ADDRESS;
    m_ServerPassword.clear();
    ResetSettingsAddresses();
}

NetworkManager::~NetworkManager()
{
    // CleanupBeforeDestroy may have released the peer already; the null check in ReleasePeer keeps
    // it from being destroyed twice.
    ReleasePeer();
    // The list links are embedded in the views and the sentinels in this object, so views that
    // outlive the manager must not stay linked to it.
    m_SyncedViews.UnlinkAll();
    m_UnsyncedViews.UnlinkAll();
    m_AllViews.UnlinkAll();
}

// Address 0 marks a service whose host is not set yet; only the default port is filled in.
void NetworkManager::ResetSettingsAddresses()
{
    m_FacilitatorAddress = RakNet::SystemAddress(0u, kFacilitatorPort);
    m_ConnectionTesterAddress = RakNet::SystemAddress(0u, kConnectionTesterPort);
    m_ProxyAddress = RakNet::SystemAddress(0u, kProxyPort);
}

// Script RPCs are detached while the peer still exists. Afterwards m_Peer is null, which
// Disconnect and RegisterRPC check for before they use it.
void NetworkManager::ReleasePeer()
{
    DetachScriptRPCs(*this);
    if (m_Peer != nullptr)
    {
        RakNet::RakPeerInterface::DestroyInstance(m_Peer);
        m_Peer = nullptr;
    }
}

void NetworkManager::CleanupBeforeDestroy()
{
    // The tester was built with a reference to this manager, so it goes first, while the peer is
    // still there.
    m_ConnectionTester.reset();
    ReleasePeer();
    m_PingQueue.Quit();
    m_SyncedViews.UnlinkAll();
    m_UnsyncedViews.UnlinkAll();
    m_AllViews.UnlinkAll();
    GlobalGameManager::CleanupBeforeDestroy();
}

void NetworkManager::AfterLoad(int32_t awakeMode)
{
    // m_AssetToPrefab must hold its loaded content before the reverse map is built from it. The
    // map is cleared first because emplace never replaces an existing key, so entries from an
    // earlier load would otherwise win.
    GlobalGameManager::AfterLoad(awakeMode);
    // Map order decides which GUID keeps a prefab named twice: the first, the lowest GUID.
    m_PrefabToAsset.clear();
    for (const auto& [guid, prefab] : m_AssetToPrefab)
        m_PrefabToAsset.emplace(prefab.GetInstanceID(), guid);
}

void NetworkManager::Reset()
{
    GlobalGameManager::Reset();
    m_DebugLevel = 0;
    // Sends per second: 15 gives a gap of about 67 ms between two rounds of view states in
    // NetworkUpdate.
    m_Sendrate = 15.0f;
    m_AssetToPrefab.clear();
}

// Ends any session and resets the per-session state. It can be called when nothing is running, and
// the constructor, StartServer and Connect all rely on that. With resetSecurity false, the peer's
// security and incoming password stay as they are.
void NetworkManager::Disconnect(int32_t timeoutMs, bool resetSecurity)
{
    if (MasterServerInterface* masterServer = GetMasterServerInterface())
    {
        masterServer->UnregisterHost();
        masterServer->DisconnectQueryPeer();
    }
    // A negative timeout becomes 0; cast to unsigned directly, -1 would turn into a wait of over
    // four billion milliseconds.
    if (m_Peer != nullptr)
        m_Peer->Shutdown(static_cast<uint32_t>(timeoutMs < 0 ? 0 : timeoutMs), 0, RakNet::LOW_PRIORITY);
    // Sent before m_PeerType and m_Players are cleared, so handlers can still ask which role the
    // peer had and who was connected. A manager that is already disconnected sends nothing.
    if (m_PeerType == kNetworkServer || m_PeerType == kNetworkClient)
        BroadcastNetworkMessage(kOnDisconnectedFromServer, RakNet::ID_DISCONNECTION_NOTIFICATION);
    if (resetSecurity && m_Peer != nullptr)
    {
        m_Peer->DisableSecurity();
        SetIncomingPassword(std::string());
    }
    m_Players.clear();
    m_PeerType = kNetworkDisconnected;
    m_MessageQueueRunning = true;
    // With every bit clear, SendViewStates skips all groups until StartServer or Connect sets the
    // mask again.
    m_GroupSendingMask = 0;
    m_LevelPrefix = 0;
    m_ServerAddress = RakNet::UNASSIGNED_SYSTEM_ADDRESS;
    m_ServerPassword.clear();
    m_PlayerID = -1;
    m_HighestPlayerID = 0;
    // Starting below zero makes the first send due at once: at 15 sends per second the test is now
    // > -0.93.
    m_LastSendTime = -1.0f;
    m_WaitingForNatTargets = false;
    m_PlayerSlots.clear();
    m_PlayerSlots.shrink_to_fit();
    m_RPCBuffer.clear();
    // The views outlive the session, so what they remember about initial states already sent must
    // go, or players of the next session would be taken as having received them.
    for (NetworkViewLink* link = m_AllViews.next; link != &m_AllViews; link = link->next)
        link->view->ClearInitialState();
}

void NetworkManager::OnApplicationQuit()
{
    // The shutdown runs only when the input manager confirms the quit; without one, or without
    // that confirmation, the session is left untouched.
    InputManager* input = GetInputManagerPtr();
    if (input == nullptr || !input->ShouldQuit())
        return;
    // Gives the peer up to 100 ms to get its last messages out, such as the notices that tell
    // remote systems it is leaving.
    Disconnect(100, true);
    m_MinimumViewIDs = static_cast<int32_t>(kMinimumViewIDs);
    if (m_NatPluginAttached)
    {
        m_Peer->DetachPlugin(&m_NatPunchthrough);
        m_NatPluginAttached = false;
    }
    m_FacilitatorAddress = RakNet::SystemAddress(0u, kFacilitatorPort);
    m_ConnectionTesterAddress = RakNet::SystemAddress(0u, kConnectionTesterPort);
    m_ConnectionTester.reset();
    m_ConnectionTesterStatus = -1;
    m_MaxConnections = 0;
    m_PingQueue.Quit();
    m_ProxyAddress = RakNet::SystemAddress(0u, kProxyPort);
    m_UseProxy = false;
    m_ProxyPassword.clear();
}

bool NetworkManager::StartServer(int32_t connections, uint16_t listenPort, const std::string& password)
{
    // RakNet refuses to start a peer that is already active, so a running session is closed first.
    // This also means that the session fields below must be set after this call, not before.
    Disconnect(0, true);
    RakNet::SocketDescriptor socket(listenPort, nullptr);
    const uint32_t limit = connections < 0 ? 0u : static_cast<uint32_t>(connections);
    if (!m_Peer->Startup(limit, 1, &socket, 1))
    {
        NetworkError(nullptr, "Failed to initialize network interface. Is the listen port already in use?");
        return false;
    }
    // Startup only reserves the connection slots; RakNet accepts no incoming connections until
    // this is set. The parameter is 16 bits wide, so 70000 is capped at 65535 rather than wrapping
    // to 4464, and a negative count has already become 0.
    m_Peer->SetMaximumIncomingConnections(static_cast<uint16_t>(limit > 0xFFFFu ? 0xFFFFu : limit));
    SetIncomingPassword(password);
    m_PeerType = kNetworkServer;
    // The server is player 0. A peer with no ID yet has -1, the value Disconnect leaves behind.
    m_PlayerID = 0;
    m_HighestPlayerID = 0;
    m_MaxConnections = connections;
    m_GroupSendingMask = 0xFFFFFFFFu;
    // The last argument equals m_PlayerID at this point: 0 here, -1 in Connect, where the client
    // has not been given an ID.
    m_ViewIDAllocator.Setup(kViewIDBatchSize, static_cast<uint32_t>(m_MinimumViewIDs), 0, 0);
    // A server behind the proxy registers with it once the proxy accepts the connection (the dispatcher sends
    // the server init then).
    if (m_UseProxy)
    {
        const std::string proxyIP = m_ProxyAddress.ToString(false);
        if (!m_Peer->Connect(proxyIP.c_str(), m_ProxyAddress.port,
                             m_ProxyPassword.empty() ? nullptr : m_ProxyPassword.data(),
                             static_cast<int>(m_ProxyPassword.size())))
        {
            NetworkError(nullptr, "Failed to connect to proxy server at %s",
                         m_ProxyAddress.ToString().c_str());
            return false;
        }
    }
    return true;
}

// Joins as a client with a single connection. Port 0 lets the system choose a free local port, so
// several clients can run on one machine.
bool NetworkManager::Connect(const std::string& ip, uint16_t port, const std::string& password)
{
    Disconnect(0, true);
    RakNet::SocketDescriptor socket(0, nullptr);
    if (!m_Peer->Startup(1, 1, &socket, 1))
    {
        NetworkError(nullptr, "Failed to initialize network interface.");
        return false;
    }
    // Set after Disconnect, which zeroes the mask; all 32 groups start out enabled.
    m_GroupSendingMask = 0xFFFFFFFFu;
    m_ViewIDAllocator.Setup(kViewIDBatchSize, static_cast<uint32_t>(m_MinimumViewIDs), 0, -1);
    const int32_t result = ConnectToServer(ip, port, password);
    if (result != 0)
        NetworkError(nullptr, "Failed to connect to %s", m_ServerAddress.ToString().c_str());
    return result == 0;
}

bool NetworkManager::ConnectByGUID(const RakNet::RakNetGUID& target, const std::string& password)
{
    // The facilitator introduces the two peers; the dispatcher opens the NAT once the facilitator answers.
    const std::string facilitatorIP = m_FacilitatorAddress.ToString(false);
    if (!Connect(facilitatorIP, m_FacilitatorAddress.port, std::string()))
        return false;
    // The plugin stays attached across sessions and is detached in OnApplicationQuit; the flag
    // prevents a second attach.
    if (!m_NatPluginAttached)
    {
        m_Peer->AttachPlugin(&m_NatPunchthrough);
        m_NatPluginAttached = true;
    }
    // These are set after Connect because it runs Disconnect, which would wipe the password. The
    // password is meant for the target, so the facilitator was contacted with an empty one.
    m_NatTarget = target;
    m_ServerPassword = password;
    m_ServerAddress = RakNet::UNASSIGNED_SYSTEM_ADDRESS;
    return true;
}

int32_t NetworkManager::StartConnectionTest(int32_t phase)
{
    ResolveAddressOnce(m_ConnectionTesterAddress, kDefaultConnectionTesterHost, std::string(),
                       "Cannot resolve connection tester address, you must be connected to the internet before "
                       "performing this or set the address to something accessible to you.");
    // A tester is reused as long as its address still matches; after an address change a new one
    // replaces it, and the state of the old one is lost.
    if (m_ConnectionTester == nullptr || m_ConnectionTester->GetTesterAddress() != m_ConnectionTesterAddress)
        m_ConnectionTester = std::make_unique<ConnectionTester>(*this, m_ConnectionTesterAddress);
    m_ConnectionTester->Start(phase, SecondsSinceEpoch());
    m_ConnectionTesterStatus = m_ConnectionTester->GetStatus();
    return m_ConnectionTesterStatus;
}

void NetworkManager::ChangeFacilitator(const RakNet::SystemAddress& address)
{
    // Asked before the close: once closing, the old connection no longer counts as connected, and the peer
    // would never move on to the new facilitator.
    const bool wasConnected = m_Peer->IsConnected(m_FacilitatorAddress, false, false);
    m_Peer->CloseConnection(m_FacilitatorAddress, true, 0, RakNet::LOW_PRIORITY);
    m_OldFacilitatorAddress = m_FacilitatorAddress;
    m_FacilitatorAddress = address;
    // With no live connection only the stored addresses change, and the next ConnectByGUID uses
    // the new one.
    if (!wasConnected)
        return;
    const std::string ip = address.ToString(false);
    // Twelve attempts 500 ms apart, so the peer keeps trying for about six seconds.
    if (!m_Peer->Connect(ip.c_str(), address.port, nullptr, 0, 0, 12, 500, 0))
        ReportError("Internal problem connecting to new facilitator address");
}

// NetworkUpdate ends this wait with a failure message once more than kNatTargetWaitSeconds have
// passed. The start must come from the same epoch clock in seconds, or the comparison there is
// meaningless.
void NetworkManager::BeginNatTargetWait(int64_t startSeconds)
{
    m_WaitingForNatTargets = true;
    m_NatWaitStart = startSeconds;
}

// One tick of the network. Packets are handled one at a time through m_Packet, which ProcessPacket
// reads, since it is passed only the message ID. While the message queue is paused no packets are
// taken, but timeouts, the tester, pings and sending go on.
void NetworkManager::NetworkUpdate()
{
    m_Packet = nullptr;
    if (m_MessageQueueRunning)
        m_Packet = m_Peer->ReceiveIgnoreRPC();

    if (m_WaitingForNatTargets && SecondsSinceEpoch() > m_NatWaitStart + kNatTargetWaitSeconds)
    {
        // Cleared before the broadcast, so the failure is reported once per wait and a handler may
        // begin a new one.
        m_WaitingForNatTargets = false;
        NetworkError(nullptr, "Unable to connect internally to NAT target(s), no response.");
        BroadcastNetworkMessage(kOnFailedToConnect, -5);
    }
    if (m_ConnectionTester != nullptr)
        m_ConnectionTesterStatus = m_ConnectionTester->Update(SecondsSinceEpoch());

    m_PingQueue.Update();

    while (m_Packet != nullptr)
    {
        // A timestamped packet starts with ID_TIMESTAMP and an 8-byte time, so the real ID is at
        // index 1 + 8 = 9 and the packet needs at least 10 bytes. An empty packet is dispatched as
        // ID 0.
        unsigned char messageID = m_Packet->length > 0 ? m_Packet->data[0] : 0;
        if (messageID == RakNet::ID_TIMESTAMP && m_Packet->length >= 10)
            messageID = m_Packet->data[9];
        // Saved and restored rather than set to null, so that an update nested inside a handler
        // gives the outer manager back its place.
        NetworkManager* outer = s_Dispatching;
        s_Dispatching = this;
        MasterServerInterface* masterServer = GetMasterServerInterface();
        // Replies from the master server share this peer with game traffic and are told apart by
        // sender address alone.
        if (masterServer != nullptr && m_Packet->systemAddress == masterServer->GetMasterServerAddress())
            masterServer->ProcessMasterServerMessage(*m_Packet);
        else
            ProcessPacket(messageID);
        s_Dispatching = outer;
        m_Peer->DeallocatePacket(m_Packet);
        m_Packet = nullptr;
        // A handler may have paused the queue. The remaining packets then wait inside the peer, in
        // order, until it runs again.
        if (!m_MessageQueueRunning)
            break;
        m_Packet = m_Peer->ReceiveIgnoreRPC();
    }
    m_Packet = nullptr;
    // A handler may have shut the peer down in the loop above, and then there is nothing to send
    // with.
    if (!m_Peer->IsActive())
        return;

    const float now = static_cast<float>(RealtimeSinceStartup());
    // A send rate of 0 makes the interval infinite, so no view states go out. With no players the
    // timer is left alone, and the first player to join gets a send as soon as the interval
    // allows.
    if (now > m_LastSendTime + 1.0f / m_Sendrate && !m_Players.empty())
    {
        SendViewStates();
        m_LastSendTime = now;
    }
    RakNet::RakSleep(0);
}

// Returns -1 for an address that is not in the player list; RemovePlayer depends on this.
int32_t NetworkManager::AddressToPlayerID(const RakNet::SystemAddress& address) const
{
    for (const NetworkPlayerRecord& player : m_Players)
        if (player.address == address)
            return player.playerID;
    return -1;
}

RakNet::SystemAddress NetworkManager::PlayerIDToAddress(int32_t playerID) const
{
    for (const NetworkPlayerRecord& player : m_Players)
        if (player.playerID == playerID)
            return player.address;
    return RakNet::UNASSIGNED_SYSTEM_ADDRESS;
}

NetworkPlayerRecord* NetworkManager::FindPlayer(const RakNet::SystemAddress& address)
{
    for (NetworkPlayerRecord& player : m_Players)
        if (player.address == address)
            return &player;
    return nullptr;
}

bool NetworkManager::IsReceivingEnabled(const RakNet::SystemAddress& address, int32_t group) const
{
    for (const NetworkPlayerRecord& player : m_Players)
        if (player.address == address)
            return (player.receivingMask >> (static_cast<uint32_t>(group) % 32u)) & 1u;
    return false;
}

// Changes one bit and keeps the others: with mask 15, turning off group 3 clears bit 8 and leaves
// 7. An unknown player ID changes nothing.
void NetworkManager::SetReceivingEnabled(int32_t playerID, int32_t group, bool enabled)
{
    const uint32_t bit = 1u << (static_cast<uint32_t>(group) % 32u);
    for (NetworkPlayerRecord& player : m_Players)
        if (player.playerID == playerID)
            player.receivingMask = enabled ? (player.receivingMask | bit) : (player.receivingMask & ~bit);
}

// Tests the mask kept for this one player. The manager-wide m_GroupSendingMask is separate and is
// applied in SendViewStates.
bool NetworkManager::IsSendingEnabled(const RakNet::SystemAddress& address, int32_t group) const
{
    for (const NetworkPlayerRecord& player : m_Players)
        if (player.address == address)
            return (player.sendingMask >> (static_cast<uint32_t>(group) % 32u)) & 1u;
    NetworkInfo(nullptr, "NetworkPlayer instance not found for address %s, probably not connected",
                address.ToString().c_str());
    return false;
}

// On a server behind the proxy, ID -2 yields the proxy's address, because that is where others
// reach this server. An unknown player gives an empty string.
std::string NetworkManager::GetIPAddress(int32_t playerID) const
{
    if (playerID == -2 && IsServer() && m_UseProxy)
        return m_ProxyAddress.ToString(false);
    const RakNet::SystemAddress address = PlayerIDToAddress(playerID);
    if (address == RakNet::UNASSIGNED_SYSTEM_ADDRESS)
        return std::string();
    return address.ToString(false);
}

int32_t NetworkManager::GetPlayerPort(int32_t playerID) const
{
    if (playerID == -2 && IsServer() && m_UseProxy)
        return m_RelayPort;
    const RakNet::SystemAddress address = PlayerIDToAddress(playerID);
    if (address == RakNet::UNASSIGNED_SYSTEM_ADDRESS)
        return 0;
    return address.port;
}

std::string NetworkManager::GetGUID(int32_t playerID) const
{
    if (playerID == -2 && IsServer() && m_UseProxy)
        return m_Peer->GetGuidFromSystemAddress(m_ProxyAddress).ToString();
    for (const NetworkPlayerRecord& player : m_Players)
        if (player.playerID == playerID)
            return player.guid;
    // Callers get the text "0" for an unknown player, not an empty string as from GetIPAddress.
    return "0";
}

std::string NetworkManager::GetLocalGUID() const
{
    return m_Peer->GetMyGUID().ToString();
}

std::string NetworkManager::GetExternalIP() const
{
    return m_Peer->GetExternalID(RakNet::UNASSIGNED_SYSTEM_ADDRESS).ToString(false);
}

int32_t NetworkManager::GetExternalPort() const
{
    return m_Peer->GetExternalID(RakNet::UNASSIGNED_SYSTEM_ADDRESS).port;
}

int32_t NetworkManager::GetPort() const
{
    if (!m_Peer->IsActive())
        return 0;
    return GetOwnAddress().port;
}

RakNet::SystemAddress NetworkManager::GetOwnAddress() const
{
    return m_Peer->GetInternalID(RakNet::UNASSIGNED_SYSTEM_ADDRESS, 0);
}

bool NetworkManager::HasIncomingPassword() const
{
    int length = 0;
    // With a null buffer RakNet writes only the length, so the password itself is not copied.
    m_Peer->GetIncomingPassword(nullptr, &length);
    return length > 0;
}

void NetworkManager::SetIncomingPassword(const std::string& password)
{
    // An empty password is passed as null with length 0, which removes the check for joining
    // peers.
    if (password.empty())
        m_Peer->SetIncomingPassword(nullptr, 0);
    else
        m_Peer->SetIncomingPassword(password.data(), static_cast<int>(password.size()));
}

void NetworkManager::RegisterRPC(const char* name, RakNet::RPCFunction function)
{
    if (m_Peer != nullptr)
        m_Peer->RegisterAsRemoteProcedureCall(name, function);
}

// Takes the lowest free slot before growing the table, so slot numbers stay small and the per-slot
// data in the views stays compact. With slots used, free, used it returns 1; with two used slots
// it grows the table to three and returns 2.
int32_t NetworkManager::AllocatePlayerSlot()
{
    for (size_t i = 0; i < m_PlayerSlots.size(); ++i)
    {
        if (!m_PlayerSlots[i])
        {
            m_PlayerSlots[i] = true;
            const int32_t slot = static_cast<int32_t>(i);
            // A new player in a reused slot first receives every view's initial state.
            for (NetworkViewLink* link = m_AllViews.next; link != &m_AllViews; link = link->next)
            {
                // The views still hold what they recorded for the slot's former player, so both
                // flags are reset for the new one.
                link->view->SetInitialStateSent(slot, false);
                link->view->SetScope(slot, true);
            }
            return slot;
        }
    }
    m_PlayerSlots.push_back(true);
    // A brand new slot has no old data to reset, but each view needs room for it; the new size is
    // passed, not the slot index.
    for (NetworkViewLink* link = m_AllViews.next; link != &m_AllViews; link = link->next)
        link->view->GrowScope(static_cast<int32_t>(m_PlayerSlots.size()));
    return static_cast<int32_t>(m_PlayerSlots.size() - 1);
}

// The synced and unsynced lists both link through m_ManagerLink, so a view can be in only one of
// the two at a time. Only views in the synced list are visited by SendViewStates.
void NetworkManager::RegisterSyncedView(NetworkView& view)
{
    view.SetManager(this);
    m_SyncedViews.PushFront(view.m_ManagerLink);
}

void NetworkManager::RegisterUnsyncedView(NetworkView& view)
{
    view.SetManager(this);
    m_UnsyncedViews.PushFront(view.m_ManagerLink);
}

// Uses a link of its own, so a view can be in this list as well as in the synced or unsynced one.
// This is the list that slot allocation and Disconnect walk to reset per-player state.
void NetworkManager::RegisterView(NetworkView& view)
{
    view.SetManager(this);
    m_AllViews.PushFront(view.m_AllViewsLink);
}

// Searches the synced and unsynced lists, not m_AllViews, so a view registered only there is not
// found. A miss returns null and is reported whatever the debug level, so this is no way to probe
// whether an ID exists.
NetworkView* NetworkManager::ViewIDToNetworkView(const NetworkViewID& viewID) const
{
    for (const NetworkViewLink* list : {&m_SyncedViews, &m_UnsyncedViews})
        for (NetworkViewLink* link = list->next; link != list; link = link->next)
            if (link->view->GetViewID() == viewID)
                return link->view;
    ReportError(Format("View ID %s not found during lookup. Strange behaviour may occur", viewID.ToString().c_str()));
    return nullptr;
}

void NetworkManager::SendViewStates()
{
    const RakNet::SystemAddress own = m_Peer->GetInternalID(RakNet::UNASSIGNED_SYSTEM_ADDRESS, 0);
    // Collected first: a script that packs its own state may add or destroy views.
    std::vector<NetworkView*> views;
    for (NetworkViewLink* link = m_SyncedViews.next; link != &m_SyncedViews; link = link->next)
        views.push_back(link->view);
    for (NetworkView* view : views)
    {
        // The group mask applies to both roles, before ownership is looked at.
        if (((m_GroupSendingMask >> (static_cast<uint32_t>(view->GetGroup()) % 32u)) & 1u) == 0)
            continue;
        if (IsClient())
        {
            // A client sends only the views it owns, and only to the server; the server goes
            // through every synced view whoever owns it.
            if (view->GetOwnerAddress() == own)
                view->SendState(m_ServerAddress, false);
        }
        else if (IsServer())
        {
            view->SendState(view->GetOwnerAddress(), true);
        }
    }
}

// Accepts any number, including negative slots and slots past the end of the table.
bool NetworkManager::IsPlayerSlotInUse(int32_t slot) const
{
    return slot >= 0 && static_cast<size_t>(slot) < m_PlayerSlots.size() && m_PlayerSlots[slot];
}

// Keeps the record in the list while the disconnect message goes out, so handlers can still look
// the player up by ID, and only then frees the slot and erases the record.
void NetworkManager::RemovePlayer(const RakNet::SystemAddress& address)
{
    const int32_t playerID = AddressToPlayerID(address);
    if (playerID == -1)
    {
        ReportLogEntry("A client which was not in the connected player list disconnected. ???", __FILE__,
                       __LINE__, kLogModeError);
        return;
    }
    for (size_t i = 0; i < m_Players.size(); ++i)
    {
        if (m_Players[i].playerID != playerID)
            continue;
        m_Players[i].disconnecting = true;
        BroadcastNetworkMessage(kOnPlayerDisconnected, playerID);
        // The broadcast may have changed the list: find the record again.
        for (size_t j = 0; j < m_Players.size(); ++j)
        {
            if (m_Players[j].playerID != playerID)
                continue;
            const int32_t slot = m_Players[j].slot;
            // The slot is marked free but the table keeps its size, so the slots of other players
            // do not move and AllocatePlayerSlot can hand this one out again.
            if (slot >= 0 && static_cast<size_t>(slot) < m_PlayerSlots.size())
                m_PlayerSlots[slot] = false;
            m_Players.erase(m_Players.begin() + static_cast<std::ptrdiff_t>(j));
            break;
        }
        // The list may have changed during the broadcast, so the outer index is no longer valid
        // and the loop must not go on.
        return;
    }
}

// Handlers run before the role and player list are cleared. Since m_PeerType is disconnected
// afterwards, a later Disconnect does not send the same message again; the peer itself is not shut
// down here.
void NetworkManager::ClientConnectionLost(int32_t reason)
{
    BroadcastNetworkMessage(kOnDisconnectedFromServer, reason);
    m_PeerType = kNetworkDisconnected;
    m_Players.clear();
}

void NetworkManager::BroadcastNetworkMessage(const EngineMessage& message, int32_t argument)
{
    MessageData data = MessageData::Int(argument);
    data.type = 100000;
    SendMessageToAllActive(message, data);
}

void NetworkManager::BroadcastNetworkMessage(const EngineMessage& message)
{
    MessageData data;
    SendMessageToAllActive(message, data);
}

void NetworkManager::NetworkError(const Object* object, const char* format, ...) const
{
    // Errors show from level 0, the default, info from level 1 and the detailed log from level 2.
    // A negative level silences all three.
    if (m_DebugLevel < 0)
        return;
    va_list args;
    va_start(args, format);
    WriteLeveled(object, kLogModeError, format, args);
    va_end(args);
}

void NetworkManager::NetworkInfo(const Object* object, const char* format, ...) const
{
    if (m_DebugLevel < 1)
        return;
    va_list args;
    va_start(args, format);
    WriteLeveled(object, kLogModeLog, format, args);
    va_end(args);
}

void NetworkManager::NetworkLog(const Object* object, const char* format, ...) const
{
    if (m_DebugLevel < 2)
        return;
    va_list args;
    va_start(args, format);
    WriteLeveled(object, kLogModeLog, format, args);
    va_end(args);
}

NetworkManager* GetNetworkManagerPtr()
{
    return dynamic_instanceID_cast<NetworkManager>(GetManagerFromContext(kNetworkManager));
}

MasterServerInterface* NetworkManager::GetMasterServerInterface() const
{
    // An interface set on this manager takes precedence over the global one.
    return m_MasterServer != nullptr ? m_MasterServer : GetMasterServerInterfacePtr();
}

// Lets code that has no manager at hand find the one whose packet is being handled, so several
// managers can run in one process. Outside the dispatch in NetworkUpdate it yields the global
// manager.
NetworkManager* NetworkManager::GetDispatchingOrGlobal()
{
    return s_Dispatching != nullptr ? s_Dispatching : GetNetworkManagerPtr();
}

void RegisterNetworkManagerClassCallbacks()
{
    RegisterClassCallbacks(NetworkManager::kClassID, &NetworkManager::RegisterClassInfoStatic, nullptr,
                           nullptr, nullptr);
}
