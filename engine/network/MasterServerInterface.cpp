#include "engine/network/MasterServerInterface.h"

#include <chrono>
#include <cstring>

#include "engine/core/utilities/Format.h"
#include "engine/core/utilities/Logging.h"
#include "engine/network/ConnectionTester.h"
#include "engine/network/NetworkManager.h"
#include "engine/network/Ping.h"
#include "engine/objects/MessageRegistry.h"
#include "engine/objects/ObjectTransfer.h"
#include "platform/rudp/MessageIdentifiers.h"

TORVO_IMPLEMENT_CLASS(MasterServerInterface, "MasterServerInterface")

namespace
{
// The master server's own messages, after the library's.
enum : unsigned char
{
    kIDRowIdentifier = 200,
    kIDRedirect = 201,
    kIDMessage = 202,
};

// The master's own columns come first in a host-list row; the host's cells and the server text follow.
constexpr size_t kFirstHostCell = 4;
constexpr size_t kServerTextCell = 12;
constexpr size_t kIPSlotBytes = 16;

const char* const kCellNames[MasterServerInterface::kHostCellCount] = {
    "NAT", "Game name", "Connected players", "Player limit", "Password protected", "IP address", "Port", "Comment",
};
const RakNet::ColumnType kCellTypes[MasterServerInterface::kHostCellCount] = {
    RakNet::ColumnType::NUMERIC, RakNet::ColumnType::STRING, RakNet::ColumnType::NUMERIC,
    RakNet::ColumnType::NUMERIC, RakNet::ColumnType::NUMERIC, RakNet::ColumnType::BINARY,
    RakNet::ColumnType::NUMERIC, RakNet::ColumnType::STRING,
};

enum HostCell
{
    kCellNat,
    kCellGameName,
    kCellConnectedPlayers,
    kCellPlayerLimit,
    kCellPasswordProtected,
    kCellIP,
    kCellPort,
    kCellComment,
};

double WallClockSeconds()
{
    using namespace std::chrono;
    return duration_cast<duration<double>>(system_clock::now().time_since_epoch()).count();
}

// The text of one 16-byte address slot, never past the slot.
std::string SlotText(const char* slot)
{
    return std::string(slot, strnlen(slot, kIPSlotBytes));
}
} // namespace

template <class TransferFunction> void MasterServerInterface::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

TORVO_IMPLEMENT_OBJECT_SERIALIZE(MasterServerInterface)

MasterServerInterface::MasterServerInterface(MemoryLabel label, CreationRegistration mode)
    : GlobalGameManager(label, mode)
{
    m_QueryPeer = RakNet::RakPeerInterface::GetInstance();
    const std::vector<unsigned char> header = {2, 0, 0};
    m_QueryClient.SetProtocolHeader(header);
    m_RegistrationClient.SetProtocolHeader(header);
    for (int32_t i = 0; i < kHostCellCount; ++i)
    {
        m_HostCells[i].columnName = kCellNames[i];
        m_HostCells[i].columnType = kCellTypes[i];
    }
    m_LastQueryTime = WallClockSeconds();
}

MasterServerInterface::~MasterServerInterface()
{
    if (m_QueryPeer != nullptr)
        RakNet::RakPeerInterface::DestroyInstance(m_QueryPeer);
}

void MasterServerInterface::CleanupBeforeDestroy()
{
    if (m_RegistrationClientAttached)
    {
        if (NetworkManager* manager = GetNetworkManager(); manager != nullptr && manager->GetPeer() != nullptr)
            manager->GetPeer()->DetachPlugin(&m_RegistrationClient);
        m_RegistrationClientAttached = false;
    }
    if (m_QueryPeer != nullptr)
    {
        RakNet::RakPeerInterface::DestroyInstance(m_QueryPeer);
        m_QueryPeer = nullptr;
    }
    GlobalGameManager::CleanupBeforeDestroy();
}

NetworkManager* MasterServerInterface::GetNetworkManager() const
{
    return m_Manager != nullptr ? m_Manager : GetNetworkManagerPtr();
}

