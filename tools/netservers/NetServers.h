#pragma once
// The servers of the legacy networking, on 127.0.0.1 and the same peer library as the game: the master server
// (a lightweight database of hosts by game type), the NAT facilitator, the relay proxy and the connection
// tester. Each runs on its own peer, serviced by Update from the caller's loop; every message a client sends
// is checked for its length before it is read, and anything malformed is dropped with one line.
#include "platform/rudp/DataTable.h"
#include "platform/rudp/RakPeerInterface.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace netservers
{
constexpr uint16_t kDefaultFacilitatorPort = 50005;
constexpr uint16_t kDefaultTesterPort = 10737;
constexpr uint16_t kDefaultProxyPort = 10746;
constexpr uint16_t kDefaultMasterPort = 23466;

// The master server's own messages, after the database's.
enum MasterMessage : unsigned char
{
    ID_MASTER_ROW_IDENTIFIER = 200, // u32 row ID
    ID_MASTER_REDIRECT = 201,       // master address, facilitator address (relay form)
    ID_MASTER_MESSAGE = 202,        // u32 length, text
};

// The proxy's and tester's messages, numbered as the engine numbers them.
enum ServerMessage : unsigned char
{
    ID_REQUEST_CLIENT_INIT = 131,
    ID_PROXY_CLIENT_INIT = 132,
    ID_PROXY_CLIENT_MESSAGE = 133,
    ID_PROXY_SERVER_MESSAGE = 134,
    ID_PROXY_RELAYED_MESSAGE = 135,
    ID_PROXY_SERVER_INIT = 136,
    ID_CONNECTION_TEST_REQUEST = 253,
    ID_CONNECTION_TEST_FAILED = 254,
};

struct PeerDeleter
{
    void operator()(RakNet::RakPeerInterface* peer) const { RakNet::RakPeerInterface::DestroyInstance(peer); }
};
using PeerPtr = std::unique_ptr<RakNet::RakPeerInterface, PeerDeleter>;

// What every server shares: its peer, started on a host address and a port (0: a free one).
class ServerBase
{
public:
    virtual ~ServerBase() = default;
    bool Start(uint16_t port, const std::string& host = "127.0.0.1", uint16_t maxConnections = 64);
    void Stop();
    bool IsRunning() const { return m_Peer && m_Peer->IsActive(); }
    uint16_t Port() const;
    RakNet::SystemAddress Address() const;
    RakNet::RakPeerInterface& Peer() { return *m_Peer; }
    // Takes every message that arrived and answers it.
    void Update();

protected:
    virtual void OnStarted() {}
    virtual void Handle(RakNet::Packet& packet) = 0;
    bool Reply(const RakNet::BitStream& message, const RakNet::SystemAddress& target);

    PeerPtr m_Peer;
};

class MasterServer : public ServerBase
{
public:
    // The master's own columns, before the host's cells; the server text column comes after them.
    static constexpr int kOwnColumns = 4;

    // Sent as 202 to every system that connects, when set (an empty text included).
    void SetGreeting(std::optional<std::string> text) { m_Greeting = std::move(text); }
    // Sent as 201 to every system that connects, when set.
    void SetRedirect(const RakNet::SystemAddress& master, const RakNet::SystemAddress& facilitator);
    void SetPasswords(std::string query, std::string update) { m_QueryPassword = std::move(query); m_UpdatePassword = std::move(update); }
    const RakNet::DataTable* FindTable(const std::string& name) const;

protected:
    void Handle(RakNet::Packet& packet) override;

private:
    struct Table
    {
        RakNet::DataTable data;
        std::map<uint32_t, RakNet::SystemAddress> owners;
    };
    void HandleQuery(RakNet::Packet& packet);
    void HandleUpdate(RakNet::Packet& packet);
    void HandleRemove(RakNet::Packet& packet);
    void RemoveRowsOf(const RakNet::SystemAddress& owner);
    // False, with one line, when the system already owns as many rows as one system may.
    bool MayAddRow(const RakNet::SystemAddress& owner) const;
    bool ReadHeader(RakNet::BitStream& in, const RakNet::Packet& packet);

    std::map<std::string, Table> m_Tables;
    uint32_t m_NextRowId = 1;
    std::optional<std::string> m_Greeting;
    std::optional<std::pair<RakNet::SystemAddress, RakNet::SystemAddress>> m_Redirect;
    std::string m_QueryPassword;
    std::string m_UpdatePassword;
    RakNet::Time m_StartTime = RakNet::GetTime();
};

class Facilitator : public ServerBase
{
protected:
    void Handle(RakNet::Packet& packet) override;

private:
    struct Attempt
    {
        RakNet::SystemAddress initiator;
        RakNet::RakNetGUID target;
        RakNet::SystemAddress targetAddress;
        RakNet::Time start = 0;
    };
    std::vector<Attempt> m_Attempts;
};

class ProxyServer : public ServerBase
{
public:
    static constexpr int32_t kProxyVersion = 1;
    // A server's registration with the proxy (136, protocol version 1), as servers send it.
    static RakNet::BitStream WriteServerInit();
    // Relay ports handed to servers: `count` ports from `first` on; 0 when all are taken.
    void SetRelayPorts(uint16_t first, uint16_t count) { m_FirstRelayPort = first; m_RelayPortCount = count; }
    size_t ServerCount() const { return m_Servers.size(); }

protected:
    void Handle(RakNet::Packet& packet) override;

private:
    void Forward(const RakNet::SystemAddress& server, const RakNet::SystemAddress& client, const unsigned char* data,
                 uint32_t length);
    std::map<RakNet::SystemAddress, uint16_t> m_Servers;             // server address -> relay port
    std::map<RakNet::SystemAddress, RakNet::SystemAddress> m_Clients; // client address -> its server
    uint16_t m_FirstRelayPort = kDefaultProxyPort + 1;
    uint16_t m_RelayPortCount = 64;
};

class ConnectionTesterServer : public ServerBase
{
public:
    ConnectionTesterServer();
    ~ConnectionTesterServer() override;
    // The NAT type answered to 107 (0 none .. 4 symmetric; tests set others).
    void SetNatType(uint8_t type) { m_NatType = type; }
    // How a connect-back is attempted.
    void SetConnectBackAttempts(unsigned attempts, unsigned intervalMs) { m_Attempts = attempts; m_IntervalMs = intervalMs; }

protected:
    void OnStarted() override;
    void Handle(RakNet::Packet& packet) override;

private:
    class NatTypeAnswerer;
    std::unique_ptr<NatTypeAnswerer> m_Answerer;
    std::map<RakNet::SystemAddress, RakNet::SystemAddress> m_ConnectBacks; // connect-back target -> requester
    uint8_t m_NatType = 0;
    unsigned m_Attempts = 12;
    unsigned m_IntervalMs = 500;
};
} // namespace netservers
