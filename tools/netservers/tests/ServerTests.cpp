/*
 * Runs the servers in this process against real peers over loopback and compares their replies,
 * often byte for byte. Each test starts its server on port 0, connects peers and then waits
 * through Running::Until, which alternates server updates with short pumps of the peers it is
 * given until a certain message arrives. A peer that is not in the list is not pumped during that
 * wait, so both ends of an exchange have to be named. Plugins are declared before the peers they
 * are attached to, so they are destroyed after them.
 */
#include "platform/rudp/LightweightDatabaseClient.h"
#include "platform/rudp/Log.h"
#include "platform/rudp/NatPunchthroughClient.h"
#include "platform/rudp/NatTypeDetectionClient.h"
#include "platform/rudp/tests/support/PeerPump.h"
#include "tools/netservers/NetServers.h"

#include <gtest/gtest.h>

using namespace rudptest;
using namespace RakNet;

namespace
{
// Pumps the servers between the peers' own pumps.
struct Running
{
    // Not owned: the tests declare their server before this object, so the pointers stay valid for
    // its whole life.
    std::vector<netservers::ServerBase*> servers;
    // Returns true as soon as the target receives the id, with the message in out when one is
    // given, and false once limitMs has passed. The pumps are kept short so that the servers are
    // updated many times within one wait.
    bool Until(RakPeerInterface* target, unsigned char id, std::initializer_list<RakPeerInterface*> peers,
               Received* out = nullptr, uint32_t limitMs = 8000)
    {
        const Time end = GetTime() + limitMs;
        while (GetTime() < end)
        {
            for (netservers::ServerBase* server : servers)
                server->Update();
            if (PumpUntil(target, id, peers, out, 1))
                return true;
        }
        return false;
    }
};

// For servers without a password. The server must also be in the Running list, since Until updates
// only those.
bool ConnectTo(Running& running, RakPeerInterface& peer, netservers::ServerBase& server)
{
    return peer.Connect("127.0.0.1", server.Port(), nullptr, 0) &&
           running.Until(&peer, ID_CONNECTION_REQUEST_ACCEPTED, {&peer});
}

// Follows a host's row through its whole life: greeted on connecting, added, changed by its ID,
// listed by a second peer, and removed when the host disconnects.
TEST(RudpServers, MasterRegistersAHostAndAnswersItsQuery)
{
    netservers::MasterServer master;
    ASSERT_TRUE(master.Start(0));
    // An empty greeting is still sent, as the id followed by a 4-byte length of zero; the five
    // bytes are checked below.
    master.SetGreeting(std::string());
    Running running{{&master}};
    // A redirect goes to every system that connects: the new master and facilitator in relay form.
    master.SetRedirect(SystemAddress("10.0.0.1", 23466), SystemAddress("10.0.0.2", 50005));
    LightweightDatabaseClient registration; // outlives the peer it is attached to
    PeerPtr host = StartPeer(2, 0);
    registration.SetProtocolHeader({2, 0, 0});
    host->AttachPlugin(&registration);
    ASSERT_TRUE(host->Connect("127.0.0.1", master.Port(), nullptr, 0));
    Received got;
    ASSERT_TRUE(running.Until(host.get(), netservers::ID_MASTER_REDIRECT, {host.get()}, &got));
    // One id byte and two relay addresses of six bytes each: 1 + 2 * 6 = 13.
    ASSERT_EQ(got.data.size(), 13u);
    BitStream redirect(got.data.data(), 13);
    redirect.IgnoreBytes(1);
    SystemAddress newMaster, newFacilitator;
    ASSERT_TRUE(ReadRelayAddress(redirect, newMaster));
    ASSERT_TRUE(ReadRelayAddress(redirect, newFacilitator));
    EXPECT_EQ(newMaster.ToString(), "10.0.0.1|23466");
    EXPECT_EQ(newFacilitator.ToString(), "10.0.0.2|50005");
    // Then the greeting: a 202 of length 0.
    ASSERT_TRUE(running.Until(host.get(), netservers::ID_MASTER_MESSAGE, {host.get()}, &got));
    EXPECT_EQ(got.data, (std::vector<unsigned char>{202, 0, 0, 0, 0}));

    // 9 characters, 7 zero bytes and 4 digits make 20. The zeros are added through a counted
    // string because a plain literal would end at the first of them. The reply must return all 20,
    // which shows that a binary cell is not cut at a zero byte.
    const std::string ip = std::string("127.0.0.1") + std::string(7, '\0') + "1234"; // 20 bytes
    const DatabaseCellUpdate cells[] = {
        {"NAT", ColumnType::NUMERIC, DataCell::Number(0)},
        {"Game name", ColumnType::STRING, DataCell::Text("Dash")},
        {"Connected players", ColumnType::NUMERIC, DataCell::Number(1)},
        {"Player limit", ColumnType::NUMERIC, DataCell::Number(8)},
        {"Password protected", ColumnType::NUMERIC, DataCell::Number(0)},
        {"IP address", ColumnType::BINARY, DataCell::Text(ip)},
        {"Port", ColumnType::NUMERIC, DataCell::Number(25000)},
        {"Comment", ColumnType::STRING, DataCell::Text("hello")},
    };
    // No row ID is given, so the master adds a row and answers with the ID it assigned.
    ASSERT_TRUE(registration.UpdateRow("racing", "", RUM_UPDATE_OR_ADD_ROW, false, 0, cells, 8, master.Address(), false));
    ASSERT_TRUE(running.Until(host.get(), netservers::ID_MASTER_ROW_IDENTIFIER, {host.get()}, &got));
    ASSERT_EQ(got.data.size(), 5u);
    // The ID arrives with its highest byte first: bytes 0, 0, 1, 4 after the message id would give
    // 260. Only the first byte needs the cast, since shifting an int by 24 could overflow for
    // values from 128 up.
    const uint32_t rowId = (uint32_t(got.data[1]) << 24) | (got.data[2] << 16) | (got.data[3] << 8) | got.data[4];
    EXPECT_GT(rowId, 0u);
    // An update with the row ID changes that row and asks for no new one.
    const DatabaseCellUpdate fewer[] = {{"Connected players", ColumnType::NUMERIC, DataCell::Number(2)}};
    ASSERT_TRUE(registration.UpdateRow("racing", "", RUM_UPDATE_OR_ADD_ROW, true, rowId, fewer, 1, master.Address(), false));

    LightweightDatabaseClient query;
    PeerPtr lister = StartPeer(1, 0);
    query.SetProtocolHeader({2, 0, 0});
    lister->AttachPlugin(&query);
    ASSERT_TRUE(ConnectTo(running, *lister, master));
    ASSERT_TRUE(query.QueryTable("racing", "", nullptr, 0, nullptr, 0, master.Address(), false));
    ASSERT_TRUE(running.Until(lister.get(), ID_DATABASE_QUERY_REPLY, {lister.get(), host.get()}, &got));
    BitStream in(got.data.data(), static_cast<uint32_t>(got.data.size()));
    in.IgnoreBytes(1);
    DataTable table;
    ASSERT_TRUE(table.Deserialize(in));
    // One row, not two: the second update changed the existing row instead of adding another.
    ASSERT_EQ(table.rows.size(), 1u);
    // The host sent eight cells and the table has 13 columns, so five are the master's own. The
    // cells sent are shifted by four: "Game name", the second one sent, comes back as column 5 and
    // "Comment", the eighth, as column 11.
    ASSERT_EQ(table.columns.size(), 13u);
    const DataRow& row = table.rows[0];
    EXPECT_EQ(row.id, rowId);
    EXPECT_EQ(table.columns[5].name, "Game name");
    EXPECT_EQ(row.cells[5].bytes, "Dash");
    EXPECT_EQ(row.cells[6].number, 2);
    EXPECT_EQ(row.cells[9].bytes.size(), 20u);
    EXPECT_EQ(row.cells[9].bytes, ip);
    EXPECT_EQ(row.cells[10].number, 25000);
    EXPECT_EQ(row.cells[11].bytes, "hello");
    // The host sent no such cell; the master supplies the address it sees the host under, and the
    // 20-byte address cell stays as it was sent.
    EXPECT_EQ(row.cells[12].bytes, "127.0.0.1");
    // A query naming row IDs answers only the rows it names.
    for (const auto& [ids, rows] : {std::pair{std::vector<uint32_t>{rowId + 1, rowId}, size_t(1)},
                                    std::pair{std::vector<uint32_t>{rowId + 1}, size_t(0)}})
    {
        // Labels a failure with the number of IDs asked for. Two IDs, one of them unknown, must
        // give one row; the unknown ID alone must still be answered, with an empty table.
        SCOPED_TRACE(ids.size());
        ASSERT_TRUE(query.QueryTable("racing", "", nullptr, 0, ids.data(), static_cast<uint16_t>(ids.size()),
                                     master.Address(), false));
        ASSERT_TRUE(running.Until(lister.get(), ID_DATABASE_QUERY_REPLY, {lister.get(), host.get()}, &got));
        BitStream named(got.data.data(), static_cast<uint32_t>(got.data.size()));
        named.IgnoreBytes(1);
        DataTable namedTable;
        ASSERT_TRUE(namedTable.Deserialize(named));
        ASSERT_EQ(namedTable.rows.size(), rows);
        if (rows == 1)
        {
            EXPECT_EQ(namedTable.rows[0].id, rowId);
        }
    }

    // An unknown game type: 79. The host's rows go with its connection.
    ASSERT_TRUE(query.QueryTable("unknown", "", nullptr, 0, nullptr, 0, master.Address(), false));
    ASSERT_TRUE(running.Until(lister.get(), ID_DATABASE_UNKNOWN_TABLE, {lister.get()}));
    host->CloseConnection(master.Address(), true);
    const Time end = GetTime() + 5000;
    // Waits on the table rather than on a message, so id 0 and the 10 ms limit make Until a plain
    // pump. FindTable is dereferenced without a check, which relies on the table outliving its
    // last row.
    while (master.FindTable("racing")->rows.size() == 1 && GetTime() < end)
        running.Until(lister.get(), 0, {lister.get()}, nullptr, 10);
    EXPECT_TRUE(master.FindTable("racing")->rows.empty());
}

// Both peers need the plugin, because both take part in the punch-through. Each is told of
// success; the second byte is 1 for the side that asked and 0 for the other, and the sender is the
// other peer's own address, not the facilitator's.
TEST(RudpServers, FacilitatorIntroducesTwoPeersOrReportsAnUnknownTarget)
{
    netservers::Facilitator facilitator;
    ASSERT_TRUE(facilitator.Start(0));
    Running running{{&facilitator}};
    NatPunchthroughClient clientNat;
    NatPunchthroughClient serverNat;
    PeerPtr client = StartPeer(4, 4);
    PeerPtr server = StartPeer(4, 4);
    client->AttachPlugin(&clientNat);
    server->AttachPlugin(&serverNat);
    ASSERT_TRUE(ConnectTo(running, *client, facilitator));
    ASSERT_TRUE(ConnectTo(running, *server, facilitator));

    ASSERT_TRUE(clientNat.OpenNAT(server->GetMyGUID(), facilitator.Address()));
    Received got;
    ASSERT_TRUE(running.Until(client.get(), ID_NAT_PUNCHTHROUGH_SUCCEEDED, {client.get(), server.get()}, &got));
    EXPECT_EQ(got.data, (std::vector<unsigned char>{ID_NAT_PUNCHTHROUGH_SUCCEEDED, 1}));
    EXPECT_EQ(got.sender, AddressOf(*server));
    ASSERT_TRUE(running.Until(server.get(), ID_NAT_PUNCHTHROUGH_SUCCEEDED, {server.get(), client.get()}, &got));
    EXPECT_EQ(got.data, (std::vector<unsigned char>{ID_NAT_PUNCHTHROUGH_SUCCEEDED, 0}));
    EXPECT_EQ(got.sender, AddressOf(*client));

    ASSERT_TRUE(clientNat.OpenNAT(RakNetGUID(42), facilitator.Address()));
    ASSERT_TRUE(running.Until(client.get(), ID_NAT_TARGET_NOT_CONNECTED, {client.get(), server.get()}, &got));
    // The id and the 8-byte GUID. The highest byte comes first, so a GUID of 42 shows in the last
    // byte.
    ASSERT_EQ(got.data.size(), 9u);
    EXPECT_EQ(got.data[8], 42);
}

TEST(RudpServers, APunchThroughToATargetThatLeavesOrNeverAnswersFails)
{
    // The target drops each probe with a line; those lines are not what this test reads.
    struct QuietLog
    {
        LogSink previous = SetLogSink([](const std::string&) {});
        ~QuietLog() { SetLogSink(previous); }
    } quiet;
    netservers::Facilitator facilitator;
    ASSERT_TRUE(facilitator.Start(0));
    Running running{{&facilitator}};
    NatPunchthroughClient clientNat;
    PeerPtr client = StartPeer(4, 4);
    PeerPtr target = StartPeer(4, 4); // runs no punch-through of its own: it never probes back
    client->AttachPlugin(&clientNat);
    ASSERT_TRUE(ConnectTo(running, *client, facilitator));
    ASSERT_TRUE(ConnectTo(running, *target, facilitator));

    // The target leaves the facilitator while the attempt runs: 71 with its GUID.
    ASSERT_TRUE(clientNat.OpenNAT(target->GetMyGUID(), facilitator.Address()));
    // Once the target has this message, the facilitator has begun the attempt. Leaving before that
    // would test an unknown target instead of a lost one.
    ASSERT_TRUE(running.Until(target.get(), ID_NAT_CONNECT_AT_TIME, {target.get(), client.get()}));
    // Closes only the connection to the facilitator. The target peer keeps running and is still
    // pumped below, so the client's probes have an address to go to but get no answer.
    target->CloseConnection(facilitator.Address(), true);
    Received got;
    ASSERT_TRUE(running.Until(client.get(), ID_NAT_CONNECTION_TO_TARGET_LOST, {client.get(), target.get()}, &got));
    ASSERT_EQ(got.data.size(), 9u);
    BitStream lost(got.data.data(), 9);
    lost.IgnoreBytes(1);
    uint64_t guid = 0;
    ASSERT_TRUE(lost.Read(guid));
    EXPECT_EQ(guid, target->GetMyGUID().g);
    // No probe ever comes back: 73, its first bit set because this end started it.
    ASSERT_TRUE(running.Until(client.get(), ID_NAT_PUNCHTHROUGH_FAILED, {client.get(), target.get()}, &got,
                              kPunchTimeoutMs + 3000));
    ASSERT_EQ(got.data.size(), 2u);
    EXPECT_EQ(got.data[1], 0x80);
    EXPECT_EQ(got.sender, AddressOf(*target));
}

TEST(RudpServers, ProxyGivesAServerItsRelayPort)
{
    netservers::ProxyServer proxy;
    ASSERT_TRUE(proxy.Start(0));
    // Leaves a single relay port to hand out, so the second server below must go without.
    proxy.SetRelayPorts(30000, 1);
    Running running{{&proxy}};
    PeerPtr server = StartPeer(4, 4);
    PeerPtr other = StartPeer(4, 4);
    ASSERT_TRUE(ConnectTo(running, *server, proxy));
    ASSERT_TRUE(ConnectTo(running, *other, proxy));
    const BitStream init = netservers::ProxyServer::WriteServerInit();
    ASSERT_TRUE(server->Send(&init, HIGH_PRIORITY, RELIABLE_ORDERED, 0, proxy.Address(), false));
    Received got;
    ASSERT_TRUE(running.Until(server.get(), netservers::ID_PROXY_SERVER_INIT, {server.get()}, &got));
    // The id, a 4-byte 1 and the port with its high byte first: 0x75 * 256 + 0x30 = 29952 + 48 =
    // 30000.
    EXPECT_EQ(got.data, (std::vector<unsigned char>{136, 0, 0, 0, 1, 0x75, 0x30}));
    // The only relay port is taken: the next server is told 0.
    ASSERT_TRUE(other->Send(&init, HIGH_PRIORITY, RELIABLE_ORDERED, 0, proxy.Address(), false));
    ASSERT_TRUE(running.Until(other.get(), netservers::ID_PROXY_SERVER_INIT, {other.get()}, &got));
    EXPECT_EQ(got.data, (std::vector<unsigned char>{136, 0, 0, 0, 1, 0, 0}));
}

// Sends a call in each direction through the proxy. The server has to register first, because the
// client's request names it by address. The relay address the server reads from that request is
// then its handle for the client in all that follows.
TEST(RudpPeersExchange, RemoteCallsTravelThroughTheRelayProxy)
{
    netservers::ProxyServer proxy;
    ASSERT_TRUE(proxy.Start(0));
    Running running{{&proxy}};
    PeerPtr server = StartPeer(4, 4);
    PeerPtr client = StartPeer(4, 0);
    ASSERT_TRUE(ConnectTo(running, *server, proxy));
    ASSERT_TRUE(ConnectTo(running, *client, proxy));
    const BitStream init = netservers::ProxyServer::WriteServerInit();
    ASSERT_TRUE(server->Send(&init, HIGH_PRIORITY, RELIABLE_ORDERED, 0, proxy.Address(), false));
    ASSERT_TRUE(running.Until(server.get(), netservers::ID_PROXY_SERVER_INIT, {server.get()}));

    // The client asks the proxy for the server; the server hears of it as a relayed 131.
    BitStream clientInit;
    clientInit.Write(static_cast<unsigned char>(netservers::ID_PROXY_CLIENT_INIT));
    clientInit.Write(static_cast<int32_t>(1));
    WriteRelayAddress(clientInit, AddressOf(*server));
    clientInit.Write(false);
    clientInit.Write(false);
    clientInit.Write(static_cast<int32_t>(1));
    ASSERT_TRUE(client->Send(&clientInit, HIGH_PRIORITY, RELIABLE_ORDERED, 0, proxy.Address(), false));
    Received got;
    ASSERT_TRUE(running.Until(server.get(), netservers::ID_PROXY_RELAYED_MESSAGE, {server.get(), client.get()}, &got));
    // Relayed messages start with seven bytes, the id and a 6-byte relay address; the forwarded
    // message begins at byte 7 and here is five bytes long.
    ASSERT_EQ(got.data.size(), 12u);
    EXPECT_EQ(got.data[7], netservers::ID_REQUEST_CLIENT_INIT);
    BitStream relayed(got.data.data(), 7);
    relayed.IgnoreBytes(1);
    SystemAddress clientRelay;
    ASSERT_TRUE(ReadRelayAddress(relayed, clientRelay));
    EXPECT_EQ(clientRelay, AddressOf(*client));

    // The server calls the client through the proxy with the 134 prefix and the client's relay address.
    static int s_ClientCalls = 0;
    static Time s_Stamp = 0;
    s_ClientCalls = 0;
    client->RegisterAsRemoteProcedureCall("OnClient", [](RPCParameters* call) {
        ++s_ClientCalls;
        s_Stamp = call->remoteTimestamp;
    });
    const Time stamp = 987654;
    BitStream parameters;
    parameters.Write(static_cast<int32_t>(5));
    // Addressed to the proxy, while the last argument names the client that is really meant. The
    // client receives it as an ordinary call, run while it is pumped, and the time stamp must
    // arrive unchanged.
    ASSERT_TRUE(server->RPC("OnClient", &parameters, HIGH_PRIORITY, RELIABLE_ORDERED, 0, proxy.Address(), false, &stamp,
                            UNASSIGNED_NETWORK_ID, nullptr, netservers::ID_PROXY_SERVER_MESSAGE, clientRelay));
    const Time end = GetTime() + 5000;
    while (s_ClientCalls == 0 && GetTime() < end)
        running.Until(client.get(), 0, {client.get(), server.get()}, nullptr, 5);
    EXPECT_EQ(s_ClientCalls, 1);
    EXPECT_EQ(s_Stamp, stamp);

    // The client calls the server through the proxy (133); the server runs it from byte 7 of the relayed
    // message, with the relay address as the sender.
    static SystemAddress s_ServerSender;
    server->RegisterAsRemoteProcedureCall("OnServer", [](RPCParameters* call) { s_ServerSender = call->sender; });
    ASSERT_TRUE(client->RPC("OnServer", &parameters, HIGH_PRIORITY, RELIABLE_ORDERED, 0, proxy.Address(), false, &stamp,
                            UNASSIGNED_NETWORK_ID, nullptr, netservers::ID_PROXY_CLIENT_MESSAGE, UNASSIGNED_SYSTEM_ADDRESS));
    ASSERT_TRUE(running.Until(server.get(), netservers::ID_PROXY_RELAYED_MESSAGE, {server.get(), client.get()}, &got));
    // The prefix takes 7 bytes, the time stamp id 1 and the stamp 8, so the call itself starts at
    // byte 16 and more than 17 bytes are needed.
    ASSERT_GT(got.data.size(), 17u);
    EXPECT_EQ(got.data[7], ID_TIMESTAMP);
    EXPECT_EQ(got.data[16], ID_RPC);
    // The server does not run a relayed call by itself: the message is handed over as received,
    // and the caller strips the prefix and passes the relay address, which the handler then sees
    // as the sender.
    EXPECT_EQ(server->HandleRPCPacket(got.data.data() + 7, static_cast<uint32_t>(got.data.size() - 7), clientRelay), nullptr);
    EXPECT_EQ(s_ServerSender, AddressOf(*client));

    // The client leaving reaches the server as a relayed 19.
    client->CloseConnection(proxy.Address(), true);
    ASSERT_TRUE(running.Until(server.get(), netservers::ID_PROXY_RELAYED_MESSAGE, {server.get()}, &got));
    // Only the 7-byte prefix and the one-byte notice.
    EXPECT_EQ(got.data.size(), 8u);
    EXPECT_EQ(got.data[7], ID_DISCONNECTION_NOTIFICATION);
}

TEST(RudpServers, TesterConnectsBackOrSaysItCannotAndTellsTheNatType)
{
    netservers::ConnectionTesterServer tester;
    ASSERT_TRUE(tester.Start(0));
    // Set before any request goes out; the dead-port case has to report its failure within Until's
    // default 8 seconds.
    tester.SetConnectBackAttempts(4, 250);
    Running running{{&tester}};
    NatTypeDetectionClient detection;
    // The request goes out on the probe's connection but names the main peer's port, so the
    // connection that comes back reaches a different peer from the one that asked.
    PeerPtr main = StartPeer(4, 4);
    PeerPtr probe = StartPeer(1, 0);
    ASSERT_TRUE(ConnectTo(running, *probe, tester));

    // 253 with the main peer's port: the tester connects back, and the main peer sees it arrive from the
    // tester's address.
    BitStream request;
    request.Write(static_cast<unsigned char>(netservers::ID_CONNECTION_TEST_REQUEST));
    request.Write(static_cast<int32_t>(PortOf(*main)));
    ASSERT_TRUE(probe->Send(&request, HIGH_PRIORITY, RELIABLE, 0, tester.Address(), false));
    Received got;
    ASSERT_TRUE(running.Until(main.get(), ID_NEW_INCOMING_CONNECTION, {main.get(), probe.get()}, &got));
    EXPECT_EQ(got.sender, tester.Address());

    // A port where nobody answers: 254.
    PeerPtr gone = StartPeer(1, 0);
    // Starting a peer and destroying it yields a port number that was just in use and now has no
    // listener. The port must be read before the reset.
    const uint16_t deadPort = PortOf(*gone);
    gone.reset();
    BitStream deadRequest;
    deadRequest.Write(static_cast<unsigned char>(netservers::ID_CONNECTION_TEST_REQUEST));
    deadRequest.Write(static_cast<int32_t>(deadPort));
    ASSERT_TRUE(probe->Send(&deadRequest, HIGH_PRIORITY, RELIABLE, 0, tester.Address(), false));
    ASSERT_TRUE(running.Until(probe.get(), netservers::ID_CONNECTION_TEST_FAILED, {probe.get(), main.get()}));

    // NAT type detection answers the configured type as it stands, 3 or an invalid 7 alike.
    probe->AttachPlugin(&detection);
    // 7 is not a valid type, yet it must come back unchanged: the tester reports what was set and
    // does not correct it.
    for (uint8_t type : {3, 7})
    {
        tester.SetNatType(type);
        ASSERT_TRUE(detection.DetectNATType(tester.Address()));
        ASSERT_TRUE(running.Until(probe.get(), ID_NAT_TYPE_DETECTION_RESULT, {probe.get()}, &got));
        EXPECT_EQ(got.data, (std::vector<unsigned char>{ID_NAT_TYPE_DETECTION_RESULT, type}));
        EXPECT_EQ(got.sender, tester.Address());
    }
}
} // namespace