double MasterServerInterface::Now() const
{
    return m_Clock != nullptr ? m_Clock() : WallClockSeconds();
}

void MasterServerInterface::Error(const std::string& text) const
{
    ReportLogEntry(text, __FILE__, __LINE__, kLogModeError, GetInstanceID());
}

void MasterServerInterface::Broadcast(const EngineMessage& message, int32_t argument) const
{
    if (NetworkManager* manager = GetNetworkManager())
        manager->BroadcastNetworkMessage(message, argument);
}

void MasterServerInterface::ResolveMasterServerAddress()
{
    ResolveAddressOnce(m_MasterServerAddress, kDefaultMasterServerHost, std::string(),
                       "Cannot resolve master server address, you must be connected to the internet before using it "
                       "or set the address to something accessible to you.");
}

bool MasterServerInterface::ConnectToMasterServer()
{
    NetworkManager* manager = GetNetworkManager();
    if (manager == nullptr || manager->GetPeer() == nullptr)
        return false;
    ResolveMasterServerAddress();
    RakNet::RakPeerInterface& peer = *manager->GetPeer();
    if (peer.IsActive() && peer.IsConnected(m_MasterServerAddress))
        return true;
    const std::string ip = m_MasterServerAddress.ToString(false);
    if (!peer.Connect(ip.c_str(), m_MasterServerAddress.port, nullptr, 0, 0, 12, 500, 0))
    {
        Error("Internal error while attempting to connect to master server\n");
        Broadcast(kOnFailedToConnectToMasterServer, -5);
    }
    manager->NetworkInfo(nullptr, "Attempting to connect to master server at %s:%d", ip.c_str(),
                         static_cast<int>(m_MasterServerAddress.port));
    m_PendingRegister = true;
    return false;
}

void MasterServerInterface::SendRowUpdate(bool withRowID)
{
    const bool hasRowID = withRowID && m_RowID != -1;
    m_RegistrationClient.UpdateRow(m_GameType.c_str(), nullptr, RakNet::RUM_UPDATE_OR_ADD_ROW, hasRowID,
                                   hasRowID ? static_cast<uint32_t>(m_RowID) : 0u, m_HostCells, kHostCellCount,
                                   m_MasterServerAddress, false);
}

void MasterServerInterface::RegisterHost(const std::string& gameType, const std::string& gameName,
                                         const std::string& comment)
{
    if (m_PendingRegister || Now() - m_LastHostUpdateTime < kRegistrationInterval)
        return;
    NetworkManager* manager = GetNetworkManager();
    if (gameType.empty())
    {
        Error("Empty game type given during host registration, aborting");
        Broadcast(kOnMasterServerEvent, 0);
        return;
    }
    if (gameName.empty())
    {
        Error("Empty game name given during host registration, aborting");
        Broadcast(kOnMasterServerEvent, 1);
        return;
    }
    if (manager == nullptr || manager->GetPeer() == nullptr || manager->GetPort() == 0)
    {
        Error("It's not possible to register a host until it is running.");
        Broadcast(kOnMasterServerEvent, 2);
        return;
    }
    m_GameType = gameType;
    m_GameName = gameName;
    m_Comment = comment;
    if (!m_RegistrationClientAttached)
    {
        manager->GetPeer()->AttachPlugin(&m_RegistrationClient);
        m_RegistrationClientAttached = true;
    }
    if (!ConnectToMasterServer())
        return;
    UpdateHostCells();
    m_LastHostUpdateTime = Now();
    SendRowUpdate(false);
    manager->NetworkLog(nullptr,
                        "Sent host registration to master server, registering a %sNAT assisted game as\n "
                        "\"%s\", %d, %d, %s, \"%s\"",
                        manager->GetUseNat() ? "" : "non-", m_GameName.c_str(),
                        static_cast<int>(m_HostCells[kCellConnectedPlayers].cell.number),
                        static_cast<int>(m_HostCells[kCellPlayerLimit].cell.number),
                        manager->HasIncomingPassword() ? "password protected" : "not password protected",
                        m_Comment.c_str());
    m_Registered = true;
}

