#pragma once
// NetworkManager: the global manager of legacy multiplayer networking (context slot 13, class 149). It owns
// the one peer through which this game is a server or a client, the connected players, the view-ID batches,
// the NAT, proxy and tester settings and the ping queue. Once a frame the player loop calls NetworkUpdate,
// which drains the peer's packets, dispatches them and tells scripts what happened through six messages sent
// to every active game object.
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/math/Quaternion.h"
#include "engine/core/math/Vector3.h"
#include "engine/network/ConnectionTester.h"
#include "engine/network/NetworkView.h"
#include "engine/network/NetworkViewID.h"
#include "engine/network/Ping.h"
#include "engine/objects/GameManager.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/PPtr.h"
#include "platform/rudp/BitStream.h"
#include "platform/rudp/NatPunchthroughClient.h"
#include "platform/rudp/RakPeerInterface.h"

struct EngineMessage;
class MasterServerInterface;

// The key of a prefab that may be instantiated over the network: four words, ordered as unsigned numbers,
// data[0] first.
struct NetworkPrefabGUID
{
    uint32_t data[4] = {};

    static const char* GetTypeString() { return "GUID"; }
    static constexpr bool MightContainPPtr() { return false; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(data[0], "data[0]");
        transfer.Transfer(data[1], "data[1]");
        transfer.Transfer(data[2], "data[2]");
        transfer.Transfer(data[3], "data[3]");
    }
    bool operator<(const NetworkPrefabGUID& other) const
    {
        for (int i = 0; i < 4; ++i)
            if (data[i] != other.data[i])
                return data[i] < other.data[i];
        return false;
    }
    bool operator==(const NetworkPrefabGUID& other) const = default;
};

// One connected player, in connection order.
struct NetworkPlayerRecord
{
    int32_t playerID = -1;
    int32_t slot = 0;
    RakNet::SystemAddress address;
    uint32_t receivingMask = 0xFFFFFFFFu;
    uint32_t sendingMask = 0xFFFFFFFFu;
    bool disconnecting = false;
    bool relayed = false;
    std::string guid;
};

enum NetworkPeerType : int32_t
{
    kNetworkDisconnected = 0,
    kNetworkServer = 1,
    kNetworkClient = 2,
};

// The engine's own message IDs on the wire.
enum : unsigned char
{
    kIDStateUpdate = 127,
    kIDStateInitial = 128,
    kIDClientInit = 129,
    kIDRemoveRPCs = 130,
    kIDRequestClientInit = 131,
    kIDProxyClientInit = 132,
    kIDProxyClientMessage = 133,
    kIDProxyServerMessage = 134,
    kIDProxyRelayedMessage = 135,
    kIDProxyServerInit = 136,
    // A peer whose view missed the full state (it had no view of that ID yet) asks its sender for it again.
    kIDRequestInitialState = 137,
};

class NetworkManager : public GlobalGameManager
{
    TORVO_DECLARE_CLASS(NetworkManager, GlobalGameManager, 149)
    TORVO_DECLARE_OBJECT_SERIALIZE()

public:
    static constexpr uint16_t kFacilitatorPort = 50005;
    static constexpr uint16_t kConnectionTesterPort = 10737;
    static constexpr uint16_t kProxyPort = 10746;
    static constexpr uint32_t kViewIDBatchSize = 50;
    static constexpr uint32_t kMinimumViewIDs = 100;
    static constexpr int32_t kDefaultMaxBufferedRPCsPerPlayer = 1024;
    static constexpr int32_t kDefaultMaxViewIDBatchesPerPlayer = 256;
    // The relay proxy and connection tester services by name, resolved when their address is still 0. No such
    // services run here: set the addresses (the loopback servers of tools/netservers) instead.
    static constexpr const char* kDefaultProxyHost = "proxy.legacy-network.invalid";
    static constexpr const char* kDefaultProxyAlternateHost = "proxy2.legacy-network.invalid";
    static constexpr const char* kDefaultConnectionTesterHost = "tester.legacy-network.invalid";
    // How long a client waits for a server's internal addresses to answer, seconds.
    static constexpr int64_t kNatTargetWaitSeconds = 5;

    NetworkManager(MemoryLabel label, CreationRegistration mode);
    ~NetworkManager() override;

    void CleanupBeforeDestroy() override;
    void AfterLoad(int32_t awakeMode) override;
    void Reset() override;
    bool HasClassFlag() const override { return true; }
    void NetworkOnApplicationQuit() override { OnApplicationQuit(); }
    void NetworkUpdate() override;

