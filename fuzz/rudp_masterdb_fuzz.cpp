// Byte 0 even: the rest is a database answer (78's table), which either decodes whole and encodes back to
// a table that decodes to the same rows, or fails. Byte 0 odd: the rest is a request from a connected system
// to the master server, which answers or drops it.
#include "platform/rudp/Log.h"
#include "tools/netservers/NetServers.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace
{
void DropLine(const std::string&) {}

bool SameTables(const RakNet::DataTable& a, const RakNet::DataTable& b)
{
    if (a.columns.size() != b.columns.size() || a.rows.size() != b.rows.size())
        return false;
    for (size_t i = 0; i < a.columns.size(); ++i)
        if (a.columns[i].name != b.columns[i].name || a.columns[i].type != b.columns[i].type)
            return false;
    for (size_t i = 0; i < a.rows.size(); ++i)
        if (a.rows[i].id != b.rows[i].id || a.rows[i].cells.size() != b.rows[i].cells.size())
            return false;
    return true;
}

struct Fixture
{
    netservers::MasterServer master;
    RakNet::SystemAddress client{"127.0.0.2", 7000};
    Fixture()
    {
        RakNet::SetLogSink(DropLine);
        if (!master.Start(0))
            std::abort();
        const unsigned char hello[] = {RakNet::ID_CONNECTION_REQUEST, 0, 0, 0, 0, 0, 0, 0, 9, 0, 0};
        master.Peer().InjectDatagram(client, hello, sizeof(hello));
    }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 64 * 1024)
        return 0;
    if ((data[0] & 1) == 0)
    {
        RakNet::BitStream in(data + 1, static_cast<uint32_t>(size - 1));
        RakNet::DataTable table;
        if (!table.Deserialize(in))
        {
            if (!table.columns.empty() || !table.rows.empty())
                std::abort();
            return 0;
        }
        RakNet::BitStream out;
        table.Serialize(out);
        RakNet::DataTable again;
        if (!again.Deserialize(out) || !SameTables(table, again))
            std::abort();
        return 0;
    }
    static Fixture fixture;
    fixture.master.Peer().InjectDatagram(fixture.client, data + 1, static_cast<uint32_t>(size - 1));
    fixture.master.Update();
    return 0;
}
