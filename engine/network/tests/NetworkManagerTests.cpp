#include "engine/network/NetworkManager.h"

#include <gtest/gtest.h>

#include "engine/objects/GameManager.h"
#include "engine/objects/tests/support/EngineTestMain.h"
#include "engine/objects/tests/support/LogCapture.h"
#include "engine/player/InputManager.h"
#include "engine/player/TimeManager.h"
#include "platform/rudp/MessageIdentifiers.h"

namespace
{
void RegisterClasses()
{
    RegisterGameManagerClassCallbacks();
    RegisterTimeManagerClassCallbacks();
    RegisterInputManagerClassCallbacks();
    RegisterNetworkManagerClassCallbacks();
}
} // namespace

TORVO_ENGINE_TEST_STARTUP()
{
    EngineTestStartup startup;
    startup.registerClasses = &RegisterClasses;
    return startup;
}

namespace
{
class Clock : public RealTimeClock
{
public:
    double GetTimeSinceStartup() override { return m_Now; }
    double m_Now = 10.0;
};

class NetworkManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        time = CreateObjectOfClass<TimeManager>();
        time->SetClock(&clock);
        time->ResetTime(true);
        SetManagerPtrInContext(kTimeManager, time);
        input = CreateObjectOfClass<InputManager>();
        SetManagerPtrInContext(kInputManager, input);
        server = CreateObjectOfClass<NetworkManager>();
        client = CreateObjectOfClass<NetworkManager>();
    }
    void TearDown() override
    {
        for (NetworkManager* manager : {client, server})
        {
            manager->CleanupBeforeDestroy();
            Object::DeleteInstance(manager);
        }
        SetManagerPtrInContext(kInputManager, nullptr);
        SetManagerPtrInContext(kTimeManager, nullptr);
        Object::DeleteInstance(input);
        Object::DeleteInstance(time);
    }
    // Runs both updates until the condition holds; a bounded number of rounds, each yielding to the sockets.
    template <class Condition> bool Pump(Condition condition)
    {
        for (int round = 0; round < 400; ++round)
        {
            server->NetworkUpdate();
            client->NetworkUpdate();
            if (condition())
                return true;
            RakNet::RakSleep(5);
        }
        return false;
    }
    // A client connected (at the library level) to a listening server.
    void ConnectPair(objects_test::LogCapture& log)
    {
        ASSERT_TRUE(server->StartServer(4, 0));
        ASSERT_GT(server->GetPort(), 0);
        ASSERT_TRUE(client->Connect("127.0.0.1", static_cast<uint16_t>(server->GetPort())));
        ASSERT_TRUE(Pump([&] { return log.Count("Unhandled message 17 from") > 0; }));
    }

    Clock clock;
    TimeManager* time = nullptr;
    InputManager* input = nullptr;
    NetworkManager* server = nullptr;
    NetworkManager* client = nullptr;
};

TEST_F(NetworkManagerTest, ConstructionLeavesADisconnectedPeerWithTheDefaultAddresses)
{
    EXPECT_EQ(server->GetPeerType(), kNetworkDisconnected);
    EXPECT_EQ(server->GetPlayerID(), -1);
    EXPECT_EQ(server->GetSendRate(), 15.0f);
    EXPECT_EQ(server->GetLastSendTime(), -1.0f);
    EXPECT_TRUE(server->IsMessageQueueRunning());
    EXPECT_EQ(server->GetFacilitatorAddress(), RakNet::SystemAddress(0u, 50005));
    EXPECT_EQ(server->GetConnectionTesterAddress(), RakNet::SystemAddress(0u, 10737));
    EXPECT_EQ(server->GetProxyAddress(), RakNet::SystemAddress(0u, 10746));
    EXPECT_EQ(server->GetServerAddress(), RakNet::UNASSIGNED_SYSTEM_ADDRESS);
    EXPECT_EQ(server->GetConnectionTesterStatus(), -1);
    EXPECT_EQ(server->GetMinimumViewIDs(), 100);
    EXPECT_EQ(server->GetViewIDAllocator().GetBatchSize(), 50u);
    EXPECT_EQ(server->GetPort(), 0);
    EXPECT_FALSE(server->HasIncomingPassword());
}