    void OnApplicationQuit();
    void Disconnect(int32_t timeoutMs, bool resetSecurity);

    // Starting and connecting, which the rest of the manager only reads the state of. StartServer leaves a
    // server: peer type 1, own player ID 0, the player limit, every group sent, the password and a bound
    // peer. Connect leaves the server address (the proxy's when proxied) for the dispatcher's
    // accepted-connection step; ConnectByGUID also sets the NAT punch-through target. Each answers false when
    // the library refuses.
    bool StartServer(int32_t connections, uint16_t listenPort, const std::string& password = std::string());
    bool Connect(const std::string& ip, uint16_t port, const std::string& password = std::string());
    bool ConnectByGUID(const RakNet::RakNetGUID& target, const std::string& password = std::string());

    // Handles the current packet by its message ID; the dispatcher of the engine's and the library's
    // messages.
    void ProcessPacket(unsigned char messageID);
    // Connects this started peer to a server, directly or through the proxy: 0, -2 when the library refuses
    // the proxy connect, -3 when it refuses the direct one.
    int32_t ConnectToServer(const std::string& ip, uint16_t port, const std::string& password);

    bool IsServer() const { return m_PeerType == kNetworkServer; }
    bool IsClient() const { return m_PeerType == kNetworkClient; }
    int32_t GetPeerType() const { return m_PeerType; }
    int32_t GetPlayerID() const { return m_PlayerID; }
    int32_t GetConnectionCount() const { return static_cast<int32_t>(m_Players.size()); }
    std::vector<NetworkPlayerRecord> GetPlayerList() const { return m_Players; }
    int32_t GetDebugLevel() const { return m_DebugLevel; }
    void SetDebugLevel(int32_t level) { m_DebugLevel = level; }
    int32_t GetMaxConnections() const { return m_MaxConnections; }
    bool GetUseNat() const { return m_NatPluginAttached; }
    RakNet::RakPeerInterface* GetPeer() const { return m_Peer; }
    float GetSendRate() const { return m_Sendrate; }
    void SetSendRate(float rate) { m_Sendrate = rate; }
    float GetLastSendTime() const { return m_LastSendTime; }
    bool IsMessageQueueRunning() const { return m_MessageQueueRunning; }
    void SetMessageQueueRunning(bool running) { m_MessageQueueRunning = running; }
    int32_t GetLevelPrefix() const { return m_LevelPrefix; }
    void SetLevelPrefix(int32_t prefix) { m_LevelPrefix = prefix; }
    uint32_t GetGroupSendingMask() const { return m_GroupSendingMask; }
    void SetGroupSendingMask(uint32_t mask) { m_GroupSendingMask = mask; }
    int32_t GetMinimumViewIDs() const { return m_MinimumViewIDs; }
    void SetMinimumViewIDs(int32_t count) { m_MinimumViewIDs = count; }
    const RakNet::SystemAddress& GetServerAddress() const { return m_ServerAddress; }
    const RakNet::SystemAddress& GetFacilitatorAddress() const { return m_FacilitatorAddress; }
    const RakNet::SystemAddress& GetProxyAddress() const { return m_ProxyAddress; }
    void SetProxyAddress(const RakNet::SystemAddress& address) { m_ProxyAddress = address; }
    bool GetUseProxy() const { return m_UseProxy; }
    void SetUseProxy(bool use) { m_UseProxy = use; }
    void SetProxyPassword(const std::string& password) { m_ProxyPassword = password; }
    uint16_t GetRelayPort() const { return m_RelayPort; }
    void SetRelayPort(uint16_t port) { m_RelayPort = port; }
    const RakNet::SystemAddress& GetConnectionTesterAddress() const { return m_ConnectionTesterAddress; }
    void SetConnectionTesterAddress(const RakNet::SystemAddress& address) { m_ConnectionTesterAddress = address; }
    int32_t GetConnectionTesterStatus() const { return m_ConnectionTesterStatus; }
    // Starts a connection test (ConnectionTester::kNatTypePhase or kReachabilityPhase) with a tester made on
    // first use, against the tester address (resolved from the default host when still 0). Answers the
    // status, -1 while the test runs.
    int32_t StartConnectionTest(int32_t phase);
    ConnectionTester* GetConnectionTester() const { return m_ConnectionTester.get(); }
    // The master-server interface whose master server's packets this manager's update hands over, and which
    // unregisters its host when this manager disconnects: the global one unless one is set.
    MasterServerInterface* GetMasterServerInterface() const;
    void SetMasterServerInterface(MasterServerInterface* masterServer) { m_MasterServer = masterServer; }
    // After a master server's redirect: the facilitator moves (the peer connects to the new one when it was
    // connected to the old), and disconnection notices of the old addresses are ignored on a server.
    void ChangeFacilitator(const RakNet::SystemAddress& address);
    void SetOldMasterServerAddress(const RakNet::SystemAddress& address) { m_OldMasterServerAddress = address; }
    const RakNet::RakNetGUID& GetNatPunchthroughTarget() const { return m_NatTarget; }
    bool IsWaitingForNatTargets() const { return m_WaitingForNatTargets; }
    // Starts the wait for a server's internal addresses to answer; `startSeconds` is seconds since the epoch.
    void BeginNatTargetWait(int64_t startSeconds);
    ViewIDBatchAllocator& GetViewIDAllocator() { return m_ViewIDAllocator; }
    PingQueue& GetPingQueue() { return m_PingQueue; }

