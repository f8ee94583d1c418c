// A server with 8 clients on 127.0.0.1 and 200 synchronised views observing their Transforms in delta mode.
// Each iteration moves every transform (untimed) and times one network tick: the manager's update, which packs
// each view's changed state once and sends it to every client; the reference packs the same states with the
// state packer against the last state sent, sends them through the server's peer in a plain loop and services
// the peer once. The clients' packets are drained (untimed) without being dispatched; both report how many
// arrived per tick (every view to every client: 1,600).
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "bench/BenchMainWithSetup.h"
#include "bench/ObjectModelBench.h"
#include "engine/network/NetworkClasses.h"
#include "engine/network/NetworkManager.h"
#include "engine/network/StatePacker.h"
#include "engine/objects/AddComponent.h"
#include "engine/objects/GameManager.h"
#include "engine/objects/transform/Transform.h"
#include "engine/interfaces/TimeManager.h"
#include "platform/rudp/MessageIdentifiers.h"

namespace
{
// Both benchmarks build a Session, which connects the managers in this one process and then
// creates the observed views on the server's side. An iteration moves the transforms, runs one
// tick and drains the clients, so a tick starts with changed state and with the last tick's
// packets taken. The two differ in the tick alone: one calls NetworkUpdate, the other packs and
// sends by hand while keeping its own record of the last state per view. All managers are pumped
// from this thread, so connecting works only because the constructor updates server and clients in
// turn.
constexpr int kClients = 8;
constexpr int kViews = 200;

// A clock that moves only when told to, so game time does not depend on how fast the benchmark
// runs. The time manager holds a pointer to it, so it must outlive that manager.
class Clock : public RealTimeClock
{
public:
    double GetTimeSinceStartup() override { return now; }
    double now = 10.0;
};

void RegisterClasses()
{
    RegisterGameManagerClassCallbacks();
    RegisterTimeManagerClassCallbacks();
    RegisterTransformClassCallbacks();
    RegisterBehaviourClassCallbacks();
    RegisterNetworkClassCallbacks();
}

// The class registration has to have happened before a Session is built, as that creates objects
// by class.
struct Setup
{
    Setup() { StartBenchObjectModel(&RegisterClasses); }
};

struct Session
{
    Clock clock;
    TimeManager* time = nullptr;
    NetworkManager* server = nullptr;
    std::vector<NetworkManager*> clients;
    std::vector<Transform*> transforms;
    std::vector<NetworkView*> views;
    // True only once the server counts all its clients and each client reports itself connected in
    // the same round. The benchmarks must check it before using the session.
    bool ready = false;

    // The time manager is installed before any network manager exists. An early return still
    // leaves a constructed object, so the destructor runs and cleans up whatever was made.
    Session()
    {
        time = CreateObjectOfClass<TimeManager>();
        time->SetClock(&clock);
        time->ResetTime(true);
        SetManagerPtrInContext(kTimeManager, time);
        server = CreateObjectOfClass<NetworkManager>();
        if (!server->StartServer(kClients, 0))
            return;
        for (int i = 0; i < kClients; ++i)
        {
            // Stored before Connect is tried, so a client that fails to connect is still deleted
            // by the destructor.
            clients.push_back(CreateObjectOfClass<NetworkManager>());
            // The port is read back from the server rather than fixed here.
            if (!clients.back()->Connect("127.0.0.1", static_cast<uint16_t>(server->GetPort())))
                return;
        }
        // Gives up after 2,000 rounds; with a 2 ms sleep in each that is at least 4 seconds of
        // waiting. The result is worked out afresh per round, so one client lagging behind keeps
        // the loop going.
        for (int round = 0; round < 2000 && !ready; ++round)
        {
            server->NetworkUpdate();
            ready = server->GetConnectionCount() == kClients;
            for (NetworkManager* client : clients)
            {
                client->NetworkUpdate();
                ready = ready && client->IsClient();
            }
            RakNet::RakSleep(2);
        }
        static const char* const kComponents[] = {"Transform", "NetworkView", nullptr};
        for (int i = 0; i < kViews; ++i)
        {
            GameObject* object = CreateGameObject("View", kComponents);
            NetworkView* view = static_cast<NetworkView*>(object->QueryComponentExactClass(NetworkView::kClassID));
            view->SetObserved(object->GetTransform());
            // Only the server is given the views. The clients need none, since their packets are
            // taken straight from the peer.
            server->RegisterView(*view);
            view->SetStateSynchronization(NetworkView::kReliableDeltaCompressed);
            view->AddToManager();
            // Ids run from 1 to 200, one per view.
            view->SetViewID(NetworkViewID::Scene(static_cast<uint32_t>(i + 1)));
            transforms.push_back(object->GetTransform());
            views.push_back(view);
        }
    }
    // Clients go before the server, and the time manager goes last, after its context pointer is
    // cleared so that nothing can look up a deleted object.
    ~Session()
    {
        for (NetworkManager* client : clients)
        {
            client->CleanupBeforeDestroy();
            Object::DeleteInstance(client);
        }
        server->CleanupBeforeDestroy();
        Object::DeleteInstance(server);
        SetManagerPtrInContext(kTimeManager, nullptr);
        Object::DeleteInstance(time);
    }
    void MoveEverything()
    {
        // A step of 0.5 is far above the 0.00001 threshold used when packing by hand, so no view
        // is skipped as unchanged.
        for (Transform* transform : transforms)
            transform->SetLocalPosition(transform->GetLocalPosition() + Vector3f(0.5f, 0, 0));
        clock.now += 0.1;
    }
    // Runs until every client received the tick's messages (or a bound passes); how many arrived.
    int64_t Drain(int64_t expected)
    {
        int64_t received = 0;
        // The bound turns lost packets into a low count instead of a hang. The inner loop empties
        // a client's queue completely, so the count may pass the expected number, and it includes
        // packets of any message type.
        for (int round = 0; round < 1000 && received < expected; ++round)
        {
            for (NetworkManager* client : clients)
                while (RakNet::Packet* packet = client->GetPeer()->Receive())
                {
                    ++received;
                    // A packet received from the peer belongs to the caller until it is handed
                    // back.
                    client->GetPeer()->DeallocatePacket(packet);
                }
            if (received < expected)
                RakNet::RakSleep(1);
        }
        return received;
    }
};

void BM_NetworkTickOfTheManager(benchmark::State& state)
{
    Session session;
    if (!session.ready)
    {
        state.SkipWithError("the clients did not all connect");
        return;
    }
    int64_t received = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        session.MoveEverything();
        state.ResumeTiming();
        session.server->NetworkUpdate();
        state.PauseTiming();
        // Expects 200 * 8 = 1,600 packets; waiting for them here keeps one tick's traffic out of
        // the next tick's timing.
        received += session.Drain(kViews * kClients);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kViews * kClients);
    // An average over the run: a value under 1,600 means some drains ended at their bound, and the
    // timings then cover less delivered work.
    state.counters["received per tick"] = static_cast<double>(received) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_NetworkTickOfTheManager)->Unit(benchmark::kMicrosecond);