TEST_F(NetworkManagerTest, PlayerSlotsAreReusedLowestFirst)
{
    EXPECT_EQ(server->AllocatePlayerSlot(), 0);
    EXPECT_EQ(server->AllocatePlayerSlot(), 1);
    EXPECT_EQ(server->AllocatePlayerSlot(), 2);
    const RakNet::SystemAddress addresses[] = {{"127.0.0.1", 4000}, {"127.0.0.1", 4001}, {"127.0.0.1", 4002}};
    for (int i = 0; i < 3; ++i)
    {
        NetworkPlayerRecord player;
        player.playerID = i + 1;
        player.slot = i;
        player.address = addresses[i];
        server->AddPlayer(player);
    }
    server->RemovePlayer(addresses[1]);
    EXPECT_FALSE(server->IsPlayerSlotInUse(1));
    ASSERT_EQ(server->GetConnectionCount(), 2);
    EXPECT_EQ(server->GetPlayerList()[0].playerID, 1);
    EXPECT_EQ(server->GetPlayerList()[1].playerID, 3); // the later records keep their order
    EXPECT_EQ(server->AllocatePlayerSlot(), 1);
    EXPECT_EQ(server->AllocatePlayerSlot(), 3);
    EXPECT_EQ(server->GetPlayerSlotCount(), 4);
}

TEST_F(NetworkManagerTest, UnknownPlayersAnswerEmptyValues)
{
    objects_test::LogCapture log;
    EXPECT_EQ(server->GetGUID(7), "0");
    EXPECT_EQ(server->GetIPAddress(7), "");
    EXPECT_EQ(server->GetPlayerPort(7), 0);
    EXPECT_EQ(server->AddressToPlayerID({"10.0.0.1", 5}), -1);
    EXPECT_EQ(server->PlayerIDToAddress(7), RakNet::UNASSIGNED_SYSTEM_ADDRESS);
    EXPECT_FALSE(server->IsReceivingEnabled({"10.0.0.1", 5}, 0));

    server->RemovePlayer({"10.0.0.1", 5});
    EXPECT_EQ(log.CountExact("A client which was not in the connected player list disconnected. ???"), 1u);

    // The missing player is an informational line: only from debug level 1.
    EXPECT_FALSE(server->IsSendingEnabled({"10.0.0.1", 5}, 0));
    EXPECT_EQ(log.Count("NetworkPlayer instance not found"), 0u);
    server->SetDebugLevel(1);
    EXPECT_FALSE(server->IsSendingEnabled({"10.0.0.1", 5}, 0));
    EXPECT_EQ(log.CountExact("NetworkPlayer instance not found for address 10.0.0.1|5, probably not connected"), 1u);
}

TEST_F(NetworkManagerTest, GroupMasksAreTakenModulo32)
{
    NetworkPlayerRecord player;
    player.playerID = 1;
    player.address = {"127.0.0.1", 4000};
    player.receivingMask = 1u << 3;
    player.sendingMask = 1u << 5;
    server->AddPlayer(player);
    EXPECT_TRUE(server->IsReceivingEnabled(player.address, 3));
    EXPECT_TRUE(server->IsReceivingEnabled(player.address, 35));
    EXPECT_FALSE(server->IsReceivingEnabled(player.address, 5));
    EXPECT_TRUE(server->IsSendingEnabled(player.address, 37));
    EXPECT_FALSE(server->IsSendingEnabled(player.address, 3));
}

TEST_F(NetworkManagerTest, PrefabLookupKeepsTheFirstGUIDOfAPrefab)
{
    NetworkPrefabGUID low, high, other;
    low.data[0] = 1;
    high.data[0] = 0xF0000000u; // ordered as unsigned words
    other.data[3] = 9;
    server->m_AssetToPrefab[high] = PPtr<GameObject>::FromInstanceID(42);
    server->m_AssetToPrefab[low] = PPtr<GameObject>::FromInstanceID(42);
    server->m_AssetToPrefab[other] = PPtr<GameObject>::FromInstanceID(44);
    server->AfterLoad(0);
    ASSERT_EQ(server->GetPrefabToAsset().size(), 2u);
    EXPECT_EQ(server->GetPrefabToAsset().at(42), low);
    EXPECT_EQ(server->GetPrefabToAsset().at(44), other);

    server->Reset();
    EXPECT_TRUE(server->m_AssetToPrefab.empty());
}

TEST_F(NetworkManagerTest, QuitHookWaitsForTheQuitFlag)
{
    server->SetUseProxy(true);
    server->SetProxyAddress({"127.0.0.1", 7000});
    server->OnApplicationQuit();
    EXPECT_TRUE(server->GetUseProxy());
    EXPECT_EQ(server->GetProxyAddress(), RakNet::SystemAddress("127.0.0.1", 7000));

    input->QuitApplication();
    server->OnApplicationQuit();
    EXPECT_FALSE(server->GetUseProxy());
    EXPECT_EQ(server->GetProxyAddress(), RakNet::SystemAddress(0u, 10746));
}

