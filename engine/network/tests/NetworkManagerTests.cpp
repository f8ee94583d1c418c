// The network manager's tests, one file because every suite below shares one fixture (two managers
// joined over the loopback, with the listener object and its message log) and one group start-up that
// registers the rigid-body and animation stand-ins the views read their state through. Sections:
//   - the manager: players, settings, handshake, hostile and short messages, disconnect (NetworkManagerTest)
//   - network views: scope, initial and delta state, unreliable mode, hostile state (NetworkViewTest)
//   - remote calls: buffered, relayed, removed, hostile buffer requests (NetworkRPCTest)
//   - view ID batches, network destroy and instantiate, scene view IDs (NetworkManagerTest)
//   - connection tests: NAT type, reachability, timeouts, facilitator and proxy (NetworkManagerTest)
//   - the master server: registration, host lists, query peer, redirects (MasterServerTest)
//   - rigid-body and animation states through their modules (NetworkViewTest)

#include "engine/network/NetworkManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <tuple>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/utilities/Format.h"
#include "engine/animation/legacy/AnimationStateNetworkProvider.h"
#include "engine/network/MasterServerInterface.h"
#include "engine/network/NetworkClasses.h"
#include "engine/network/StatePacker.h"
#include "engine/network/tests/support/TwoManagers.h"
#include "engine/objects/AddComponent.h"
#include "engine/objects/DestroyObject.h"
#include "engine/objects/GameManager.h"
#include "engine/objects/MessageRegistry.h"
#include "engine/objects/tests/support/EngineTestMain.h"
#include "engine/objects/tests/support/LogCapture.h"
#include "engine/objects/transform/Transform.h"
#include "engine/physics/IPhysics.h"
#include "engine/interfaces/InputManager.h"
#include "engine/interfaces/ModuleInterfaces.h"
#include "engine/interfaces/TimeManager.h"
#include "engine/scripting/BehaviourModules.h"
#include "engine/serialize/SerializeUtility.h"
#include "engine/serialize/TypeTree.h"
#include "engine/serialize/TypeTreeWriter.h"
#include "platform/rudp/MessageIdentifiers.h"
#include "platform/rudp/tests/support/CorpusFiles.h"
#include "tools/netservers/NetServers.h"

namespace
{
// What the game objects heard: message name and argument (-1000 for none).
std::vector<std::pair<std::string, int32_t>> g_Heard;

// Appends the message's name and argument to g_Heard. The type 100000 is the one
// RegisterMessageHandlers uses for messages with an int, so GetInt is called only on data of that
// type; anything else is recorded as -1000.
void Record(Object*, int32_t messageID, MessageData& data)
{
    // An ID the registry does not know is recorded as "?", so an unexpected message still shows up
    // in a comparison instead of being lost.
    const EngineMessage* message = GetMessageRegistry()->GetMessage(messageID);
    g_Heard.emplace_back(message != nullptr ? message->name : "?",
                         data.type == 100000 ? data.GetInt() : -1000);
}

// A packet queued as from one peer to the other, and the one line it must log.
struct HostileMessage
{
    // Printed with a failed check, so that the case can be told apart inside the loop.
    const char* name;
    NetworkManager* to;
    bool fromServer; // else from the client
    RakNet::BitStream stream;
    // A part of the expected log text; the loops look for it with Count and want it exactly once.
    const char* line;
    int32_t left = 0; // what the test counts after it
};
} // namespace

// Components with the class IDs of a rigid body and of a legacy animation: the views reach their state only
// through the physics and animation interfaces, which the tests fill with fakes. In a named namespace, like
// the other registered classes: in an anonymous one the name function that nothing here calls would be an
// unused internal function.
namespace network_manager_test
{
// The class ID 54 is what matters here: the rigid-body test adds this component by that number,
// and its state lives in FakePhysics, not in the component.
class RigidbodyStandIn : public Torvo::Component
{
    TORVO_DECLARE_CLASS(RigidbodyStandIn, Torvo::Component, 54)

public:
    RigidbodyStandIn(MemoryLabel label, CreationRegistration mode) : Torvo::Component(label, mode) {}
};

// The two manager hooks are empty, so adding this component to an object enters it in no behaviour
// manager. Its states are kept in FakeAnimationStates, keyed by the component's address.
class AnimationStandIn : public Behaviour
{
    TORVO_DECLARE_CLASS(AnimationStandIn, Behaviour, 111)

public:
    AnimationStandIn(MemoryLabel label, CreationRegistration mode) : Behaviour(label, mode) {}
    void AddToManager() override {}
    void RemoveFromManager() override {}
};
} // namespace network_manager_test
TORVO_IMPLEMENT_CLASS(network_manager_test::RigidbodyStandIn, "Rigidbody")
TORVO_IMPLEMENT_CLASS(network_manager_test::AnimationStandIn, "Animation")
namespace
{
using network_manager_test::AnimationStandIn;
using network_manager_test::RigidbodyStandIn;

// The numbers 54 and 111 have to equal the IDs in the two class declarations above, because the
// tests create the components through them.
void RegisterClasses()
{
    RegisterClassCallbacks(54, &RigidbodyStandIn::RegisterClassInfoStatic, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(111, &AnimationStandIn::RegisterClassInfoStatic, nullptr, nullptr, nullptr);
    RegisterGameManagerClassCallbacks();
    RegisterTimeManagerClassCallbacks();
    RegisterInputManagerClassCallbacks();
    RegisterTransformClassCallbacks();
    RegisterBehaviourClassCallbacks();
    RegisterNetworkClassCallbacks();
}

// Every callback is registered for the NetworkView class, which is why the fixture's listener
// object carries a NetworkView. The last argument is the parameter type that Record checks.
void RegisterMessageHandlers()
{
    for (const EngineMessage* message :
         {&kOnServerInitialized, &kOnPlayerConnected, &kOnPlayerDisconnected, &kOnDisconnectedFromServer,
          &kOnFailedToConnect, &kOnMasterServerEvent, &kOnFailedToConnectToMasterServer,
          &kOnDisconnectedFromMasterServer})
        RegisterMessageCallback(NetworkView::kClassID, *message, &Record, 100000);
    // This message has no argument, so it is registered with type 0 and appears in g_Heard with
    // -1000.
    RegisterMessageCallback(NetworkView::kClassID, kOnConnectedToServer, &Record, 0);
}
} // namespace

// Hands the two registration functions to the shared test start-up. They are passed as pointers
// and run from there, not here.
TORVO_ENGINE_TEST_STARTUP()
{
    EngineTestStartup startup;
    startup.registerClasses = &RegisterClasses;
    startup.registerMessageHandlers = &RegisterMessageHandlers;
    return startup;
}

namespace
{
// Adds to the two managers a listener object that hears the network messages, and helpers to
// listen, connect and inject packets. g_Heard is global, so a test that checks several steps
// clears it between them.
class NetworkManagerTest : public networktest::TwoManagersTest
{
protected:
    // The base fixture goes first because the object is created in the world it prepares. The
    // message log is cleared last, so each test starts with an empty one whatever the previous
    // test left behind.
    void SetUp() override
    {
        TwoManagersTest::SetUp();
        static const char* const kListener[] = {"Transform", "NetworkView", nullptr};
        listener = CreateGameObject("Listener", kListener);
        g_Heard.clear();
    }
    // Some tests make the server the context's network manager. That pointer is dropped first, and
    // the listener is destroyed while the managers still exist; the base fixture comes last.
    void TearDown() override
    {
        SetManagerPtrInContext(kNetworkManager, nullptr);
        DestroyObject(listener);
        TwoManagersTest::TearDown();
    }
    // Port 0 leaves the choice of a free port to the system, so tests do not collide on a fixed
    // one. The real number has to be read from GetPort afterwards.
    void Listen()
    {
        ASSERT_TRUE(server->StartServer(4, 0));
        ASSERT_GT(server->GetPort(), 0);
    }
    // Meaningful only once the server listens; before that GetPort is 0.
    RakNet::SystemAddress ServerAddress() const
    {
        return RakNet::SystemAddress("127.0.0.1", static_cast<uint16_t>(server->GetPort()));
    }
    // A client that went through the whole handshake with a listening server.
    void ConnectPair()
    {
        Listen();
        ASSERT_TRUE(client->Connect("127.0.0.1", static_cast<uint16_t>(server->GetPort())));
        // Waits for the client's side only. The server may add its player record a little later,
        // so tests that need the record pump again until GetConnectionCount is 1.
        ASSERT_TRUE(Pump([&] { return client->IsClient(); }));
    }
    // A packet as though `from` had sent it to the manager's peer.
    static void Queue(NetworkManager* to, const RakNet::SystemAddress& from, const RakNet::BitStream& stream)
    {
        // The packet skips the wire and its checks and is handled at the receiver's next
        // NetworkUpdate. It carries the unassigned GUID, so the sender is told by its address
        // alone.
        to->GetPeer()->QueuePacket(from, RakNet::UNASSIGNED_RAKNET_GUID, stream.GetData(),
                                   stream.GetNumberOfBytesUsed());
    }