bool MasterServerInterface::UpdateHostCells()
{
    NetworkManager* manager = GetNetworkManager();
    char addresses[kLocalIPSlots][kLocalIPSlotBytes] = {};
    int count = GetLocalIPList(addresses);
    if (count <= 0)
    {
        Error("Could not retrieve internal IP address. Host registration failed.");
        count = 0;
    }
    std::string ip;
    for (int i = 0; i < count && i < kLocalIPSlots; ++i)
        ip.append(addresses[i], kLocalIPSlotBytes);

    const int32_t extra = m_DedicatedServer ? 0 : 1;
    const double nat = manager != nullptr && manager->GetUseNat() ? 1 : 0;
    const double players = (manager != nullptr ? manager->GetConnectionCount() : 0) + extra;
    const double limit = (manager != nullptr ? manager->GetMaxConnections() : 0) + extra;
    const double password = manager != nullptr && manager->HasIncomingPassword() ? 1 : 0;
    const double port = manager != nullptr ? manager->GetPort() : 0;
    const RakNet::DatabaseCellUpdate* cells = m_HostCells;
    const bool unchanged = cells[kCellNat].cell.number == nat && cells[kCellGameName].cell.bytes == m_GameName &&
                           cells[kCellIP].cell.bytes.size() == ip.size() && !cells[kCellIP].cell.isEmpty &&
                           !ip.empty() && cells[kCellIP].cell.bytes == ip &&
                           cells[kCellConnectedPlayers].cell.number == players &&
                           cells[kCellPlayerLimit].cell.number == limit &&
                           cells[kCellPasswordProtected].cell.number == password &&
                           cells[kCellPort].cell.number == port && !cells[kCellComment].cell.isEmpty &&
                           cells[kCellComment].cell.bytes == m_Comment;
    if (unchanged)
        return false;
    m_HostCells[kCellNat].cell = RakNet::DataCell::Number(nat);
    m_HostCells[kCellGameName].cell = RakNet::DataCell::Text(m_GameName);
    m_HostCells[kCellConnectedPlayers].cell = RakNet::DataCell::Number(players);
    m_HostCells[kCellPlayerLimit].cell = RakNet::DataCell::Number(limit);
    m_HostCells[kCellPasswordProtected].cell = RakNet::DataCell::Number(password);
    m_HostCells[kCellIP].cell = RakNet::DataCell::Text(ip);
    m_HostCells[kCellPort].cell = RakNet::DataCell::Number(port);
    m_HostCells[kCellComment].cell = RakNet::DataCell::Text(m_Comment);
    return true;
}

void MasterServerInterface::SendHostUpdate()
{
    if (!ConnectToMasterServer())
        return;
    if (!UpdateHostCells())
        return;
    m_LastHostUpdateTime = Now();
    SendRowUpdate(true);
    if (NetworkManager* manager = GetNetworkManager())
    {
        if (m_RowID == -1)
            manager->NetworkInfo(nullptr, "Sent new host update to master server");
        else
            manager->NetworkInfo(nullptr, "Sent host update to master server with identifier %d", m_RowID);
    }
    m_Registered = true;
}

void MasterServerInterface::QueryHostList(const std::string& gameType)
{
    m_LastQueryTime = Now();
    if (m_PendingQuery)
        return;
    if (gameType.empty())
    {
        Error("Empty game type given in QueryHostList(), aborting query.");
        return;
    }
    m_GameType = gameType;
    ResolveMasterServerAddress();
    if (m_QueryPeer->IsActive() && m_QueryPeer->IsConnected(m_MasterServerAddress))
    {
        m_QueryClient.QueryTable(m_GameType.c_str(), nullptr, nullptr, 0, nullptr, 0, m_MasterServerAddress, false);
        return;
    }
    ConnectForQuery();
    m_PendingQuery = true;
}