TEST_F(NetworkManagerTest, NatTargetWaitTimesOutIntoOneError)
{
    objects_test::LogCapture log;
    server->BeginNatTargetWait(0); // long past
    server->NetworkUpdate();
    EXPECT_FALSE(server->IsWaitingForNatTargets());
    server->NetworkUpdate();
    EXPECT_EQ(log.CountExact("Unable to connect internally to NAT target(s), no response."), 1u);
}

TEST_F(NetworkManagerTest, ServerAndClientMeetOnLoopbackAndStateWaitsForPlayersAndTheSendRate)
{
    objects_test::LogCapture log;
    ConnectPair(log);
    EXPECT_TRUE(server->IsServer());
    EXPECT_EQ(server->GetPlayerID(), 0);
    EXPECT_EQ(server->GetMaxConnections(), 4);
    EXPECT_EQ(client->GetServerAddress(), RakNet::SystemAddress("127.0.0.1", static_cast<uint16_t>(server->GetPort())));
    EXPECT_FALSE(server->GetLocalGUID().empty());
    EXPECT_NE(server->GetLocalGUID(), client->GetLocalGUID());

    // No player record yet: no state pass, the last send time stays.
    clock.m_Now += 1.0;
    server->NetworkUpdate();
    EXPECT_EQ(server->GetLastSendTime(), -1.0f);

    NetworkPlayerRecord player;
    player.playerID = 1;
    player.address = client->GetOwnAddress();
    server->AddPlayer(player);
    server->NetworkUpdate();
    const float first = server->GetLastSendTime();
    EXPECT_EQ(first, static_cast<float>(time->GetRealtime()));
    clock.m_Now += 1.0 / 15.0 - 0.001; // not yet more than 1/15 s after the last pass
    server->NetworkUpdate();
    EXPECT_EQ(server->GetLastSendTime(), first);
    clock.m_Now += 0.002;
    server->NetworkUpdate();
    EXPECT_GT(server->GetLastSendTime(), first);
}

TEST_F(NetworkManagerTest, AShortTimeStampedPacketKeepsItsMarkerAsID)
{
    objects_test::LogCapture log;
    ConnectPair(log);
    const RakNet::SystemAddress serverAddress = client->GetServerAddress();
    // The library drops a short stamp that arrives from the wire; one queued on the peer reaches the manager.
    unsigned char shortStamp[9] = {RakNet::ID_TIMESTAMP, 0, 0, 0, 0, 0, 0, 0, 1};
    server->GetPeer()->QueuePacket(client->GetOwnAddress(), RakNet::UNASSIGNED_RAKNET_GUID, shortStamp, 9);
    // A whole stamp names the message after it; the line reports the first byte all the same.
    unsigned char fullStamp[10] = {RakNet::ID_TIMESTAMP, 0, 0, 0, 0, 0, 0, 0, 1, 1};
    ASSERT_TRUE(client->GetPeer()->Send(reinterpret_cast<const char*>(fullStamp), 10, RakNet::HIGH_PRIORITY,
                                        RakNet::RELIABLE_ORDERED, 0, serverAddress, false));
    unsigned char plain[2] = {200, 0};
    ASSERT_TRUE(client->GetPeer()->Send(reinterpret_cast<const char*>(plain), 2, RakNet::HIGH_PRIORITY,
                                        RakNet::RELIABLE_ORDERED, 0, serverAddress, false));
    ASSERT_TRUE(Pump([&] { return log.Count("Unhandled message 200 from") > 0; }));
    // ID 1 in a full stamp is ignored; the short stamp is reported as 27.
    EXPECT_EQ(log.Count("Unhandled message 27 from"), 1u);
}

TEST_F(NetworkManagerTest, DisconnectClearsTheSessionAndStopsThePeer)
{
    objects_test::LogCapture log;
    ConnectPair(log);
    NetworkPlayerRecord player;
    player.playerID = 1;
    player.address = client->GetOwnAddress();
    server->AddPlayer(player);
    server->AllocatePlayerSlot();
    server->SetLevelPrefix(3);
    server->SetIncomingPassword("secret");
    EXPECT_TRUE(server->HasIncomingPassword());

    server->Disconnect(0, true);
    EXPECT_EQ(server->GetPeerType(), kNetworkDisconnected);
    EXPECT_EQ(server->GetConnectionCount(), 0);
    EXPECT_EQ(server->GetPlayerSlotCount(), 0);
    EXPECT_EQ(server->GetPlayerID(), -1);
    EXPECT_EQ(server->GetLevelPrefix(), 0);
    EXPECT_EQ(server->GetGroupSendingMask(), 0u);
    EXPECT_FALSE(server->HasIncomingPassword());
    EXPECT_EQ(server->GetPort(), 0);

    client->ClientConnectionLost(RakNet::ID_CONNECTION_LOST);
    EXPECT_EQ(client->GetPeerType(), kNetworkDisconnected);
}
} // namespace
