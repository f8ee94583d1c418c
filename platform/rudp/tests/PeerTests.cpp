#include "platform/rudp/tests/support/PeerPump.h"

#include <gtest/gtest.h>

using namespace rudptest;
using RakNet::BitStream;

namespace
{
constexpr unsigned char kTestMessage = RakNet::ID_USER_PACKET_ENUM + 10;

std::vector<RakNet::RPCParameters> g_Calls;
std::vector<std::vector<unsigned char>> g_CallInputs;

void RecordCall(RakNet::RPCParameters* call)
{
    g_Calls.push_back(*call);
    g_CallInputs.emplace_back(call->input, call->input + (call->numberOfBitsOfData + 7) / 8);
}

// A server and a client connected with a password.
struct Connected
{
    PeerPtr server = StartPeer(4, 4, "secret");
    PeerPtr client = StartPeer(4, 0);

    bool Connect()
    {
        if (!server || !client || !client->Connect("127.0.0.1", PortOf(*server), "secret", 6))
            return false;
        // The server accepts before the client hears of it, so its message is waited for first.
        return PumpUntil(server.get(), RakNet::ID_NEW_INCOMING_CONNECTION, {server.get(), client.get()}) &&
               PumpUntil(client.get(), RakNet::ID_CONNECTION_REQUEST_ACCEPTED, {client.get()});
    }
};

TEST(RudpPeersExchange, ConnectedPeersExchangeOrderedUnreliableAndRemoteCalls)
{
    Connected pair;
    ASSERT_TRUE(pair.Connect());
    EXPECT_TRUE(pair.client->IsConnected(AddressOf(*pair.server)));
    EXPECT_EQ(pair.server->NumberOfConnections(), 1);
    // Each side knows the other's GUID, and the client learnt the address the server sees for it.
    EXPECT_EQ(pair.client->GetGuidFromSystemAddress(AddressOf(*pair.server)), pair.server->GetMyGUID());
    EXPECT_EQ(pair.server->GetGuidFromSystemAddress(AddressOf(*pair.client)), pair.client->GetMyGUID());
    EXPECT_EQ(pair.server->GetSystemAddressFromGuid(pair.client->GetMyGUID()), AddressOf(*pair.client));
    EXPECT_EQ(pair.client->GetExternalID(RakNet::UNASSIGNED_SYSTEM_ADDRESS), AddressOf(*pair.client));

    // Reliable-ordered messages arrive in order.
    for (uint32_t i = 0; i < 50; ++i)
    {
        BitStream message;
        message.Write(kTestMessage);
        message.Write(i);
        ASSERT_TRUE(pair.client->Send(&message, RakNet::HIGH_PRIORITY, RakNet::RELIABLE_ORDERED, 0,
                                      AddressOf(*pair.server), false));
    }
    std::vector<Received> seen;
    for (uint32_t i = 0; i < 50; ++i)
    {
        Received got;
        ASSERT_TRUE(PumpUntil(pair.server.get(), kTestMessage, {pair.server.get(), pair.client.get()}, &got));
        BitStream in(got.data.data(), static_cast<uint32_t>(got.data.size()));
        in.IgnoreBytes(1);
        uint32_t value = 0;
        ASSERT_TRUE(in.Read(value));
        EXPECT_EQ(value, i);
        EXPECT_EQ(got.sender, AddressOf(*pair.client));
    }

    // An unreliable message carries its payload.
    BitStream unreliable;
    unreliable.Write(kTestMessage);
    unreliable.EncodeString("payload");
    ASSERT_TRUE(pair.server->Send(&unreliable, RakNet::HIGH_PRIORITY, RakNet::UNRELIABLE_SEQUENCED, 0,
                                  AddressOf(*pair.client), false));
    Received got;
    ASSERT_TRUE(PumpUntil(pair.client.get(), kTestMessage, {pair.server.get(), pair.client.get()}, &got));
    EXPECT_EQ(got.data, std::vector<unsigned char>(unreliable.GetData(), unreliable.GetData() + unreliable.GetNumberOfBytesUsed()));

    // An RPC with a time stamp reaches its handler with its parameters; Receive runs it and hands nothing over.
    g_Calls.clear();
    g_CallInputs.clear();
    pair.server->RegisterAsRemoteProcedureCall("Hello", RecordCall);
    BitStream parameters;
    parameters.Write1();
    parameters.Write(static_cast<int32_t>(77));
    const RakNet::Time stamp = 123456789;
    ASSERT_TRUE(pair.client->RPC("Hello", &parameters, RakNet::HIGH_PRIORITY, RakNet::RELIABLE_ORDERED, 0,
                                 AddressOf(*pair.server), false, &stamp, RakNet::UNASSIGNED_NETWORK_ID, nullptr));
    const RakNet::Time end = RakNet::GetTime() + 5000;
    while (g_Calls.empty() && RakNet::GetTime() < end)
    {
        EXPECT_EQ(pair.server->Receive(), nullptr);
        pair.client->Receive();
        RakNet::RakSleep(1);
    }
    ASSERT_EQ(g_Calls.size(), 1u);
    EXPECT_STREQ(g_Calls[0].functionName, "Hello");
    EXPECT_EQ(g_Calls[0].remoteTimestamp, stamp);
    EXPECT_EQ(g_Calls[0].numberOfBitsOfData, 33u);
    EXPECT_EQ(g_Calls[0].sender, AddressOf(*pair.client));
    BitStream input(g_CallInputs[0].data(), static_cast<uint32_t>(g_CallInputs[0].size()));
    bool flag = false;
    int32_t number = 0;
    EXPECT_TRUE(input.Read(flag));
    EXPECT_TRUE(input.Read(number));
    EXPECT_TRUE(flag);
    EXPECT_EQ(number, 77);

    // ReceiveIgnoreRPC hands the call over instead.
    ASSERT_TRUE(pair.client->RPC("Hello", &parameters, RakNet::HIGH_PRIORITY, RakNet::RELIABLE_ORDERED, 0,
                                 AddressOf(*pair.server), false, nullptr, RakNet::UNASSIGNED_NETWORK_ID, nullptr));
    const RakNet::Time end2 = RakNet::GetTime() + 5000;
    RakNet::Packet* packet = nullptr;
    while (!packet && RakNet::GetTime() < end2)
    {
        packet = pair.server->ReceiveIgnoreRPC();
        pair.client->Receive();
    }
    ASSERT_NE(packet, nullptr);
    EXPECT_EQ(packet->data[0], RakNet::ID_RPC);
    EXPECT_EQ(pair.server->HandleRPCPacket(packet->data, packet->length, packet->systemAddress), nullptr);
    pair.server->DeallocatePacket(packet);
    EXPECT_EQ(g_Calls.size(), 2u);

    // An unconnected ping is answered with a pong carrying the time sent and the offline data.
    pair.server->SetOfflinePingResponse("hi", 2);
    ASSERT_TRUE(pair.client->Ping("127.0.0.1", PortOf(*pair.server), false));
    ASSERT_TRUE(PumpUntil(pair.client.get(), RakNet::ID_PONG, {pair.server.get(), pair.client.get()}, &got));
    ASSERT_EQ(got.data.size(), 11u);
    EXPECT_EQ(got.data[9], 'h');
    EXPECT_EQ(got.sender, AddressOf(*pair.server));

    // A graceful close gives the other side 19.
    pair.client->CloseConnection(AddressOf(*pair.server), true);
    EXPECT_FALSE(pair.client->IsConnected(AddressOf(*pair.server)));
    ASSERT_TRUE(PumpUntil(pair.server.get(), RakNet::ID_DISCONNECTION_NOTIFICATION, {pair.server.get(), pair.client.get()}));
    EXPECT_EQ(pair.server->NumberOfConnections(), 0);
}

TEST(RudpRefusals, EachRefusalGivesItsMessage)
{
    PeerPtr server = StartPeer(1, 1, "secret");
    PeerPtr client = StartPeer(2, 0);
    PeerPtr second = StartPeer(2, 0);
    ASSERT_TRUE(server && client && second);

    // A wrong password: 23, and the connection is closed without using the server's only slot.
    ASSERT_TRUE(client->Connect("127.0.0.1", PortOf(*server), "wrong", 5));
    ASSERT_TRUE(PumpUntil(client.get(), RakNet::ID_INVALID_PASSWORD, {server.get(), client.get()}));
    EXPECT_FALSE(client->IsConnected(AddressOf(*server), true, false));
    EXPECT_EQ(server->NumberOfConnections(), 0);

    // The right one then takes the slot; a second client finds the server full: 18.
    ASSERT_TRUE(client->Connect("127.0.0.1", PortOf(*server), "secret", 6));
    ASSERT_TRUE(PumpUntil(client.get(), RakNet::ID_CONNECTION_REQUEST_ACCEPTED, {server.get(), client.get()}));
    ASSERT_TRUE(second->Connect("127.0.0.1", PortOf(*server), "secret", 6));
    ASSERT_TRUE(PumpUntil(second.get(), RakNet::ID_NO_FREE_INCOMING_CONNECTIONS, {server.get(), client.get(), second.get()}));
    EXPECT_EQ(server->NumberOfConnections(), 1);

    // A second connect to a connected system: 16.
    ASSERT_TRUE(client->Connect("127.0.0.1", PortOf(*server), "secret", 6));
    ASSERT_TRUE(PumpUntil(client.get(), RakNet::ID_ALREADY_CONNECTED, {server.get(), client.get()}));

    // A port nobody answers on: 15 after the attempts.
    PeerPtr silent = StartPeer(1, 0);
    const uint16_t deadPort = PortOf(*silent);
    silent.reset();
    ASSERT_TRUE(second->Connect("127.0.0.1", deadPort, nullptr, 0, 0, 4, 250));
    ASSERT_TRUE(PumpUntil(second.get(), RakNet::ID_CONNECTION_ATTEMPT_FAILED, {second.get()}));

    // A peer that stops answering: 20 once its time-out has passed.
    server->SetTimeoutTime(1000, AddressOf(*client));
    Received got;
    const RakNet::SystemAddress clientAddress = AddressOf(*client);
    client.reset(); // gone without a word: its host is destroyed without Shutdown's notices
    ASSERT_TRUE(PumpUntil(server.get(), RakNet::ID_CONNECTION_LOST, {server.get()}, &got, 20000));
    EXPECT_EQ(got.sender, clientAddress);
    EXPECT_EQ(server->NumberOfConnections(), 0);
}
} // namespace