    int32_t AddressToPlayerID(const RakNet::SystemAddress& address) const;
    RakNet::SystemAddress PlayerIDToAddress(int32_t playerID) const;
    // Asks the player who sends the state of `viewID` to send its full state again; its next state message
    // for the view is the initial one. False when the player is unknown or the request could not be sent.
    bool RequestInitialState(const NetworkViewID& viewID, int32_t playerID);
    NetworkPlayerRecord* FindPlayer(const RakNet::SystemAddress& address);
    bool IsReceivingEnabled(const RakNet::SystemAddress& address, int32_t group) const;
    // Switches bit `group` (modulo 32) of that player's receiving mask; nothing for an unknown player.
    void SetReceivingEnabled(int32_t playerID, int32_t group, bool enabled);
    bool IsSendingEnabled(const RakNet::SystemAddress& address, int32_t group) const;

    std::string GetIPAddress(int32_t playerID) const;
    int32_t GetPlayerPort(int32_t playerID) const;
    std::string GetGUID(int32_t playerID) const;
    std::string GetLocalGUID() const;
    std::string GetExternalIP() const;
    int32_t GetExternalPort() const;
    int32_t GetPort() const;
    RakNet::SystemAddress GetOwnAddress() const;
    bool HasIncomingPassword() const;
    void SetIncomingPassword(const std::string& password);
    void RegisterRPC(const char* name, RakNet::RPCFunction function);

    // The view lists: synchronised, unsynchronised (a view is in at most one of them) and every loaded view.
    // A view joins at the front; it leaves the list it was in first.
    void RegisterSyncedView(NetworkView& view);
    void RegisterUnsyncedView(NetworkView& view);
    void RegisterView(NetworkView& view);
    // The view of the synchronised list, then of the unsynchronised one, with that ID; null (and an error
    // line) when none.
    NetworkView* ViewIDToNetworkView(const NetworkViewID& viewID) const;

    // Remote procedure calls. RelayRPC runs on a server for a call a client sent: modes 1 and 2 go on to the
    // other players with the time stamp they arrived with, bit 4 buffers the call for later joiners (at most
    // the per-player cap of buffered calls). SendBufferedRPCs replays the buffer to a new player after its
    // client init. RemoveRPCs removes the matching buffered calls (player -1 and an all-zero view ID match
    // any), or on a client asks the server to remove its own.
    void RelayRPC(const std::string& name, int32_t mode, const NetworkViewID& viewID, int32_t group,
                  RakNet::Time timestamp, const RakNet::SystemAddress& sender, const RakNet::BitStream& parameters);
    void SendRPCToPlayers(const std::string& name, const RakNet::BitStream& parameters,
                          RakNet::PacketPriority priority, const RakNet::SystemAddress& excluded,
                          const RakNet::Time* timestamp, int32_t group);
    void RelayRPCToPlayer(const std::string& name, const RakNet::BitStream& parameters, int32_t playerID);
    void AddRPCToBuffer(const std::string& name, int32_t playerID, const NetworkViewID& viewID, int32_t group,
                        const RakNet::BitStream& parameters);
    void SendBufferedRPCs(const NetworkPlayerRecord& player);
    void RemoveRPCs(int32_t playerID, const NetworkViewID& viewID, uint32_t groupMask);
    int32_t GetBufferedRPCCount() const { return static_cast<int32_t>(m_RPCBuffer.size()); }
    // The most buffered calls one player may hold on a server; negative: no limit.
    int32_t GetMaxBufferedRPCsPerPlayer() const { return m_MaxBufferedRPCsPerPlayer; }
    void SetMaxBufferedRPCsPerPlayer(int32_t count) { m_MaxBufferedRPCsPerPlayer = count; }