    GameObject* listener = nullptr;
};

using Heard = std::vector<std::pair<std::string, int32_t>>;

// Pins the starting values other tests build on: a send rate of 15, a last send time of -1, at
// least 100 view IDs and a batch size of 50. The helper addresses have host 0 and only a port.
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
    // Player IDs run one ahead of the slots here: player 1 has slot 0, player 3 has slot 2. Mixing
    // up the two numbers would make the checks below fail.
    for (int i = 0; i < 3; ++i)
    {
        NetworkPlayerRecord player;
        player.playerID = i + 1;
        player.slot = i;
        player.address = addresses[i];
        server->AddPlayer(player);
    }
    // Removal is by address. It drops the record from the list and also frees the slot it held,
    // here slot 1 of player 2.
    server->RemovePlayer(addresses[1]);
    EXPECT_FALSE(server->IsPlayerSlotInUse(1));
    ASSERT_EQ(server->GetConnectionCount(), 2);
    EXPECT_EQ(server->GetPlayerList()[0].playerID, 1);
    EXPECT_EQ(server->GetPlayerList()[1].playerID, 3); // the later records keep their order
    // Slot 1 is the lowest free one and is handed out again; then 0, 1 and 2 are taken, so the
    // next is 3 and the slot count becomes 4.
    EXPECT_EQ(server->AllocatePlayerSlot(), 1);
    EXPECT_EQ(server->AllocatePlayerSlot(), 3);
    EXPECT_EQ(server->GetPlayerSlotCount(), 4);
}

// A lookup for an unknown player or address must answer with a neutral value and not fail: "0" for
// a GUID, an empty IP, port 0, player -1 and the unassigned address.
TEST_F(NetworkManagerTest, UnknownPlayersAnswerEmptyValues)
{
    objects_test::LogCapture log;
    EXPECT_EQ(server->GetGUID(7), "0");
    EXPECT_EQ(server->GetIPAddress(7), "");
    EXPECT_EQ(server->GetPlayerPort(7), 0);
    EXPECT_EQ(server->AddressToPlayerID({"10.0.0.1", 5}), -1);
    EXPECT_EQ(server->PlayerIDToAddress(7), RakNet::UNASSIGNED_SYSTEM_ADDRESS);
    EXPECT_FALSE(server->IsReceivingEnabled({"10.0.0.1", 5}, 0));

    // Removing an address that has no record is allowed. It leaves the list alone and logs one
    // line.
    server->RemovePlayer({"10.0.0.1", 5});
    EXPECT_EQ(log.CountExact("A client which was not in the connected player list disconnected. ???"), 1u);

    // The missing player is an informational line: only from debug level 1.
    EXPECT_FALSE(server->IsSendingEnabled({"10.0.0.1", 5}, 0));
    EXPECT_EQ(log.Count("NetworkPlayer instance not found"), 0u);
    // The same query is made on both sides of this change, so the level alone decides whether the
    // line appears; the answer stays false.
    server->SetDebugLevel(1);
    EXPECT_FALSE(server->IsSendingEnabled({"10.0.0.1", 5}, 0));
    EXPECT_EQ(
        log.CountExact("NetworkPlayer instance not found for address 10.0.0.1|5, probably not connected"),
        1u);
}

TEST_F(NetworkManagerTest, GroupMasksAreTakenModulo32)
{
    NetworkPlayerRecord player;
    player.playerID = 1;
    player.address = {"127.0.0.1", 4000};
    // The two masks use different groups, 3 for receiving and 5 for sending, so a query that
    // looked at the wrong mask would give the wrong answer.
    player.receivingMask = 1u << 3;
    player.sendingMask = 1u << 5;
    server->AddPlayer(player);
    EXPECT_TRUE(server->IsReceivingEnabled(player.address, 3));
    // 35 modulo 32 is 3, the receiving bit set above; in the same way 37 further down stands for
    // group 5 of the sending mask.
    EXPECT_TRUE(server->IsReceivingEnabled(player.address, 35));
    EXPECT_FALSE(server->IsReceivingEnabled(player.address, 5));
    EXPECT_TRUE(server->IsSendingEnabled(player.address, 37));
    EXPECT_FALSE(server->IsSendingEnabled(player.address, 3));
}

TEST_F(NetworkManagerTest, PrefabLookupKeepsTheFirstGUIDOfAPrefab)
{
    NetworkPrefabGUID low, high, other;
    low.data[0] = 1;
    // As a signed number this word would be negative and sort ahead of 1. The test needs it to
    // come after.
    high.data[0] = 0xF0000000u; // ordered as unsigned words
    other.data[3] = 9;
    // Two GUIDs point at prefab 42, and the larger one is inserted first. The reverse table must
    // still keep the smaller one, so the GUID order decides and not the order of insertion.
    server->m_AssetToPrefab[high] = PPtr<GameObject>::FromInstanceID(42);
    server->m_AssetToPrefab[low] = PPtr<GameObject>::FromInstanceID(42);
    server->m_AssetToPrefab[other] = PPtr<GameObject>::FromInstanceID(44);
    // AfterLoad builds the reverse table from m_AssetToPrefab; three pairs with two distinct
    // prefabs give two entries.
    server->AfterLoad(0);
    ASSERT_EQ(server->GetPrefabToAsset().size(), 2u);
    EXPECT_EQ(server->GetPrefabToAsset().at(42), low);
    EXPECT_EQ(server->GetPrefabToAsset().at(44), other);

    // Reset also empties the loaded pairs, so no prefab survives from the earlier settings.
    server->Reset();
    EXPECT_TRUE(server->m_AssetToPrefab.empty());
}

TEST_F(NetworkManagerTest, StoredSettingsReadBackAndARepeatedGUIDKeepsItsFirstPair)
{
    server->SetDebugLevel(1);
    server->SetSendRate(20.0f);
    NetworkPrefabGUID a, b;
    a.data[0] = 1;
    b.data[0] = 2;
    server->m_AssetToPrefab[a] = PPtr<GameObject>::FromInstanceID(10);
    server->m_AssetToPrefab[b] = PPtr<GameObject>::FromInstanceID(12);
    // The server's settings are written to plain bytes so that the test can damage them before the
    // client reads them.
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    ASSERT_TRUE(SerializeObjectToBytes(*server, bytes, 0));

    TypeTree tree;
    TypeTreeWriter writer(tree);
    // The type tree describes the stored fields by name and order. A renamed or moved field would
    // change how saved settings are matched, and this list would then differ.
    server->TransferTypeTree(writer);
    std::vector<std::string> names;
    for (TypeTreeIterator field = tree.Root().FirstChild(); !field.IsNull(); field = field.Next())
        names.emplace_back(field.Name());
    EXPECT_EQ(names, (std::vector<std::string>{"m_DebugLevel", "m_Sendrate", "m_AssetToPrefab"}));

    // The second pair's GUID made equal to the first one's: the stored array repeats a GUID.
    const size_t pairBytes = (bytes.size() - 12) / 2;
    // The 12 bytes ahead of the pairs are skipped, and the rest is two pairs of equal size.
    // Copying 16 bytes, the four words of a GUID, over the second key leaves its prefab 12 in
    // place, so only the key repeats.
    std::memcpy(bytes.data() + 12 + pairBytes, bytes.data() + 12, 16);
    ASSERT_TRUE(DeserializeObjectFromBytes(*client, bytes, 0));
    client->AfterLoad(0);
    EXPECT_EQ(client->GetDebugLevel(), 1);
    EXPECT_EQ(client->GetSendRate(), 20.0f);
    // Of the pairs (a, 10) and (a, 12) the first is kept. A plain overwrite on reading would leave
    // 12 here.
    ASSERT_EQ(client->m_AssetToPrefab.size(), 1u);
    EXPECT_EQ(client->m_AssetToPrefab.at(a).GetInstanceID(), 10);
    ASSERT_EQ(client->GetPrefabToAsset().size(), 1u);
    // The reverse table is built from the pairs that remained, so it has no entry for prefab 12.
    EXPECT_EQ(client->GetPrefabToAsset().at(10), a);
}

TEST_F(NetworkManagerTest, QuitHookWaitsForTheQuitFlag)
{
    server->SetUseProxy(true);
    server->SetProxyAddress({"127.0.0.1", 7000});
    // The quit flag is not set yet, so the hook must leave the proxy settings alone.
    server->OnApplicationQuit();
    EXPECT_TRUE(server->GetUseProxy());
    EXPECT_EQ(server->GetProxyAddress(), RakNet::SystemAddress("127.0.0.1", 7000));

    // Sets the flag that the hook looks at; the same call then turns the proxy off and puts the
    // default address with port 10746 back.
    input->QuitApplication();
    server->OnApplicationQuit();
    EXPECT_FALSE(server->GetUseProxy());
    EXPECT_EQ(server->GetProxyAddress(), RakNet::SystemAddress(0u, 10746));
}

TEST_F(NetworkManagerTest, NatTargetWaitTimesOutIntoOneError)
{
    objects_test::LogCapture log;
    // The wait is given time 0, so the first update already finds it expired and no real time has
    // to pass.
    server->BeginNatTargetWait(0); // long past
    server->NetworkUpdate();
    EXPECT_FALSE(server->IsWaitingForNatTargets());
    // The second update checks that the wait was cleared by the first: the line and the message
    // must still be there exactly once.
    server->NetworkUpdate();
    EXPECT_EQ(log.CountExact("Unable to connect internally to NAT target(s), no response."), 1u);
    EXPECT_EQ(g_Heard, (Heard{{"OnFailedToConnect", -5}}));
}

TEST_F(NetworkManagerTest, StateIsSentAtTheSendRateAndNeverWithoutAPlayer)
{
    Listen();
    // No player yet: no state pass, the last send time stays.
    clock.m_Now += 1.0;
    // A full second has passed on the clock, so the send interval is not what holds the pass back;
    // the empty player list is.
    server->NetworkUpdate();
    EXPECT_EQ(server->GetLastSendTime(), -1.0f);

    NetworkPlayerRecord player;
    player.playerID = 1;
    player.address = {"127.0.0.1", 4000};
    server->AddPlayer(player);
    // With the first player present the pass runs at once, because the last send time is still -1.
    server->NetworkUpdate();
    const float first = server->GetLastSendTime();
    EXPECT_EQ(first, static_cast<float>(time->GetRealtime()));
    // The default rate of 15 makes the interval about 0.0667 s. This step reaches 0.0657 s, just
    // short of it; the 0.002 s added next give 0.0677 s and the pass runs.
    clock.m_Now += 1.0 / 15.0 - 0.001; // not yet more than 1/15 s after the last pass
    server->NetworkUpdate();
    EXPECT_EQ(server->GetLastSendTime(), first);
    clock.m_Now += 0.002;
    server->NetworkUpdate();
    // Only an increase is checked, because the time is kept as a float and the exact value would
    // depend on rounding.
    EXPECT_GT(server->GetLastSendTime(), first);
}

// Runs a whole session from both ends: the handshake, the records each side keeps, the log lines,
// the messages to game objects and the disconnect.
TEST_F(NetworkManagerTest, HandshakeRegistersTheClientAndHandsOutItsViewIDBatches)
{
    struct Case
    {
        int32_t minimum;
        size_t batches;
    };
    // Batches hold 50 IDs and the count is rounded up: a minimum of 100 needs 2 batches, 101 needs
    // 3. Both cases use the same managers, so the second also shows that a disconnected pair can
    // connect again.
    for (const Case c : {Case{100, 2}, Case{101, 3}})
    {
        objects_test::LogCapture log;
        g_Heard.clear();
        // Several lines counted below depend on the debug level, so both levels are raised before
        // the connection is made.
        server->SetDebugLevel(2);
        client->SetDebugLevel(1);
        server->SetMinimumViewIDs(c.minimum);
        client->SetMinimumViewIDs(c.minimum);
        ConnectPair();
        // ConnectPair ends when the client is connected; this second wait is for the server's
        // record of it, which the checks below read.
        ASSERT_TRUE(Pump([&] { return server->GetConnectionCount() == 1; }));
        EXPECT_EQ(client->GetPlayerID(), 1);
        EXPECT_EQ(client->GetPeerType(), kNetworkClient);
        EXPECT_EQ(client->GetGroupSendingMask(), 0xFFFFFFFFu);
        EXPECT_EQ(client->GetViewIDAllocator().GetOwnBatches().size(), c.batches) << c.minimum;
        // The client's list holds one record, the server as player 0, whereas the server's list
        // holds the client as player 1. The server does not list itself.
        ASSERT_EQ(client->GetConnectionCount(), 1);
        EXPECT_EQ(client->GetPlayerList()[0].playerID, 0); // the server's record
        EXPECT_EQ(client->GetPlayerList()[0].address, ServerAddress());
        EXPECT_EQ(server->GetPlayerList()[0].playerID, 1);
        EXPECT_EQ(server->GetPlayerList()[0].slot, 0);
        EXPECT_EQ(server->GetPlayerList()[0].guid, client->GetLocalGUID());
        EXPECT_EQ(server->GetGUID(1), client->GetLocalGUID());
        EXPECT_EQ(server->GetIPAddress(1), "127.0.0.1");
        EXPECT_EQ(server->GetPlayerPort(1), client->GetPort());
        EXPECT_EQ(log.CountExact("Sent initalization to player 1"), 1u);
        EXPECT_EQ(log.CountExact("Set player ID to 1\n"), 1u);
        EXPECT_EQ(log.CountExact("Network protocol version 1 connected"), 1u);
        EXPECT_EQ(log.Count("Allocated " + std::to_string(c.batches) + " batches of size 50 for player 1"),
                  1u);
        // The client's batches belong to player 1 on the server.
        const NetworkViewID first =
            NetworkViewID::Allocated(client->GetViewIDAllocator().GetOwnBatches()[0] * 50 + 1);
        // A batch index times 50 is the start of its ID range, so with the + 1 the ID lies inside
        // the client's first batch. Both sides must agree on who owns it.
        EXPECT_EQ(server->GetViewIDOwner(first), 1);
        EXPECT_TRUE(client->IsMine(first));

        // The order matters as well: the server tells its objects of the new player before the
        // client tells its own that it is connected.
        EXPECT_EQ(g_Heard, (Heard{{"OnPlayerConnected", 1}, {"OnConnectedToServer", -1000}}));

        // A positive wait lets the notice leave: the server removes the player at once.
        g_Heard.clear();
        client->Disconnect(50, true);
        // Waits for the removal on the server, which here follows from the client's notice and not
        // from a timeout.
        ASSERT_TRUE(Pump([&] { return server->GetConnectionCount() == 0; }));
        EXPECT_FALSE(server->IsPlayerSlotInUse(0));
        // The client reports its own disconnect first, within the call; the server's message
        // follows when the notice arrives.
        EXPECT_EQ(g_Heard, (Heard{{"OnDisconnectedFromServer", 19}, {"OnPlayerDisconnected", 1}}));
        // Once: a disconnected peer tells nobody.
        g_Heard.clear();
        // The client is already disconnected, so the repeated call must stay silent. The server,
        // still running, reports once when it is stopped next.
        client->Disconnect(0, true);
        EXPECT_TRUE(g_Heard.empty());
        server->Disconnect(0, true);
        EXPECT_EQ(g_Heard, (Heard{{"OnDisconnectedFromServer", 19}}));
    }
}

TEST_F(NetworkManagerTest, HostileHandshakeMessagesLogOneLineAndChangeNothing)
{
    // A complete connection comes first, so each message below meets a state that has something to
    // lose: a player on the server and an ID on the client.
    ConnectPair();
    ASSERT_TRUE(Pump([&] { return server->GetConnectionCount() == 1; }));
    const RakNet::SystemAddress clientAddress = server->GetPlayerList()[0].address;

    // Writes a client init field by field. The announced batch count and the number of batches
    // written are separate parameters, so the two can differ.
    auto clientInit = [](uint32_t count, uint32_t written)
    {
        RakNet::BitStream stream;
        stream.Write(static_cast<unsigned char>(kIDClientInit));
        stream.Write(int32_t(1));
        stream.Write(int32_t(0));
        stream.Write(int32_t(9));
        stream.Write(uint32_t(50));
        stream.Write(count);
        for (uint32_t i = 0; i < written; ++i)
            stream.Write(uint32_t(7));
        return stream;
    };
    // The request by itself is well formed; what makes it wrong is the receiver, a client, which
    // has no players to initialise.
    RakNet::BitStream requestInit;
    requestInit.Write(static_cast<unsigned char>(kIDRequestClientInit));
    requestInit.Write(int32_t(1));
    RakNet::BitStream relayed;
    relayed.Write(static_cast<unsigned char>(kIDProxyRelayedMessage));
    // The relay header names the original sender. Only the proxy may send such a message, and here
    // it comes from an ordinary client.
    RakNet::WriteRelayAddress(relayed, RakNet::SystemAddress("10.0.0.9", 5000));
    relayed.Write(static_cast<unsigned char>(kIDRequestClientInit));
    relayed.Write(int32_t(1));
    RakNet::BitStream proxyInit;
    proxyInit.Write(static_cast<unsigned char>(kIDProxyServerInit));
    proxyInit.Write(int32_t(1));
    proxyInit.Write(uint16_t(4444));
    // Each case pairs a message with a receiver or sender it does not belong to.
    const HostileMessage cases[] = {
        {"a client init from a client", server, false, clientInit(1, 1), "Client init from"},
        {"a second client init from the server", client, true, clientInit(1, 1), "Client init from"},
        {"a client init request sent to a client", client, true, requestInit, "Client init request from"},
        {"a relayed message from a client", server, false, relayed, "Proxy message 135 from"},
        {"a proxy server init from a client", server, false, proxyInit, "Proxy message 136 from"},
    };
    for (const HostileMessage& c : cases)
    {
        // A fresh capture for each case, so the counts belong to that message alone. The check on
        // Entries also catches extra lines with a different text.
        objects_test::LogCapture log;
        Queue(c.to, c.fromServer ? ServerAddress() : clientAddress, c.stream);
        c.to->NetworkUpdate();
        EXPECT_EQ(log.Count(c.line), 1u) << c.name;
        EXPECT_EQ(log.Entries().size(), 1u) << c.name;
        // The records must come through untouched: still one player, the client still number 1,
        // and no relay port taken from the false proxy init.
        EXPECT_EQ(server->GetConnectionCount(), 1) << c.name;
        EXPECT_EQ(client->GetPlayerID(), 1) << c.name;
        EXPECT_EQ(server->GetRelayPort(), 0) << c.name;
    }
}

TEST_F(NetworkManagerTest, AClientHearsItsServerShutDown)
{
    ConnectPair();
    ASSERT_TRUE(Pump([&] { return server->GetConnectionCount() == 1; }));
    objects_test::LogCapture log;
    g_Heard.clear();
    // The wait of 50 gives the notice time to leave, so the client learns of the shutdown from the
    // message and does not have to wait for a timeout.
    server->Disconnect(50, true);
    ASSERT_TRUE(Pump([&] { return !client->IsClient(); }));
    EXPECT_EQ(
        log.CountExact("The server has disconnected from the client. Most likely the server has shut down."),
        1u);
    // Both managers share one message log: the first entry is the server's own disconnect, the
    // second the client's.
    EXPECT_EQ(g_Heard, (Heard{{"OnDisconnectedFromServer", 19}, {"OnDisconnectedFromServer", 19}}));
    EXPECT_EQ(client->GetConnectionCount(), 0);
}

TEST_F(NetworkManagerTest, AServerBehindTheProxyGetsItsRelayPort)
{
    netservers::ProxyServer proxy;
    ASSERT_TRUE(proxy.Start(0));
    // The proxy has a single relay port to give, 20000. That lets the second half of the test run
    // out of ports with just one more server.
    proxy.SetRelayPorts(20000, 1);
    // The proxy settings have to be in place before Listen, because starting the server is what
    // sends the init request to the proxy.
    server->SetUseProxy(true);
    server->SetProxyAddress(proxy.Address());
    server->SetDebugLevel(2);
    objects_test::LogCapture log;
    Listen();
    // The proxy runs only when its Update is called, so the wait condition drives it along with
    // the managers.
    ASSERT_TRUE(Pump(
        [&]
        {
            proxy.Update();
            return !g_Heard.empty();
        }));
    // The argument tells how the server can be reached: -2 with a relay port from the proxy, -1
    // without one.
    EXPECT_EQ(g_Heard, (Heard{{"OnServerInitialized", -2}}));
    EXPECT_EQ(server->GetRelayPort(), 20000);
    // Player number -2 stands for the server's relayed address, so its IP and port are those of
    // the proxy's relay and not the server's own.
    EXPECT_EQ(server->GetIPAddress(-2), "127.0.0.1");
    EXPECT_EQ(server->GetPlayerPort(-2), 20000);
    EXPECT_NE(server->GetGUID(-2), "0");
    EXPECT_EQ(log.Count("Sending init req. to proxy server at " + proxy.Address().ToString()), 1u);
    EXPECT_EQ(log.CountExact("Successfully initialized relay service from proxy server. Using port 20000."),
              1u);

    // The proxy's ports are all taken now: a second server is told so.
    g_Heard.clear();
    client->SetUseProxy(true);
    client->SetProxyAddress(proxy.Address());
    // The client's manager acts as the second server here. It starts normally although the proxy
    // has no port left, and its objects hear -1.
    ASSERT_TRUE(client->StartServer(2, 0));
    ASSERT_TRUE(Pump(
        [&]
        {
            proxy.Update();
            return !g_Heard.empty();
        }));
    EXPECT_EQ(g_Heard, (Heard{{"OnServerInitialized", -1}}));
}

TEST_F(NetworkManagerTest, ShortAndStampedOutcomeMessagesAreReadWithinTheirLength)
{
    // An address where no proxy runs. The packets are queued as if they came from it, and the
    // server accepts them as proxy messages because the address equals its setting.
    const RakNet::SystemAddress proxyAddress("127.0.0.5", 10746);
    server->SetUseProxy(true);
    server->SetProxyAddress(proxyAddress);
    server->SetDebugLevel(1);
    ASSERT_TRUE(server->StartServer(4, 0));
    // Puts the message ID and the relay header in front of the given inner bytes. No length is
    // added, so an inner message that stops early simply ends the packet.
    auto relayed = [](std::vector<unsigned char> inner)
    {
        std::vector<unsigned char> bytes = {kIDProxyRelayedMessage};
        RakNet::BitStream address;
        RakNet::WriteRelayAddress(address, RakNet::SystemAddress("10.0.0.9", 5000));
        bytes.insert(bytes.end(), address.GetData(), address.GetData() + address.GetNumberOfBytesUsed());
        bytes.insert(bytes.end(), inner.begin(), inner.end());
        return bytes;
    };
    // Nine bytes: the marker and an 8-byte time. No message ID follows, so looking for one behind
    // the stamp would go past the end.
    const std::vector<unsigned char> stamp = {RakNet::ID_TIMESTAMP, 0, 0, 0, 0, 0, 0, 0, 5};
    std::vector<unsigned char> stampedInner = stamp;
    // With the message after the stamp added, its ID lies at index 16: 1 byte of relay ID, 6 bytes
    // of address and 9 bytes of stamp come before it.
    stampedInner.push_back(200);
    struct Case
    {
        const char* name;
        std::vector<unsigned char> bytes;
        bool fromProxy;
        const char* line;
    };
    // Most cases stop before a field their message should have. The expected line shows what is
    // used instead: an empty GUID text, the GUID of the packet, or an ignored message.
    const Case cases[] = {
        {"NAT target without its GUID",
         {RakNet::ID_NAT_TARGET_NOT_CONNECTED, 1, 2},
         false,
         "NAT target  not connected to NAT facilitator 127.0.0.2|7000\n"},
        {"lost target with its GUID",
         {RakNet::ID_NAT_CONNECTION_TO_TARGET_LOST, 0, 0, 0, 0, 0, 0, 0, 9},
         false,
         "Connection to target 9 lost\n"},
        {"punch-through failure without its bit",
         {RakNet::ID_NAT_PUNCHTHROUGH_FAILED},
         false,
         "Receiving NAT punchthrough attempt from target 42 failed\n"},
        {"punch-through success without its second byte",
         {RakNet::ID_NAT_PUNCHTHROUGH_SUCCEEDED},
         false,
         "Successfully accepted NAT punchthrough connection from 127.0.0.2|7000\n"},
        {"relayed message ending in its header",
         {kIDProxyRelayedMessage, 1, 2, 3},
         true,
         "Relayed message from 127.0.0.5|10746 ignored: it ends inside its header"},
        {"relayed message ending in its time stamp", relayed(stamp), true,
         "Relayed message from 127.0.0.5|10746 ignored: it ends inside its time stamp"},
        {"relayed stamped message named by byte 16", relayed(stampedInner), true,
         "Unhandled relayed message 200 from 127.0.0.5|10746"},
        {"proxy server init without its port",
         {kIDProxyServerInit, 0, 0, 0, 1},
         true,
         "Proxy server init from 127.0.0.5|10746 ignored: it is too short"},
    };
    for (const Case& c : cases)
    {
        objects_test::LogCapture log;
        g_Heard.clear();
        // The packet carries GUID 42, which is where the number in the punch-through failure line
        // comes from; the message itself holds no GUID.
        server->GetPeer()->QueuePacket(c.fromProxy ? proxyAddress : RakNet::SystemAddress("127.0.0.2", 7000),
                                       RakNet::RakNetGUID(42), c.bytes.data(),
                                       static_cast<uint32_t>(c.bytes.size()));
        server->NetworkUpdate();
        // Exact texts are compared, so a value read from beyond the packet would change the line
        // and fail the case.
        EXPECT_EQ(log.CountExact(c.line), 1u) << c.name;
        // No message may leave a player or a relay port behind, not even the proxy init, which
        // breaks off before its port.
        EXPECT_EQ(server->GetConnectionCount(), 0) << c.name;
        EXPECT_EQ(server->GetRelayPort(), 0) << c.name;
    }
}

TEST_F(NetworkManagerTest, AClientInitWithALyingBatchCountIsDropped)
{
    Listen();
    // The client must be connecting: it then knows the server's address and has no player ID yet,
    // which is the state in which a client init is accepted.
    ASSERT_TRUE(client->Connect("127.0.0.1", static_cast<uint16_t>(server->GetPort())));
    objects_test::LogCapture log;
    RakNet::BitStream stream;
    stream.Write(static_cast<unsigned char>(kIDClientInit));
    stream.Write(int32_t(1));
    stream.Write(int32_t(0));
    stream.Write(int32_t(9));
    stream.Write(uint32_t(50));
    stream.Write(uint32_t(0x7FFFFFFF)); // batch count, with one batch behind it
    stream.Write(uint32_t(3));
    // Queued from the very address the client is connecting to, so the message fails because of
    // its contents and not because of its sender.
    Queue(client, ServerAddress(), stream);
    client->NetworkUpdate();
    // The count claims 2147483647 batches of 4 bytes, but only 4 bytes follow. It has to be
    // checked against the length before any memory is set aside for it.
    EXPECT_EQ(log.Count("its batch list is damaged"), 1u);
    // The fields ahead of the list were readable, yet none of them may be applied: no player ID,
    // no connection and no batches.
    EXPECT_EQ(client->GetPlayerID(), -1);
    EXPECT_FALSE(client->IsClient());
    EXPECT_TRUE(client->GetViewIDAllocator().GetOwnBatches().empty());
}

TEST_F(NetworkManagerTest, AShortTimeStampedPacketKeepsItsMarkerAsID)
{
    ConnectPair();
    objects_test::LogCapture log;
    const RakNet::SystemAddress serverAddress = client->GetServerAddress();
    // The library drops a short stamp that arrives from the wire; one queued on the peer reaches the manager.
    unsigned char shortStamp[9] = {RakNet::ID_TIMESTAMP, 0, 0, 0, 0, 0, 0, 0, 1};
    // There is no byte after the stamp to name a message, so the marker itself is taken as the ID
    // and reported as 27.
    server->GetPeer()->QueuePacket(client->GetOwnAddress(), RakNet::UNASSIGNED_RAKNET_GUID, shortStamp, 9);
    // A whole stamp names the message after it; the line reports the first byte all the same.
    unsigned char fullStamp[10] = {RakNet::ID_TIMESTAMP, 0, 0, 0, 0, 0, 0, 0, 1, 1};
    ASSERT_TRUE(client->GetPeer()->Send(reinterpret_cast<const char*>(fullStamp), 10, RakNet::HIGH_PRIORITY,
                                        RakNet::RELIABLE_ORDERED, 0, serverAddress, false));
    unsigned char plain[2] = {200, 0};
    // Sent last, reliable and ordered on the same channel as the full stamp. When its line
    // appears, the stamped message has been handled, so the count below is final.
    ASSERT_TRUE(client->GetPeer()->Send(reinterpret_cast<const char*>(plain), 2, RakNet::HIGH_PRIORITY,
                                        RakNet::RELIABLE_ORDERED, 0, serverAddress, false));
    ASSERT_TRUE(Pump([&] { return log.Count("Unhandled message 200 from") > 0; }));
    // ID 1 in a full stamp is ignored; the short stamp is reported as 27.
    EXPECT_EQ(log.Count("Unhandled message 27 from"), 1u);
}

TEST_F(NetworkManagerTest, DisconnectClearsTheSessionAndStopsThePeer)
{
    ConnectPair();
    ASSERT_TRUE(Pump([&] { return server->GetConnectionCount() == 1; }));
    // The prefix and the password are set so that the checks below can tell a real reset from
    // values that were empty anyway.
    server->SetLevelPrefix(3);
    server->SetIncomingPassword("secret");
    EXPECT_TRUE(server->HasIncomingPassword());

    // With a wait of 0 everything is cleared within the call, so the checks follow without
    // pumping.
    server->Disconnect(0, true);
    EXPECT_EQ(server->GetPeerType(), kNetworkDisconnected);
    EXPECT_EQ(server->GetConnectionCount(), 0);
    EXPECT_EQ(server->GetPlayerSlotCount(), 0);
    EXPECT_EQ(server->GetPlayerID(), -1);
    EXPECT_EQ(server->GetLevelPrefix(), 0);
    EXPECT_EQ(server->GetGroupSendingMask(), 0u);
    EXPECT_FALSE(server->HasIncomingPassword());
    EXPECT_EQ(server->GetPort(), 0);

    // The client's side is ended through its own handler for a lost connection, without waiting
    // for the peer to notice.
    client->ClientConnectionLost(RakNet::ID_CONNECTION_LOST);
    EXPECT_EQ(client->GetPeerType(), kNetworkDisconnected);
}
// The dispatch fuzz target's starting inputs: byte 0 picks receiver and sender (see the target), the rest is
// a message as the engine writes it. Each is dispatched here as the target would; with
// TORVO_WRITE_RUDP_CORPUS set to the source root they are written to fuzz/corpus/net_dispatch/.
TEST_F(NetworkManagerTest, DispatchCorpusMessagesAreHandledAsIntended)
{
    rudptest::CorpusFiles files;
    // Prefixes the selector byte and files the message under the target's folder. The files keep
    // the order of these calls, and the replay below depends on that order.
    auto seed = [&](const char* name, uint8_t plan, const RakNet::BitStream& stream)
    {
        std::string bytes(1, static_cast<char>(plan));
        bytes.append(reinterpret_cast<const char*>(stream.GetData()), stream.GetNumberOfBytesUsed());
        files.emplace_back(std::string("net_dispatch/") + name, bytes);
    };
    // Bit 0 selects the client as receiver. For the server, the two bits above it choose the
    // sender: 0b010 an ordinary address, 0b100 the proxy.
    constexpr uint8_t kToServerFromClient = 0b010, kToServerFromProxy = 0b100, kToClientFromServer = 0b001;

    RakNet::BitStream request;
    request.Write(static_cast<unsigned char>(kIDRequestClientInit));
    request.Write(int32_t(1));
    seed("request_client_init", kToServerFromClient, request);

    RakNet::BitStream init;
    init.Write(static_cast<unsigned char>(kIDClientInit));
    // Three int32 values, of which the first is the player ID the client must have afterwards. The
    // batch size, the batch count and the batch indices 1 and 2 follow.
    for (int32_t value : {1, 0, 1})
        init.Write(value);
    init.Write(uint32_t(50));
    init.Write(uint32_t(2));
    init.Write(uint32_t(1));
    init.Write(uint32_t(2));
    seed("client_init", kToClientFromServer, init);

    RakNet::BitStream relayed;
    relayed.Write(static_cast<unsigned char>(kIDProxyRelayedMessage));
    RakNet::WriteRelayAddress(relayed, RakNet::SystemAddress("10.0.0.9", 5000));
    relayed.Write(static_cast<unsigned char>(kIDRequestClientInit));
    relayed.Write(int32_t(1));
    // The relayed request has one more int32 behind it than the direct one above.
    relayed.Write(int32_t(1));
    seed("relayed_client_init", kToServerFromProxy, relayed);

    RakNet::BitStream proxyInit;
    proxyInit.Write(static_cast<unsigned char>(kIDProxyServerInit));
    proxyInit.Write(int32_t(1));
    proxyInit.Write(uint16_t(4444));
    seed("proxy_server_init", kToServerFromProxy, proxyInit);

    RakNet::BitStream state;
    state.Write(static_cast<unsigned char>(RakNet::ID_TIMESTAMP));
    state.Write(uint64_t(1500));
    state.Write(static_cast<unsigned char>(kIDStateUpdate));
    // ID 51 lies in batch 1 of size 50. Nobody has a view with this ID, so the stamped update must
    // end in a log line.
    NetworkViewID::Allocated(51).Pack(state);
    state.Write(1.0f);
    seed("state_update_stamped", kToServerFromClient, state);

    RakNet::BitStream askState;
    askState.Write(static_cast<unsigned char>(kIDRequestInitialState));
    NetworkViewID::Allocated(51).Pack(askState);
    seed("request_initial_state", kToServerFromClient, askState);
    // The same request without its view ID; the reader has to notice that the message ends there.
    RakNet::BitStream askShort;
    askShort.Write(static_cast<unsigned char>(kIDRequestInitialState));
    seed("request_initial_state_short", kToServerFromClient, askShort);

    RakNet::BitStream punched;
    punched.Write(static_cast<unsigned char>(RakNet::ID_NAT_PUNCHTHROUGH_SUCCEEDED));
    punched.Write(static_cast<unsigned char>(0));
    seed("nat_accepted", kToServerFromClient, punched);

    // The same inputs against a use-proxy server and a connecting client, as the target holds them.
    objects_test::LogCapture log;
    server->SetUseProxy(true);
    server->SetProxyAddress({"127.0.0.5", 10746});
    server->SetDebugLevel(2);
    Listen();
    // Puts the client into the connecting state with a server address to receive from. No answer
    // from that port is needed, because its init comes from the queue.
    ASSERT_TRUE(client->Connect("127.0.0.1", 9));
    for (const auto& [name, bytes] : files)
    {
        // Decodes the selector byte as defined above: bit 0 for the receiver, then the two sender
        // bits when the server receives.
        const bool toClient = bytes[0] & 1;
        NetworkManager* receiver = toClient ? client : server;
        const RakNet::SystemAddress from = toClient ? client->GetServerAddress()
                                           : (bytes[0] & 0b110) == 0b100
                                               ? server->GetProxyAddress()
                                               : RakNet::SystemAddress("127.0.0.2", 7000);
        // The selector byte is skipped, so the manager sees just the message. The GUID is a fixed
        // 42 for each packet.
        receiver->GetPeer()->QueuePacket(from, RakNet::RakNetGUID(42),
                                         reinterpret_cast<const unsigned char*>(bytes.data()) + 1,
                                         static_cast<uint32_t>(bytes.size() - 1));
        receiver->NetworkUpdate();
    }
    // The direct request comes first and the relayed one later, so the relayed client is the
    // second record in the list.
    EXPECT_EQ(server->GetConnectionCount(), 2); // the direct and the relayed client
    EXPECT_TRUE(server->GetPlayerList()[1].relayed);
    EXPECT_EQ(server->GetRelayPort(), 4444);
    EXPECT_EQ(std::count(g_Heard.begin(), g_Heard.end(),
                         std::pair<std::string, int32_t>{"OnServerInitialized", -2}),
              1);
    // The init in the replay gave the client the ID 1 and two batches, although no server ever
    // answered it.
    EXPECT_EQ(client->GetPlayerID(), 1);
    EXPECT_EQ(client->GetViewIDAllocator().GetOwnBatches().size(), 2u);
    EXPECT_EQ(
        log.Count("Received state update for view id' AllocatedID: 51' but the NetworkView doesn't exist"),
        1u);
    EXPECT_EQ(log.Count("Successfully accepted NAT punchthrough connection from 127.0.0.2|7000"), 1u);
    EXPECT_EQ(log.Count("Received an initial state request that ends inside its view ID"), 1u);
    rudptest::WriteCorpusFiles(files);
}
} // namespace