void MasterServerInterface::ConnectForQuery()
{
    ResolveMasterServerAddress();
    RakNet::SocketDescriptor socket(0, nullptr);
    if (!m_QueryPeer->IsActive() && !m_QueryPeer->Startup(1, 30, &socket, 1))
        Broadcast(kOnFailedToConnectToMasterServer, -2);
    if (!m_QueryClientAttached)
    {
        m_QueryPeer->AttachPlugin(&m_QueryClient);
        m_QueryClientAttached = true;
    }
    const std::string ip = m_MasterServerAddress.ToString(false);
    if (m_QueryPeer->Connect(ip.c_str(), m_MasterServerAddress.port, nullptr, 0, 0, 12, 500, 0))
        return;
    if (m_QueryPeer->NumberOfConnections() >= m_QueryPeer->GetMaximumNumberOfPeers())
        Error("Internal error while connecting to master server. Too many connected peers.");
    else
    {
        Error("Internal error while attempting to connect to master server.");
        Broadcast(kOnFailedToConnectToMasterServer, -3);
    }
}

void MasterServerInterface::NetworkUpdate()
{
    if (m_QueryPeer == nullptr)
        return;
    const double now = Now();
    if (m_UpdateRate > 0 && m_Registered && now - m_LastHostUpdateTime > m_UpdateRate && m_GameName.size() >= 2 &&
        !m_PendingRegister)
        SendHostUpdate();
    if (!m_QueryPeer->IsActive())
        return;
    if (!m_Registered && !m_PendingRegister && now - m_LastQueryTime > kQueryPeerIdleSeconds)
    {
        m_QueryPeer->Shutdown(50, 0, RakNet::LOW_PRIORITY);
        return;
    }
    for (RakNet::Packet* packet = m_QueryPeer->Receive(); packet != nullptr; packet = m_QueryPeer->Receive())
    {
        ProcessMasterServerMessage(*packet);
        m_QueryPeer->DeallocatePacket(packet);
    }
}

void MasterServerInterface::ProcessMasterServerMessage(const RakNet::Packet& packet)
{
    NetworkManager* manager = GetNetworkManager();
    if (packet.length == 0)
        return;
    const std::string sender = packet.systemAddress.ToString();
    RakNet::BitStream stream(packet.data, packet.length);
    stream.IgnoreBytes(1);
    switch (packet.data[0])
    {
    case RakNet::ID_CONNECTION_REQUEST_ACCEPTED:
        if (manager != nullptr)
            manager->NetworkInfo(nullptr, "Connected to master server at %s", sender.c_str());
        if (m_PendingRegister)
        {
            m_PendingRegister = false;
            const std::string type = m_GameType, name = m_GameName, comment = m_Comment;
            RegisterHost(type, name, comment);
        }
        if (m_PendingQuery)
        {
            m_PendingQuery = false;
            QueryHostList(m_GameType);
        }
        return;
    case RakNet::ID_CONNECTION_ATTEMPT_FAILED:
        Error(Format("Failed to connect to master server at %s", sender.c_str()));
        Broadcast(kOnFailedToConnectToMasterServer, RakNet::ID_CONNECTION_ATTEMPT_FAILED);
        m_PendingRegister = false;
        m_Registered = false;
        return;
    case RakNet::ID_ALREADY_CONNECTED:
        if (manager != nullptr)
            manager->NetworkError(nullptr, "Already connected to the master server, the server probably hasn't "
                                           "cleaned up because of an abrupt disconnection.");
        Broadcast(kOnFailedToConnectToMasterServer, RakNet::ID_ALREADY_CONNECTED);
        m_PendingQuery = false;
        return;
    case RakNet::ID_DISCONNECTION_NOTIFICATION:
        if (manager != nullptr)
            manager->NetworkInfo(nullptr, "Disconnected from master server");
        Broadcast(kOnDisconnectedFromMasterServer, RakNet::ID_DISCONNECTION_NOTIFICATION);
        m_PendingQuery = false;
        return;
    case RakNet::ID_CONNECTION_LOST:
        if (manager != nullptr && manager->IsServer())
        {
            manager->NetworkInfo(nullptr, "Lost connection to master server, reconnecting and resending host info");
            m_PendingRegister = false;
            m_Registered = false;
            SendHostUpdate();
            return;
        }
        Error("Connection with master server lost");
        Broadcast(kOnDisconnectedFromMasterServer, RakNet::ID_CONNECTION_LOST);
        m_PendingQuery = false;
        return;
    case RakNet::ID_CONNECTION_BANNED:
        Error("Temporarily banned from the master server");
        Broadcast(kOnFailedToConnectToMasterServer, RakNet::ID_CONNECTION_BANNED);
        return;
    case RakNet::ID_DATABASE_QUERY_REPLY:
        ReadHostList(stream);
        return;
    case RakNet::ID_DATABASE_UNKNOWN_TABLE:
        Error("Unkown game type");
        return;
    case RakNet::ID_DATABASE_INCORRECT_PASSWORD:
        Error("Incorrect master server password");
        return;
    case kIDRowIdentifier:
    {
        uint32_t identifier = 0;
        if (!stream.Read(identifier))
        {
            Error(Format("Received malformed row identifier from master server at %s", sender.c_str()));
            return;
        }
        if (manager != nullptr)
            manager->NetworkInfo(nullptr, "Received identifier %u from master server", identifier);
        Broadcast(kOnMasterServerEvent, 3);
        m_RowID = static_cast<int32_t>(identifier);
        return;
    }
    case kIDRedirect:
        ReadRedirect(stream);
        return;
    case kIDMessage:
    {
        uint32_t length = 0;
        // The text is taken only when the packet carries as many bytes as it claims.
        if (!stream.Read(length) || length > stream.GetNumberOfUnreadBits() / 8)
        {
            Error(Format("Received malformed message from master server at %s", sender.c_str()));
            return;
        }
        if (length >= 1)
        {
            std::string text(length, '\0');
            stream.Read(text.data(), length);
            ReportLogEntry(Format("Message from master server: %s", text.c_str()), __FILE__, __LINE__, kLogModeLog);
        }
        return;
    }
    default:
        if (manager != nullptr)
            manager->NetworkError(nullptr, "Unknown message from master server (%s) %d", sender.c_str(),
                                  static_cast<int>(packet.data[0]));
        return;
    }
}

