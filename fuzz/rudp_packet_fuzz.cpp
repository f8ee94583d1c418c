// Feeds a peer one datagram: byte 0 picks the sender (even: a system that completed its handshake, odd: a
// system that has not), the rest is the datagram, connected or (with the magic prefix) unconnected. The peer
// may drop it, refuse the sender or hand the user a message; nothing else may happen.
#include "platform/rudp/Log.h"
#include "platform/rudp/NatPunchthroughClient.h"
#include "platform/rudp/NatTypeDetectionClient.h"
#include "platform/rudp/RakPeerInterface.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace
{
void DropLine(const std::string&) {}

void Sink(RakNet::RPCParameters* call)
{
    // Touch every byte the call claims: a lying length must have been refused before this.
    volatile unsigned sum = 0;
    for (uint32_t i = 0; i < (call->numberOfBitsOfData + 7) / 8; ++i)
        sum = sum + call->input[i];
}

struct Fixture
{
    RakNet::NatPunchthroughClient nat;
    RakNet::NatTypeDetectionClient natType;
    RakNet::RakPeerInterface* peer = RakNet::RakPeerInterface::GetInstance();
    RakNet::SystemAddress connected{"127.0.0.2", 7000};

    Fixture()
    {
        RakNet::SetLogSink(DropLine);
        RakNet::SocketDescriptor socket(0, "127.0.0.1");
        if (!peer->Startup(8, 0, &socket, 1))
            std::abort();
        peer->SetMaximumIncomingConnections(8);
        peer->RegisterAsRemoteProcedureCall("Sink", Sink);
        peer->AttachPlugin(&nat);
        peer->AttachPlugin(&natType);
        const unsigned char hello[] = {RakNet::ID_CONNECTION_REQUEST, 0, 0, 0, 0, 0, 0, 0, 9, 0, 0};
        peer->InjectDatagram(connected, hello, sizeof(hello));
        if (!peer->IsConnected(connected))
            std::abort();
    }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 64 * 1024)
        return 0;
    static Fixture fixture;
    RakNet::SystemAddress from = fixture.connected;
    if (data[0] & 1)
        from = RakNet::SystemAddress("127.0.0.3", static_cast<uint16_t>(8000 + (data[0] >> 1)));
    fixture.peer->InjectDatagram(from, data + 1, static_cast<uint32_t>(size - 1));
    while (RakNet::Packet* packet = fixture.peer->Receive())
    {
        if (packet->length == 0)
            std::abort();
        fixture.peer->DeallocatePacket(packet);
    }
    // A refused or dropped handshake leaves the good connection alone; a new one from another port goes again.
    if (!fixture.peer->IsConnected(fixture.connected) && !(data[0] & 1))
        std::abort();
    if (from != fixture.connected)
        fixture.peer->CloseConnection(from, false);
    return 0;
}
