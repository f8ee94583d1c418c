// Feeds one packet to a network manager. Byte 0 picks the receiver (bit 0: the client, else the server) and
// the sender (bits 1-2: the receiver's server, a connected client, the proxy, a stranger); the rest is the
// packet, queued on the receiver's peer and dispatched by its update. The manager may log, drop or act on it;
// nothing else may happen, and its state stays bounded: a client that accepted an init loses its server
// again, and a server with many players starts over.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "engine/network/NetworkManager.h"
#include "engine/objects/GameManager.h"
#include "fuzz/EngineObjects.h"
#include "platform/rudp/Log.h"

namespace
{
void DropLine(const std::string&) {}

const RakNet::SystemAddress kClientAddress("127.0.0.2", 7000);
const RakNet::SystemAddress kProxyAddress("127.0.0.5", 10746);
const RakNet::SystemAddress kStranger("10.9.8.7", 1234);

struct Fixture
{
    NetworkManager* server = nullptr;
    NetworkManager* client = nullptr;

    Fixture()
    {
        fuzz::StartEngineObjects({&RegisterGameManagerClassCallbacks, &RegisterNetworkManagerClassCallbacks});
        RakNet::SetLogSink(DropLine);
        server = CreateObjectOfClass<NetworkManager>();
        client = CreateObjectOfClass<NetworkManager>();
        StartServer();
        // Nothing listens on the discard port: the client stays connecting, its server address set.
        if (!client->Connect("127.0.0.1", 9))
            std::abort();
    }
    void StartServer()
    {
        server->SetUseProxy(true);
        server->SetProxyAddress(kProxyAddress);
        if (!server->StartServer(8, 0))
            std::abort();
    }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2 || size > 64 * 1024)
        return 0;
    static Fixture fixture;
    const bool toClient = data[0] & 1;
    NetworkManager* receiver = toClient ? fixture.client : fixture.server;
    RakNet::SystemAddress from;
    switch ((data[0] >> 1) & 3)
    {
    case 0:
        from = toClient ? fixture.client->GetServerAddress() : kClientAddress;
        break;
    case 1:
        from = kClientAddress;
        break;
    case 2:
        from = kProxyAddress;
        break;
    default:
        from = kStranger;
        break;
    }
    receiver->GetPeer()->QueuePacket(from, RakNet::RakNetGUID(42), data + 1, static_cast<uint32_t>(size - 1));
    receiver->NetworkUpdate();

    if (fixture.client->IsClient())
        fixture.client->ClientConnectionLost(20);
    if (fixture.server->GetConnectionCount() > 32)
        fixture.StartServer();
    return 0;
}