void MasterServerInterface::ReadHostList(RakNet::BitStream& stream)
{
    if (NetworkManager* manager = GetNetworkManager())
        manager->NetworkInfo(nullptr, "Incoming host list query response from master server.");
    m_HostList.clear();
    RakNet::DataTable table;
    if (table.Deserialize(stream))
    {
        for (const RakNet::DataRow& row : table.rows)
        {
            const std::vector<RakNet::DataCell>& cells = row.cells;
            // A row without every cell up to the server text is as malformed as one missing a value.
            if (cells.size() <= kServerTextCell || cells[kFirstHostCell + kCellGameName].isEmpty ||
                cells[kFirstHostCell + kCellIP].isEmpty || cells[kFirstHostCell + kCellIP].bytes.empty() ||
                cells[kFirstHostCell + kCellPort].isEmpty || cells[kFirstHostCell + kCellPort].number == 0 ||
                cells[kServerTextCell].isEmpty)
            {
                Error("Received malformed data in the host list from the master server\n");
                continue;
            }
            HostRecord host;
            host.useNat = static_cast<int32_t>(cells[kFirstHostCell + kCellNat].number);
            host.gameType = m_GameType;
            host.gameName = cells[kFirstHostCell + kCellGameName].bytes;
            host.connectedPlayers = static_cast<int32_t>(cells[kFirstHostCell + kCellConnectedPlayers].number);
            host.playerLimit = static_cast<int32_t>(cells[kFirstHostCell + kCellPlayerLimit].number);
            host.passwordProtected = cells[kFirstHostCell + kCellPasswordProtected].number != 0;
            const std::string& ip = cells[kFirstHostCell + kCellIP].bytes;
            if (ip.size() % kIPSlotBytes != 0)
                Error(Format("Malformed data inside IP information packet. Size was %f",
                             static_cast<double>(ip.size())));
            else
                for (size_t slot = 0; slot < ip.size() / kIPSlotBytes; ++slot)
                {
                    const std::string text = SlotText(ip.data() + slot * kIPSlotBytes);
                    if (text.empty())
                        break;
                    host.ip.push_back(text);
                }
            host.port = static_cast<int32_t>(cells[kFirstHostCell + kCellPort].number);
            host.comment = cells[kFirstHostCell + kCellComment].isEmpty ? std::string()
                                                                          : cells[kFirstHostCell + kCellComment].bytes;
            host.guid = cells[kServerTextCell].bytes;
            m_HostList.push_back(std::move(host));
        }
    }
    Broadcast(kOnMasterServerEvent, 4);
}