void BM_NetworkTickByHand(benchmark::State& state)
{
    Session session;
    if (!session.ready)
    {
        state.SkipWithError("the clients did not all connect");
        return;
    }
    // The addresses are copied once outside the loop, so the timed part does not walk the server's
    // player list.
    std::vector<RakNet::SystemAddress> players;
    for (const NetworkPlayerRecord& player : session.server->GetPlayerList())
        players.push_back(player.address);
    // The last state sent, one buffer per view. They start empty, so the first tick has no earlier
    // state to compare with.
    std::vector<std::vector<unsigned char>> last(kViews);
    RakNet::RakPeerInterface& peer = *session.server->GetPeer();
    int64_t received = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        session.MoveEverything();
        state.ResumeTiming();
        // Taken once per tick, so all views of a tick carry the same time.
        const RakNet::Time now = RakNet::GetTime();
        for (int i = 0; i < kViews; ++i)
        {
            RakNet::BitStream stream;
            // The timestamp id and the time come ahead of the real message id, the order RakNet
            // expects for a message whose time it converts for the receiver.
            stream.Write(static_cast<unsigned char>(RakNet::ID_TIMESTAMP));
            stream.Write(now);
            stream.Write(static_cast<unsigned char>(kIDStateUpdate));
            session.views[i]->GetViewID().Pack(stream);
            std::vector<unsigned char> output;
            // Writes into the stream, compares with the view's last state and collects the new
            // state in output.
            StatePacker packer(stream, &output, last[i].data(), static_cast<int32_t>(last[i].size()), false);
            Vector3f position = session.transforms[i]->GetLocalPosition();
            Quaternionf rotation = session.transforms[i]->GetLocalRotation();
            Vector3f scale = session.transforms[i]->GetLocalScale();
            // Position, rotation and scale must keep this order from tick to tick, because the
            // earlier state is a plain run of bytes in the order it was packed.
            packer.SerializeVector3(position, 0.00001f);
            packer.SerializeQuaternion(rotation, 0.0001f);
            packer.SerializeVector3(scale, 0.00001f);
            // An unchanged view sends nothing and keeps its old record, which is still the last
            // state sent.
            if (!packer.HasChanged())
                continue;
            // The stream is packed once and sent to the 8 players, so packing costs 200 passes a
            // tick and sending 1,600.
            for (const RakNet::SystemAddress& player : players)
                peer.Send(&stream, RakNet::HIGH_PRIORITY, RakNet::RELIABLE_ORDERED, 0, player, false);
            // Swapping makes the new state the next tick's baseline without copying it; the old
            // bytes are freed with output.
            last[i].swap(output);
        }
        // The peer is serviced once a tick, as the manager's update does when it takes the incoming packets.
        while (RakNet::Packet* packet = peer.Receive())
            peer.DeallocatePacket(packet);
        state.PauseTiming();
        received += session.Drain(kViews * kClients);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kViews * kClients);
    state.counters["received per tick"] = static_cast<double>(received) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_NetworkTickByHand)->Unit(benchmark::kMicrosecond);
} // namespace

TORVO_BENCHMARK_MAIN_WITH_SETUP(Setup)
