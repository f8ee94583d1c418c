/*
 * Feeds malformed, untruthful or excessive messages to peers and servers running in this process
 * and checks that each is dropped with the expected log lines, no remote call and no connection
 * gained. The first test hands datagrams straight to a peer through InjectDatagram under made-up
 * sender addresses, while CaptureLog gathers the log in g_Lines. The second goes over loopback
 * UDP, with ENet hosts that stop halfway through the handshake and a burst of raw connect packets.
 * Both end by showing that well-behaved peers still get service.
 */
#include "platform/rudp/LightweightDatabaseClient.h"
#include "platform/rudp/Log.h"
#include "platform/rudp/NatPunchthroughClient.h"
#include "platform/rudp/NatTypeDetectionClient.h"
#include "platform/rudp/tests/support/PeerPump.h"
#include "tools/netservers/NetServers.h"

#include <enet/enet.h>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace rudptest;
using namespace RakNet;

namespace
{
// Shared by all captures: CaptureLine appends to it and a new CaptureLog empties it, so it holds
// the lines of the latest capture only.
std::vector<std::string> g_Lines;

void CaptureLine(const std::string& line)
{
    g_Lines.push_back(line);
}

// Redirects the log for one scope. The member initialiser installs the sink before the constructor
// body empties g_Lines, so counting starts from zero; the destructor puts the earlier sink back,
// which lets one capture follow another in a loop.
struct CaptureLog
{
    LogSink previous = SetLogSink(CaptureLine);
    CaptureLog() { g_Lines.clear(); }
    ~CaptureLog() { SetLogSink(previous); }
};

// Builds a well-formed connection request: the type byte, an 8-byte GUID, a 2-byte password length
// and the password itself. "pw" gives 1 + 8 + 2 + 2 = 13 bytes, and no password gives 11 with a
// length of 0.
std::vector<unsigned char> Handshake(uint64_t guid, const std::string& password = "")
{
    BitStream request;
    request.Write(static_cast<unsigned char>(ID_CONNECTION_REQUEST));
    request.Write(guid);
    request.Write(static_cast<uint16_t>(password.size()));
    request.Write(password.data(), static_cast<uint32_t>(password.size()));
    return {request.GetData(), request.GetData() + request.GetNumberOfBytesUsed()};
}

// Puts the magic prefix of unconnected messages before the body. The body is not checked, so an
// empty one yields a datagram that is nothing but the prefix.
std::vector<unsigned char> Unconnected(std::vector<unsigned char> body)
{
    std::vector<unsigned char> datagram(kUnconnectedMagic, kUnconnectedMagic + kUnconnectedMagicBytes);
    datagram.insert(datagram.end(), body.begin(), body.end());
    return datagram;
}

std::vector<unsigned char> Bytes(const BitStream& stream)
{
    return {stream.GetData(), stream.GetData() + stream.GetNumberOfBytesUsed()};
}

// Builds a remote call whose claimed parameter length is independent of the bytes that follow.
// Rpc("Known", 4000, {1, 2}) claims 500 bytes and carries 2, while Rpc("Unknown", 8, {1}) is
// consistent and fails on its name alone. The name length goes into one byte, so names must stay
// below 256 characters.
std::vector<unsigned char> Rpc(const char* name, uint32_t claimedBits, std::vector<unsigned char> parameters)
{
    BitStream message;
    message.Write(static_cast<unsigned char>(ID_RPC));
    message.Write(static_cast<uint8_t>(std::strlen(name)));
    message.Write(name, static_cast<uint32_t>(std::strlen(name)));
    message.Write(claimedBits);
    message.Write(reinterpret_cast<const char*>(parameters.data()), static_cast<uint32_t>(parameters.size()));
    return Bytes(message);
}

// Counts runs of the registered "Known" function. It is a global because the handler is a lambda
// without captures; the test sets it to zero before registering the handler.
int g_Calls = 0;

// A peer, a server of each kind, and a good peer connected to all of them.
struct Servers
{
    netservers::MasterServer master;
    netservers::Facilitator facilitator;
    netservers::ProxyServer proxy;
    netservers::ConnectionTesterServer tester;
    // Both plugins are declared before the peers. Members are destroyed in reverse order, so the
    // good peer they are attached to goes first and never holds a dangling plugin.
    NatPunchthroughClient nat;
    NatTypeDetectionClient natType;
    PeerPtr server = StartPeer(8, 8, "pw");
    PeerPtr good = StartPeer(8, 8);
    PeerPtr full = StartPeer(2, 1); // its one incoming slot is taken in the test

