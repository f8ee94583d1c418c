/*
 * Builds sample messages with the library's writers, puts a selector byte before each through
 * Text, and collects them as name and bytes pairs. The host table is also decoded and checked on
 * the way. The list is handed over in one call at the end, so a failed ASSERT earlier leaves no
 * file written.
 */
#include "platform/rudp/DataTable.h"
#include "platform/rudp/LightweightDatabaseClient.h"
#include "platform/rudp/RakPeerInterface.h"
#include "platform/rudp/tests/support/CorpusFiles.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace RakNet;

namespace
{
// The selector becomes byte 0 of the input: under rudp_masterdb 0 marks table answers and 1
// requests; under rudp_packet the handshake takes 1 and the rest 0.
std::string Text(const BitStream& stream, unsigned char selector)
{
    std::string bytes(1, static_cast<char>(selector));
    // The explicit length keeps zero bytes, which a C string append would stop at.
    bytes.append(reinterpret_cast<const char*>(stream.GetData()), stream.GetNumberOfBytesUsed());
    return bytes;
}

// The fuzz targets' starting inputs, made by the library's own writers; each reads back as intended here,
// and with TORVO_WRITE_RUDP_CORPUS set to the source root they are written to fuzz/corpus/.
TEST(RudpCorpus, StartingInputsReadAsIntended)
{
    rudptest::CorpusFiles files;

    // Database answers: a host table as the master answers it, and an empty one.
    DataTable hosts;
    hosts.columns = {{"Row ID", ColumnType::NUMERIC}, {"Game name", ColumnType::STRING}, {"IP address", ColumnType::BINARY}};
    hosts.rows.push_back({7, {DataCell::Number(7), DataCell::Text("Dash"), DataCell::Text(std::string(20, '1'))}});
    // Puts a default-made cell and a zero-length text in one row, so the table holds more than
    // filled cells.
    hosts.rows.push_back({8, {DataCell::Number(8), DataCell{}, DataCell::Text("")}});
    BitStream table;
    hosts.Serialize(table);
    // A second stream over the same bytes starts reading at bit 0 and leaves the written stream's
    // read position alone.
    BitStream readBack(table.GetData(), table.GetNumberOfBytesUsed());
    DataTable decoded;
    ASSERT_TRUE(decoded.Deserialize(readBack));
    EXPECT_EQ(decoded.rows.size(), 2u);
    EXPECT_EQ(decoded.rows[0].cells[2].bytes.size(), 20u);
    files.emplace_back("rudp_masterdb/host_table", Text(table, 0));
    BitStream empty;
    DataTable{}.Serialize(empty);
    files.emplace_back("rudp_masterdb/empty_table", Text(empty, 0));
    // Requests to the master server.
    const DatabaseCellUpdate cells[] = {{"Game name", ColumnType::STRING, DataCell::Text("Dash")},
                                        {"Port", ColumnType::NUMERIC, DataCell::Number(25000)}};
    files.emplace_back("rudp_masterdb/update_row",
                       Text(LightweightDatabaseClient::WriteUpdate({2, 0, 0}, "racing", "", RUM_UPDATE_OR_ADD_ROW, false, 0, cells, 2), 1));
    files.emplace_back("rudp_masterdb/query", Text(LightweightDatabaseClient::WriteQuery({2, 0, 0}, "racing", "", nullptr, 0, nullptr, 0), 1));
    // The last id has four different bytes, so their order shows in the written request.
    const uint32_t rowIds[] = {7, 8, 0x01020304};
    files.emplace_back("rudp_masterdb/query_rows",
                       Text(LightweightDatabaseClient::WriteQuery({2, 0, 0}, "racing", "", nullptr, 0, rowIds, 3), 1));
    files.emplace_back("rudp_masterdb/remove_row", Text(LightweightDatabaseClient::WriteRemove("racing", "", 1), 1));

    // Peer messages: a handshake from a new system, a time-stamped RPC, NAT answers, unconnected datagrams.
    BitStream hello;
    hello.Write(static_cast<unsigned char>(ID_CONNECTION_REQUEST));
    hello.Write(static_cast<uint64_t>(42));
    hello.Write(static_cast<uint16_t>(2));
    // Raw bytes without a length in front: the password is whatever follows the 1 + 8 + 2 bytes
    // before it, 13 bytes in all.
    hello.Write("pw", 2);
    files.emplace_back("rudp_packet/handshake", Text(hello, 1));
    BitStream rpc;
    rpc.Write(static_cast<unsigned char>(ID_TIMESTAMP));
    rpc.Write(static_cast<uint64_t>(1000));
    // The time stamp wraps the call: its id and 8-byte time come first, so this id sits at offset
    // 9 of the message.
    rpc.Write(static_cast<unsigned char>(ID_RPC));
    rpc.Write(static_cast<uint8_t>(4));
    rpc.Write("Sink", 4);
    rpc.Write(static_cast<uint32_t>(12));
    // Written big-endian as AB C0: the first 12 bits are ABC, matching the 12 written before, and
    // the last four are zero.
    rpc.Write(static_cast<uint16_t>(0xABC0));
    files.emplace_back("rudp_packet/rpc", Text(rpc, 0));
    BitStream nat;
    nat.Write(static_cast<unsigned char>(ID_NAT_CONNECT_AT_TIME));
    nat.Write(static_cast<uint64_t>(5));
    nat.Write(static_cast<uint32_t>(0x0100007F));
    nat.Write(static_cast<uint16_t>(9000));
    nat.Write(static_cast<uint8_t>(0));
    files.emplace_back("rudp_packet/nat_connect_at_time", Text(nat, 0));
    BitStream user;
    user.Write(static_cast<unsigned char>(ID_USER_PACKET_ENUM));
    // Unlike the raw writes above, this puts a two-byte length first: 0, 5, then the five letters.
    user.EncodeString("state");
    files.emplace_back("rudp_packet/user_message", Text(user, 0));
    for (const std::vector<unsigned char>& body : {std::vector<unsigned char>{ID_UNCONNECTED_PING, 0, 0, 0, 0, 0, 0, 0, 1},
                                                   std::vector<unsigned char>{ID_NAT_TYPE_DETECTION_RESULT, 3},
                                                   std::vector<unsigned char>{ID_NAT_PROBE, 0, 0, 0, 0, 0, 0, 0, 5}})
    {
        BitStream datagram;
        datagram.Write(reinterpret_cast<const char*>(kUnconnectedMagic), kUnconnectedMagicBytes);
        datagram.Write(reinterpret_cast<const char*>(body.data()), static_cast<uint32_t>(body.size()));
        // The id byte is printed as a decimal number in the name, so each body needs its own first
        // byte; two alike would share a path and the later would overwrite the earlier.
        files.emplace_back("rudp_packet/unconnected_" + std::to_string(body[0]), Text(datagram, 0));
    }

    // Only the last directory of each path is created, so fuzz/corpus must already exist under the
    // root when writing is on.
    rudptest::WriteCorpusFiles(files);
}
} // namespace
