#pragma once
// MasterServerInterface (class 155, context slot 14): registers a running server with a master server and
// lists the servers registered under a game type. The master server keeps one table per game type with one
// row of eight cells per host; a host registers and refreshes its row through the network manager's peer,
// while host-list queries go through a private query peer. Scripts hear the outcomes as
// "OnMasterServerEvent", "OnFailedToConnectToMasterServer" and "OnDisconnectedFromMasterServer".
#include <cstdint>
#include <string>
#include <vector>

#include "engine/objects/GameManager.h"
#include "platform/rudp/LightweightDatabaseClient.h"
#include "platform/rudp/RakPeerInterface.h"

class NetworkManager;

// One host of the last host list.
struct HostRecord
{
    int32_t useNat = 0;
    std::string gameType;
    std::string gameName;
    int32_t connectedPlayers = 0;
    int32_t playerLimit = 0;
    std::vector<std::string> ip;
    int32_t port = 0;
    bool passwordProtected = false;
    std::string comment;
    std::string guid; // the server text the master server adds to the row
};

class MasterServerInterface : public GlobalGameManager
{
    TORVO_DECLARE_CLASS(MasterServerInterface, GlobalGameManager, 155)
    TORVO_DECLARE_OBJECT_SERIALIZE()

public:
    static constexpr uint16_t kMasterServerPort = 23466;
    static constexpr int32_t kDefaultUpdateRate = 10;
    // The master server by name, resolved when its address is still 0. No such service runs here: set the
    // address (the loopback master of tools/netservers) instead.
    static constexpr const char* kDefaultMasterServerHost = "master.legacy-network.invalid";
    static constexpr int32_t kHostCellCount = 8;
    // Seconds between two registrations; seconds the query peer stays up after a query when not registered.
    static constexpr double kRegistrationInterval = 2.0;
    static constexpr double kQueryPeerIdleSeconds = 20.0;

    MasterServerInterface(MemoryLabel label, CreationRegistration mode);
    ~MasterServerInterface() override;

    void CleanupBeforeDestroy() override;
    void NetworkOnApplicationQuit() override { OnApplicationQuit(); }
    void NetworkUpdate() override;

    void OnApplicationQuit();
    void RegisterHost(const std::string& gameType, const std::string& gameName, const std::string& comment);
    void QueryHostList(const std::string& gameType);
    void ClearHostList() { m_HostList.clear(); }
    const std::vector<HostRecord>& GetHostList() const { return m_HostList; }
    void ProcessMasterServerMessage(const RakNet::Packet& packet);
    void UnregisterHost();
    void DisconnectQueryPeer();
    bool ConnectToMasterServer();
    void SendHostUpdate();
    // Rebuilds the eight host cells from the network manager; whether the row changed.
    bool UpdateHostCells();

    const RakNet::SystemAddress& GetMasterServerAddress() const { return m_MasterServerAddress; }
    void SetMasterServerAddress(const RakNet::SystemAddress& address) { m_MasterServerAddress = address; }
    int32_t GetUpdateRate() const { return m_UpdateRate; }
    void SetUpdateRate(int32_t seconds) { m_UpdateRate = seconds; }
    bool GetDedicatedServer() const { return m_DedicatedServer; }
    void SetDedicatedServer(bool dedicated) { m_DedicatedServer = dedicated; }
    int32_t GetRowIdentifier() const { return m_RowID; }
    bool IsRegistered() const { return m_Registered; }
    bool IsRegistrationPending() const { return m_PendingRegister; }
    bool IsQueryPending() const { return m_PendingQuery; }
    const RakNet::DatabaseCellUpdate* GetHostCells() const { return m_HostCells; }
    RakNet::RakPeerInterface* GetQueryPeer() const { return m_QueryPeer; }

    // The network manager this interface works with: the global one unless one is set.
    NetworkManager* GetNetworkManager() const;
    void SetNetworkManager(NetworkManager* manager) { m_Manager = manager; }
    // Wall-clock seconds; a test may set its own clock.
    void SetClock(double (*now)()) { m_Clock = now; }

private:
    double Now() const;
    void ResolveMasterServerAddress();
    void ConnectForQuery();
    void SendRowUpdate(bool withRowID);
    void ReadHostList(RakNet::BitStream& stream);
    void ReadRedirect(RakNet::BitStream& stream);
    void Broadcast(const struct EngineMessage& message, int32_t argument) const;
    void Error(const std::string& text) const;

    RakNet::RakPeerInterface* m_QueryPeer = nullptr;
    RakNet::LightweightDatabaseClient m_QueryClient;
    RakNet::LightweightDatabaseClient m_RegistrationClient;
    bool m_QueryClientAttached = false;
    bool m_RegistrationClientAttached = false;
    bool m_PendingRegister = false;
    bool m_PendingQuery = false;
    std::string m_GameType;
    std::string m_GameName;
    std::string m_Comment;
    std::vector<HostRecord> m_HostList;
    int32_t m_RowID = -1;
    bool m_Registered = false;
    double m_LastHostUpdateTime = 0;
    RakNet::SystemAddress m_MasterServerAddress{0u, kMasterServerPort};
    int32_t m_UpdateRate = kDefaultUpdateRate;
    RakNet::DatabaseCellUpdate m_HostCells[kHostCellCount];
    bool m_DedicatedServer = false;
    double m_LastQueryTime = 0;
    NetworkManager* m_Manager = nullptr;
    double (*m_Clock)() = nullptr;
};

MasterServerInterface* GetMasterServerInterfacePtr();
void RegisterMasterServerInterfaceClassCallbacks();
