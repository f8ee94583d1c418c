// Round trips: a client sends a reliable 64-byte message, the server echoes it, the client waits for the
// echo; 10,000 of them per iteration, between two peers of the library and between two raw ENet hosts (the
// reference), both on 127.0.0.1 and serviced in the same busy loop. Records: 30 fields (10 int32, 10 float,
// 5 uint16, 5 uint8) written and read back through BitStream's typed calls, against the same fields packed by
// hand in network byte order.
#include "bench/BenchSmoke.h"
#include "platform/rudp/RakPeerInterface.h"

#include <benchmark/benchmark.h>
#include <enet/enet.h>

#include <arpa/inet.h>

#include <cstring>
#include <vector>

namespace
{
// Measures two things: message round trips over loopback, through the peer library and through
// ENet, and writing and reading a 30-field record in several ways. A round-trip benchmark connects
// its two ends first and then keeps one message in flight, sending the next when the echo is back,
// so it measures latency rather than throughput. One thread services both ends by turns. The
// record benchmarks share MakeRecord's values and differ in how they store them, from typed stream
// calls down to plain memcpy.
constexpr int kRoundTrips = 10000;
constexpr uint32_t kMessageBytes = 64;
// The first message id the library leaves to applications, so an echo cannot be mistaken for one
// of its own notices.
constexpr unsigned char kEcho = RakNet::ID_USER_PACKET_ENUM;

// Owns both peers and connects them in the constructor. ready tells whether that worked, and the
// destructor gives both instances back either way.
struct PeerPair
{
    RakNet::RakPeerInterface* server = RakNet::RakPeerInterface::GetInstance();
    RakNet::RakPeerInterface* client = RakNet::RakPeerInterface::GetInstance();
    RakNet::SystemAddress serverAddress;
    bool ready = false;