namespace
{
// A game object with a Transform observed by a network view, linked into one manager's lists.
struct ViewObject
{
    GameObject* object = nullptr;
    NetworkView* view = nullptr;
    Transform* transform = nullptr;

    // The view is registered with its manager before its synchronisation mode is set and it is
    // entered in the lists. The view ID is left to the test, because several tests depend on when
    // it is given.
    ViewObject(NetworkManager& manager, const char* name, int32_t synchronization = 1)
    {
        static const char* const kComponents[] = {"Transform", "NetworkView", nullptr};
        object = CreateGameObject(name, kComponents);
        // Fetched by exact class, so the cast to NetworkView holds for the object created from
        // kComponents.
        view = static_cast<NetworkView*>(object->QueryComponentExactClass(NetworkView::kClassID));
        transform = object->GetTransform();
        view->SetObserved(transform);
        manager.RegisterView(*view);
        view->SetStateSynchronization(synchronization);
        view->AddToManager();
    }
    // Destroying the game object takes its view and transform along, so the two pointers end with
    // it. Copying is ruled out because a second destructor would destroy the same object again.
    ~ViewObject() { DestroyObject(object); }
    ViewObject(const ViewObject&) = delete;
    ViewObject& operator=(const ViewObject&) = delete;
};

// A state message as an owner's Pack writes it, carrying a Transform's full values.
RakNet::BitStream TransformState(unsigned char messageID, const NetworkViewID& viewID, const Vector3f& position,
                                 bool delta = true)
{
    // The order is that of a real message: the time stamp marker, the time, the message ID, the
    // view ID and then the values.
    RakNet::BitStream stream;
    stream.Write(static_cast<unsigned char>(RakNet::ID_TIMESTAMP));
    stream.Write(uint64_t(1000));
    stream.Write(messageID);
    viewID.Pack(stream);
    std::vector<unsigned char> output;
    // In the delta form each float is compared with an empty reference, so the zeros cost one flag
    // bit and the others are written in full. The plain form has no flags, so a reader in the
    // other mode would misread it.
    StatePacker packer = delta ? StatePacker(stream, &output, nullptr, 0, false) : StatePacker(stream, false);
    // The packer takes its values by non-const reference, even for writing, so local copies are
    // needed.
    Vector3f p = position;
    Quaternionf rotation(0, 0, 0, 1);
    Vector3f scale(1, 1, 1);
    packer.SerializeVector3(p);
    packer.SerializeQuaternion(rotation);
    packer.SerializeVector3(scale);
    return stream;
}

// A peer's request for the full state of a view.
RakNet::BitStream InitialStateRequest(const NetworkViewID& viewID)
{
    // Unlike a state message, this one carries no time stamp; its ID is the first byte.
    RakNet::BitStream stream;
    stream.Write(static_cast<unsigned char>(kIDRequestInitialState));
    viewID.Pack(stream);
    return stream;
}

// Parts of log lines that appear once for each state sent. The tests count them to tell a full
// state from an update.
const char* const kSentUpdate = "Sending generic state update";
const char* const kSentInitial = "Sending generic initial state update";
} // namespace