    std::vector<netservers::ServerBase*> All() { return {&master, &facilitator, &proxy, &tester}; }

    void UpdateAll()
    {
        for (netservers::ServerBase* each : All())
            each->Update();
    }

    // Alternates one update of all the servers with a brief pump of the good and the
    // password-protected peer, until the target receives a message with this id or 8 seconds pass.
    // The full peer is not pumped here.
    bool Until(RakPeerInterface* target, unsigned char id, Received* out = nullptr)
    {
        const Time end = GetTime() + 8000;
        while (GetTime() < end)
        {
            UpdateAll();
            if (PumpUntil(target, id, {good.get(), server.get()}, out, 1))
                return true;
        }
        return false;
    }

    // Starts the servers on port 0 and reads the ports actually in use back through Port(), so
    // parallel runs do not collide on fixed numbers. The connections are made one at a time, each
    // waiting for its acceptance, because the wait looks only at the message id and could not tell
    // two pending acceptances apart.
    bool Start()
    {
        for (netservers::ServerBase* each : All())
            if (!each->Start(0))
                return false;
        good->AttachPlugin(&nat);
        good->AttachPlugin(&natType);
        for (netservers::ServerBase* each : All())
            if (!good->Connect("127.0.0.1", each->Port(), nullptr, 0) || !Until(good.get(), ID_CONNECTION_REQUEST_ACCEPTED))
                return false;
        return good->Connect("127.0.0.1", PortOf(*server), "pw", 2) && Until(good.get(), ID_CONNECTION_REQUEST_ACCEPTED);
    }
};

// Runs a table of single bad messages, then two per-system limits, then one ordinary exchange with
// each server. The order matters: the closing exchanges only prove something because the same
// instances have already taken all the bad input.
TEST(RudpHostileInputs, EachMalformedOrLyingMessageIsDroppedWithOneLine)
{
    Servers s;
    ASSERT_TRUE(s.Start());
    g_Calls = 0;
    s.server->RegisterAsRemoteProcedureCall("Known", [](RPCParameters*) { ++g_Calls; });
    const SystemAddress liar("127.0.0.2", 4000);
    const uint64_t goodGuid = s.good->GetMyGUID().g;
    // A connected system that is not the facilitator, and the facilitator (a server this peer connected to).
    const SystemAddress facilitator = s.facilitator.Address();
    RakPeerInterface& master = s.master.Peer();
    RakPeerInterface& proxy = s.proxy.Peer();
    RakPeerInterface& tester = s.tester.Peer();
    RakPeerInterface& facilitatorPeer = s.facilitator.Peer();

    // Takes the only incoming slot of the full peer, so that the later "full server" case meets a
    // refusal. The notice this causes is drained below; left in the queue, it would turn up in
    // that case with a sender other than the one expected there.
    const std::vector<unsigned char> occupant = Handshake(31337);
    s.full->InjectDatagram(SystemAddress("127.0.0.5", 1), occupant.data(), static_cast<uint32_t>(occupant.size()));
    ASSERT_EQ(s.full->NumberOfConnections(), 1);
    while (Packet* packet = s.full->Receive())
        s.full->DeallocatePacket(packet);

    enum class Target { Server, Good, Full, Master, Facilitator, Proxy, Tester };
    struct Case
    {
        const char* name;
        Target target;
        SystemAddress from;
        std::vector<unsigned char> datagram;
        bool connectFirst; // the sender completes a handshake first
        size_t lines = 1;  // lines logged for the drop
    };
    // A query that is well formed up to its row count. At four bytes per row ID the claim stands
    // for 240,000 bytes, and the message ends right after the count.
    BitStream lyingRows;
    lyingRows.Write(static_cast<unsigned char>(ID_DATABASE_QUERY_REQUEST));
    lyingRows.Write(static_cast<unsigned char>(2));
    lyingRows.Write(static_cast<uint16_t>(0));
    lyingRows.EncodeString("racing");
    lyingRows.EncodeString("");
    lyingRows.Write(static_cast<uint8_t>(0));
    lyingRows.Write(static_cast<uint16_t>(60000)); // 60,000 row IDs claimed, none sent
    BitStream connectAtTime;
    connectAtTime.Write(static_cast<unsigned char>(ID_NAT_CONNECT_AT_TIME));
    connectAtTime.Write(static_cast<uint64_t>(777)); // a target this peer never asked for
    connectAtTime.Write(static_cast<uint32_t>(0x0100007F));
    connectAtTime.Write(static_cast<uint16_t>(9));
    connectAtTime.Write(static_cast<uint8_t>(1));
    BitStream relayFromClient;
    relayFromClient.Write(static_cast<unsigned char>(netservers::ID_PROXY_SERVER_MESSAGE));
    WriteRelayAddress(relayFromClient, AddressOf(*s.server));
    relayFromClient.Write(static_cast<unsigned char>(ID_USER_PACKET_ENUM));

    // Each entry breaks one thing. In "password longer than the request", the eight bytes after
    // the type form GUID 9, the next two claim 40 password bytes, and a single 'p' follows. The
    // oversized message is exactly one byte over the limit, and the truncated time stamp has three
    // of its eight bytes. Entries that give no line count expect one line; the two refusals expect
    // none.
    const Case cases[] = {
        {"truncated connection request", Target::Server, liar, {ID_CONNECTION_REQUEST, 1, 2}, false},
        {"password longer than the request", Target::Server, liar, {ID_CONNECTION_REQUEST, 0, 0, 0, 0, 0, 0, 0, 9, 0, 40, 'p'}, false},
        {"message before the handshake", Target::Server, liar, {ID_USER_PACKET_ENUM, 1}, false},
        {"oversized message", Target::Server, liar, std::vector<unsigned char>(kMaximumMessageBytes + 1, ID_USER_PACKET_ENUM), false},
        {"GUID of another connected peer", Target::Server, liar, Handshake(goodGuid, "pw"), false},
        // Refusals answer the sender (23, 18) and use no slot; they are not the peer's faults to log.
        {"wrong password", Target::Server, liar, Handshake(4242, "nope"), false, 0},
        {"full server", Target::Full, liar, Handshake(4243), false, 0},
        {"empty unconnected datagram", Target::Server, liar, Unconnected({}), false},
        {"short pong", Target::Server, liar, Unconnected({ID_PONG, 1, 2}), false},
        {"short ping", Target::Server, liar, Unconnected({ID_UNCONNECTED_PING}), false},
        {"unknown unconnected message", Target::Server, liar, Unconnected({99, 1}), false},
        {"RPC naming an unregistered function", Target::Server, liar, Rpc("Unknown", 8, {1}), true},
        {"RPC with a lying parameter length", Target::Server, liar, Rpc("Known", 4000, {1, 2}), true},
        {"RPC with a truncated time stamp", Target::Server, liar, {ID_TIMESTAMP, 0, 0, 1}, true},
        {"NAT answer for a target never asked", Target::Good, facilitator, Bytes(connectAtTime), false},
        {"short NAT answer", Target::Good, facilitator, {ID_NAT_CONNECT_AT_TIME, 0, 0}, false},
        {"NAT failure for a target never asked", Target::Good, facilitator, {ID_NAT_TARGET_NOT_CONNECTED, 0, 0, 0, 0, 0, 0, 0, 5}, false},
        {"NAT message from a system not connected to", Target::Good, liar, {ID_NAT_CONNECTION_TO_TARGET_LOST, 0, 0, 0, 0, 0, 0, 0, 5}, true},
        {"NAT type answer never asked", Target::Good, liar, Unconnected({ID_NAT_TYPE_DETECTION_RESULT, 3}), false},
        {"short NAT probe", Target::Good, liar, Unconnected({ID_NAT_PROBE, 1}), false},
        {"master query without header", Target::Master, liar, {ID_DATABASE_QUERY_REQUEST, 7, 0, 0}, true},
        {"master query with lying row count", Target::Master, liar, Bytes(lyingRows), true},
        {"master row update truncated", Target::Master, liar, {ID_DATABASE_UPDATE_ROW, 2, 0, 0, 0, 9, 'a'}, true},
        {"master unknown message", Target::Master, liar, {ID_USER_PACKET_ENUM + 50}, true},
        {"facilitator short request", Target::Facilitator, liar, {ID_NAT_PUNCHTHROUGH_REQUEST, 1, 2}, true},
        {"relay prefix from a non-server", Target::Proxy, liar, Bytes(relayFromClient), true},
        {"proxy client init truncated", Target::Proxy, liar, {netservers::ID_PROXY_CLIENT_INIT, 0, 0}, true},
        {"proxy server init truncated", Target::Proxy, liar, {netservers::ID_PROXY_SERVER_INIT, 0}, true},
        {"proxy relayed message without a server", Target::Proxy, liar, {netservers::ID_PROXY_CLIENT_MESSAGE, 1}, true},
        {"tester request truncated", Target::Tester, liar, {netservers::ID_CONNECTION_TEST_REQUEST, 0, 0}, true},
    };
    // Serves as both the source of unused GUIDs and the port offset, so it must only ever grow.
    uint64_t fakeGuid = 1000;
    for (const Case& c : cases)
    {
        RakPeerInterface* peer = nullptr;
        switch (c.target)
        {
        case Target::Server: peer = s.server.get(); break;
        case Target::Good: peer = s.good.get(); break;
        case Target::Full: peer = s.full.get(); break;
        case Target::Master: peer = &master; break;
        case Target::Facilitator: peer = &facilitatorPeer; break;
        case Target::Proxy: peer = &proxy; break;
        case Target::Tester: peer = &tester; break;
        }
        SystemAddress from = c.from;
        // Gives each case a sender port of its own, since senders that completed a handshake in
        // earlier cases may still be connected. The first case uses 4000 and the second 4001. A
        // case that connects first advances the counter twice: the first such case uses port 4011
        // with GUID 1012, and the next one port 4013.
        from.port = static_cast<uint16_t>(from.port + (fakeGuid - 1000));
        if (c.connectFirst)
        {
            const std::vector<unsigned char> hello = Handshake(++fakeGuid, peer == s.server.get() ? "pw" : "");
            peer->InjectDatagram(from, hello.data(), static_cast<uint32_t>(hello.size()));
            // The connection must exist as soon as InjectDatagram returns; no pump runs in
            // between.
            ASSERT_TRUE(peer->IsConnected(from)) << c.name;
        }
        ++fakeGuid;
        // The counts are taken, and the log capture started, after the optional handshake, so that
        // only the effects of the message under test are measured.
        const uint16_t connections = peer->NumberOfConnections();
        const int calls = g_Calls;
        CaptureLog log;
        peer->InjectDatagram(from, c.datagram.data(), static_cast<uint32_t>(c.datagram.size()));
        // What the peer hands over after the message: nothing but its own handshake notice.
        s.UpdateAll();
        // Injection, Update and Receive have all run before the lines are counted, so a line
        // logged in any of the three steps is included. The extra rounds look again after Receive
        // has first returned null.
        for (int round = 0; round < 3; ++round)
            while (Packet* packet = peer->Receive())
            {
                // A sender that connected first leaves one incoming-connection notice in the
                // queue. Any other packet, or a notice for another sender, means the bad message
                // got through.
                EXPECT_TRUE(packet->data[0] == ID_NEW_INCOMING_CONNECTION && packet->systemAddress == from)
                    << c.name << ": handed over message " << int(packet->data[0]);
                peer->DeallocatePacket(packet);
            }
        EXPECT_EQ(g_Lines.size(), c.lines) << c.name;
        EXPECT_FALSE(!c.connectFirst && peer->IsConnected(from)) << c.name;
        EXPECT_EQ(g_Calls, calls) << c.name;
        // Only strangers are held to an unchanged connection count; the test makes no demand on
        // whether a sender that had connected keeps its slot.
        if (!c.connectFirst)
        {
            EXPECT_EQ(peer->NumberOfConnections(), connections) << c.name;
        }
    }

    // One system adds rows to the master up to its limit; the next add is refused with one line.
    {
        // A single handshake and a fixed address, so all the adds below count against the same
        // system.
        const SystemAddress adder("127.0.0.4", 5000);
        const std::vector<unsigned char> hello = Handshake(++fakeGuid);
        master.InjectDatagram(adder, hello.data(), static_cast<uint32_t>(hello.size()));
        const DatabaseCellUpdate cell{"Game name", ColumnType::STRING, DataCell::Text("x")};
        const BitStream add = LightweightDatabaseClient::WriteUpdate({2, 0, 0}, "flood", "", RUM_ADD_NEW_ROW, false, 0, &cell, 1);
        for (int i = 0; i < 17; ++i)
        {
            CaptureLog log;
            master.InjectDatagram(adder, add.GetData(), add.GetNumberOfBytesUsed());
            s.master.Update();
            // Passes 0 to 15 add a row without a log line; pass 16, the seventeenth add, logs one.
            // The table check after the loop confirms that the refused add left 16 rows.
            EXPECT_EQ(g_Lines.size(), i < 16 ? 0u : 1u) << i;
        }
        EXPECT_EQ(s.master.FindTable("flood")->rows.size(), 16u);
        // An update of a row in a table nobody made makes no table.
        const BitStream update = LightweightDatabaseClient::WriteUpdate({2, 0, 0}, "ghost", "", RUM_UPDATE_EXISTING_ROW, true, 1, &cell, 1);
        CaptureLog log;
        master.InjectDatagram(adder, update.GetData(), update.GetNumberOfBytesUsed());
        s.master.Update();
        EXPECT_EQ(g_Lines.size(), 1u);
        EXPECT_EQ(s.master.FindTable("ghost"), nullptr);
    }
    // One system may run up to 8 punch-throughs through the facilitator at a time; the next is dropped.
    {
        // A new sender, so no earlier request counts towards its limit. All nine requests name the
        // good peer, which is connected to the facilitator, so they are valid in themselves and
        // only their number can cause the drop. The good peer is not pumped while they go in.
        const SystemAddress asker("127.0.0.6", 5000);
        const std::vector<unsigned char> hello = Handshake(++fakeGuid);
        facilitatorPeer.InjectDatagram(asker, hello.data(), static_cast<uint32_t>(hello.size()));
        BitStream request;
        request.Write(static_cast<unsigned char>(ID_NAT_PUNCHTHROUGH_REQUEST));
        request.Write(goodGuid);
        for (int i = 0; i < 9; ++i)
        {
            CaptureLog log;
            facilitatorPeer.InjectDatagram(asker, request.GetData(), request.GetNumberOfBytesUsed());
            s.facilitator.Update();
            EXPECT_EQ(g_Lines.size(), i < 8 ? 0u : 1u) << i;
        }
    }

    // The servers stay up and answer the good peer afterwards.
    ASSERT_TRUE(s.nat.OpenNAT(RakNetGUID(99), facilitator));
    ASSERT_TRUE(s.Until(s.good.get(), ID_NAT_TARGET_NOT_CONNECTED));
    const BitStream init = netservers::ProxyServer::WriteServerInit();
    ASSERT_TRUE(s.good->Send(&init, HIGH_PRIORITY, RELIABLE_ORDERED, 0, s.proxy.Address(), false));
    ASSERT_TRUE(s.Until(s.good.get(), netservers::ID_PROXY_SERVER_INIT));
    const BitStream query = LightweightDatabaseClient::WriteQuery({2, 0, 0}, "none", "", nullptr, 0, nullptr, 0);
    ASSERT_TRUE(s.good->Send(&query, HIGH_PRIORITY, RELIABLE_ORDERED, 0, s.master.Address(), false));
    ASSERT_TRUE(s.Until(s.good.get(), ID_DATABASE_UNKNOWN_TABLE));
    ASSERT_TRUE(s.natType.DetectNATType(s.tester.Address()));
    ASSERT_TRUE(s.Until(s.good.get(), ID_NAT_TYPE_DETECTION_RESULT));
    ASSERT_TRUE(s.good->RPC("Known", nullptr, HIGH_PRIORITY, RELIABLE_ORDERED, 0, AddressOf(*s.server), false, nullptr,
                            UNASSIGNED_NETWORK_ID, nullptr));
    const Time end = GetTime() + 5000;
    while (g_Calls == 0 && GetTime() < end)
    {
        s.UpdateAll();
        // The wait is on g_Calls, not on a message, so id 0 is passed merely to keep both peers
        // pumped. The final count must be exactly 1, as the bad calls above never ran the handler.
        PumpUntil(s.good.get(), 0, {s.good.get(), s.server.get()}, nullptr, 1);
    }
    EXPECT_EQ(g_Calls, 1);
}

// A raw ENet connection request from one UDP socket of its own, as a flood's spoofed source would send it.
void SendRawConnect(uint16_t port, uint32_t connectID)
{
    // A new socket that is never bound gets its own port from the system when it sends, so each
    // call looks like a different source. It is closed right after sending, so nobody answers the
    // server and the connection stays half open.
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_GE(fd, 0);
    // Sent as raw memory, so it must be packed: padding between the header and the command would
    // shift every later field.
    struct
    {
        ENetProtocolHeader header;
        ENetProtocolConnect connect;
    } __attribute__((packed)) datagram{};
    // The maximum peer ID marks a sender that has no peer slot yet, which ENet requires of a
    // connect command. The flag announces the sentTime field; without it ENet would start reading
    // commands where sentTime lies.
    datagram.header.peerID = htons(static_cast<uint16_t>(int(ENET_PROTOCOL_MAXIMUM_PEER_ID) | int(ENET_PROTOCOL_HEADER_FLAG_SENT_TIME)));
    datagram.header.sentTime = htons(1);
    datagram.connect.header.command = static_cast<uint8_t>(int(ENET_PROTOCOL_COMMAND_CONNECT) | int(ENET_PROTOCOL_COMMAND_FLAG_ACKNOWLEDGE));
    // Channel 0xFF carries commands that concern the connection itself rather than a data channel.
    datagram.connect.header.channelID = 0xFF;
    datagram.connect.header.reliableSequenceNumber = htons(1);
    datagram.connect.outgoingPeerID = htons(0);
    datagram.connect.incomingSessionID = 0xFF;
    datagram.connect.outgoingSessionID = 0xFF;
    datagram.connect.mtu = htonl(1400);
    datagram.connect.windowSize = htonl(ENET_PROTOCOL_MAXIMUM_WINDOW_SIZE);
    // ENet refuses a connect command that asks for zero channels, so one is the least that gets as
    // far as a peer slot.
    datagram.connect.channelCount = htonl(1);
    datagram.connect.packetThrottleInterval = htonl(ENET_PEER_PACKET_THROTTLE_INTERVAL);
    datagram.connect.packetThrottleAcceleration = htonl(ENET_PEER_PACKET_THROTTLE_ACCELERATION);
    datagram.connect.packetThrottleDeceleration = htonl(ENET_PEER_PACKET_THROTTLE_DECELERATION);
    // Left in host byte order, because ENet only stores and compares this value and never reads it
    // as a number.
    datagram.connect.connectID = connectID;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    sendto(fd, &datagram, sizeof(datagram), 0, reinterpret_cast<sockaddr*>(&to), sizeof(to));
    close(fd);
}

// Fills the pending handshakes to their bound, adds raw connect packets on top, checks that the
// connected peer can still send, lets the pending ones expire and finally admits a new peer. The
// good peer connects first, so it already holds its connection when the pressure begins.
TEST(RudpHostileInputs, AHandshakeFloodIsBoundedExpiresAndConnectedPeersAreStillServed)
{
    PeerPtr server = StartPeer(4, 4);
    PeerPtr good = StartPeer(1, 0);
    ASSERT_TRUE(server && good);
    ASSERT_TRUE(good->Connect("127.0.0.1", PortOf(*server), nullptr, 0));
    ASSERT_TRUE(PumpUntil(server.get(), ID_NEW_INCOMING_CONNECTION, {server.get(), good.get()}));
    ASSERT_TRUE(PumpUntil(good.get(), ID_CONNECTION_REQUEST_ACCEPTED, {good.get()}));

    // Hosts that complete ENet's connection but never send a request: at most kMaxPendingHandshakes wait.
    std::vector<ENetHost*> stalled;
    // Starts eight more hosts than may wait, so that the bound is really tested. Each is a
    // separate ENet host on a port chosen by the system, and enet_host_connect only queues the
    // request; it leaves when serviceAll services the host.
    for (uint32_t i = 0; i < kMaxPendingHandshakes + 8; ++i)
    {
        ENetAddress any{ENET_HOST_ANY, 0};
        ENetHost* host = enet_host_create(&any, 1, 1, 0, 0);
        ASSERT_NE(host, nullptr);
        ENetAddress to{};
        enet_address_set_host_ip(&to, "127.0.0.1");
        to.port = PortOf(*server);
        enet_host_connect(host, &to, 1, 0);
        stalled.push_back(host);
    }
    // Services the stalled hosts and the server, dropping what they receive.
    auto serviceAll = [&] {
        // The zero timeout keeps each host from blocking the others. ENet passes ownership of a
        // received packet to the caller, so it has to be destroyed here; the server's packets are
        // returned to the server in the same way.
        ENetEvent event;
        for (ENetHost* host : stalled)
            while (enet_host_service(host, &event, 0) > 0)
                if (event.type == ENET_EVENT_TYPE_RECEIVE)
                    enet_packet_destroy(event.packet);
        while (Packet* packet = server->Receive())
            server->DeallocatePacket(packet);
    };
    const Time end = GetTime() + 3000;
    uint32_t most = 0;
    bool flooded = false;
    while (GetTime() < end)
    {
        // Then, with the pending handshakes at their bound, a flood of raw connection requests from 1,000
        // source ports.
        if (!flooded && server->GetPendingHandshakeCount() == kMaxPendingHandshakes)
        {
            for (uint32_t i = 0; i < 1000; ++i)
                SendRawConnect(PortOf(*server), 0x5000 + i);
            flooded = true;
        }
        serviceAll();
        most = std::max(most, server->GetPendingHandshakeCount());
        RakSleep(1);
    }
    // Without this check the test could pass although the bound was never reached and no raw
    // request was sent.
    EXPECT_TRUE(flooded);
    // Equality checks both directions: the bound was reached, and no sample taken after a service
    // pass lay above it.
    EXPECT_EQ(most, kMaxPendingHandshakes);

    // The connected peer is served through it all.
    BitStream message;
    message.Write(static_cast<unsigned char>(ID_USER_PACKET_ENUM));
    ASSERT_TRUE(good->Send(&message, HIGH_PRIORITY, RELIABLE_ORDERED, 0, AddressOf(*server), false));
    ASSERT_TRUE(PumpUntil(server.get(), ID_USER_PACKET_ENUM, {server.get(), good.get()}));

    // Each pending handshake expires; then a new peer gets in.
    const Time expiry = GetTime() + kHandshakeTimeoutMs + 3000;
    // The stalled hosts are still serviced, so they keep answering ENet's own traffic and the
    // count falls through the handshake timeout rather than through dead connections. The deadline
    // leaves 3 seconds beyond that timeout.
    while (server->GetPendingHandshakeCount() > 0 && GetTime() < expiry)
    {
        serviceAll();
        RakSleep(5);
    }
    EXPECT_EQ(server->GetPendingHandshakeCount(), 0u);
    // Destroyed only after the count has been checked; doing it earlier would leave open whether
    // expiry or their departure emptied the list.
    for (ENetHost* host : stalled)
        enet_host_destroy(host);
    PeerPtr late = StartPeer(1, 0);
    ASSERT_TRUE(late->Connect("127.0.0.1", PortOf(*server), nullptr, 0));
    ASSERT_TRUE(PumpUntil(late.get(), ID_CONNECTION_REQUEST_ACCEPTED, {server.get(), late.get(), good.get()}));
    // The good and the late peer. Stalled hosts and raw requests must not have become connections.
    EXPECT_EQ(server->NumberOfConnections(), 2);
}
} // namespace