    PeerPair()
    {
        // Port 0 lets the system pick a free port for each peer, so the server's real port has to
        // be read back after Startup.
        RakNet::SocketDescriptor socket(0, "127.0.0.1");
        if (!server->Startup(2, 0, &socket, 1) || !client->Startup(2, 0, &socket, 1))
            return;
        server->SetMaximumIncomingConnections(2);
        serverAddress = RakNet::SystemAddress("127.0.0.1", server->GetInternalID().port);
        client->Connect("127.0.0.1", serverAddress.port, nullptr, 0);
        // Waits at most 5000 on GetTime's clock; after that ready stays false and the benchmark
        // reports an error.
        const RakNet::Time end = RakNet::GetTime() + 5000;
        while (!ready && RakNet::GetTime() < end)
        {
            while (RakNet::Packet* packet = server->Receive())
                server->DeallocatePacket(packet);
            while (RakNet::Packet* packet = client->Receive())
            {
                // Once set, ready survives the packets that follow in the same drain. Each packet
                // goes back to the peer that returned it.
                ready = ready || packet->data[0] == RakNet::ID_CONNECTION_REQUEST_ACCEPTED;
                client->DeallocatePacket(packet);
            }
        }
    }
    ~PeerPair()
    {
        RakNet::RakPeerInterface::DestroyInstance(client);
        RakNet::RakPeerInterface::DestroyInstance(server);
    }
};

void BM_RudpRoundTrips(benchmark::State& state)
{
    PeerPair pair;
    if (!pair.ready)
    {
        state.SkipWithError("the peers did not connect");
        return;
    }
    // The first byte is the id and the other 63 are zero.
    unsigned char message[kMessageBytes] = {kEcho};
    for (auto _ : state)
    {
        for (int i = 0; i < kRoundTrips; ++i)
        {
            pair.client->Send(reinterpret_cast<const char*>(message), kMessageBytes, RakNet::HIGH_PRIORITY,
                              RakNet::RELIABLE_ORDERED, 0, pair.serverAddress, false);
            bool echoed = false;
            while (!echoed)
            {
                while (RakNet::Packet* packet = pair.server->Receive())
                {
                    // Connection notices can still arrive here, and the id check drops them
                    // instead of echoing them.
                    if (packet->data[0] == kEcho)
                        pair.server->Send(reinterpret_cast<const char*>(packet->data), static_cast<int>(packet->length),
                                          RakNet::HIGH_PRIORITY, RakNet::RELIABLE_ORDERED, 0, packet->systemAddress, false);
                    // Freed after the send, which reads the packet's own bytes.
                    pair.server->DeallocatePacket(packet);
                }
                while (RakNet::Packet* packet = pair.client->Receive())
                {
                    echoed = echoed || packet->data[0] == kEcho;
                    pair.client->DeallocatePacket(packet);
                }
            }
        }
    }
    state.SetItemsProcessed(state.iterations() * kRoundTrips);
}
// The iteration count is given here instead of being found by the library, as one iteration is
// already 10,000 round trips.
BENCHMARK(BM_RudpRoundTrips)->Unit(benchmark::kMillisecond)->Iterations(benchsmoke::Iterations(3));

void BM_EnetRoundTrips(benchmark::State& state)
{
    enet_initialize();
    ENetAddress address{};
    enet_address_set_host_ip(&address, "127.0.0.1");
    // Port 0 asks for any free port; the one chosen is read from the socket below for the client
    // to connect to.
    address.port = 0;
    ENetHost* server = enet_host_create(&address, 2, 1, 0, 0);
    // Without an address of its own this host cannot accept connections, it can only open them.
    ENetHost* client = enet_host_create(nullptr, 1, 1, 0, 0);
    ENetAddress bound{};
    enet_socket_get_address(server->socket, &bound);
    enet_address_set_host_ip(&bound, "127.0.0.1");
    ENetPeer* toServer = enet_host_connect(client, &bound, 1, 0);
    ENetEvent event;
    bool connected = false;
    // The handshake needs answers from both sides, so the hosts are serviced in turn. A timeout of
    // 0 makes each call return at once, so neither blocks the other on this one thread.
    while (!connected)
    {
        while (enet_host_service(server, &event, 0) > 0)
            ;
        while (enet_host_service(client, &event, 0) > 0)
            connected = connected || event.type == ENET_EVENT_TYPE_CONNECT;
    }
    unsigned char message[kMessageBytes] = {kEcho};
    for (auto _ : state)
    {
        for (int i = 0; i < kRoundTrips; ++i)
        {
            // The packet copies message, so the buffer can be used again, and ENet owns the packet
            // once it is queued.
            enet_peer_send(toServer, 0, enet_packet_create(message, kMessageBytes, ENET_PACKET_FLAG_RELIABLE));
            // Sends the queued packet now instead of at the next service call.
            enet_host_flush(client);
            bool echoed = false;
            while (!echoed)
            {
                // The server's own connect event may turn up in this loop, so events other than
                // received messages are passed over.
                while (enet_host_service(server, &event, 0) > 0)
                    if (event.type == ENET_EVENT_TYPE_RECEIVE)
                    {
                        // The echo is a new packet with its own copy of the data, so the received
                        // one can be destroyed right after.
                        enet_peer_send(event.peer, 0,
                                       enet_packet_create(event.packet->data, event.packet->dataLength, ENET_PACKET_FLAG_RELIABLE));
                        enet_packet_destroy(event.packet);
                        enet_host_flush(server);
                    }
                while (enet_host_service(client, &event, 0) > 0)
                    if (event.type == ENET_EVENT_TYPE_RECEIVE)
                    {
                        echoed = true;
                        enet_packet_destroy(event.packet);
                    }
            }
        }
    }
    state.SetItemsProcessed(state.iterations() * kRoundTrips);
    enet_host_destroy(client);
    enet_host_destroy(server);
}
BENCHMARK(BM_EnetRoundTrips)->Unit(benchmark::kMillisecond)->Iterations(benchsmoke::Iterations(3));

// The fields take 40 + 40 + 10 + 5 = 95 bytes, and alignment to 4 rounds the struct up to 96.
struct StateRecord
{
    int32_t ints[10];
    float floats[10];
    uint16_t shorts[5];
    uint8_t bytes[5];
};

// Values with different byte patterns: the ints run from -3 to 8997, so one is negative, and the
// last short, 308, needs both of its bytes.
StateRecord MakeRecord()
{
    StateRecord record{};
    for (int i = 0; i < 10; ++i)
    {
        record.ints[i] = i * 1000 - 3;
        record.floats[i] = static_cast<float>(i) * 0.25f;
    }
    for (int i = 0; i < 5; ++i)
    {
        record.shorts[i] = static_cast<uint16_t>(i * 77);
        record.bytes[i] = static_cast<uint8_t>(i * 3);
    }
    return record;
}

void BM_BitStreamRecord(benchmark::State& state)
{
    StateRecord record = MakeRecord();
    RakNet::BitStream stream;
    StateRecord back{};
    for (auto _ : state)
    {
        // Lets the record's address escape, so the clobber at the loop's end makes the compiler
        // load the fields again rather than reuse known values.
        benchmark::DoNotOptimize(&record);
        // Rewinds writing, so each iteration fills the stream from its start instead of appending.
        stream.ResetWritePointer();
        for (int32_t v : record.ints)
            stream.Write(v);
        for (float v : record.floats)
            stream.Write(v);
        for (uint16_t v : record.shorts)
            stream.Write(v);
        for (uint8_t v : record.bytes)
            stream.Write(v);
        // Reads repeat the order and types of the writes; a change in one list has to be made in
        // the other.
        for (int32_t& v : back.ints)
            stream.Read(v);
        for (float& v : back.floats)
            stream.Read(v);
        for (uint16_t& v : back.shorts)
            stream.Read(v);
        for (uint8_t& v : back.bytes)
            stream.Read(v);
        benchmark::DoNotOptimize(&back);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_BitStreamRecord);

// The same 30 typed calls one by one through the stream's cursors: the position and the room stay in
// registers between the calls and go back to the stream once, the same bytes on the wire.
void BM_BitStreamRecordCursor(benchmark::State& state)
{
    StateRecord record = MakeRecord();
    RakNet::BitStream stream;
    StateRecord back{};
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(&record);
        stream.ResetWritePointer();
        {
            // The scope ends the write cursor before the stream is read. The position goes back to
            // the stream when the cursor is done, and the read cursor needs it there.
            RakNet::BitStream::WriteCursor out(stream);
            for (int32_t v : record.ints)
                out.Write(v);
            for (float v : record.floats)
                out.Write(v);
            for (uint16_t v : record.shorts)
                out.Write(v);
            for (uint8_t v : record.bytes)
                out.Write(v);
        }
        // Forces the bytes out to memory, so that reading really loads them.
        benchmark::DoNotOptimize(stream.GetData());
        benchmark::ClobberMemory();
        {
            RakNet::BitStream::ReadCursor in(stream);
            for (int32_t& v : back.ints)
                in.Read(v);
            for (float& v : back.floats)
                in.Read(v);
            for (uint16_t& v : back.shorts)
                in.Read(v);
            for (uint8_t& v : back.bytes)
                in.Read(v);
        }
        benchmark::DoNotOptimize(&back);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_BitStreamRecordCursor);

// The same record as one row of the stream: one capacity check and one length check for the 30 fields,
// the same bytes on the wire.
void BM_BitStreamRecordRow(benchmark::State& state)
{
    StateRecord record = MakeRecord();
    RakNet::BitStream stream;
    StateRecord back{};
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(&record);
        stream.ResetWritePointer();
        // ReadRow below must be given the arrays in this same order.
        stream.WriteRow(record.ints, record.floats, record.shorts, record.bytes);
        benchmark::DoNotOptimize(stream.GetData());
        benchmark::ClobberMemory();
        if (!stream.ReadRow(back.ints, back.floats, back.shorts, back.bytes))
            state.SkipWithError("the row did not read back");
        benchmark::DoNotOptimize(&back);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_BitStreamRecordRow);

// The reference: the same fields packed by hand in network byte order into a fixed buffer.
void BM_HandPackedRecord(benchmark::State& state)
{
    StateRecord record = MakeRecord();
    // One byte larger than the 95 that get packed: ints at 0, floats at 40, shorts at 80 and bytes
    // at 90.
    unsigned char buffer[sizeof(StateRecord)];
    StateRecord back{};
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(&record);
        unsigned char* out = buffer;
        for (int32_t v : record.ints)
        {
            // The most significant byte comes first: 997 is stored as 00 00 03 E5 and -3 as FF FF
            // FF FD. memcpy is used because a char buffer need not be aligned for wider types.
            const uint32_t n = htonl(static_cast<uint32_t>(v));
            std::memcpy(out, &n, 4);
            out += 4;
        }
        for (float v : record.floats)
        {
            // A float has to be swapped as an integer, so its bits are copied over unchanged: 0.25
            // is stored as 3E 80 00 00.
            uint32_t bits;
            std::memcpy(&bits, &v, 4);
            bits = htonl(bits);
            std::memcpy(out, &bits, 4);
            out += 4;
        }
        for (uint16_t v : record.shorts)
        {
            const uint16_t n = htons(v);
            std::memcpy(out, &n, 2);
            out += 2;
        }
        for (uint8_t v : record.bytes)
            *out++ = v;
        // The bytes are the ones in memory, as a receiver would read them.
        benchmark::DoNotOptimize(buffer);
        benchmark::ClobberMemory();
        const unsigned char* in = buffer;
        for (int32_t& v : back.ints)
        {
            uint32_t n;
            std::memcpy(&n, in, 4);
            v = static_cast<int32_t>(ntohl(n));
            in += 4;
        }
        for (float& v : back.floats)
        {
            uint32_t n;
            std::memcpy(&n, in, 4);
            // Swapped while still an integer; the bits become a float once they are in host order.
            n = ntohl(n);
            std::memcpy(&v, &n, 4);
            in += 4;
        }
        for (uint16_t& v : back.shorts)
        {
            uint16_t n;
            std::memcpy(&n, in, 2);
            v = ntohs(n);
            in += 2;
        }
        for (uint8_t& v : back.bytes)
            v = *in++;
        benchmark::DoNotOptimize(&back);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_HandPackedRecord);

// The hand packer with the one step a stream's typed call cannot leave out: before each value it checks
// that the value's bytes fit (writing) or are there (reading), with an out-of-line path for when they are
// not. Its distance from BM_HandPackedRecord is the share of that check.
[[gnu::noinline]] void OutOfRoom(const char* where)
{
    // Gives the function an effect, so calls to it cannot be dropped as doing nothing.
    benchmark::DoNotOptimize(where);
}
void BM_HandPackedRecordChecked(benchmark::State& state)
{
    StateRecord record = MakeRecord();
    unsigned char buffer[sizeof(StateRecord)];
    StateRecord back{};
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(&record);
        unsigned char* out = buffer;
        unsigned char* const end = buffer + sizeof buffer;
        // Hides the pointer's value from the compiler. Otherwise it could work out that all 30
        // values fit and remove the checks being measured.
        benchmark::DoNotOptimize(out);
        auto put = [&](const void* bytes, size_t size)
        {
            // out moves only after a value has fit, so end - out is not negative and the cast to
            // size_t is sound. The last byte finds 2 bytes free.
            if (static_cast<size_t>(end - out) >= size)
            {
                std::memcpy(out, bytes, size);
                out += size;
            }
            else
                OutOfRoom("write");
        };
        for (int32_t v : record.ints)
        {
            const uint32_t n = htonl(static_cast<uint32_t>(v));
            put(&n, 4);
        }
        for (float v : record.floats)
        {
            uint32_t bits;
            std::memcpy(&bits, &v, 4);
            bits = htonl(bits);
            put(&bits, 4);
        }
        for (uint16_t v : record.shorts)
        {
            const uint16_t n = htons(v);
            put(&n, 2);
        }
        for (uint8_t v : record.bytes)
            put(&v, 1);
        benchmark::DoNotOptimize(buffer);
        benchmark::ClobberMemory();
        const unsigned char* in = buffer;
        // Reading is limited to the 95 bytes written, not to the buffer's 96.
        const unsigned char* const filled = out;
        // Hidden for the same reason as out, or the read checks could be worked out in advance.
        benchmark::DoNotOptimize(in);
        auto take = [&](void* bytes, size_t size)
        {
            if (static_cast<size_t>(filled - in) >= size)
            {
                std::memcpy(bytes, in, size);
                in += size;
            }
            else
            {
                // A value that is not there reads as zero, so the caller never uses an unset
                // variable; in stays where it was.
                std::memset(bytes, 0, size);
                OutOfRoom("read");
            }
        };
        for (int32_t& v : back.ints)
        {
            uint32_t n;
            take(&n, 4);
            v = static_cast<int32_t>(ntohl(n));
        }
        for (float& v : back.floats)
        {
            uint32_t n;
            take(&n, 4);
            n = ntohl(n);
            std::memcpy(&v, &n, 4);
        }
        for (uint16_t& v : back.shorts)
        {
            uint16_t n;
            take(&n, 2);
            v = ntohs(n);
        }
        for (uint8_t& v : back.bytes)
            take(&v, 1);
        benchmark::DoNotOptimize(&back);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_HandPackedRecordChecked);
} // namespace

BENCHMARK_MAIN();