void MasterServerInterface::ReadRedirect(RakNet::BitStream& stream)
{
    RakNet::SystemAddress master;
    RakNet::SystemAddress facilitator;
    if (!RakNet::ReadRelayAddress(stream, master) || !RakNet::ReadRelayAddress(stream, facilitator))
    {
        Error("Received malformed redirect from master server");
        return;
    }
    NetworkManager* manager = GetNetworkManager();
    if (manager != nullptr)
        manager->ChangeFacilitator(facilitator);
    const RakNet::SystemAddress old = m_MasterServerAddress;
    m_MasterServerAddress = master;
    m_PendingRegister = false;
    m_Registered = false;
    if (manager != nullptr && manager->IsServer())
    {
        manager->SetOldMasterServerAddress(old);
        manager->GetPeer()->CloseConnection(old, true, 0, RakNet::LOW_PRIORITY);
        manager->NetworkInfo(nullptr, "Redirecting master server host updates to %s", master.ToString().c_str());
        manager->NetworkInfo(nullptr, "Changing facilitator location to %s", facilitator.ToString().c_str());
        SendHostUpdate();
        return;
    }
    if (manager != nullptr)
    {
        manager->NetworkInfo(nullptr, "Redirecting master server host list queries to %s", master.ToString().c_str());
        manager->NetworkInfo(nullptr, "Changing facilitator location to %s", facilitator.ToString().c_str());
    }
    DisconnectQueryPeer();
    QueryHostList(m_GameType);
}

void MasterServerInterface::UnregisterHost()
{
    NetworkManager* manager = GetNetworkManager();
    if (manager != nullptr && manager->GetPeer() != nullptr && manager->GetPeer()->IsConnected(m_MasterServerAddress))
    {
        m_RegistrationClient.RemoveRow(m_GameType.c_str(), nullptr, static_cast<uint32_t>(m_RowID),
                                       m_MasterServerAddress, false);
        if (manager->IsServer() && m_RegistrationClientAttached)
        {
            manager->GetPeer()->DetachPlugin(&m_RegistrationClient);
            m_RegistrationClientAttached = false;
        }
    }
    m_RowID = -1;
    m_GameType.clear();
    m_GameName.clear();
    m_Comment.clear();
    m_Registered = false;
}

void MasterServerInterface::DisconnectQueryPeer()
{
    m_QueryPeer->Shutdown(200, 0, RakNet::LOW_PRIORITY);
    if (m_QueryClientAttached)
    {
        m_QueryPeer->DetachPlugin(&m_QueryClient);
        m_QueryClientAttached = false;
    }
}

void MasterServerInterface::OnApplicationQuit()
{
    if (m_QueryPeer != nullptr)
        m_QueryPeer->Shutdown(100, 0, RakNet::LOW_PRIORITY);
    m_HostList.clear();
    m_MasterServerAddress = RakNet::SystemAddress(0u, kMasterServerPort);
    m_GameType.clear();
    m_GameName.clear();
    m_Comment.clear();
    m_PendingRegister = false;
    m_PendingQuery = false;
    m_Registered = false;
    m_RowID = -1;
    m_UpdateRate = kDefaultUpdateRate;
    m_DedicatedServer = false;
}

MasterServerInterface* GetMasterServerInterfacePtr()
{
    return dynamic_instanceID_cast<MasterServerInterface>(GetManagerFromContext(kMasterServerInterface));
}

void RegisterMasterServerInterfaceClassCallbacks()
{
    RegisterClassCallbacks(MasterServerInterface::kClassID, &MasterServerInterface::RegisterClassInfoStatic,
                           nullptr, nullptr, nullptr);
}