// Holds one object on the server and its counterpart on the client under the same view ID, so a
// test can move the first and watch the second.
class NetworkViewTest : public NetworkManagerTest
{
protected:
    // One network tick of the server, then both peers until the client's copy holds `expected` (when given).
    bool Tick(const Vector3f* expected = nullptr)
    {
        // A step of 0.1 s is longer than the send interval of 1/15 s, so the next server update is
        // due for a state pass.
        clock.m_Now += 0.1;
        server->NetworkUpdate();
        // Without an expected position only the server runs, so a message it sends may still be
        // under way when this returns.
        if (expected == nullptr)
            return true;
        // The comparison is exact: a value that is sent at all arrives as the same float.
        return Pump([&] { return remote->transform->GetLocalPosition() == *expected; });
    }
    void ConnectWithViews(int32_t synchronization)
    {
        ConnectPair();
        ASSERT_TRUE(Pump([&] { return server->GetConnectionCount() == 1; }));
        // The view objects are made after the connection is up, so the first state of each goes
        // out in a tick that the test controls.
        owned = std::make_unique<ViewObject>(*server, "Owned", synchronization);
        remote = std::make_unique<ViewObject>(*client, "Remote", synchronization);
        owned->view->SetViewID(NetworkViewID::Scene(1));
        remote->view->SetViewID(NetworkViewID::Scene(1));
        // The lines that report sent states are counted by the tests, so the level is raised on
        // both sides.
        server->SetDebugLevel(2);
        client->SetDebugLevel(2);
    }
    void TearDown() override
    {
        // The views are in the managers' lists and must go while the managers are still alive, so
        // they are released before the base fixture's teardown.
        owned.reset();
        remote.reset();
        NetworkManagerTest::TearDown();
    }

    std::unique_ptr<ViewObject> owned;
    std::unique_ptr<ViewObject> remote;
};

// Synchronised and unsynchronised views are kept in separate lists, and a lookup by ID has to
// search both.
TEST_F(NetworkViewTest, ListsHoldEachViewOnceAndLookupFindsItByID)
{
    ViewObject synced(*server, "Synced");
    ViewObject unsynced(*server, "Unsynced", 0);
    synced.view->SetViewID(NetworkViewID::Scene(4));
    unsynced.view->SetViewID(NetworkViewID::Scene(5));
    EXPECT_EQ(server->ViewIDToNetworkView(NetworkViewID::Scene(4)), synced.view);
    EXPECT_EQ(server->ViewIDToNetworkView(NetworkViewID::Scene(5)), unsynced.view);
    // Switching synchronisation on moves the view between the lists; it is still found once.
    unsynced.view->SetStateSynchronization(1);
    // Called again after the mode change, which is the step that puts the view into the list for
    // its new mode.
    unsynced.view->AddToManager();
    EXPECT_EQ(server->ViewIDToNetworkView(NetworkViewID::Scene(5)), unsynced.view);

    objects_test::LogCapture log;
    EXPECT_EQ(server->ViewIDToNetworkView(NetworkViewID::Scene(6)), nullptr);
    EXPECT_EQ(log.CountExact("View ID SceneID: 6 Level Prefix: 0 not found during lookup. Strange behaviour may "
                             "occur"),
              1u);
    // A destroyed view leaves every list.
    {
        // The inner scope ends the object before the lookup below, so a pointer left in a list
        // would be found there.
        ViewObject gone(*server, "Gone");
        gone.view->SetViewID(NetworkViewID::Scene(7));
    }
    EXPECT_EQ(server->ViewIDToNetworkView(NetworkViewID::Scene(7)), nullptr);
}

TEST_F(NetworkViewTest, ScopeOfUnknownSlotsAndInitialStateBits)
{
    ViewObject v(*server, "Scoped");
    EXPECT_TRUE(v.view->IsInScope(3)); // never heard of: in scope
    // Setting slot 6 makes the set cover slots 0 to 6 and marks just that one. Slot 5 thereby
    // changes from unknown, which counts as in scope, to known and out of scope.
    v.view->SetScope(6, true);
    EXPECT_FALSE(v.view->IsInScope(5)); // grown past it: out of scope
    EXPECT_TRUE(v.view->IsInScope(6));
    // Clearing a bit outside the set asks for nothing, so it neither grows the set nor fails.
    v.view->SetInitialStateSent(2, false); // beyond the set and not sent: nothing
    EXPECT_FALSE(v.view->IsInitialStateSent(2));
    v.view->SetInitialStateSent(2, true);
    EXPECT_TRUE(v.view->IsInitialStateSent(2));
    // Forgets every slot that has had the full state, so the next state pass has to send it again.
    v.view->ClearInitialState();
    EXPECT_FALSE(v.view->IsInitialStateSent(2));
    // A view without an ID has no owner to resolve; its owner address is the empty one.
    EXPECT_EQ(v.view->GetOwnerAddress().binaryAddress, 0u);
}

TEST_F(NetworkViewTest, DeltaModeSendsTheInitialStateThenOnlyChangesBeyondTheTolerance)
{
    ConnectWithViews(1);
    objects_test::LogCapture log;
    Vector3f position(1, 2, 3);
    owned->transform->SetLocalPosition(position);
    // The first pass for a new player sends the full state and no update, which the two counts
    // below tell apart.
    ASSERT_TRUE(Tick(&position));
    EXPECT_EQ(log.Count(kSentInitial), 1u);
    EXPECT_EQ(log.Count(kSentUpdate), 0u);
    EXPECT_TRUE(remote->view->HasReceivedInitialState());

    Tick(); // nothing changed: nothing goes out
    EXPECT_EQ(log.Count(kSentUpdate), 0u);
    // 0.000005 away from the 1.0 that was sent, below the tolerance of 0.00001. The reference
    // stays at 1.0.
    owned->transform->SetLocalPosition(Vector3f(1.000005f, 2, 3));
    Tick(); // within the tolerance
    EXPECT_EQ(log.Count(kSentUpdate), 0u);
    // Measured from the 1.0 last sent the difference is 0.000016, beyond the tolerance, so one
    // update goes out. The client gets the current value and not the sum of the small steps.
    const Vector3f moved(1.000016f, 2, 3);
    owned->transform->SetLocalPosition(moved);
    ASSERT_TRUE(Tick(&moved)); // the drift is now beyond it
    EXPECT_EQ(log.Count(kSentUpdate), 1u);
    EXPECT_EQ(log.Count(kSentInitial), 1u);
}

// A client view given its ID only after the server's first state (the level's views numbered late, an ID
// handed over by a script) still gets the state: the full state comes again for it, and the changes after.
TEST_F(NetworkViewTest, AClientViewGivenItsIDAfterTheFirstStateStillReceivesIt)
{
    ConnectPair();
    ASSERT_TRUE(Pump([&] { return server->GetConnectionCount() == 1; }));
    // The two objects are built by hand instead of through ConnectWithViews, because that helper
    // would give the client's view its ID right away.
    owned = std::make_unique<ViewObject>(*server, "Owned", 1);
    remote = std::make_unique<ViewObject>(*client, "Remote", 1);
    owned->view->SetViewID(NetworkViewID::Scene(1));
    objects_test::LogCapture log;
    const Vector3f first(1, 2, 3);
    owned->transform->SetLocalPosition(first);
    Tick();
    // The line proves that the full state arrived and found no view. From the server's side the
    // message was delivered without an error.
    ASSERT_TRUE(Pump([&] { return log.Count("but the NetworkView doesn't exist") == 1; }))
        << "the first state reaches the client before its view has the ID";

    remote->view->SetViewID(NetworkViewID::Scene(1));
    // The object has not moved since the first pass, so the client can reach this position only if
    // the full state is sent a second time.
    EXPECT_TRUE(Tick(&first)) << "the full state is sent again for the view";
    EXPECT_TRUE(remote->view->HasReceivedInitialState());
    const Vector3f moved(4, 5, 6);
    owned->transform->SetLocalPosition(moved);
    EXPECT_TRUE(Tick(&moved)) << "and the changes after it";
    // The update after the repeated state must be accepted, which shows that the client's view was
    // marked as having its initial state.
    EXPECT_EQ(log.Count("but no initial state has ever been sent"), 0u);
}

TEST_F(NetworkViewTest, UnreliableModeSendsEveryTickAndAppliesWithoutAnInitialState)
{
    ConnectWithViews(2);
    objects_test::LogCapture log;
    const Vector3f position(4, 5, 6);
    owned->transform->SetLocalPosition(position);
    // Three ticks in all with a single position: the first sends the initial state, the other two
    // an update each, although nothing changed.
    ASSERT_TRUE(Tick(&position));
    Tick();
    Tick();
    EXPECT_EQ(log.Count(kSentInitial), 1u);
    EXPECT_EQ(log.Count(kSentUpdate), 2u);

    // An update for a fresh unreliable view is applied as it stands.
    ViewObject late(*client, "Late", 2);
    late.view->SetViewID(NetworkViewID::Scene(2));
    // The message is an update in the plain form without flags. The new view has never had an
    // initial state, which would make a reliable view ignore it.
    Queue(client, ServerAddress(), TransformState(kIDStateUpdate, NetworkViewID::Scene(2), Vector3f(7, 8, 9), false));
    client->NetworkUpdate();
    EXPECT_EQ(late.transform->GetLocalPosition(), Vector3f(7, 8, 9));
}

TEST_F(NetworkViewTest, HostileStateMessagesLogOneLineAndChangeNothing)
{
    // Both peers hold a view with the scene ID 1, which the server owns. The test adds a pair
    // under an ID that the client owns, so either direction can be tried.
    ConnectWithViews(1);
    const RakNet::SystemAddress clientAddress = server->GetPlayerList()[0].address;
    ViewObject clientOwned(*client, "ClientOwned");
    // A view from the client's own batch: the client owns it, and so does its player on the server.
    const NetworkViewID clientID = NetworkViewID::Allocated(client->GetViewIDAllocator().GetOwnBatches()[0] * 50 + 1);
    clientOwned.view->SetViewID(clientID);
    ViewObject serverCopy(*server, "ServerCopy");
    serverCopy.view->SetViewID(clientID);
    const Vector3f start(0, 0, 0);
    // Each position starts at zero while the hostile states carry 9, 9, 9, so any of them being
    // applied shows at once.
    owned->transform->SetLocalPosition(start);
    remote->transform->SetLocalPosition(start);

    // The cases are a state from the wrong owner in each direction, an update too early, a view
    // nobody has, and two requests for state that the asker is not sent.
    const HostileMessage cases[] = {
        {"a client's state for a view the server owns", server, false,
         TransformState(kIDStateInitial, NetworkViewID::Scene(1), Vector3f(9, 9, 9)), "who does not own it"},
        {"an update before any initial state", client, true,
         TransformState(kIDStateUpdate, NetworkViewID::Scene(1), Vector3f(9, 9, 9)),
         "Received state update for view ID SceneID: 1 Level Prefix: 0 but no initial state has ever been "
         "sent. "
         "Ignoring message.\n"},
        {"the server's state for a view the client owns", client, true,
         TransformState(kIDStateInitial, clientID, Vector3f(9, 9, 9)),
         "State update for an object this players owns has been received. Packet was ignored."},
        {"a state for a view nobody has", client, true,
         TransformState(kIDStateInitial, NetworkViewID::Scene(9), Vector3f(9, 9, 9)),
         "but the NetworkView doesn't exist"},
        {"a full-state request for a view the asker owns", server, false, InitialStateRequest(clientID),
         "who is sent no state of it. Request ignored."},
        {"a full-state request for a view the server sends the asker", client, true,
         InitialStateRequest(NetworkViewID::Scene(1)), "who is sent no state of it. Request ignored."},
    };
    for (const HostileMessage& c : cases)
    {
        objects_test::LogCapture log;
        // The server's address or the client's recorded address is used as the sender, so
        // ownership is judged as for a real peer.
        Queue(c.to, c.fromServer ? ServerAddress() : clientAddress, c.stream);
        c.to->NetworkUpdate();
        EXPECT_EQ(log.Count(c.line), 1u) << c.name;
        // Every position is checked after each case, because a message for one view must not move
        // another either.
        EXPECT_EQ(owned->transform->GetLocalPosition(), start) << c.name;
        EXPECT_EQ(remote->transform->GetLocalPosition(), start) << c.name;
        EXPECT_EQ(clientOwned.transform->GetLocalPosition(), start) << c.name;
    }
    // The owner itself is heard.
    Queue(server, clientAddress, TransformState(kIDStateInitial, clientID, Vector3f(3, 3, 3)));
    // The same kind of message, now from the owner, is applied. This shows that the refusals above
    // come from the ownership check and not from a malformed state.
    server->NetworkUpdate();
    EXPECT_EQ(serverCopy.transform->GetLocalPosition(), Vector3f(3, 3, 3));
}

