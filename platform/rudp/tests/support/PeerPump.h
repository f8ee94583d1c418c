#pragma once
// Test helpers for peers on 127.0.0.1: start one on a free port, and pump peers until a message arrives.
#include "platform/rudp/RakPeerInterface.h"

#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace rudptest
{
struct PeerDeleter
{
    void operator()(RakNet::RakPeerInterface* peer) const { RakNet::RakPeerInterface::DestroyInstance(peer); }
};
using PeerPtr = std::unique_ptr<RakNet::RakPeerInterface, PeerDeleter>;

// A started peer on 127.0.0.1 and a free port, taking up to `incoming` connections.
inline PeerPtr StartPeer(uint32_t maxConnections, uint16_t incoming, const char* password = "")
{
    PeerPtr peer(RakNet::RakPeerInterface::GetInstance());
    RakNet::SocketDescriptor socket(0, "127.0.0.1");
    if (!peer->Startup(maxConnections, 0, &socket, 1))
        return nullptr;
    peer->SetMaximumIncomingConnections(incoming);
    peer->SetIncomingPassword(password, static_cast<int>(std::string(password).size()));
    return peer;
}

inline uint16_t PortOf(const RakNet::RakPeerInterface& peer)
{
    return peer.GetInternalID().port;
}

inline RakNet::SystemAddress AddressOf(const RakNet::RakPeerInterface& peer)
{
    return RakNet::SystemAddress("127.0.0.1", PortOf(peer));
}

struct Received
{
    std::vector<unsigned char> data;
    RakNet::SystemAddress sender;
};

// Services every peer in turn (each through Receive) until `target` hands over a message whose first byte
// is `id`, or `limitMs` pass; messages of the other peers are kept in `others` when given.
inline bool PumpUntil(RakNet::RakPeerInterface* target, unsigned char id, std::initializer_list<RakNet::RakPeerInterface*> peers,
                      Received* out = nullptr, uint32_t limitMs = 8000, std::vector<Received>* seen = nullptr)
{
    const RakNet::Time end = RakNet::GetTime() + limitMs;
    while (RakNet::GetTime() < end)
    {
        for (RakNet::RakPeerInterface* peer : peers)
            while (RakNet::Packet* packet = peer->Receive())
            {
                Received item{{packet->data, packet->data + packet->length}, packet->systemAddress};
                peer->DeallocatePacket(packet);
                if (peer == target && seen)
                    seen->push_back(item);
                if (peer == target && !item.data.empty() && item.data[0] == id)
                {
                    if (out)
                        *out = item;
                    return true;
                }
            }
        RakNet::RakSleep(1);
    }
    return false;
}
} // namespace rudptest