    // The built-in RPCs, registered with the peer at construction. A server hands a player at most the cap
    // of view-ID batches (a setting; negative: no limit) and takes a destroy only from the owner of the view's
    // ID; a client takes batches and destroys only from its server.
    static void RPCRequestViewIDBatch(RakNet::RPCParameters* call);
    static void RPCReceiveViewIDBatch(RakNet::RPCParameters* call);
    static void RPCNetworkDestroy(RakNet::RPCParameters* call);
    // Clones a registered prefab with the received view IDs (a call whose group the sender may not use is
    // dropped); a server passes the call on to the other players and buffers it.
    static void RPCNetworkInstantiate(RakNet::RPCParameters* call);
    Object* NetworkInstantiateImpl(RakNet::BitStream& parameters, const RakNet::SystemAddress& sender,
                                   RakNet::Time timestamp);
    // The same for the player ID the message information names (this peer's for its own instantiate).
    Object* InstantiateFromParameters(RakNet::BitStream& parameters, const RakNet::SystemAddress& sender,
                                      int32_t senderPlayer, RakNet::Time timestamp);
    // A script's Network.Instantiate: clones a registered prefab (a game object, or one of its components)
    // here with fresh view IDs of this peer for its network views, and sends the call to the other peers (a
    // server to every player, buffered for later joiners; a client to its server, which passes it on). Null,
    // with an error line, when no connection was started, the prefab is not registered or a client holds
    // too few view IDs (it asks its server for more).
    Object* NetworkInstantiate(Object& prefab, const Vector3f& position, const Quaternionf& rotation, int32_t group);
    // A script's Network.Destroy: destroys the game object of the view with that ID here and on the other
    // peers (a server sends it to every player; a client to its server, which takes it from the ID's owner).
    void NetworkDestroy(const NetworkViewID& viewID);
    // A client with fewer view IDs than the minimum and no request under way asks its server for a batch.
    void RequestViewIDBatchIfLow();
    int32_t GetMaxViewIDBatchesPerPlayer() const { return m_MaxViewIDBatchesPerPlayer; }
    void SetMaxViewIDBatchesPerPlayer(int32_t count) { m_MaxViewIDBatchesPerPlayer = count; }
    // The manager whose update is dispatching a packet (the receive functions of RPCs run inside it).
    static NetworkManager* GetDispatching() { return s_Dispatching; }
    // The manager an RPC's receive function serves: the dispatching one, else the global one.
    static NetworkManager* GetDispatchingOrGlobal();
    // Scene view IDs: one past the highest of the registered views; the given ID when it is a scene ID that
    // no other listed view has, else a new one.
    NetworkViewID AllocateSceneViewID() const;
    NetworkViewID ValidateSceneViewID(const NetworkView& view, const NetworkViewID& viewID) const;

    bool IsMine(const NetworkViewID& viewID) const
    {
        return m_ViewIDAllocator.FindOwner(viewID) == m_PlayerID;
    }
    int32_t GetViewIDOwner(const NetworkViewID& viewID) const { return m_ViewIDAllocator.FindOwner(viewID); }

    // The lowest free player slot, marked in use (the bit set grows by one when every slot is taken).
    int32_t AllocatePlayerSlot();
    bool IsPlayerSlotInUse(int32_t slot) const;
    int32_t GetPlayerSlotCount() const { return static_cast<int32_t>(m_PlayerSlots.size()); }
    // Appends a player record (a server registering a client, a client recording its server).
    void AddPlayer(const NetworkPlayerRecord& player) { m_Players.push_back(player); }
    void RemovePlayer(const RakNet::SystemAddress& address);
    void ClientConnectionLost(int32_t reason);

    void BroadcastNetworkMessage(const EngineMessage& message, int32_t argument);
    void BroadcastNetworkMessage(const EngineMessage& message);