TEST_F(NetworkViewTest, AChangeWhoseUpdateFailedIsSentAgain)
{
    ConnectWithViews(1);
    // A second player the peer has no connection to: every send to it fails.
    NetworkPlayerRecord ghost;
    ghost.playerID = 7;
    // The ghost gets a slot of its own, because scope and initial-state marks are kept by slot.
    // Sharing one with the real client would mix up what each of them has received.
    ghost.slot = server->AllocatePlayerSlot();
    ghost.address = {"127.0.0.1", 9};
    server->AddPlayer(ghost);
    objects_test::LogCapture log;
    const Vector3f first(1, 1, 1);
    owned->transform->SetLocalPosition(first);
    // The wait looks at the real client only; that client must get its states although sends to
    // the ghost fail.
    ASSERT_TRUE(Tick(&first));
    const Vector3f second(2, 2, 2);
    owned->transform->SetLocalPosition(second);
    ASSERT_TRUE(Tick(&second));
    // One failure for the one update so far. The change must stay pending for the ghost.
    EXPECT_EQ(log.Count("Failed to send state update"), 1u);
    // Nothing moved since, but the ghost never got the change: it goes out again.
    Tick();
    // The object did not move before this tick, so the second update can only be the repeat for
    // the ghost.
    EXPECT_EQ(log.Count(kSentUpdate), 2u);
    EXPECT_EQ(log.Count("Failed to send state update"), 2u);
}

namespace
{
// What the test RPC heard: its parameters' first int32, in arrival order.
std::vector<int32_t> g_RPCsHeard;

// Rebuilds the parameters as a stream. The size comes in bits and is rounded up to bytes: 32 bits
// give (32 + 7) / 8 = 4.
void HeardRPC(RakNet::RPCParameters* call)
{
    RakNet::BitStream stream;
    stream.Write(reinterpret_cast<const char*>(call->input), (call->numberOfBitsOfData + 7) / 8);
    // Stays -1 when the call carries fewer than four bytes, so such a call is recorded as -1.
    int32_t value = -1;
    stream.Read(value);
    g_RPCsHeard.push_back(value);
}

RakNet::BitStream RPCArgument(int32_t value)
{
    RakNet::BitStream stream;
    stream.Write(value);
    return stream;
}
} // namespace

// Adds a third manager that can join after calls have been made. The calls heard are kept in one
// global list, whichever manager received them.
class NetworkRPCTest : public NetworkManagerTest
{
protected:
    void SetUp() override
    {
        NetworkManagerTest::SetUp();
        late = CreateObjectOfClass<NetworkManager>();
        // The list outlives a test, so it is emptied for each one.
        g_RPCsHeard.clear();
    }
    void TearDown() override
    {
        // An object made by hand is cleaned up before its instance is deleted; this runs before
        // the base fixture removes the other two managers.
        late->CleanupBeforeDestroy();
        Object::DeleteInstance(late);
        NetworkManagerTest::TearDown();
    }
    // A second client that joins now and runs until it has heard `count` calls.
    bool JoinLate(size_t count)
    {
        // Registered before connecting, because buffered calls follow right behind the client's
        // init and have to find their function.
        late->RegisterRPC("Heard", &HeardRPC);
        if (!late->Connect("127.0.0.1", static_cast<uint16_t>(server->GetPort())))
            return false;
        // Updates all three managers, up to 400 rounds of 5 ms, so a missing call ends the wait
        // after about two seconds.
        for (int round = 0; round < 400; ++round)
        {
            server->NetworkUpdate();
            client->NetworkUpdate();
            late->NetworkUpdate();
            // Both conditions are needed: a count of 0 is met from the start and would end the
            // wait before the client has joined.
            if (late->IsClient() && g_RPCsHeard.size() >= count)
                return true;
            RakNet::RakSleep(5);
        }
        return false;
    }

    NetworkManager* late = nullptr;
};

TEST_F(NetworkRPCTest, ABufferedCallReachesAPlayerWhoJoinsLaterAfterItsInit)
{
    ConnectPair();
    ASSERT_TRUE(Pump([&] { return server->GetConnectionCount() == 1; }));
    const RakNet::SystemAddress clientAddress = server->GetPlayerList()[0].address;
    objects_test::LogCapture log;
    // Modes 6 and 4 have the buffer bit (4) set, mode 1 does not. So 11 and 12 are kept for later
    // joiners and 13 is not, which gives a count of 2.
    server->RelayRPC("Heard", 6, NetworkViewID::Scene(1), 0, RakNet::GetTime(), clientAddress, RPCArgument(11));
    server->RelayRPC("Heard", 4, NetworkViewID::Scene(1), 0, RakNet::GetTime(), clientAddress, RPCArgument(12));
    server->RelayRPC("Heard", 1, NetworkViewID::Scene(1), 0, RakNet::GetTime(), clientAddress, RPCArgument(13));
    EXPECT_EQ(server->GetBufferedRPCCount(), 2);
    // The new client needs to be connected and to have heard two calls. They must come in the
    // order in which they were buffered.
    ASSERT_TRUE(JoinLate(2));
    EXPECT_EQ(g_RPCsHeard, (std::vector<int32_t>{11, 12}));
    EXPECT_EQ(late->GetPlayerID(), 2);
}

// A call the server received is relayed by its mode's receivers: modes 1 and 2 reach every other player
// whose sending mask has the call's group and who is not leaving, never the sender; modes 0 and 3 are not
// relayed here.
TEST_F(NetworkRPCTest, ARelayedCallReachesTheOtherEligiblePlayersOnly)
{
    ConnectPair();
    client->RegisterRPC("Heard", &HeardRPC);
    // Joins without waiting for a call, since nothing is buffered yet. After this the server has
    // two players.
    ASSERT_TRUE(JoinLate(0));
    ASSERT_TRUE(Pump([&] { return server->GetConnectionCount() == 2; }));
    const RakNet::SystemAddress clientAddress = server->GetPlayerList()[0].address;
    // The list follows the order of joining, so the second record is the late client. The pointer
    // goes to the server's own record, and changes through it take effect.
    NetworkPlayerRecord* other = server->FindPlayer(server->GetPlayerList()[1].address);
    ASSERT_NE(other, nullptr);
    const struct
    {
        int32_t mode;
        int32_t group;
        // Removes group 2 from the other player's sending mask for this call.
        bool groupOff;
        bool leaving;
        int32_t value;
    } calls[] = {
        {1, 0, false, false, 21}, // every other player
        {0, 0, false, false, 22}, // the server only
        {3, 0, false, false, 23}, // one player: forwarded before the relay, not by it
        {2, 2, true, false, 24},  // the other player's mask lacks the group
        {2, 0, true, false, 25},  // another group still goes
        {6, 0, false, true, 26},  // a player being disconnected gets nothing
        {2, 31, false, false, 27},
    };
    for (const auto& c : calls)
    {
        // Both fields are set anew for each call, so no case depends on the one before. ~(1u << 2)
        // keeps each group except 2.
        other->sendingMask = c.groupOff ? ~(1u << 2) : 0xFFFFFFFFu;
        other->disconnecting = c.leaving;
        server->RelayRPC("Heard", c.mode, NetworkViewID::Scene(1), c.group, RakNet::GetTime(), clientAddress,
                         RPCArgument(c.value));
    }
    other->disconnecting = false;
    // Stops as soon as the three expected calls are in. The count is global, so a wrong call would
    // also end the loop and then fail the comparison.
    for (int round = 0; round < 400 && g_RPCsHeard.size() < 3; ++round)
    {
        server->NetworkUpdate();
        client->NetworkUpdate();
        late->NetworkUpdate();
        RakNet::RakSleep(5);
    }
    for (int round = 0; round < 10; ++round) // anything that should not have come has time to
    {
        server->NetworkUpdate();
        client->NetworkUpdate();
        late->NetworkUpdate();
        RakNet::RakSleep(5);
    }
    // 21, 25 and 27 pass. 22 and 23 have modes that are not relayed here, 24 is stopped by the
    // mask, and 26 by the disconnecting flag. Group 31 in the last call uses the mask's top bit.
    EXPECT_EQ(g_RPCsHeard, (std::vector<int32_t>{21, 25, 27})) << "the sender hears none of its own calls";
    EXPECT_EQ(server->GetBufferedRPCCount(), 1) << "mode 6 buffers even when nobody is sent to";
}

TEST_F(NetworkRPCTest, RemovingBufferedCallsMatchesPlayerViewAndGroup)
{
    Listen();
    const NetworkViewID view = NetworkViewID::Scene(3);
    struct Entry
    {
        int32_t player;
        NetworkViewID view;
        int32_t group;
    };
    // Four buffered calls: three by player 1 and one by player 2, three for view 3 and one for
    // view 4, and a single one in group 5. Each case below cuts along one of these lines.
    const Entry entries[] = {{1, view, 0}, {1, NetworkViewID::Scene(4), 0}, {2, view, 0}, {1, view, 5}};
    struct Case
    {
        const char* name;
        int32_t player;
        NetworkViewID view;
        uint32_t mask;
        int32_t left;
    };
    // -1 matches any player and the unassigned ID any view; the mask selects groups. Player 1 has
    // three calls, so 1 is left. View 3 also has three. Mask 1 covers group 0 alone, so for player
    // 1 and view 3 just the first entry goes and 3 are left.
    const Case cases[] = {
        {"everything", -1, NetworkViewID::GetUnassigned(), 0xFFFFFFFFu, 0},
        {"one player's", 1, NetworkViewID::GetUnassigned(), 0xFFFFFFFFu, 1},
        {"one view's", -1, view, 0xFFFFFFFFu, 1},
        {"a mask without the entry's group keeps it", 1, view, 1u, 3},
        {"only group 5", -1, NetworkViewID::GetUnassigned(), 1u << 5, 3},
    };
    for (const Case& c : cases)
    {
        // Empties the buffer with the widest match, so each case starts from exactly the four
        // entries.
        server->RemoveRPCs(-1, NetworkViewID::GetUnassigned(), 0xFFFFFFFFu);
        for (const Entry& e : entries)
            server->AddRPCToBuffer("Heard", e.player, e.view, e.group, RPCArgument(1));
        objects_test::LogCapture log;
        server->SetDebugLevel(1);
        server->RemoveRPCs(c.player, c.view, c.mask);
        EXPECT_EQ(server->GetBufferedRPCCount(), c.left) << c.name;
        // The number in the log line has to be the number removed, 4 minus what is left.
        EXPECT_EQ(log.Count(Format("%d RPC function were removed with RemoveRPC", 4 - c.left)), 1u) << c.name;
    }
}

TEST_F(NetworkRPCTest, HostileBufferRequestsAreBoundedAndRemovalIsLimitedToTheSendersOwnCalls)
{
    ConnectPair();
    ASSERT_TRUE(Pump([&] { return server->GetConnectionCount() == 1; }));
    const RakNet::SystemAddress clientAddress = server->GetPlayerList()[0].address;
    // A flood of buffered calls from one client stops at the cap.
    server->SetMaxBufferedRPCsPerPlayer(3);
    {
        objects_test::LogCapture log;
        for (int32_t i = 0; i < 5; ++i)
            server->RelayRPC("Heard", 4, NetworkViewID::Scene(1), 0, RakNet::GetTime(), clientAddress,
                             RPCArgument(i));
        EXPECT_EQ(server->GetBufferedRPCCount(), 3);
        EXPECT_EQ(log.Count("not buffered: the player already has 3 buffered RPCs"), 2u);
    }
    // Buffered for player 0, the server itself. It brings the count to 4 and must survive whatever
    // the client asks for.
    server->AddRPCToBuffer("Heard", 0, NetworkViewID::Scene(1), 0, RPCArgument(9)); // the server's own

    // Builds a removal request for any view and any group, so the player field is the single limit
    // on what it would remove.
    auto removal = [](int32_t player)
    {
        RakNet::BitStream stream;
        stream.Write(static_cast<unsigned char>(kIDRemoveRPCs));
        stream.Write(player);
        NetworkViewID::GetUnassigned().Pack(stream);
        stream.Write(uint32_t(0xFFFFFFFFu));
        return stream;
    };
    RakNet::BitStream truncated;
    truncated.Write(static_cast<unsigned char>(kIDRemoveRPCs));
    // Two bytes where a four-byte player ID belongs, so the request breaks off in its first field.
    truncated.Write(int16_t(1));
    const HostileMessage cases[] = {
        {"a client clearing every player's calls", server, false, removal(-1), "a client removes only its own", 4},
        {"a client clearing the server's calls", server, false, removal(0), "a client removes only its own", 4},
        {"a removal that ends early", server, false, truncated, "it ends early", 4},
        {"a removal sent to a client", client, true, removal(-1), "only a server's players may send it", 4},
    };
    for (const HostileMessage& c : cases)
    {
        objects_test::LogCapture log;
        Queue(c.to, c.fromServer ? ServerAddress() : clientAddress, c.stream);
        c.to->NetworkUpdate();
        EXPECT_EQ(log.Count(c.line), 1u) << c.name;
        // All four calls must still be there after each case: three by the client and one by the
        // server.
        EXPECT_EQ(server->GetBufferedRPCCount(), c.left) << c.name;
    }
    // The client's own calls go, through the command it sends.
    client->RemoveRPCs(client->GetPlayerID(), NetworkViewID::GetUnassigned(), 0xFFFFFFFFu);
    // The client's request for its own three calls is accepted, and the server's call remains as
    // the one left.
    ASSERT_TRUE(Pump([&] { return server->GetBufferedRPCCount() == 1; }));
}

namespace
{
// Calls the remote function on the peer directly, so a test can send any arguments to any address
// without the manager's own checks on the sending side.
bool CallRPC(NetworkManager* from, const char* name, const RakNet::BitStream& parameters,
             const RakNet::SystemAddress& to)
{
    return from->GetPeer()->RPC(name, &parameters, RakNet::HIGH_PRIORITY, RakNet::RELIABLE_ORDERED, 0, to, false,
                                nullptr, RakNet::UNASSIGNED_NETWORK_ID, nullptr);
}

RakNet::BitStream PackedViewID(const NetworkViewID& viewID)
{
    RakNet::BitStream stream;
    viewID.Pack(stream);
    return stream;
}
} // namespace

TEST_F(NetworkManagerTest, AClientAsksForViewIDBatchesUpToTheCap)
{
    ConnectPair();
    ASSERT_TRUE(Pump([&] { return server->GetConnectionCount() == 1; }));
    ViewIDBatchAllocator& allocator = client->GetViewIDAllocator();
    // The default minimum of 100 IDs was met with two batches of 50 during the handshake.
    ASSERT_EQ(allocator.GetOwnBatches().size(), 2u);
    // The request below bypasses the manager, so the outstanding request is entered by hand. The
    // arriving batch has to count it down to 0 again.
    allocator.SetOutstandingRequests(1);
    ASSERT_TRUE(CallRPC(client, "__RPCRequestViewIDBatch", RakNet::BitStream(), ServerAddress()));
    ASSERT_TRUE(Pump([&] { return allocator.GetOwnBatches().size() == 3u; }));
    EXPECT_EQ(allocator.GetOutstandingRequests(), 0);

    // A flood of requests stops at the cap; each refusal is one line.
    server->SetMaxViewIDBatchesPerPlayer(4);
    objects_test::LogCapture log;
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(CallRPC(client, "__RPCRequestViewIDBatch", RakNet::BitStream(), ServerAddress()));
    ASSERT_TRUE(Pump([&] { return log.Count("View ID batch request of player 1 ignored") == 2u; }));
    ASSERT_TRUE(Pump([&] { return allocator.GetOwnBatches().size() == 4u; }));
    // The server's own count for player 1 agrees with what the client received: a refused request
    // gives away no batch.
    EXPECT_EQ(server->GetViewIDAllocator().CountBatches(1), 4);
}

TEST_F(NetworkManagerTest, ABatchFromAnyoneButTheServerIsRejected)
{
    ConnectPair();
    ASSERT_TRUE(Pump([&] { return server->GetConnectionCount() == 1; }));
    RakNet::BitStream batch;
    // The index of a batch that the server would take for its own if it accepted the call.
    batch.Write(uint32_t(9));
    objects_test::LogCapture log;
    // The server is no client of the client: a batch it is sent goes nowhere.
    ASSERT_TRUE(CallRPC(client, "__RPCReceiveViewIDBatch", batch, ServerAddress()));
    // The refusal is logged by the server. Its batch list must stay empty.
    ASSERT_TRUE(Pump([&] { return log.Count("Failed receiving RPC batch index") == 1u; }));
    EXPECT_TRUE(server->GetViewIDAllocator().GetOwnBatches().empty());
}

TEST_F(NetworkManagerTest, ANetworkDestroyIsTakenOnlyFromTheViewsOwner)
{
    ConnectPair();
    ASSERT_TRUE(Pump([&] { return server->GetConnectionCount() == 1; }));
    static const char* const kComponents[] = {"Transform", "NetworkView", nullptr};
    // Returns a PPtr and not the raw pointer, so that the test can ask after the destroy whether
    // the object still exists without touching freed memory.
    auto makeView = [&](NetworkManager& manager, const NetworkViewID& viewID)
    {
        GameObject* go = CreateGameObject("Networked", kComponents);
        auto* view = static_cast<NetworkView*>(go->QueryComponentExactClass(NetworkView::kClassID));
        manager.RegisterView(*view);
        view->AddToManager();
        view->SetViewID(viewID);
        return PPtr<GameObject>(go);
    };
    const NetworkViewID serverOwned = NetworkViewID::Scene(1);
    // An ID from the client's first batch, so ownership follows from the batch on both sides.
    const NetworkViewID clientOwned =
        NetworkViewID::Allocated(client->GetViewIDAllocator().GetOwnBatches()[0] * 50 + 1);
    PPtr<GameObject> scene = makeView(*server, serverOwned);
    // The client's object exists on both peers under one ID, so the test can see on which side a
    // destroy took effect.
    PPtr<GameObject> mine = makeView(*server, clientOwned);
    PPtr<GameObject> mineOnClient = makeView(*client, clientOwned);

    objects_test::LogCapture log;
    // The client asks for the destruction of a view the server owns. The log line shows that the
    // request arrived, so the object's survival is not merely a delay.
    ASSERT_TRUE(CallRPC(client, "__RPCNetworkDestroy", PackedViewID(serverOwned), ServerAddress()));
    ASSERT_TRUE(Pump([&] { return log.Count("the sender does not own it") == 1u; }));
    EXPECT_NE(scene.Dereference(), nullptr);

    // The owner's destroy goes, and the server passes it on to the other players (none here but the client,
    // who sent it).
    ASSERT_TRUE(CallRPC(client, "__RPCNetworkDestroy", PackedViewID(clientOwned), ServerAddress()));
    ASSERT_TRUE(Pump([&] { return mine.Dereference() == nullptr; }));
    // The server does not send the call back to its sender, so the client's copy is still there.
    EXPECT_NE(mineOnClient.Dereference(), nullptr);
    EXPECT_NE(scene.Dereference(), nullptr);

    // A client takes the server's destroy.
    ASSERT_TRUE(CallRPC(server, "__RPCNetworkDestroy", PackedViewID(clientOwned),
                        server->GetPlayerList()[0].address));
    // The same ID, now ordered by the server. The client accepts this although the server does not
    // own the view.
    ASSERT_TRUE(Pump([&] { return mineOnClient.Dereference() == nullptr; }));
    // The refused object is still alive and is not held by the fixture, so the test removes it
    // itself.
    DestroyObject(scene.Dereference());
}

TEST_F(NetworkManagerTest, SceneViewIDsGoOnePastTheHighestAndRepeatsAreFixed)
{
    // With no view registered the numbering starts at 1; 0 is not handed out.
    EXPECT_EQ(server->AllocateSceneViewID(), NetworkViewID::Scene(1));
    static const char* const kComponents[] = {"Transform", "NetworkView", nullptr};
    std::vector<GameObject*> objects;
    std::vector<NetworkView*> views;
    for (uint32_t id : {3u, 7u})
    {
        objects.push_back(CreateGameObject("Scene", kComponents));
        views.push_back(static_cast<NetworkView*>(objects.back()->QueryComponentExactClass(NetworkView::kClassID)));
        server->RegisterView(*views.back());
        views.back()->AddToManager();
        views.back()->SetViewID(NetworkViewID::Scene(id));
    }
    // The next ID is one past the highest in use, 7 + 1 = 8. The gap between 3 and 7 is not
    // filled.
    EXPECT_EQ(server->AllocateSceneViewID(), NetworkViewID::Scene(8));
    EXPECT_EQ(server->ValidateSceneViewID(*views[0], NetworkViewID::Scene(3)), NetworkViewID::Scene(3));
    objects_test::LogCapture log;
    // 7 belongs to the other view, so the first one is given the next free number. Its own ID 3,
    // asked for just before, is no conflict.
    EXPECT_EQ(server->ValidateSceneViewID(*views[0], NetworkViewID::Scene(7)), NetworkViewID::Scene(8));
    // An allocated ID is not accepted as a scene ID, even though the number could be converted;
    // the view gets a new scene number instead.
    EXPECT_EQ(server->ValidateSceneViewID(*views[0], NetworkViewID::Allocated(7)), NetworkViewID::Scene(8));
    EXPECT_EQ(log.CountExact("Fixing invalid scene view ID SceneID: 7 Level Prefix: 0"), 1u);

    // Loading outside play: a view without an ID takes the next one, a repeated ID is replaced; in play
    // the IDs stay as loaded.
    SetManagerPtrInContext(kNetworkManager, server);
    SetWorldPlayingQuery([] { return false; });
    // Both views now have ID 3 and no view has 7 any more, so the replacement is 3 + 1 = 4.
    views[1]->SetViewID(NetworkViewID::Scene(3));
    views[1]->AfterLoad(0);
    EXPECT_EQ(views[1]->GetViewID(), NetworkViewID::Scene(4));
    // An unassigned view takes one past the highest ID left, 4 + 1 = 5.
    views[0]->SetViewID(NetworkViewID::GetUnassigned());
    views[0]->AfterLoad(0);
    EXPECT_EQ(views[0]->GetViewID(), NetworkViewID::Scene(5));
    // Without the query the world counts as playing. The repeated ID 4 set next must therefore be
    // kept.
    SetWorldPlayingQuery(nullptr);
    views[0]->SetViewID(NetworkViewID::Scene(4));
    views[0]->AfterLoad(0);
    EXPECT_EQ(views[0]->GetViewID(), NetworkViewID::Scene(4));
    for (GameObject* go : objects)
        DestroyObject(go);
}

namespace
{
using networktest::InstantiateCall;
} // namespace

TEST_F(NetworkManagerTest, NetworkInstantiateClonesARegisteredPrefabAndRefusesBadCalls)
{
    ConnectPair();
    ASSERT_TRUE(Pump([&] { return server->GetConnectionCount() == 1; }));
    SetManagerPtrInContext(kNetworkManager, server);
    static const char* const kComponents[] = {"Transform", "NetworkView", nullptr};
    GameObject* prefab = CreateGameObject("Prefab", kComponents);
    GameObject* child = CreateGameObject("Child", kComponents);
    // Prefab and child each carry a NetworkView, so a matching call has to bring two view IDs.
    child->GetTransform()->SetParent(prefab->GetTransform());
    const NetworkPrefabGUID guid{{1, 2, 3, 4}};
    server->m_AssetToPrefab[guid] = prefab;
    // The start of the client's first batch. The three IDs after it belong to the caller, so
    // ownership is not what decides the cases below.
    const uint32_t base = client->GetViewIDAllocator().GetOwnBatches()[0] * 50;
    const std::vector<NetworkViewID> three = {NetworkViewID::Allocated(base + 1), NetworkViewID::Allocated(base + 2),
                                              NetworkViewID::Allocated(base + 3)};

    struct Case
    {
        const char* name;
        RakNet::BitStream call;
        const char* line;
        bool cloned;
    };
    // The first four calls must be refused before anything is cloned. The last one has one ID too
    // many: it is reported, but the clone is still made.
    const Case cases[] = {
        {"an unknown prefab", InstantiateCall(0, NetworkPrefabGUID{{9, 9, 9, 9}}, 255, 2, three),
         "the asset couldn't be found", false},
        {"a component index equal to the component count", InstantiateCall(0, guid, 2, 2, three),
         "Network.Instantiate component index is out of bounds.", false},
        {"a view-ID count beyond the message", InstantiateCall(0, guid, 255, 1000, three), "does not fit", false},
        {"a negative view-ID count", InstantiateCall(0, guid, 255, -1, three), "does not fit", false},
        {"three IDs for two views", InstantiateCall(0, guid, 255, 3, three), "non-matching number of view id's",
         true},
    };
    for (const Case& c : cases)
    {
        objects_test::LogCapture log;
        ASSERT_TRUE(CallRPC(client, "__RPCNetworkInstantiate", c.call, ServerAddress())) << c.name;
        // Waits for the line and not for the clone, because most of the cases create none.
        ASSERT_TRUE(Pump([&] { return log.Count(c.line) == 1u; })) << c.name;
        NetworkView* first = server->ViewIDToNetworkView(three[0]);
        // A view found under the first ID means that a clone was made and numbered.
        EXPECT_EQ(first != nullptr, c.cloned) << c.name;
        if (first == nullptr)
            continue;
        EXPECT_EQ(first->GetGameObjectPtr()->GetTransform()->GetLocalPosition(), Vector3f(5, 0, 0));
        // The second ID must have reached the child's view, so the IDs are spread over the whole
        // clone.
        EXPECT_NE(server->ViewIDToNetworkView(three[1]), nullptr);
        // Only the accepted call is buffered; the four refused ones before it have added nothing.
        EXPECT_EQ(server->GetBufferedRPCCount(), 1) << "buffered for later joiners";
        // The clone is removed here while the prefab stays, because the last part of the test
        // still needs it.
        DestroyObject(first->GetGameObjectPtr());
    }
    // A group the server does not take from this client: neither done nor relayed.
    server->FindPlayer(server->GetPlayerList()[0].address)->receivingMask = 0;
    server->SetDebugLevel(1);
    objects_test::LogCapture log;
    ASSERT_TRUE(CallRPC(client, "__RPCNetworkInstantiate", InstantiateCall(0, guid, 255, 2, three), ServerAddress()));
    ASSERT_TRUE(Pump([&] { return log.Count("Network.Instantiate was ignored since the group") == 1u; }));
    // Still the one call from before: an ignored call is not kept for later joiners either.
    EXPECT_EQ(server->GetBufferedRPCCount(), 1);
    DestroyObject(prefab);
}

namespace
{
// Runs the manager and the tester server until the manager's tester status is no longer -1.
template <class Manager> bool RunTest(Manager* manager, netservers::ConnectionTesterServer& tester)
{
    // Gives up after 600 rounds of 5 ms, about three seconds. A status of -1 means that the test
    // is still running, so any other value ends the loop.
    for (int round = 0; round < 600; ++round)
    {
        manager->NetworkUpdate();
        tester.Update();
        if (manager->GetConnectionTesterStatus() != -1)
            return true;
        RakNet::RakSleep(5);
    }
    return false;
}
} // namespace