    // The leveled log: error lines while the debug level is not negative, informational lines from level 1,
    // full-detail lines from level 2. The object's instance ID goes with the entry.
    void NetworkError(const Object* object, const char* format, ...) const
        __attribute__((format(printf, 3, 4)));
    void NetworkInfo(const Object* object, const char* format, ...) const
        __attribute__((format(printf, 3, 4)));
    void NetworkLog(const Object* object, const char* format, ...) const
        __attribute__((format(printf, 3, 4)));

    // The prefabs that may be instantiated over the network, and their inverse by the prefab's instance ID.
    std::map<NetworkPrefabGUID, PPtr<GameObject>> m_AssetToPrefab;
    const std::map<int32_t, NetworkPrefabGUID>& GetPrefabToAsset() const { return m_PrefabToAsset; }

    // The packet being dispatched; null outside the update.
    RakNet::Packet* GetCurrentPacket() const { return m_Packet; }

private:
    void ReportError(const std::string& text) const;
    bool AcceptFromProxy(unsigned char messageID);
    void OnConnectionAccepted();
    void OnConnectionClosed(unsigned char messageID);
    void MsgStateUpdate(const RakNet::SystemAddress& sender);
    void RegisterNewClient(const RakNet::SystemAddress& relayedAddress);
    void MsgClientInit();
    void MsgRemoveRPCs();
    void MsgRequestInitialState(const RakNet::SystemAddress& sender);
    void ProcessRelayedMessage();
    void MsgProxyServerInit();
    void ReleasePeer();
    void SendViewStates();
    void ResetSettingsAddresses();

    bool m_MessageQueueRunning = true;
    float m_Sendrate = 15.0f;
    float m_LastSendTime = -1.0f;
    int32_t m_PeerType = kNetworkDisconnected;
    int32_t m_PlayerID = -1;
    int32_t m_HighestPlayerID = 0;
    int32_t m_MinimumViewIDs = static_cast<int32_t>(kMinimumViewIDs);
    RakNet::RakPeerInterface* m_Peer = nullptr;
    RakNet::Packet* m_Packet = nullptr;
    int32_t m_LevelPrefix = 0;
    RakNet::BitStream m_Stream;
    RakNet::SystemAddress m_ServerAddress;
    std::string m_ServerPassword;
    RakNet::RakNetGUID m_NatTarget;
    std::vector<NetworkPlayerRecord> m_Players;
    int32_t m_DebugLevel = 0;
    ViewIDBatchAllocator m_ViewIDAllocator;
    uint32_t m_GroupSendingMask = 0;
    bool m_NatPluginAttached = false;
    RakNet::NatPunchthroughClient m_NatPunchthrough;
    RakNet::SystemAddress m_FacilitatorAddress{0u, kFacilitatorPort};
    bool m_WaitingForNatTargets = false;
    int64_t m_NatWaitStart = 0;
    RakNet::SystemAddress m_OldMasterServerAddress;
    RakNet::SystemAddress m_OldFacilitatorAddress;
    std::vector<bool> m_PlayerSlots;
    int32_t m_ConnectionTesterStatus = -1;
    std::unique_ptr<ConnectionTester> m_ConnectionTester;
    MasterServerInterface* m_MasterServer = nullptr;
    RakNet::SystemAddress m_ConnectionTesterAddress{0u, kConnectionTesterPort};
    int32_t m_MaxConnections = 0;
    PingQueue m_PingQueue;
    RakNet::SystemAddress m_ProxyAddress{0u, kProxyPort};
    bool m_UseProxy = false;
    std::string m_ProxyPassword;
    uint16_t m_RelayPort = 0;
    std::map<int32_t, NetworkPrefabGUID> m_PrefabToAsset;
    // A call kept on a server for players who join later, in arrival order.
    struct BufferedRPC
    {
        std::string name;
        NetworkViewID viewID;
        int32_t playerID = -1;
        int32_t group = 0;
        RakNet::BitStream parameters;
    };
    std::list<BufferedRPC> m_RPCBuffer;
    int32_t m_MaxBufferedRPCsPerPlayer = kDefaultMaxBufferedRPCsPerPlayer;
    int32_t m_MaxViewIDBatchesPerPlayer = kDefaultMaxViewIDBatchesPerPlayer;
    static NetworkManager* s_Dispatching;
    NetworkViewLink m_SyncedViews;
    NetworkViewLink m_UnsyncedViews;
    NetworkViewLink m_AllViews;
};

NetworkManager* GetNetworkManagerPtr();

void RegisterNetworkManagerClassCallbacks();