TEST_F(NetworkManagerTest, TheNatTypeTestGivesTheStatusOfTheAnsweredType)
{
    struct Case
    {
        uint8_t natType;
        int32_t status;
        size_t invalidLines;
    };
    // NAT types 0 to 4 each have a status of their own. Type 7 is not a known one and has to end
    // as the error -2 with one extra line.
    const Case cases[] = {{0, 2, 0}, {1, 7, 0}, {2, 8, 0}, {3, 5, 0}, {4, 6, 0}, {7, -2, 1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(static_cast<int>(c.natType));
        // A new tester for each case, on a port the system chooses; its address has to be passed
        // to the manager each time.
        netservers::ConnectionTesterServer tester;
        ASSERT_TRUE(tester.Start(0));
        tester.SetNatType(c.natType);
        server->SetConnectionTesterAddress(tester.Address());
        server->SetDebugLevel(1);
        objects_test::LogCapture log;
        // Starting reports -1, running. The result comes later, through the updates in RunTest.
        EXPECT_EQ(server->StartConnectionTest(ConnectionTester::kNatTypePhase), -1);
        ASSERT_TRUE(RunTest(server, tester));
        EXPECT_EQ(server->GetConnectionTesterStatus(), c.status);
        EXPECT_EQ(server->GetConnectionTester()->GetPhase(), ConnectionTester::kNoTest);
        EXPECT_EQ(log.Count("Starting NAT connection test."), 1u);
        EXPECT_EQ(log.Count("Connection Tester returned invalid NAT type."), c.invalidLines);
        // The test is over: the tester's peer is shut down and the status stays.
        server->NetworkUpdate();
        // The peer is shut down on the update after the result, which is why one more update runs
        // before this check.
        EXPECT_FALSE(server->GetConnectionTester()->GetPeer()->IsActive());
        EXPECT_EQ(server->GetConnectionTesterStatus(), c.status);
    }
}

TEST_F(NetworkManagerTest, TheReachabilityTestHearsTheTesterConnectBackOrFail)
{
    netservers::ConnectionTesterServer tester;
    ASSERT_TRUE(tester.Start(0));
    tester.SetConnectBackAttempts(2, 50);
    server->SetConnectionTesterAddress(tester.Address());
    server->SetDebugLevel(1);
    // The server has to listen, because the tester connects back to its game port. The log line
    // below names that port.
    Listen();
    objects_test::LogCapture log;
    server->StartConnectionTest(ConnectionTester::kReachabilityPhase);
    ASSERT_TRUE(RunTest(server, tester));
    // Status 2 is the success: the connection from the tester came in.
    EXPECT_EQ(server->GetConnectionTesterStatus(), 2);
    EXPECT_EQ(log.CountExact(Format("Connection Tester requesting test on external IP and port %d", server->GetPort())),
              1u);

    // A peer that takes no incoming connection cannot be reached: the tester answers 254.
    client->SetConnectionTesterAddress(tester.Address());
    ASSERT_TRUE(client->Connect("127.0.0.1", static_cast<uint16_t>(server->GetPort())));
    ASSERT_TRUE(Pump([&] { return client->IsClient(); }));
    // The client's manager can open connections but accepts none, so the tester's attempts fail
    // and the status is 3.
    client->StartConnectionTest(ConnectionTester::kReachabilityPhase);
    ASSERT_TRUE(RunTest(client, tester));
    EXPECT_EQ(client->GetConnectionTesterStatus(), 3);
}

TEST_F(NetworkManagerTest, AConnectionTestWithoutAnAnswerTimesOutIntoAnError)
{
    // A tester address where nothing answers: the connection attempt runs while the clock passes 60 seconds.
    netservers::ConnectionTesterServer tester;
    // Started and stopped at once to get an address that was valid and now has nobody behind it.
    ASSERT_TRUE(tester.Start(0));
    const RakNet::SystemAddress silent = tester.Address();
    tester.Stop();
    server->SetConnectionTesterAddress(silent);
    server->StartConnectionTest(ConnectionTester::kNatTypePhase);
    ConnectionTester* test = server->GetConnectionTester();
    ASSERT_NE(test, nullptr);
    // Taken from the system clock in whole seconds. Update receives its time as an argument, so
    // the test can move ahead without waiting.
    const int64_t start = std::chrono::duration_cast<std::chrono::seconds>(
                              std::chrono::system_clock::now().time_since_epoch())
                              .count();
    // Half the limit has passed, so the test must still be running.
    EXPECT_EQ(test->Update(start + 30), -1);
    objects_test::LogCapture log;
    // 62 and not 60, which leaves room for the clock having moved to another second between the
    // start and the reading above.
    EXPECT_EQ(test->Update(start + 62), -2);
    EXPECT_EQ(log.CountExact("Timeout during connection test"), 1u);
    EXPECT_EQ(test->GetPhase(), ConnectionTester::kNoTest);
    // Later frames keep the failure.
    EXPECT_EQ(test->Update(start + 63), -2);
}

// Each message of the tester's peer ends the test with its status and line, or keeps it running.
TEST_F(NetworkManagerTest, TheTestersMessagesEndTheTestWithTheirStatus)
{
    // The tester is stopped again before the cases run, so it sends nothing and the queued packet
    // is the one that decides each case.
    netservers::ConnectionTesterServer tester;
    ASSERT_TRUE(tester.Start(0));
    const RakNet::SystemAddress silent = tester.Address();
    tester.Stop();
    server->SetConnectionTesterAddress(silent);
    server->SetDebugLevel(1);
    // Messages about the connection end the test with the error -2, the tester's own failure
    // message with 3. The others leave it at -1, running.
    const struct
    {
        unsigned char id;
        int32_t status; // -1: still running
        const char* line;
    } cases[] = {
        {RakNet::ID_CONNECTION_ATTEMPT_FAILED, -2, "Failed to connect to connection tester at "},
        {RakNet::ID_ALREADY_CONNECTED, -1,
         "Already connected to connection tester, attempting to trigger new test."},
        {RakNet::ID_NO_FREE_INCOMING_CONNECTIONS, -2,
         "The connection tester is not accepting new connections, test finished."},
        {RakNet::ID_DISCONNECTION_NOTIFICATION, -2, "Disconnected from connection tester."},
        {RakNet::ID_CONNECTION_LOST, -2, "Lost connection to connection tester."},
        {RakNet::ID_CONNECTION_BANNED, -2, "The connection tester has banned this connection."},
        {ConnectionTester::kIDConnectionTestFailed, 3, nullptr},
        {RakNet::ID_NEW_INCOMING_CONNECTION, -1, "Received invalid message type 17 from connection tester at"},
        {RakNet::ID_RSA_PUBLIC_KEY_MISMATCH, -1, "Received invalid message type 21 from connection tester at"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(static_cast<int>(c.id));
        // Each case starts a new test, since most of the messages end it.
        server->StartConnectionTest(ConnectionTester::kNatTypePhase);
        ConnectionTester* test = server->GetConnectionTester();
        ASSERT_NE(test, nullptr);
        ASSERT_TRUE(test->GetPeer()->IsActive());
        const unsigned char packet[] = {c.id, 0};
        // The length passed is 1, so the message consists of its ID alone.
        test->GetPeer()->QueuePacket(silent, RakNet::UNASSIGNED_RAKNET_GUID, packet, 1);
        objects_test::LogCapture log;
        const int64_t now = std::chrono::duration_cast<std::chrono::seconds>(
                                std::chrono::system_clock::now().time_since_epoch())
                                .count();
        // The current time is used, so the timeout cannot be what ends the test.
        EXPECT_EQ(test->Update(now), c.status);
        if (c.line != nullptr)
        {
            EXPECT_EQ(log.Count(c.line), 1u) << c.line;
        }
        const bool ended = c.status != -1;
        // Status, phase and peer have to agree: an ended test has no phase and no active peer, a
        // running one still has both.
        EXPECT_EQ(test->GetPhase(), ended ? ConnectionTester::kNoTest : ConnectionTester::kNatTypePhase);
        EXPECT_EQ(test->GetPeer()->IsActive(), !ended) << "an ended test shuts its peer down";
        test->GetPeer()->Shutdown(0, 0, RakNet::LOW_PRIORITY); // the next case starts afresh
    }
}

TEST_F(NetworkManagerTest, ChangingTheFacilitatorConnectsOnlyWhenTheOldOneWasConnected)
{
    Listen();
    const RakNet::SystemAddress moved("127.0.0.1", 50123);
    // The server was not connected to the old facilitator, so just the address changes. The check
    // below also asks for attempts in progress and must find none.
    server->ChangeFacilitator(moved);
    EXPECT_EQ(server->GetFacilitatorAddress(), moved);
    EXPECT_FALSE(server->GetPeer()->IsConnected(moved, true, false));

    // Connected to a facilitator (here the client's manager stands in for one): the peer moves on with it.
    ASSERT_TRUE(client->StartServer(2, 0));
    const RakNet::SystemAddress standIn("127.0.0.1", static_cast<uint16_t>(client->GetPort()));
    server->ChangeFacilitator(standIn);
    ASSERT_TRUE(server->GetPeer()->Connect("127.0.0.1", standIn.port, nullptr, 0));
    ASSERT_TRUE(Pump([&] { return server->GetPeer()->IsConnected(standIn); }));
    const RakNet::SystemAddress next("127.0.0.1", 50124);
    server->ChangeFacilitator(next);
    EXPECT_EQ(server->GetFacilitatorAddress(), next);
    // Nothing needs to answer at the new address: an attempt in progress is counted, and it shows
    // that the manager began to connect.
    EXPECT_TRUE(server->GetPeer()->IsConnected(next, true, false));
}

TEST_F(NetworkManagerTest, ConnectingThroughASetProxyAddressDoesNotResolveTheDefaultHost)
{
    netservers::ProxyServer proxy;
    ASSERT_TRUE(proxy.Start(0));
    client->SetUseProxy(true);
    // With an address set there is nothing to look up, so the line about a proxy that cannot be
    // resolved must not appear.
    client->SetProxyAddress(proxy.Address());
    client->SetDebugLevel(1);
    objects_test::LogCapture log;
    ASSERT_TRUE(client->Connect("127.0.0.1", 40000));
    EXPECT_EQ(log.Count("Cannot resolve proxy address"), 0u);
    EXPECT_EQ(log.Count("Sent connect request to proxy at 127.0.0.1"), 1u);
    EXPECT_EQ(log.CountExact("Running as client. No player ID set yet."), 1u);
    // The server address is the real target of the connection, although the request goes to the
    // proxy.
    EXPECT_EQ(client->GetServerAddress(), RakNet::SystemAddress("127.0.0.1", 40000));
}

namespace
{
// The time the master server interfaces see. Tests move it by hand to pass their waits at once;
// the fixture sets it back to 1000 for each test.
double g_MasterClock = 1000.0;
double MasterClock()
{
    return g_MasterClock;
}

// A host-list row as the master server sends it: its four own columns, the eight host cells, the server text.
RakNet::DataTable HostTable(const std::vector<std::vector<RakNet::DataCell>>& hostRows)
{
    // The column order is what the receiver relies on: four columns of the server's own, then the
    // host cells, then the GUID.
    RakNet::DataTable table;
    for (const char* name : {"a", "b", "c", "d"})
        table.columns.push_back({name, RakNet::ColumnType::NUMERIC});
    const RakNet::DatabaseCellUpdate* cells = nullptr;
    // A temporary interface, made just to read the names and types of the host cells, so the table
    // follows the code's own definition.
    MasterServerInterface* names = CreateObjectOfClass<MasterServerInterface>();
    cells = names->GetHostCells();
    for (int i = 0; i < MasterServerInterface::kHostCellCount; ++i)
        table.columns.push_back({cells[i].columnName, cells[i].columnType});
    // The cells belong to this object, so they are copied into the table before it is deleted.
    names->CleanupBeforeDestroy();
    Object::DeleteInstance(names);
    table.columns.push_back({"GUID", RakNet::ColumnType::STRING});
    uint32_t id = 1;
    for (const std::vector<RakNet::DataCell>& host : hostRows)
    {
        RakNet::DataRow row;
        row.id = id++;
        // The four leading columns are filled with zeros, so each host's cells begin at the same
        // offset as the columns above.
        row.cells.assign(4, RakNet::DataCell::Number(0));
        row.cells.insert(row.cells.end(), host.begin(), host.end());
        table.rows.push_back(std::move(row));
    }
    return table;
}

// Eight host cells and the GUID, nine in all, in the order of the columns built by HostTable. The
// IP and the port are parameters because the tests damage those two.
std::vector<RakNet::DataCell> HostCells(const std::string& ip, double port)
{
    using RakNet::DataCell;
    return {DataCell::Number(0), DataCell::Text("Game"), DataCell::Number(1), DataCell::Number(4),
            DataCell::Number(0), DataCell::Text(ip),     DataCell::Number(port), DataCell::Text("note"),
            DataCell::Text("guid-1")};
}
} // namespace

// Adds a local master server and one interface for each manager: host works for the server and
// registers it, lister works for the client and asks for lists.
class MasterServerTest : public NetworkManagerTest
{
protected:
    void SetUp() override
    {
        NetworkManagerTest::SetUp();
        g_MasterClock = 1000.0;
        ASSERT_TRUE(master.Start(0));
        host = CreateObjectOfClass<MasterServerInterface>();
        lister = CreateObjectOfClass<MasterServerInterface>();
        for (auto [iface, manager] : {std::pair{host, server}, std::pair{lister, client}})
        {
            // Interface and manager each need to know the other, so the link is set in both
            // directions.
            iface->SetNetworkManager(manager);
            manager->SetMasterServerInterface(iface);
            iface->SetMasterServerAddress(master.Address());
            iface->SetClock(&MasterClock);
        }
    }
    void TearDown() override
    {
        // The managers let go of their interfaces before these are deleted, so no update can reach
        // a deleted one.
        for (NetworkManager* manager : {client, server})
            manager->SetMasterServerInterface(nullptr);
        for (MasterServerInterface* iface : {host, lister})
        {
            iface->CleanupBeforeDestroy();
            Object::DeleteInstance(iface);
        }
        NetworkManagerTest::TearDown();
    }
    // Drives both managers, both interfaces and the master server in one thread. The condition is
    // tested after each round, and the wait ends after about three seconds.
    template <class Condition> bool Run(Condition condition)
    {
        for (int round = 0; round < 600; ++round)
        {
            server->NetworkUpdate();
            client->NetworkUpdate();
            host->NetworkUpdate();
            lister->NetworkUpdate();
            master.Update();
            if (condition())
                return true;
            RakNet::RakSleep(5);
        }
        return false;
    }
    // Hands a message to the interface without the network. The packet points into a local copy,
    // so it is valid only during this call.
    void Deliver(MasterServerInterface* iface, const RakNet::BitStream& stream)
    {
        RakNet::Packet packet;
        packet.systemAddress = master.Address();
        std::vector<unsigned char> bytes(stream.GetData(), stream.GetData() + stream.GetNumberOfBytesUsed());
        packet.data = bytes.data();
        packet.length = static_cast<uint32_t>(bytes.size());
        iface->ProcessMasterServerMessage(packet);
    }

    netservers::MasterServer master;
    MasterServerInterface* host = nullptr;
    MasterServerInterface* lister = nullptr;
};

TEST_F(MasterServerTest, AHostRegistersAndAClientListsIt)
{
    ASSERT_TRUE(server->StartServer(4, 0));
    server->SetDebugLevel(1);
    objects_test::LogCapture log;
    // Registration needs the running server started above. The call only begins it; the pending
    // flag stands until the master server has answered.
    host->RegisterHost("torvo-test", "Game one", "a comment");
    EXPECT_TRUE(host->IsRegistrationPending());
    // The row identifier is -1 until the master server assigns one, and the later refresh and
    // removal of the row need it.
    ASSERT_TRUE(Run([&] { return host->GetRowIdentifier() != -1; }));
    EXPECT_TRUE(host->IsRegistered());
    EXPECT_EQ(g_Heard, (Heard{{"OnMasterServerEvent", 3}}));
    EXPECT_EQ(log.Count("Connected to master server at " + master.Address().ToString()), 1u);

    g_Heard.clear();
    lister->QueryHostList("torvo-test");
    EXPECT_TRUE(lister->IsQueryPending());
    ASSERT_TRUE(Run([&] { return !g_Heard.empty(); }));
    EXPECT_EQ(g_Heard, (Heard{{"OnMasterServerEvent", 4}}));
    ASSERT_EQ(lister->GetHostList().size(), 1u);
    const HostRecord& found = lister->GetHostList()[0];
    EXPECT_EQ(found.gameType, "torvo-test");
    EXPECT_EQ(found.gameName, "Game one");
    EXPECT_EQ(found.comment, "a comment");
    EXPECT_EQ(found.port, server->GetPort());
    // The server counts itself as a player: with nobody connected the list shows 1, and the limit
    // of 4 connections becomes 5.
    EXPECT_EQ(found.connectedPlayers, 1);
    EXPECT_EQ(found.playerLimit, 5);
    EXPECT_FALSE(found.ip.empty());
    EXPECT_FALSE(found.guid.empty());

    // The server disconnects: its row goes.
    server->Disconnect(100, true);
    EXPECT_EQ(host->GetRowIdentifier(), -1);
    EXPECT_FALSE(host->IsRegistered());
}

TEST_F(MasterServerTest, RefusedRegistrationsSayWhyAndASecondWithinTwoSecondsIsIgnored)
{
    struct Case
    {
        const char* type;
        const char* name;
        bool running;
        int32_t event;
        const char* line;
    };
    // Each refusal has an event number of its own, 0, 1 and 2. The checks for empty names use a
    // running server, so they are reached for the right reason.
    const Case cases[] = {
        {"", "name", true, 0, "Empty game type given during host registration, aborting"},
        {"type", "", true, 1, "Empty game name given during host registration, aborting"},
        {"type", "name", false, 2, "It's not possible to register a host until it is running."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.line);
        g_Heard.clear();
        // The client's manager is not running as a server, so its interface serves the third case.
        MasterServerInterface* iface = c.running ? host : lister;
        if (c.running && server->GetPort() == 0)
        {
            ASSERT_TRUE(server->StartServer(4, 0));
        }
        objects_test::LogCapture log;
        iface->RegisterHost(c.type, c.name, "");
        EXPECT_EQ(g_Heard, (Heard{{"OnMasterServerEvent", c.event}}));
        EXPECT_EQ(log.CountExact(c.line), 1u);
        // A refused registration leaves nothing pending, so the next attempt is not held up by it.
        EXPECT_FALSE(iface->IsRegistrationPending());
    }

    g_Heard.clear();
    host->RegisterHost("torvo-test", "Game", "");
    ASSERT_TRUE(Run([&] { return host->IsRegistered(); }));
    const int32_t sent = host->GetRowIdentifier();
    // One second is inside the two-second limit, so the second call is ignored without a line.
    g_MasterClock += 1.0;
    objects_test::LogCapture log;
    host->RegisterHost("torvo-test", "Other", "");
    EXPECT_TRUE(log.Entries().empty());
    // Cell 1 holds the game name. It must still be the first one: an ignored call may not change
    // the row.
    EXPECT_EQ(host->GetHostCells()[1].cell.bytes, "Game");
    (void)sent;
}

TEST_F(MasterServerTest, MasterServerMessagesAreReadWithinTheirLength)
{
    objects_test::LogCapture log;
    struct Case
    {
        const char* what;
        RakNet::BitStream stream;
        const char* line; // null: nothing is logged
    };
    // The streams are filled below the table, one write after another; the table itself gives the
    // names and the expected lines.
    Case cases[] = {
        {"a short row identifier", {}, "Received malformed row identifier from master server"},
        {"a message longer than the packet", {}, "Received malformed message from master server"},
        {"an empty message", {}, nullptr},
        {"a message", {}, "Message from master server: hello"},
        {"an unknown game type", {}, "Unkown game type"},
        {"an unknown message", {}, "Unknown message from master server ("},
        {"a short redirect", {}, "Received malformed redirect from master server"},
    };
    cases[0].stream.Write(static_cast<unsigned char>(200));
    // Two bytes where the row identifier needs more, so it must not be stored.
    cases[0].stream.Write(static_cast<uint16_t>(7));
    cases[1].stream.Write(static_cast<unsigned char>(202));
    // Announces 1000 characters with 3 behind it. The announced length has to be checked against
    // the packet before the text is taken.
    cases[1].stream.Write(uint32_t(1000));
    cases[1].stream.Write("abc", 3);
    cases[2].stream.Write(static_cast<unsigned char>(202));
    cases[2].stream.Write(uint32_t(0));
    cases[3].stream.Write(static_cast<unsigned char>(202));
    cases[3].stream.Write(uint32_t(5));
    cases[3].stream.Write("hello", 5);
    cases[4].stream.Write(static_cast<unsigned char>(RakNet::ID_DATABASE_UNKNOWN_TABLE));
    cases[5].stream.Write(static_cast<unsigned char>(99));
    cases[6].stream.Write(static_cast<unsigned char>(201));
    // Four bytes are fewer than a redirect's two addresses need, so neither address may be
    // changed.
    cases[6].stream.Write(uint32_t(1));
    for (Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A capture for each case, so that both the number of lines and the text belong to one
        // message.
        objects_test::LogCapture one;
        Deliver(lister, c.stream);
        if (c.line == nullptr)
            EXPECT_TRUE(one.Entries().empty());
        else
        {
            EXPECT_EQ(one.Entries().size(), 1u);
            EXPECT_EQ(one.Count(c.line), 1u);
        }
    }
    // The short identifier of the first case has not been taken over in part.
    EXPECT_EQ(lister->GetRowIdentifier(), -1);
}

TEST_F(MasterServerTest, AHostListKeepsWellFormedRowsAndAlwaysTellsScripts)
{
    lister->QueryHostList("torvo-test");
    // Each address has a field of 16 bytes, padded with zeros, so 32 bytes hold two.
    std::string twoAddresses(32, '\0');
    std::memcpy(twoAddresses.data(), "10.0.0.1", 8);
    std::memcpy(twoAddresses.data() + 16, "10.0.0.2", 8);
    // The three rows are a good one, one whose address cell has 20 bytes, which is no multiple of
    // 16, and one with port 0.
    const RakNet::DataTable table =
        HostTable({HostCells(twoAddresses, 25000), HostCells(std::string(20, 'x'), 25001), HostCells("1", 0)});
    RakNet::BitStream reply;
    reply.Write(static_cast<unsigned char>(RakNet::ID_DATABASE_QUERY_REPLY));
    table.Serialize(reply);
    objects_test::LogCapture log;
    g_Heard.clear();
    Deliver(lister, reply);
    EXPECT_EQ(g_Heard, (Heard{{"OnMasterServerEvent", 4}}));
    // The row with the bad address stays and the one with port 0 goes, so two of the three are
    // left.
    ASSERT_EQ(lister->GetHostList().size(), 2u);
    EXPECT_EQ(lister->GetHostList()[0].ip, (std::vector<std::string>{"10.0.0.1", "10.0.0.2"}));
    EXPECT_EQ(lister->GetHostList()[0].guid, "guid-1");
    // 20 bytes of addresses: kept without addresses, the size reported as a number with decimals.
    EXPECT_TRUE(lister->GetHostList()[1].ip.empty());
    EXPECT_EQ(log.CountExact("Malformed data inside IP information packet. Size was 20.000000"), 1u);
    // Port 0: skipped.
    EXPECT_EQ(log.CountExact("Received malformed data in the host list from the master server\n"), 1u);

    // A reply whose table does not decode: an empty list, and scripts still hear of it.
    RakNet::BitStream broken;
    broken.Write(static_cast<unsigned char>(RakNet::ID_DATABASE_QUERY_REPLY));
    // A size no packet could hold, with nothing behind it, so the table cannot be decoded.
    broken.Write(uint32_t(0xFFFFFFFFu));
    g_Heard.clear();
    Deliver(lister, broken);
    // The list from the first reply must not remain after a reply that failed.
    EXPECT_TRUE(lister->GetHostList().empty());
    EXPECT_EQ(g_Heard, (Heard{{"OnMasterServerEvent", 4}}));
}

TEST_F(MasterServerTest, TheQueryPeerShutsDownTwentySecondsAfterTheLastQuery)
{
    objects_test::LogCapture log;
    lister->QueryHostList("torvo-test");
    // Nothing is registered under the type: the master answers that it does not know it.
    ASSERT_TRUE(Run([&] { return log.CountExact("Unkown game type") == 1; }));
    ASSERT_TRUE(lister->GetQueryPeer()->IsActive());
    // 15 seconds after the query the peer stays; with the 6 more below it is 21, past the limit of
    // 20.
    g_MasterClock += 15;
    lister->NetworkUpdate();
    EXPECT_TRUE(lister->GetQueryPeer()->IsActive());
    g_MasterClock += 6;
    lister->NetworkUpdate();
    EXPECT_FALSE(lister->GetQueryPeer()->IsActive());
}

TEST_F(MasterServerTest, AOneCharacterGameNameIsNeverRefreshed)
{
    ASSERT_TRUE(server->StartServer(4, 0));
    server->SetDebugLevel(1);
    for (const char* name : {"G", "Go"})
    {
        SCOPED_TRACE(name);
        // Tells whether the client is still connected from the round before. The first round then
        // lets it join and the second lets it leave, so the row changes in both.
        const bool joined = server->GetConnectionCount() == 1;
        host->UnregisterHost();
        // Steps over the two seconds in which another registration would be ignored.
        g_MasterClock += 3;
        host->RegisterHost("torvo-test", name, "c");
        ASSERT_TRUE(Run([&] { return host->IsRegistered(); }));
        // The row changes (a player joins or leaves) and more than the update rate passes.
        if (joined)
        {
            client->Disconnect(200, true);
            ASSERT_TRUE(Run([&] { return server->GetConnectionCount() == 0; }));
        }
        else
        {
            ASSERT_TRUE(client->Connect("127.0.0.1", static_cast<uint16_t>(server->GetPort())));
            ASSERT_TRUE(Run([&] { return server->GetConnectionCount() == 1; }));
        }
        objects_test::LogCapture log;
        // Moves just past the update rate, so the time alone does not hold the refresh back.
        g_MasterClock += MasterServerInterface::kDefaultUpdateRate + 1;
        host->NetworkUpdate();
        // Both rounds meet the same conditions and differ in the length of the name: none for "G",
        // one for "Go".
        EXPECT_EQ(log.Count("host update to master server"), std::string(name).size() >= 2 ? 1u : 0u);
    }
}

TEST_F(MasterServerTest, ARedirectSendsTheQueryToTheNewMasterServer)
{
    netservers::MasterServer moved;
    ASSERT_TRUE(moved.Start(0));
    const RakNet::SystemAddress facilitator("127.0.0.1", 50200);
    // The first master server now answers with two addresses, a new master server and a new
    // facilitator.
    master.SetRedirect(moved.Address(), facilitator);
    client->SetDebugLevel(1);
    objects_test::LogCapture log;
    lister->QueryHostList("torvo-test");
    ASSERT_TRUE(Run(
        [&]
        {
            // The new server is not part of the fixture's loop, so the condition has to run it.
            moved.Update();
            return log.CountExact("Unkown game type") == 1;
        }));
    // The query was answered by the new server, and both addresses were taken over: one by the
    // interface, one by the client's manager.
    EXPECT_EQ(lister->GetMasterServerAddress(), moved.Address());
    EXPECT_EQ(client->GetFacilitatorAddress(), facilitator);
    EXPECT_EQ(log.CountExact("Redirecting master server host list queries to " + moved.Address().ToString()), 1u);
    EXPECT_EQ(log.CountExact("Changing facilitator location to " + facilitator.ToString()), 1u);
}

namespace
{
// Rigid-body states by body, as the physics module would keep them.
class FakePhysics : public IPhysics
{
public:
    std::map<const void*, RigidbodyState> states;
    void SetRigidbodyState(Rigidbody& body, const RigidbodyState& state) override { states[&body] = state; }
    // Asking for an unknown body enters a default state for it, so no read can miss.
    void GetRigidbodyState(Rigidbody& body, RigidbodyState& state) override { state = states[&body]; }
    Vector3f GetRigidbodyVelocity(Rigidbody& body) override { return states[&body].velocity; }
    Vector3f GetGravity() override { return Vector3f(0, -9.81f, 0); }
    // The remaining functions complete the interface and do nothing; the state of a body passes
    // through the functions above.
    void SetCapsuleHeight(CapsuleCollider&, float) override {}
    ScriptingObject* ConvertCollisionToScript(CollisionReport*) override { return nullptr; }
    int32_t GetColliderMaterialId(Collider&) override { return 0; }
    int32_t GetMeshColliderMeshId(MeshCollider&) override { return 0; }
    physx::PxBase* CreateCollisionMesh(Mesh*, bool, const Matrix4x4f*, uint32_t) override { return nullptr; }
    bool CookCollisionMesh(Mesh*, bool, const Matrix4x4f*, std::vector<uint8_t>&) override { return false; }
    void UpdateClothFromSkin(Cloth&, const ClothSkinVertices&, bool) override {}
    void ReleaseKitObject(physx::PxBase*) override {}
    physx::PxHeightField* CreateHeightField(const physx::PxHeightFieldDesc&) override { return nullptr; }
    void ReleaseTriangleMesh(physx::PxTriangleMesh*) override {}
    void ReleaseConvexMesh(physx::PxConvexMesh*) override {}
    physx::PxBase* CreateMeshFromCookedData(bool, const void*, uint32_t) override { return nullptr; }
    void FreeCookedData(void*) override {}
};

// Animation states by component, as the animation module would keep them.
class FakeAnimationStates : public IAnimationStateNetworkProvider
{
public:
    std::map<const void*, std::vector<AnimationStateRecord>> states;
    int32_t CountStates(Animation& component) override
    {
        return static_cast<int32_t>(states[&component].size());
    }
    void WriteStates(Animation& component, AnimationStateRecord* records, int32_t count) override
    {
        // Expects the component to have at least count records, which holds when count comes from
        // CountStates.
        for (int32_t i = 0; i < count; ++i)
            records[i] = states[&component][static_cast<size_t>(i)];
    }
    void ReadStates(Animation& component, const AnimationStateRecord* records, int32_t count) override
    {
        // Writes into existing records and adds none. The receiving component therefore has to
        // have as many entries as the sender before a state arrives.
        for (int32_t i = 0; i < count; ++i)
            states[&component][static_cast<size_t>(i)] = records[i];
    }
};

// Compares exactly, which works because the unreliable mode used in this test sends its floats
// whole and without a tolerance.
bool SameBody(const RigidbodyState& a, const RigidbodyState& b)
{
    return a.position == b.position && a.velocity == b.velocity && a.angularVelocity == b.angularVelocity &&
           a.rotation.x == b.rotation.x && a.rotation.w == b.rotation.w;
}
} // namespace

TEST_F(NetworkViewTest, RigidBodiesAndAnimationStatesTravelThroughTheirModules)
{
    FakePhysics physics;
    FakeAnimationStates animations;
    // The fakes are installed before any view runs, because the views reach bodies and animations
    // through these modules.
    SetPhysicsModule(&physics);
    SetAnimationStateNetworkProvider(&animations);
    ConnectWithViews(NetworkView::kUnreliable);
    Torvo::Component* ownedBody = AddComponent(*owned->object, 54);
    Torvo::Component* remoteBody = AddComponent(*remote->object, 54);
    ASSERT_NE(ownedBody, nullptr);
    ASSERT_NE(remoteBody, nullptr);
    // The views observed the transforms until now. Both ends must be switched to the same kind of
    // component, or the receiver would read the values as something else.
    owned->view->SetObserved(ownedBody);
    remote->view->SetObserved(remoteBody);
    RigidbodyState moving;
    moving.position = Vector3f(1, 2, 3);
    moving.rotation = Quaternionf(0, 0.6f, 0, 0.8f);
    moving.velocity = Vector3f(4, 0, 0);
    moving.angularVelocity = Vector3f(0, 0, 5);
    // Only the server's body is given a state; the client's entry is filled by the message alone.
    physics.states[ownedBody] = moving;
    clock.m_Now += 0.1;
    server->NetworkUpdate();
    EXPECT_TRUE(Pump([&] { return SameBody(physics.states[remoteBody], moving); }));

    // Two animation states in a delta stream: a weight change below 0.01 is not sent.
    static const char* const kComponents[] = {"Transform", "NetworkView", nullptr};
    GameObject* ownedAnimated = CreateGameObject("OwnedAnimated", kComponents);
    GameObject* remoteAnimated = CreateGameObject("RemoteAnimated", kComponents);
    Torvo::Component* ownedAnimation = AddComponent(*ownedAnimated, 111);
    Torvo::Component* remoteAnimation = AddComponent(*remoteAnimated, 111);
    NetworkView* ownedView = static_cast<NetworkView*>(ownedAnimated->QueryComponentExactClass(NetworkView::kClassID));
    NetworkView* remoteView =
        static_cast<NetworkView*>(remoteAnimated->QueryComponentExactClass(NetworkView::kClassID));
    // Sets up both ends in the same way, with the second pair under scene ID 2 beside the rigid
    // body's ID 1. These views use the delta mode, so the tolerance of the weights comes into
    // play.
    for (auto [view, manager, observed] :
         {std::tuple{ownedView, server, ownedAnimation}, std::tuple{remoteView, client, remoteAnimation}})
    {
        view->SetObserved(observed);
        manager->RegisterView(*view);
        view->SetStateSynchronization(NetworkView::kReliableDeltaCompressed);
        view->AddToManager();
        view->SetViewID(NetworkViewID::Scene(2));
    }
    animations.states[ownedAnimation] = {{true, 1.0f, 0.5f}, {false, 0.25f, 2.0f}};
    // The receiver starts with two empty records, because ReadStates writes into existing entries.
    animations.states[remoteAnimation] = {{false, 0, 0}, {false, 0, 0}};
    clock.m_Now += 0.1;
    server->NetworkUpdate();
    ASSERT_TRUE(Pump([&] { return animations.states[remoteAnimation][0].enabled; }));
    EXPECT_EQ(animations.states[remoteAnimation][1].weight, 0.25f);
    EXPECT_EQ(animations.states[remoteAnimation][1].time, 2.0f);
    // 0.255 is 0.005 away from the 0.25 that was sent, below the 0.01 a weight has to change. The
    // time is changed in the same tick to give the update something to carry.
    animations.states[ownedAnimation][1].weight = 0.255f;
    animations.states[ownedAnimation][0].time = 0.75f;
    clock.m_Now += 0.1;
    server->NetworkUpdate();
    // The new time is the sign that the update has arrived, so the old weight below is a value
    // left out and not one still under way.
    ASSERT_TRUE(Pump([&] { return animations.states[remoteAnimation][0].time == 0.75f; }));
    EXPECT_EQ(animations.states[remoteAnimation][1].weight, 0.25f);

    DestroyObject(ownedAnimated);
    DestroyObject(remoteAnimated);
    // The fakes are locals of this test, so the modules must forget them before they go out of
    // scope; the fixture's teardown runs after that.
    SetAnimationStateNetworkProvider(nullptr);
    SetPhysicsModule(nullptr);
}
